#include "core/NB_Types.h"

bool ampliko::ParseConsensusEnds(const std::string& text, TConsensusEnds& ends) {
    if (text == "all" || text == "depth2" || text == "both-strands") {
        ends.Kind = text == "all"      ? TConsensusEndsKind::All
                    : text == "depth2" ? TConsensusEndsKind::Depth2
                                       : TConsensusEndsKind::BothStrands;
        return true;
    }
    const std::string prefix = "quality:";
    if (text.rfind(prefix, 0) != 0 || text.size() == prefix.size() || text.size() > prefix.size() + 2) return false;
    int q = 0;
    for (char c : text.substr(prefix.size())) {
        if (c < '0' || c > '9') return false;
        q = q * 10 + (c - '0');
    }
    if (q > 93) return false;
    ends = {TConsensusEndsKind::Quality, q};
    return true;
}

std::string ampliko::ConsensusEndsText(const TConsensusEnds& ends) {
    switch (ends.Kind) {
    case TConsensusEndsKind::Depth2:
        return "depth2";
    case TConsensusEndsKind::BothStrands:
        return "both-strands";
    case TConsensusEndsKind::Quality:
        return "quality:" + std::to_string(ends.MinQuality);
    case TConsensusEndsKind::All:
        break;
    }
    return "all";
}
