#pragma once

#include "core/NB_Types.h"

#include <algorithm>
#include <cstdint>

// The clear range of a sample as 1-based positions clipped to its sequence (0 trims: whole).
struct TClearRange {
    int64_t First = 1;
    int64_t Last = 0;
};

namespace ampliko {
inline TClearRange ClearRange(const TSample& s) {
    const auto len = static_cast<int64_t>(s.SSSeq.size());
    TClearRange r;
    r.First = s.LeftTrim == 0 ? 1 : s.LeftTrim;
    r.Last = s.RightTrim == 0 ? len : std::min<int64_t>(s.RightTrim, len);
    return r;
}
} // namespace ampliko
