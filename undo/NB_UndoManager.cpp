/*
 * Keeps undo and redo steps as numbered snapshot files in a folder of the manager's own, with one
 * UndoItem in memory per file. SaveCurrentState writes the part of the project an edit is about to
 * change; UnDo and ReDo both run Replay, which snapshots the present state for the opposite list,
 * applies the newest file and drops it. Snapshots are parsed and checked in full before the
 * project is touched. When items are renumbered elsewhere, FollowIndexMaps updates the steps in
 * memory while the files keep their old numbers, which are translated on reading.
 */
#include "undo/NB_UndoManager.h"

#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "persistence/NB_Base64EncoderDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace ampliko;

namespace {

// --- writing: one value per line -------------------------------------------------------------

class TSnapshotWriter {
public:
    // The reader splits at exactly this line end, and a value without it counts as cut off.
    void Line(const std::string& v) { Text += v + "\r\n"; }
    void Number(int64_t v) { Line(std::to_string(v)); }
    // Bool() in the reader takes "-1" as true and any other text as false.
    void Bool(bool v) { Line(v ? "-1" : "0"); }
    void Bytes(std::string_view v) { Line(Base64Encode(v)); }
    std::string Text;
};

// The item is a bit number: for an item of value 2 the set is shifted right by 2 and its lowest
// bit tested.
bool Has(TAffectedDataSet set, TAffectedDataItem item) {
    return (set >> item) & 1u;
}

// The lines carry no field names, so ReadSampleBlock must read the same fields in the same order
// under the same set. A field added here has to be added there at the same place.
void WriteSampleBlock(TSnapshotWriter& w, const TSample& s, TAffectedDataSet set) {
    if (Has(set, TAffectsName)) w.Bytes(s.Name);
    if (Has(set, TAffectsSequence)) {
        w.Bytes(s.SSSeq);
        w.Bool(s.IsReverseComplementary);
        // The quality string moves with the sequence's gap bytes, so it is kept with it.
        w.Bytes(s.QualityScores);
    }
    if (Has(set, TAffectsSampleType)) w.Number(s.SampleType);
    if (Has(set, TAffectsTrimming)) {
        w.Number(s.LeftTrim);
        w.Number(s.RightTrim);
    }
    if (Has(set, TAffectsAssembly)) {
        w.Number(s.ContigID);
        w.Number(s.Offset);
    }
    if (Has(set, TAffectsSelection)) w.Bool(s.IsSelected);
    if (Has(set, TAffectsAnnotation)) {
        // The count comes first because it is the reader's only sign of where the list ends.
        w.Number(static_cast<int64_t>(s.Annotation.size()));
        for (const auto& a : s.Annotation) {
            w.Number(a.Pos);
            w.Number(a.Length);
            w.Number(a.Color);
            // Encoded, so a line break in a caption or comment cannot split the line.
            w.Bytes(a.Caption);
            w.Bytes(a.Comment);
        }
    }
}

// The contig's own fields are written whatever the set holds; the set governs only the reads. Each
// read's index precedes its block, so the block can be matched to its sample again.
void WriteContigBlock(TSnapshotWriter& w, const TAssemblyProject& p, const TContig& c, TAffectedDataSet set) {
    w.Bytes(c.Name);
    w.Number(c.ConsensusType);
    w.Bytes(c.Consensus);
    w.Number(c.Offset);
    w.Number(static_cast<int64_t>(c.SeqID.size()));
    for (uint32_t id : c.SeqID) {
        // The index as it is now; if reads are renumbered later, the step's SampleMap leads from
        // it to the new one.
        w.Number(id);
        WriteSampleBlock(w, p.Sample.at(id), set);
    }
}

// --- reading: parse everything first, apply only when all of it fits the project ------------

class TSnapshotReader {
public:
    TSnapshotReader(std::string text, std::string file) : Text(std::move(text)), File(std::move(file)) {}
    std::string Line() {
        const size_t end = Text.find("\r\n", Pos);
        // A last line without its line end is refused rather than returned, since its value may be
        // incomplete.
        if (end == std::string::npos) throw EFileError(File, "the undo snapshot ends too early");
        std::string v = Text.substr(Pos, end - Pos);
        Pos = end + 2;
        return v;
    }
    int64_t Number() {
        const std::string v = Line();
        char* end = nullptr;
        const long long n = std::strtoll(v.c_str(), &end, 10);
        // The whole line must be a number: an empty line or one like "12x" throws, so a reader out
        // of step with the file tends to stop here instead of passing wrong values on.
        if (v.empty() || *end != '\0') throw EFileError(File, "the undo snapshot holds \"" + v + "\" where a number belongs");
        return n;
    }
    bool Bool() { return Line() == "-1"; }
    std::string Bytes() { return Base64Decode(Line()); }

private:
    std::string Text;
    std::string File;
    size_t Pos = 0;
};

// One read's part of a snapshot, held apart from the project until all of it has been checked. An
// optional without a value means the step did not keep that field, and applying the block leaves
// the field alone.
struct TSampleBlock {
    uint32_t Index = 0;
    std::optional<std::string> Name, SSSeq, Quality;
    bool IsReverseComplementary = false;
    std::optional<int32_t> SampleType;
    std::optional<uint32_t> LeftTrim, RightTrim, ContigID, Offset;
    std::optional<bool> IsSelected;
    std::optional<TAnnotationArray> Annotation;
};

TSampleBlock ReadSampleBlock(TSnapshotReader& r, uint32_t index, TAffectedDataSet set) {
    TSampleBlock b;
    b.Index = index;
    if (Has(set, TAffectsName)) b.Name = r.Bytes();
    if (Has(set, TAffectsSequence)) {
        b.SSSeq = r.Bytes();
        b.IsReverseComplementary = r.Bool();
        b.Quality = r.Bytes();
    }
    if (Has(set, TAffectsSampleType)) b.SampleType = static_cast<int32_t>(r.Number());
    if (Has(set, TAffectsTrimming)) {
        b.LeftTrim = static_cast<uint32_t>(r.Number());
        b.RightTrim = static_cast<uint32_t>(r.Number());
    }
    if (Has(set, TAffectsAssembly)) {
        b.ContigID = static_cast<uint32_t>(r.Number());
        b.Offset = static_cast<uint32_t>(r.Number());
    }
    if (Has(set, TAffectsSelection)) b.IsSelected = r.Bool();
    if (Has(set, TAffectsAnnotation)) {
        const int64_t n = r.Number();
        // Gives the optional a value even for a count of 0, so that undoing back to a read without
        // annotations clears those it has now.
        b.Annotation.emplace();
        for (int64_t i = 0; i < n; ++i) {
            TAnnotation a;
            a.Pos = static_cast<int32_t>(r.Number());
            a.Length = static_cast<int32_t>(r.Number());
            a.Color = static_cast<int32_t>(r.Number());
            a.Caption = r.Bytes();
            a.Comment = r.Bytes();
            b.Annotation->push_back(std::move(a));
        }
    }
    return b;
}

// Moves the strings and annotations out of the block, so a block can be applied only once.
void ApplySampleBlock(TSample& s, TSampleBlock& b, TProjectHost& host) {
    if (b.Name) s.Name = std::move(*b.Name);
    if (b.SSSeq) {
        s.SSSeq = std::move(*b.SSSeq);
        s.IsReverseComplementary = b.IsReverseComplementary;
        // Quality is read together with SSSeq, so it has a value whenever SSSeq does.
        s.QualityScores = std::move(*b.Quality);
        host.Beep();
    }
    if (b.SampleType) s.SampleType = *b.SampleType;
    if (b.LeftTrim) s.LeftTrim = *b.LeftTrim;
    if (b.RightTrim) s.RightTrim = *b.RightTrim;
    if (b.ContigID) s.ContigID = *b.ContigID;
    if (b.Offset) s.Offset = *b.Offset;
    if (b.IsSelected) s.IsSelected = *b.IsSelected;
    if (b.Annotation) s.Annotation = std::move(*b.Annotation);
}

struct TContigBlock {
    TContig Contig; // without BaseState: the editor recomputes it
    std::vector<TSampleBlock> Samples;
};

// SeqID and Samples are filled side by side: entry i of both is the same read, which Renumber
// relies on.
TContigBlock ReadContigBlock(TSnapshotReader& r, TAffectedDataSet set) {
    TContigBlock b;
    b.Contig.Name = r.Bytes();
    b.Contig.ConsensusType = static_cast<int32_t>(r.Number());
    b.Contig.Consensus = r.Bytes();
    b.Contig.Offset = static_cast<int32_t>(r.Number());
    const int64_t n = r.Number();
    for (int64_t i = 0; i < n; ++i) {
        const auto index = static_cast<uint32_t>(r.Number());
        b.Contig.SeqID.push_back(index);
        b.Samples.push_back(ReadSampleBlock(r, index, set));
    }
    return b;
}

// Samples are indexed here without a bounds check, so the caller must have run SamplesExist on the
// block first.
void ApplyContigBlock(TAssemblyProject& p, TContig& c, TContigBlock& b) {
    c.Name = std::move(b.Contig.Name);
    c.ConsensusType = b.Contig.ConsensusType;
    c.Consensus = std::move(b.Contig.Consensus);
    c.Offset = b.Contig.Offset;
    c.SeqID = std::move(b.Contig.SeqID);
    // Not kept in snapshots: marked as not yet worked out, never left fitting another consensus.
    c.BaseState.clear();
    for (auto& s : b.Samples) ApplySampleBlock(p.Sample[s.Index], s, p.Host());
}

bool SamplesExist(const TAssemblyProject& p, const std::vector<TSampleBlock>& blocks) {
    for (const auto& b : blocks)
        if (b.Index >= p.Sample.size()) return false;
    return true;
}

// Takes copies, so sorting leaves the callers' lists as they are. Order does not matter but
// repeats do: {3, 1, 2} equals {1, 2, 3}, while {1, 1, 2} differs from {1, 2, 2}.
bool SameReads(TLongWordArray a, TLongWordArray b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// Sample and contig numbers of a snapshot brought to where they are now; false when one is gone.
bool Renumber(TSampleBlock& b, const UndoItem& item) {
    const int index = MappedIndex(item.SampleMap, static_cast<int>(b.Index));
    if (index < 0) return false;
    b.Index = static_cast<uint32_t>(index);
    // ContigID is 1-based, with 0 for a read in no contig, while the map works on 0-based indices.
    // A ContigID of 5 looks up index 4; if that contig is now at index 2, the read gets 3.
    if (b.ContigID && *b.ContigID > 0) {
        const int contig = MappedIndex(item.ContigMap, static_cast<int>(*b.ContigID) - 1);
        if (contig < 0) return false;
        b.ContigID = static_cast<uint32_t>(contig) + 1;
    }
    return true;
}

bool Renumber(TContigBlock& b, const UndoItem& item) {
    // A failure can leave part of the block renumbered, so the caller has to discard it.
    for (auto& s : b.Samples)
        if (!Renumber(s, item)) return false;
    for (size_t i = 0; i < b.Samples.size(); ++i) b.Contig.SeqID[i] = b.Samples[i].Index;
    return true;
}

// A step no longer applies when its sample or contig is gone, or when it holds the whole
// project (putting that back would undo the change made elsewhere too).
bool StillApplies(const UndoItem& item, const TIndexMap& samples, const TIndexMap& contigs) {
    switch (item.SnapshotAffects) {
    case TAffectsBase:
    case TAffectsSample:
        return MappedIndex(samples, static_cast<int>(item.ModID)) >= 0;
    case TAffectsContig:
        return MappedIndex(contigs, static_cast<int>(item.ModID)) >= 0;
    case TAffectsProject:
        break;
    }
    return false;
}

} // namespace

// A folder that cannot be made does not throw: the reason is kept in Unavailable, and
// SaveCurrentState then records nothing, so editing goes on without undo.
TUndoManager::TUndoManager(TAssemblyProject& project, TUndoAction* menu, const std::string& historyRoot, TUndoAction* redoMenu)
    : MyAssemblyProject(project), PUndoMenu(menu), PRedoMenu(redoMenu) {
    const std::string root = historyRoot.empty() ? DefaultHistoryRoot(project) : historyRoot;
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    // Named after this process, so folders of runs that ended without clearing them can be told.
    std::string folder = root + "/undo-" + std::to_string(::getpid()) + "-XXXXXX";
    if (ec)
        Unavailable = "the folder " + root + " cannot be made: " + ec.message();
    else if (!::mkdtemp(folder.data()))
        Unavailable = "no folder for undo snapshots can be made in " + root + ": " + std::strerror(errno);
    else
        History = folder + "/";
    RefreshMenu();
}

// ClearList also refreshes the menus, so menu items still attached must outlive the manager;
// SetMenus with null pointers detaches them.
TUndoManager::~TUndoManager() {
    ClearList();
}

void TUndoManager::RemoveFoldersOfEndedRuns(const std::string& historyRoot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A root that does not exist sets the error code, and the loop ends without doing anything.
    for (fs::directory_iterator it(historyRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("undo-", 0) != 0) continue;
        std::error_code removed;
        // The number after "undo-" is the process id: for "undo-1234-abcdef" the conversion starts
        // at offset 5 and stops at the next dash, giving 1234. Folders of processes still running
        // stay.
        if (ProcessHasEnded(std::strtol(name.c_str() + 5, nullptr, 10))) fs::remove_all(it->path(), removed);
    }
}

// Steps are numbered from 1 in list order, so the newest step's file bears the length of the list.
// Whatever removes or adds a step must keep files and list matched.
std::string TUndoManager::SnapshotFile(uint32_t step) const {
    return History + std::to_string(step) + ".tmp";
}

std::string TUndoManager::RedoFile(uint32_t step) const {
    return History + "redo-" + std::to_string(step) + ".tmp";
}

// Shows the newest step's caption, as in "Undo [Left trimming]", and disables the item when there
// is none. After steps were dropped it reads, for two of them, "Undo [none: 2 steps dropped, the
// project changed elsewhere]".
void TUndoManager::RefreshMenu() {
    auto show = [](TUndoAction* menu, const char* verb, const std::vector<UndoItem>& steps, const std::string& none) {
        if (!menu) return;
        menu->SetEnabled(!steps.empty());
        menu->SetCaption(std::string(verb) + " [" + (steps.empty() ? none : steps.back().Caption) + "]");
    };
    const std::string dropped = Dropped == 0 ? std::string("none")
                                             : "none: " + std::to_string(Dropped) + (Dropped == 1 ? " step" : " steps") +
                                                   " dropped, the project changed elsewhere";
    show(PUndoMenu, "Undo", UndoList, dropped);
    show(PRedoMenu, "Redo", RedoList, "none");
}

void TUndoManager::SetMenus(TUndoAction* undoMenu, TUndoAction* redoMenu) {
    PUndoMenu = undoMenu;
    PRedoMenu = redoMenu;
    RefreshMenu();
}

// Removes the first `count` steps and moves the files of the rest down to match their new places.
// With 5 steps and a count of 2, files 1 and 2 go and 3, 4 and 5 become 1, 2 and 3.
void TUndoManager::DropOldest(std::vector<UndoItem>& list, bool undoList, size_t count) {
    auto file = [&](size_t step) {
        return undoList ? SnapshotFile(static_cast<uint32_t>(step)) : RedoFile(static_cast<uint32_t>(step));
    };
    std::error_code ec;
    for (size_t step = 1; step <= count; ++step) std::filesystem::remove(file(step), ec);
    // Runs upwards, so each target name has already been freed by a removal or an earlier rename.
    for (size_t step = count + 1; step <= list.size(); ++step) std::filesystem::rename(file(step), file(step - count), ec);
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count));
}

