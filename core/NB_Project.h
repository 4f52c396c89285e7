#pragma once

#include "core/NB_Colors.h"
#include "core/NB_Host.h"
#include "core/NB_ProjectChange.h"
#include "core/NB_Settings.h"
#include "core/NB_Types.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// All of two strings that faces each other on the diagonals of an alignment: from the first
// block back to the start of either string, to the last block on to the end of either.
struct TSequenceDiagonal;
namespace ampliko {
std::pair<TSpan, TSpan> FacingSpans(const std::vector<TSequenceDiagonal>& blocks, size_t lengthS, size_t lengthK);
} // namespace ampliko

// Why a join did not take place: no chain of blocks aligns the two, or the aligned overlap is
// too short or agrees too little.
enum class TJoinRefusal { None, NoAlignment, LowIdentity };

// How an import ended: read, no such file, no reader takes it, or read but without a single read.
enum class TImportOutcome { Read, Missing, Unrecognized, NoReads };
inline constexpr const char* kNoReadsMessage = "the file holds no reads";
namespace ampliko {
// What to tell the user of a file that was not read, or "" (read; or not recognised, which the
// import already said).
inline std::string ImportProblem(TImportOutcome outcome) {
    if (outcome == TImportOutcome::Missing) return "no such file";
    if (outcome == TImportOutcome::NoReads) return kNoReadsMessage;
    return {};
}
} // namespace ampliko

// The one object that holds a project: samples, contigs, clipping records, comments and every
// trimming and assembly setting. Each method is defined in the folder of the subsystem that
// owns it; this header is the project's whole interface.
class TAssemblyProject : public TTrimmingSettings, public TAssemblySettings, public TUserPreferences {
public:
    // `owner` is the host of the window that created the project (none: a silent host).
    // An empty `dataPath` means the per-user data folder.
    explicit TAssemblyProject(TProjectHost* owner = nullptr, const std::string& dataPath = {});
    // A working project without a database or data folder, with every setting of `settings`
    // (for assembling part of a project on its own).
    static std::unique_ptr<TAssemblyProject> WorkingCopyOfSettings(const TAssemblyProject& settings);
    TAssemblyProject(const TAssemblyProject&) = delete;
    TAssemblyProject& operator=(const TAssemblyProject&) = delete;

    TSampleArray Sample;
    TContigArray Contig;
    TLongWordArray SeqsToAssemble;
    TProjectHost* owner;
    // Everyone who follows the project's changes; told by SetProjectHasBeenChanged.
    ampliko::TChangeObservers Observers;
    std::string ProjectName;
    std::string ProjectComments;
    std::string ApplicationDataPath; // ends with a path delimiter
    // Where the configuration file lives: the configuration folder of the user's desktop, or the
    // data folder when one was named (ends with a path delimiter).
    std::string ApplicationConfigPath;

    TSpecimenResultArray SpecimenResults; // of the last assembly by specimen

    TProjectHost& Host() const { return *owner; }

    // Housekeeping (core).
    void Clear();
    uint32_t GetNumberOfAssembledSequences() const;
    void ValidateTrimValues();
    void AddProjectCommentLine(const std::string& Astring);
    void AddChangeAnnotation(int AsID, int APos, int ALength, const std::string& ACaption, const std::string& AComment,
                             int AColor);
    void SortAnnotations(int AcID);
    void SetProjectHasBeenChanged(const ampliko::TProjectChange& change = {});
    void CreateTestDataSet();

    // Import and FASTA output (formats).
    TImportOutcome AddAnyReadableFile(const std::string& AInFile);
    void SaveFASTAFile(const std::string& AOutFile) const;
    void ExportFASTAFile(const std::string& AOutFile, bool ExportConsensusSequences, bool RemoveTrimEnds, bool Degag,
                         bool SelectedOnly) const;
    // Every contig's consensus without gap columns, with its Phred qualities, as FASTQ.
    void ExportConsensusFASTQFile(const std::string& AOutFile) const;

    // Primer/vector database file, in ApplicationDataPath.
    void ReadCreateVectorPrimerDB();
    void SaveVectorPrimerDB() const;

    // Configuration file (the base colours); an empty name means the default file.
    void ReadXMLConfigFile(const std::string& AFilename = {});
    void SaveXMLConfigFile(const std::string& AFilename = {}) const;

    // Project file.
    void SaveXMLFile(const std::string& AInFile) const;
    void AddXMLFile(const std::string& AInFile);

    // Trimming.
    void TrimSequences();
    void UnTrimSequences();
    // Motifs shared by many unrelated reads; the generator is seeded from the clock unless a
    // seed is given.
    void Bit4FindPutativeVectors(TVectormerItemArray& AVectomer, std::optional<uint64_t> seed = {});

    // Consensus and base states.
    std::string CreateLocalConsensusSequence(int AcID, uint32_t AUpdateStart, uint32_t AUpdateLen, int AConsensusType) const;
    std::string CreateGlobalConsensusSequence(int AcID);
    // Phred quality of consensus positions AUpdateStart ... (1-based), one byte each: the
    // qualities of the bases that agree with the consensus minus those that disagree, 0 to 93.
    std::string CreateConsensusQuality(int AcID, uint32_t AUpdateStart, uint32_t AUpdateLen) const;
    std::string CreateConsensusQuality(int AcID) const;
    void SetBaseStatesInConsensusSequence(int AcID);

