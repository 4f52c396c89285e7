// One libFuzzer target per binary reader, chosen when it is built (AMPLIKO_FUZZ_ABIF, _SCF, _SFF).
#include "core/NB_Errors.h"
#include "core/NB_Host.h"
#include "formats/NB_IOHandler_ABIF.h"
#include "formats/NB_IOHandler_SCF.h"
#include "formats/NB_IOHandler_SFF.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ampliko;

// Any input either loads or raises EFileError; the sanitizers catch everything else.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSilentHost host;
    TSampleArray samples;
    const std::string_view view(reinterpret_cast<const char*>(data), size);
    try {
#if defined(AMPLIKO_FUZZ_ABIF)
        (void)host;
        ReadABIFData(view, "fuzz.ab1", samples);
#elif defined(AMPLIKO_FUZZ_SCF)
        ReadSCFData(view, "fuzz.scf", samples, host);
#else
        ReadSFFData(view, "fuzz.sff", samples, host);
#endif
    } catch (const EFileError&) {
    }
    return 0;
}
