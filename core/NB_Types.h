#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Records of a project. Byte strings (sequences, quality strings, sample names) are raw bytes;
// text strings (contig names, paths, captions) are UTF-8. Sequence positions are 1-based.

using TNBByteArray = std::vector<uint8_t>;
using TNBWordArray = std::vector<uint16_t>;
using TNBLongWordArray = std::vector<uint32_t>;
using TLongWordArray = std::vector<uint32_t>;
using TNBFourLanesByteArray = std::array<TNBByteArray, 4>;
using TNBFourLanesWordArray = std::array<TNBWordArray, 4>;
using TBaseStateArray = std::vector<uint8_t>;
using TStringArray = std::vector<std::string>;

// Stored by ordinal in project files and summaries.
enum TSrcType : int32_t { TNone = 0, TFASTA, TSCF, TABI, TSFF, TGENBANK, TFASTAQ };

enum TSampleType : int32_t { stRead = 0, stReference = 1 };
// ctQuality: the base with the largest sum of Phred qualities (programs that know only the
// first two read it as strict). ctMixedBases: the quality rule, with the two-base code wherever
// the reads' traces show a heterozygous column.
enum TConsensusType : int32_t { ctMajorityRule = 0, ctStrict = 1, ctQuality = 2, ctMixedBases = 3 };

// 1-based positions First..Last of a string; the default means the whole string.
struct TSpan {
    int64_t First = 1;
    int64_t Last = INT64_MAX;
};

// Which part of a contig's consensus is exported and counted as clear: every column, or from
// the first to the last column that two reads cover, that reads of both strands cover, or
// whose consensus Phred quality is at least MinQuality. Only the ends are cut; columns inside
// stay whatever they hold.
enum class TConsensusEndsKind { All, Depth2, BothStrands, Quality };
struct TConsensusEnds {
    TConsensusEndsKind Kind = TConsensusEndsKind::All;
    int MinQuality = 20;
    bool operator==(const TConsensusEnds&) const = default;
};
namespace ampliko {
// "all", "depth2", "both-strands" or "quality:Q" (Q a Phred value 0 to 93); none for other text.
bool ParseConsensusEnds(const std::string& text, TConsensusEnds& ends);
std::string ConsensusEndsText(const TConsensusEnds& ends);
} // namespace ampliko

// BaseState flags of a consensus column.
constexpr uint8_t bsCovered = 128;
constexpr uint8_t bsEdited = 4;
constexpr uint8_t bsConflict = 2;

struct TAnnotation {
    int32_t Pos = 0;    // 1-based, gap-free, source orientation
    int32_t Length = 0; // bases of the gap-free source sequence
    int32_t Color = 0;  // 0x00BBGGRR
    std::string Caption;
    std::string Comment;
    bool operator==(const TAnnotation&) const = default;
};
using TAnnotationArray = std::vector<TAnnotation>;

// Per-sample signal data. Drawing lives with the editors so the engine stays free of a GUI.
class TDataObject {
public:
    virtual ~TDataObject() = default;
    virtual std::unique_ptr<TDataObject> Clone() const = 0;
    // "trace" or "flowgram".
    virtual const char* SignalKind() const = 0;
};

// The signal of a sample, owned by it and copied with it, so that a sample copies whole by the
// compiler's own copy and a field added later cannot be left out of a hand-written one.
class TSignalDataPtr : public std::unique_ptr<TDataObject> {
public:
    using std::unique_ptr<TDataObject>::unique_ptr;
    TSignalDataPtr() = default;
    TSignalDataPtr(std::unique_ptr<TDataObject> p) noexcept : std::unique_ptr<TDataObject>(std::move(p)) {}
    TSignalDataPtr(const TSignalDataPtr& other) : std::unique_ptr<TDataObject>(other ? other->Clone() : nullptr) {}
    TSignalDataPtr(TSignalDataPtr&&) noexcept = default;
    TSignalDataPtr& operator=(const TSignalDataPtr& other) {
        if (this != &other) reset(other ? other->Clone().release() : nullptr);
        return *this;
    }
    TSignalDataPtr& operator=(TSignalDataPtr&&) noexcept = default;
    ~TSignalDataPtr() = default;
};

// A protein-coding region of a reference record (a CDS feature of a GenBank or EMBL record).
struct TCodingRegion {
    std::string Label;    // the gene, product or locus tag the record names
    std::string Location; // as the record writes it: "join(12..80,130..400)", "complement(5..100)"
    int CodonStart = 1;   // 1-3: the base of the location the first whole codon starts at
    int Table = 1;        // the genetic code: an NCBI translation table
};

struct TSample {
    std::string Name;  // byte string
    std::string SSSeq; // sequence bytes: edit nibble high, source nibble low
    int32_t SampleType = stRead;
    std::string QualityScores; // empty or one byte per SSSeq position, as the format wrote it
    // What the source format adds to a Phred value in QualityScores (0, 33 or 64).
    uint8_t QualityOffset = 0;
    uint32_t LeftTrim = 0;  // 1-based, inclusive; 0 = not set
    uint32_t RightTrim = 0; // 1-based, inclusive; 0 = not set
    uint32_t ContigID = 0;  // 1-based contig number; 0 = not assembled
    uint32_t Offset = 0;
    bool IsSelected = false;
    bool IsReverseComplementary = false;
    TSrcType SrcType = TNone;
    std::string SrcFile; // UTF-8 path
    TSignalDataPtr SignalData;
    TAnnotationArray Annotation;
    // The second bases of each base call of the trace, in the trace's own order (Bit4 code, 0 where
    // the peaks show one base); empty without a trace.
    std::string SecondaryCalls;
    std::vector<TCodingRegion> CodingRegions; // of a reference read from an annotated record
};
using TSampleArray = std::vector<TSample>;