void TUndoManager::FollowIndexMaps(const TIndexMap& samples, const TIndexMap& contigs) {
    if (samples.empty() && contigs.empty()) return;
    for (auto* list : {&UndoList, &RedoList}) {
        // Steps are undone newest first: the newest that no longer applies ends the history.
        size_t keepFrom = 0;
        // Searches from the newest step down. If the third of five steps no longer applies,
        // keepFrom is 3: steps 1 to 3 go, even if 1 and 2 would still apply, and 4 and 5 stay.
        for (size_t i = list->size(); i > 0; --i)
            if (!StillApplies((*list)[i - 1], samples, contigs)) {
                keepFrom = i;
                break;
            }
        // Only lost undo steps are counted, since only the undo caption reports them.
        if (list == &UndoList) Dropped += keepFrom;
        if (Available())
            DropOldest(*list, list == &UndoList, keepFrom);
        else
            list->erase(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(keepFrom));
        for (UndoItem& item : *list) {
            // Steps on the whole project never get here, as StillApplies refuses them; what is not
            // a contig step belongs to a sample or one of its bases.
            const bool sampleStep = item.SnapshotAffects != TAffectsContig;
            item.ModID = static_cast<uint32_t>(MappedIndex(sampleStep ? samples : contigs, static_cast<int>(item.ModID)));
            // The files are not rewritten, so the maps add up over successive changes and lead
            // from the numbers at snapshot time to today's.
            item.SampleMap = ComposeMaps(item.SampleMap, samples);
            item.ContigMap = ComposeMaps(item.ContigMap, contigs);
        }
    }
    RefreshMenu();
}

