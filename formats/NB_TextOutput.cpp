#include "formats/NB_TextOutput.h"

#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"

#include <htslib/bgzf.h>

#include <cstdio>
#include <unistd.h>

using namespace ampliko;

void ampliko::WriteExportFile(const std::string& path, std::string_view content) {
    if (!path.ends_with(".gz")) return WriteFileAtomically(path, content);
    const std::string temp = path + ".ampliko-save-" + std::to_string(::getpid());
    BGZF* out = bgzf_open(temp.c_str(), "w");
    const bool written = out && bgzf_write(out, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (!out || bgzf_close(out) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw EFileError(path, "cannot be written");
    }
}
