#include "core/NB_Types.h"

TSample& TSample::operator=(const TSample& other) {
    if (this == &other) return *this;
    Name = other.Name;
    SSSeq = other.SSSeq;
    SampleType = other.SampleType;
    QualityScores = other.QualityScores;
    QualityOffset = other.QualityOffset;
    LeftTrim = other.LeftTrim;
    RightTrim = other.RightTrim;
    ContigID = other.ContigID;
    Offset = other.Offset;
    IsSelected = other.IsSelected;
    IsReverseComplementary = other.IsReverseComplementary;
    SrcType = other.SrcType;
    SrcFile = other.SrcFile;
    SignalData = other.SignalData ? other.SignalData->Clone() : nullptr;
    Annotation = other.Annotation;
    return *this;
}
