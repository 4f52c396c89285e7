#include "formats/NB_IOHandler_FASTA.h"

#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_LineReader.h"

#include <algorithm>
#include <cstdio>

using namespace ampliko;

TSample ampliko::NewReadSample(const std::string& srcFile, TSrcType srcType) {
    TSample s;
    s.IsSelected = true;
    s.SrcType = srcType;
    s.SrcFile = srcFile;
    return s;
}

namespace {
void SetFullClearRange(TSample& s) {
    s.LeftTrim = 1;
    s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
}
} // namespace

void ampliko::ReadFASTAFile(const std::string& AInFile, TSampleArray& samples) {
    TLineReader in(AInFile);
    std::string_view line;
    TSample* current = nullptr;
    while (in.Next(line)) {
        if (!line.empty() && line[0] == '>') {
            samples.push_back(NewReadSample(AInFile, TFASTA));
            current = &samples.back();
            current->Name.assign(line.substr(1));
            continue;
        }
        if (!current) continue;
        current->SSSeq += EncodeSequence(line);
        SetFullClearRange(*current);
    }
}

namespace {
// Lines of a FASTQ file, with lines handed back to be read again.
class TFASTQLines {
public:
    explicit TFASTQLines(const std::string& path) : In(path) {}
    bool Next(std::string& line) {
        if (!Pending.empty()) {
            line = std::move(Pending.back());
            Pending.pop_back();
            return true;
        }
        std::string_view view;
        if (!In.Next(view)) return false;
        line.assign(view);
        return true;
    }
    // Lines handed back come out again first, in the order given.
    void HandBack(std::vector<std::string>& lines, size_t from) {
        for (size_t k = lines.size(); k > from; --k) Pending.push_back(std::move(lines[k - 1]));
        lines.resize(from);
    }

private:
    TLineReader In;
    std::vector<std::string> Pending;
};

bool IsSeparator(const std::string& line) {
    return !line.empty() && line[0] == '+';
}

struct TFASTQRecord {
    std::string Letters;
    std::string Quality;
    bool HasQuality = false;
};

// One record after its header as four lines: sequence, separator, quality.
bool FourLineRecordFits(const std::vector<std::string>& lines) {
    return lines.size() == 3 && IsSeparator(lines[1]) && lines[2].size() == lines[0].size();
}

// One record wrapped over several lines: sequence lines up to the separator, then quality
// lines that add up to exactly the sequence's length. Returns how many of `lines` it used, reading more as needed; 0 when the
// record is not that.
size_t ReadWrappedRecord(TFASTQLines& in, std::vector<std::string>& lines, TFASTQRecord& r) {
    size_t k = 0;
    auto line = [&](size_t i) -> const std::string* {
        while (lines.size() <= i) {
            std::string next;
            if (!in.Next(next)) return nullptr;
            lines.push_back(std::move(next));
        }
        return &lines[i];
    };
    std::string letters;
    for (const std::string* l; (l = line(k)) && !IsSeparator(*l); ++k) {
        if (!l->empty() && (*l)[0] == '@') return 0; // a header: the separator is missing
        letters += *l;
    }
    if (!line(k) || k == 0) return 0;
    ++k;
    std::string quality;
    while (quality.size() < letters.size()) {
        const std::string* l = line(k);
        if (!l || quality.size() + l->size() > letters.size()) break;
        quality += *l;
        ++k;
    }
    // Quality characters may start with "@" too: the record only holds when a header (or the
    // end of the file) follows it.
    const std::string* after = line(k);
    if (quality.size() != letters.size() || (after && !after->empty() && (*after)[0] != '@')) return 0;
    r.Letters = std::move(letters);
    r.Quality = std::move(quality);
    r.HasQuality = true;
    return k;
}

// Reads the records of one file. Records are four lines; a file is taken as wrapped (sequence
// or quality over several lines, as some tools write) from the first record that four lines do
// not fit and that fits exactly when read wrapped, with a header after it. A record whose quality does not
// fit its sequence keeps its bases and is counted as damaged.
class TFASTQReader {
public:
    explicit TFASTQReader(const std::string& path) : In(path) {}

    // The body of the record whose header was just read.
    void ReadBody(TFASTQRecord& r) {
        std::vector<std::string> lines;
        if (!Wrapped) {
            std::string line;
            while (lines.size() < 3 && In.Next(line)) lines.push_back(std::move(line));
            if (FourLineRecordFits(lines)) return TakeFourLines(lines, r);
        }
        const size_t used = ReadWrappedRecord(In, lines, r);
        if (used > 3 || (Wrapped && used > 0)) {
            Wrapped = true;
            In.HandBack(lines, used);
            return;
        }
        // Damaged: read as four lines, but where the separator is missing the record ends
        // before a line that starts like a header.
        size_t keep = std::min<size_t>(lines.size(), 3);
        if (keep >= 2 && !IsSeparator(lines[1]))
            for (size_t k = 1; k < keep; ++k)
                if (!lines[k].empty() && lines[k][0] == '@') keep = k;
        // The quality line is missing: what stands in its place is the next record's header (a
        // quality line may start with "@" too, but it would fit its sequence).
        if (keep == 3 && IsSeparator(lines[1]) && !lines[2].empty() && lines[2][0] == '@' && lines[2].size() != lines[0].size())
            keep = 2;
        In.HandBack(lines, keep);
        TakeFourLines(lines, r);
        ++Damaged;
    }

