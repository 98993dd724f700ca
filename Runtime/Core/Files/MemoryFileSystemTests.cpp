/*
 * Checks the in-memory file system through the path helpers, FileAccessor and direct handler
 * calls, then checks the storage classes below it without any paths. The path tests share a
 * fixture that creates one directory before a test and deletes it afterwards, so files do not
 * carry over. Tests that create storage with ORVEX_NEW give it up through ReleaseReference. The
 * ring buffer test adds a second thread and depends on its order of steps: fill, release, stop
 * blocking, join, and only then drop the storage.
 */
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/MemoryFile.h"
#include "Runtime/Core/Files/MemoryFileSystem.h"
#include "Runtime/Core/Files/MultiBlocksMemoryFileData.h"
#include "Runtime/Core/Files/RingBufferMemoryFileData.h"
#include "Runtime/Core/Files/SingleBlockMemoryFileData.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// Works under "mem:/t" of the process-wide in-memory file system and removes it afterwards.
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without its directory.
    void SetUp() override
    {
        m_Memory = GetFileSystem().GetMemoryFileSystem();
        ASSERT_TRUE(CreateDirectoryAtPath("mem:/t"));
    }
    void TearDown() override { EXPECT_TRUE(DeleteFileOrDirectory("mem:/t")); }

    // Opening with write permission creates a missing file, so an empty text still leaves a file
    // behind. The accessor goes out of scope on return, which has to end the write: a file open
    // for writing refuses the readers that the tests open next.
    bool Write(const std::string& path, const std::string& text, UInt64 position = 0)
    {
        FileAccessor accessor;
        return accessor.Open(path, kFilePermissionReadWrite) &&
               accessor.WriteAt(position, text.size(), text.data(), nullptr);
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed
    // read the caller still gets a string to compare.
    std::string Read(const std::string& path)
    {
        std::string text;
        EXPECT_TRUE(ReadStringFromFile(&text, path)) << path;
        return text;
    }

    MemoryFileSystem* m_Memory = nullptr;
};

TEST_F(MemoryFileSystemTest, PathsIgnoreCaseButThePrefixMustMatch)
{
    FileEntryData upper("mem:/t/a/B");
    // The handler is chosen by prefix alone, so it is known before the file exists.
    EXPECT_EQ(m_Memory, upper.GetHandler());
    ASSERT_TRUE(Write("mem:/t/a/B", "same"));
    EXPECT_EQ("same", Read("mem:/T/A/b"));
    EXPECT_TRUE(IsFileCreated("mem:/t/a/b/"));
    // Only the part after the prefix is lower-cased. ClaimsPath compares the prefix byte by byte,
    // so "MEM:" does not match "mem:".
    EXPECT_NE(m_Memory, FileEntryData("MEM:/t/a/b").GetHandler());
    EXPECT_TRUE(m_Memory->IsAbsolute("mem:/x"));
    EXPECT_EQ("mem:/x", m_Memory->ToAbsolute("x"));
}

TEST_F(MemoryFileSystemTest, SparseWritesReadAsZeros)
{
    // With the default storage's 8192-byte blocks, position 20000 lies in block 2 at offset 3616.
    // Blocks 0 and 1 stay unallocated and read as zeros; the first 3616 bytes of block 2 were
    // zeroed when it was allocated.
    ASSERT_TRUE(Write("mem:/t/sparse", "0123456789", 20000));
    EXPECT_EQ(20010u, GetFileLength("mem:/t/sparse"));
    std::string text = Read("mem:/t/sparse");
    ASSERT_EQ(20010u, text.size());
    EXPECT_EQ(std::string(20000, '\0'), text.substr(0, 20000));
    EXPECT_EQ("0123456789", text.substr(20000));
}

TEST_F(MemoryFileSystemTest, TruncationKeepsThePrefixAndGrowsWithZeros)
{
    ASSERT_TRUE(Write("mem:/t/f", std::string(10000, 'x')));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open("mem:/t/f", kFilePermissionReadWrite));
    // The 10000 bytes fill block 0 and 1808 bytes of block 1. Cutting to 100 frees block 1 and
    // zeros the rest of block 0, so growing to 300 must show 200 zeros and no old 'x'.
    EXPECT_TRUE(accessor.SetLength(100));
    EXPECT_EQ(100u, accessor.GetFileLength());
    EXPECT_TRUE(accessor.SetLength(300));
    // Must come before Read, which could not open the file while this writer holds it.
    accessor.Close();
    std::string text = Read("mem:/t/f");
    EXPECT_EQ(std::string(100, 'x') + std::string(200, '\0'), text);
}

