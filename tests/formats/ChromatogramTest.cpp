/*
 * Checks the ABIF, SCF and SFF readers on files composed in memory, on sample files from the
 * shared data, and on truncated input. The readers add samples to an array that the caller owns,
 * and the small helpers turn letters, qualities and typed signal data into values that are easy to
 * compare. Composed files pin down single rules such as clipping, lane order and padding, while
 * shared files compare whole results with known values. Damaged input must raise EFileError with
 * the file's name in the message; some unsupported variants are reported through the host instead.
 */
#include "BinaryFixtures.h"
#include "core/NB_DataObjects.h"
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "formats/NB_IOHandler_ABIF.h"
#include "formats/NB_IOHandler_SCF.h"
#include "formats/NB_IOHandler_SFF.h"
#include "support/TestSupport.h"

using namespace ampliko;

using namespace fixtures;
using testsupport::SharedFile;
using testsupport::TRecordingHost;

namespace {
// The sample must have signal data. A reference cast throws std::bad_cast for another kind of
// data, so a wrong type fails the test instead of giving a null pointer. The result refers into
// the sample and is invalid once the array is cleared.
const TTraceDataObject& Trace(const TSample& s) {
    return dynamic_cast<const TTraceDataObject&>(*s.SignalData);
}
const TFlowgramDataObject& Flow(const TSample& s) {
    return dynamic_cast<const TFlowgramDataObject&>(*s.SignalData);
}

std::string Letters(const TSample& s) {
    return SequenceLetters(s.SSSeq);
}

// The cast through uint8_t keeps bytes of 128 and more positive where char is signed. A string
// shorter than n gives a shorter vector, so comparing it with n expected values also checks the
// length.
std::vector<int> FirstBytes(const std::string& s, size_t n) {
    std::vector<int> v;
    for (size_t i = 0; i < n && i < s.size(); ++i) v.push_back(static_cast<uint8_t>(s[i]));
    return v;
}

template <class T> std::vector<int> First(const std::vector<T>& a, size_t n) {
    return std::vector<int>(a.begin(), a.begin() + static_cast<long>(std::min(n, a.size())));
}

// An ABIF directory entry holds data of up to four bytes in its own offset field, left-aligned.
// The value therefore comes first and two zero bytes fill the field: 20 becomes 00 14 00 00.
std::string WordBE(uint16_t v) {
    std::string s;
    PutBE(s, v, 2);
    return s + std::string(2, '\0');
}

// Every prefix of a real file loads or fails with EFileError, never anything worse.
template <class Read> void EveryPrefixLoadsOrFailsCleanly(const std::string& data, size_t step, Read read) {
    // The first 4096 lengths are tried one by one, as headers and directories are cut there; after
    // that the length grows by `step`. With 997, for example, 4096 is followed by 5093. The empty
    // prefix is included, the whole file is not.
    for (size_t n = 0; n < data.size(); n += (n < 4096 ? 1 : step)) {
        TSampleArray samples;
        try {
            read(std::string_view(data).substr(0, n), samples);
        } catch (const EFileError& e) {
            // The callers pass "prefix" as the file name, so this checks that the error names its
            // file. An exception of another type is not caught here and fails the test.
            ASSERT_NE(std::string(e.what()).find("prefix"), std::string::npos);
        }
    }
}
} // namespace

