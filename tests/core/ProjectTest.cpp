/*
 * Exercises TAssemblyProject and the helpers around it on small hand-built reads and, for the
 * folder test, on a temporary directory. Most tests make their own project, push reads built by
 * MakeSample, make a few calls and then look at the project's public fields, so they share no
 * state and can run in any order. The last test differs: it redirects the home and base directory
 * variables for its whole scope, and its stages build on the disk state the earlier ones left, so
 * their order matters.
 */
#include "core/NB_Project.h"
#include "core/NB_SeqUtils.h"
#include "core/NB_TestDataSet.h"
#include "support/TestSupport.h"

using namespace ampliko;

using testsupport::Seq;

namespace {
// Trims count bases from 1 and include both ends, so the whole read is 1 to its size: for ACGT, 1
// and 4. The argument holds packed base codes as made by Seq, one byte per column, not plain
// letters.
TSample MakeSample(const std::string& seqBytes, bool reverse = false) {
    TSample s;
    s.SSSeq = seqBytes;
    s.IsReverseComplementary = reverse;
    s.LeftTrim = 1;
    s.RightTrim = static_cast<uint32_t>(seqBytes.size());
    return s;
}
} // namespace

TEST(Project, DefaultsClearAndCounts) {
    TAssemblyProject p(nullptr, "/tmp/ampliko-none/");
    EXPECT_EQ(p.ProjectName, "New Ampliko Project");
    EXPECT_EQ(p.MinOverlap, 80u);
    EXPECT_EQ(p.MatrixSize, 8);
    EXPECT_EQ(p.QualityScoreClippingType, TQualityScoreForm::Absolute);
    EXPECT_EQ(p.GetNumberOfAssembledSequences(), 0u);

    p.MinOverlap = 33;
    p.ClippingRecord.assign(1, {});
    p.ProjectName = "x";
    p.AddProjectCommentLine("a");
    p.Sample.push_back(MakeSample(Seq("ACGT")));
    // The second read keeps its default ContigID, so the expected count of 1 shows that reads
    // outside a contig are not counted as assembled.
    p.Sample.back().ContigID = 1;
    p.Sample.push_back(MakeSample(Seq("ACGT")));
    p.Contig.push_back({});
    EXPECT_EQ(p.GetNumberOfAssembledSequences(), 1u);
    p.Clear();
    EXPECT_EQ(p.ProjectName, "New Ampliko Project");
    EXPECT_TRUE(p.Sample.empty() && p.Contig.empty() && p.ProjectComments.empty());
    // Clear separates content from settings: reads, contigs, comments and the name go back to
    // their defaults, while the overlap and the clipping records set above survive.
    EXPECT_EQ(p.MinOverlap, 33u);
    EXPECT_EQ(p.ClippingRecord.size(), 1u);
}

TEST(Project, CommentLinesEachStartWithALineBreak) {
    TAssemblyProject p;
    for (auto line : {"one", "two", "three"}) p.AddProjectCommentLine(line);
    EXPECT_EQ(p.ProjectComments, "\r\none\r\ntwo\r\nthree");
}

TEST(Project, ValidateTrimValuesClampsToTheSequence) {
    TAssemblyProject p;
    p.Sample.push_back(MakeSample(Seq(std::string(100, 'A'))));
    p.Sample[0].LeftTrim = 120;
    p.Sample[0].RightTrim = 300;
    p.Sample.push_back(MakeSample(Seq("ACGT")));
    p.Sample[1].LeftTrim = 2;
    p.Sample[1].RightTrim = 3;
    p.ValidateTrimValues();
    // A left trim past the end falls to 0 rather than to the last base, while the right trim is
    // cut back to the length: 120 and 300 on 100 bases give 0 and 100. Values already inside the
    // read, such as 2 and 3 of 4, stay untouched.
    EXPECT_EQ(p.Sample[0].LeftTrim, 0u);
    EXPECT_EQ(p.Sample[0].RightTrim, 100u);
    EXPECT_EQ(p.Sample[1].LeftTrim, 2u);
    EXPECT_EQ(p.Sample[1].RightTrim, 3u);
}

