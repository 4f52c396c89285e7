/*
 * Turns an ABIF trace file held in memory into one sample. A root entry in the header locates the
 * directory, whose entries are then read in sequence; each wanted one has its data fetched through
 * bounds-checked helpers and kept as bases, quality, peak positions, trace lanes or clear range.
 * The sample is assembled after the whole directory has been walked, so the order of bases and
 * quality in it does not matter, and it joins the caller's array as the last step.
 */
#include "formats/NB_IOHandler_ABIF.h"

#include "core/NB_DataObjects.h"
#include "core/NB_FileIO.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_FASTA.h"
#include "formats/internal/NB_ByteReader.h"

#include <algorithm>
#include <optional>

using namespace ampliko;

namespace {
struct TtDir {
    std::string DATA_name;
    uint32_t DATA_number = 0;
    uint16_t DATA_type = 0;
    uint16_t element_length = 0;
    uint32_t number_of_elements = 0;
    uint32_t record_length = 0;
    uint32_t data_record = 0;
    std::string_view inline_data; // the data_record field as stored
};

// Bytes that ReadEntry consumes: 4+4+2+2+4+4+4+4 = 28. The two must agree, as the directory's size
// check relies on this value.
constexpr size_t kEntrySize = 28;

TtDir ReadEntry(TByteReader& in) {
    TtDir e;
    e.DATA_name = in.Bytes(4, "ABIF directory entry");
    e.DATA_number = in.U32("ABIF directory entry");
    e.DATA_type = in.U16("ABIF directory entry");
    e.element_length = in.U16("ABIF directory entry");
    e.number_of_elements = in.U32("ABIF directory entry");
    e.record_length = in.U32("ABIF directory entry");
    e.inline_data = in.Bytes(4, "ABIF directory entry");
    e.data_record = static_cast<uint32_t>(TByteReader::BigEndian(e.inline_data));
    // The last field is not used, but must be passed over so that the next call starts on the next
    // entry.
    in.Skip(4, "ABIF directory entry");
    return e;
}

// Label for error messages; bytes outside printable ASCII become '?' so that a damaged name stays
// readable.
std::string EntryName(const TtDir& e, size_t index) {
    std::string name;
    for (char c : e.DATA_name) name += (c >= 32 && c < 127) ? c : '?';
    return "ABIF directory entry " + std::to_string(index) + " (" + name + std::to_string(e.DATA_number) + ")";
}

// The entry's data: held in the data_record field when it is 4 bytes or fewer, else at the
// offset the field gives.
std::string_view EntryData(const TByteReader& in, const TtDir& e, const std::string& name) {
    if (e.record_length <= 4) return e.inline_data.substr(0, e.record_length);
    if (!in.Fits(e.data_record, e.record_length)) in.Fail(kFileCutShort + name + " points past the end of the file");
    return in.BytesAt(e.data_record, e.record_length, name.c_str());
}

// Characters or bytes: number_of_elements of them, which must lie inside the entry's data.
std::string ElementBytes(const TByteReader& in, const TtDir& e, const std::string& name) {
    // The count and the byte length are separate fields of the file, so they may disagree; the
    // count is checked before it cuts the data.
    const std::string_view data = EntryData(in, e, name);
    if (e.number_of_elements > data.size())
        in.Fail(name + " counts " + std::to_string(e.number_of_elements) + " elements in " + std::to_string(data.size()) +
                " bytes of data");
    return std::string(data.substr(0, e.number_of_elements));
}

// 16-bit words: record_length / element_length of them.
TNBWordArray ElementWords(const TByteReader& in, const TtDir& e, const std::string& name) {
    // Must come before the division below.
    if (e.element_length == 0) in.Fail(name + " has an element length of 0");
    const std::string_view data = EntryData(in, e, name);
    const size_t count = e.record_length / e.element_length;
    // Each word takes two bytes whatever the element length says: 10 bytes with element length 1
    // would claim 10 words, need 20 bytes, and fail here.
    if (count * 2 > data.size()) in.Fail(name + " holds fewer words than its size claims");
    TNBWordArray words(count);
    // High byte first: 0x01 0x2C becomes 300.
    for (size_t i = 0; i < count; ++i)
        words[i] =
            static_cast<uint16_t>(static_cast<unsigned char>(data[2 * i]) << 8 | static_cast<unsigned char>(data[2 * i + 1]));
    return words;
}

uint16_t InlineWord(const TtDir& e) {
    // A 16-bit value fills the first two bytes of the 4-byte field, hence the upper half:
    // 0x000A0000 gives 10.
    return static_cast<uint16_t>(e.data_record >> 16);
}
} // namespace

