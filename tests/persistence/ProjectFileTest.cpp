/*
 * Writes projects to XML and reads them back, and feeds the reader hand-made files, some with
 * wrong values and some broken. BuildProject supplies a project with one case of nearly everything
 * the format holds, and ExpectSameSample compares reads after a round trip. Loading appends to the
 * project, so contig numbers and sample indexes have to be shifted by what is already there. A bad
 * value is either repaired, with a message to the host, or makes AddXMLFile throw EFileError;
 * after a throw the project must be as it was before. ProjectInvariantViolations is the common
 * check that a loaded project is consistent.
 */
#include "core/NB_DataObjects.h"
#include "core/NB_Errors.h"
#include "core/NB_Invariants.h"
#include "core/NB_Project.h"
#include "core/NB_Quality.h"
#include "core/NB_SeqUtils.h"
#include "persistence/NB_ProjectXML.h"
#include "persistence/NB_SignalXML.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace ampliko;

using testsupport::ReadFile;
using testsupport::TTempDir;

namespace {
// A project with one contig of two samples (one reverse, with a gap column and an edited base),
// an unassembled sample with a flowgram, annotations and a trace.
void BuildProject(TAssemblyProject& p) {
    p.ProjectName = "Plate 7 <A&B> \"final\"";
    p.AddProjectCommentLine("Assembled on the bench");
    p.AddProjectCommentLine("Größe: 5 µl");
    // Returns a reference into p.Sample. Each one is finished with before the next add, because
    // growing the container may move its elements.
    auto add = [&](const std::string& name, const std::string& letters) -> TSample& {
        TSample s;
        s.Name = name;
        s.SSSeq = EncodeSequence(letters);
        // Trims count from 1 and include both ends, so 1 to the number of letters keeps the whole
        // read.
        s.LeftTrim = 1;
        s.RightTrim = static_cast<uint32_t>(letters.size());
        s.IsSelected = true;
        s.SrcType = TABI;
        s.SrcFile = "/home/lab/runs/7 Juli/A01 & B.ab1";
        p.Sample.push_back(s);
        return p.Sample.back();
    };
    // The lone byte 0xE9 is a letter in ISO-8859-1 but not valid UTF-8; the file must hold that
    // same byte, and the markup characters beside it must be escaped.
    TSample& a = add("A01 <fwd> & \"x\" \xE9", "ACGTACGTACGTACGTACGTACGT");
    a.ContigID = 1;
    // A gap is a zero byte, empty in both its source and its edited half. It lengthens the read
    // from 24 to 25 columns, so RightTrim has to follow.
    a.SSSeq.insert(5, 1, '\0');
    a.RightTrim = 25;
    // The high four bits hold the edited base and the low four the source base: 8 is A and 2 is G.
    // The file splits them again, into ACATA in edit_sequence and ACGTA in src_sequence.
    a.SSSeq[2] = static_cast<char>(0x82); // edited A over a source G
    // One score per column, 4 + 21 = 25. The length is passed because the literal starts with a
    // zero byte, which would otherwise end it at once; 0 and 0xff test both ends of the byte
    // range. The score at index 5 belongs to the gap.
    a.QualityScores = std::string("\x00\x01\x28\xff", 4) + std::string(21, '\x10');
    a.QualityScores[5] = 0;
    a.Annotation.push_back({3, 4, 238, "Left clip (M13 <rev>)", "primer & more"});
    auto trace = std::make_unique<TTraceDataObject>();
    // 258 is 0x0102, two different bytes, so a byte order swapped in only one direction would
    // show; 65535 fills 16 bits. The arrays below use different channels, so that a mix-up of
    // channels would show as well.
    trace->PLOC = {1, 258, 65535};
    trace->TraceQualityValues[2] = {40, 0, 7};
    trace->RawTrace[0] = {1, 2, 3};
    trace->ProcTrace[3] = {9};
    a.SignalData = std::move(trace);
    TSample& b = add("B01", "CGTACGTACGTACGTAAAAC");
    // ContigID counts from 1, with 0 for a read in no contig, while SeqID below lists sample
    // indexes from 0.
    b.ContigID = 1;
    // The first read covers columns 0 to 24 and this one, with 20 bases, columns 6 to 25. The
    // contig is therefore 26 columns wide, which is the bound of the consensus loop.
    b.Offset = 6;
    b.IsReverseComplementary = true;
    b.IsSelected = false;
    TSample& c = add("C01", "TTTTGGGG");
    c.SrcType = TSFF;
    auto flow = std::make_unique<TFlowgramDataObject>();
    flow->KeySequence = "TCAG";
    flow->FlowChars = "TACGTACG";
    flow->FlowgramValues = {100, 5, 210};
    flow->FlowIndex = {1, 1, 3};
    flow->FlowQualityValues = {30, 31, 32};
    c.SignalData = std::move(flow);
    TContig contig;
    contig.Name = "Contig 1 & \"more\"";
    contig.SeqID = {0, 1};
    p.Contig.push_back(contig);
    // A consensus of the reads' own codes, column by column (the first read that covers it), with
    // a base state per column: what the file keeps, not how an assembly makes it.
    std::string consensus;
    // Only column 25 lies past the first read; it takes index 25 - 6 = 19 of the second, its last
    // base. The mask keeps the source half, so column 2 gives G and not the edited A.
    for (size_t column = 0; column < 26; ++column) {
        const TSample& read = column < p.Sample[0].SSSeq.size() ? p.Sample[0] : p.Sample[1];
        consensus += static_cast<char>(static_cast<uint8_t>(read.SSSeq[column - read.Offset]) & 15);
    }
    p.Contig[0].Consensus = consensus;
    // BaseState has one entry more than the consensus has columns, 27 here, and the round trip has
    // to keep that length.
    p.Contig[0].BaseState.assign(consensus.size() + 1, 0);
    p.Contig[0].BaseState[3] = 1;
}

// Leaves out ContigID, because its value depends on how many contigs the project held before the
// load.
void ExpectSameSample(const TSample& x, const TSample& y) {
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.SSSeq, y.SSSeq);
    EXPECT_EQ(x.QualityScores, y.QualityScores);
    EXPECT_EQ(x.LeftTrim, y.LeftTrim);
    EXPECT_EQ(x.RightTrim, y.RightTrim);
    EXPECT_EQ(x.Offset, y.Offset);
    EXPECT_EQ(x.IsSelected, y.IsSelected);
    EXPECT_EQ(x.IsReverseComplementary, y.IsReverseComplementary);
    EXPECT_EQ(x.SrcType, y.SrcType);
    EXPECT_EQ(x.SrcFile, y.SrcFile);
    EXPECT_EQ(x.Annotation, y.Annotation);
    EXPECT_EQ(bool(x.SignalData), bool(y.SignalData));
    if (x.SignalData) {
        // Signals are compared through their XML form, which serves traces and flowgrams alike but
        // sees only what SignalAsXML writes.
        EXPECT_EQ(SignalAsXML(*x.SignalData), SignalAsXML(*y.SignalData));
    }
}
} // namespace

