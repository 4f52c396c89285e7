/*
 * Verifies minisign signatures and hashes files with libsodium. Key and signature texts are cut
 * into non-blank lines and decoded from base64 to an exact size, and a signature text is parsed
 * against the key first. Both verify functions then choose the signed message, the data itself or
 * its BLAKE2b hash, and hand it to one helper that checks two signatures. Failure shows as an
 * empty optional, false or an empty string, without a reason.
 */
#include "updater/NB_Signature.h"

#include <sodium.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

// sodium_init gives 0 the first time and 1 when the library is already set up, so just a negative
// value fails. The static runs it once, even when threads arrive together.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::vector<unsigned char>> FromBase64(const std::string& text, size_t expected) {
    // A text that decodes to one byte too many still fits and fails the length test; a longer one
    // fails in the decoder. With no end pointer given, leftover characters are an error too.
    std::vector<unsigned char> bytes(expected + 1);
    size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \r\n\t", &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != expected)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Windows line ends read the same as others, and blank lines do not count towards the four
        // that ParseSignature asks for.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Two algorithm bytes, eight of key id, then the key or the signature: 42 and 74 bytes once
// decoded.
constexpr size_t kKeyLine = 2 + 8 + 32, kSignatureLine = 2 + 8 + 64;
const std::string kTrustedPrefix = "trusted comment: ";

// A .minisig file taken apart: whether the data is signed through its BLAKE2b-512 hash, the
// Ed25519 signature, and the trusted comment with the global signature that binds it.
struct TParsedSignature {
    bool Prehashed = false;
    std::vector<unsigned char> Signature, Global;
    std::string Comment;
};

std::optional<TParsedSignature> ParseSignature(const ampliko::TMinisignKey& key, const std::string& text) {
    if (!SodiumReady()) return std::nullopt;
    const std::vector<std::string> lines = Lines(text);
    // untrusted comment, signature, trusted comment, global signature
    if (lines.size() != 4 || lines[2].rfind(kTrustedPrefix, 0) != 0) return std::nullopt;
    const auto sig = FromBase64(lines[1], kSignatureLine);
    const auto global = FromBase64(lines[3], crypto_sign_BYTES);
    // The id sits at bytes 2 to 9, which exist because FromBase64 returns the exact size or
    // nothing.
    if (!sig || !global || !std::equal(key.KeyId.begin(), key.KeyId.end(), sig->begin() + 2)) return std::nullopt;
    TParsedSignature parsed;
    parsed.Prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
    if (!parsed.Prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) return std::nullopt;
    parsed.Signature.assign(sig->begin() + 10, sig->end());
    parsed.Global = *global;
    parsed.Comment = lines[2].substr(kTrustedPrefix.size());
    return parsed;
}

// The signature over the signed message (the data, or its hash), then the trusted comment.
bool Holds(const ampliko::TMinisignKey& key, const TParsedSignature& s, const unsigned char* message, size_t length) {
    if (crypto_sign_verify_detached(s.Signature.data(), message, length, key.PublicKey.data()) != 0) return false;
    // The global signature covers the 64 signature bytes followed by the comment without its
    // prefix, so a 20-character comment gives 84 bytes to check. This ties the comment to this one
    // signature.
    std::vector<unsigned char> signedComment = s.Signature;
    signedComment.insert(signedComment.end(), s.Comment.begin(), s.Comment.end());
    return crypto_sign_verify_detached(s.Global.data(), signedComment.data(), signedComment.size(), key.PublicKey.data()) == 0;
}

} // namespace

std::optional<ampliko::TMinisignKey> ampliko::ReadMinisignPublicKey(const std::string& text) {
    if (!SodiumReady()) return std::nullopt;
    const std::vector<std::string> lines = Lines(text);
    if (lines.empty()) return std::nullopt;
    const auto bytes = FromBase64(lines.back(), kKeyLine);
    if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
    TMinisignKey key;
    std::copy(bytes->begin() + 2, bytes->begin() + 10, key.KeyId.begin());
    std::copy(bytes->begin() + 10, bytes->end(), key.PublicKey.begin());
    return key;
}

bool ampliko::VerifyMinisign(const TMinisignKey& key, std::string_view data, const std::string& signature) {
    const auto parsed = ParseSignature(key, signature);
    if (!parsed) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    if (!parsed->Prehashed) return Holds(key, *parsed, bytes, data.size());
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, bytes, data.size(), nullptr, 0);
    return Holds(key, *parsed, hash, sizeof hash);
}

bool ampliko::VerifyMinisignFile(const TMinisignKey& key, const std::string& file, const std::string& signature) {
    const auto parsed = ParseSignature(key, signature);
    if (!parsed) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    if (!parsed->Prehashed) {
        // Without prehashing Ed25519 needs the message in one buffer, so the whole file is held in
        // memory.
        const std::string data{std::istreambuf_iterator<char>(in), {}};
        return Holds(key, *parsed, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    }
    crypto_generichash_state state;
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash_init(&state, nullptr, 0, sizeof hash);
    std::vector<char> chunk(1 << 16);
    // The last read usually comes up short and fails, yet its bytes count: 100000 bytes give
    // 65536, then 34464, and the next read gives 0 and ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()),
                                  static_cast<unsigned long long>(in.gcount()));
    // The loop ends alike at the end of the file and on a read error; bad() tells them apart.
    if (in.bad()) return false;
    crypto_generichash_final(&state, hash, sizeof hash);
    return Holds(key, *parsed, hash, sizeof hash);
}

std::string ampliko::Sha256OfFile(const std::string& file) {
    if (!SodiumReady()) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<char> chunk(1 << 16);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()),
                                  static_cast<unsigned long long>(in.gcount()));
    if (in.bad()) return {};
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, hash);
    char hex[2 * sizeof hash + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}
