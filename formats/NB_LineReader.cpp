#include "formats/NB_LineReader.h"

#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Settings.h"

#include <htslib/bgzf.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ampliko;

namespace {
constexpr size_t kChunk = 1 << 20;
constexpr uint64_t kShortestGzip = 20;
constexpr uint64_t kThreadedInflateFrom = uint64_t{8} << 20;

// Atomic because files may be opened on several threads. Each TTextFile copies the values on
// construction, so a later change does not affect a file already open.
std::atomic<double> MaxExpansion{kDefaultMaxInputExpansion};
std::atomic<uint64_t> MaxSize{kDefaultMaxInputSize};

std::string SizeText(uint64_t bytes) {
    char text[32];
    if (bytes >= (uint64_t{1} << 30))
        std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1 << 30));
    else
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    return text;
}
} // namespace

void ampliko::SetCompressedInputLimits(const TCompressedInputLimits& limits) {
    MaxExpansion = limits.MaxExpansion;
    MaxSize = limits.MaxSize;
}

TCompressedInputLimits ampliko::CompressedInputLimits() {
    return {MaxExpansion, MaxSize};
}

TTextFile::TTextFile(const std::string& path) : FilePath(path), Limits(CompressedInputLimits()) {
    const int fd = OpenRegularFile(path);
    struct stat st {};
    const uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    // No gzip member is shorter than a header, an empty block and the trailer: a shorter one was
    // cut short, though it would read as no data at all.
    unsigned char magic[2] = {};
    const bool gzip = ::pread(fd, magic, 2, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
    if (gzip && size < kShortestGzip) {
        ::close(fd);
        throw EFileError(path, "the compressed data is damaged or cut short near byte " + std::to_string(size) +
                                   " (the file may still be being copied)");
    }
    if (!gzip) {
        Fd = fd;
        return;
    }
    In = bgzf_dopen(fd, "r");
    if (!In) {
        ::close(fd);
        throw EFileError(path, "cannot be read: " + std::string(std::strerror(errno ? errno : EIO)));
    }
    IsCompressed = bgzf_compression(In) != 0; // 0: uncompressed, 1: gzip, 2: BGZF
    // Independent blocks inflate side by side where there are enough of them to pay for the
    // threads; a plain gzip stream is one and stays on this thread.
    if (bgzf_compression(In) == 2 && size >= kThreadedInflateFrom)
        bgzf_mt(In, static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)), 256);
    const double byRatio = std::max(Limits.MaxExpansion * static_cast<double>(size), static_cast<double>(kFloorInputExpansion));
    MostExpanded = std::min<uint64_t>(Limits.MaxSize, byRatio >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(byRatio));
}

TTextFile::~TTextFile() {
    if (In) bgzf_close(In);
    if (Fd >= 0) ::close(Fd);
}

size_t TTextFile::Read(char* data, size_t size) {
    if (Fd >= 0) {
        for (;;) {
            const ssize_t n = ::read(Fd, data, size);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) throw EFileError(FilePath, std::string("cannot be read: ") + std::strerror(errno));
        }
    }
    ssize_t n = bgzf_read(In, data, size);
    // BGZF ends with an empty block; without it the stream was cut at a block's border, which
    // the threaded reader otherwise takes for its end.
    if (n == 0 && bgzf_compression(In) == 2 && bgzf_check_EOF(In) == 0) n = -1;
    if (n < 0)
        throw EFileError(FilePath, IsCompressed ? "the compressed data is damaged or cut short near byte " +
                                                      std::to_string(static_cast<uint64_t>(bgzf_tell(In)) >> 16) +
                                                      " (the file may still be being copied)"
                                                : std::string("cannot be read: ") + std::strerror(errno ? errno : EIO));
    Expanded += static_cast<uint64_t>(n);
    if (IsCompressed && Expanded > MostExpanded) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%g", Limits.MaxExpansion);
        throw EFileError(FilePath, "expands to more than " + SizeText(MostExpanded) + " uncompressed (the limits are " + ratio +
                                       " times its size and " + SizeText(Limits.MaxSize) +
                                       "): it is damaged or not a file of reads. Where it is real, raise the limits "
                                       "(--max-expansion, --max-input-size)");
    }
    return static_cast<size_t>(n);
}

// The buffer never exceeds maxLine + 1 bytes, room for the longest allowed line and one byte of
// its line end.
TLineReader::TLineReader(const std::string& path, size_t maxLine)
    : FilePath(path), In(path), Buf(std::min(kChunk, maxLine + 1)), MaxLine(maxLine) {
    struct stat st {};
    // The size on disk, compressed where the file is; it stays 0 when stat fails.
    if (::stat(path.c_str(), &st) == 0) Size = static_cast<uint64_t>(st.st_size);
}

