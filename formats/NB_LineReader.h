#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct BGZF;

namespace ampliko {
// What a compressed file may expand to: at most MaxExpansion times its own size (and never less
// than kFloorInputExpansion), and at most MaxSize bytes. The import sets them from the project's
// settings before it reads a file; they hold for every file read after that, on any thread.
struct TCompressedInputLimits {
    double MaxExpansion;
    uint64_t MaxSize;
};
void SetCompressedInputLimits(const TCompressedInputLimits& limits);
TCompressedInputLimits CompressedInputLimits();

// The bytes of a regular file, uncompressed on the way where it is gzip or BGZF compressed
// (recognised by its first bytes, whatever its name). A plain file is read straight from its
// descriptor, with no decompression layer in the way; BGZF blocks are inflated on htslib's
// threads. A damaged or cut-short stream, or one
// that expands beyond the limits above, ends the read with an EFileError that names the file
// and the place or the limit.
class TTextFile {
public:
    explicit TTextFile(const std::string& path); // throws EFileError
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;
    // Up to `size` bytes; 0 at the end.
    size_t Read(char* data, size_t size);
    bool Compressed() const { return IsCompressed; }

private:
    std::string FilePath;
    int Fd = -1;        // a plain file
    BGZF* In = nullptr; // a compressed one
    bool IsCompressed = false;
    uint64_t Expanded = 0; // bytes handed out so far
    uint64_t MostExpanded = 0;
    TCompressedInputLimits Limits;
};
} // namespace ampliko

// Reads a file line by line through a large buffer. A line ends at CR, LF or CR LF; the last
// line needs no line end. Each line is handed out as a view into the buffer, valid until the
// next call, so no line is copied on its way to the reader. Only regular files are read,
// compressed ones uncompressed on the way, and a line longer than `maxLine` bytes (no text file
// of reads has one) ends the read with an EFileError, so a file without line ends cannot take
// all memory.
class TLineReader {
public:
    static constexpr size_t kMaxLine = size_t{256} << 20;
    explicit TLineReader(const std::string& path, size_t maxLine = kMaxLine); // throws EFileError
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    bool Next(std::string_view& line);
    size_t LineNumber() const { return Lines; }
    uint64_t FileSize() const { return Size; }
    const std::string& Path() const { return FilePath; }

private:
    bool Fill();

    std::string FilePath;
    ampliko::TTextFile In;
    std::vector<char> Buf;
    size_t Start = 0;
    size_t End = 0;
    bool AtEof = false;
    size_t Lines = 0;
    uint64_t Size = 0;
    size_t MaxLine;
};

namespace ampliko {
// The first `count` lines that are not empty, at most 4096 bytes of each (binary files: the
// bytes before the first CR or LF), from the first megabyte of the file (uncompressed).
std::vector<std::string> LeadingLines(const std::string& path, size_t count);
// The first line that is not empty, as above; empty when the file has none.
std::string FirstNonEmptyLine(const std::string& path);
} // namespace ampliko
