/*
 * Checks the archive file systems on small archives that the tests write themselves to "mem:"
 * paths. Helpers write an archive, read a node back and list a directory as plain strings, with
 * directories marked. Most tests build a local ArchiveFileSystem and pass it explicitly as the
 * handler; the last one goes through the global file system to check that asset bundle paths are
 * claimed and given up.
 */
#include "Runtime/Core/Archive/ArchiveFileSystem.h"
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Archive/AssetBundleFileSystem.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Testing/ArchiveTestFolder.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ArchiveFileSystemTestsDetail
{
struct File
{
    const char* path;
    std::string content;
    UInt32 flags;
};

// Writes the files into an LZ4 archive, in order, each a node.
bool WriteArchive(const std::string& path, const std::vector<File>& files)
{
    // Chunks of 64 bytes make the first sample node, 80 bytes long, cross a chunk boundary.
    ArchiveStorageWriter writer;
    if (!writer.Begin(path.c_str(), true, false) || !writer.BeginChunkedBlock(kCompressionLz4, 1, 64))
        return false;
    for (const File& file : files)
    {
        // Taken before the data is added, so it is where this file starts. For the sample files
        // the offsets are 0, 80, 80, 86, 91 and 97; the directory takes no bytes and shares its
        // offset with the file after it.
        const UInt64 offset = writer.GetUncompressedTotal();
        if (!writer.AddData(file.content.data(), file.content.size()) ||
            !writer.AddNode(file.path, file.flags, offset, file.content.size()))
            return false;
    }
    return writer.Finish(nullptr);
}

// Each entry serves a case: "dir/sub" has no node of its own, ".hidden" is a hidden name, and
// "dirt" begins like "dir" but lies outside it. The reading test takes the first entry by index,
// so the order matters too.
std::vector<File> SampleFiles()
{
    return {{"first", "The first node, long enough to span several chunks of 64 bytes each: 0123456789.", 0},
            {"dir", "", kArchiveNodeDirectory},
            {"dir/second", "second", kArchiveNodeSerializedFile},
            {"dir/sub/third", "third", 0},
            {"dir/.hidden", "hidden", 0},
            {"dirt", "not inside dir", 0}};
}

// Goes through the global file system, which has to find the handler by the path. A failure yields
// a marker text, so it shows up in the comparison.
std::string ReadNode(const std::string& path)
{
    std::string text;
    return ReadStringFromFile(&text, path) ? text : std::string("<unreadable>");
}

// Reads through the given handler, without the global file system. A read that returns fewer bytes
// than the stated length counts as a failure.
std::string ReadThrough(FileSystemHandler& handler, const char* path)
{
    FileAccessor file;
    if (!file.Open(FileEntryData(path, handler), kFilePermissionRead))
        return "<unreadable>";
    std::string text(size_t(file.GetFileLength()), '\0');
    UInt64 read = 0;
    return file.Read(text.size(), text.data(), &read) && read == text.size() ? text : "<unreadable>";
}

// The result of Enumerate is dropped, so a directory that is not found and one with nothing to
// list both give an empty list.
std::vector<std::string> List(FileSystemHandler& handler, const char* directory, bool recursive, UInt32 filter = 0)
{
    FileEntryData entry(directory, handler);
    dynamic_array<FileSystemEntry> results;
    handler.Enumerate(entry, results, recursive, filter);
    std::vector<std::string> paths;
    for (const FileSystemEntry& result : results)
        paths.push_back(result.path + (result.isDirectory ? " (dir)" : ""));
    return paths;
}
}

// Each test starts with the sample archive freshly written as a.orvex3d.
class ArchiveFileSystemTest : public ArchiveTestFolder
{
protected:
    void SetUp() override
    {
        ArchiveTestFolder::SetUp();
        ASSERT_TRUE(ArchiveFileSystemTestsDetail::WriteArchive("mem:/archivetest/a.orvex3d",
                                                               ArchiveFileSystemTestsDetail::SampleFiles()));
    }
};

