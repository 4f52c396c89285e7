#include "updater/NB_Signature.h"

#include <sodium.h>

#include <sstream>
#include <vector>

namespace {

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::vector<unsigned char>> FromBase64(const std::string& text, size_t expected) {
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
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

constexpr size_t kKeyLine = 2 + 8 + 32, kSignatureLine = 2 + 8 + 64;
const std::string kTrustedPrefix = "trusted comment: ";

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
    if (!SodiumReady()) return false;
    const std::vector<std::string> lines = Lines(signature);
    // untrusted comment, signature, trusted comment, global signature
    if (lines.size() != 4 || lines[2].rfind(kTrustedPrefix, 0) != 0) return false;
    const auto sig = FromBase64(lines[1], kSignatureLine);
    const auto global = FromBase64(lines[3], crypto_sign_BYTES);
    if (!sig || !global || !std::equal(key.KeyId.begin(), key.KeyId.end(), sig->begin() + 2)) return false;
    const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
    if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) return false;
    const unsigned char* ed = sig->data() + 10;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    if (prehashed) {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, bytes, data.size(), nullptr, 0);
        if (crypto_sign_verify_detached(ed, hash, sizeof hash, key.PublicKey.data()) != 0) return false;
    } else if (crypto_sign_verify_detached(ed, bytes, data.size(), key.PublicKey.data()) != 0) {
        return false;
    }
    // The trusted comment is bound to the signature by the global signature.
    std::vector<unsigned char> signedComment(ed, ed + crypto_sign_BYTES);
    const std::string comment = lines[2].substr(kTrustedPrefix.size());
    signedComment.insert(signedComment.end(), comment.begin(), comment.end());
    return crypto_sign_verify_detached(global->data(), signedComment.data(), signedComment.size(), key.PublicKey.data()) == 0;
}
