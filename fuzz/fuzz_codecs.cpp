// The paste parser and the codecs: Base64, packed words, URL and XML text encodings. Every
// encoding must come back as it went in.
#include "core/NB_Project.h"
#include "formats/NB_Paste.h"
#include "persistence/NB_Base64EncoderDecoder.h"
#include "persistence/internal/NB_XMLText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace ampliko;

namespace {
void Check(bool holds) {
    if (!holds) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static TAssemblyProject project(nullptr, "/nonexistent/ampliko-fuzz/");
    project.Clear();
    if (CanPasteAsNewSequences(bytes)) PasteAsNewSequences(project, bytes);

    Check(Base64Decode(Base64Encode(bytes)) == bytes);
    (void)Base64Decode(bytes);
    const TNBWordArray words = UnpackWords(bytes);
    Check(UnpackWords(PackWords(words)) == words);
    Check(URLDecode(URLEncode(bytes)) == bytes);
    (void)URLDecode(bytes);
    Check(Latin1FromUTF8(UTF8FromLatin1(bytes)) == bytes);
    (void)XMLEscapeBytes(bytes);
    (void)XMLEscapeLatin1(bytes);
    return 0;
}