struct TContig {
    std::string Name;      // UTF-8
    std::string Consensus; // one Bit4 code per column
    int32_t ConsensusType = ctMajorityRule;
    TBaseStateArray BaseState; // empty, or Consensus length + 1 entries (entry 0 unused)
    TNBLongWordArray SeqID;    // 0-based sample indices, display order
    int32_t Offset = 0;
};
using TContigArray = std::vector<TContig>;

struct TClippingRecord {
    bool cs_selected = false;
    std::string cs_type; // "primer", anything else is a vector
    std::string cs_name;
    std::string cs_company;
    std::string cs_version;
    std::string cs_kitname;
    std::string cs_references;
    std::string cs_sequence; // one Bit4 code per character
    std::string cs_comment;
    bool operator==(const TClippingRecord&) const = default;
};
using TClippingRecordArray = std::vector<TClippingRecord>;

struct TVectomerItem {
    std::string Motif; // one Bit4 code per character
    float Frequency = 0;
};
using TVectormerItemArray = std::vector<TVectomerItem>;

struct TkmerIndex {
    uint32_t sID = 0;
    // 32 bits rather than 16: a 16-bit position silently wraps on reads over 65,535 bases.
    uint32_t kmerPos = 0;
};

struct TLayoutOverlap {
    uint32_t sID1 = 0;
    uint32_t sID2 = 0;
    bool SameDirection = false;
};

struct TSequenceDiagonal {
    int32_t p1 = 0;
    int32_t p2 = 0;
    int32_t l = 0;
    bool isUpStream = false;
    bool operator==(const TSequenceDiagonal&) const = default;
};
using TSequenceDiagonalArray = std::vector<TSequenceDiagonal>;

struct TGeneticCode {
    std::string Name;
    int32_t transl_table = 0;
    std::string AAs, Starts, Base1, Base2, Base3;
    std::string SystematicRange, AltInitCodons, Comment, Source;
};
using TGeneticCodeArray = std::vector<TGeneticCode>;

// One specimen of an assembly by specimen: what its reads gave.
struct TSpecimenResult {
    std::string Name;
    uint32_t Reads = 0;       // reads of the specimen that took part
    uint32_t ReadsJoined = 0; // of them, reads in a contig
    int32_t Contig = -1;      // 0-based index of its (longest) contig, -1 when none
    uint32_t Contigs = 0;
    uint32_t ConsensusLength = 0; // bases, gap columns left out
    bool HasQuality = false;
    double MeanQuality = 0; // Phred, over the consensus bases
    int LowestQuality = 0;
    uint32_t Ambiguous = 0; // consensus bases that are ambiguity codes
    // Columns where reads call different bases and the consensus quality stays below 20.
    uint32_t Conflicting = 0;
    int64_t FirstConflict = 0;  // position of the first of them (0: none)
    uint32_t OverlapLength = 0; // columns two or more reads cover
    double OverlapIdentity = 0; // percent of them where all those reads agree
    // The part of the consensus the consensus-ends choice keeps: its bases, and how many of
    // them are N or another ambiguity code.
    uint32_t ClearConsensusLength = 0;
    uint32_t ClearAmbiguous = 0;
    // Columns of that part where the traces of the reads show a heterozygous base.
    uint32_t Heterozygous = 0;
    std::string Well{};       // plate well ("A01" ... "P24") from the specimen table or the reads' names; "" when none
    TLongWordArray Samples{}; // 0-based indices of the specimen's reads
    // Every conflicting column as a 1-based position in the consensus: the number the contig
    // editor's ruler shows there (its column is the contig's Offset plus this).
    std::vector<int64_t> ConflictColumns{};
    std::string Status; // "ok", "heterozygous", "single read", "not joined", "conflicts", "low quality"
    // Against the expected sequence of a clone check: "matches", "differs", "incomplete", or ""
    // when none was checked; the differences (HGVS, coding effect) and the stretches of the
    // expected sequence both strands do not cover ("1-20 not covered", "500-612 one strand").
    std::string CloneVerdict{};
    std::vector<std::string> CloneDifferences{}, CloneUncovered{};
};
using TSpecimenResultArray = std::vector<TSpecimenResult>;

// A plate's own table for names that follow no rule: one read file's specimen, well and
// direction ('F', 'R', or 0 when the table leaves it to the name).
struct TSpecimenAssignment {
    std::string Specimen;
    std::string Well;
    char Direction = 0;
    std::string Expect{}; // the record of the clone check's expected sequences for its specimen
    // Genome editing: the control trace's file, the guides (one or two, ";" between), the donor.
    std::string Control{}, Guide{}, Donor{};
    bool operator==(const TSpecimenAssignment&) const = default;
};