TEST(ProjectFile, RoundTripKeepsEverything) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    BuildProject(p);
    SaveXMLFile(p, dir.File("plate.xml"));

    TAssemblyProject q(nullptr, dir.File("data"));
    AddXMLFile(q, dir.File("plate.xml"));
    EXPECT_EQ(q.ProjectName, p.ProjectName);
    EXPECT_EQ(q.ProjectComments, p.ProjectComments);
    ASSERT_EQ(q.Sample.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectSameSample(q.Sample[i], p.Sample[i]);
    }
    ASSERT_EQ(q.Contig.size(), 1u);
    EXPECT_EQ(q.Contig[0].Name, p.Contig[0].Name);
    EXPECT_EQ(q.Contig[0].Consensus, p.Contig[0].Consensus);
    EXPECT_EQ(q.Contig[0].BaseState, p.Contig[0].BaseState);
    EXPECT_EQ(q.Contig[0].Offset, p.Contig[0].Offset);
    // The list of reads in a contig is built on loading from the contigid of each sample.
    EXPECT_EQ(q.Contig[0].SeqID, (TNBLongWordArray{0, 1}));
    EXPECT_TRUE(ProjectInvariantViolations(q).empty());

    // Loading the same file again appends a second copy pointing at its own contig.
    AddXMLFile(q, dir.File("plate.xml"));
    // The project held 3 samples and 1 contig, so the file's contig 1 becomes contig 2 and its
    // samples 0 and 1 become 3 and 4. Without the shift the new reads would join the first contig.
    ASSERT_EQ(q.Sample.size(), 6u);
    ASSERT_EQ(q.Contig.size(), 2u);
    EXPECT_EQ(q.Sample[3].ContigID, 2u);
    EXPECT_EQ(q.Contig[1].SeqID, (TNBLongWordArray{3, 4}));
    EXPECT_TRUE(ProjectInvariantViolations(q).empty());
}

