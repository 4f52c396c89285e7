/*
 * Reads several sequencer formats into samples, in file order and with the whole read as clear
 * range. Formats with one read per line share ForEachLine, which splits each line and hands the
 * fields to a small local collector; ReadCSFastaFile keeps its own loop because a read there takes
 * two lines. Where the quality encoding is known, the offset is set as reads are added;
 * ReadQseqFile and ReadIlluminaSequenceFile settle it after the last line. Lines with too few
 * fields are counted and skipped, but a malformed quality number ends the read with an EFileError.
 */
#include "formats/NB_IOHandler_NGS.h"

#include "core/NB_Errors.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "formats/NB_LineReader.h"
#include "formats/NB_StringHandler.h"

#include <algorithm>
#include <charconv>

using namespace ampliko;

namespace {
TSample ShortRead(const std::string& file, std::string name, std::string_view bases, std::string quality,
                  uint8_t qualityOffset = kPhredAsStored) {
    TSample s = NewReadSample(file, TFASTA);
    s.Name = std::move(name);
    s.SSSeq = EncodeSequence(bases);
    s.QualityScores = std::move(quality);
    // Without quality the sample keeps its default offset; one is set only where there are scores
    // to apply it to.
    if (!s.QualityScores.empty()) s.QualityOffset = qualityOffset;
    s.LeftTrim = 1;
    s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
    return s;
}

[[noreturn]] void BadQuality(const TLineReader& in, std::string_view text) {
    throw EFileError(in.Path(),
                     "line " + std::to_string(in.LineNumber()) + ": \"" + std::string(text) + "\" is not a quality number");
}

// "-5" and " 40" are accepted; "40 ", "4x", an empty text and a number too large for int throw,
// because the whole text has to be used up.
int QualityNumber(const TLineReader& in, std::string_view text) {
    // A leading blank is ignored, as the number conversion always has.
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    int v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) BadQuality(in, text);
    return v;
}

// Each line split at the separator into reused views; lines with too few fields are counted.
template <class Use>
TReaderNotes ForEachLine(const std::string& file, TSampleArray& samples, char separator, size_t fieldsNeeded, const char* format,
                         Use& use) {
    // `use` comes by reference, so the caller can still read its counters and flags afterwards.
    // The field vector is refilled for each line, so `use` has to copy what it keeps.
    TLineReader in(file);
    bool reserved = false;
    TReaderNotes skipped;
    skipped.Format = format;
    skipped.FieldsNeeded = fieldsNeeded;
    std::vector<std::string_view> fields;
    std::string_view line;
    while (in.Next(line)) {
        if (!use.Wants(line)) continue;
        if (!reserved && !line.empty()) {
            // Files of millions of reads: room for them all at once, guessed from the first line
            // and never more than the file's own size in records.
            const uint64_t guess = std::min<uint64_t>(in.FileSize() / (line.size() + 1), in.FileSize() / sizeof(TSample));
            samples.reserve(samples.size() + static_cast<size_t>(guess) + 16);
            reserved = true;
        }
        SplitFields(separator, line, fields);
        if (fields.size() < fieldsNeeded) {
            ++skipped.SkippedLines;
            continue;
        }
        // From here on the fields up to fieldsNeeded - 1 exist, so the collectors index them
        // without a check.
        use(in, fields);
    }
    return skipped;
}

bool NotComment(std::string_view line, char mark) {
    return line.empty() || line[0] != mark;
}

// Gathers one file's reads for the line readers; reads without a name are numbered in file order.
struct TReadCollector {
    // The readers fill these members by position, as in {{samples, AInFile, 0,
    // kSangerQualityOffset}}, so their order must stay. The two references have to outlive the
    // collector.
    TSampleArray& Samples;
    const std::string& File;
    size_t Counter = 0;
    uint8_t QualityOffset = kPhredAsStored;
    void Add(std::string name, std::string_view bases, std::string quality) {
        Samples.push_back(ShortRead(File, std::move(name), bases, std::move(quality), QualityOffset));
    }
    void AddNumbered(std::string_view bases, std::string quality) {
        // Counts from 1 within each file; a line that adds no read uses no number.
        Add("Sample_" + std::to_string(++Counter), bases, std::move(quality));
    }
};
} // namespace

TReaderNotes ampliko::ReadSolidGFFFile(const std::string& AInFile, TSampleArray& samples) {
    struct : TReadCollector {
        bool Wants(std::string_view line) const { return NotComment(line, '#'); }
        void operator()(const TLineReader& in, const std::vector<std::string_view>& f) {
            std::string bases = ExtractBetween("b=", ";", f[8]);
            if (bases.empty()) bases = DecodeColorSpace(ExtractBetween("g=", ";", f[8]));
            std::string quality;
            const std::string q = ExtractBetween("q=", ";", f[8]);
            // Scores are stored as characters with 64 added, matching the offset given to the
            // collector below: 30 becomes 94. A bad number throws even when the line has no bases,
            // as that is only tested afterwards.
            if (!q.empty())
                for (const auto& n : SplitString(',', q)) quality += static_cast<char>((QualityNumber(in, n) + 64) & 255);
            if (!bases.empty()) Add(std::string(f[0]), bases, std::move(quality));
        }
    } use{{samples, AInFile, 0, kIlluminaQualityOffset}};
    return ForEachLine(AInFile, samples, '\t', 9, "SOLiD GFF", use);
}

