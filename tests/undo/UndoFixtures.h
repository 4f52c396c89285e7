#pragma once

// Projects and menus the undo tests share.

#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "undo/NB_UndoManager.h"

#include <string>

namespace undotest {
struct TMenu : TUndoAction {
    std::string Caption;
    bool Enabled = true;
    void SetCaption(const std::string& c) override { Caption = c; }
    void SetEnabled(bool e) override { Enabled = e; }
};

inline void AddContigOfTwo(TAssemblyProject& p) {
    for (auto letters : {"ACGTACGT", "GTACGTAA", "TTTT"}) {
        TSample s;
        s.Name = std::string("s") + letters;
        s.SSSeq = ampliko::EncodeSequence(letters);
        s.QualityScores = std::string(s.SSSeq.size(), '\x14');
        s.LeftTrim = 1;
        s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
        s.Annotation.push_back({1, 2, 3, "cap\r\nline", "com"});
        p.Sample.push_back(s);
    }
    p.Sample[0].ContigID = p.Sample[1].ContigID = 1;
    p.Sample[1].Offset = 2;
    TContig c;
    c.Name = "Contig 1";
    c.SeqID = {0, 1};
    p.Contig.push_back(c);
    // The two reads' letters where they lie: what the undo steps keep, not how a consensus is made.
    p.Contig.back().Consensus = ampliko::LettersToCodes("ACGTACGTAA");
}

// Contigs A-D of two samples each, and a loose sample after each contig's two.
inline void AddFourContigs(TAssemblyProject& p) {
    for (int k = 0; k < 4; ++k) AddContigOfTwo(p);
    for (int k = 0; k < 4; ++k) {
        TContig& c = p.Contig[static_cast<size_t>(k)];
        c.SeqID = {static_cast<uint32_t>(3 * k), static_cast<uint32_t>(3 * k + 1)};
        for (uint32_t id : c.SeqID) p.Sample[id].ContigID = static_cast<uint32_t>(k + 1);
        c.Name = std::string(1, static_cast<char>('A' + k));
    }
}
} // namespace undotest