void TUndoManager::ClearRedo() {
    std::error_code ec;
    for (uint32_t step = 1; step <= RedoStepCount(); ++step) std::filesystem::remove(RedoFile(step), ec);
    RedoList.clear();
}

// Deletes the files first, while the lists still tell how many there are.
void TUndoManager::ClearList() {
    if (Available()) {
        std::error_code ec;
        for (uint32_t step = 1; step <= StepCount(); ++step) std::filesystem::remove(SnapshotFile(step), ec);
        ClearRedo();
        std::filesystem::remove(History, ec); // only when empty
    }
    UndoList.clear();
    RedoList.clear();
    RefreshMenu();
}

// Begins with scope, data set, item number and position, the order in which ApplySnapshot reads
// them. An item number outside the project throws std::out_of_range, which Replay takes to mean
// that there is no present state to keep.
std::string TUndoManager::SnapshotText(const UndoItem& item) const {
    const TAssemblyProject& p = MyAssemblyProject;
    const TAffectedDataSet set = item.AffectedDataSet;
    TSnapshotWriter w;
    w.Number(item.SnapshotAffects);
    w.Number(set);
    w.Number(item.ModID);
    w.Number(item.PosID);
    switch (item.SnapshotAffects) {
    case TAffectsBase: {
        const std::string& seq = p.Sample.at(item.ModID).SSSeq;
        // Positions are 1-based, so 0 is as invalid as one beyond the end.
        if (item.PosID < 1 || item.PosID > seq.size()) throw std::out_of_range("undo snapshot of a base outside the sequence");
        w.Number(static_cast<uint8_t>(seq[item.PosID - 1]));
        break;
    }
    case TAffectsSample:
        WriteSampleBlock(w, p.Sample.at(item.ModID), set);
        break;
    case TAffectsContig:
        WriteContigBlock(w, p, p.Contig.at(item.ModID), set);
        break;
    case TAffectsProject: {
        w.Bytes(p.ProjectName);
        w.Bytes(p.ProjectComments);
        w.Number(static_cast<int64_t>(p.Contig.size()));
        for (const auto& c : p.Contig) WriteContigBlock(w, p, c, set);
        // Reads in a contig are written with it; those with ContigID 0 would otherwise be missing
        // from the snapshot.
        std::vector<uint32_t> unassembled;
        for (uint32_t i = 0; i < p.Sample.size(); ++i)
            if (p.Sample[i].ContigID == 0) unassembled.push_back(i);
        w.Number(static_cast<int64_t>(unassembled.size()));
        for (uint32_t i : unassembled) {
            w.Number(i);
            WriteSampleBlock(w, p.Sample[i], set);
        }
        break;
    }
    }
    return w.Text;
}

