#pragma once

#include <array>
#include <cstdint>

// Display colours of the bases, indexed by the Bit4 code; values are 0x00BBGGRR. Only A, C, G
// and T are the user's to change (and kept in the configuration file); the rest stay magenta.
using TBaseColorTable = std::array<int32_t, 16>;

namespace ampliko {
constexpr TBaseColorTable DefaultBaseColors() {
    TBaseColorTable t{};
    for (auto& c : t) c = 16711935; // magenta
    t[8] = 49152;                   // A: green
    t[4] = 16711680;                // C: blue
    t[2] = 0;                       // G: black
    t[1] = 255;                     // T: red
    return t;
}
} // namespace ampliko
