// Minisign public keys and signatures as a server or a settings file may hold them. The input is
// a key text and a signature text split at the first NUL byte; the signature is checked over
// the key text, and one that holds must not hold for any other text.
#include "updater/NB_Signature.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string keyText = input.substr(0, cut), signature = cut == std::string::npos ? "" : input.substr(cut + 1);
    ampliko::TMinisignKey key;
    if (const auto read = ampliko::ReadMinisignPublicKey(keyText)) key = *read;
    if (ampliko::VerifyMinisign(key, keyText, signature) && ampliko::VerifyMinisign(key, keyText + "x", signature)) std::abort();
    return 0;
}