TEST(ABIF, ClearRangeQualityLanesAndIgnoredChannels) {
    std::string bases(600, 'A');
    // Two positions differ from the rest so that the quality lanes can be told apart: an N with
    // quality 5 at index 3 and a G with quality 40 at index 4. The other bases have quality 20.
    bases[3] = 'N';
    bases[4] = 'G';
    std::string quality(600, '\x14');
    quality[3] = 5;
    quality[4] = 40;
    // The clear range is two tags, a start and a length, and the reader applies them in directory
    // order, so both orders are run.
    for (bool clrgFirst : {true, false}) {
        // DATA 1 is the first raw channel and DATA 12 the last processed one. DATA 105 and the
        // second PBAS must leave no mark: RawTrace[1] stays empty and the bases are not replaced
        // by CCC.
        std::vector<TAbifTag> tags = {
            {"PBAS", 1, 1, 600, bases},       {"PCON", 1, 1, 600, quality},    {"PLOC", 1, 2, 3, Words({7, 20, 33})},
            {"DATA", 1, 2, 2, Words({1, 2})}, {"DATA", 105, 2, 1, Words({9})}, {"DATA", 12, 2, 3, Words({4, 5, 6})},
            {"PBAS", 2, 1, 3, "CCC"}};
        TAbifTag left{"CLRG", 1, 2, 1, WordBE(20)}, length{"CLRG", 2, 2, 1, WordBE(500)};
        if (clrgFirst)
            tags.insert(tags.begin(), {left, length});
        else
            tags.insert(tags.begin(), {length, left});
        TSampleArray s;
        ReadABIFData(Abif(tags), "/data/run/A01.ab1", s);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].Name, "A01");
        EXPECT_EQ(s[0].SrcType, TABI);
        EXPECT_EQ(s[0].LeftTrim, 21u);
        // The right end is start plus length minus one. With the start read first that is 21 + 500
        // - 1 = 520; with the length first the start still counts as 0, which gives 499.
        EXPECT_EQ(s[0].RightTrim, clrgFirst ? 520u : 499u) << "the length counts from the start known so far";
        EXPECT_EQ(Letters(s[0]).substr(0, 6), "AAANGA");
        const TTraceDataObject& t = Trace(s[0]);
        // An N stands for no single base, so its quality goes to all four lanes. The G below puts
        // its 40 in lane 2 alone and leaves lane 0 at 0.
        for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(t.TraceQualityValues[lane][3], 5);
        EXPECT_EQ(t.TraceQualityValues[2][4], 40);
        EXPECT_EQ(t.TraceQualityValues[0][4], 0);
        EXPECT_EQ(t.PLOC, (TNBWordArray{7, 20, 33}));
        EXPECT_EQ(t.RawTrace[0], (TNBWordArray{1, 2}));
        EXPECT_TRUE(t.RawTrace[1].empty());
        EXPECT_EQ(t.ProcTrace[3], (TNBWordArray{4, 5, 6}));
        EXPECT_EQ(s[0].QualityScores, quality);
    }
}

TEST(ABIF, QualityOnlyForTheCommonLengthAndDamageIsNamed) {
    TSampleArray s;
    ReadABIFData(Abif({{"PBAS", 1, 1, 6, "ACGTAC"}, {"PCON", 1, 1, 4, "\x0a\x0b\x0c\x0d"}}), "x.ab1", s);
    // Four qualities for six bases: the string is filled with zeros to the length of the sequence,
    // while the lanes of the trace object end after the four values given.
    EXPECT_EQ(FirstBytes(s[0].QualityScores, 6), (std::vector<int>{10, 11, 12, 13, 0, 0}));
    EXPECT_EQ(Trace(s[0]).TraceQualityValues[0].size(), 4u);

    struct Case {
        std::string data;
        const char* reason;
    };
    std::string pastEnd = Abif({{"PBAS", 1, 1, 6, "ACGTAC"}});
    // The sum walks through the file: 6 bytes of signature and version, the 28-byte header entry,
    // 6 bases, then 20 bytes into the PBAS entry, where its offset field begins. The last 3
    // reaches the low byte of that big-endian field, so the offset becomes 127.
    pastEnd[6 + 28 + 6 + 20 + 3] = '\x7f'; // the entry's data offset
    // Each case breaks another check: an offset past the end, an element size of zero, a count
    // larger than the data, and a header cut off after 10 bytes. That last string needs its
    // explicit length because it contains a zero byte, at which a plain literal would end.
    const Case cases[] = {
        {pastEnd, "The file is cut short (damaged or still being copied): ABIF directory entry 0 (PBAS1) points past the end"},
        {Abif({{"PLOC", 1, 0, 4, "abcdefgh"}}), "element length of 0"},
        {Abif({{"PBAS", 1, 1, 900, "ACGTAC"}}), "counts 900 elements in 6 bytes"},
        {std::string("ABIF\x00\x65tdir", 10), "The file is cut short (damaged or still being copied): "},
    };
    for (const Case& c : cases) {
        TSampleArray none;
        try {
            ReadABIFData(c.data, "bad.ab1", none);
            ADD_FAILURE() << c.reason;
        } catch (const EFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            // rfind with position 0 can match only at the start, so the message has to begin with
            // the file name.
            EXPECT_EQ(std::string(e.what()).rfind("bad.ab1: ", 0), 0u);
        }
        EXPECT_TRUE(none.empty());
    }
}

