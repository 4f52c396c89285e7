// The text readers through the import dispatcher: the first byte picks the file name (and with
// it the reader the name selects), the rest is the file.
#include "commands/NB_ImportDispatcher.h"
#include "core/NB_Errors.h"
#include "core/NB_Project.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"r.fasta",   "r.fastq", "r.sam",  "s_1_qseq.txt", "s_1_sequence.txt",
                                         "r.csfasta", "r.gb",    "r.embl", "r.txt",        "r.gff",
                                         "reads",     "r.seq"};
    if (size == 0) return 0;
    const std::string file =
        fuzzsupport::WriteInput(kNames[data[0] % std::size(kNames)], {reinterpret_cast<const char*>(data) + 1, size - 1});
    static TAssemblyProject project(nullptr, fuzzsupport::Folder() + "data");
    project.Clear();
    try {
        ampliko::AddAnyReadableFile(project, file);
    } catch (const EFileError&) {
    }
    return 0;
}
