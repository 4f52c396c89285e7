#include "core/NB_FileIO.h"

#include "core/NB_Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string SystemReason() { return std::strerror(errno); }

void WriteAll(int fd, std::string_view content, const std::string& path) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError(path, SystemReason());
        }
        content.remove_prefix(static_cast<size_t>(n));
    }
}
} // namespace

TAtomicFileWriter::TAtomicFileWriter(std::string path) : Path(std::move(path)), Temp(Path + ".XXXXXX") {
    Fd = ::mkstemp(Temp.data());
    if (Fd < 0) throw EFileError(Path, SystemReason());
    Buffer.reserve(1 << 20);
}

TAtomicFileWriter::~TAtomicFileWriter() {
    if (Fd >= 0) {
        ::close(Fd);
        std::remove(Temp.c_str());
    }
}

void TAtomicFileWriter::Flush() {
    WriteAll(Fd, Buffer, Path);
    Buffer.clear();
}

void TAtomicFileWriter::Write(std::string_view text) {
    if (Buffer.size() + text.size() > Buffer.capacity()) Flush();
    if (text.size() >= Buffer.capacity())
        WriteAll(Fd, text, Path);
    else
        Buffer.append(text);
}

void TAtomicFileWriter::Commit() {
    Flush();
    if (::fsync(Fd) != 0) throw EFileError(Path, SystemReason());
    // mkstemp creates the file for the owner only; a saved file gets the usual rights.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(Fd, 0666 & ~mask);
    const int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0) {
        std::remove(Temp.c_str());
        throw EFileError(Path, SystemReason());
    }
    if (std::rename(Temp.c_str(), Path.c_str()) != 0) {
        const std::string reason = SystemReason();
        std::remove(Temp.c_str());
        throw EFileError(Path, reason);
    }
}

void WriteFileAtomically(const std::string& path, std::string_view content) {
    TAtomicFileWriter out(path);
    out.Write(content);
    out.Commit();
}

int OpenRegularFile(const std::string& path) {
    // Without O_NONBLOCK opening a pipe waits for a writer; the check below needs the descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw EFileError(path, SystemReason());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        throw EFileError(path, folder ? "is a folder, not a file" : "is not a regular file (a device, pipe or socket)");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string ReadWholeFile(const std::string& path) {
    const int fd = OpenRegularFile(path);
    std::string data;
    struct stat st {};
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

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ExtractFileName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ExtractFileBaseName(const std::string& path) {
    const std::string name = ExtractFileName(path);
    return name.substr(0, name.size() - ExtractFileExt(path).size());
}

std::string LowerCaseASCII(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string NameForText(std::string_view name) {
    std::string out(name);
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}
