#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ampliko {

// A minisign public key: Ed25519, with the id that signatures name.
struct TMinisignKey {
    std::array<unsigned char, 8> KeyId{};
    std::array<unsigned char, 32> PublicKey{};
};

// The key of a minisign public key file (comment line and key line), or of the bare key line.
std::optional<TMinisignKey> ReadMinisignPublicKey(const std::string& text);

// Whether `signature` (the text of a .minisig file) is a valid signature of `data` by `key`:
// the key ids agree, the Ed25519 signature holds over the data (or over its BLAKE2b-512 hash in
// the prehashed form), and the trusted comment is signed too.
bool VerifyMinisign(const TMinisignKey& key, std::string_view data, const std::string& signature);

// The same for a file on disk, read in pieces for the prehashed form; false when it cannot be read.
bool VerifyMinisignFile(const TMinisignKey& key, const std::string& file, const std::string& signature);

// The SHA-256 of a file as 64 lower-case hex digits; empty when it cannot be read.
std::string Sha256OfFile(const std::string& file);

} // namespace ampliko
