#include "support/TestSupport.h"
#include "updater/NB_Signature.h"
#include "updater/NB_UpdateRules.h"

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace ampliko;
using testsupport::TTempDir;

TEST(UpdateRules, VersionsAddressesAndSizes) {
    struct TVersions {
        const char *Remote, *Local;
        bool Newer;
    };
    for (const TVersions& v : {TVersions{"1.0.3.0", "1.0.2.345", true},
                               {"1.0.2.345", "1.0.2.345", false},
                               {"1.0.1.999", "1.0.2.0", false},
                               {"0.1.0.2", "0.1.0", true},
                               {"0.1.0.0", "0.1.0", false},
                               {"0.1", "0.1.0.1", false},
                               {"1.x.0", "0.1.0", false},
                               {"", "0.1.0", false}})
        EXPECT_EQ(IsNewerVersion(v.Remote, v.Local), v.Newer) << v.Remote << " against " << v.Local;

    EXPECT_EQ(EncodeUpdateUrl("https://host/a file.zip"), "https://host/a%20file.zip");
    EXPECT_EQ(EncodeUpdateUrl("https://host/a%20b_c"), "https://host/a%20b_c") << "already encoded";
    EXPECT_EQ(EncodeUpdateUrl("https://host/x_y+z"), "https://host/x%5Fy%2Bz");
    EXPECT_EQ(ForceHttps("http://host/http:/x"), "https://host/https:/x");
    EXPECT_EQ(UpdateDocumentPath("/opt/Ampliko/bin/ampliko"), "/download/update/ampliko.xml");
    EXPECT_EQ(UpdateDocumentPath("Ampliko.exe"), "/download/update/ampliko.xml");
    EXPECT_EQ(DownloadSizeText(100000), "Download size: 100.0 kb");
    EXPECT_EQ(DownloadSizeText(100001), "Download size: 0.1 Mb");
}

TEST(UpdateRules, DocumentWalk) {
    const std::string hash(64, 'a');
    const TUpdateInfo info = ReadUpdateDocument(
        R"(<update><Release version="1.2.0.0" info="First line[BR]second[br]third"/>
           <baseurl path="https://host/rel/"/>
           <group><FILE name="/bin/sub/tool.dll" destdir="[ApplicationPath]/plugins/" size="700" sha256=")" +
        hash +
        R"(" minisig="/bin/sub/tool.dll.minisig"/></group>
           <file name="notes.txt" size="300" SHA256=")" +
        hash + R"(" sha256=")" + std::string(64, 'B') + R"("/><file destdir="[applicationpath]"/></update>)");
    EXPECT_EQ(info.Problem, "");
    EXPECT_EQ(info.Version, "1.2.0.0");
    EXPECT_EQ(info.Info, "First line\nsecond\nthird");
    EXPECT_EQ(info.BasePath, "https://host/rel");
    ASSERT_EQ(info.Files.size(), 2u) << "a file without a name is ignored";
    EXPECT_EQ(info.Files[0].filename, "bin/sub/tool.dll");
    EXPECT_EQ(info.Files[0].minisig, "bin/sub/tool.dll.minisig");
    EXPECT_EQ(info.Files[1].destdir, "[applicationdatapath]") << "no destdir: the data folder";
    EXPECT_EQ(info.Files[1].sha256, std::string(64, 'b'));
    EXPECT_EQ(info.DownloadSize, 1000);
    EXPECT_TRUE(ReadUpdateDocument("<update><release version=").Version.empty()) << "unreadable: nothing";
}