TEST_F(ArchiveFileSystemTest, NodesReadSeekAndRefuseWriting)
{
    using namespace ArchiveFileSystemTestsDetail;
    ArchiveFileSystem archives("pack:/");
    // The name ends in '/' because it is joined to node paths as it stands: "a/" and "first" make
    // the key "a/first".
    ASSERT_TRUE(archives.MountArchive("mem:/archivetest/a.orvex3d", "a/"));

    const std::string first = SampleFiles()[0].content;
    FileAccessor file;
    ASSERT_TRUE(file.Open(FileEntryData("pack:/a/first", archives), kFilePermissionRead));
    EXPECT_EQ(first.size(), file.GetFileLength());
    char byte = 0;
    UInt64 read = 0;
    // An offset from the end counts backwards: 1 lands on the last byte, position 79 of 80.
    ASSERT_TRUE(file.Seek(1, kFileOriginEnd));
    EXPECT_EQ(first.size() - 1, file.Position());
    ASSERT_TRUE(file.Read(1, &byte, &read));
    EXPECT_EQ(first.back(), byte);
    // Seeking to the size itself is refused, although reading the last byte has just moved the
    // position there. The failed seeks leave the position at 80, so going back 3 gives 77.
    EXPECT_FALSE(file.Seek(SInt64(first.size()), kFileOriginBegin));
    EXPECT_FALSE(file.Seek(-1, kFileOriginBegin));
    ASSERT_TRUE(file.Seek(-3, kFileOriginCurrent));
    EXPECT_EQ(first.size() - 3, file.Position());

    // Reads are cut at the node's end; reading at its end reads nothing; beyond it fails.
    char buffer[200];
    // Reading 200 bytes from position 75 delivers the 5 that are left and still succeeds.
    ASSERT_TRUE(file.ReadAt(first.size() - 5, sizeof(buffer), buffer, &read));
    EXPECT_EQ(5u, read);
    EXPECT_TRUE(file.ReadAt(first.size(), 10, buffer, &read));
    EXPECT_EQ(0u, read);
    EXPECT_FALSE(file.ReadAt(first.size() + 1, 10, buffer, &read));
    EXPECT_FALSE(file.WriteAt(0, 1, "x", nullptr));
    EXPECT_TRUE(file.Close());

    FileAccessor writer;
    // The node exists; it is the write permission that is refused.
    EXPECT_FALSE(writer.Open(FileEntryData("pack:/a/first", archives), kFilePermissionWrite));
    FileAccessor missing;
    EXPECT_FALSE(missing.Open(FileEntryData("pack:/a/none", archives), kFilePermissionRead));
    EXPECT_EQ(kFileErrorNotFound, missing.GetEntry().GetErrorCode());

    FileEntryData second("pack:/a/dir/second", archives);
    EXPECT_TRUE(archives.Exists(second));
    // Taken from the node, as the entry has no open file.
    EXPECT_EQ(6u, archives.Size(second));
    EXPECT_FALSE(archives.IsDirectory(second));
    FileEntryData directory("pack:/a/dir", archives);
    EXPECT_TRUE(archives.IsDirectory(directory));
    std::string parent;
    EXPECT_TRUE(archives.ParentDirectory("pack:/a/dir/second", parent));
    EXPECT_EQ("pack:/a/dir", parent);
    // "dir/sub" is only implied by the path of the file below it, so no node is found for it.
    EXPECT_FALSE(archives.ParentDirectory("pack:/a/dir/sub/third", parent));
    // The prefix is recognised inside a path as well as at its start.
    EXPECT_TRUE(archives.ClaimsPath("data/pack:x"));
    EXPECT_EQ("pack:/a/first", archives.ToAbsolute("a/first"));
    EXPECT_FALSE(archives.CreateDirectory(directory));
    EXPECT_EQ(kFileErrorNotSupported, directory.GetErrorCode());
}

TEST_F(ArchiveFileSystemTest, MountingANameTwiceFails)
{
    ArchiveFileSystem archives("pack:");
    EXPECT_TRUE(archives.MountArchive("mem:/archivetest/a.orvex3d", nullptr));
    // Null and the empty string are the same name, so both of these collide with the first mount.
    EXPECT_FALSE(archives.MountArchive("mem:/archivetest/a.orvex3d", nullptr));
    EXPECT_FALSE(archives.MountArchive("mem:/archivetest/a.orvex3d", ""));
    // Uniqueness is a matter of the name: the same archive can be mounted again under another one.
    EXPECT_TRUE(archives.MountArchive("mem:/archivetest/a.orvex3d", "other/"));
    EXPECT_EQ("third", ArchiveFileSystemTestsDetail::ReadThrough(archives, "pack:other/dir/sub/third"));
    EXPECT_EQ("second", ArchiveFileSystemTestsDetail::ReadThrough(archives, "pack:dir/second"));

    LogCapture log;
    log.ExpectError("Unable to open archive file: mem:/archivetest/missing");
    EXPECT_FALSE(archives.MountArchive("mem:/archivetest/missing", "m/"));
}