TEST(ABIF, SharedFilesMatchIndependentReaders) {
    REQUIRE_SHARED_DATA();
    TSampleArray s;
    ReadABIFFile(SharedFile("abif/3730.ab1"), s);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].SSSeq.size(), 1165u);
    EXPECT_EQ(Letters(s[0]).substr(0, 30), "GGGCGAGCKYYAYATTTTGGCAAGAATTGA");
    // The read has 1165 letters, so this compares its last ten and would show a sequence shifted
    // or cut at the end.
    EXPECT_EQ(Letters(s[0]).substr(1155), "CGCACCTTTC");
    EXPECT_EQ(FirstBytes(s[0].QualityScores, 10), (std::vector<int>{20, 3, 4, 4, 4, 6, 4, 4, 0, 0}));
    EXPECT_EQ(s[0].RightTrim, 1165u);
    const TTraceDataObject& t = Trace(s[0]);
    EXPECT_EQ(First(t.PLOC, 10), (std::vector<int>{2, 13, 38, 51, 67, 78, 92, 118, 138, 162}));
    EXPECT_EQ(t.PLOC.back(), 16296);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(t.RawTrace[lane].size(), 16961u);
        EXPECT_EQ(t.ProcTrace[lane].size(), 16302u);
    }
    // The array is emptied before each further file so that s[0] is the sample just read.
    s.clear();
    ReadABIFFile(SharedFile("abif/emboss_abiview.abi"), s);
    // Missing qualities give an empty string, not one filled with zeros, so a file without them
    // differs from one whose bases all have quality 0.
    EXPECT_TRUE(s[0].QualityScores.empty()) << "no PCON";
    s.clear();
    ReadABIFFile(SharedFile("abif/test.fsa"), s);
    EXPECT_TRUE(s[0].SSSeq.empty()) << "no PBAS";
    EXPECT_EQ(Trace(s[0]).RawTrace[0].size(), 8531u);
}

TEST(ABIF, EveryPrefixLoadsOrFailsCleanly) {
    REQUIRE_SHARED_DATA();
    const std::string data = ReadWholeFile(SharedFile("abif/310.ab1"));
    EveryPrefixLoadsOrFailsCleanly(data, 997, [](std::string_view d, TSampleArray& s) { ReadABIFData(d, "prefix", s); });
}

TEST(SCF, VersionTwoWithByteSamples) {
    std::vector<std::vector<uint16_t>> channels(4, std::vector<uint16_t>(500));
    // The channels are in file order A, C, G, T, and their tens digit tells them apart: at i = 1
    // they hold 1, 11, 21 and 31. The largest value is 36, which fits the one-byte samples used
    // here.
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 500; ++i) channels[ch][i] = static_cast<uint16_t>(ch * 10 + i % 7);
    TRecordingHost host;
    TSampleArray s;
    ReadSCFData(Scf("2.00", 1, {{12, {5, 40, 3, 0}, 'C'}, {30, {0, 0, 0, 9}, 'T'}}, channels), "/x/r.scf", s, host);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].Name, "r");
    EXPECT_EQ(Letters(s[0]), "CT");
    EXPECT_EQ(FirstBytes(s[0].QualityScores, 2), (std::vector<int>{40, 9}));
    const TTraceDataObject& t = Trace(s[0]);
    EXPECT_EQ(t.PLOC, (TNBWordArray{12, 30}));
    // The quality lanes keep the order A, C, G, T, so index 1 is C here, although trace lane 1
    // holds A.
    EXPECT_EQ(t.TraceQualityValues[1][0], 40);
    EXPECT_EQ(t.ProcTrace[0][1], 21) << "lane 0 is G";
    EXPECT_EQ(t.ProcTrace[1][1], 1) << "lane 1 is A";
    EXPECT_EQ(t.ProcTrace[2][1], 31) << "lane 2 is T";
    EXPECT_EQ(t.ProcTrace[3][1], 11) << "lane 3 is C";
    EXPECT_EQ(t.ProcTrace[0].size(), 500u);
    EXPECT_TRUE(t.RawTrace[0].empty());
    EXPECT_TRUE(host.Messages.empty());
}

