#include "Runtime/Core/Files/ApplicationFolderPaths.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/MemoryFileSystem.h"
#include "Runtime/Core/Testing/FailingFileSystem.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace FileUtilitiesTestsDetail
{
// An in-memory file system that notes, whenever one of its files is opened for reading, what the
// backup of a move's destination holds at that moment.
class BackupObservingFileSystem : public MemoryFileSystem
{
public:
    explicit BackupObservingFileSystem(std::string backupPath)
        : MemoryFileSystem("spy:"), m_BackupPath(std::move(backupPath))
    {
    }

    bool Open(FileEntryData& entry, FilePermission permission) override
    {
        if (permission == kFilePermissionRead && !ReadStringFromFile(&m_BackupSeen, m_BackupPath))
            m_BackupSeen = "(none)";
        return MemoryFileSystem::Open(entry, permission);
    }

    std::string m_BackupPath;
    std::string m_BackupSeen;
};
}

class FileUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetFileSystem().GetMemoryFileSystem();
        ASSERT_TRUE(CreateDirectoryAtPath("mem:/u"));
    }
    void TearDown() override { EXPECT_TRUE(DeleteFileOrDirectory("mem:/u")); }

    void Write(const std::string& path, const std::string& text)
    {
        ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), path)) << path;
    }

    std::string Read(const std::string& path)
    {
        std::string text;
        EXPECT_TRUE(ReadStringFromFile(&text, path)) << path;
        return text;
    }

    TestTemporaryFolder m_Folder;
    LogCapture m_Log; // fails the test on any error it did not expect
};

TEST_F(FileUtilitiesTest, ExistenceReadsAndWrites)
{
    const std::string file = m_Folder.Path("file");
    EXPECT_FALSE(IsDirectoryCreated(m_Folder.Path("missing")));
    EXPECT_FALSE(IsFileCreated(m_Folder.Path()));
    EXPECT_TRUE(IsDirectoryCreated(m_Folder.Path()));

    std::string text = "unchanged";
    EXPECT_FALSE(ReadStringFromFile(&text, m_Folder.Path("missing")));
    EXPECT_EQ("unchanged", text);

    Write(file, "");
    EXPECT_TRUE(IsFileCreated(file));
    EXPECT_TRUE(ReadStringFromFile(&text, file));
    EXPECT_EQ("", text);

    Write(file, "0123456789");
    char buffer[4] = {};
    EXPECT_TRUE(ReadBytesFromFile(file, buffer, 6, 4));
    EXPECT_EQ("6789", std::string(buffer, 4));
    EXPECT_FALSE(ReadBytesFromFile(file, buffer, 8, 4)); // only two bytes are there
    EXPECT_EQ(10u, GetFileLength(file));

    std::set<std::string> contents;
    EXPECT_TRUE(GetFolderContentsAtPath(m_Folder.Path(), 0, contents));
    EXPECT_EQ((std::set<std::string>{file}), contents);
}

TEST_F(FileUtilitiesTest, CreatesDirectoriesWithTheirParents)
{
    EXPECT_TRUE(CreateDirectoryRecursive(m_Folder.Path("a/b/c")));
    EXPECT_TRUE(IsDirectoryCreated(m_Folder.Path("a/b/c")));
    EXPECT_TRUE(CreateDirectoryRecursive(m_Folder.Path("a/b/c")));

    Write(m_Folder.Path("a/file"), "x");
    EXPECT_FALSE(CreateDirectoryRecursive(m_Folder.Path("a/file")));
    EXPECT_FALSE(CreateDirectoryRecursive(m_Folder.Path("a/file/below")));

    EXPECT_TRUE(CreateDirectoryRecursive("mem:/u/x/y"));
    EXPECT_TRUE(IsDirectoryCreated("mem:/u/x/y"));

    // A relative single name is made in the current directory, not just reported as made.
    std::string saved = FileSystem::GetCurrentDirectory();
    FileSystem::SetCurrentDirectory(m_Folder.Path().c_str());
    EXPECT_TRUE(CreateDirectoryRecursive("relative"));
    FileSystem::SetCurrentDirectory(saved.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(m_Folder.Path("relative")));
}

