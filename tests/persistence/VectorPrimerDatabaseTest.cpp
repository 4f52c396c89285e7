/*
 * These tests drive the primer and vector database through its two entry points, one reading the
 * XML file into a project's ClippingRecord list and one writing that list back. They cover a full
 * round trip, the standard records used when there is no file, files edited by hand, and files
 * that cannot be parsed. Each test works in its own temporary folder, and what was saved is
 * checked either as raw text or by reading it into a fresh project. The folder is the only state
 * the projects within a test share, apart from the recording host in the last one.
 */
#include "core/NB_FileIO.h"
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "persistence/NB_VectorPrimerDatabase.h"
#include "support/TestSupport.h"

#include <filesystem>

using testsupport::ReadFile;
using testsupport::TRecordingHost;
using testsupport::TTempDir;

TEST(VectorPrimerDatabase, RoundTripWithSpecialCharacters) {
    TTempDir dir;
    const std::string folder = dir.File("data/");
    {
        TAssemblyProject p(nullptr, folder);
        ampliko::ReadCreateVectorPrimerDB(p);
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the data folder is created";
        // With no file in the folder the read has filled the list with the standard records, so
        // they are cleared to leave just the two added here.
        p.ClippingRecord.clear();
        p.ClippingRecord.push_back({true, "primer", "M13 <fwd> & \"rev\"", "Acme's", "2", "kit", "ref",
                                    ampliko::LettersToCodes("GTAAAACGACGGCCAGT"), "Grüße 5'→3'"});
        p.ClippingRecord.push_back({false, "vector", "pUC19", "", "", "", "", ampliko::LettersToCodes("ACGTN"), ""});
        ampliko::SaveVectorPrimerDB(p);
    }
    const std::string text = ReadFile(folder + "VectorPrimerDatabase.xml");
    // Finding the text at position 0 makes this a test of how the file starts, including its CRLF
    // line ends.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<!-- ====", 0), 0u);
    EXPECT_NE(text.find("\r\n  <clippingrecord  name=\"M13 &lt;fwd&gt; &amp; &quot;rev&quot;\" selected=\"true\" "
                        "type=\"primer\" company=\"Acme&apos;s\""),
              std::string::npos);
    // In Latin-1 ü is FC and ß is DF, one byte each, while the arrow is U+2192, written as the
    // decimal reference 8594. The literal is split after \xDF because a hex escape takes in all
    // hex digits that follow, and the next letter, e, is one.
    EXPECT_NE(text.find("comment=\"Gr\xFC\xDF"
                        "e 5&apos;&#8594;3&apos;\" />\r\n"),
              std::string::npos)
        << "Latin-1 bytes, and a reference for what Latin-1 lacks";
    EXPECT_TRUE(text.ends_with("</clippingrecordset>\r\n"));

    TAssemblyProject back(nullptr, folder);

    // The file now exists, so the standard records are not added: exactly the two saved ones come
    // back, in the order they were saved.
    ampliko::ReadCreateVectorPrimerDB(back);
    ASSERT_EQ(back.ClippingRecord.size(), 2u);
    EXPECT_EQ(back.ClippingRecord[0].cs_name, "M13 <fwd> & \"rev\"");
    EXPECT_EQ(back.ClippingRecord[0].cs_comment, "Grüße 5'→3'");
    EXPECT_EQ(back.ClippingRecord[0].cs_sequence, ampliko::LettersToCodes("GTAAAACGACGGCCAGT"));
    EXPECT_TRUE(back.ClippingRecord[0].cs_selected);
    EXPECT_FALSE(back.ClippingRecord[1].cs_selected);
}

// Without a database of their own, users start with the standard primers and pUC19, none
// selected, and the batch tool can pick them by name.
TEST(VectorPrimerDatabase, ANewUserStartsWithTheStandardRecords) {
    TTempDir dir;
    TAssemblyProject p(nullptr, dir.File("data/"));
    ampliko::ReadCreateVectorPrimerDB(p);
    std::vector<std::string> names;
    for (const auto& r : p.ClippingRecord) {
        names.push_back(r.cs_name);
        EXPECT_FALSE(r.cs_selected) << r.cs_name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"M13F(-20)", "M13F(-40)", "M13R(-27)", "T7 promoter", "T7 terminator", "SP6", "T3",
                                               "LCO1490", "HCO2198", "LepF1", "LepR1", "pUC19"}));
    EXPECT_EQ(p.ClippingRecord.back().cs_type, "vector");
    EXPECT_EQ(p.ClippingRecord.back().cs_sequence.size(), 2686u);
    // Code 0 must not occur anywhere in the pUC19 sequence.
    EXPECT_EQ(p.ClippingRecord.back().cs_sequence.find('\0'), std::string::npos) << "every letter a base";
    // Reading hands out the standard records in memory only; the file appears when the list is
    // saved.
    EXPECT_FALSE(std::filesystem::exists(dir.File("data/VectorPrimerDatabase.xml"))) << "written at shut-down";
    // The list is saved full and then empty. The fresh project therefore finds a database without
    // records, which differs from finding none, and the standard records do not return.
    ampliko::SaveVectorPrimerDB(p);
    p.ClippingRecord.clear();
    ampliko::SaveVectorPrimerDB(p);
    TAssemblyProject again(nullptr, dir.File("data/"));
    ampliko::ReadCreateVectorPrimerDB(again);
    EXPECT_TRUE(again.ClippingRecord.empty()) << "a database the user emptied stays empty";
}

