/*
 * Builds the descriptions of what an editing command is about to change: a caption, the kind of
 * item, the sample data concerned and the item's number. The undo manager writes a snapshot of
 * just that part, so data left out of a set here does not come back on undo.
 */
#include "undo/NB_EditScopes.h"

using namespace ampliko;

TEditScope ampliko::ReadEndScope(int sample, bool leftEnd) {
    return {leftEnd ? "Left trimming" : "Right trimming", TAffectsSample, AffectedSet({TAffectsTrimming, TAffectsAnnotation}),
            static_cast<uint32_t>(sample), 0};
}

TEditScope ampliko::BaseScope(const std::string& caption, int sample, uint32_t position) {
    return {caption, TAffectsBase, AffectedSet({TAffectsSequence}), static_cast<uint32_t>(sample), position};
}

TEditScope ampliko::ContigBasesScope(const std::string& caption, int contig) {
    return {caption, TAffectsContig, AffectedSet({TAffectsSequence}), static_cast<uint32_t>(contig), 0};
}

TEditScope ampliko::ContigColumnScope(const std::string& caption, int contig) {
    // Columns move trim ends and offsets too: kept with the step, or undoing it would leave
    // trims beyond the restored sequence.
    return {caption, TAffectsContig, AffectedSet({TAffectsSequence, TAffectsTrimming, TAffectsAssembly}),
            static_cast<uint32_t>(contig), 0};
}

TEditScope ampliko::TurnContigScope(int contig) {
    return {"Reverse complementary", TAffectsContig,
            AffectedSet({TAffectsSequence, TAffectsTrimming, TAffectsAnnotation, TAffectsAssembly}),
            static_cast<uint32_t>(contig), 0};
}

TEditScope ampliko::ConsensusTypeScope(int contig) {
    // The empty data set is enough: a contig snapshot holds the contig's name, consensus type,
    // consensus and offset whatever the set says.
    return {"Consensus type", TAffectsContig, 0, static_cast<uint32_t>(contig), 0};
}

TEditScope ampliko::WholeProjectScope(const std::string& caption) {
    return {caption, TAffectsProject, kAllSampleData, 0, 0};
}
