#pragma once

// Editing a project's contigs as a whole: turning, taking reads out, dissolving, removing.

#include "core/NB_Project.h"
#include "core/NB_ProjectChange.h"

namespace ampliko {
// Takes the gap bytes out of a sample, with their quality placeholders, and brings the clear
// range back inside the sequence.
void RemoveSampleGaps(TSample& s);
// A quality string as long as its sequence: 0 where an inserted gap stands, the quality of the
// base elsewhere, in order.
void AlignQualityWithGaps(TSample& s);

void ReverseComplementSample(TAssemblyProject& project, int AsID);
void ReverseComplementContig(TAssemblyProject& project, int AcID);
int GetNumberOfGaps(const TAssemblyProject& project, int AsID);
// Takes a read out of its contig, back in its own orientation and without gaps.
void DeContigSample(TAssemblyProject& project, int AsID);
// Both return where each index went (contigs, samples).
TIndexMap DissolveContig(TAssemblyProject& project, int AcID);
TIndexMap RemoveSelectedSequences(TAssemblyProject& project);
// Removes a contig by moving the last one into its slot.
void RemoveContigAt(TAssemblyProject& project, int AcID);
} // namespace ampliko