// To be called before the edit, since it records the project as it stands. The text is built and
// the file written before the list grows, so an exception on the way leaves no step without a
// file.
void TUndoManager::SaveCurrentState(const std::string& ACaption, TSnapshotAffects ASnapshotAffects,
                                    TAffectedDataSet AAffectedDataSet, uint32_t AModID, uint32_t APosID) {
    if (!Available()) return;
    const UndoItem item{ACaption, ASnapshotAffects, AAffectedDataSet & kAllSampleData, AModID, APosID, {}, {}};
    const std::string text = SnapshotText(item);
    // ClearList removes the folder once it is empty, so it may have to be made again.
    std::filesystem::create_directories(History);
    WriteFileAtomically(SnapshotFile(StepCount() + 1), text);
    UndoList.push_back(item);
    Dropped = 0;
    // A new edit starts a new line of history: what was undone before cannot come back.
    ClearRedo();
    RefreshMenu();
}

// Undo and redo are the same move in opposite directions: a step leaves one list, and the state it
// replaced joins the other.
bool TUndoManager::UnDo() {
    return Replay(UndoList, true, RedoList);
}

bool TUndoManager::ReDo() {
    return Replay(RedoList, false, UndoList);
}

// Forgets the newest step without applying it, so the project stays as it is. Redo steps cleared
// when that step was saved do not come back.
void TUndoManager::DiscardNewest() {
    if (UndoList.empty()) return;
    std::error_code ec;
    std::filesystem::remove(SnapshotFile(StepCount()), ec);
    UndoList.pop_back();
    RefreshMenu();
}

