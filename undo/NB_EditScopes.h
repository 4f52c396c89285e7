#pragma once

// What each editing rule changes, declared once: the undo step an editor keeps before it runs
// the rule holds this part of the project.

#include "undo/NB_UndoManager.h"

#include <cstdint>
#include <string>

struct TEditScope {
    std::string Caption;
    TSnapshotAffects Affects = TAffectsProject;
    TAffectedDataSet Data = kAllSampleData;
    uint32_t ModID = 0; // the sample or contig
    uint32_t PosID = 0; // the sample position of a one-base step
};

namespace ampliko {
// One end of a read's clear range (SetLeftTrimAt, SetRightTrimAt, TrimReadEndAt).
TEditScope ReadEndScope(int sample, bool leftEnd);
// One base of a read (SetBase): `caption` names the command, `position` is the read's own.
TEditScope BaseScope(const std::string& caption, int sample, uint32_t position);
// The bases of a whole contig or column (SetColumn, ResetColumn, ResetContig, AcceptContig).
TEditScope ContigBasesScope(const std::string& caption, int contig);
// A column inserted or deleted: bases, trim ends and offsets (InsertColumn, DeleteColumn).
TEditScope ContigColumnScope(const std::string& caption, int contig);
// A contig turned round (ReverseComplementContig).
TEditScope TurnContigScope(int contig);
// The consensus rule of a contig.
TEditScope ConsensusTypeScope(int contig);
// Edits that can make or remove contigs (RemoveSamplesFromContig, ReAssembleContig).
TEditScope WholeProjectScope(const std::string& caption);
} // namespace ampliko