// What the signed document says is still checked: every file has a size and a hash within the
// limits, the release is not too large, and its version is newer than ours.
TEST(UpdateRules, ReleasesThatAreRefused) {
    const std::string hash = " sha256=\"" + std::string(64, '0') + "\"";
    auto release = [&](const std::string& version, const std::string& files) {
        return ReadUpdateDocument("<update><release version=\"" + version + "\"/><baseurl path=\"https://h\"/>" + files +
                                  "</update>");
    };
    std::string many;
    for (size_t k = 0; k <= kMaxReleaseFiles; ++k) many += "<file name=\"f" + std::to_string(k) + "\" size=\"1\"" + hash + "/>";
    std::string large;
    for (int k = 0; k < 5; ++k) large += "<file name=\"f" + std::to_string(k) + "\" size=\"1073741824\"" + hash + "/>";
    struct TCase {
        TUpdateInfo Info;
        const char* Expected; // part of the problem; empty: offered
    };
    const TCase cases[] = {
        {release("9.0", "<file name=\"a\" size=\"5\"" + hash + "/>"), ""},
        {release("0.0.1", "<file name=\"a\" size=\"5\"" + hash + "/>"), "is not newer than this program's 0.1.0.1"},
        {release("0.1.0.1", ""), "is not newer"},
        {release("9.0", ""), "the release lists no files"},
        {release("9.0", "<file name=\"a\" size=\"5\"/>"), "a: no SHA-256"},
        {release("9.0", "<file name=\"a\"" + hash + "/>"), "a: no size"},
        {release("9.0", "<file name=\"a\" size=\"9007199254740993\"" + hash + "/>"), "a: no size, or a size above"},
        {release("9.0", "<file name=\"a\" size=\"-5\"" + hash + "/>"), "a: no size"},
        {release("9.0", many), "more than 1000 files"},
        {release("9.0", large), "larger than"},
    };
    for (const TCase& c : cases) {
        const std::string problem = ReleaseProblem(c.Info, "0.1.0.1");
        if (*c.Expected == 0)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.Expected), std::string::npos) << problem;
    }
    EXPECT_EQ(DownloadSizeText(-1), "Download size: 0.0 kb");
}

// Files go into the program or the data folder only: placeholders, "..", and symbolic links
// that lead out are all checked on the resolved path.
TEST(UpdateRules, DestinationsStayInsideTheirFolders) {
    TTempDir dir;
    const std::string program = dir.File("program"), data = dir.File("data"), outside = dir.File("outside");
    for (const std::string& folder : {program, data, outside}) std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(outside, data + "/link");
    struct TCase {
        const char *Name, *Destdir;
        std::string Expected; // empty: skipped
    };
    const TCase cases[] = {
        {"bin/sub/tool.dll", "[applicationpath]/plugins/", program + "/plugins/tool.dll"},
        {"notes.txt", "[APPLICATIONDATAPATH]", data + "/notes.txt"},
        {"evil.sh", "[applicationdatapath]/../outside", ""},
        {"evil.sh", "[applicationdatapath]/link", ""},
        {"evil.sh", "/etc", ""},
        {"dir/", "[applicationpath]", ""},
        {"..", "[applicationpath]", ""},
    };
    for (const TCase& c : cases) {
        const auto to = DestinationOf({c.Name, c.Destdir, 0, {}, {}}, program, data);
        EXPECT_EQ(to.value_or(""), c.Expected) << c.Name << " into " << c.Destdir;
    }
}

// Signatures made by the minisign tool, in both of its forms, hold; any change to the file,
// the trusted comment or the key is refused.
TEST(UpdateRules, MinisignSignatures) {
    REQUIRE_TOOL("minisign");
    TTempDir dir;
    const std::string pub = dir.File("key.pub"), sec = dir.File("key.sec"), file = dir.Write("ampliko", "program bytes\n");
    ASSERT_EQ(std::system(("minisign -G -W -p '" + pub + "' -s '" + sec + "' >/dev/null").c_str()), 0);
    const auto key = ReadMinisignPublicKey(testsupport::ReadFile(pub));
    ASSERT_TRUE(key);
    for (const char* form : {"", "-l"}) {
        SCOPED_TRACE(*form ? "legacy" : "prehashed");
        ASSERT_EQ(std::system(("minisign -S " + std::string(form) + " -s '" + sec + "' -m '" + file + "' >/dev/null").c_str()),
                  0);
        const std::string signature = testsupport::ReadFile(file + ".minisig");
        EXPECT_TRUE(VerifyMinisign(*key, "program bytes\n", signature));
        EXPECT_FALSE(VerifyMinisign(*key, "program bytes!\n", signature));
        std::string comment = signature;
        comment.replace(comment.find("\ntrusted comment: ") + 18, 1, "X");
        EXPECT_FALSE(VerifyMinisign(*key, "program bytes\n", comment));
        TMinisignKey other = *key;
        other.PublicKey[0] ^= 1;
        EXPECT_FALSE(VerifyMinisign(other, "program bytes\n", signature));
        EXPECT_FALSE(VerifyMinisign(*key, "program bytes\n", "not a signature"));
        EXPECT_TRUE(VerifyMinisignFile(*key, file, signature));
        EXPECT_FALSE(VerifyMinisignFile(*key, file + ".minisig", signature));
    }
    EXPECT_FALSE(ReadMinisignPublicKey("untrusted comment: x\nAAAA"));
    EXPECT_EQ(Sha256OfFile(file), "d4b2e216c15f7af0aefd5f3378c76af553cd354740baf94cdafdf68d51549fb3");
    EXPECT_EQ(Sha256OfFile(dir.File("missing")), "");
}
