#include "formats/NB_IOHandler_FASTA.h"

#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_LineReader.h"

#include <cstdio>

TSample NewReadSample(const std::string& srcFile, TSrcType srcType) {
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

void ReadFASTAFile(const std::string& AInFile, TSampleArray& samples) {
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
// Lines of a FASTQ file with one line of look-ahead that can be handed back.
class TFASTQLines {
public:
    explicit TFASTQLines(const std::string& path) : In(path) {}
    bool Next(std::string_view& line) {
        if (HasPending) {
            HasPending = false;
            line = Pending;
            return true;
        }
        return In.Next(line);
    }
    void HandBack(std::string_view line) {
        Pending.assign(line);
        HasPending = true;
    }

private:
    TLineReader In;
    std::string Pending;
    bool HasPending = false;
};

// Sequence and quality of one record after its header. Four-line records are taken as they
// come. Sequence and quality wrapped over several lines (valid FASTQ that many tools write)
// are joined: the sequence up to the "+" line, the quality while another line still fits
// within the sequence's length, so a short quality never swallows the next header.
void ReadFASTQRecordBody(TFASTQLines& in, TSample& s) {
    std::string_view line;
    if (!in.Next(line)) return;
    std::string letters(line);
    while (in.Next(line)) {
        if (line.empty() || line[0] == '+') break;
        letters += line;
    }
    s.SSSeq = EncodeSequence(letters);
    if (!in.Next(line)) return;
    s.QualityScores.assign(line);
    while (s.QualityScores.size() < s.SSSeq.size() && in.Next(line)) {
        if (s.QualityScores.size() + line.size() > s.SSSeq.size()) {
            in.HandBack(line);
            break;
        }
        s.QualityScores += line;
    }
}
} // namespace

void ReadFASTQFile(const std::string& AInFile, TSampleArray& samples) {
    TFASTQLines in(AInFile);
    std::string_view line;
    size_t record = 0;
    while (in.Next(line)) {
        TSample s = NewReadSample(AInFile, TFASTAQ);
        ++record;
        if (line == "+")
            s.Name = ExtractFileName(AInFile) + "_" + std::to_string(record);
        else if (!line.empty())
            s.Name.assign(line.substr(1));
        // A last, incomplete record still gives a sample; its missing lines count as empty.
        ReadFASTQRecordBody(in, s);
        SetFullClearRange(s);
        samples.push_back(std::move(s));
    }
}

void ReadPlainSequenceFile(const std::string& AInFile, TSampleArray& samples) {
    TLineReader in(AInFile);
    std::string_view line;
    std::string letters;
    while (in.Next(line))
        for (char c : line)
            if (IsIUPACLetter(c)) letters += c;

    TSample s = NewReadSample(AInFile, TFASTA);
    std::string name = ExtractFileName(AInFile);
    const std::string ext = LowerCaseASCII(ExtractFileExt(AInFile));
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
    out += s.Name;
    out += " [Contig #";
    out += contig;
    out += s.IsReverseComplementary ? "] [RevComp] \r\n" : "] [Forward] \r\n";
    out.append(s.Offset, '-');
    out += SequenceLetters(s.SSSeq);
    out += "\r\n";
}
} // namespace

std::string FASTAAlignmentText(const TSampleArray& samples, const TContigArray& contigs) {
    std::string out;
    for (const auto& c : contigs)
        for (uint32_t id : c.SeqID)
            if (id < samples.size()) AppendAlignmentRecord(out, samples[id]);
    for (const auto& s : samples)
        if (s.ContigID == 0) AppendAlignmentRecord(out, s);
    return out;
}

void WriteFASTAFile(const std::string& AOutFile, const TSampleArray& samples,
                    const TContigArray& contigs) {
    WriteFileAtomically(AOutFile, FASTAAlignmentText(samples, contigs));
}

std::string FASTAExportText(const TSampleArray& samples, const TContigArray& contigs,
                            const std::vector<uint32_t>& contigIndices,
                            const std::vector<uint32_t>& sampleIndices, bool removeTrimEnds,
                            bool degap) {
    std::string out;
    auto record = [&](const std::string& name, std::string letters) {
        if (degap) letters = RemoveDashes(letters);
        out += '>';
        out += name;
        out += "\r\n";
        out += letters;
        out += "\r\n";
    };
    for (uint32_t c : contigIndices)
        if (c < contigs.size()) record(contigs[c].Name, CodesToLetters(contigs[c].Consensus));
    for (uint32_t id : sampleIndices) {
        if (id >= samples.size()) continue;
        const TSample& s = samples[id];
        std::string_view seq = s.SSSeq;
        if (removeTrimEnds) {
            const size_t len = seq.size();
            const size_t left = s.LeftTrim == 0 ? 1 : s.LeftTrim;
            const size_t right = s.RightTrim == 0 || s.RightTrim > len ? len : s.RightTrim;
            seq = left <= right && left <= len ? seq.substr(left - 1, right - left + 1)
                                               : std::string_view();
        }
        record(s.Name, SequenceLetters(seq));
    }
    return out;
}

void TAssemblyProject::SaveFASTAFile(const std::string& AOutFile) const {
    WriteFASTAFile(AOutFile, Sample, Contig);
}

void TAssemblyProject::ExportFASTAFile(const std::string& AOutFile,
                                       bool ExportConsensusSequences, bool RemoveTrimEnds,
                                       bool Degag, bool SelectedOnly) const {
    std::vector<uint32_t> contigs, samples;
    if (ExportConsensusSequences) {
        for (uint32_t c = 0; c < Contig.size(); ++c) contigs.push_back(c);
    } else {
        for (uint32_t s = 0; s < Sample.size(); ++s)
            if (!SelectedOnly || Sample[s].IsSelected) samples.push_back(s);
    }
    WriteFileAtomically(AOutFile,
                        FASTAExportText(Sample, Contig, contigs, samples, RemoveTrimEnds, Degag));
}
