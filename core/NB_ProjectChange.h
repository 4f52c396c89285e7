#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// What a change to a project touched, told to everyone who follows the project (the navigator,
// open editors). Removals and re-sorting carry where each index went, as computed by the engine
// operation that moved them.
namespace ampliko {

enum TChangeKind : unsigned {
    chSamples = 1, // samples added, removed or renamed
    chTrims = 2,   // clear ranges
    chBases = 4,   // bases, gaps or offsets inside contigs
    chContigs = 8, // contigs made, dissolved, merged or re-sorted
    chSettings = 16,
    chInfo = 32, // the project's name and comments
    chEverything = 63,
    chDisplay = 64, // how things are drawn (colours of the configuration): nothing to save
};

// Old index → new index, -1 where the item is gone; empty when every index stayed.
using TIndexMap = std::vector<int>;

struct TProjectChange {
    TProjectChange() = default;
    TProjectChange(unsigned what, TIndexMap samples = {}, TIndexMap contigs = {}, const void* origin = nullptr)
        : What(what), SampleMap(std::move(samples)), ContigMap(std::move(contigs)), Origin(origin) {}

    unsigned What = chEverything;
    TIndexMap SampleMap;
    TIndexMap ContigMap;
    // The window that made the change (it has already redrawn itself); null for other sources.
    const void* Origin = nullptr;
};

// Where index `i` went under `map` (an empty map keeps every index).
inline int MappedIndex(const TIndexMap& map, int i) {
    if (map.empty()) return i;
    return i >= 0 && static_cast<size_t>(i) < map.size() ? map[static_cast<size_t>(i)] : -1;
}

// `first` then `second`: where each index of before `first` ends up.
TIndexMap ComposeMaps(const TIndexMap& first, const TIndexMap& second);

using TChangeObserver = std::function<void(const TProjectChange&)>;

// The list of observers of one project. Observers may subscribe or leave while being told.
class TChangeObservers {
public:
    int Subscribe(TChangeObserver observer);
    void Unsubscribe(int id);
    void Tell(const TProjectChange& change) const;

private:
    struct TEntry {
        int Id;
        TChangeObserver Observer;
    };
    std::vector<TEntry> Entries;
    int NextId = 1;
};

} // namespace ampliko
