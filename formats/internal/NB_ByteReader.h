#pragma once

#include "core/NB_Errors.h"

#include <cstdint>
#include <string>
#include <string_view>

// What a user needs first when a file ends before its own structure says it does; the detail follows.
inline constexpr const char* kFileCutShort = "The file is cut short (damaged or still being copied): ";

// Big-endian reads from a file held in memory. Every read is checked against the data; a read
// past the end raises an EFileError naming the file and what was being read.
class TByteReader {
public:
    TByteReader(std::string_view data, std::string file) : Data(data), File(std::move(file)) {}

    size_t Size() const { return Data.size(); }
    size_t Position() const { return Pos; }
    void Seek(uint64_t pos, const char* what) {
        if (pos > Data.size()) Fail(what, pos, 0);
        Pos = static_cast<size_t>(pos);
    }
    void Skip(uint64_t n, const char* what) { Seek(Pos + n, what); }
    bool Fits(uint64_t pos, uint64_t n) const { return pos <= Data.size() && n <= Data.size() - pos; }

    std::string_view Bytes(uint64_t n, const char* what) {
        if (!Fits(Pos, n)) Fail(what, Pos, n);
        std::string_view v = Data.substr(Pos, static_cast<size_t>(n));
        Pos += static_cast<size_t>(n);
        return v;
    }
    std::string_view BytesAt(uint64_t pos, uint64_t n, const char* what) const {
        if (!Fits(pos, n)) Fail(what, pos, n);
        return Data.substr(static_cast<size_t>(pos), static_cast<size_t>(n));
    }
    uint8_t U8(const char* what) { return static_cast<uint8_t>(Bytes(1, what)[0]); }
    uint16_t U16(const char* what) { return static_cast<uint16_t>(BigEndian(Bytes(2, what))); }
    uint32_t U32(const char* what) { return static_cast<uint32_t>(BigEndian(Bytes(4, what))); }
    uint64_t U64(const char* what) { return BigEndian(Bytes(8, what)); }

    static uint64_t BigEndian(std::string_view b) {
        uint64_t v = 0;
        for (unsigned char c : b) v = v << 8 | c;
        return v;
    }

    [[noreturn]] void Fail(const std::string& reason) const { throw EFileError(File, reason); }

private:
    [[noreturn]] void Fail(const char* what, uint64_t pos, uint64_t n) const {
        Fail(std::string(kFileCutShort) + what + " (" + std::to_string(n) + " bytes at offset " + std::to_string(pos) +
             ") lies beyond the end of the file (" + std::to_string(Data.size()) + " bytes)");
    }

    std::string_view Data;
    std::string File;
    size_t Pos = 0;
};
