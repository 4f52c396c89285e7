#pragma once

#include <optional>
#include <string>
#include <string_view>

// Writes to a temporary file beside `path` and renames it over `path` only on Commit, so a
// failure never destroys the previous file; without Commit the temporary file is removed.
// The replaced file keeps its permissions; a symbolic link is written through to its target;
// a destination that is not a regular file (a pipe, /dev/stdout) is written directly.
// Temporary files are named "<file>.ampliko-save-<process>-XXXXXX", and those left by a process
// that no longer runs (a save that was killed) are removed on the next save of the same file.
// Output is buffered, so large files are streamed. Throws EFileError.
class TAtomicFileWriter {
public:
    explicit TAtomicFileWriter(std::string path);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    void Write(std::string_view text);
    void Commit();

    // For libraries that write files themselves (htslib): a new descriptor of the file being
    // written, theirs to close, after what Write buffered; or the name they may open, which is
    // the random temporary name, never the target or a predictable one.
    int DuplicateDescriptor();
    const std::string& NameToWrite() const { return Temp.empty() ? Target : Temp; }
    // True when the destination is a pipe or a device, written in place.
    bool WritesDirectly() const { return Temp.empty(); }

private:
    void Flush();
    std::string Path;   // as given, for messages
    std::string Target; // where the bytes end up: the link's target for a symbolic link
    std::string Temp;   // empty when writing directly
    int Fd = -1;
    unsigned Mode = 0;
    std::optional<unsigned> Owner, Group; // of the file replaced
    std::string Buffer;
};

namespace ampliko {
void WriteFileAtomically(const std::string& path, std::string_view content);

// Opens a file for reading, refusing anything but a regular file: a folder, a device such as
// /dev/zero or a pipe that would block forever is named in the EFileError.
int OpenRegularFile(const std::string& path);

// The whole file as bytes. Throws EFileError.
std::string ReadWholeFile(const std::string& path);

// True when no process of that number runs any more (files named after a process that ended
// with a crash or a kill may be removed).
bool ProcessHasEnded(long pid);

// True when something (a file, a folder, a device) is there.
bool PathExists(const std::string& path);

// Renames a file that could not be read to "<file>.damaged-<date>-<time>" (with a number added
// where that name is taken), so nothing saved later can overwrite it. Returns the new name, or
// "" when it could not be renamed.
std::string SetAsideDamagedFile(const std::string& file);
bool FileExists(const std::string& path);

// File name without folder, and its extension with the dot ("" when there is none).
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);
// File name without folder and extension.
std::string ExtractFileBaseName(const std::string& path);
// The path without a trailing ".gz", ".bgz" or ".bgzf" (any case): a read named after its file
// is named alike whether the file is compressed or not.
std::string WithoutCompressionEnding(const std::string& path);

std::string LowerCaseASCII(std::string_view s);

// A name as it goes into a line of text output (FASTA headers, clipboard texts, messages): line
// breaks and other control characters become blanks, so a name can never split a line. The
// stored name keeps them.
std::string NameForText(std::string_view name);
// Text from a file as a message quotes it: control characters written as \xNN, so nothing can
// steer the terminal, and cut after `most` bytes with "…".
std::string NameForMessage(std::string_view text, size_t most = 60);
// A name as a cell of a TSV or CSV table: as NameForText, and kept as text with a leading "'"
// where it starts like a formula (= + - @), which a spreadsheet opening the table would run.
std::string TableCell(std::string_view name);
// Bytes as UTF-8 text: kept where they already are valid UTF-8, else read as ISO-8859-1 (the
// code page of the files that names come from).
std::string TextAsUTF8(std::string_view bytes);
} // namespace ampliko