    // Contig operations.
    void SortContig(int AcID);
    void SortAllContigs();
    void ReverseComplementSample(int AsID);
    void ReverseComplementContig(int AcID);
    int GetNumberOfGaps(int AsID) const;
    void DeContigSample(int AsID);
    // Both return where each index went (contigs, samples).
    ampliko::TIndexMap DissolveContig(int AcID);
    ampliko::TIndexMap RemoveSelectedSequences();
    // Removes a contig by moving the last one into its slot.
    void RemoveContigAt(int AcID);

    // Joining and gap optimisation.
    bool Bit4AssembleBySeqIDs(int AsID1, int AsID2, bool SameOrientation, bool AllowReversing);
    bool JoinToContig(const std::vector<uint32_t>& P, const std::string& S, int64_t oN, int t, int g);
    // The alignment a join follows: S against the consensus K, both within their spans and
    // without gap columns, checked for the identity of the aligned overlap; blocks in positions
    // of the whole strings. Empty (and LastJoinRefusal set) when they do not join.
    // With `turnK`, K is taken as its reverse complement (the spans and blocks in its terms).
    TSequenceDiagonalArray AlignForJoin(const std::string& S, TSpan spanS, const std::string& K, TSpan spanK, bool turnK = false);
    // Merges the contig of sample AsID1 into that of AsID2 where their consensus strings join
    // near the two samples; with `turnTarget` the target contig is turned round first, but only
    // when the merge takes place.
    bool MergeContigsOfSamples(int AsID1, int AsID2, bool turnTarget);
    // Consensus positions of contig c near sample AsID: its clear range with `reach` more (and
    // room for gaps) on either side.
    TSpan NearSample(const TContig& c, int AsID, int64_t reach) const;
    int64_t ClearRangeLength(int AsID) const;
    // JoinToContig with the alignment of S to the target's consensus already made (blocks with
    // `p1` in S and `p2` in the consensus).
    bool JoinAlongBlocks(const std::vector<uint32_t>& P, const std::string& S, int64_t oN, int t, int g,
                         const TSequenceDiagonalArray& blocks);
    // Why the last JoinToContig did not join (None after a join).
    TJoinRefusal LastJoinRefusal = TJoinRefusal::None;
    void PostAssemblyGapOptimizer(int AcID);
    // Merges contigs from AFirstContig on whose consensus ends overlap (by at least MinOverlap
    // columns at MinMatchPercent, as every join is checked); returns how many merges were made.
    size_t MergeContigsAtTheirEnds(size_t AFirstContig);

    // Assembly.
    void Bit4kmerAssemble();
    void Bit4kmerAssembleThreaded();
    // The selected unassembled reads, one specimen at a time on worker threads, each into
    // contigs named after it; fills SpecimenResults. Throws std::invalid_argument for a rule that cannot be used,
    // std::runtime_error naming the specimen whose assembly failed (the project stays as it was).
    void AssembleBySpecimen();
    // Turns contigs from AFirstContig on so that their reads read forward: where more reads
    // stand against their direction (a forward read reverse-complemented, a read named as
    // reverse read as it was read) than with it, the contig is reverse-complemented.
    void OrientContigsForward(size_t AFirstContig);

private:
    struct TWorkingCopy {};
    explicit TAssemblyProject(TWorkingCopy);
    TSilentHost SilentHost;
};

namespace ampliko {
// Takes the gap bytes out of a sample, with their quality placeholders, and brings the clear
// range back inside the sequence.
void RemoveSampleGaps(TSample& s);
// A quality string as long as its sequence: 0 where an inserted gap stands, the quality of the
// base elsewhere, in order.
void AlignQualityWithGaps(TSample& s);

// The user's home folder: HOME where it is an absolute path, else the account's home folder.
// Throws EFileError when there is neither.
std::string HomeFolder();
// The rule a read's name names its specimen by: the name without a trailing direction tag
// (F, R, fwd, rev, forward, reverse or one of the primer names, after "_", "-" or "."),
// optionally with a read number ("X_1_F"); case is ignored.
std::string DefaultSpecimenPattern(const std::vector<std::string>& primerNames);
// Whether a read's name marks it as a reverse read (R, rev, reverse, or a reverse primer's name).
bool NameMarksReverseRead(const std::string& name, const std::vector<std::string>& primerNames);

// The per-user folders of the desktop's base directories: data (primer/vector database, undo
// history) under $XDG_DATA_HOME/ampliko/, the configuration under $XDG_CONFIG_HOME/ampliko/.
std::string DefaultApplicationDataPath();
std::string DefaultConfigurationPath();
// The folder used before: the documents folder + "Norbrix/ampliko/".
std::string LegacyApplicationDataPath();
// Moves the files of the legacy folder to the new folders, once: until the data folder holds
// kLegacyFilesMovedMark, written when the move has run to its end. A file that cannot be moved,
// or that is a symbolic link, stays where it is; a file already in the new folder is kept.
// Returns the files moved.
inline constexpr const char* kLegacyFilesMovedMark = ".legacy-files-moved";
std::vector<std::string> MoveLegacyUserFiles(const std::string& legacy, const std::string& data, const std::string& config);
} // namespace ampliko