TEST(SCF, VersionThreeDifferencesMessagesAndLaterVersions) {
    // Version 3 stores second differences, which two running sums undo. For channel A, 10, 5, 0
    // becomes 10, 15, 15 and then 10, 25, 40. The sums are taken modulo 65536, so 65535, 0, 0 ends
    // as 65535, 65534, 65533.
    std::vector<std::vector<uint16_t>> channels = {{10, 5, 0}, {1, 0, 0}, {0, 0, 0}, {65535, 0, 0}};
    TRecordingHost host;
    TSampleArray s;
    ReadSCFData(Scf("3.00", 2, {{2, {0, 0, 40, 0}, 'G'}}, channels), "v3.scf", s, host);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(Trace(s[0]).ProcTrace[1], (TNBWordArray{10, 25, 40})) << "channel A";
    EXPECT_EQ(Trace(s[0]).ProcTrace[2], (TNBWordArray{65535, 65534, 65533})) << "wrapping sums";

    ReadSCFData(Scf("3.10", 2, {{2, {0, 0, 40, 0}, 'G'}}, channels), "v310.scf", s, host);
    EXPECT_EQ(s.size(), 2u) << "a later 3.x laid out like 3.00";
    // Version 3.00 with one-byte samples is only partly refused: the sample is added with its
    // bases, its traces stay empty and the host gets a message.
    ReadSCFData(Scf("3.00", 1, {{2, {0, 0, 40, 0}, 'G'}}, {{1}, {2}, {3}, {4}}), "byte.scf", s, host);
    EXPECT_EQ(s.size(), 3u) << "the bases are kept";
    EXPECT_TRUE(Trace(s[2]).ProcTrace[0].empty());
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_NE(host.Messages[0].find("byte.scf: Error: SCF-Files of format 3.0 with a byte-depth of 1"), std::string::npos);
    // A file without bases is no error: it leaves a message and adds no sample, so the count stays
    // at 3.
    ReadSCFData(Scf("2.00", 2, {}, {}), "/d/empty.scf", s, host);
    EXPECT_EQ(host.Messages.back(), "File: /d/empty.scf does not contain a sequence.");
    EXPECT_EQ(s.size(), 3u);
    std::string later = Scf("3.10", 2, {{2, {0, 0, 40, 0}, 'G'}}, channels);
    // Byte 24 is the highest byte of the big-endian bases offset in the SCF header, so this moves
    // the offset to about two thousand million.
    later[24] = '\x7f'; // bases offset beyond the file
    EXPECT_THROW(ReadSCFData(later, "bad.scf", s, host), EFileError);
    EXPECT_THROW(ReadSCFData(Scf("4.00", 2, {{2, {0, 0, 40, 0}, 'G'}}, channels), "v4.scf", s, host), EFileError);
    EXPECT_EQ(s.size(), 3u);
}

