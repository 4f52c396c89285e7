#pragma once

#include "core/NB_Project.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The editing rules of the contig editor and the sequence viewer, as operations on the project:
// an editor takes its undo snapshot, calls one of these, and redraws. Columns are contig columns
// (sample position p lies in column p + the sample's Offset); rows are places in a contig's
// SeqID list.
namespace ampliko {

// Whether the column holds a kept position (inside the clear range) of the sample.
bool CoversKept(const TAssemblyProject& p, int sample, int64_t column);
// The consensus code in a column (0 outside the consensus).
uint8_t ConsensusCodeAt(const TAssemblyProject& p, int contig, int64_t column);
// The consensus code and base state of one column after an edit there. Majority and strict
// contigs take the majority of the kept bases; quality contigs their quality rule.
void UpdateConsensusColumn(TAssemblyProject& p, int contig, int64_t column);
// The whole consensus by the contig's rule, and its base states.
void RebuildConsensus(TAssemblyProject& p, int contig);

// The current base (edit nibble) of a sample at a column; the column's consensus follows.
void SetBase(TAssemblyProject& p, int contig, int sample, int64_t column, uint8_t code);
// Every kept base of the column set to `code`, or back to the bases as read.
void SetColumn(TAssemblyProject& p, int contig, int64_t column, uint8_t code);
void ResetColumn(TAssemblyProject& p, int contig, int64_t column);
// Every base of the contig back as read, or (kept positions) set as in the consensus.
void ResetContig(TAssemblyProject& p, int contig);
void AcceptContig(TAssemblyProject& p, int contig);

// A gap column before `column` in every sample that keeps it; samples that start after it move
// one column right.
void InsertColumn(TAssemblyProject& p, int contig, int64_t column);
// A column that holds bases has them turned into gaps (false: nothing removed); an empty column
// is taken out (true), the samples before it moving left, or the others right where one of them
// cannot.
bool DeleteColumn(TAssemblyProject& p, int contig, int64_t column);

// Takes the samples of the given rows out of the contig; false (and nothing changes) when fewer
// than two would remain.
bool RemoveSamplesFromContig(TAssemblyProject& p, int contig, std::vector<int> rows);
// Shifts the samples of a contig so that the leftmost starts at column 0 and rebuilds its
// consensus: after samples leave, the layout spans only what is left.
void NormaliseContigLayout(TAssemblyProject& p, int contig);
// The contig of `anchor` assembled again from its samples as read (gaps out), sample by sample
// on the first, joined by `settings` (no setting of the project changes); progress through the
// project's host. Returns the contig's index.
int ReAssembleContig(TAssemblyProject& p, int anchor, const TAssemblySettings& settings);

// The settings the contig editor's Reassemble joins by, which it leaves in the project:
// minimum overlap 8, 80 % identity, matrix size 20.
void SetReassemblySettings(TAssemblySettings& s);

// Trim ends set with the mouse: `b` positions stay before the clear range (left end) or make it
// up to its end (right end). Refused (false) where the ends would cross; otherwise the change is
// recorded as an annotation of the sample.
bool SetLeftTrimAt(TAssemblyProject& p, int sample, int b);
bool SetRightTrimAt(TAssemblyProject& p, int sample, int b);
// One end set so, and the consensus of the sample's contig rebuilt; false (nothing changes)
// where the end is refused.
bool TrimReadEndAt(TAssemblyProject& p, int sample, bool leftEnd, int b);

// Search and jump. Modes: 0 first, 1 next, 2 previous, 3 last.
struct TEditorHit {
    int64_t Column = 0; // 0: nothing found
    int Row = -1;
};
// The motif (IUPAC letters) or its reverse complement in the samples' current bases, from the
// column on in the mode's direction; within the clear ranges only where `inTrimOnly`.
TEditorHit FindMotif(const TAssemblyProject& p, int contig, std::string_view motif, int mode, bool inTrimOnly, int64_t column);
// The next column (in the mode's direction) whose base state has a bit of `mask`; 0 when none.
int64_t NextFlaggedColumn(const TAssemblyProject& p, int contig, int mode, uint8_t mask, int64_t column);
// The first row whose kept base in the column differs from the consensus, is an ambiguity or
// is edited; -1 when none.
int RowToReview(const TAssemblyProject& p, int contig, int64_t column);
// The first row with a kept base in the column, else the first whose sequence reaches it; -1
// when no row does.
int FirstRowCovering(const TAssemblyProject& p, int contig, int64_t column);

} // namespace ampliko