TEST(ProjectFile, Layout) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    BuildProject(p);
    SaveXMLFile(p, dir.File("plate.xml"));
    const std::string text = ReadFile(dir.File("plate.xml"));
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                         "<!-- ===================================================================== -->\r\n",
                         0),
              0u);
    EXPECT_NE(text.find("\r\n<!--  Project:   Saved from Ampliko                                     -->\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n<project application=\"Ampliko\" version=\"1.0\" "
                        "name=\"Plate 7 &lt;A&amp;B&gt; &quot;final&quot;\">\r\n<comments content=\""),
              std::string::npos);
    EXPECT_NE(text.find("\r\n  <contigs count=\"1\">\r\n    <contig name=\"Contig 1 &amp; &quot;more&quot;\" consensus=\""),
              std::string::npos);
    EXPECT_NE(text.find("\r\n    </contig>\r\n  </contigs>\r\n  <samples count=\"3\">\r\n    <sample name=\"A01 "
                        "&lt;fwd&gt; &amp; &quot;x&quot; \xE9\" src_sequence=\"ACGTA-CGT"),
              std::string::npos);
    EXPECT_NE(text.find("edit_sequence=\"ACATA-CGT"), std::string::npos);
    // The path is URL-encoded before it goes into the attribute: a slash becomes %2F, a space a
    // plus sign and an ampersand %26, which leaves nothing for XML to escape.
    EXPECT_NE(text.find("srcfile=\"%2Fhome%2Flab%2Fruns%2F7+Juli%2FA01+%26+B.ab1\""), std::string::npos);
    // No line break comes before or after the signal element, unlike the elements around it; a
    // change to that spacing fails here.
    EXPECT_NE(text.find("\" />      <signal type=\"trace\">        <ploc"), std::string::npos);
    EXPECT_NE(text.find("</signal>  </sample>\r\n    <sample name=\"B01\""), std::string::npos);
    EXPECT_TRUE(text.ends_with("  </sample>\r\n</samples>\r\n</project>\r\n"));

    TAssemblyProject empty(nullptr, dir.File("data"));
    SaveXMLFile(empty, dir.File("empty.xml"));
    const std::string none = ReadFile(dir.File("empty.xml"));
    EXPECT_EQ(none.find("<contigs"), std::string::npos);
    // Searched without the angle bracket, so a closing tag left behind would be found too.
    EXPECT_EQ(none.find("samples"), std::string::npos);
}

