// Contigs as BAM: each read aligned to its contig's consensus, written with htslib.
#include "assembly/NB_BamExport.h"

#include "assembly/NB_Consensus.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"

#include <htslib/hfile.h>
#include <htslib/sam.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

using namespace ampliko;

namespace {
// Characters a SAM read name may hold.
std::string SamName(std::string_view raw, std::string_view fallback) {
    // The cut at 250 bytes leaves room for a suffix from Unique within the 254 that SAM allows.
    // Bytes above 126, such as those of UTF-8 letters, each become "_" whether char is signed or
    // not. "a b@1" gives "a_b_1", an empty name gives the fallback alone, and "*x" gets the
    // fallback in front.
    std::string name;
    for (char c : raw.substr(0, 250)) name += c > ' ' && c < 127 && c != '@' ? c : '_';
    if (name.empty() || name[0] == '*' || name[0] == '=') name = std::string(fallback) + name;
    return name;
}

// A reference name as SAM allows it: none of the characters it reserves for other uses (white
// space, \ , " ' ` ( ) < > [ ] { }), and no "*" or "=" first.
std::string SamReferenceName(std::string_view raw, std::string_view fallback) {
    std::string name;
    for (char c : raw.substr(0, 250))
        name += c > ' ' && c < 127 && std::string_view("\\,\"'`()<>[]{}").find(c) == std::string_view::npos ? c : '_';
    if (name.empty() || name[0] == '*' || name[0] == '=') name = std::string(fallback) + name;
    return name;
}

// The first user of a name keeps it; later ones get the lowest free suffix from 2 up, added to the
// unchanged stem. With "a" and "a_2" taken, another "a" becomes "a_3". The result is entered in
// `taken`, so callers must pass the same set for all names that may not clash.
std::string Unique(std::string name, std::set<std::string>& taken) {
    const std::string stem = name;
    for (int k = 2; !taken.insert(name).second; ++k) name = stem + "_" + std::to_string(k);
    return name;
}

using TCigar = std::vector<std::pair<char, uint32_t>>;

// Appends n of an operation, joining it to the last one when it is the same.
void AddOperation(TCigar& ops, char op, uint32_t n = 1) {
    if (n == 0) return;
    if (!ops.empty() && ops.back().first == op)
        ops.back().second += n;
    else
        ops.emplace_back(op, n);
}

// Operations before the first M and after the last: insertions become soft clips, deletions go.
void TidyEnds(TCigar& ops) {
    const auto firstM = std::find_if(ops.begin(), ops.end(), [](const auto& o) { return o.first == 'M'; });
    const auto lastM = std::find_if(ops.rbegin(), ops.rend(), [](const auto& o) { return o.first == 'M'; });
    TCigar tidy;
    const auto inner = [&](auto it) { return firstM != ops.end() && it >= firstM && it < lastM.base(); };
    for (auto it = ops.begin(); it != ops.end(); ++it) {
        if (inner(it))
            AddOperation(tidy, it->first, it->second);
        else if (it->first != 'D')
            AddOperation(tidy, 'S', it->second);
    }
    ops = std::move(tidy);
}

// Closes the file when an exception leaves ExportBAM early. On the normal path ExportBAM closes it
// itself to see the result, and sets File to null so that it isn't closed twice.
struct THtsFile {
    samFile* File = nullptr;
    ~THtsFile() {
        if (File) sam_close(File);
    }
};
struct TRecord {
    bam1_t* Record = bam_init1();
    ~TRecord() { bam_destroy1(Record); }
};
struct THeader {
    sam_hdr_t* Header = nullptr;
    ~THeader() { sam_hdr_destroy(Header); }
};

// A read group per source file, and per well where the read's name carries one.
std::string ReadGroupOf(const TSample& s) {
    // A read "x_B7" from run1.fastq gets the group "run1.fastq:B07". SamName also replaces tabs,
    // which would otherwise split the @RG header line.
    const std::string file = s.SrcFile.empty() ? std::string("pasted") : ExtractFileName(s.SrcFile);
    const std::string well = WellOfName(s.Name);
    return SamName(well.empty() ? file : file + ":" + well, "rg_");
}
} // namespace

