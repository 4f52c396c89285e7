#pragma once

#include <string>
#include <string_view>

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
// Picks the reader from the file's name and its first non-empty line; the first test that
// holds wins, so the name tests for Illumina, SAM and SOLiD files beat the content tests.
TFileFormat RecognizeFileFormat(const std::string& fileName, std::string_view firstLine);
} // namespace ampliko

// Said of a file whose reader gave not a single read (an empty file, a header of no reads).

// The message shown for a file no reader takes.
inline constexpr const char* kUnrecognizedFormatMessage = "This file format is not recoqnized!";
