/*
 * Runs the local file system handler against real files in a temporary folder and compares its
 * answers with what the standard library reads or reports for the same paths. The fixture holds
 * one handler and one folder; the tests make entries bound to that handler and pass them to its
 * methods. An entry carries its own stream and error code, so two entries on one path act as two
 * independent opens. Streams are buffered, so written files are closed before their text is
 * compared.
 */
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/LocalFileSystemiPhone.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace LocalFileSystemTestsDetail
{
// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before the caller goes on. Existing content is replaced.
void CreateTextFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened also gives an empty string, so an empty result does not prove that
// the file exists.
std::string FileText(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
}

// GoogleTest builds a new fixture for each test, so no handler state carries over. Entries local
// to a test body are destroyed before the handler they refer to.
class LocalFileSystemTest : public ::testing::Test
{
protected:
    LocalFileSystemiPhone m_Local;
    TestTemporaryFolder m_Folder;

    FileEntryData Entry(const std::string& name) { return FileEntryData(m_Folder.Path(name), m_Local); }
};

TEST_F(LocalFileSystemTest, OpenPermissionsCreateTruncateAndAppend)
{
    using namespace LocalFileSystemTestsDetail;
    FileEntryData missing = Entry("missing");
    // Opening for reading must not create the file, while the read-write open further down must.
    EXPECT_FALSE(m_Local.Open(missing, kFilePermissionRead));
    EXPECT_EQ(kFileErrorNotFound, missing.GetErrorCode());

    FileEntryData created = Entry("created");
    ASSERT_TRUE(m_Local.Open(created, kFilePermissionReadWrite));
    EXPECT_EQ(kFileErrorNone, created.GetErrorCode());
    // The write leaves the position at 5. Seeking to 1 and reading two bytes gives "el" and
    // position 3, "L" then replaces the second "l", and the next read gets "o" at 4.
    EXPECT_TRUE(m_Local.Write(created, 5, "hello", nullptr));
    // Reading right after writing on one stream sees the written bytes.
    EXPECT_TRUE(m_Local.Seek(created, 1, kFileOriginBegin));
    char buffer[8] = {};
    UInt64 bytesRead = 0;
    EXPECT_TRUE(m_Local.Read(created, 2, buffer, &bytesRead));
    EXPECT_EQ("el", std::string(buffer, 2));
    // No seek separates this write from the reads around it. C streams demand a reposition when
    // the direction changes, so the handler has to take care of that itself.
    EXPECT_TRUE(m_Local.Write(created, 1, "L", nullptr));
    EXPECT_TRUE(m_Local.Read(created, 1, buffer, &bytesRead));
    EXPECT_EQ('o', buffer[0]);
    EXPECT_TRUE(m_Local.Close(created));
    EXPECT_EQ("helLo", FileText(m_Folder.Path("created")));

    FileEntryData append = Entry("created");
    ASSERT_TRUE(m_Local.Open(append, kFilePermissionAppend));
    EXPECT_TRUE(m_Local.Write(append, 3, "!!!", nullptr));
    EXPECT_TRUE(m_Local.Close(append));
    EXPECT_EQ("helLo!!!", FileText(m_Folder.Path("created")));
    // The entry is closed by now, so the size has to come from the path: 5 bytes plus the 3
    // appended.
    EXPECT_EQ(8u, m_Local.Size(append));
}

TEST_F(LocalFileSystemTest, ReadAtTheEnd)
{
    using namespace LocalFileSystemTestsDetail;
    CreateTextFile(m_Folder.Path("f"), "abc");
    FileEntryData entry = Entry("f");
    ASSERT_TRUE(m_Local.Open(entry, kFilePermissionRead));
    char buffer[4];
    // Starts at a value no read here can give, so the 0 below shows that the count is written even
    // when nothing is read.
    UInt64 count = 99;
    EXPECT_TRUE(m_Local.ReadAt(entry, 3, 4, buffer, &count));
    EXPECT_EQ(0u, count);
    // The position is at the end, 3. Here Read fails, whereas ReadAt at the same place succeeds
    // with 0 bytes.
    EXPECT_FALSE(m_Local.Read(entry, 4, buffer, &count));
    EXPECT_EQ(0u, count);
    // Only "bc" is left from position 1, so 2 of the 4 bytes arrive. The end reached before must
    // not stick to the stream.
    EXPECT_TRUE(m_Local.ReadAt(entry, 1, 4, buffer, &count));
    EXPECT_EQ(2u, count);
}

TEST_F(LocalFileSystemTest, AbsolutePathsFollowHomeAndCurrentDirectory)
{
    const char* savedHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string home = savedHome != nullptr ? savedHome : "";
    setenv("HOME", "/h", 1);
    LocalFileSystemiPhone fresh; // the home folder is read once per handler
    EXPECT_EQ("/h/x", fresh.ToAbsolute("~/x"));
    // HOME belongs to the whole process, so it is put back at once; the handler has already read
    // it in the call above.
    if (savedHome != nullptr)
        setenv("HOME", home.c_str(), 1);
    else
        unsetenv("HOME");

    // The current directory is set through a static function and outlives this test, so it is
    // saved and restored.
    std::string savedDirectory = FileSystem::GetCurrentDirectory();
    FileSystem::SetCurrentDirectory("/d");
    EXPECT_EQ("/d/x", fresh.ToAbsolute("x"));
    FileSystem::SetCurrentDirectory(savedDirectory.c_str());
    EXPECT_EQ("/abs", fresh.ToAbsolute("/abs"));
}

TEST_F(LocalFileSystemTest, ParentDirectoryAndFileName)
{
    // Both slash kinds separate names, and a trailing one is ignored. "untouched" shows that a
    // path without a separator leaves the output string alone.
    struct Case
    {
        const char* path;
        bool hasParent;
        const char* parent;
    };
    const Case cases[] = {
        {"a/b/", true, "a"},
        {"a\\b", true, "a"},
        {"/a", true, ""},
        {"a", false, "untouched"},
    };
    for (const Case& c : cases)
    {
        std::string parent = "untouched";
        EXPECT_EQ(c.hasParent, m_Local.ParentDirectory(c.path, parent)) << c.path;
        EXPECT_EQ(c.parent, parent) << c.path;
    }
    EXPECT_STREQ("name", m_Local.FileName("name"));
    EXPECT_STREQ("c", m_Local.FileName("a\\b/c"));
    EXPECT_STREQ("c", m_Local.FileName("a\\c"));
}

TEST_F(LocalFileSystemTest, LocksExcludeOtherOwners)
{
    using namespace LocalFileSystemTestsDetail;
    CreateTextFile(m_Folder.Path("locked"), "x");
    FileEntryData holder = Entry("locked");
    ASSERT_TRUE(m_Local.Lock(holder, kFileLockExclusive));

    // A second entry on the same path stands for another owner, although both live in one process.
    FileEntryData other = Entry("locked");
    EXPECT_TRUE(m_Local.IsInUse(other));
    FileEntryData folder(m_Folder.Path(), m_Local);
    // A folder counts as in use while a file inside it is locked.
    EXPECT_TRUE(m_Local.IsInUse(folder));
    EXPECT_FALSE(m_Local.Lock(other, kFileLockShared));

    EXPECT_TRUE(m_Local.Lock(holder, kFileLockRelease));
    EXPECT_FALSE(m_Local.IsInUse(other));
    EXPECT_FALSE(m_Local.IsInUse(folder));
    EXPECT_FALSE(m_Local.Lock(holder, kFileLockRelease)); // nothing held any more
}

TEST_F(LocalFileSystemTest, RecursiveDeleteUnlinksSymbolicLinksWithoutFollowing)
{
    using namespace LocalFileSystemTestsDetail;
    namespace fs = std::filesystem;
    // Lies beside the tree, so only a delete that follows the link could reach it.
    const fs::path outside = m_Folder.Path("outside");
    fs::create_directories(outside);
    CreateTextFile((outside / "precious").string(), "keep");

    const fs::path tree = m_Folder.Path("tree");
    fs::create_directories(tree / "sub" / "empty");
    CreateTextFile((tree / "a.txt").string(), "a");
    CreateTextFile((tree / "sub" / "b.txt").string(), "b");
    fs::create_directory_symlink(outside, tree / "link");

    FileEntryData link((tree / "link").string(), m_Local);
    EXPECT_TRUE(m_Local.IsSymbolicLink(link));
    // IsDirectory looks through the link and IsSymbolicLink does not, so both are true. A
    // recursive delete that asked only the first would descend into the target.
    EXPECT_TRUE(m_Local.IsDirectory(link));

    FileEntryData nonRecursive(tree.string(), m_Local);
    EXPECT_FALSE(m_Local.Delete(nonRecursive, false));
    EXPECT_TRUE(fs::exists(tree / "a.txt"));

    FileEntryData entry(tree.string(), m_Local);
    EXPECT_TRUE(m_Local.Delete(entry, true));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ("keep", FileText((outside / "precious").string()));
}

TEST_F(LocalFileSystemTest, EnumerationFilters)
{
    using namespace LocalFileSystemTestsDetail;
    namespace fs = std::filesystem;
    fs::create_directories(m_Folder.Path("a.TMP"));
    fs::create_directories(m_Folder.Path(".hiddenDir/inner"));
    CreateTextFile(m_Folder.Path("a.TMP/inside"), "");
    CreateTextFile(m_Folder.Path("b.tmp"), "");
    CreateTextFile(m_Folder.Path(".hidden"), "");
    CreateTextFile(m_Folder.Path("CVS"), "");
    CreateTextFile(m_Folder.Path("backup~"), "");
    CreateTextFile(m_Folder.Path("plain"), "");

    auto names = [&](UInt32 filter, bool recursive) {
        dynamic_array<FileSystemEntry> results;
        FileEntryData entry(m_Folder.Path(), m_Local);
        EXPECT_TRUE(m_Local.Enumerate(entry, results, recursive, filter));
        std::vector<std::string> relative;
        for (const FileSystemEntry& result : results)
            relative.push_back(result.path.substr(m_Folder.Path().size() + 1));
        // Directory order is unspecified, so the names are sorted. Byte order puts ".hidden"
        // before "CVS", and "CVS" before the lower-case names.
        std::sort(relative.begin(), relative.end());
        return relative;
    };
    typedef std::vector<std::string> Names;
    EXPECT_EQ((Names{".hidden", ".hiddenDir", "CVS", "a.TMP", "b.tmp", "backup~", "plain"}), names(0, false));
    EXPECT_EQ((Names{".hidden", ".hiddenDir", ".hiddenDir/inner", "CVS", "a.TMP", "a.TMP/inside", "b.tmp", "backup~",
                     "plain"}),
              names(0, true));
    // Only "b.tmp" goes: "a.TMP" has the same extension in capitals but is a directory.
    EXPECT_EQ((Names{".hidden", ".hiddenDir", "CVS", "a.TMP", "backup~", "plain"}),
              names(kEnumerateSkipTemporaryFiles, false));
    // The ignored names here are those starting with a dot, "CVS" and those ending in "~", for
    // files and directories alike.
    EXPECT_EQ((Names{"a.TMP", "b.tmp", "plain"}), names(kEnumerateSkipIgnoredNames, false));
    // Applies to files only, so the directory ".hiddenDir" stays.
    EXPECT_EQ((Names{".hiddenDir", "CVS", "a.TMP", "b.tmp", "backup~", "plain"}),
              names(kEnumerateSkipHiddenFiles, false));
    EXPECT_EQ((Names{".hidden", ".hiddenDir"}),
              names(kEnumerateSkipVisibleFiles | kEnumerateSkipVisibleDirectories, false));

    FileEntryData missing(m_Folder.Path("missing"), m_Local);
    dynamic_array<FileSystemEntry> none;
    EXPECT_FALSE(m_Local.Enumerate(missing, none, false, 0));
}

TEST_F(LocalFileSystemTest, CopyMoveAndLengths)
{
    using namespace LocalFileSystemTestsDetail;
    std::string big(100000, 'z');
    // The distinct last byte reveals a copy that loses or misplaces its tail.
    big[99999] = 'e';
    CreateTextFile(m_Folder.Path("big"), big);
    FileEntryData from = Entry("big");
    FileEntryData to = Entry("copy");
    EXPECT_TRUE(m_Local.Copy(from, to));
    EXPECT_EQ(big, FileText(m_Folder.Path("copy")));

    CreateTextFile(m_Folder.Path("empty"), "");
    FileEntryData empty = Entry("empty");
    FileEntryData emptyCopy = Entry("emptyCopy");
    EXPECT_TRUE(m_Local.Copy(empty, emptyCopy));
    // Existence is checked rather than the text, since a missing file would read as empty too.
    EXPECT_TRUE(m_Local.Exists(emptyCopy));

    // Works by path on an unopened entry. The ten bytes left are all "z", as the "e" stood at
    // index 99999.
    EXPECT_TRUE(m_Local.SetLength(to, 10));
    EXPECT_EQ(10u, m_Local.Size(to));
    FileEntryData moved = Entry("moved");
    EXPECT_TRUE(m_Local.Move(to, moved));
    EXPECT_FALSE(m_Local.Exists(to));
    EXPECT_EQ(std::string(10, 'z'), FileText(m_Folder.Path("moved")));

    FileEntryData gone = Entry("gone");
    // The destination exists, so the failure comes from the missing source, and the code is set on
    // the source entry.
    EXPECT_FALSE(m_Local.Move(gone, moved));
    EXPECT_EQ(kFileErrorNotFound, gone.GetErrorCode());

    EXPECT_FALSE(m_Local.GetModificationTime(moved).IsZero());
    EXPECT_TRUE(m_Local.GetModificationTime(gone).IsZero());
    UInt64 free = 0;
    EXPECT_TRUE(m_Local.GetFreeDiskSpace(m_Folder.Path().c_str(), free));
    EXPECT_GT(free, 0u);
}