// Returns false when there is no step, its file is missing or the snapshot is refused; in these
// cases both lists stay unchanged.
bool TUndoManager::Replay(std::vector<UndoItem>& from, bool fromUndo, std::vector<UndoItem>& to) {
    if (from.empty()) return false;
    const auto count = static_cast<uint32_t>(from.size());
    const std::string file = fromUndo ? SnapshotFile(count) : RedoFile(count);
    if (!FileExists(file)) return false;
    const UndoItem item = from.back();
    // The state the step replaces, taken before it is applied; a step whose sample or contig is
    // gone has none and is refused below.
    std::string now;
    try {
        now = SnapshotText(item);
    } catch (const std::out_of_range&) {
    }
    // The file and the list entry go only after the step has been applied, so a refused step stays
    // the newest.
    if (!ApplySnapshot(file, item)) return false;
    std::error_code ec;
    std::filesystem::remove(file, ec);
    from.pop_back();
    if (!now.empty()) {
        // One past the end of the other list, keeping the rule that a file's number is its step's
        // place.
        const auto next = static_cast<uint32_t>(to.size() + 1);
        WriteFileAtomically(fromUndo ? RedoFile(next) : SnapshotFile(next), now);
        // Taken just now: its numbers are today's.
        UndoItem fresh = item;
        fresh.SampleMap.clear();
        fresh.ContigMap.clear();
        to.push_back(std::move(fresh));
    }
    RefreshMenu();
    return true;
}