TEST(ProjectFile, ReadingRulesForHandEditedFiles) {
    TTempDir dir;
    // Differs from what the program writes in several ways: a capital in the root's name, a
    // lower-case consensus, an edited sequence one base shorter than its source, and a contigid of
    // 3 where only two contigs are listed.
    const std::string file =
        dir.Write("hand.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Project><contigs><contig name=\"c1\" "
                              "consensus=\"acgt\" basestate=\"\"/><contig name=\"c2\" consensus=\"A\"/></contigs><samples>"
                              "<sample name=\"s\" src_sequence=\"ACGT\" edit_sequence=\"ACG\" isselected=\"True\" "
                              "contigid=\"3\" lefttrim=\"1\" righttrim=\"4\"/></samples></Project>");
    TAssemblyProject p(nullptr, dir.File("data"));
    AddXMLFile(p, file);
    EXPECT_EQ(p.ProjectName, "hand") << "no name attribute: the file's name";
    // A third contig is made so that contigid 3 has something to point at; the sample goes there,
    // and c1 and c2 stay without reads.
    ASSERT_EQ(p.Contig.size(), 3u);
    EXPECT_TRUE(p.Contig[0].BaseState.empty());
    EXPECT_EQ(p.Contig[0].Consensus, LettersToCodes("ACGT"));
    EXPECT_TRUE(p.Contig[1].SeqID.empty());
    EXPECT_EQ(p.Contig[2].SeqID, (TNBLongWordArray{0}));
    EXPECT_FALSE(p.Sample[0].IsSelected) << "only \"true\" selects";
    // The source codes go first and the edited ones second. The expected value comes from the same
    // helper, so this fixes the order of the two, not what stands in for the missing fourth base.
    EXPECT_EQ(p.Sample[0].SSSeq, CombineNibbles(LettersToCodes("ACGT"), LettersToCodes("ACG")));
}

