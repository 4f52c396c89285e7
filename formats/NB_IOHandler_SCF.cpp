/*
 * Turns an SCF trace file into a single sample. ReadSCFData reads the fixed header, chooses by its
 * version string how the base and trace sections are laid out, and has the matching pair of
 * functions fill a TSCFBases and the lanes of a TTraceDataObject. Both sections are found through
 * offsets in the header, so their order in the file does not matter. The sample is built and
 * appended last, so an exception on the way leaves the sample array as it was.
 */
#include "formats/NB_IOHandler_SCF.h"

#include "core/NB_DataObjects.h"
#include "core/NB_FileIO.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "formats/internal/NB_ByteReader.h"

#include <algorithm>

using namespace ampliko;

namespace {
struct TSCFHeader {
    uint32_t samples, samplesOffset, bases, basesOffset;
    std::string version;
    uint32_t sampleSize;
};

// The members run in parallel: index i of the letters, the peaks and each probability lane belongs
// to the same base, and ReadSCFData relies on their equal lengths.
struct TSCFBases {
    std::string letters;
    TNBWordArray peaks;
    TNBFourLanesByteArray probabilities; // A, C, G, T
};

// File channels A, C, G, T go to the trace lanes G, A, T, C.
constexpr int kLaneOfChannel[4] = {1, 3, 0, 2};

TSCFHeader ReadHeader(TByteReader& in) {
    TSCFHeader h{};
    in.Seek(4, "SCF header");
    h.samples = in.U32("SCF header");
    h.samplesOffset = in.U32("SCF header");
    h.bases = in.U32("SCF header");
    in.Skip(8, "SCF header");
    h.basesOffset = in.U32("SCF header");
    in.Skip(8, "SCF header");
    h.version = in.Bytes(4, "SCF header");
    h.sampleSize = in.U32("SCF header");
    in.Skip(16, "SCF header");
    return h;
}

TSCFBases ReadBasesV2(TByteReader& in, const TSCFHeader& h) {
    TSCFBases b;
    in.Seek(h.basesOffset, "SCF base records");
    // Asks for the whole section, 12 bytes a base, before the loop grows anything, so a base count
    // too large for the file is met here. The 64-bit product cannot wrap.
    in.BytesAt(h.basesOffset, uint64_t{h.bases} * 12, "SCF base records");
    for (uint32_t i = 0; i < h.bases; ++i) {
        // A record is 4 bytes of peak position, 4 probabilities, 1 letter and 3 bytes passed over.
        // Only the low 16 bits of the peak are kept.
        b.peaks.push_back(static_cast<uint16_t>(in.U32("SCF base records")));
        for (auto& lane : b.probabilities) lane.push_back(in.U8("SCF base records"));
        b.letters += static_cast<char>(in.U8("SCF base records"));
        in.Skip(3, "SCF base records");
    }
    return b;
}

TSCFBases ReadBasesV3(TByteReader& in, const TSCFHeader& h) {
    TSCFBases b;
    const uint64_t n = h.bases;
    // The arrays follow one another: with 100 bases the peaks fill bytes 0 to 399, the four
    // probability lanes start at 400, 500, 600 and 700, and the letters at 800.
    const std::string_view all = in.BytesAt(h.basesOffset, n * 9, "SCF base arrays");
    for (uint64_t i = 0; i < n; ++i) b.peaks.push_back(static_cast<uint16_t>(TByteReader::BigEndian(all.substr(4 * i, 4))));
    for (int lane = 0; lane < 4; ++lane) {
        const std::string_view p = all.substr(4 * n + lane * n, n);
        b.probabilities[lane].assign(p.begin(), p.end());
    }
    b.letters = all.substr(8 * n, n);
    return b;
}

uint16_t TraceValue(std::string_view v, uint32_t size) {
    // The cast to an unsigned byte keeps values above 127 positive where char is signed.
    return size == 1 ? static_cast<uint8_t>(v[0]) : static_cast<uint16_t>(TByteReader::BigEndian(v));
}

// Versions 1 and 2: one record per trace point with the A, C, G, T values.
void ReadTracesV2(TByteReader& in, const TSCFHeader& h, TTraceDataObject& t) {
    // With another sample size the lanes stay empty, and the bases are still used.
    if (h.sampleSize != 1 && h.sampleSize != 2) return;
    const std::string_view all = in.BytesAt(h.samplesOffset, uint64_t{h.samples} * 4 * h.sampleSize, "SCF trace data");
    for (auto& lane : t.ProcTrace) lane.resize(h.samples);
    for (uint64_t i = 0; i < h.samples; ++i)
        for (int ch = 0; ch < 4; ++ch)
            t.ProcTrace[kLaneOfChannel[ch]][i] = TraceValue(all.substr((4 * i + ch) * h.sampleSize, h.sampleSize), h.sampleSize);
}

// Version 3: the channels one after the other as second-order differences, undone by two
// running sums in wrapping 16-bit arithmetic.
void ReadTracesV3(TByteReader& in, const TSCFHeader& h, TTraceDataObject& t) {
    const std::string_view all = in.BytesAt(h.samplesOffset, uint64_t{h.samples} * 8, "SCF trace data");
    for (int ch = 0; ch < 4; ++ch) {
        TNBWordArray lane(h.samples);
        for (uint64_t i = 0; i < h.samples; ++i)
            lane[i] = static_cast<uint16_t>(TByteReader::BigEndian(all.substr((ch * uint64_t{h.samples} + i) * 2, 2)));
        // The first pass restores first-order differences, the second the values: stored 5, 1,
        // 65534 becomes 5, 6, 4 and then 5, 11, 15.
        for (int pass = 0; pass < 2; ++pass) {
            uint16_t sum = 0;
            for (auto& v : lane) v = sum = static_cast<uint16_t>(sum + v);
        }
        t.ProcTrace[kLaneOfChannel[ch]] = std::move(lane);
    }
}

bool LaysOutLikeV3(const TByteReader& in, const TSCFHeader& h) {
    // Asks for 12 bytes a base, although ReadBasesV3 reads just the first 9 of them.
    return in.Fits(h.basesOffset, uint64_t{h.bases} * 12) && (h.sampleSize == 1 || h.sampleSize == 2) &&
           in.Fits(h.samplesOffset, uint64_t{h.samples} * 4 * h.sampleSize);
}
} // namespace

