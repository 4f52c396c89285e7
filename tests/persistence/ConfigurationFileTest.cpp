/*
 * Checks that settings held in a project's fields pass through the configuration file and back,
 * and what a reader gets when the file is absent, incomplete or broken. Both functions use the
 * file in the project's data folder unless a path is given. The usual course is to read first,
 * which fills in the defaults, then change fields, save, and read into a second project over the
 * same folder. Messages for the user go to the project's host, which a test replaces by a
 * recorder.
 */
#include "core/NB_Errors.h"
#include "core/NB_Project.h"
#include "persistence/NB_ConfigurationFile.h"
#include "support/TestSupport.h"

#include <filesystem>

using testsupport::ReadFile;
using testsupport::TRecordingHost;
using testsupport::TTempDir;

TEST(ConfigurationFile, ColoursSurviveARestart) {
    TTempDir dir;
    const std::string data = dir.File("data/");
    {
        // The block ends this project before the second one reads, so the file is the only thing
        // that can carry a value across.
        TAssemblyProject p(nullptr, data);
        // No file exists yet, so this yields the defaults checked next. Red is the lowest byte of
        // a colour: 255 is pure red, 49152 (0xC000) green and 16711935 (0xFF00FF) magenta.
        ampliko::ReadXMLConfigFile(p);
        EXPECT_EQ(p.BaseColors[1], 255) << "T red";
        EXPECT_EQ(p.BaseColors[8], 49152) << "A green";
        EXPECT_EQ(p.BaseColors[5], 16711935) << "ambiguities magenta";
        p.BaseColors[8] = 0x123456;
        p.BaseColors[5] = 7; // not one of the four: not kept
        p.QualityConsensusMargin = 12;
        p.SecondaryPeakRatio = 0.4;
        p.ContigEditorListWidth = 260;
        p.ContigEditorSize = {1200, 600};
        p.ContigEditorShowsQuality = true;
        p.UpdateServer = "https://updates.example";
        p.UpdateKeyFile = "/k & k.pub";
        p.CheckForUpdatesAtStartup = false;
        p.ConsensusEnds = {TConsensusEndsKind::Quality, 30};
        // The ten calls name p0 to p8 and then p0 again, which moves to the front instead of
        // appearing twice. The path added afterwards comes before it, and the limit of eight drops
        // p2 and p1, so p3 is the oldest left.
        for (int k = 0; k < 10; ++k)
            ampliko::RememberRecentProject(p.RecentProjects, "/plates/p" + std::to_string(k % 9) + ".ampliko");
        ampliko::RememberRecentProject(p.RecentProjects, "/pl\xc3\xa4te/\xe6\xa0\xb7.ampliko"); // beyond Latin-1 too
        ampliko::SaveXMLConfigFile(p);
    }
    const std::string text = ReadFile(data + "Ampliko Configuration.xml");
    // The exact text is compared, line ends included. 1193046 is 0x123456 in decimal. The file is
    // in Latin-1: ä is the single byte E4, and the character U+6837, which Latin-1 lacks, becomes
    // the decimal reference 26679.
    EXPECT_NE(text.find("<configuration application=\"Ampliko\" version=\"1.0\">\r\n"
                        "<color name=\"color_a\" value=\"1193046\" />\r\n<color name=\"color_c\" value=\"16711680\" />\r\n"
                        "<color name=\"color_g\" value=\"0\" />\r\n<color name=\"color_t\" value=\"255\" />\r\n"
                        "<qualityconsensus margin=\"12\" />\r\n<secondarypeaks ratio=\"0.40\" />\r\n<consensusends "
                        "value=\"quality:30\" />\r\n"
                        "<contigeditor listwidth=\"260\" width=\"1200\" height=\"600\" quality=\"1\" />\r\n"
                        "<sequenceviewer />\r\n"
                        "<input maxexpansion=\"100\" maxsize=\"68719476736\" />\r\n"
                        "<update server=\"https://updates.example\" ca=\"\" key=\"/k &amp; k.pub\" atstartup=\"0\" />\r\n"
                        "<recentproject file=\"/pl\xe4te/&#26679;.ampliko\" />\r\n"),
              std::string::npos);
    TAssemblyProject again(nullptr, data);
    ampliko::ReadXMLConfigFile(again);
    EXPECT_EQ(again.BaseColors[8], 0x123456);
    EXPECT_EQ(again.QualityConsensusMargin, 12);
    EXPECT_EQ(again.SecondaryPeakRatio, 0.4);
    EXPECT_EQ(again.ContigEditorListWidth, 260);
    EXPECT_EQ(again.ContigEditorSize, (TWindowSize{1200, 600}));
    EXPECT_TRUE(again.ContigEditorShowsQuality);
    EXPECT_EQ(again.SequenceViewerSize, TWindowSize{}) << "none remembered: the default size";
    EXPECT_EQ(again.UpdateServer, "https://updates.example");
    EXPECT_EQ(again.UpdateKeyFile, "/k & k.pub");
    EXPECT_FALSE(again.CheckForUpdatesAtStartup);
    EXPECT_EQ(again.ConsensusEnds, (TConsensusEnds{TConsensusEndsKind::Quality, 30}));
    // The 7 set before saving was never written, so the default is back.
    EXPECT_EQ(again.BaseColors[5], 16711935);
    // The newest first, each once, at most eight.
    EXPECT_EQ(again.RecentProjects, (std::vector<std::string>{"/pl\xc3\xa4te/\xe6\xa0\xb7.ampliko", "/plates/p0.ampliko",
                                                              "/plates/p8.ampliko", "/plates/p7.ampliko", "/plates/p6.ampliko",
                                                              "/plates/p5.ampliko", "/plates/p4.ampliko", "/plates/p3.ampliko"}));
}