TEST_F(MemoryFileSystemTest, OneWriterExcludesOthers)
{
    ASSERT_TRUE(Write("mem:/t/f", "abc"));
    FileAccessor reader1, reader2, writer, secondWriter, lateReader;
    ASSERT_TRUE(reader1.Open("mem:/t/f", kFilePermissionRead));
    ASSERT_TRUE(reader2.Open("mem:/t/f", kFilePermissionRead));  // readers share
    ASSERT_TRUE(writer.Open("mem:/t/f", kFilePermissionAppend)); // a writer may join readers
    EXPECT_TRUE(IsFileOrDirectoryInUse("mem:/t/f"));

    EXPECT_FALSE(secondWriter.Open("mem:/t/f", kFilePermissionWrite));
    EXPECT_EQ(kFileErrorFailed, secondWriter.GetEntry().GetErrorCode());
    EXPECT_FALSE(lateReader.Open("mem:/t/f", kFilePermissionRead));
    EXPECT_EQ(kFileErrorFailed, lateReader.GetEntry().GetErrorCode());

    // Append starts at the end of the file, so "def" lands at position 3. reader1 was opened
    // earlier and still sees it, because both work on the same storage.
    EXPECT_TRUE(writer.Write(3, "def", nullptr));
    char buffer[6];
    UInt64 count = 0;
    EXPECT_TRUE(reader1.ReadAt(0, 6, buffer, &count));
    EXPECT_EQ("abcdef", std::string(buffer, size_t(count)));
    char none;
    EXPECT_FALSE(reader1.Write(1, "x", nullptr));
    EXPECT_FALSE(writer.Read(1, &none, nullptr)); // append permission does not read

    reader1.Close();
    reader2.Close();
    writer.Close();
    EXPECT_FALSE(IsFileOrDirectoryInUse("mem:/t/f"));
    // An accessor whose Open failed can be used again once the writer is gone.
    EXPECT_TRUE(lateReader.Open("mem:/t/f", kFilePermissionRead));
}

TEST_F(MemoryFileSystemTest, SeekOrigins)
{
    ASSERT_TRUE(Write("mem:/t/f", "0123456789"));
    FileAccessor file;
    ASSERT_TRUE(file.Open("mem:/t/f", kFilePermissionRead));
    EXPECT_TRUE(file.Seek(4, kFileOriginBegin));
    EXPECT_TRUE(file.Seek(2, kFileOriginCurrent));
    EXPECT_EQ(6u, file.Position());
    // An offset from the end counts backwards: 10 - 3 = 7.
    EXPECT_TRUE(file.Seek(3, kFileOriginEnd)); // size - offset
    EXPECT_EQ(7u, file.Position());
    // Positions outside 0 to 10 are refused, and a refused seek leaves the position at 7.
    EXPECT_FALSE(file.Seek(11, kFileOriginBegin));
    EXPECT_FALSE(file.Seek(-1, kFileOriginBegin));
    EXPECT_EQ(7u, file.Position());
}

TEST_F(MemoryFileSystemTest, DirectoriesDeleteWithTheirContentsOnly)
{
    ASSERT_TRUE(CreateDirectoryAtPath("mem:/t/a"));
    ASSERT_TRUE(Write("mem:/t/a/x", "x"));
    ASSERT_TRUE(Write("mem:/t/a/sub/y", "y")); // parents are not required
    ASSERT_TRUE(Write("mem:/t/ab", "sibling"));
    // Both siblings share the text "a" with the directory but lie outside it. '-' sorts before
    // '/', so the key "t/a-b" stands between "t/a" and "t/a/x"; a recursive delete must skip it
    // and still reach the children behind it.
    ASSERT_TRUE(Write("mem:/t/a-b", "sibling"));

    FileEntryData directory("mem:/t/a");
    // Without the recursive flag a directory that has contents is refused and left untouched.
    EXPECT_FALSE(m_Memory->Delete(directory, false));
    EXPECT_TRUE(IsFileCreated("mem:/t/a/x"));
    EXPECT_TRUE(m_Memory->Delete(directory, true));
    EXPECT_FALSE(IsDirectoryCreated("mem:/t/a"));
    EXPECT_FALSE(IsFileCreated("mem:/t/a/x"));
    EXPECT_FALSE(IsFileCreated("mem:/t/a/sub/y"));
    EXPECT_TRUE(IsFileCreated("mem:/t/ab"));
    EXPECT_TRUE(IsFileCreated("mem:/t/a-b"));

    FileEntryData root("mem:/");
    EXPECT_FALSE(m_Memory->Delete(root, true));
    EXPECT_FALSE(CreateDirectoryAtPath("mem:/t/ab")); // a file is there
}