namespace {
// The first CR or LF of a stretch: the LF by memchr, then a CR before it (CR LF and CR-only files).
const char* FirstLineEnd(const char* from, size_t length) {
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', length));
    const size_t before = lf ? static_cast<size_t>(lf - from) : length;
    const auto* cr = static_cast<const char*>(std::memchr(from, '\r', before));
    return cr ? cr : lf;
}
} // namespace

// Moves the unread rest to the front, grows the buffer when a line fills it, reads more.
bool TLineReader::Fill() {
    if (AtEof) return false;
    // This move is what ends the life of the view handed out before. Callers must keep positions
    // relative to Start, as Next does.
    if (Start > 0) {
        std::memmove(Buf.data(), Buf.data() + Start, End - Start);
        End -= Start;
        Start = 0;
    }
    if (End == Buf.size()) {
        // Start is 0 by now, so a full buffer of MaxLine + 1 bytes holds one line whose end has
        // not been found.
        if (End > MaxLine)
            throw EFileError(FilePath, "line " + std::to_string(Lines + 1) + " is longer than " +
                                           (MaxLine % (1 << 20) == 0 ? std::to_string(MaxLine >> 20) + " MB"
                                                                     : std::to_string(MaxLine) + " bytes") +
                                           ": this is not a text file of reads");
        Buf.resize(std::min(Buf.size() * 2, MaxLine + 1));
    }
    const size_t n = In.Read(Buf.data() + End, Buf.size() - End);
    if (n == 0) {
        AtEof = true;
        return false;
    }
    End += n;
    return true;
}

bool TLineReader::Next(std::string_view& line) {
    size_t scanFrom = Start;
    for (;;) {
        const char* base = Buf.data();
        const void* hit = FirstLineEnd(base + scanFrom, End - scanFrom);
        if (hit) {
            size_t eol = static_cast<const char*>(hit) - base;
            // A CR at the end of the buffer may be the first half of CR LF.
            if (base[eol] == '\r' && eol + 1 == End && !AtEof) {
                size_t keep = eol - Start;
                if (Fill()) {
                    scanFrom = Start + keep;
                    continue;
                }
                base = Buf.data();
                eol = Start + keep;
            }
            line = std::string_view(base + Start, eol - Start);
            size_t next = eol + 1;
            if (base[eol] == '\r' && next < End && base[next] == '\n') ++next;
            Start = next;
            ++Lines;
            return true;
        }
        const size_t scanned = End - Start;
        if (!Fill()) {
            if (Start == End) return false;
            line = std::string_view(Buf.data() + Start, End - Start);
            Start = End;
            ++Lines;
            return true;
        }
        scanFrom = Start + scanned;
    }
}

std::vector<std::string> ampliko::LeadingLines(const std::string& path, size_t count) {
    constexpr size_t kLineLimit = 4096, kScanLimit = 1 << 20;
    // Stands outside the try block, so a file that cannot be opened still throws, while damage met
    // during reading just ends the scan.
    TTextFile in(path);
    std::vector<std::string> lines;
    std::string line;
    bool cut = false; // the rest of an over-long line is skipped
    char buf[4096];
    for (size_t scanned = 0; lines.size() < count && scanned < kScanLimit;) {
        size_t n = 0;
        try {
            n = in.Read(buf, sizeof buf);
        } catch (const EFileError&) {
            break; // recognising needs only the first lines; the reader itself names the damage
        }
        if (n == 0) break;
        scanned += n;
        for (size_t k = 0; k < n && lines.size() < count; ++k) {
            const char c = buf[k];
            if (c == '\n' || c == '\r') {
                // Dropping empty lines also deals with CR LF, whose LF ends an empty line.
                if (!line.empty()) lines.push_back(std::move(line));
                line.clear();
                cut = false;
            } else if (line.size() < kLineLimit && !cut) {
                line += c;
            } else if (!cut) {
                // Byte 4097 of a line gets here: the first 4096 are handed out, and `cut` drops
                // everything up to the next line end so that it is not taken for another line.
                lines.push_back(std::move(line));
                line.clear();
                cut = true;
            }
        }
    }
    // Keeps a last line without a line end, or the part gathered when the scan stopped.
    if (!line.empty() && lines.size() < count) lines.push_back(std::move(line));
    return lines;
}

std::string ampliko::FirstNonEmptyLine(const std::string& path) {
    std::vector<std::string> lines = LeadingLines(path, 1);
    return lines.empty() ? std::string() : std::move(lines.front());
}
