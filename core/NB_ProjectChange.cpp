#include "core/NB_ProjectChange.h"

#include <algorithm>

namespace ampliko {

TIndexMap ComposeMaps(const TIndexMap& first, const TIndexMap& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    TIndexMap out(first.size());
    for (size_t i = 0; i < first.size(); ++i) out[i] = first[i] < 0 ? -1 : MappedIndex(second, first[i]);
    return out;
}

int TChangeObservers::Subscribe(TChangeObserver observer) {
    Entries.push_back({NextId, std::move(observer)});
    return NextId++;
}

void TChangeObservers::Unsubscribe(int id) {
    std::erase_if(Entries, [id](const TEntry& e) { return e.Id == id; });
}

void TChangeObservers::Tell(const TProjectChange& change) const {
    // A copy: an observer may close a window that leaves the list while it is being told.
    const std::vector<TEntry> entries = Entries;
    for (const TEntry& e : entries)
        if (std::any_of(Entries.begin(), Entries.end(), [&](const TEntry& now) { return now.Id == e.Id; })) e.Observer(change);
}

} // namespace ampliko