void ampliko::ReadSCFFile(const std::string& AInFile, TSampleArray& samples, TProjectHost& host) {
    ReadSCFData(ReadWholeFile(AInFile), AInFile, samples, host);
}

void ampliko::ReadSCFData(std::string_view data, const std::string& AInFile, TSampleArray& samples, TProjectHost& host) {
    TByteReader in(data, AInFile);
    const TSCFHeader h = ReadHeader(in);
    if (h.bases == 0) {
        host.ShowMessage("File: " + AInFile + " does not contain a sequence.");
        return;
    }
    auto trace = std::make_unique<TTraceDataObject>();
    TSCFBases bases;
    const char major = h.version[0];
    if (major == '1' || major == '2') {
        bases = ReadBasesV2(in, h);
        ReadTracesV2(in, h, *trace);
    } else if (h.version == "3.00" || (major == '3' && LaysOutLikeV3(in, h))) {
        // Later 3.x versions keep the 3.00 layout; they are read that way when it fits.
        bases = ReadBasesV3(in, h);
        // The bases are already read here, so the sample is appended even when no trace can be.
        if (h.sampleSize == 2)
            ReadTracesV3(in, h, *trace);
        else if (h.sampleSize == 1)
            host.ShowMessage(kSCFOneByteV3Message, AInFile);
    } else {
        std::string shown;
        for (char c : h.version) shown += (c >= 32 && c < 127) ? c : '?';
        in.Fail("SCF version \"" + shown + "\" is not supported");
    }

    TSample s = NewReadSample(AInFile, TSCF);
    s.Name = ExtractFileBaseName(AInFile);
    s.SSSeq = EncodeSequence(bases.letters);
    // Trims count from 1 and include both ends, so 1 and the length cover the whole read.
    s.LeftTrim = 1;
    s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
    s.QualityScores.resize(bases.letters.size());
    // A base's quality is the largest of its four probabilities: 3, 40, 0, 5 gives 40. This has to
    // run before the probabilities are moved into the trace below.
    for (size_t i = 0; i < bases.letters.size(); ++i)
        s.QualityScores[i] = static_cast<char>(std::max(
            {bases.probabilities[0][i], bases.probabilities[1][i], bases.probabilities[2][i], bases.probabilities[3][i]}));
    trace->PLOC = std::move(bases.peaks);
    trace->TraceQualityValues = std::move(bases.probabilities);
    s.SignalData = std::move(trace);
    samples.push_back(std::move(s));
}