void ampliko::ReadABIFFile(const std::string& AInFile, TSampleArray& samples) {
    ReadABIFData(ReadWholeFile(AInFile), AInFile, samples);
}

void ampliko::ReadABIFData(std::string_view data, const std::string& AInFile, TSampleArray& samples) {
    TByteReader in(data, AInFile);
    // Skips the 4-byte signature and the 2-byte version.
    in.Seek(6, "ABIF header");
    const TtDir root = ReadEntry(in);
    // 64 bits wide, since a 32-bit count times 28 can exceed 32 bits.
    const uint64_t entries = root.number_of_elements;
    if (!in.Fits(root.data_record, entries * kEntrySize))
        in.Fail(kFileCutShort + std::string("the ABIF directory (") + std::to_string(entries) + " entries at offset " +
                std::to_string(root.data_record) + ") runs past the end of the file");
    in.Seek(root.data_record, "ABIF directory");

    std::string bases, quality;
    auto trace = std::make_unique<TTraceDataObject>();
    // Clear range, 1-based with both ends included; 0 means not given. A stored start of 10 and
    // length of 50 give left 11 and right 50 + 11 - 1 = 60.
    uint32_t left = 0, right = 0;
    for (size_t i = 0; i < entries; ++i) {
        // Advances the reader by one entry; the data helpers take the reader as const and fetch by
        // offset, so the walk keeps its place.
        const TtDir e = ReadEntry(in);
        const std::string name = EntryName(e, i);
        if (e.DATA_name == "PBAS" && e.DATA_number == 1) {
            bases = ElementBytes(in, e, name);
        } else if (e.DATA_name == "PCON" && e.DATA_number == 1) {
            quality = ElementBytes(in, e, name);
        } else if (e.DATA_name == "PLOC" && e.DATA_number == 1) {
            trace->PLOC = ElementWords(in, e, name);
        } else if (e.DATA_name == "DATA" && e.DATA_number >= 1 && e.DATA_number <= 4) {
            trace->RawTrace[e.DATA_number - 1] = ElementWords(in, e, name);
        } else if (e.DATA_name == "DATA" && e.DATA_number >= 9 && e.DATA_number <= 12) {
            // Entries 9 to 12 fill lanes 0 to 3.
            trace->ProcTrace[e.DATA_number - 9] = ElementWords(in, e, name);
        } else if (e.DATA_name == "CLRG") {
            // Start (0-based) in entry 1; length in the other, from the start known so far.
            if (e.DATA_number == 1)
                left = InlineWord(e) + 1u;
            else
                right = InlineWord(e) + left - 1u;
        }
    }

    TSample s = NewReadSample(AInFile, TABI);
    s.Name = ExtractFileBaseName(AInFile);
    s.SSSeq = EncodeSequence(bases);
    s.LeftTrim = left == 0 ? 1 : left;
    // Without a clear range the whole read is kept; this needs SSSeq to be set already.
    s.RightTrim = right == 0 ? static_cast<uint32_t>(s.SSSeq.size()) : right;
    if (!quality.empty()) {
        for (auto& lane : trace->TraceQualityValues) lane.assign(quality.size(), 0);
        // Quality values exist only where both base calls and values do; the rest of the read
        // gets 0 so the quality string stays as long as the sequence.
        const size_t common = std::min(bases.size(), quality.size());
        for (size_t i = 0; i < common; ++i) {
            const auto q = static_cast<uint8_t>(quality[i]);
            // 'G' is third in "ACGT", so lane 2; a letter not found there gives -1 and its value
            // goes to all four lanes.
            const int lane = CharPos(bases[i], "ACGT") - 1;
            if (lane >= 0)
                trace->TraceQualityValues[lane][i] = q;
            else
                for (auto& l : trace->TraceQualityValues) l[i] = q;
        }
        s.QualityScores = quality.substr(0, common);
        s.QualityScores.resize(bases.size(), '\0');
    }
    s.SignalData = std::move(trace);
    samples.push_back(std::move(s));
}
