#include "support/NB_SCFWriter.h"

#include "core/NB_DataObjects.h"
#include "core/NB_SecondaryPeaks.h"
#include "core/NB_SeqUtils.h"

#include <array>
#include <bit>
#include <fstream>
#include <stdexcept>

namespace ampliko {
// SCF version 2 (big-endian; samples A, C, G, T interleaved), which TraceTuner and most trace
// tools read: the trace's processed channels, its peaks and `calls` (Bit4, trace order).
void WriteSCF(const TTraceDataObject& t, const std::string& calls, const std::string& file, const std::string& name) {
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v & 0xFF);
    };
    // Bit4 codes are T 1, G 2, C 4, A 8: code 8 >> k is the k-th of A, C, G, T.
    std::array<const TNBWordArray*, 4> channel{}; // A, C, G, T
    for (size_t lane = 0; lane < 4; ++lane)
        channel[static_cast<size_t>(3 - std::countr_zero(kTraceLaneCodes[lane]))] = &t.ProcTrace[lane];
    const size_t samples = channel[0]->size(), bases = std::min(calls.size(), t.PLOC.size());
    const std::string comments = "NAME=" + name + "\n";
    const uint32_t samplesAt = 128, basesAt = samplesAt + static_cast<uint32_t>(samples * 8),
                   commentsAt = basesAt + static_cast<uint32_t>(bases * 12);
    out = ".scf";
    for (uint32_t v : {static_cast<uint32_t>(samples), samplesAt, static_cast<uint32_t>(bases), 0u, 0u, basesAt,
                       static_cast<uint32_t>(comments.size() + 1), commentsAt})
        u32(v);
    out += "2.00";
    for (uint32_t v : {2u, 0u, 0u, commentsAt + static_cast<uint32_t>(comments.size() + 1)}) u32(v);
    for (int spare = 0; spare < 18; ++spare) u32(0);
    for (size_t k = 0; k < samples; ++k)
        for (const TNBWordArray* c : channel) u16(k < c->size() ? (*c)[k] : 0);
    for (size_t b = 0; b < bases; ++b) {
        u32(t.PLOC[b]);
        const auto code = static_cast<uint8_t>(calls[b]);
        for (int k = 0; k < 4; ++k) out += static_cast<char>(code == (8 >> k) ? 20 : 0);
        out += CodeToLetter(code);
        out += std::string(3, '\0');
    }
    out += comments;
    out += '\0';
    std::ofstream stream(file, std::ios::binary);
    stream << out;
    if (!stream.flush()) throw std::runtime_error(file + " could not be written");
}

void WriteSCF(const TSample& s, const std::string& file) {
    const auto* t = dynamic_cast<const TTraceDataObject*>(s.SignalData.get());
    if (!t) throw std::runtime_error(s.Name + " has no trace");
    WriteSCF(*t, CallsInTraceOrder(s), file, s.Name);
}
} // namespace ampliko