TEST(SCF, SharedFilesMatchIndependentReaders) {
    REQUIRE_SHARED_DATA();
    TRecordingHost host;
    struct Case {
        const char* file;
        size_t bases, points;
        const char* first30;
    };
    for (const Case& c : {Case{"scf/jillion_version3.scf", 123, 1488, "CAATGGGAGCTAACGGACCTCGCTTAGGAC"},
                          Case{"scf/jillion_version2.scf", 123, 1488, "CAATGGGAGCTAACGGACCTCGCTTAGGAC"},
                          Case{"scf/3100_makeSCF_v2_1byte.scf", 795, 10303, "CAAGATTGCATTCAT"}}) {
        TSampleArray s;
        ReadSCFFile(SharedFile(c.file), s, host);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].SSSeq.size(), c.bases) << c.file;
        // Compares as many letters as the case gives, since the last case lists only 15.
        EXPECT_EQ(Letters(s[0]).substr(0, std::string(c.first30).size()), c.first30) << c.file;
        for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(Trace(s[0]).ProcTrace[lane].size(), c.points) << c.file;
    }
    TSampleArray s;
    ReadSCFFile(SharedFile("scf/jillion_version3.scf"), s, host);
    EXPECT_EQ(First(Trace(s[0]).PLOC, 10), (std::vector<int>{12, 24, 36, 48, 60, 72, 84, 96, 108, 120}));
    EXPECT_EQ(FirstBytes(s[0].QualityScores, 3), (std::vector<int>{40, 40, 40}));
    EXPECT_EQ(*std::max_element(Trace(s[0]).ProcTrace[1].begin(), Trace(s[0]).ProcTrace[1].end()), 1200);
    EXPECT_EQ(Trace(s[0]).TraceQualityValues[1][0], 40) << "probabilities A C G T of the first base: 0 40 0 0";
}

TEST(SCF, EveryPrefixLoadsOrFailsCleanly) {
    REQUIRE_SHARED_DATA();
    TRecordingHost host;
    for (const char* file : {"scf/jillion_version3.scf", "scf/jillion_version2.scf"}) {
        const std::string data = ReadWholeFile(SharedFile(file));
        // A step of 1 tries each length right up to the last, which these small files allow.
        EveryPrefixLoadsOrFailsCleanly(data, 1, [&](std::string_view d, TSampleArray& s) { ReadSCFData(d, "prefix", s, host); });
    }
}

TEST(SFF, ReadsClipsFlowIndexAndPadding) {
    // The data takes 2 x 400 + 3 x 4 = 812 bytes and SFF pads to a multiple of 8, so four bytes
    // follow. Unless they are skipped, the next read starts at the wrong place.
    TSffRead a{"r1", std::vector<uint16_t>(400, 100), {1, 0, 2, 1}, "ACGT", "\x14\x15\x16\x17", 5, 0, 0, 3};
    // 2 x 400 + 3 x 101 = 1,103 bytes of data: one padding byte follows.
    TSffRead b{"second",
               std::vector<uint16_t>(400, 7),
               std::string(101, '\x01'),
               std::string(101, 'G'),
               std::string(101, '\x1e'),
               5,
               0,
               0,
               80};
    // A read without bases is still a sample. Its 800 bytes of flow values are already a multiple
    // of 8, so no padding follows.
    TSffRead empty{"nothing", std::vector<uint16_t>(400, 0), "", "", ""};
    const std::string file = Sff(400, {a, b, empty});
    TRecordingHost host;
    TSampleArray s;
    ReadSFFData(file, "f.sff", s, host);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].Name, "r1");
    // The file stores each base's step from the flow before, and the reader sums them: 1, 0, 2, 1
    // becomes 1, 1, 3, 4. A step of 0 means that two bases came from the same flow.
    EXPECT_EQ(Flow(s[0]).FlowIndex, (TNBWordArray{1, 1, 3, 4}));
    EXPECT_EQ(s[0].LeftTrim, 5u);
    // Among the four clip values a zero means not set. 5, 0, 0, 3 therefore gives a left end of 5
    // and a right end of 3, kept as they are even though the ends cross.
    EXPECT_EQ(s[0].RightTrim, 3u);
    EXPECT_EQ(s[1].LeftTrim, 5u);
    EXPECT_EQ(s[1].RightTrim, 80u);
    EXPECT_EQ(Flow(s[1]).FlowIndex.back(), 101);
    EXPECT_TRUE(Flow(s[2]).FlowIndex.empty());
    EXPECT_TRUE(Flow(s[2]).FlowQualityValues.empty());
    for (const auto& sample : s) {
        EXPECT_EQ(Flow(sample).KeySequence, "TCAG");
        EXPECT_EQ(Flow(sample).FlowChars.substr(0, 8), "TACGTACG");
        EXPECT_EQ(sample.SrcType, TSFF);
    }
    EXPECT_EQ(Flow(s[0]).FlowgramValues.size(), 400u);

    // A damaged third read: the first two stay, the message names the read.
    TSampleArray partial;
    try {
        // The third read's flow values alone take 800 bytes, so removing the last 100 cuts into
        // that read and leaves the first two whole.
        ReadSFFData(file.substr(0, file.size() - 100), "cut.sff", partial, host);
        ADD_FAILURE();
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("cut.sff: The file is cut short (damaged or still being copied): SFF read 3 of 3"),
                  std::string::npos)
            << e.what();
    }
    // Samples are added read by read, so the caller must expect a partly filled array when the SFF
    // reader throws.
    EXPECT_EQ(partial.size(), 2u);

    TSampleArray none;
    // An unsupported flowgram format code is reported to the host without an exception, so only
    // the message and the empty array show that nothing was loaded.
    ReadSFFData(Sff(400, {a}, 2), "code2.sff", none, host);
    EXPECT_TRUE(none.empty());
    EXPECT_NE(host.Messages.back().find("Error: This software does not support SFF files with a (format_code > 1)."),
              std::string::npos);
}