// Tries the tokens between separators from left to right and returns the first that fits: in
// "s1_B7.fwd", "s1" fails because S lies beyond P, and "B7" gives "B07".
std::string ampliko::WellOfName(std::string_view name) {
    auto separator = [](char c) { return c == '_' || c == '-' || c == '.' || c == ' '; };
    for (size_t start = 0; start < name.size();) {
        size_t end = start;
        while (end < name.size() && !separator(name[end])) ++end;
        const std::string_view token = name.substr(start, end - start);
        if (token.size() >= 2 && token.size() <= 3) {
            const char row = static_cast<char>(token[0] & ~0x20); // upper case
            const bool digits = std::all_of(token.begin() + 1, token.end(), [](char c) { return c >= '0' && c <= '9'; });
            // The token has at most three characters, so stoi sees one or two digits and can't
            // overflow. Column 0 stands for "not a number" too and is refused below.
            const int column = digits ? std::stoi(std::string(token.substr(1))) : 0;
            if (row >= 'A' && row <= 'P' && column >= 1 && column <= 24)
                return std::string(1, row) + (column < 10 ? "0" : "") + std::to_string(column);
        }
        start = end + 1;
    }
    return {};
}

std::string ampliko::ReferenceOfContig(const TContig& contig) {
    std::string letters;
    // Consensus holds plain base codes, with 0 for a gap column. The columns skipped here must be
    // those that AlignedReadsOfContig leaves uncounted, or positions would no longer fit the
    // reference.
    for (char code : contig.Consensus)
        if (code != 0) letters += CodeToLetter(static_cast<uint8_t>(code));
    return letters;
}

std::vector<std::string> ampliko::ReferenceNames(const TAssemblyProject& p) {
    std::set<std::string> taken;
    std::vector<std::string> names;
    // Contigs with an empty consensus get a name too, so that the result can be indexed by contig
    // number.
    for (size_t c = 0; c < p.Contig.size(); ++c)
        names.push_back(Unique(SamReferenceName(p.Contig[c].Name, "contig_" + std::to_string(c + 1)), taken));
    return names;
}

std::vector<TAlignedRead> ampliko::AlignedReadsOfContig(const TAssemblyProject& p, int contig) {
    const TContig& c = p.Contig.at(static_cast<size_t>(contig));
    const auto n = static_cast<int64_t>(c.Consensus.size());
    // The reference position of each consensus column (1-based): bases of the consensus before it.
    std::vector<int64_t> reference(static_cast<size_t>(n) + 2, 0);
    // For a consensus A C gap G, columns 1 to 4 get 0, 1, 2, 2: a gap column carries the position
    // of the next base.
    for (int64_t k = 1, r = 0; k <= n; ++k) {
        reference[static_cast<size_t>(k)] = r;
        if (c.Consensus[static_cast<size_t>(k - 1)] != 0) ++r;
    }
    std::vector<TAlignedRead> reads;
    for (uint32_t id : c.SeqID) {
        const TSample& s = p.Sample.at(id);
        const TClearRange clear = ClearRange(s);
        TAlignedRead a;
        a.Sample = id;
        a.Reverse = s.IsReverseComplementary;
        a.Position = -1;
        auto add = [&](char op) { AddOperation(a.Cigar, op); };
        for (int64_t pos = 1; pos <= static_cast<int64_t>(s.SSSeq.size()); ++pos) {
            // A stored sequence byte has its base code in the high four bits, unlike the
            // consensus; a code of 0 is a gap.
            const auto code = static_cast<uint8_t>(static_cast<uint8_t>(s.SSSeq[static_cast<size_t>(pos - 1)]) >> 4);
            const bool base = code != 0;
            if (base) {
                a.Bases += CodeToLetter(code);
                // Qualities are added for bases only, so Phred keeps the length of Bases, while
                // the lookup uses the position with gaps counted.
                if (!s.QualityScores.empty()) a.Phred += static_cast<char>(PhredAt(s, static_cast<size_t>(pos - 1)));
            }
            if (pos < clear.First || pos > clear.Last) {
                if (base) add('S');
                continue;
            }
            // The 1-based consensus column under this position: with a read offset of 12 and a
            // contig offset of 10, position 1 falls on column 3.
            const int64_t k = pos + static_cast<int64_t>(s.Offset) - c.Offset;
            const bool onReference = k >= 1 && k <= n && c.Consensus[static_cast<size_t>(k - 1)] != 0;
            if (base && onReference) {
                if (a.Position < 0) a.Position = reference[static_cast<size_t>(k)];
                add('M');
            } else if (base) {
                // Bases beyond either end of the consensus land here as well; TidyEnds later turns
                // those outside the first and last M into soft clips. A read A C T G over a
                // consensus A C gap G becomes 2M 1I 1M.
                add('I');
            } else if (onReference) {
                add('D');
            }
        }
        TidyEnds(a.Cigar);
        // A read without a single M has no position and is left out; ExportBAM then writes it as
        // unmapped.
        if (a.Position >= 0) reads.push_back(std::move(a));
    }
    std::stable_sort(reads.begin(), reads.end(),
                     [](const TAlignedRead& x, const TAlignedRead& y) { return x.Position < y.Position; });
    return reads;
}