TReaderNotes ampliko::ReadCSFastaFile(const std::string& AInFile, TSampleArray& samples) {
    // Real csfasta files start with "#" comment lines; they are not reads.
    TLineReader in(AInFile);
    std::string_view line;
    std::string header;
    bool haveHeader = false;
    while (in.Next(line)) {
        if (!line.empty() && line[0] == '#') continue;
        // Header and colour line alternate purely by position; a "#" line in between does not
        // disturb the pairing.
        if (!haveHeader) {
            header.assign(line);
            haveHeader = true;
            continue;
        }
        haveHeader = false;
        const std::string decoded = DecodeColorSpace(line);
        // Drops the header's first character and the first decoded letter, which stems from the
        // primer base at the start of a colour line. The empty tests are needed because substr(1)
        // throws on an empty string.
        TSample s = ShortRead(AInFile, header.empty() ? std::string() : header.substr(1),
                              decoded.empty() ? std::string_view() : std::string_view(decoded).substr(1), {});
        s.SrcType = TFASTAQ;
        samples.push_back(std::move(s));
    }
    // A last header without its colour line still gives a (empty) read, like every pair.
    if (haveHeader) {
        TSample s = ShortRead(AInFile, header.empty() ? std::string() : header.substr(1), {}, {});
        s.SrcType = TFASTAQ;
        samples.push_back(std::move(s));
    }
    return {.Format = "csfasta", .FieldsNeeded = 2, .DamagedRecords = 0, .Remarks = {}};
}

TReaderNotes ampliko::ReadIlluminaSeqFile(const std::string& AInFile, TSampleArray& samples) {
    struct : TReadCollector {
        bool Wants(std::string_view) const { return true; }
        void operator()(const TLineReader&, const std::vector<std::string_view>& f) {
            if (f[4].empty()) return;
            AddNumbered(f[4], {});
        }
    } use{{samples, AInFile}};
    return ForEachLine(AInFile, samples, '\t', 5, "Illumina sequence", use);
}

TReaderNotes ampliko::ReadQseqFile(const std::string& AInFile, TSampleArray& samples) {
    struct : TReadCollector {
        bool Wants(std::string_view) const { return true; }
        void operator()(const TLineReader&, const std::vector<std::string_view>& f) {
            const std::string_view bases = f[8].empty() ? f[8] : f[8].substr(1);
            if (bases.empty()) return;
            std::string quality(f[9]);
            if (quality.size() < bases.size()) quality.resize(bases.size(), '\0');
            Add(std::string(f[0]) + " #" + std::to_string(++Counter), bases, std::move(quality));
        }
    } use{{samples, AInFile}};
    // Taken before anything is added, so that the offset is judged from this file's first read on,
    // once all its reads are in.
    const size_t first = samples.size();
    const TReaderNotes notes = ForEachLine(AInFile, samples, '\t', 10, "qseq", use);
    // The quality characters of qseq files carry Phred + 64, those of some converted files + 33.
    SetQualityOffsetFromRange(samples, first, kIlluminaQualityOffset);
    return notes;
}

TReaderNotes ampliko::ReadIlluminaSequenceFile(const std::string& AInFile, TSampleArray& samples) {
    // Later pipelines write their _sequence.txt files as FASTQ; colon-separated lines never
    // start with "@", so such files are read as the FASTQ they are.
    if (const std::string first = FirstNonEmptyLine(AInFile); !first.empty() && first[0] == '@') {
        return ReadFASTQFile(AInFile, samples);
    }
    struct : TReadCollector {
        bool Wants(std::string_view) const { return true; }
        void operator()(const TLineReader& in, const std::vector<std::string_view>& f) {
            std::string quality;
            // A blank marks the field as a list of numbers; without one it is taken as quality
            // characters.
            if (f[6].find(' ') == std::string_view::npos) {
                quality.assign(f[6]);
                SawCharacters = true;
            } else {
                size_t start = 0;
                // "40 38 -5" gives three scores; repeated or trailing blanks yield empty pieces,
                // which are passed over. Masking with 255 keeps the low byte, so -5 is stored as
                // byte 251.
                while (start <= f[6].size()) {
                    size_t blank = f[6].find(' ', start);
                    if (blank == std::string_view::npos) blank = f[6].size();
                    if (blank > start) quality += static_cast<char>(QualityNumber(in, f[6].substr(start, blank - start)) & 255);
                    start = blank + 1;
                }
            }
            if (f[5].empty()) return;
            AddNumbered(f[5], std::move(quality));
        }
        // One line with characters is enough to have the offset judged for the whole file.
        bool SawCharacters = false;
    } use{{samples, AInFile}};
    const size_t first = samples.size();
    const TReaderNotes notes = ForEachLine(AInFile, samples, ':', 7, "colon-separated Illumina", use);
    // Quality as numbers is stored as it stands; as characters it carries an offset.
    if (use.SawCharacters) SetQualityOffsetFromRange(samples, first, kIlluminaQualityOffset);
    return notes;
}

TReaderNotes ampliko::ReadSAMFile(const std::string& AInFile, TSampleArray& samples) {
    struct : TReadCollector {
        bool Wants(std::string_view line) const { return NotComment(line, '@'); }
        // Columns 10 and 11 of a SAM line hold the bases and their quality, the latter as Phred +
        // 33. Reads are named by number, not by their name in column 1.
        void operator()(const TLineReader&, const std::vector<std::string_view>& f) { AddNumbered(f[9], std::string(f[10])); }
    } use{{samples, AInFile, 0, kSangerQualityOffset}};
    return ForEachLine(AInFile, samples, '\t', 11, "SAM", use);
}
