/*
 * Tests the temporary file against a real folder, by the names and contents left there. The first
 * test takes several writers through commit, commit if absent, and destruction without either. The
 * second fills a folder with names that nearly match the pattern, along with a live writer, and
 * checks what the sweep takes.
 */
#include "Platform/Foundation/WriterTemporaryFile.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace WriterTemporaryFileTestsDetail
{
// A file that cannot be opened reads as empty text.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    struct stat info;
    // lstat looks at the link itself, so a symbolic link counts as present whatever it points to.
    return lstat(path.c_str(), &info) == 0;
}
} // namespace WriterTemporaryFileTestsDetail

TEST(WriterTemporaryFile, ReplacesOrAddsTheTargetOnlyWhenComplete)
{
    using WriterTemporaryFileTestsDetail::Exists;
    using WriterTemporaryFileTestsDetail::ReadText;
    TestTemporaryFolder folder;
    const std::string target = folder.Path("store");
    std::ofstream(target) << "old";

    WriterTemporaryFile writer;
    ASSERT_TRUE(writer.Create(target + ".", ".part"));
    const std::string name = std::filesystem::path(writer.GetPath()).filename().string();
    // The six characters differ each time, so only the length is compared: 6 + 6 + 5 = 17.
    EXPECT_EQ(std::string("store.XXXXXX.part").size(), name.size()) << name;
    EXPECT_EQ(0u, name.find("store.")) << name;
    ASSERT_TRUE(writer.WriteAll("new contents") && writer.Sync());
    EXPECT_EQ("old", ReadText(target)) << "the target keeps its old contents until the commit";
    // Copied first, because a successful Commit clears the writer's path.
    const std::string temporaryPath = writer.GetPath();
    ASSERT_TRUE(writer.Commit(target));
    EXPECT_EQ("new contents", ReadText(target));
    EXPECT_FALSE(Exists(temporaryPath));

    // Only when absent: a second writer finds the target there and leaves it.
    WriterTemporaryFile late;
    ASSERT_TRUE(late.Create(target + "."));
    ASSERT_TRUE(late.WriteAll("late"));
    const std::string latePath = late.GetPath();
    EXPECT_FALSE(late.CommitIfAbsent(target));
    // Holds only because CommitIfAbsent restores the error of link after its cleanup.
    EXPECT_EQ(EEXIST, errno);
    EXPECT_EQ("new contents", ReadText(target));
    EXPECT_FALSE(Exists(latePath));
    WriterTemporaryFile first;
    ASSERT_TRUE(first.Create(target + "."));
    ASSERT_TRUE(first.WriteAll("first"));
    EXPECT_TRUE(first.CommitIfAbsent(folder.Path("other")));
    EXPECT_EQ("first", ReadText(folder.Path("other")));

    // A writer that gives up, or goes without committing, leaves nothing.
    std::string abandoned;
    {
        WriterTemporaryFile dropped;
        ASSERT_TRUE(dropped.Create(target + "."));
        abandoned = dropped.GetPath();
        EXPECT_TRUE(Exists(abandoned));
    }
    // The destructor ran at the end of the block and removed the name.
    EXPECT_FALSE(Exists(abandoned));
    // Just "store" and "other" remain, so none of the four writers left a temporary.
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(folder.Path()), {}));
}

TEST(WriterTemporaryFile, TheSweepTakesTheLeftoversOfKilledWritersOnly)
{
    using WriterTemporaryFileTestsDetail::Exists;
    TestTemporaryFolder folder;
    // The near misses have five or seven characters after the prefix, a dash outside the alphabet,
    // another prefix, no unique part, or an extra leading letter.
    const struct
    {
        const char* name;
        bool swept;
    } files[] = {
        {"store.a1B2c3", true},   {"store.ZZZZZZ", true},  {"store.a1B2c", false},
        {"store.a1B2c34", false}, {"store.a1-2c3", false}, {"store.a1B2c3x", false},
        {"other.a1B2c3", false},  {"store", false},        {"xstore.a1B2c3", false},
    };
    // Each stream closes at once and takes no lock, so these files look like those of a killed
    // writer.
    for (const auto& file : files)
        std::ofstream(folder.Path(file.name)) << "left over";
    // Names of the pattern that are no plain file of their own stay too.
    ASSERT_EQ(0, mkdir(folder.Path("store.folder").c_str(), 0700));
    // "folder" and "linked" are six letters each, so both names pass the pattern; the file type
    // check and O_NOFOLLOW are what spare them.
    ASSERT_EQ(0, symlink(folder.Path("store").c_str(), folder.Path("store.linked").c_str()));
    // A live writer's temporary (this process holds its lock as any other process would).
    WriterTemporaryFile live;
    // flock locks belong to each separate open, so the sweep's own open of this file is refused
    // even within one process.
    ASSERT_TRUE(live.Create(folder.Path("store.")));

    // The two are a1B2c3 and ZZZZZZ.
    EXPECT_EQ(2, SweepAbandonedTemporaryFiles(folder.Path(), "store."));
    for (const auto& file : files)
        EXPECT_EQ(!file.swept, Exists(folder.Path(file.name))) << file.name;
    EXPECT_TRUE(Exists(folder.Path("store.folder")));
    EXPECT_TRUE(Exists(folder.Path("store.linked")));
    EXPECT_TRUE(Exists(live.GetPath())) << "a temporary still being written stays";
    // The sweep must leave the writer usable: its commit still finds the name and replaces
    // "store".
    EXPECT_TRUE(live.Commit(folder.Path("store")));

    // With a suffix, the six characters sit between prefix and suffix.
    std::ofstream(folder.Path("download-Ab12Cd.partial")) << "x";
    std::ofstream(folder.Path("download-Ab12Cd.other")) << "x";
    // Both names carry the same six characters, so only the ending decides.
    EXPECT_EQ(1, SweepAbandonedTemporaryFiles(folder.Path(), "download-", ".partial"));
    EXPECT_FALSE(Exists(folder.Path("download-Ab12Cd.partial")));
    EXPECT_TRUE(Exists(folder.Path("download-Ab12Cd.other")));
    // A folder that cannot be opened counts as nothing to remove.
    EXPECT_EQ(0, SweepAbandonedTemporaryFiles(folder.Path("missing"), "store."));
}