TEST(VectorPrimerDatabase, HandEditedFilesAndEmptyArrays) {
    TTempDir dir;
    const std::string folder = dir.File("d/");
    std::filesystem::create_directories(folder);
    // The root has another name, one record sits inside a group, the element names differ in case,
    // the flag is in capitals and the lines end in a bare LF. The reader has to accept all of
    // these; the second record has no attributes at all.
    dir.Write("d/VectorPrimerDatabase.xml",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<set><Group><ClippingRecord name=\"a\" "
              "selected=\"TRUE\" sequence=\"acgtux\"/></Group><clippingrecord/></set>\n");
    TAssemblyProject p(nullptr, folder);
    ampliko::ReadCreateVectorPrimerDB(p);
    ASSERT_EQ(p.ClippingRecord.size(), 2u);
    EXPECT_TRUE(p.ClippingRecord[0].cs_selected);
    // Lower-case letters are accepted, and the two that are not among A, C, G and T here, u and x,
    // both come back as a dash.
    EXPECT_EQ(ampliko::CodesToLetters(p.ClippingRecord[0].cs_sequence), "ACGT--");
    EXPECT_EQ(p.ClippingRecord[1].cs_name, "");

    p.ClippingRecord.clear();
    ampliko::SaveVectorPrimerDB(p);
    // An empty list still writes the root element, with the closing tag straight after the opening
    // one.
    EXPECT_TRUE(ReadFile(folder + "VectorPrimerDatabase.xml")
                    .ends_with("<clippingrecordset application=\"Ampliko\" version=\"1.0\">\r\n</clippingrecordset>\r\n"));
    TAssemblyProject empty(nullptr, folder);
    ampliko::ReadCreateVectorPrimerDB(empty);
    EXPECT_TRUE(empty.ClippingRecord.empty());
}

TEST(VectorPrimerDatabase, DamagedFileIsKeptAndReported) {
    TTempDir dir;
    const std::string folder = dir.File("d/");
    std::filesystem::create_directories(folder);
    // The text breaks off inside a start tag, so it is not well-formed XML.
    const std::string damaged = "<?xml version=\"1.0\"?><clippingrecordset><clippingrecord name=\"mine\"";
    dir.Write("d/VectorPrimerDatabase.xml", damaged);
    TRecordingHost host;
    TAssemblyProject p(&host, folder);
    ampliko::ReadCreateVectorPrimerDB(p);
    // A damaged file does not count as a missing one: the list stays empty instead of getting the
    // standard records.
    EXPECT_TRUE(p.ClippingRecord.empty());
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_NE(host.Messages[0].find(folder + "VectorPrimerDatabase.xml: The primer/vector database could not be read"),
              std::string::npos);
    std::string backup;
    // The end of the backup's name is not known beforehand, so the folder is searched by prefix.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().starts_with("VectorPrimerDatabase.xml.damaged-")) backup = e.path().string();
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(ReadFile(backup), damaged);
    EXPECT_NE(host.Messages[0].find(backup), std::string::npos) << "the message tells where the records are";
    // This save goes to the usual file name with an empty list, which would have cost the user the
    // old records had they not been moved or copied aside.
    ampliko::SaveVectorPrimerDB(p);
    EXPECT_EQ(ReadFile(backup), damaged) << "saving does not touch the kept file";

    // A second damaged file within the same second gets a name of its own.
    dir.Write("d/VectorPrimerDatabase.xml", "<second");
    TAssemblyProject q(&host, folder);
    ampliko::ReadCreateVectorPrimerDB(q);
    size_t backups = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        backups += e.path().filename().string().starts_with("VectorPrimerDatabase.xml.damaged-");
    // Both damaged texts are kept, and the check below shows that the second did not overwrite the
    // first.
    EXPECT_EQ(backups, 2u);
    EXPECT_EQ(ReadFile(backup), damaged);
}
