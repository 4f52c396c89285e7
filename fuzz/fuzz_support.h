#pragma once

// What the file-based fuzz targets share: a private folder, inputs written as files there.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzzsupport {

// One folder per fuzzing process, made on first use.
inline const std::string& Folder() {
    static const std::string folder = [] {
        std::string f = "/tmp/ampliko-fuzz-XXXXXX";
        if (!::mkdtemp(f.data())) std::abort();
        return f + "/";
    }();
    return folder;
}

inline std::string WriteInput(const std::string& name, std::string_view bytes) {
    const std::string path = Folder() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::string ReadBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace fuzzsupport
