/*
 * Replaces files in one step, reads regular files whole, and prepares names and text for output.
 * TAtomicFileWriter resolves links, gathers text in Buffer and sends it to a temporary file beside
 * the target; Commit then syncs that file and renames it into place. Two fields carry its state:
 * Fd is -1 once there is nothing left to close, and an empty Temp means the destination is written
 * in place. A writer dropped before Commit cleans up in its destructor. Failed system calls there
 * and in the readers become EFileError with the reason taken from errno.
 */
#include "core/NB_FileIO.h"

#include "core/NB_Errors.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace ampliko;

namespace {
// Must be called before any clean-up call such as close or remove, which may overwrite errno;
// hence the reason strings saved first below.
std::string SystemReason() {
    return std::strerror(errno);
}

void WriteAll(int fd, std::string_view content, const std::string& path) {
    while (!content.empty()) {
        // write may take fewer bytes than offered, so the loop drops what was taken and offers the
        // rest. A call interrupted by a signal is simply repeated.
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError(path, SystemReason());
        }
        content.remove_prefix(static_cast<size_t>(n));
    }
}
} // namespace

namespace {
// Follows symbolic links to the file they name (relative links from their own folder); a
// dangling link gives the path it points to, so the save creates the target.
std::string LinkTarget(std::string path) {
    namespace fs = std::filesystem;
    // The limit ends a cycle such as a -> b -> a, which would otherwise be followed forever.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) return path;
        // A link /data/cur that holds ../run/x becomes /run/x.
        path = (next.is_absolute() ? next : fs::path(path).parent_path() / next).lexically_normal().string();
    }
    throw EFileError(path, "too many symbolic links");
}

constexpr const char* kSaveTag = ".ampliko-save-";

// Removes the temporary files of saves of `target` whose process has ended.
void RemoveStaleTemporaries(const std::string& target) {
    namespace fs = std::filesystem;
    // A bare file name has an empty parent path, which cannot be listed, so the current folder
    // stands in for it.
    const fs::path folder = fs::path(target).parent_path().empty() ? fs::path(".") : fs::path(target).parent_path();
    const std::string prefix = fs::path(target).filename().string() + kSaveTag;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // strtol stops at the dash after the process number: "4711-a1B2c3" gives 4711. A name
        // without digits there gives 0, which ProcessHasEnded answers with false, so that file
        // stays.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (ProcessHasEnded(pid)) fs::remove(it->path(), ec);
    }
}
} // namespace

// Target is computed from Path, so Path must stay declared before Target in the class; members are
// initialised in declaration order.
TAtomicFileWriter::TAtomicFileWriter(std::string path) : Path(std::move(path)), Target(LinkTarget(Path)) {
    struct stat st {};
    const bool exists = ::stat(Target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) throw EFileError(Path, "is a folder");
        // A pipe or a device cannot be renamed over: its reader is waiting on it.
        Fd = ::open(Target.c_str(), O_WRONLY | O_CLOEXEC);
        if (Fd < 0) throw EFileError(Path, SystemReason());
    } else {
        if (exists) {
            // Keeps the set-user-ID, set-group-ID and sticky bits along with the nine permission
            // bits.
            Mode = st.st_mode & 07777;
            Owner = st.st_uid;
            Group = st.st_gid;
        } else {
            // umask can only be read by setting it, so it is set to 0 and put back at once. A mask
            // of 022 gives a new file 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            Mode = 0666 & ~mask;
        }
        RemoveStaleTemporaries(Target);
        // The temporary file lies in the target's folder because rename cannot cross file systems.
        // mkstemp fills in the X's within Temp itself, which then holds the real name.
        Temp = Target + kSaveTag + std::to_string(::getpid()) + "-XXXXXX";
        Fd = ::mkstemp(Temp.data());
        if (Fd < 0) throw EFileError(Path, SystemReason());
    }
    Buffer.reserve(1 << 20);
}

TAtomicFileWriter::~TAtomicFileWriter() {
    // After Commit has taken Fd this does nothing. If the flush at the start of Commit throws, Fd
    // is still set and the temporary file is removed here.
    if (Fd >= 0) {
        ::close(Fd);
        if (!Temp.empty()) std::remove(Temp.c_str());
    }
}

void TAtomicFileWriter::Flush() {
    WriteAll(Fd, Buffer, Path);
    Buffer.clear();
}

void TAtomicFileWriter::Write(std::string_view text) {
    // Buffered text goes out first, so the order holds even when a text as large as the buffer
    // skips it and is written straight to the file.
    if (Buffer.size() + text.size() > Buffer.capacity()) Flush();
    if (text.size() >= Buffer.capacity())
        WriteAll(Fd, text, Path);
    else
        Buffer.append(text);
}

int TAtomicFileWriter::DuplicateDescriptor() {
    // The duplicate shares the file position, so buffered text must reach the file before the
    // other library starts to write.
    Flush();
    const int fd = ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw EFileError(Path, SystemReason());
    return fd;
}