// Each case reads its part of the file to the end and checks it against the project before
// changing anything, so a damaged or refused snapshot leaves the project as it was.
bool TUndoManager::ApplySnapshot(const std::string& file, const UndoItem& item) {
    TAssemblyProject& p = MyAssemblyProject;
    TSnapshotReader r(ReadWholeFile(file), file);
    const auto scope = static_cast<TSnapshotAffects>(r.Number());
    const auto set = static_cast<TAffectedDataSet>(r.Number());
    r.Number(); // the number the item had when the step was taken: item.ModID holds today's
    const uint32_t modID = item.ModID;
    const auto posID = static_cast<uint32_t>(r.Number());
    auto refuse = [&] {
        p.Host().ShowMessage("This step cannot be undone: the sample or contig it belongs to no longer exists.");
        return false;
    };

    switch (scope) {
    case TAffectsBase: {
        // Written as a number from 0 to 255; the cast brings back the same byte even where char is
        // signed.
        const auto byte = static_cast<char>(r.Number());
        if (modID >= p.Sample.size() || posID < 1 || posID > p.Sample[modID].SSSeq.size()) return refuse();
        p.Sample[modID].SSSeq[posID - 1] = byte;
        break;
    }
    case TAffectsSample: {
        TSampleBlock b = ReadSampleBlock(r, modID, set);
        // Only the ContigID is translated here: the block was read with today's sample number, and
        // Renumber would map that a second time.
        if (b.ContigID && *b.ContigID > 0) {
            const int contig = MappedIndex(item.ContigMap, static_cast<int>(*b.ContigID) - 1);
            if (contig < 0) return refuse();
            b.ContigID = static_cast<uint32_t>(contig) + 1;
        }
        if (modID >= p.Sample.size()) return refuse();
        ApplySampleBlock(p.Sample[modID], b, p.Host());
        break;
    }
    case TAffectsContig: {
        TContigBlock b = ReadContigBlock(r, set);
        // Renumbering comes first, because SamplesExist must test today's sample numbers, not
        // those in the file.
        if (!Renumber(b, item) || modID >= p.Contig.size() || !SamplesExist(p, b.Samples)) return refuse();
        // A contig step never changes which reads the contig holds; where that changed since
        // (reads joined it in a later assembly), putting the old list back would strand them.
        if (!SameReads(p.Contig[modID].SeqID, b.Contig.SeqID)) {
            p.Host().ShowMessage("This step cannot be undone: reads have joined or left the contig since.");
            return false;
        }
        ApplyContigBlock(p, p.Contig[modID], b);
        break;
    }
    // No numbers are translated: FollowIndexMaps drops a whole-project step as soon as samples or
    // contigs are renumbered elsewhere.
    case TAffectsProject: {
        const std::string name = r.Bytes(), comments = r.Bytes();
        std::vector<TContigBlock> contigs(static_cast<size_t>(r.Number()));
        for (auto& c : contigs) c = ReadContigBlock(r, set);
        std::vector<TSampleBlock> unassembled;
        const int64_t n = r.Number();
        for (int64_t i = 0; i < n; ++i) {
            const auto index = static_cast<uint32_t>(r.Number());
            unassembled.push_back(ReadSampleBlock(r, index, set));
        }
        // Both checks come before the first assignment, so a refusal cannot leave the project half
        // restored.
        for (const auto& c : contigs)
            if (!SamplesExist(p, c.Samples)) return refuse();
        if (!SamplesExist(p, unassembled)) return refuse();
        p.ProjectName = name;
        p.ProjectComments = comments;
        // The contig list is rebuilt from scratch, since the edit being undone may have made or
        // removed contigs and the present number need not match the snapshot's.
        p.Contig.assign(contigs.size(), TContig{});
        for (size_t c = 0; c < contigs.size(); ++c) ApplyContigBlock(p, p.Contig[c], contigs[c]);
        for (auto& b : unassembled) ApplySampleBlock(p.Sample[b.Index], b, p.Host());
        break;
    }
    default:
        throw EFileError(file, "the undo snapshot has an unknown scope");
    }
    return true;
}
