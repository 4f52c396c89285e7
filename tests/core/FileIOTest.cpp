/*
 * Checks that a save replaces a file's content while keeping its permissions, owner and symbolic
 * links. The tests use real files in a temporary folder, mostly through WriteFileAtomically, and
 * once through TAtomicFileWriter itself to abandon a save before its commit. A pipe is written in
 * place, and a folder is refused with EFileError.
 */
#include "core/NB_Errors.h"
#include "core/NB_FileIO.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ampliko;

using testsupport::ReadFile;
using testsupport::TTempDir;

namespace fs = std::filesystem;

TEST(AtomicFileWriter, ReplacingKeepsTheFilesRightsAndWritesThroughLinks) {
    TTempDir dir;
    const std::string file = dir.Write("private.xml", "old");
    // New files usually get wider rights than 0600, so a replacement that lost the mode would show
    // below.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    WriteFileAtomically(file, "new");
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    fs::create_directory(dir.File("real"));
    const std::string target = dir.Write("real/project.xml", "old");
    // The link text is relative, so it has to be resolved against the link's own folder, not the
    // working directory.
    fs::create_symlink("real/project.xml", dir.File("link.xml"));
    WriteFileAtomically(dir.File("link.xml"), "through");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.File("link.xml")))) << "the link stays a link";
    EXPECT_EQ(ReadFile(target), "through");

    fs::create_symlink("real/new.xml", dir.File("dangling.xml"));
    WriteFileAtomically(dir.File("dangling.xml"), "made");
    EXPECT_EQ(ReadFile(dir.File("real/new.xml")), "made");
}

// Root saving a user's file leaves it the user's.
TEST(AtomicFileWriter, ReplacingKeepsTheFilesOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TTempDir dir;
    const std::string file = dir.Write("theirs.ampliko", "old");
    // chown takes bare numbers, so no account with these ids has to exist.
    ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
    WriteFileAtomically(file, "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
}

TEST(AtomicFileWriter, APipeIsWrittenDirectly) {
    TTempDir dir;
    const std::string fifo = dir.File("out.fifo");
    // Set up before the write, because opening a FIFO for writing normally blocks until a reader
    // has it open.
    testsupport::TPipeReader reader(fifo);
    WriteFileAtomically(fifo, "to the reader");
    EXPECT_EQ(reader.Wait(), "to the reader");
    EXPECT_TRUE(fs::is_fifo(fifo)) << "not renamed over";
    EXPECT_THROW(WriteFileAtomically(dir.Path.string(), "x"), EFileError) << "a folder";
}

TEST(AtomicFileWriter, TemporariesOfEndedSavesAreRemoved) {
    TTempDir dir;
    const std::string file = dir.Write("p.xml", "old");
    // A process number no running process has (above the kernel's largest).
    const std::string stale = dir.Write("p.xml.ampliko-save-99999999-abcdef", "left by a killed save");
    const std::string live = dir.Write("p.xml.ampliko-save-" + std::to_string(::getpid()) + "-abcdef", "in use");
    const std::string other = dir.Write("q.xml.ampliko-save-99999999-abcdef", "another file's");
    {
        // The inner scope destroys the writer without a commit, before the old content is checked.
        TAtomicFileWriter unfinished(file);
        unfinished.Write("never committed");
    }
    EXPECT_EQ(ReadFile(file), "old");
    WriteFileAtomically(file, "new");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    size_t left = 0;
    // The trailing dot leaves out p.xml itself, so the count would also reveal a temporary left by
    // the abandoned writer or by the finished save.
    for (const auto& e : fs::directory_iterator(dir.Path)) left += e.path().filename().string().starts_with("p.xml.");
    EXPECT_EQ(left, 1u) << "only the live process's temporary";
}