TEST_F(ArchiveFileSystemTest, EnumerationListsWhatIsInsideTheDirectory)
{
    using ArchiveFileSystemTestsDetail::List;
    ArchiveFileSystem archives("pack:");
    ASSERT_TRUE(archives.MountArchive("mem:/archivetest/a.orvex3d", nullptr));
    typedef std::vector<std::string> Paths;
    // The trailing '/' is dropped before the search. Results come in byte order, which puts
    // ".hidden" before "second", and "dir/sub/third" is left out as it lies one level deeper.
    EXPECT_EQ((Paths{"pack:/dir/.hidden", "pack:/dir/second"}), List(archives, "pack:/dir/", false));
    EXPECT_EQ((Paths{"pack:/dir/.hidden", "pack:/dir/second", "pack:/dir/sub/third"}),
              List(archives, "pack:/dir", true));
    // Asked without the prefix, the listing answers without it.
    EXPECT_EQ((Paths{"dir/second"}), List(archives, "dir", false, kEnumerateSkipIgnoredNames));
    // At the root the directory text is empty, so all keys match and those containing a '/' are
    // left out.
    EXPECT_EQ((Paths{"pack:/dir (dir)", "pack:/dirt", "pack:/first"}), List(archives, "pack:", false));
    EXPECT_EQ((Paths{"pack:/dir/second"}), List(archives, "pack:/dir", false, kEnumerateSkipHiddenFiles));
    // "di" begins several keys, but none continues with '/' after it.
    EXPECT_TRUE(List(archives, "pack:/di", true).empty());
}

TEST_F(ArchiveFileSystemTest, AddedReadersShareKeysAndLeaveCleanly)
{
    ArchiveStorageReader* one = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    ArchiveStorageReader* two = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_TRUE(ArchiveFileSystemTestsDetail::WriteArchive("mem:/archivetest/b.orvex3d", {{"first", "replaced", 0}}));
    ASSERT_EQ(kArchiveOK, one->Open("mem:/archivetest/a.orvex3d", 0));
    ASSERT_EQ(kArchiveOK, two->Open("mem:/archivetest/b.orvex3d", 0));
    {
        // The inner scope destroys the file system while the readers still exist; it must not
        // release them, as the calls after the scope still use them.
        ArchiveFileSystem archives("pack:");
        archives.AddReader(one);
        archives.AddReader(two); // same name "": its "first" replaces the other's
        EXPECT_EQ("replaced", ArchiveFileSystemTestsDetail::ReadThrough(archives, "pack:first"));
        archives.RemoveReader(two);
        FileEntryData first("pack:first", archives);
        // Removing the second reader does not bring back the first one's node of the same name.
        EXPECT_FALSE(archives.Exists(first));
        FileEntryData second("pack:dir/second", archives);
        EXPECT_TRUE(archives.Exists(second));
        EXPECT_TRUE(archives.HasReaders());
        archives.RemoveReader(one);
        EXPECT_FALSE(archives.HasReaders());
        archives.RemoveReader(one); // not registered: nothing
    }
    // Added readers stay their caller's.
    one->Close();
    two->Close();
    one->Release();
    two->Release();
}

TEST_F(ArchiveFileSystemTest, AssetBundleArchivesComeAndGoUnderArchivePrefix)
{
    AssetBundleFileSystem& bundles = GetAssetBundleFileSystem();
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/a.orvex3d", 0));
    // Set before mounting, because the keys are built from the name.
    reader->SetName("CAB-1/");

    EXPECT_NE(&bundles, GetFileSystem().FindHandler("archive:/CAB-1/dir/second"));
    // The second round shows that unmounting leaves nothing behind that would stop the same reader
    // from being mounted again.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(bundles.MountArchive(reader));
        EXPECT_EQ(&bundles, GetFileSystem().FindHandler("archive:/CAB-1/dir/second"));
        // No handler is given, so the entry has to find it through the global file system.
        FileEntryData entry("archive:/CAB-1/dir/second");
        ASSERT_NE(nullptr, entry.GetHandler());
        EXPECT_STREQ("Archive", entry.GetHandler()->GetName());
        EXPECT_EQ("second", ArchiveFileSystemTestsDetail::ReadNode("archive:/CAB-1/dir/second"));
        EXPECT_TRUE(GetFileSystem().IsAbsolute("archive:/x"));
        EXPECT_EQ("archive:/x", bundles.ToAbsolute("x"));

        bundles.UnmountArchive(reader);
        EXPECT_NE(&bundles, GetFileSystem().FindHandler("archive:/CAB-1/dir/second"));
    }
    reader->Close();
    reader->Release();
}
