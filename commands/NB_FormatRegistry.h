#pragma once

// The file formats the program reads, in one place: the tests that recognise a file, in the
// order they are tried, each with its reader; the Open dialog's list of file kinds; and the
// endings a plate's read files carry. The import dispatcher, the Open dialog and the plate
// workflow all read them from here.

#include <string>
#include <string_view>
#include <vector>

class TAssemblyProject;
struct TReaderNotes;

enum class TFileFormat {
    SolidGFF,
    SAM,
    IlluminaSequence,
    CSFasta,
    Qseq,
    SFF,
    FASTA,
    FASTQ,
    IlluminaSeq,
    GenBank,
    EMBL,
    SCF,
    ABIF,
    ProjectXML,
    PlainText,
    Unknown
};

namespace ampliko {
// What a recognition test looks at: the file's name (as given, and lower-cased without a
// compression ending) and its first non-empty line.
struct TFileClues {
    std::string_view Name, LowerName, FirstLine;
};

struct TFormatEntry {
    TFileFormat Format;
    bool (*Recognizes)(const TFileClues& clues);
    // Reads the file's records into the project; the notes say what it could not use.
    TReaderNotes (*Read)(const std::string& file, TAssemblyProject& project);
};

// Every reader in the order its test is tried: the first test that holds wins, so the name
// tests for Illumina, SAM and SOLiD files beat the content tests.
const std::vector<TFormatEntry>& FormatTable();

// A kind of file of the Open dialog: its text and patterns ("*.fa"), as the dialog lists them.
struct TFileKind {
    std::string_view Caption;
    std::vector<std::string_view> Patterns;
};
// The dialog's list, the first entry ("All supported formats") the default.
const std::vector<TFileKind>& OpenDialogKinds();
// The list as a Qt file dialog takes it: "Caption (*.a *.b);;…".
std::string OpenDialogFilter();

// The endings (".ab1", lower case) of the files in a plate's folder that are its reads:
// traces, flowgrams and sequence files, compressed ones included.
std::vector<std::string> PlateReadEndings();
} // namespace ampliko