TEST(ConfigurationFile, NamesInAnyCaseAndUnknownNames) {
    TTempDir dir;
    // Three entries, one rule each: element and colour names match in any case, an unknown colour
    // is passed over, and a known one may lack its value.
    const std::string file = dir.Write("c.xml", "<configuration><Color name=\"COLOR_A\" value=\"5\"/><color name=\"color_x\" "
                                                "value=\"9\"/><color name=\"color_t\"/></configuration>");
    TAssemblyProject p(nullptr, dir.File("data"));
    ampliko::ReadXMLConfigFile(p, file);
    EXPECT_EQ(p.BaseColors[8], 5);
    EXPECT_EQ(p.BaseColors[1], 0) << "a missing value reads as 0";
    // C is not mentioned in the file and keeps its default, unlike T above, which is named without
    // a value and becomes 0.
    EXPECT_EQ(p.BaseColors[4], 16711680);
}

// A damaged configuration is set aside before the one written at shut-down can replace it.
TEST(ConfigurationFile, DamagedFileIsKeptAndReported) {
    TTempDir dir;
    const std::string data = dir.File("data/");
    TRecordingHost host;
    TAssemblyProject p(&host, data);
    // Breaks off inside a tag, so the file is not well-formed and nothing can be taken from it.
    dir.Write("data/Ampliko Configuration.xml", "<configuration><color");
    ampliko::ReadXMLConfigFile(p);
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_NE(host.Messages[0].find("The configuration could not be read"), std::string::npos) << host.Messages[0];
    EXPECT_EQ(p.BaseColors[8], 49152) << "the default colours";
    // Writes a new file under the ordinary name; the damaged text must survive this under another
    // name.
    ampliko::SaveXMLConfigFile(p);
    size_t backups = 0;
    // The copy is found by the start of its name, since the part after "damaged-" is not fixed.
    // Its contents must be the damaged text, byte for byte.
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.path().filename().string().starts_with("Ampliko Configuration.xml.damaged-")) {
            ++backups;
            EXPECT_EQ(ReadFile(e.path().string()), "<configuration><color");
        }
    EXPECT_EQ(backups, 1u);
}