// Every follower hears each change once; one that leaves while being told (a window closing)
// hears no more, and the others still do.
TEST(Project, ChangesReachEveryFollower) {
    TAssemblyProject p;
    p.SetProjectHasBeenChanged(); // nobody follows: nothing happens
    std::vector<unsigned> first, second;
    int secondId = 0;
    p.Observers.Subscribe([&](const ampliko::TProjectChange& c) {
        first.push_back(c.What);
        // The id is captured by reference because it is assigned only after this follower has been
        // subscribed. The second notification runs this line again with an id that has already
        // left, so unsubscribing twice must do no harm.
        p.Observers.Unsubscribe(secondId);
    });
    secondId = p.Observers.Subscribe([&](const ampliko::TProjectChange& c) { second.push_back(c.What); });
    p.SetProjectHasBeenChanged({ampliko::chTrims});
    // Called without an argument, the change counts as chEverything, which is why the first
    // follower's list ends with it.
    p.SetProjectHasBeenChanged();
    EXPECT_EQ(first, (std::vector<unsigned>{ampliko::chTrims, ampliko::chEverything}));
    EXPECT_TRUE(second.empty()) << "left before its turn";
}

TEST(Project, IndexMapsCompose) {
    using ampliko::TIndexMap;
    // An empty map stands for "nothing moved" and -1 for "gone". In the last row, index 0 goes to
    // 2 and then to 0, index 1 goes to 0 and then to -1, and index 2 goes to 1 and stays 1, giving
    // {0, -1, 1}. An index lost in the first map stays lost whatever the second one says.
    const struct {
        TIndexMap first, second, both;
    } cases[] = {
        {{}, {}, {}},
        {{-1, 0, 1}, {}, {-1, 0, 1}},
        {{}, {1, 0}, {1, 0}},
        {{-1, 0, 1}, {0, -1}, {-1, 0, -1}},
        {{2, 0, 1}, {-1, 1, 0}, {0, -1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(ampliko::ComposeMaps(c.first, c.second), c.both);
    EXPECT_EQ(ampliko::MappedIndex({}, 4), 4);
    // Only an empty map passes an index through; one beyond the end of a filled map counts as
    // gone.
    EXPECT_EQ(ampliko::MappedIndex({1}, 4), -1);
}

// Stored positions (gaps included, current orientation) become gap-free source positions.
TEST(Project, AddChangeAnnotationConvertsPositions) {
    TAssemblyProject p;
    // A C - G T - A A : byte 0 is an inserted gap column; 0x20 is a base typed into a gap.
    std::string seq = Seq("AC") + std::string(1, '\0') + Seq("GT") + std::string(1, '\x20') + Seq("AA");
    p.Sample.push_back(MakeSample(seq));
    p.Sample.push_back(MakeSample(seq, true));

    struct Case {
        int sample, pos, length;
        int32_t wantPos, wantLength;
    };
    // Six of the eight columns are source bases; the gap and the typed-in base do not count.
    // Forward, the start is one more than the source bases before it, so column 4 becomes 3. In
    // the reverse read the count runs from the right: A and C in columns 1 to 3 are source bases 6
    // and 5, so the annotation starts at the smaller, 5, with length 2.
    for (const Case& c : {Case{0, 4, 2, 3, 2},    // G T after one gap
                          Case{0, 2, 5, 2, 3},    // C - G T + : two non-source inside
                          Case{1, 7, 2, 1, 2},    // last two stored = first two of the source
                          Case{1, 1, 3, 5, 2}}) { // A C - (reverse)
        // The cases share one caption, and an annotation with a known caption is replaced, so
        // without clearing, a leftover from the case before could pass for this one's result.
        p.Sample[c.sample].Annotation.clear();
        p.AddChangeAnnotation(c.sample, c.pos, c.length, "cap", "comment", 238);
        ASSERT_EQ(p.Sample[c.sample].Annotation.size(), 1u) << c.pos;
        const TAnnotation& a = p.Sample[c.sample].Annotation[0];
        EXPECT_EQ(a.Pos, c.wantPos) << c.sample << "/" << c.pos;
        EXPECT_EQ(a.Length, c.wantLength) << c.sample << "/" << c.pos;
        EXPECT_EQ(a.Color, 238);
        EXPECT_EQ(a.Comment, "comment");
    }
}

TEST(Project, AddChangeAnnotationAddsReplacesAndRemovesByCaption) {
    TAssemblyProject p;
    p.Sample.push_back(MakeSample(Seq("ACGTACGTAC")));
    auto& ann = p.Sample[0].Annotation;
    p.AddChangeAnnotation(0, 1, 0, "Left", "", 1);
    EXPECT_TRUE(ann.empty()) << "no new annotation without length";
    p.AddChangeAnnotation(0, 1, 3, "Left", "", 1);
    p.AddChangeAnnotation(0, 8, 2, "Right", "", 1);
    // A known caption is overwritten in place: Left keeps index 0 ahead of Right and takes the new
    // length and comment, and no third entry appears.
    p.AddChangeAnnotation(0, 1, 5, "Left", "again", 2);
    ASSERT_EQ(ann.size(), 2u);
    EXPECT_EQ(ann[0].Length, 5);
    EXPECT_EQ(ann[0].Comment, "again");
    // Length 0 removes the annotation with that caption, where above, with none of that name, it
    // did nothing.
    p.AddChangeAnnotation(0, 1, 0, "Left", "", 1);
    ASSERT_EQ(ann.size(), 1u);
    EXPECT_EQ(ann[0].Caption, "Right");
    p.AddChangeAnnotation(0, 1, 2, "right", "", 1);
    EXPECT_EQ(ann.size(), 2u) << "captions compare case-sensitively";
}

TEST(Project, SortAnnotationsByPositionThenLength) {
    TAssemblyProject p;
    p.Sample.push_back(MakeSample(Seq("ACGT")));
    // Position decides first and the shorter length breaks ties: d (1, 3) comes before b (1, 9),
    // then c (5, 1) before a (5, 2).
    p.Sample[0].Annotation = {{5, 2, 0, "a", ""}, {1, 9, 0, "b", ""}, {5, 1, 0, "c", ""}, {1, 3, 0, "d", ""}};
    p.SortAnnotations(0);
    std::string order;
    for (const auto& a : p.Sample[0].Annotation) order += a.Caption;
    EXPECT_EQ(order, "dbca");
}

TEST(Project, TestDataSetHasNineSelectedReads) {
    TAssemblyProject p;
    p.Sample.push_back(MakeSample(Seq("ACGT")));
    CreateTestDataSet(p);
    // The data set is appended: the read already in the project stays at index 0, so the nine new
    // ones are at 1 to 9.
    ASSERT_EQ(p.Sample.size(), 10u);
    const size_t lengths[] = {829, 539, 867, 379, 650, 842, 798, 475, 300};
    for (size_t i = 0; i < 9; ++i) {
        const TSample& s = p.Sample[i + 1];
        EXPECT_EQ(s.Name, "Sequence No. " + std::to_string(i + 1));
        EXPECT_EQ(s.SSSeq.size(), lengths[i]);
        EXPECT_EQ(s.RightTrim, lengths[i]);
        EXPECT_EQ(s.LeftTrim, 1u);
        EXPECT_TRUE(s.IsSelected);
        EXPECT_EQ(s.SrcType, TNone);
        EXPECT_TRUE(s.QualityScores.empty());
        // Both halves of each byte agree, so no base of the test data counts as edited or typed
        // in.
        EXPECT_EQ(SourceNibbles(s.SSSeq), EditNibbles(s.SSSeq));
        EXPECT_EQ(SequenceLetters(s.SSSeq).find_first_not_of("ACGTN"), std::string::npos);
    }
}

// Data and configuration follow the desktop's base directories; the files of the folder used
// before move there once; a named data folder holds everything.
TEST(Project, UserFoldersFollowTheBaseDirectoriesAndMoveOnce) {
    testsupport::TTempDir dir;
    // These objects must be named and live to the end of the test, since the variables hold only
    // as long as they do. The XDG rules tell programs to ignore a relative base directory, so the
    // configuration falls back to .config under HOME.
    const testsupport::TScopedEnv home("HOME", dir.File("home").c_str()), data("XDG_DATA_HOME", dir.File("data").c_str()),
        config("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(DefaultApplicationDataPath(), dir.File("data") + "/ampliko/");
    EXPECT_EQ(DefaultConfigurationPath(), dir.File("home") + "/.config/ampliko/");
    EXPECT_EQ(LegacyApplicationDataPath(), dir.File("home") + "/Documents/Norbrix/ampliko/");

    dir.Write("home/Documents/Norbrix/ampliko/VectorPrimerDatabase.xml",
              "<clippingrecordset><clippingrecord name=\"Mine\" type=\"primer\" sequence=\"ACGT\"/></clippingrecordset>");
    dir.Write("home/Documents/Norbrix/ampliko/Ampliko Configuration.xml", "<configuration/>");
    dir.Write("home/Documents/Norbrix/ampliko/History/undo-1-x/1.tmp", "step");
    {
        MoveLegacyUserFilesToDefaultFolders(); // as the programs do before they make the project
        TAssemblyProject p(nullptr, "");
        EXPECT_EQ(p.ApplicationConfigPath, dir.File("home") + "/.config/ampliko/");
    }
    // The user's own database moved whole, where the project reads it.
    EXPECT_NE(testsupport::ReadFile(dir.File("data/ampliko/VectorPrimerDatabase.xml")).find("name=\"Mine\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.File("data/ampliko/History/undo-1-x/1.tmp")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("home/.config/ampliko/Ampliko Configuration.xml")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("home/Documents/Norbrix/ampliko")));
    // Once only: a legacy folder that comes back later is left alone.
    dir.Write("home/Documents/Norbrix/ampliko/VectorPrimerDatabase.xml", "<clippingrecordset/>");
    // The mark left in the data folder by the first move stops a second one, so the returned list
    // of moved names is empty and the old folder keeps its file.
    EXPECT_TRUE(MoveLegacyUserFilesToDefaultFolders().empty());
    EXPECT_TRUE(std::filesystem::exists(dir.File("home/Documents/Norbrix/ampliko/VectorPrimerDatabase.xml")));

    // A move cut short after its first file goes on at the next start; links stay where they are.
    std::filesystem::remove_all(dir.File("home"));
    // Removing the data folder also removes the mark; with it in place, the move below would not
    // start.
    std::filesystem::remove_all(dir.File("data"));
    // The database is already in its new place while the configuration is still in the old one, as
    // after an interrupted move.
    dir.Write("data/ampliko/VectorPrimerDatabase.xml", "<clippingrecordset/>");
    dir.Write("home/Documents/Norbrix/ampliko/Ampliko Configuration.xml", "<configuration/>");
    const std::string secret = dir.Write("elsewhere/secret.txt", "not ours");
    std::filesystem::create_directories(dir.File("home/Documents/Norbrix/ampliko/History"));
    std::filesystem::create_symlink(secret, dir.File("home/Documents/Norbrix/ampliko/History/link"));
    std::filesystem::create_symlink(secret, dir.File("home/Documents/Norbrix/ampliko/VectorPrimerDatabase.xml"));
    const std::vector<std::string> moved =
        MoveLegacyUserFiles(LegacyApplicationDataPath(), DefaultApplicationDataPath(), DefaultConfigurationPath());
    // The linked database is not in this list: its name is already taken in the new folder, and
    // the file there keeps its content, as checked below.
    EXPECT_EQ(moved, (std::vector<std::string>{"History", "Ampliko Configuration.xml"}));
    EXPECT_TRUE(std::filesystem::exists(dir.File("home/.config/ampliko/Ampliko Configuration.xml")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("data/ampliko/History/link"))) << "moved as a link, not followed";
    EXPECT_EQ(testsupport::ReadFile(dir.File("data/ampliko/VectorPrimerDatabase.xml")), "<clippingrecordset/>");
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string("data/ampliko/") + kLegacyFilesMovedMark)));

    TAssemblyProject named(nullptr, "/some/dir");
    EXPECT_EQ(named.ApplicationDataPath, "/some/dir/");
    // A named folder serves for data and configuration alike, with the missing final slash added.
    EXPECT_EQ(named.ApplicationConfigPath, "/some/dir/");
}