// Values a hand-edited file may hold: each is either repaired to what the program would have
// written, with a message naming the file, the element and the value, or the file is refused.
TEST(ProjectFile, ValuesOutOfRangeAreRepairedOrRefused) {
    // The contig tag is left open here so that a case can add attributes to it; the lambda closes
    // it.
    const std::string head = "<project><contigs><contig name=\"c\" consensus=\"ACGTACGTAC\" ";
    // Sample a is valid and fills the contig's ten columns. Sample b carries the value under test,
    // as attributes in its tag or as elements inside it, and belongs to no contig unless the case
    // gives it a contigid.
    auto file = [&](const std::string& contig, const std::string& sample, const std::string& inside = "") {
        return head + contig +
               "/></contigs><samples><sample name=\"a\" src_sequence=\"ACGTACGTAC\" "
               "edit_sequence=\"ACGTACGTAC\" contigid=\"1\" lefttrim=\"1\" righttrim=\"10\"/>"
               "<sample name=\"b\" src_sequence=\"ACGTACGTAC\" edit_sequence=\"ACGTACGTAC\" " +
               sample + ">" + inside + "</sample></samples></project>";
    };
    // An empty message on an accepted case means that the host must hear nothing. Refused cases
    // leave check empty, since the loop never reaches the call; calling an empty std::function
    // would throw.
    struct Case {
        std::string text;
        std::string message; // the repair's words, or the refusal's
        bool refused;
        std::function<void(const TAssemblyProject&)> check;
    };
    // Numbers in the rows follow from the ten bases: 27 Base64 letters are 162 bits, hence 20
    // whole bytes of quality, and an annotation at 5 can be at most 6 long, covering 5 to 10. The
    // limits differ by attribute: 2147483648 is repaired in sampletype but refused in
    // consensustype, where 99 is still repaired. For the offset of 21, 21 + 10 bases makes 31
    // columns, one more than the 30 in the message.
    const Case cases[] = {
        {file("", "lefttrim=\"800\" righttrim=\"10\""), "lefttrim 800 lies beyond its 10 bases", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].LeftTrim, 1u); }},
        {file("", "lefttrim=\"4294967295\" righttrim=\"99999\""), "righttrim 99999 lies beyond its 10 bases", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].RightTrim, 10u); }},
        {file("", "lefttrim=\"6\" righttrim=\"3\""), "lefttrim 6 lies after righttrim 3", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].LeftTrim, 1u); }},
        {file("", "qualityscores=\"" + std::string(27, 'A') + "\""), "20 quality values for 10 bases", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].QualityScores.size(), 10u); }},
        {file("", "offset=\"300\""), "offset 300 on a read in no contig", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].Offset, 0u); }},
        {file("", "", "<annotation position=\"5\" length=\"100\" caption=\"x\"/>"), "annotation \"x\" at 5 of length 100", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].Annotation[0].Length, 6); }},
        {file("consensustype=\"99\"", ""), "consensustype 99 is none of 0 to 3; strict (1) taken", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Contig[0].ConsensusType, ctStrict); }},
        {file("consensustype=\"-1\"", ""), "consensustype -1 is none of 0 to 3; strict (1) taken", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Contig[0].ConsensusType, ctStrict); }},
        {file("", "sampletype=\"2147483648\""), "sampletype 2147483648 is neither 0 (read) nor 1 (reference); 0 taken", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].SampleType, stRead); }},
        {file("", "sampletype=\"-5\""), "sampletype -5 is neither", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].SampleType, stRead); }},
        {file("", "srctype=\"99\""), "srctype 99 is none of 0 to 6; 0 (none) taken", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].SrcType, TNone); }},
        {file("", "contigid=\"3\""), "contigid 3 names no contig of the file; contigs 2 to 3 were made for it", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Contig.size(), 3u); }},
        {file("", "", "<signal type=\"trace\"><ploc>AAAA!AAAA</ploc></signal>"),
         "character 5 (\"!\") is not Base64 data; the data was read up to it and the 4 characters after it were dropped", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].SignalData->SignalKind(), std::string("trace")); }},
        {file("", "", "<signal type=\"trace\"><ploc>AAAA== \n</ploc></signal>"), "", false,
         [](const TAssemblyProject& p) {
             // Four letters are three bytes and give one PLOC entry. Padding after a complete
             // group and trailing white space are accepted without a message.
             EXPECT_EQ(dynamic_cast<const TTraceDataObject&>(*p.Sample[1].SignalData).PLOC.size(), 1u);
         }},
        {"<project><contigs><contig name=\"c\" consensus=\"" + std::string(1000, 'A') +
             "\"/></contigs><samples><sample name=\"a\" src_sequence=\"ACGTACGTAC\" edit_sequence=\"ACGTACGTAC\" "
             "contigid=\"1\" lefttrim=\"1\" righttrim=\"10\"/></samples></project>",
         "a consensus of 1000 columns where its reads span 10; made anew from its reads", false,
         [](const TAssemblyProject& p) { EXPECT_TRUE(p.Contig[0].Consensus.empty()) << "made anew by the import"; }},
        {"<project><contigs><contig name=\"c\"/></contigs><samples><sample name=\"a\" src_sequence=\"ACGT\" "
         "edit_sequence=\"ACGT\" contigid=\"1\" lefttrim=\"1\" righttrim=\"4\"/></samples></project>",
         "a consensus of 0 columns where its reads span 4; made anew from its reads", false,
         [](const TAssemblyProject& p) { EXPECT_TRUE(p.Contig[0].Consensus.empty()); }},
        {"<project><contigs><contig name=\"c\" consensus=\"ACGTACGTAC\"/></contigs><samples><sample name=\"a\" "
         "src_sequence=\"ACGTACGTAC\" edit_sequence=\"ACGTACGTAC\" contigid=\"1\" lefttrim=\"1\" righttrim=\"10\"/>"
         "<sample name=\"b\" src_sequence=\"\" edit_sequence=\"\" contigid=\"1\" offset=\"15\"/></samples></project>",
         "a read without bases in contig 1; taken out of it", false,
         [](const TAssemblyProject& p) {
             // Taking a read out of a contig touches three places that must agree: its ContigID,
             // its Offset, which is 0 outside a contig, and the contig's SeqID.
             EXPECT_EQ(p.Sample[1].ContigID, 0u);
             EXPECT_EQ(p.Sample[1].Offset, 0u);
             EXPECT_EQ(p.Contig[0].SeqID, (TNBLongWordArray{0}));
         }},
        {file("", "qualityoffset=\"\" srctype=\"3\""), "", false,
         [](const TAssemblyProject& p) { EXPECT_EQ(p.Sample[1].QualityOffset, InferQualityOffset(p.Sample[1])); }},
        {file("", "qualityscores=\"!!!\""), "attribute qualityscores is not Base64 data", true, {}},
        {file("", "name64=\"%%\""), "attribute name64 is not Base64 data", true, {}},
        {file("consensustype=\"2147483648\"", ""), "consensustype holds 2147483648", true, {}},
        {file("", "", "<annotation position=\"1\" length=\"99999999999\"/>"), "length holds 99999999999", true, {}},
        {file("offset=\"-250\"", ""), "offset -250 lies outside the columns of its samples", true, {}},
        {file("offset=\"200\"", ""), "offset 200 lies outside the columns of its samples (0 to 10)", true, {}},
        {file("", "contigid=\"1\" offset=\"21\""), "offset 21 lies beyond the end of its contig (at most 30 columns)", true, {}},
        {file("offset=\"-99999\"", ""), "offset holds -99999", true, {}},
    };
    // Each case gets its own folder, host and project, so the message count and the samples belong
    // to that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTempDir dir;
        testsupport::TRecordingHost host;
        TAssemblyProject p(&host, dir.File("data"));
        const std::string path = dir.Write("hand.ampliko", c.text);
        if (c.refused) {
            // Caught by hand because the text is checked as well as the type: it must give the
            // reason and name the file.
            try {
                AddXMLFile(p, path);
                ADD_FAILURE() << "accepted";
            } catch (const EFileError& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("hand.ampliko"), std::string::npos) << e.what();
            }
            // Sample a is valid and comes before the faulty b in many of these files, yet it must
            // not stay behind after the refusal.
            EXPECT_TRUE(p.Sample.empty());
            continue;
        }
        ASSERT_NO_THROW(AddXMLFile(p, path));
        if (c.message.empty()) {
            EXPECT_TRUE(host.Messages.empty());
        } else {
            // All repairs of one load arrive in a single message, even where both trims are out of
            // range. The assertion also guards the index 0 below.
            ASSERT_EQ(host.Messages.size(), 1u);
            EXPECT_NE(host.Messages[0].find(c.message), std::string::npos) << host.Messages[0];
            EXPECT_NE(host.Messages[0].find("hand.ampliko"), std::string::npos) << host.Messages[0];
        }
        c.check(p);
        // Has to hold after every repair, also where the consensus was emptied because it did not
        // fit its reads.
        EXPECT_TRUE(ProjectInvariantViolations(p).empty());
    }
}

