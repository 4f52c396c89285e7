#include "commands/NB_ImportDispatcher.h"

#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SecondaryPeaks.h"
#include "formats/NB_LineReader.h"
#include "formats/NB_ReaderNotes.h"

#include <filesystem>
#include <new>
#include <set>
#include <unistd.h>
#include <vector>

using namespace ampliko;

TFileFormat ampliko::RecognizeFileFormat(const std::string& fileName, std::string_view firstLine) {
    // "reads.fastq.gz" names a FASTQ file: the content tells whether it is compressed.
    std::string name = LowerCaseASCII(fileName);
    for (std::string_view compressed : {".gz", ".bgz", ".bgzf"})
        if (name.ends_with(compressed)) name.resize(name.size() - compressed.size());
    const TFileClues clues{fileName, name, firstLine};
    for (const TFormatEntry& entry : FormatTable())
        if (entry.Recognizes(clues)) return entry.Format;
    return TFileFormat::Unknown;
}

namespace {
// Tells the user once what a reader could not use as it stood.
bool Report(const TReaderNotes& notes, const std::string& file, TAssemblyProject& project) {
    if (notes.SkippedLines > 0)
        project.Host().ShowMessage(std::to_string(notes.SkippedLines) + (notes.SkippedLines == 1 ? " line was" : " lines were") +
                                       " skipped: a " + notes.Format + " line needs " + std::to_string(notes.FieldsNeeded) +
                                       " fields.",
                                   file);
    if (notes.DamagedRecords > 0)
        project.Host().ShowMessage(std::to_string(notes.DamagedRecords) +
                                       (notes.DamagedRecords == 1 ? " record is" : " records are") +
                                       " damaged: the quality line does not match the sequence. The bases were "
                                       "read; missing quality values are 0.",
                                   file);
    if (!notes.Remarks.empty()) {
        std::string text;
        for (size_t k = 0; k < notes.Remarks.size() && k < 20; ++k) text += (k ? "\n" : "") + notes.Remarks[k];
        if (notes.Remarks.size() > 20) text += "\n… and " + std::to_string(notes.Remarks.size() - 20) + " more";
        project.Host().ShowMessage(text, file);
    }
    return true;
}

// Reads the file with the reader of its format; false when no reader takes it.
bool ReadFileOfFormat(TFileFormat format, const std::string& file, TAssemblyProject& project) {
    for (const TFormatEntry& entry : FormatTable())
        if (entry.Format == format) return Report(entry.Read(file, project), file, project);
    return false;
}

// Trims are brought into range however the import ends, so samples a failing reader had
// already appended stay usable.
struct TValidateTrimsOnExit {
    TAssemblyProject& Project;
    ~TValidateTrimsOnExit() { Project.ValidateTrimValues(); }
};

// The format from the file's name and first line. Release files of the sequence databanks start
// with a few lines of their own before the first entry, so where the first line says nothing
// (or only "text"), a little further down is looked at for the start of an entry.
TFileFormat FileFormatOf(const std::string& file) {
    const std::vector<std::string> lines = LeadingLines(file, 50);
    const TFileFormat format = RecognizeFileFormat(file, lines.empty() ? std::string() : lines.front());
    if (format != TFileFormat::Unknown && format != TFileFormat::PlainText) return format;
    for (const std::string& line : lines)
        if (line.starts_with("LOCUS") || line.starts_with("ID   ")) return RecognizeFileFormat(file, line);
    return format;
}
// gzip and BGZF are read as they are; other compressions are named, not taken for text.
void RefuseUnreadableCompression(const std::string& file) {
    std::string head(6, '\0');
    const int fd = OpenRegularFile(file);
    const ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    head.resize(n > 0 ? static_cast<size_t>(n) : 0);
    struct TKind {
        std::string_view Magic, Name, Tool;
    };
    for (const TKind& k : {TKind{"BZh", "bzip2", "bunzip2"},
                           TKind{std::string_view("\xfd"
                                                  "7zXZ\0",
                                                  6),
                                 "xz", "unxz"},
                           TKind{"\x28\xb5\x2f\xfd", "Zstandard", "unzstd"}})
        if (head.starts_with(k.Magic))
            throw EFileError(file, "is compressed with " + std::string(k.Name) +
                                       ", which Ampliko does not read: unpack it with " + std::string(k.Tool) +
                                       " first, or compress it with gzip");
}

// True when the file holds nothing but white space; reading stops at the first other byte.
bool FileIsBlank(const std::string& file) {
    // A compressed file damaged from its start says so here, before anything tries to recognise it.
    TTextFile in(file);
    char buffer[4096];
    for (size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;)
        if (std::string_view(buffer, n).find_first_not_of(" \t\r\n\f\v") != std::string_view::npos) return false;
    return true;
}
} // namespace

