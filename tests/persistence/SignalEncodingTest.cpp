/*
 * These tests pin the text form of signal data: a Base64 variant with its own alphabet and no
 * padding, the packing of words into bytes, and the XML built on both. Values go from PackWords
 * through Base64Encode into a CDATA section, so a change in either lower step alters the XML too.
 */
#include "core/NB_DataObjects.h"
#include "persistence/NB_Base64EncoderDecoder.h"
#include "persistence/NB_SignalXML.h"
#include "support/TestSupport.h"

#include <random>

using namespace ampliko;

TEST(Base64, OwnAlphabetWithoutPadding) {
    EXPECT_EQ(Base64Encode("abc"), "OM9Z");
    EXPECT_EQ(Base64Decode("OM9Z"), "abc");
    EXPECT_EQ(Base64Encode(std::string(1, '\0')), "00");
    EXPECT_EQ(Base64Decode("00"), std::string(1, '\0'));
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Decode("OM9Z\r\nOM9Z"), "abc") << "decoding stops at the line break";
    std::mt19937 rng(1);
    for (size_t n = 0; n < 40; ++n) {
        std::string bytes(n, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng());
        const std::string text = Base64Encode(bytes);
        // The expected size is bits divided by six, rounded up: 1 byte gives 13 / 6 = 2
        // characters, 3 bytes give 29 / 6 = 4.
        EXPECT_EQ(text.size(), (n * 8 + 5) / 6);
        EXPECT_EQ(Base64Decode(text), bytes);
    }
}

TEST(Base64, WordsTravelHighByteFirst) {
    // 258 is 0x0102, hence the bytes 01 02. The explicit length is needed because the string
    // starts with a zero byte.
    EXPECT_EQ(PackWords({1, 258}), std::string("\x00\x01\x01\x02", 4));
    // The odd fifth byte is half a word and is dropped.
    EXPECT_EQ(UnpackWords(std::string("\x00\x01\x01\x02\x07", 5)), (TNBWordArray{1, 258}));
}

TEST(SignalXML, TraceAndFlowgramElements) {
    TTraceDataObject t;
    const std::string empty = SignalAsXML(t);
    EXPECT_EQ(empty.rfind("      <signal type=\"trace\">        <prob type=\"byte\" channel=\"0\" count=\"0\">"
                          "          <![CDATA[]]>        </prob>",
                          0),
              0u);
    size_t children = 0;
    for (const char* tag : {"<prob ", "<raw ", "<proc "})
        for (size_t p = empty.find(tag); p != std::string::npos; p = empty.find(tag, p + 1)) ++children;
    EXPECT_EQ(children, 12u);
    EXPECT_EQ(empty.find("<ploc"), std::string::npos);
    EXPECT_EQ(empty.find('\n'), std::string::npos);
    // The ploc element appears only once there are positions to write.
    t.PLOC = {1, 258};
    EXPECT_NE(SignalAsXML(t).find("        <ploc type=\"word\" count=\"2\">          <![CDATA[" +
                                  Base64Encode(PackWords(t.PLOC)) + "]]>        </ploc>"),
              std::string::npos);

    TFlowgramDataObject f;
    f.KeySequence = "TCAG";
    f.FlowChars = "TACG";
    EXPECT_EQ(SignalAsXML(f), "      <signal type=\"flowgram\" keysequence=\"TCAG\" flowchars=\"TACG\">      </signal>");
    f.FlowQualityValues = {30};
    EXPECT_NE(SignalAsXML(f).find("<scores type=\"byte\" count=\"1\">"), std::string::npos);
}