TEST(ProjectFile, DamagedFilesLeaveTheProjectAsItWas) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    BuildProject(p);
    const std::string name = p.ProjectName;
    // The errors come up at different points, several after the project's name and a sample have
    // been read, so nothing may reach the project until the whole file is accepted. A contigid of
    // 900000 is refused here, while a 3 in the tests above merely had the contigs made for it.
    const std::string cases[] = {
        "<project name=\"x\"><samples><sample name=\"a\"",                                          // not well-formed
        "<project name=\"x\"><samples><sample name=\"a\" lefttrim=\"12abc\"/></samples></project>", // bad number
        "<project name=\"x\"><samples><sample name=\"a\"/><ploc>00</ploc></samples></project>",     // no trace
        "<project><samples><sample name=\"a\"><signal type=\"trace\"/><prob channel=\"9\">00</prob></sample>"
        "</samples></project>",                                                     // channel
        "<project><samples><sample name=\"a\" offset=\"-1\"/></samples></project>", // offset
        "<project><samples><sample name=\"a\" src_sequence=\"ACGT\" edit_sequence=\"ACGT\" contigid=\"1\" "
        "offset=\"40\"/></samples></project>",                                            // offset beyond any layout
        "<project><samples><sample name=\"a\" contigid=\"900000\"/></samples></project>", // contig
        "<project><contigs><contig offset=\"99999999\"/></contigs></project>",            // contig offset
    };
    // The same project goes through all the cases, so anything one of them left behind would also
    // upset the counts of those after it.
    for (const std::string& content : cases) {
        const std::string file = dir.Write("bad.xml", content);
        EXPECT_THROW(AddXMLFile(p, file), EFileError) << content;
        EXPECT_EQ(p.Sample.size(), 3u) << content;
        EXPECT_EQ(p.Contig.size(), 1u);
        EXPECT_EQ(p.ProjectName, name);
    }
}