TEST_F(FileUtilitiesTest, CopiesTreesAcrossHandlers)
{
    namespace fs = std::filesystem;
    fs::create_directories(m_Folder.Path("src/sub/empty"));
    Write(m_Folder.Path("src/top"), "top");
    Write(m_Folder.Path("src/sub/deep"), std::string(70000, 'd')); // more than one copy buffer

    FileEntryData source(m_Folder.Path("src"));
    FileEntryData inMemory("mem:/u/tree");
    ASSERT_TRUE(CopyFileOrDirectory(source, inMemory, 0));
    EXPECT_EQ("top", Read("mem:/u/tree/top"));
    EXPECT_EQ(std::string(70000, 'd'), Read("mem:/u/tree/sub/deep"));
    EXPECT_TRUE(IsDirectoryCreated("mem:/u/tree/sub/empty"));

    FileEntryData back(m_Folder.Path("back"));
    ASSERT_TRUE(CopyFileOrDirectory(inMemory, back, 0));
    EXPECT_EQ("top", Read(m_Folder.Path("back/top")));
    EXPECT_TRUE(fs::is_directory(m_Folder.Path("back/sub/empty")));

    // Within one in-memory file system too, and onto an existing file with flag 1.
    Write("mem:/u/other", "a much longer old text");
    FileEntryData top("mem:/u/tree/top");
    FileEntryData other("mem:/u/other");
    ASSERT_TRUE(CopyFileOrDirectory(top, other, kFileCopyDeleteDestination));
    EXPECT_EQ("top", Read("mem:/u/other"));
}

TEST_F(FileUtilitiesTest, MovesBetweenMemoryAndDiskCopyThenDelete)
{
    Write("mem:/u/file", "payload");
    FileEntryData fromMemory("mem:/u/file");
    FileEntryData toDisk(m_Folder.Path("file"));
    ASSERT_TRUE(MoveFileOrDirectory(fromMemory, toDisk, 0));
    EXPECT_FALSE(IsFileCreated("mem:/u/file"));
    EXPECT_EQ("payload", Read(m_Folder.Path("file")));

    FileEntryData fromDisk(m_Folder.Path("file"));
    FileEntryData toMemory("mem:/u/again");
    ASSERT_TRUE(MoveFileOrDirectory(fromDisk, toMemory, 0));
    EXPECT_FALSE(IsFileCreated(m_Folder.Path("file")));
    EXPECT_EQ("payload", Read("mem:/u/again"));

    ASSERT_TRUE(CreateDirectoryRecursive(m_Folder.Path("dir/sub")));
    Write(m_Folder.Path("dir/sub/x"), "x");
    FileEntryData directory(m_Folder.Path("dir"));
    FileEntryData memoryDirectory("mem:/u/dir");
    ASSERT_TRUE(MoveFileOrDirectory(directory, memoryDirectory, 0));
    EXPECT_FALSE(IsDirectoryCreated(m_Folder.Path("dir")));
    EXPECT_FALSE(IsDirectoryCreated(m_Folder.Path("dir.tmp")));
    EXPECT_EQ("x", Read("mem:/u/dir/sub/x"));

    // Directories inside the in-memory file system move by copying too.
    FileEntryData renamed("mem:/u/renamed");
    ASSERT_TRUE(MoveFileOrDirectory(memoryDirectory, renamed, 0));
    EXPECT_EQ("x", Read("mem:/u/renamed/sub/x"));
    EXPECT_FALSE(IsDirectoryCreated("mem:/u/dir"));
}

TEST_F(FileUtilitiesTest, MoveWithBackupRestoresTheDestinationOnFailure)
{
    const std::string destination = m_Folder.Path("dest");
    Write(destination, "old");

    // Succeeds: the old bytes wait in "dest.bak" while the copy runs; then the backup is gone.
    FileUtilitiesTestsDetail::BackupObservingFileSystem spy(destination + ".bak");
    GetFileSystem().MountHandler(&spy);
    Write("spy:/new", "new");
    FileEntryData from("spy:/new");
    FileEntryData to(destination);
    EXPECT_TRUE(MoveFileOrDirectory(from, to, kFileMoveKeepBackup));
    GetFileSystem().UnmountHandler(&spy);
    EXPECT_EQ("old", spy.m_BackupSeen);
    EXPECT_EQ("new", Read(destination));
    EXPECT_FALSE(IsFileCreated(destination + ".bak"));
    EXPECT_FALSE(spy.Exists(from));

    // Fails: a writer holds the source, so it cannot be read; the old destination comes back.
    Write("mem:/u/busy", "busy");
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/u/busy", kFilePermissionReadWrite));
    FileEntryData busy("mem:/u/busy");
    FileEntryData to2(destination);
    EXPECT_FALSE(MoveFileOrDirectory(busy, to2, kFileMoveKeepBackup));
    EXPECT_EQ("new", Read(destination));
    EXPECT_FALSE(IsFileCreated(destination + ".bak"));
    writer.Close();
    EXPECT_EQ("busy", Read("mem:/u/busy"));

    // Without the backup flag the destination of a failed move is gone.
    FileAccessor writer2;
    ASSERT_TRUE(writer2.Open("mem:/u/busy", kFilePermissionReadWrite));
    FileEntryData busy2("mem:/u/busy");
    FileEntryData to3(destination);
    EXPECT_FALSE(MoveFileOrDirectory(busy2, to3, kFileCopyDeleteDestination));
    EXPECT_FALSE(IsFileCreated(destination));
}

