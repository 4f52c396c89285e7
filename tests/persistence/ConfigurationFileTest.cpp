/*
 * Saves and loads the XML configuration in temporary folders and checks both the text of the file
 * and the values that come back. The settings are spread over a TAssemblyProject and a
 * TProgramPreferences, which go through every read and save as a pair. The data folder given to
 * the project decides where the file lies, unless the read is handed a path of its own. Where a
 * test saves, it has read first, as a run of the program would. A file that cannot be parsed must
 * end in a message to the host, default colours and a kept copy of the damaged text.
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
        TAssemblyProject p(nullptr, data);
        TProgramPreferences program;
        // Nothing has been saved in this folder yet, so the read has to cope with a missing file
        // and leave the defaults in place.
        ampliko::ReadXMLConfigFile(p, program);
        // Colours hold red in the lowest byte: 255 is 0x0000FF, 49152 is 0x00C000 and 16711935 is
        // 0xFF00FF, red and blue together.
        EXPECT_EQ(p.BaseColors[1], 255) << "T red";
        EXPECT_EQ(p.BaseColors[8], 49152) << "A green";
        EXPECT_EQ(p.BaseColors[5], 16711935) << "ambiguities magenta";
        p.BaseColors[8] = 0x123456;
        p.BaseColors[5] = 7; // not one of the four: not kept
        p.QualityConsensusMargin = 12;
        p.SecondaryPeakRatio = 0.4;
        program.ContigEditorListWidth = 260;
        program.ContigEditorSize = {1200, 600};
        program.ContigEditorShowsQuality = true;
        program.UpdateServer = "https://updates.example";
        program.UpdateKeyFile = "/k & k.pub";
        program.CheckForUpdatesAtStartup = false;
        p.ConsensusEnds = {TConsensusEndsKind::Quality, 30};
        // Adds p0 to p8 and then p0 a second time. With the plate added last, the list runs plate,
        // p0, p8 down to p3, which makes eight; p2 and p1 fall off the end.
        for (int k = 0; k < 10; ++k)
            ampliko::RememberRecentProject(program.RecentProjects, "/plates/p" + std::to_string(k % 9) + ".ampliko");
        ampliko::RememberRecentProject(program.RecentProjects, "/pl\xc3\xa4te/\xe6\xa0\xb7.ampliko"); // beyond Latin-1 too
        ampliko::SaveXMLConfigFile(p, program);
    }
    // The file is compared as raw bytes, line ends included. 0x123456 appears as decimal 1193046
    // and 0.4 with two decimals; the UTF-8 path turns into one byte 0xE4 for its first special
    // letter and the reference &#26679; (U+6837) for the one Latin-1 lacks.
    const std::string text = ReadFile(data + "Ampliko Configuration.xml");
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
    // New objects on the same folder: whatever they hold after the read can only be a default or
    // come from the file.
    TAssemblyProject again(nullptr, data);
    TProgramPreferences programAgain;
    ampliko::ReadXMLConfigFile(again, programAgain);
    EXPECT_EQ(again.BaseColors[8], 0x123456);
    EXPECT_EQ(again.QualityConsensusMargin, 12);
    EXPECT_EQ(again.SecondaryPeakRatio, 0.4);
    EXPECT_EQ(programAgain.ContigEditorListWidth, 260);
    EXPECT_EQ(programAgain.ContigEditorSize, (TWindowSize{1200, 600}));
    EXPECT_TRUE(programAgain.ContigEditorShowsQuality);
    EXPECT_EQ(programAgain.SequenceViewerSize, TWindowSize{}) << "none remembered: the default size";
    EXPECT_EQ(programAgain.UpdateServer, "https://updates.example");
    EXPECT_EQ(programAgain.UpdateKeyFile, "/k & k.pub");
    EXPECT_FALSE(programAgain.CheckForUpdatesAtStartup);
    EXPECT_EQ(again.ConsensusEnds, (TConsensusEnds{TConsensusEndsKind::Quality, 30}));
    EXPECT_EQ(again.BaseColors[5], 16711935);
    // The newest first, each once, at most eight.
    EXPECT_EQ(programAgain.RecentProjects,
              (std::vector<std::string>{"/pl\xc3\xa4te/\xe6\xa0\xb7.ampliko", "/plates/p0.ampliko", "/plates/p8.ampliko",
                                        "/plates/p7.ampliko", "/plates/p6.ampliko", "/plates/p5.ampliko", "/plates/p4.ampliko",
                                        "/plates/p3.ampliko"}));
}

TEST(ConfigurationFile, NamesInAnyCaseAndUnknownNames) {
    TTempDir dir;
    const std::string file = dir.Write("c.xml", "<configuration><Color name=\"COLOR_A\" value=\"5\"/><color name=\"color_x\" "
                                                "value=\"9\"/><color name=\"color_t\"/></configuration>");
    TAssemblyProject p(nullptr, dir.File("data"));
    TProgramPreferences program;
    ampliko::ReadXMLConfigFile(p, program, file);
    EXPECT_EQ(p.BaseColors[8], 5);
    EXPECT_EQ(p.BaseColors[1], 0) << "a missing value reads as 0";
    // The file does not mention color_c, so index 4 keeps its default, unlike color_t, whose
    // element is there without a value.
    EXPECT_EQ(p.BaseColors[4], 16711680);
}

// A damaged configuration is set aside before the one written at shut-down can replace it.
TEST(ConfigurationFile, DamagedFileIsKeptAndReported) {
    TTempDir dir;
    const std::string data = dir.File("data/");
    TRecordingHost host;
    TAssemblyProject p(&host, data);
    dir.Write("data/Ampliko Configuration.xml", "<configuration><color");
    TProgramPreferences program;
    // The text breaks off inside a tag, yet the read returns normally: the failure reaches the
    // host as one message and is not thrown.
    ampliko::ReadXMLConfigFile(p, program);
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_NE(host.Messages[0].find("The configuration could not be read"), std::string::npos) << host.Messages[0];
    EXPECT_EQ(p.BaseColors[8], 49152) << "the default colours";
    // The save writes to the name the damaged file had, so the copy must exist by now or its text
    // would be lost.
    ampliko::SaveXMLConfigFile(p, program);
    size_t backups = 0;
    // The end of the copy's name varies, so the search goes by its prefix. Exactly one match also
    // shows that the save made no further copy.
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.path().filename().string().starts_with("Ampliko Configuration.xml.damaged-")) {
            ++backups;
            EXPECT_EQ(ReadFile(e.path().string()), "<configuration><color");
        }
    EXPECT_EQ(backups, 1u);
}
