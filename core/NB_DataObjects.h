#pragma once

#include "core/NB_Types.h"

#include <memory>
#include <string>

// Chromatogram signal of a read (ABIF, SCF). Lane order: TraceQualityValues A, C, G, T;
// ProcTrace and RawTrace G, A, T, C (kTraceLaneCodes).
// The base (Bit4 code) of each lane of ProcTrace and RawTrace: G, A, T, C.
inline constexpr uint8_t kTraceLaneCodes[4] = {2, 8, 1, 4};

class TTraceDataObject final : public TDataObject {
public:
    TNBWordArray PLOC;                        // peak position of each base
    TNBFourLanesByteArray TraceQualityValues; // per base and lane
    TNBFourLanesWordArray ProcTrace;
    TNBFourLanesWordArray RawTrace;

    std::unique_ptr<TDataObject> Clone() const override { return std::make_unique<TTraceDataObject>(*this); }
    const char* SignalKind() const override { return "trace"; }
};

// Flowgram signal of a read (SFF).
class TFlowgramDataObject final : public TDataObject {
public:
    std::string KeySequence;
    std::string FlowChars;          // nucleotide flowed at each flow
    TNBWordArray FlowgramValues;    // one per flow, in hundredths
    TNBWordArray FlowIndex;         // 1-based flow that called each base
    TNBByteArray FlowQualityValues; // per base

    std::unique_ptr<TDataObject> Clone() const override { return std::make_unique<TFlowgramDataObject>(*this); }
    const char* SignalKind() const override { return "flowgram"; }
};
