/*
 * Reads an SFF file into one sample per read, each carrying its flowgram. ReadSFFData reads the
 * file header, turns away format codes other than 1, and calls ReadOneRead as often as the header
 * counts reads. The byte reader's position is what links one read to the next, so each read has to
 * consume its padding exactly or the following one starts at the wrong byte.
 */
#include "formats/NB_IOHandler_SFF.h"

#include "core/NB_DataObjects.h"
#include "core/NB_FileIO.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "formats/internal/NB_ByteReader.h"

#include <algorithm>

using namespace ampliko;

namespace {
struct TSFFHeader {
    uint64_t indexOffset;
    uint32_t indexLength;
    uint32_t reads;
    uint16_t headerLength, keyLength, flows;
    uint8_t formatCode;
    std::string flowChars, key;
};

struct TFlowRead {
    uint16_t read_header_length, name_length;
    uint32_t number_of_bases;
    // Positions counted from 1; ReadOneRead takes 0 as no clip.
    uint16_t clip_qual_left, clip_qual_right, clip_adapter_left, clip_adapter_right;
    std::string name;
};

// Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
uint64_t PaddedTo8(uint64_t n) {
    return (n + 7) / 8 * 8;
}

TSFFHeader ReadHeader(TByteReader& in) {
    TSFFHeader h{};
    in.Seek(8, "SFF header");
    h.indexOffset = in.U64("SFF header");
    h.indexLength = in.U32("SFF header");
    h.reads = in.U32("SFF header");
    h.headerLength = in.U16("SFF header");
    h.keyLength = in.U16("SFF header");
    h.flows = in.U16("SFF header");
    h.formatCode = in.U8("SFF header");
    h.flowChars = in.Bytes(h.flows, "SFF flow characters");
    h.key = in.Bytes(h.keyLength, "SFF key sequence");
    return h;
}

// The fixed fields take 16 bytes, which is the 16 in the padding sum: a header length of 32 with a
// name of 14 leaves 2 bytes to skip.
TFlowRead ReadReadHeader(TByteReader& in, const char* what) {
    TFlowRead r{};
    r.read_header_length = in.U16(what);
    r.name_length = in.U16(what);
    r.number_of_bases = in.U32(what);
    r.clip_qual_left = in.U16(what);
    r.clip_qual_right = in.U16(what);
    r.clip_adapter_left = in.U16(what);
    r.clip_adapter_right = in.U16(what);
    r.name = in.Bytes(r.name_length, what);
    // The header's padding, as the format's writers count it (modulo 256).
    in.Skip(static_cast<uint8_t>(r.read_header_length - r.name_length - 16), what);
    return r;
}

TSample ReadOneRead(TByteReader& in, const TSFFHeader& h, const std::string& file, const char* what) {
    const TFlowRead r = ReadReadHeader(in, what);
    const uint64_t n = r.number_of_bases;
    // Two bytes per flow, then one byte per base each for flow index, letter and quality. With 400
    // flows and 250 bases that is 1550 bytes, and 2 more are skipped to reach 1552.
    const uint64_t dataLength = uint64_t{h.flows} * 2 + n * 3;
    const std::string_view dataSection = in.Bytes(dataLength, what); // checked before anything is sized
    in.Skip(PaddedTo8(dataLength) - dataLength, what);

    auto flow = std::make_unique<TFlowgramDataObject>();
    flow->KeySequence = h.key;
    flow->FlowChars = h.flowChars;
    flow->FlowgramValues.resize(h.flows);
    for (size_t i = 0; i < h.flows; ++i)
        flow->FlowgramValues[i] = static_cast<uint16_t>(TByteReader::BigEndian(dataSection.substr(2 * i, 2)));
    const std::string_view flowIndex = dataSection.substr(uint64_t{h.flows} * 2, n);
    const std::string_view bases = dataSection.substr(uint64_t{h.flows} * 2 + n, n);
    const std::string_view quality = dataSection.substr(uint64_t{h.flows} * 2 + 2 * n, n);
    // The file stores each base's flow as a step from the base before: steps 1, 0, 2 become flows
    // 1, 1, 3. A step of 0 means the same flow gave another base.
    uint16_t flowNumber = 0;
    for (unsigned char step : flowIndex) flow->FlowIndex.push_back(flowNumber = static_cast<uint16_t>(flowNumber + step));
    flow->FlowQualityValues.assign(quality.begin(), quality.end());

    TSample s = NewReadSample(file, TSFF);
    s.Name = r.name;
    s.SSSeq = EncodeSequence(bases);
    s.QualityScores = quality;
    // The stricter left clip wins, and never less than 1.
    s.LeftTrim = std::max<uint32_t>({1u, r.clip_qual_left, r.clip_adapter_left});
    s.RightTrim = static_cast<uint32_t>(n);
    // The right end only moves inwards: 250 bases with clips 200 and 0 end at 200.
    for (uint32_t clip : {uint32_t{r.clip_qual_right}, uint32_t{r.clip_adapter_right}})
        if (clip != 0 && clip < s.RightTrim) s.RightTrim = clip;
    if (s.RightTrim == 0) s.RightTrim = static_cast<uint32_t>(s.SSSeq.size());
    s.SignalData = std::move(flow);
    return s;
}
} // namespace

void ampliko::ReadSFFFile(const std::string& AInFile, TSampleArray& samples, TProjectHost& host) {
    ReadSFFData(ReadWholeFile(AInFile), AInFile, samples, host);
}

void ampliko::ReadSFFData(std::string_view data, const std::string& AInFile, TSampleArray& samples, TProjectHost& host) {
    TByteReader in(data, AInFile);
    const TSFFHeader h = ReadHeader(in);
    if (h.formatCode != 1) {
        host.ShowMessage(kSFFFormatCodeMessage, AInFile);
        return;
    }
    // The header's own length, not the end of the key, says where the reads begin.
    in.Seek(h.headerLength, "SFF reads");
    for (uint32_t i = 0; i < h.reads; ++i) {
        // An index block written between the reads is stepped over, not read as a read.
        if (h.indexLength > 0 && in.Position() == h.indexOffset)
            in.Seek(std::min<uint64_t>(PaddedTo8(h.indexOffset + h.indexLength), in.Size()), "SFF index");
        const std::string what = "SFF read " + std::to_string(i + 1) + " of " + std::to_string(h.reads);
        samples.push_back(ReadOneRead(in, h, AInFile, what.c_str()));
    }
}
