#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads a file line by line through a large buffer. A line ends at CR, LF or CR LF; the last
// line needs no line end. Each line is handed out as a view into the buffer, valid until the
// next call, so no line is copied on its way to the reader.
class TLineReader {
public:
    explicit TLineReader(const std::string& path); // throws EFileError
    ~TLineReader();
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    bool Next(std::string_view& line);
    size_t LineNumber() const { return Lines; }
    uint64_t FileSize() const { return Size; }
    const std::string& Path() const { return FilePath; }

private:
    bool Fill();

    std::string FilePath;
    int Fd = -1;
    std::vector<char> Buf;
    size_t Start = 0;
    size_t End = 0;
    bool AtEof = false;
    size_t Lines = 0;
    uint64_t Size = 0;
};

// The first line that is not empty, at most `limit` bytes of it (binary files: the bytes
// before the first CR or LF). Empty when the file has none.
std::string FirstNonEmptyLine(const std::string& path, size_t limit = 4096);
