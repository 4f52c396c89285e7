#include "formats/NB_TextOutput.h"

#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"

#include <htslib/bgzf.h>
#include <htslib/hfile.h>

#include <cstdio>
#include <unistd.h>

using namespace ampliko;

void ampliko::WriteExportFile(const std::string& path, std::string_view content) {
    if (!path.ends_with(".gz")) return WriteFileAtomically(path, content);
    // Compressed through the safe writer's own descriptor: the same temporary file, rename and
    // handling of links and devices as every other file.
    TAtomicFileWriter file(path);
    const int fd = file.DuplicateDescriptor();
    hFILE* handle = hdopen(fd, "w");
    if (!handle) ::close(fd);
    BGZF* out = handle ? bgzf_hopen(handle, "w") : nullptr;
    if (!out && handle) hclose_abruptly(handle);
    const bool written = out && bgzf_write(out, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (!out || bgzf_close(out) != 0 || !written) throw EFileError(path, "cannot be written");
    file.Commit();
}
