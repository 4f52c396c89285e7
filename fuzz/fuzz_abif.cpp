#include "core/NB_Errors.h"
#include "core/NB_Host.h"
#include "formats/NB_IOHandler_ABIF.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any input either loads or raises EFileError; the sanitizers catch everything else.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSilentHost host;
    (void)host;
    TSampleArray samples;
    const std::string_view view(reinterpret_cast<const char*>(data), size);
    try {
        ReadABIFData(view, "fuzz.ab1", samples);
    } catch (const EFileError&) {
    }
    return 0;
}