TEST_F(FileUtilitiesTest, LockedStreamIsTakenOverByTheAccessor)
{
    const std::string path = m_Folder.Path("lock");
    FileEntryData entry(path);
    FileAccessor accessor;
    ASSERT_TRUE(LockFileEntry(entry, kFileLockExclusive, &accessor));
    EXPECT_TRUE(IsFileOrDirectoryInUse(path));
    EXPECT_TRUE(accessor.Write(4, "data", nullptr));
    EXPECT_TRUE(accessor.Close()); // closing the stream releases the lock
    EXPECT_FALSE(IsFileOrDirectoryInUse(path));
    EXPECT_EQ("data", Read(path));
}

TEST_F(FileUtilitiesTest, TemporaryCacheDirectories)
{
    EXPECT_EQ("", CreateTemporaryCacheDirectory(m_Folder.Path("never-"), 0));
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder.Path()));

    std::string made = CreateTemporaryCacheDirectory(m_Folder.Path("cache-"), 3);
    ASSERT_EQ(m_Folder.Path("cache-").size() + 32, made.size());
    EXPECT_TRUE(IsDirectoryCreated(made));
    EXPECT_STREQ("Shared", GetSharedCacheFolderName());
}

// A copy onto the source itself, by whatever path, or into the source directory, is refused and
// the source keeps its bytes. A move there never loses them either: it is refused, or renames in
// place as the file system does.
TEST_F(FileUtilitiesTest, CopyingOrMovingOntoTheSourceKeepsIt)
{
    namespace fs = std::filesystem;
    const std::string file = m_Folder.Path("file");
    auto prepare = [&] {
        // Empty the test's folder but keep it: without it "TestTemp" could be empty for a moment,
        // and another test program removes an empty "TestTemp" under the folders made here.
        for (const fs::directory_entry& entry : fs::directory_iterator(m_Folder.Path()))
            fs::remove_all(entry.path());
        fs::create_directories(m_Folder.Path("dir/sub"));
        Write(file, "precious");
        fs::create_hard_link(file, m_Folder.Path("hard"));
        fs::create_symlink(file, m_Folder.Path("soft"));
        Write(m_Folder.Path("dir/sub/inside"), "inside");
        DeleteFileOrDirectory("mem:/u/File");
        DeleteFileOrDirectory("mem:/u/tree");
        Write("mem:/u/File", "in memory");
        ASSERT_TRUE(CreateDirectoryRecursive("mem:/u/tree/sub"));
        Write("mem:/u/tree/sub/leaf", "leaf");
    };

    struct Case
    {
        std::string from;
        std::string to;
        std::string probe; // a file of the source, by its path below it
        std::string bytes;
    };
    const Case cases[] = {
        {file, file, "", "precious"},
        {file, m_Folder.Path("hard"), "", "precious"},
        {file, m_Folder.Path("soft"), "", "precious"},
        {file, m_Folder.Path("dir/../file"), "", "precious"},
        {m_Folder.Path("dir"), m_Folder.Path("dir"), "/sub/inside", "inside"},
        {m_Folder.Path("dir"), m_Folder.Path("dir/sub/copy"), "/sub/inside", "inside"},
        {"mem:/u/File", "mem:/u/file", "", "in memory"},
        {"mem:/u/File", "mem:/U/FILE/", "", "in memory"},
        {"mem:/u/tree", "mem:/u/Tree/sub/copy", "/sub/leaf", "leaf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from + " -> " + c.to);
        for (int flags : {0, int(kFileCopyDeleteDestination)})
        {
            prepare();
            FileEntryData from(c.from);
            FileEntryData to(c.to);
            EXPECT_FALSE(CopyFileOrDirectory(from, to, flags));
            EXPECT_EQ(kFileErrorFailed, to.GetErrorCode());
            EXPECT_EQ(c.bytes, Read(c.from + c.probe));
        }
        for (int flags : {0, int(kFileCopyDeleteDestination), int(kFileMoveKeepBackup)})
        {
            prepare();
            FileEntryData from(c.from);
            FileEntryData to(c.to);
            MoveFileOrDirectory(from, to, flags);
            std::string bytes;
            EXPECT_TRUE(ReadStringFromFile(&bytes, c.from + c.probe) || ReadStringFromFile(&bytes, c.to + c.probe));
            EXPECT_EQ(c.bytes, bytes);
        }
    }
    EXPECT_FALSE(IsDirectoryCreated(m_Folder.Path("dir/sub/copy")));
    EXPECT_FALSE(IsDirectoryCreated("mem:/u/tree/sub/copy"));
}

// A failed move leaves the failure's error code in the entry concerned: the clean-up that
// follows it does not replace it.
TEST_F(FileUtilitiesTest, AFailedMoveKeepsTheFailuresErrorCode)
{
    FailingFileSystem failing;
    FailingFileSystem::Mounted mounted(failing);
    failing.RefuseWritesTo("full");
    failing.RefuseDeletesOf("stuck");

    // The destination cannot be written: its partial copy is removed, its code stays.
    Write("mem:/u/source", "source");
    FileEntryData from("mem:/u/source");
    FileEntryData full("failing:/full");
    EXPECT_FALSE(MoveFileOrDirectory(from, full, 0));
    EXPECT_EQ(kFileErrorAccessDenied, full.GetErrorCode());
    EXPECT_EQ(kFileErrorCrossHandler, from.GetErrorCode());
    EXPECT_EQ("source", Read("mem:/u/source"));
    EXPECT_FALSE(IsFileCreated("failing:/full"));

    // The source directory cannot be deleted after its copy: it takes the delete's code, which
    // copying the destination back onto it does not replace.
    ASSERT_TRUE(CreateDirectoryRecursive("failing:/stuck"));
    Write("failing:/stuck/file", "stuck");
    FileEntryData stuck("failing:/stuck");
    FileEntryData moved("mem:/u/moved");
    EXPECT_FALSE(MoveFileOrDirectory(stuck, moved, 0));
    EXPECT_EQ(kFileErrorAccessDenied, stuck.GetErrorCode());
    EXPECT_EQ("stuck", Read("failing:/stuck/file"));
}

// A disk that takes less than it is given, hands back less than it is asked for or makes nothing
// new: every call that met it fails, and no part of a file is read back as if it were all of it.
TEST_F(FileUtilitiesTest, AMisbehavingDiskFailsTheCallsThatMetIt)
{
    FailingFileSystem failing;
    FailingFileSystem::Mounted mounted(failing);
    const std::string text = "0123456789";
    Write("failing:/old", "before");
    Write("mem:/u/source", text);

    // Full after four bytes.
    failing.SetWriteLimit(4);
    EXPECT_FALSE(WriteBytesToFile(text.data(), text.size(), "failing:/full"));
    EXPECT_EQ(4U, failing.BytesWritten());
    FileEntryData from("mem:/u/source");
    FileEntryData copy("failing:/copy");
    EXPECT_FALSE(CopyFileOrDirectory(from, copy, 0));
    EXPECT_EQ(kFileErrorAccessDenied, copy.GetErrorCode());
    failing.SetWriteLimit(FailingFileSystem::kNoLimit);

    // Seven bytes a read.
    failing.SetShortReads(7);
    Write("failing:/long", text);
    std::string read = "stale";
    EXPECT_FALSE(ReadStringFromFile(&read, "failing:/long"));
    EXPECT_EQ("", read) << "no part of the file passes for all of it";
    char bytes[10] = {};
    EXPECT_FALSE(ReadBytesFromFile("failing:/long", bytes, 0, sizeof(bytes)));
    failing.SetShortReads(0);
    EXPECT_EQ(text, Read("failing:/long"));

    // Nothing new; what is there stays writable.
    failing.SetNoCreate(true);
    EXPECT_FALSE(WriteBytesToFile(text.data(), text.size(), "failing:/new"));
    EXPECT_FALSE(IsFileCreated("failing:/new"));
    EXPECT_FALSE(CreateDirectoryRecursive("failing:/a/b"));
    EXPECT_FALSE(IsDirectoryCreated("failing:/a"));
    Write("failing:/old", "after");
    EXPECT_EQ("after", Read("failing:/old"));
}
