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
    const std::map<std::string, int64_t> sizes = {{"https://host/rel/bin/sub/tool.dll", 700},
                                                  {"https://host/rel/notes.txt", 300}};
    const TUpdateInfo info = ReadUpdateDocument(
        R"(<update><Release version="1.2.0.0" info="First line[BR]second[br]third"/>
           <baseurl path="https://host/rel/"/>
           <group><FILE name="/bin/sub/tool.dll" destdir="[ApplicationPath]/plugins/"/></group>
           <file name="notes.txt"/><file destdir="[applicationpath]"/></update>)",
        [&](const std::string& address) { return sizes.count(address) ? sizes.at(address) : 0; });
    EXPECT_EQ(info.Version, "1.2.0.0");
    EXPECT_EQ(info.Info, "First line\nsecond\nthird");
    EXPECT_EQ(info.BasePath, "https://host/rel");
    ASSERT_EQ(info.Files.size(), 2u) << "a file without a name is ignored";
    EXPECT_EQ(info.Files[0].filename, "bin/sub/tool.dll");
    EXPECT_EQ(info.Files[1].destdir, "[applicationdatapath]") << "no destdir: the data folder";
    EXPECT_EQ(info.DownloadSize, 1000);
    EXPECT_TRUE(ReadUpdateDocument("<update><release version=", nullptr).Version.empty()) << "unreadable: nothing";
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
        const auto to = DestinationOf({c.Name, c.Destdir, 0}, program, data);
        EXPECT_EQ(to.value_or(""), c.Expected) << c.Name << " into " << c.Destdir;
    }
}

// Signatures made by the minisign tool, in both of its forms, hold; any change to the file,
// the trusted comment or the key is refused.
TEST(UpdateRules, MinisignSignatures) {
    if (std::system("command -v minisign >/dev/null 2>&1") != 0) GTEST_SKIP() << "minisign is not installed";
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
    }
    EXPECT_FALSE(ReadMinisignPublicKey("untrusted comment: x\nAAAA"));
}