    TFASTQLines In;
    bool Wrapped = false;
    size_t Damaged = 0;

private:
    static void TakeFourLines(std::vector<std::string>& lines, TFASTQRecord& r) {
        if (!lines.empty()) r.Letters = std::move(lines[0]);
        r.HasQuality = lines.size() == 3 && IsSeparator(lines[1]);
        if (r.HasQuality) r.Quality = std::move(lines[2]);
    }
};
} // namespace

TReaderNotes ampliko::ReadFASTQFile(const std::string& AInFile, TSampleArray& samples) {
    TFASTQReader reader(AInFile);
    std::string header;
    size_t record = 0;
    while (reader.In.Next(header)) {
        TSample s = NewReadSample(AInFile, TFASTAQ);
        ++record;
        if (header == "+")
            s.Name = ExtractFileName(WithoutCompressionEnding(AInFile)) + "_" + std::to_string(record);
        else if (!header.empty())
            s.Name.assign(header.substr(1));
        TFASTQRecord r;
        reader.ReadBody(r);
        s.SSSeq = EncodeSequence(r.Letters);
        // A damaged record's quality is made as long as its bases: 0 for what is missing.
        if (r.HasQuality && !r.Quality.empty()) {
            s.QualityScores = std::move(r.Quality);
            s.QualityScores.resize(s.SSSeq.size(), '\0');
            s.QualityOffset = kSangerQualityOffset;
        }
        SetFullClearRange(s);
        samples.push_back(std::move(s));
    }
    return {.Format = "FASTQ", .DamagedRecords = reader.Damaged, .Remarks = {}};
}

void ampliko::ReadPlainSequenceFile(const std::string& AInFile, TSampleArray& samples) {
    TLineReader in(AInFile);
    std::string_view line;
    std::string letters;
    while (in.Next(line))
        for (char c : line)
            if (IsIUPACLetter(c)) letters += c;

    TSample s = NewReadSample(AInFile, TFASTA);
    const std::string named = WithoutCompressionEnding(AInFile);
    std::string name = ExtractFileName(named);
    const std::string ext = LowerCaseASCII(ExtractFileExt(named));
    if (!ext.empty()) {
        std::string folded = LowerCaseASCII(name);
        for (size_t p = folded.find(ext); p != std::string::npos; p = folded.find(ext, p)) {
            name.erase(p, ext.size());
            folded.erase(p, ext.size());
        }
    }
    s.Name = name;
    s.SSSeq = EncodeSequence(letters);
    SetFullClearRange(s);
    samples.push_back(std::move(s));
}

namespace {
void AppendAlignmentRecord(std::string& out, const TSample& s) {
    char contig[16];
    std::snprintf(contig, sizeof contig, "%3u", s.ContigID);
    out += '>';
    out += NameForText(s.Name);
    out += " [Contig #";
    out += contig;
    out += s.IsReverseComplementary ? "] [RevComp] \r\n" : "] [Forward] \r\n";
    out.append(s.Offset, '-');
    out += SequenceLetters(s.SSSeq);
    out += "\r\n";
}
} // namespace

std::string ampliko::FASTAAlignmentText(const TSampleArray& samples, const TContigArray& contigs) {
    std::string out;
    for (const auto& c : contigs)
        for (uint32_t id : c.SeqID)
            if (id < samples.size()) AppendAlignmentRecord(out, samples[id]);
    for (const auto& s : samples)
        if (s.ContigID == 0) AppendAlignmentRecord(out, s);
    return out;
}

void ampliko::WriteFASTAFile(const std::string& AOutFile, const TSampleArray& samples, const TContigArray& contigs) {
    WriteFileAtomically(AOutFile, FASTAAlignmentText(samples, contigs));
}

std::string ampliko::FASTAExportText(const TSampleArray& samples, const TContigArray& contigs,
                                     const std::vector<uint32_t>& contigIndices, const std::vector<uint32_t>& sampleIndices,
                                     bool removeTrimEnds, bool degap, const std::vector<TSpan>& consensusSpans) {
    std::string out;
    auto record = [&](const std::string& name, std::string letters) {
        if (degap) letters = RemoveDashes(letters);
        out += '>';
        out += NameForText(name);
        out += "\r\n";
        out += letters;
        out += "\r\n";
    };
    for (size_t i = 0; i < contigIndices.size(); ++i) {
        const uint32_t c = contigIndices[i];
        if (c >= contigs.size()) continue;
        std::string_view codes = contigs[c].Consensus;
        if (i < consensusSpans.size()) codes = SpanOf(codes, consensusSpans[i]);
        record(contigs[c].Name, CodesToLetters(codes));
    }
    for (uint32_t id : sampleIndices) {
        if (id >= samples.size()) continue;
        const TSample& s = samples[id];
        std::string_view seq = s.SSSeq;
        if (removeTrimEnds) {
            const size_t len = seq.size();
            const size_t left = s.LeftTrim == 0 ? 1 : s.LeftTrim;
            const size_t right = s.RightTrim == 0 || s.RightTrim > len ? len : s.RightTrim;
            seq = left <= right && left <= len ? seq.substr(left - 1, right - left + 1) : std::string_view();
        }
        record(s.Name, SequenceLetters(seq));
    }
    return out;
}

std::string_view ampliko::SpanOf(std::string_view text, const TSpan& span) {
    const auto n = static_cast<int64_t>(text.size());
    const int64_t first = std::max<int64_t>(span.First, 1), last = std::min(span.Last, n);
    return first > last ? std::string_view() : text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

void ampliko::SaveFASTAFile(const TAssemblyProject& project, const std::string& AOutFile) {
    WriteFASTAFile(AOutFile, project.Sample, project.Contig);
}