TImportOutcome ampliko::AddAnyReadableFile(TAssemblyProject& project, const std::string& AInFile) {
    if (AInFile.empty() || !PathExists(AInFile)) return TImportOutcome::Missing;
    SetCompressedInputLimits({project.MaxInputExpansion, project.MaxInputSize});
    // Folders, devices and pipes are refused before anything tries to read them.
    ::close(OpenRegularFile(AInFile));
    RefuseUnreadableCompression(AInFile);
    // An empty (or blank) file is recognised by nothing, but what it lacks is reads.
    if (FileIsBlank(AInFile)) return TImportOutcome::NoReads;
    TValidateTrimsOnExit validate{project};
    const TFileFormat format = FileFormatOf(AInFile);
    const size_t before = project.Sample.size();
    const bool again = FileIsInProject(project, AInFile);
    try {
        if (!ReadFileOfFormat(format, AInFile, project)) {
            project.Host().ShowMessage(kUnrecognizedFormatMessage, AInFile);
            return TImportOutcome::Unrecognized;
        }
    } catch (const std::bad_alloc&) {
        project.Sample.resize(before);
        throw EFileError(AInFile, "there is not enough memory to read it");
    } catch (const EFileError& e) {
        // The reads before the damage stay (with valid trims), and the message says how many.
        const size_t kept = project.Sample.size() - before;
        if (kept == 0) throw;
        throw EFileError(e.File, e.Reason + (kept == 1 ? std::string("; the read before it was kept")
                                                       : "; the " + std::to_string(kept) + " reads before it were kept"));
    }
    // Second peaks come with every new chromatogram; projects keep theirs, and those written
    // before they were kept (or holding calls for another read) get them now.
    for (size_t i = before; i < project.Sample.size(); ++i)
        if (project.Sample[i].SignalData &&
            project.Sample[i].SecondaryCalls.size() != CallsInTraceOrder(project.Sample[i]).size())
            UpdateSecondaryCalls(project.Sample[i], project.SecondaryPeakRatio);
    // A project file may hold no samples; a read file that gives none is worth a word.
    if (project.Sample.size() == before && format != TFileFormat::ProjectXML) return TImportOutcome::NoReads;
    if (again)
        project.AddProjectCommentLine("  The file " + AInFile + " was in the project already; its " +
                                      std::to_string(project.Sample.size() - before) + " read(s) were added again.");
    return TImportOutcome::Read;
}

bool ampliko::FileIsInProject(const TAssemblyProject& project, const std::string& file) {
    namespace fs = std::filesystem;
    const auto canonical = [](const std::string& path) {
        std::error_code error;
        const fs::path p = fs::weakly_canonical(fs::path(path), error);
        return error ? fs::path(path) : p;
    };
    const fs::path wanted = canonical(file);
    // Reads of one file share its name: each name is looked at once.
    std::set<std::string> seen;
    for (const TSample& s : project.Sample)
        if (!s.SrcFile.empty() && seen.insert(s.SrcFile).second && canonical(s.SrcFile) == wanted) return true;
    return false;
}