TEST_F(MemoryFileSystemTest, MoveOntoAnOpenFileLeavesItsReaderTheOldBytes)
{
    ASSERT_TRUE(Write("mem:/t/old", "old bytes"));
    ASSERT_TRUE(Write("mem:/t/new", "new"));
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/t/old", kFilePermissionRead));

    FileEntryData from("mem:/t/new");
    FileEntryData to("mem:/t/old");
    // The target name now leads to the moved file, while the reader opened before keeps the
    // replaced storage alive until it is done with it.
    EXPECT_TRUE(m_Memory->Move(from, to));
    EXPECT_FALSE(IsFileCreated("mem:/t/new"));
    EXPECT_EQ("new", Read("mem:/t/old"));

    char buffer[16];
    UInt64 count = 0;
    // Asking for 16 bytes of a 9-byte file succeeds; the count tells how many arrived.
    EXPECT_TRUE(reader.ReadAt(0, sizeof(buffer), buffer, &count));
    EXPECT_EQ("old bytes", std::string(buffer, size_t(count)));

    FileEntryData missing("mem:/t/missing");
    EXPECT_FALSE(m_Memory->Move(missing, to));
    // A failed move reports its error on the source entry, not on the target.
    EXPECT_EQ(kFileErrorNotFound, missing.GetErrorCode());
    ASSERT_TRUE(CreateDirectoryAtPath("mem:/t/dir"));
    FileEntryData directory("mem:/t/dir");
    EXPECT_FALSE(m_Memory->Move(directory, to));
    EXPECT_EQ(kFileErrorNotSupported, directory.GetErrorCode());
}

TEST_F(MemoryFileSystemTest, EnumerationListsByKeyOrder)
{
    ASSERT_TRUE(CreateDirectoryAtPath("mem:/t/d"));
    ASSERT_TRUE(Write("mem:/t/d/b.TMP", ""));
    ASSERT_TRUE(Write("mem:/t/d/a", ""));
    ASSERT_TRUE(Write("mem:/t/d/sub/c", ""));
    ASSERT_TRUE(CreateDirectoryAtPath("mem:/t/d/x.tmp"));

    // Marks directories with a trailing '/', so that one string comparison checks path, kind and
    // order.
    auto list = [](const char* path, bool recursive, UInt32 filter) {
        dynamic_array<FileSystemEntry> results;
        GetFileSystem().Enumerate(path, results, recursive, filter);
        std::vector<std::string> paths;
        for (const FileSystemEntry& result : results)
            paths.push_back(result.path + (result.isDirectory ? "/" : ""));
        return paths;
    };
    typedef std::vector<std::string> Paths;
    // "sub" is not listed because no node was created for it; only its file has a key. "b.TMP"
    // comes back in lower case, as keys are stored. The extra parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ((Paths{"mem:/t/d/a", "mem:/t/d/b.tmp", "mem:/t/d/sub/c", "mem:/t/d/x.tmp/"}), list("mem:/t/d", true, 0));
    EXPECT_EQ((Paths{"mem:/t/d/a", "mem:/t/d/b.tmp", "mem:/t/d/x.tmp/"}), list("mem:/t/d", false, 0));
    // The filter drops the file b.tmp but keeps the directory x.tmp: it applies to files only.
    EXPECT_EQ((Paths{"mem:/t/d/a", "mem:/t/d/x.tmp/"}), list("mem:/t/d", false, kEnumerateSkipTemporaryFiles));
    EXPECT_EQ((Paths{}), list("mem:/t/d", false, kEnumerateSkipVisibleFiles | kEnumerateSkipVisibleDirectories));

    dynamic_array<FileSystemEntry> none;
    EXPECT_FALSE(GetFileSystem().Enumerate("mem:/t/nothing", none, false, 0));
}

TEST(MemoryFileData, SingleBlockOverCallerMemoryIsCut)
{
    UInt8 memory[100] = {};
    SingleBlockMemoryFileData* storage = ORVEX_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, memory, 100, false);
    UInt8 data[50];
    std::fill(data, data + 50, UInt8(7));
    // Only 100 - 80 = 20 of the 50 bytes fit, since memory supplied by the caller cannot grow.
    EXPECT_EQ(20u, storage->Write(80, 50, data));
    EXPECT_EQ(7, memory[99]);
    EXPECT_EQ(0u, storage->Write(100, 1, data));
    EXPECT_EQ(100u, storage->GetSize());
    storage->ReleaseReference();

    SingleBlockMemoryFileData* owned = ORVEX_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, 0, false);
    // Started without memory, the storage grows on demand: 3 bytes at position 5 give a size of 8.
    EXPECT_EQ(3u, owned->Write(5, 3, "abc"));
    UInt8 read[8];
    EXPECT_EQ(8u, owned->Read(0, 8, read));
    EXPECT_EQ(0, read[0]); // the gap before a write reads as zeros
    EXPECT_EQ('c', read[7]);
    owned->ReleaseReference();
}