// XML 1.0 forbids most control characters even as references; names holding them must still
// come back exactly, and the file must stay one that any conforming parser accepts.
TEST(ProjectFile, ControlCharactersInNamesSurviveInValidXML) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data"));
    BuildProject(p);
    // The literal is split so that the digits 01 are not read as part of the hex escape before
    // them. The 11 characters include tab, carriage return and line feed, which a parser turns
    // into spaces if they stand unescaped in an attribute.
    p.Sample[2].Name = std::string("C\x01"
                                   "01\x1f\tx\r\ny\x7f",
                                   11);
    p.Contig[0].Name = "Contig\x07 1";
    p.Sample[0].Annotation[0].Comment = "bell\x07";
    p.ProjectName = "\x1bplate";
    // Puts markup characters into the signal as well, whose text is written inside the sample;
    // ExpectSameSample compares it at the end.
    dynamic_cast<TFlowgramDataObject&>(*p.Sample[2].SignalData).KeySequence = "T\"<&";
    SaveXMLFile(p, dir.File("ctl.xml"));

    const std::string text = ReadFile(dir.File("ctl.xml"));
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // taken for control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        ASSERT_FALSE(c < 0x20 && c != '\t' && c != '\n' && c != '\r') << "raw control byte at " << i;
        if (text.compare(i, 2, "&#") == 0) {
            // atoi stops at the semicolon. A hexadecimal reference would read as 0 and fail, so
            // the writer is held to decimal ones.
            const int ref = std::atoi(text.c_str() + i + 2);
            ASSERT_TRUE(ref >= 0x20 || ref == 9 || ref == 10 || ref == 13) << "reference &#" << ref << "; at " << i;
        }
    }

    TAssemblyProject q(nullptr, dir.File("data"));
    AddXMLFile(q, dir.File("ctl.xml"));
    EXPECT_EQ(q.ProjectName, p.ProjectName);
    EXPECT_EQ(q.Contig[0].Name, p.Contig[0].Name);
    for (size_t i = 0; i < 3; ++i) ExpectSameSample(q.Sample[i], p.Sample[i]);
}

TEST(ProjectFile, DeeplyNestedFileIsReadWithoutExhaustingTheStack) {
    TTempDir dir;
    // A reader that called itself for each level would need 400000 nested calls here. The unknown
    // elements are all closed again before the samples, so the reader must also find its way back
    // to the project level to see the last sample.
    const size_t depth = 400000;
    std::string text = "<project name=\"deep\">";
    for (size_t i = 0; i < depth; ++i) text += "<x>";
    for (size_t i = 0; i < depth; ++i) text += "</x>";
    text += "<samples><sample name=\"after\" src_sequence=\"ACGT\" edit_sequence=\"ACGT\"/></samples></project>";
    TAssemblyProject p(nullptr, dir.File("data"));
    AddXMLFile(p, dir.Write("deep.xml", text));
    ASSERT_EQ(p.Sample.size(), 1u);
    EXPECT_EQ(p.Sample[0].Name, "after");
}