TEST(SFF, SharedFilesMatchIndependentReaders) {
    REQUIRE_SHARED_DATA();
    TRecordingHost host;
    // The index and manifest differ between these files while the reads are the same, so one set
    // of expected values serves for all three. The tenth name is right only if the reader got past
    // whatever lies between the reads.
    for (const char* file :
         {"sff/E3MFGYR02_random_10_reads.sff", "sff/E3MFGYR02_index_in_middle.sff", "sff/E3MFGYR02_no_manifest.sff"}) {
        TSampleArray s;
        ReadSFFFile(SharedFile(file), s, host);
        ASSERT_EQ(s.size(), 10u) << file;
        EXPECT_EQ(s[9].Name, "E3MFGYR02F7Z7G") << file;
        EXPECT_EQ(s[0].Name, "E3MFGYR02JWQ7T");
        EXPECT_EQ(s[0].SSSeq.size(), 265u);
        EXPECT_EQ(Letters(s[0]).substr(0, 30), "TCAGGGTCTACATGTTGGTTAACCCGTACT");
        EXPECT_EQ(s[0].LeftTrim, 5u);
        EXPECT_EQ(s[0].RightTrim, 264u);
        EXPECT_EQ(s[2].RightTrim, 296u);
        EXPECT_EQ(FirstBytes(s[0].QualityScores, 10), (std::vector<int>{23, 24, 26, 38, 31, 11, 27, 28, 25, 28}));
        EXPECT_EQ(First(Flow(s[0]).FlowgramValues, 10), (std::vector<int>{84, 1, 123, 5, 8, 91, 11, 282, 97, 32}));
        // The three 8s are the GGG after TCA: one flow gave three bases, and its value, the eighth
        // in the list above, is 282, or 2.82 bases in the hundredths SFF uses.
        EXPECT_EQ(First(Flow(s[0]).FlowIndex, 10), (std::vector<int>{1, 3, 6, 8, 8, 8, 9, 11, 13, 14}));
    }
    TSampleArray greek;
    ReadSFFFile(SharedFile("sff/greek.sff"), greek, host);
    ASSERT_EQ(greek.size(), 24u);
    EXPECT_EQ(greek[23].Name, "omega");
}

TEST(SFF, EveryPrefixLoadsOrFailsCleanly) {
    REQUIRE_SHARED_DATA();
    TRecordingHost host;
    const std::string data = ReadWholeFile(SharedFile("sff/jillion_5readExample.sff"));
    EveryPrefixLoadsOrFailsCleanly(data, 1, [&](std::string_view d, TSampleArray& s) { ReadSFFData(d, "prefix", s, host); });
}