TEST(MemoryFileData, MultiBlockLockGivesOneContiguousView)
{
    MultiBlocksMemoryFileData* storage = ORVEX_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, 16);
    // Starts as a non-null pointer, so the null seen below must have been stored by LockData.
    void* view = &view;
    ASSERT_TRUE(storage->LockData(&view));
    EXPECT_EQ(nullptr, view);
    // Needed even for a null view, because LockData took the mutex.
    storage->UnlockData(view);

    // With 16-byte blocks, position 40 is block 2, offset 8. The size becomes 43, more than one
    // block, so the next view is a joined copy.
    EXPECT_EQ(3u, storage->Write(40, 3, "xyz")); // blocks 0 and 1 stay unwritten
    ASSERT_TRUE(storage->LockData(&view));
    const UInt8* bytes = static_cast<const UInt8*>(view);
    EXPECT_EQ(0, bytes[0]);
    EXPECT_EQ(0, bytes[39]);
    EXPECT_EQ('z', bytes[42]);
    storage->UnlockData(view);
    storage->ReleaseReference();
}

TEST(MemoryFileData, MemoryFileEntryWrapsABlock)
{
    // The entry adopts this block and frees it under the same label with its last copy, so the
    // test must not free it.
    char* block = static_cast<char*>(ORVEX_MALLOC(kMemFile, 5));
    std::copy_n("bytes", 5, block);
    FileEntryData entry;
    CreateMemoryFileEntry(entry, kMemFile, kFilePermissionRead, block, 5, true);
    EXPECT_EQ(5u, entry.GetFileLength());

    FileEntryData copy(entry);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(copy, kFilePermissionRead));
    char buffer[5];
    UInt64 count = 0;
    EXPECT_TRUE(accessor.Read(5, buffer, &count));
    EXPECT_EQ("bytes", std::string(buffer, size_t(count)));
}

TEST(MemoryFileData, RingBufferWriterWaitsForTheReader)
{
    const UInt64 blockSize = 16;
    RingBufferMemoryFileData* ring = ORVEX_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile, blockSize);
    ring->SetBlocking(true);
    // 192 bytes, fewer than 256, so no byte value repeats and a read from a wrong position shows.
    std::vector<UInt8> data(12 * blockSize);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = UInt8(i);

    std::atomic<UInt64> written(0);
    std::thread writer([&] { written = ring->Write(0, data.size(), data.data()); });

    auto waitForSize = [&](UInt64 size) {
        // Gives up after 30000 short sleeps, so a stuck writer shows as a wrong size instead of an
        // endless wait.
        for (int i = 0; i < 30000 && ring->GetSize() < size; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ring->GetSize();
    };
    // More than 7 blocks held stops the writer.
    EXPECT_EQ(8 * blockSize, waitForSize(8 * blockSize));
    // The writer tests the limit before each block: 112 bytes held (7 blocks) still pass, 128 do
    // not. The pause gives it time to overrun if the limit failed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(8 * blockSize, ring->GetSize());

    UInt8 first[4];
    EXPECT_EQ(4u, ring->Read(blockSize, 4, first));
    EXPECT_EQ(blockSize, first[0]);
    // Reading alone frees nothing. Releasing up to 32 leaves 96 bytes held, so the writer adds two
    // blocks and stops again at size 160.
    ring->ReleaseBefore(2 * blockSize);
    EXPECT_EQ(0u, ring->Read(0, 4, first)); // released bytes are gone
    EXPECT_EQ(10 * blockSize, waitForSize(10 * blockSize));

    // Must precede join: two blocks are still unwritten, and the writer would otherwise wait for
    // space that nobody releases.
    ring->SetBlocking(false);
    writer.join();
    EXPECT_EQ(data.size(), written.load());
    // The size counts released bytes too: 32 released plus 160 held.
    EXPECT_EQ(data.size(), ring->GetSize());
    UInt8 last;
    EXPECT_EQ(1u, ring->Read(data.size() - 1, 1, &last));
    EXPECT_EQ(data.back(), last);
    ring->ReleaseReference();
}
