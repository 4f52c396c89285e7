#include "assembly/NB_ProjectCommands.h"

#include <algorithm>
#include <functional>

namespace ampliko {

TIndexMap DissolveContigs(TAssemblyProject& p, std::vector<int> contigs) {
    // Higher indices first, so each removal leaves the lower ones where they are.
    std::sort(contigs.begin(), contigs.end(), std::greater<>());
    contigs.erase(std::unique(contigs.begin(), contigs.end()), contigs.end());
    TIndexMap moved;
    for (int c : contigs) moved = ComposeMaps(moved, p.DissolveContig(c));
    return moved;
}

TProjectChange AssembleSelected(TAssemblyProject& p) {
    std::vector<int> anchor;
    for (const TContig& c : p.Contig) anchor.push_back(c.SeqID.empty() ? -1 : static_cast<int>(c.SeqID.front()));
    if (p.AssembleEachSpecimen)
        p.AssembleBySpecimen();
    else
        p.Bit4kmerAssemble();
    TProjectChange change{chSamples | chTrims | chBases | chContigs};
    change.ContigMap.resize(anchor.size());
    for (size_t c = 0; c < anchor.size(); ++c)
        change.ContigMap[c] = anchor[c] < 0 ? -1 : static_cast<int>(p.Sample[static_cast<size_t>(anchor[c])].ContigID) - 1;
    return change;
}

} // namespace ampliko
