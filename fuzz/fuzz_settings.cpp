// The user's own files: the primer/vector database (what it saves must read back exactly), the
// configuration file and the sample sheet. The first byte picks which.
#include "assembly/NB_PlateWells.h"
#include "core/NB_Errors.h"
#include "core/NB_Project.h"
#include "fuzz/fuzz_support.h"
#include "persistence/NB_ConfigurationFile.h"
#include "persistence/NB_VectorPrimerDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string folder = fuzzsupport::Folder() + "data/";
    std::filesystem::create_directories(folder);
    if (data[0] % 3 == 0) {
        TAssemblyProject p(nullptr, folder);
        TProgramPreferences program;
        ampliko::ReadXMLConfigFile(p, program, fuzzsupport::WriteInput("config.xml", bytes));
        return 0;
    }
    if (data[0] % 3 == 2) {
        // A sheet is read or refused with a message that holds no control character.
        try {
            ampliko::ReadSpecimenTableIn(fuzzsupport::WriteInput("sheet.csv", bytes));
        } catch (const std::runtime_error& e) {
            for (const char* c = e.what(); *c; ++c)
                if (static_cast<unsigned char>(*c) < 0x20) std::abort();
        }
        return 0;
    }
    // Whatever was read is saved; what was saved reads back exactly.
    fuzzsupport::WriteInput("data/VectorPrimerDatabase.xml", bytes);
    TAssemblyProject read(nullptr, folder);
    ampliko::ReadCreateVectorPrimerDB(read);
    ampliko::SaveVectorPrimerDB(read);
    TAssemblyProject saved(nullptr, folder);
    ampliko::ReadCreateVectorPrimerDB(saved);
    ampliko::SaveVectorPrimerDB(saved);
    TAssemblyProject again(nullptr, folder);
    ampliko::ReadCreateVectorPrimerDB(again);
    if (again.ClippingRecord != saved.ClippingRecord) std::abort();
    // A damaged file was set aside under a new name; those must not pile up across runs.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) std::filesystem::remove(e.path());
    return 0;
}
