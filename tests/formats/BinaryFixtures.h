/*
 * Builds complete ABIF, SCF and SFF files in memory as byte strings, from small structs that a
 * test fills in. PutBE writes the numbers, high byte first. The ABIF and SCF builders put their
 * data blocks together before the header, since the header has to name offsets that depend on
 * block sizes; the SFF builder writes reads one after another and pads them. Values are not
 * checked against each other, so a test can also describe a file that contradicts itself.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small files of the binary formats, built byte by byte for the cases real files do not show.
namespace fixtures {

// Bytes above the requested width are dropped without notice: 0x12345 in two bytes is written as
// 0x23 0x45.
inline void PutBE(std::string& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 255);
}

// The name must be four characters long, or the 28-byte directory entry shifts. Element length and
// count are written as given, so a tag may claim 900 elements over 6 bytes of data.
struct TAbifTag {
    std::string name;
    uint32_t number;
    uint16_t elementLength;
    uint32_t elements;
    std::string data; // inline when 4 bytes or fewer
};

inline std::string Words(const std::vector<uint16_t>& words) {
    std::string s;
    for (uint16_t w : words) PutBE(s, w, 2);
    return s;
}

// "ABIF", version, the root entry, then the data blocks and the directory.
inline std::string Abif(const std::vector<TAbifTag>& tags) {
    std::string blocks;
    std::vector<uint32_t> offsets;
    // Six bytes of signature and version and the 28-byte root entry come first, so the first data
    // block starts at byte 34.
    const uint32_t dataStart = 6 + 28;
    for (const auto& t : tags) {
        // Inline tags get an offset too, although it is never written, so that offsets[i] keeps
        // matching tags[i].
        offsets.push_back(dataStart + static_cast<uint32_t>(blocks.size()));
        if (t.data.size() > 4) blocks += t.data;
    }
    const uint32_t dirOffset = dataStart + static_cast<uint32_t>(blocks.size());
    std::string out = "ABIF";
    PutBE(out, 101, 2);
    out += "tdir";
    PutBE(out, 1, 4);
    PutBE(out, 1023, 2);
    PutBE(out, 28, 2);
    PutBE(out, tags.size(), 4);
    PutBE(out, tags.size() * 28, 4);
    PutBE(out, dirOffset, 4);
    PutBE(out, 0, 4);
    out += blocks;
    for (size_t i = 0; i < tags.size(); ++i) {
        const auto& t = tags[i];
        out += t.name;
        PutBE(out, t.number, 4);
        PutBE(out, 2, 2);
        PutBE(out, t.elementLength, 2);
        PutBE(out, t.elements, 4);
        PutBE(out, t.data.size(), 4);
        if (t.data.size() > 4) {
            PutBE(out, offsets[i], 4);
        } else {
            // Short data takes the place of the offset and is filled up to four bytes to keep the
            // entry at 28.
            std::string inlined = t.data;
            inlined.resize(4, '\0');
            out += inlined;
        }
        PutBE(out, 0, 4);
    }
    return out;
}

struct TScfBase {
    uint32_t peak;
    uint8_t prob[4]; // A, C, G, T
    char base;
};

// An SCF file of the given version; traces are A, C, G, T channels of `points` values each
// (for version 3 already in their stored, differenced form).
inline std::string Scf(const std::string& version, uint32_t sampleSize, const std::vector<TScfBase>& bases,
                       const std::vector<std::vector<uint16_t>>& channels) {
    // The length of the first channel counts for all four; in the version 2 layout a shorter one
    // would be read past its end.
    const uint32_t points = channels.empty() ? 0 : static_cast<uint32_t>(channels[0].size());
    const bool v3 = version[0] == '3';
    std::string traces;
    // Version 3 stores one channel after the other, older versions store the four values of a
    // point together.
    if (v3) {
        for (const auto& ch : channels)
            for (uint16_t v : ch) PutBE(traces, v, static_cast<int>(sampleSize));
    } else {
        for (uint32_t i = 0; i < points; ++i)
            for (const auto& ch : channels) PutBE(traces, ch[i], static_cast<int>(sampleSize));
    }
    std::string baseData;
    if (v3) {
        for (const auto& b : bases) PutBE(baseData, b.peak, 4);
        for (int lane = 0; lane < 4; ++lane)
            for (const auto& b : bases) baseData += static_cast<char>(b.prob[lane]);
        for (const auto& b : bases) baseData += b.base;
        // These three spare bytes per base bring version 3 to 12 bytes a base, the same as the
        // record written below.
        baseData.append(3 * bases.size(), '\0');
    } else {
        for (const auto& b : bases) {
            PutBE(baseData, b.peak, 4);
            for (uint8_t p : b.prob) baseData += static_cast<char>(p);
            baseData += b.base;
            baseData.append(3, '\0');
        }
    }
    std::string out = ".scf";
    PutBE(out, points, 4);
    PutBE(out, 128, 4);
    PutBE(out, bases.size(), 4);
    PutBE(out, 0, 8);
    PutBE(out, 128 + traces.size(), 4);
    PutBE(out, 0, 8);
    out += version;
    PutBE(out, sampleSize, 4);
    // The header is filled up to 128 bytes, the trace offset written above. The version must be
    // four characters, or the sample size after it moves.
    out.resize(128, '\0');
    return out + traces + baseData;
}

// The flows must number as many as the flowCount given to Sff, and index, bases and quality must
// be equally long, since only the number of bases is written.
struct TSffRead {
    std::string name;
    std::vector<uint16_t> flows;
    std::string flowIndex, bases, quality;
    uint16_t clipQualLeft = 0, clipQualRight = 0, clipAdapterLeft = 0, clipAdapterRight = 0;
};

// Padding counts from the start of the section, not of the file.
inline void PadTo8(std::string& s, size_t from) {
    while ((s.size() - from) % 8) s += '\0';
}

inline std::string Sff(uint16_t flowCount, const std::vector<TSffRead>& reads, uint8_t formatCode = 1) {
    std::string header = ".sff";
    PutBE(header, 1, 4);
    PutBE(header, 0, 8);
    PutBE(header, 0, 4);
    PutBE(header, reads.size(), 4);
    // 31 fixed bytes, the flow letters and the four key letters, rounded up to a multiple of 8:
    // 400 flows make 435, stored as 440.
    const size_t headerLength = (31 + flowCount + 4 + 7) / 8 * 8;
    PutBE(header, headerLength, 2);
    PutBE(header, 4, 2);
    PutBE(header, flowCount, 2);
    header += static_cast<char>(formatCode);
    for (uint16_t i = 0; i < flowCount; ++i) header += "TACG"[i % 4];
    header += "TCAG";
    header.resize(headerLength, '\0');
    std::string out = header;
    for (const auto& r : reads) {
        const size_t start = out.size();
        // This has to agree with the padding after the name: "r1" gives 16 + 2 = 18, rounded up to
        // 24.
        const size_t readHeaderLength = (16 + r.name.size() + 7) / 8 * 8;
        PutBE(out, readHeaderLength, 2);
        PutBE(out, r.name.size(), 2);
        PutBE(out, r.bases.size(), 4);
        PutBE(out, r.clipQualLeft, 2);
        PutBE(out, r.clipQualRight, 2);
        PutBE(out, r.clipAdapterLeft, 2);
        PutBE(out, r.clipAdapterRight, 2);
        out += r.name;
        PadTo8(out, start);
        const size_t data = out.size();
        for (uint16_t f : r.flows) PutBE(out, f, 2);
        out += r.flowIndex + r.bases + r.quality;
        PadTo8(out, data);
    }
    return out;
}

} // namespace fixtures
