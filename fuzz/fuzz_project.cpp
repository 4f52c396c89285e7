// The project reader. What it accepts must hold together and survive saving: saved, loaded and
// saved again, the second file equals the first.
#include "core/NB_Errors.h"
#include "core/NB_Invariants.h"
#include "core/NB_Project.h"
#include "fuzz/fuzz_support.h"
#include "persistence/NB_ProjectXML.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzzsupport::WriteInput("in.xml", {reinterpret_cast<const char*>(data), size});
    static TAssemblyProject first(nullptr, fuzzsupport::Folder() + "data");
    static TAssemblyProject second(nullptr, fuzzsupport::Folder() + "data");
    first.Clear();
    second.Clear();
    try {
        ampliko::AddXMLFile(first, input);
    } catch (const EFileError&) {
        return 0;
    }
    if (!ampliko::ProjectInvariantViolations(first, true).empty()) std::abort();
    const std::string a = fuzzsupport::Folder() + "a.xml", b = fuzzsupport::Folder() + "b.xml";
    ampliko::SaveXMLFile(first, a);
    ampliko::AddXMLFile(second, a);
    ampliko::SaveXMLFile(second, b);
    if (fuzzsupport::ReadBack(a) != fuzzsupport::ReadBack(b)) std::abort();
    return 0;
}