std::string ampliko::ConsensusFileBesideBAM(const std::string& bamFile) {
    // Only a lower-case ".bam" is removed, and a file called just ".bam" keeps its name: "x.bam"
    // gives "x.fasta", "x" gives "x.fasta" too.
    const std::string stem = bamFile.size() > 4 && bamFile.ends_with(".bam") ? bamFile.substr(0, bamFile.size() - 4) : bamFile;
    return stem + ".fasta";
}

void ampliko::ExportBAM(const TAssemblyProject& p, const std::string& file) {
    const std::vector<std::string> names = ReferenceNames(p);
    // Header: references with their lengths (contigs without a consensus have none), a read
    // group per source file, the program.
    std::string text = "@HD\tVN:1.6\tSO:coordinate\n";
    // Maps a contig to its place among the @SQ lines, which is how BAM records name their
    // reference. Contigs without a consensus stay at -1: if the second of three is empty, the
    // values are 0, -1, 1.
    std::vector<int> tid(p.Contig.size(), -1);
    std::string fasta;
    for (size_t c = 0, next = 0; c < p.Contig.size(); ++c) {
        const std::string reference = ReferenceOfContig(p.Contig[c]);
        if (reference.empty()) continue;
        tid[c] = static_cast<int>(next++);
        text += "@SQ\tSN:" + names[c] + "\tLN:" + std::to_string(reference.size());
        // A name that had to change keeps its original as the description.
        if (names[c] != p.Contig[c].Name) text += "\tDS:" + NameForText(TextAsUTF8(p.Contig[c].Name));
        text += "\n";
        fasta += ">" + names[c] + "\n" + reference + "\n";
    }
    std::map<uint32_t, std::string> groupOf;
    std::set<std::string> groups;
    for (uint32_t i = 0; i < p.Sample.size(); ++i) {
        groupOf[i] = ReadGroupOf(p.Sample[i]);
        if (groups.insert(groupOf[i]).second) text += "@RG\tID:" + groupOf[i] + "\tSM:" + groupOf[i] + "\n";
    }
    text += std::string("@PG\tID:ampliko\tPN:ampliko\tVN:") + AMPLIKO_VERSION + "\n";

    // Through the safe writer's descriptor: a random temporary name beside the file, renamed
    // over it when whole; a link is written through, a device or pipe written in place.
    TAtomicFileWriter bamFile(file);
    {
        // Ownership moves step by step: the descriptor belongs to the hFILE once hdopen succeeds,
        // and the hFILE to the samFile once hts_hopen does. Each failure therefore releases only
        // what hasn't been handed on.
        const int fd = bamFile.DuplicateDescriptor();
        hFILE* handle = hdopen(fd, "w");
        if (!handle) ::close(fd);
        THtsFile out{handle ? hts_hopen(handle, file.c_str(), "wb") : nullptr};
        if (!out.File) {
            if (handle) hclose_abruptly(handle);
            throw EFileError(file, "cannot be written");
        }
        THeader header{sam_hdr_parse(text.size(), text.c_str())};
        if (!header.Header || sam_hdr_write(out.File, header.Header) < 0) throw EFileError(file, "cannot be written");
        TRecord record;
        // Names are made unique over the whole file, because BAM readers take records with equal
        // names for parts of one template.
        std::set<std::string> readNames;
        auto write = [&](const TSample& s, uint32_t id, int reference, const TAlignedRead* a) {
            const std::string qname = Unique(SamName(s.Name, "read_"), readNames);
            std::vector<uint32_t> cigar;
            if (a)
                for (const auto& [op, n] : a->Cigar)
                    cigar.push_back(n << BAM_CIGAR_SHIFT | static_cast<uint32_t>(std::string_view("MIDNSHP=X").find(op)));
            const std::string bases = a ? a->Bases : SequenceLetters(RemoveGapBytes(s.SSSeq));
            std::string phred = a ? a->Phred : std::string();
            if (!a && !s.QualityScores.empty())
                for (size_t k = 0; k < s.SSSeq.size(); ++k)
                    if (s.SSSeq[k] != 0) phred += static_cast<char>(PhredAt(s, k));
            // Bases go out as stored, already in the direction of the reference, so a reversed
            // read needs only the flag.
            const uint16_t flag = a ? (a->Reverse ? BAM_FREVERSE : 0) : BAM_FUNMAP;
            // bam_set1 refuses a mapped record whose CIGAR doesn't cover exactly its bases. A null
            // quality pointer marks the qualities as missing.
            if (bam_set1(record.Record, qname.size(), qname.c_str(), flag, reference, a ? a->Position : -1, a ? 60 : 0,
                         cigar.size(), cigar.data(), -1, -1, 0, bases.size(), bases.c_str(),
                         phred.size() == bases.size() ? phred.c_str() : nullptr, 0) < 0 ||
                bam_aux_append(record.Record, "RG", 'Z', static_cast<int>(groupOf[id].size() + 1),
                               reinterpret_cast<const uint8_t*>(groupOf[id].c_str())) < 0 ||
                sam_write1(out.File, header.Header, record.Record) < 0)
                throw EFileError(file, "cannot be written");
        };
        std::vector<bool> written(p.Sample.size(), false);
        for (size_t c = 0; c < p.Contig.size(); ++c) {
            // Reads of a skipped contig stay unmarked in `written` and follow as unmapped. Contigs
            // are visited in ascending reference number and their reads come sorted by position,
            // as the header's SO:coordinate promises and the index needs.
            if (tid[c] < 0) continue;
            for (const TAlignedRead& a : AlignedReadsOfContig(p, static_cast<int>(c))) {
                write(p.Sample[a.Sample], a.Sample, tid[c], &a);
                written[a.Sample] = true;
            }
        }
        // Unmapped reads come last in a coordinate-sorted file.
        for (uint32_t i = 0; i < p.Sample.size(); ++i)
            if (!written[i]) write(p.Sample[i], i, -1, nullptr);
        // Closing writes out buffered data and the end-of-file block, so a full disk may show only
        // here; it must also come before the index is built.
        const int closed = sam_close(out.File);
        out.File = nullptr;
        if (closed < 0) throw EFileError(file, "cannot be written");
    }
    if (bamFile.WritesDirectly()) {
        bamFile.Commit();
        p.Host().ShowMessage("The BAM file went to a device or pipe, so no index and no consensus FASTA were "
                             "written beside it.",
                             file);
        return;
    }
    // The index is made from the finished temporary file into a temporary file of its own.
    const std::string index = file + ".bai";
    TAtomicFileWriter indexFile(index);
    // A minimum shift of 0 selects the BAI format. Both commits wait until the index is built, so
    // a failure here leaves neither file under its final name.
    if (sam_index_build2(bamFile.NameToWrite().c_str(), indexFile.NameToWrite().c_str(), 0) < 0)
        throw EFileError(index, "the index cannot be written");
    bamFile.Commit();
    indexFile.Commit();
    WriteFileAtomically(ConsensusFileBesideBAM(file), fasta);
}