void TAtomicFileWriter::Commit() {
    Flush();
    // From here each failure branch closes and removes for itself, so Fd is cleared to keep the
    // destructor from doing it again. The order matters: the owner is set before the mode, since
    // changing the owner can clear the set-ID bits, and the data is synced before the rename makes
    // it visible under the target name.
    const int fd = Fd;
    Fd = -1;
    if (Temp.empty()) {
        // close can report a write error that was held back until now, so its result counts as
        // part of the save.
        if (::close(fd) != 0) throw EFileError(Path, SystemReason());
        return;
    }
    // The file replaced keeps its owner and group where this process may give them (root
    // saving a user's file must not make it root's); elsewhere the new file is the saver's.
    if (Owner && (::fchown(fd, *Owner, *Group) != 0 && errno != EPERM)) {
        const std::string reason = SystemReason();
        ::close(fd);
        std::remove(Temp.c_str());
        throw EFileError(Path, reason);
    }
    // mkstemp makes the file for its owner only; it takes the rights of the file it replaces.
    if (::fsync(fd) != 0 || ::fchmod(fd, Mode) != 0) {
        const std::string reason = SystemReason();
        ::close(fd);
        std::remove(Temp.c_str());
        throw EFileError(Path, reason);
    }
    if (::close(fd) != 0) {
        const std::string reason = SystemReason();
        std::remove(Temp.c_str());
        throw EFileError(Path, reason);
    }
    // rename swaps the name in one step: other processes see either the old file or the complete
    // new one.
    if (std::rename(Temp.c_str(), Target.c_str()) != 0) {
        const std::string reason = SystemReason();
        std::remove(Temp.c_str());
        throw EFileError(Path, reason);
    }
}

void ampliko::WriteFileAtomically(const std::string& path, std::string_view content) {
    TAtomicFileWriter out(path);
    out.Write(content);
    out.Commit();
}

int ampliko::OpenRegularFile(const std::string& path) {
    // Without O_NONBLOCK opening a pipe waits for a writer; the check below needs the descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw EFileError(path, SystemReason());
    struct stat st {};
    // fstat examines the file that was opened, not whatever the path names by now. If fstat fails,
    // st stays zeroed and the second message is used.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        throw EFileError(path, folder ? "is a folder, not a file" : "is not a regular file (a device, pipe or socket)");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string ampliko::ReadWholeFile(const std::string& path) {
    const int fd = OpenRegularFile(path);
    std::string data;
    struct stat st {};
    // The size is only a hint for the reservation; the loop reads until read returns 0, so a file
    // that has grown is still read to its end.
    if (::fstat(fd, &st) == 0) data.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string reason = SystemReason();
            ::close(fd);
            throw EFileError(path, reason);
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

bool ampliko::ProcessHasEnded(long pid) {
    // Signal 0 delivers nothing and only tests for the process. EPERM means that it runs under
    // another user, so only ESRCH counts as ended. Numbers of 0 and below are refused because kill
    // takes them as process groups.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool ampliko::PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string ampliko::SetAsideDamagedFile(const std::string& file) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file + ".damaged-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        // The first try has no number, the next ones end in -2, -3 and so on up to -999.
        const std::string backup = n == 1 ? base : base + "-" + std::to_string(n);
        // A hard link fails where the name is taken, so no earlier backup is ever replaced.
        if (::link(file.c_str(), backup.c_str()) == 0) {
            ::unlink(file.c_str());
            return backup;
        }
        // EEXIST moves on to the next number. Other errors, as on a file system without hard
        // links, fall back to rename, which would replace an existing file, hence the check before
        // it.
        if (errno != EEXIST) {
            if (!PathExists(backup) && std::rename(file.c_str(), backup.c_str()) == 0) return backup;
            if (!PathExists(backup)) return {};
        }
    }
    return {};
}

bool ampliko::FileExists(const std::string& path) {
    struct stat st {};
    // Anything but a folder counts, so a pipe or a device gives true; a dangling link gives false.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ampliko::ExtractFileName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ampliko::ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    // Only the last dot counts: "reads.fastq.gz" gives ".gz", and ".profile" is all extension,
    // with an empty base name.
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ampliko::ExtractFileBaseName(const std::string& path) {
    const std::string name = ExtractFileName(path);
    return name.substr(0, name.size() - ExtractFileExt(path).size());
}

std::string ampliko::WithoutCompressionEnding(const std::string& path) {
    const std::string name = ExtractFileName(path), ext = LowerCaseASCII(ExtractFileExt(name));
    // The size test leaves a file named just ".gz" alone, as nothing would remain of its name.
    if (name.size() > ext.size() && (ext == ".gz" || ext == ".bgz" || ext == ".bgzf"))
        return path.substr(0, path.size() - ext.size());
    return path;
}

std::string ampliko::LowerCaseASCII(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

namespace {
bool IsValidUTF8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the sequence: 110xxxxx two bytes, 1110xxxx three,
        // 11110xxx four. A stray continuation byte gives 0 and fails.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}
} // namespace

std::string ampliko::TextAsUTF8(std::string_view bytes) {
    if (IsValidUTF8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // ISO-8859-1 codes equal the Unicode code points, so each high byte becomes two: 0xE9
            // turns into 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string ampliko::NameForText(std::string_view name) {
    std::string out(name);
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

std::string ampliko::NameForMessage(std::string_view text, size_t most) {
    std::string out;
    size_t k = 0;
    // The limit counts bytes written, not read, and an escape takes four, so one started at 59 of
    // 60 ends at 63.
    for (; k < text.size() && out.size() < most; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    // Cut on a character's first byte, never inside a UTF-8 sequence.
    while (k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) out += text[k++];
    return k < text.size() ? out + "…" : out;
}

std::string ampliko::TableCell(std::string_view name) {
    std::string cell = NameForText(name);
    // The name is cleaned first, so a leading tab is already a blank here. "=SUM(A1)" becomes
    // "'=SUM(A1)".
    if (!cell.empty() && std::string_view("=+-@").find(cell[0]) != std::string_view::npos) cell.insert(0, "'");
    return cell;
}
