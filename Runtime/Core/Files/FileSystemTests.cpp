/*
 * Checks path resolution, the current directory, refused paths, mounting during lookups, file
 * reading and handler chains. The FileSystem tests work on the process-wide object, so each one
 * that mounts a handler or changes the current directory puts that state back before it ends.
 * Files on disk go into temporary folders, and the HandlerChain test uses in-memory handlers that
 * it never mounts.
 */
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/HandlerChain.h"
#include "Runtime/Core/Files/LocalFileSystemHandler.h"
#include "Runtime/Core/Files/MemoryFileSystem.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace FileSystemTestsDetail
{
// A failed ASSERT leaves only this helper, not the calling test, which goes on without the file.
void WriteText(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), path)) << path;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, path)) << path;
    return text;
}
}

TEST(FileSystem, ResolvesThroughTheNewestClaimingHandler)
{
    FileSystem& fileSystem = GetFileSystem();
    FileSystemHandler* local = fileSystem.GetLocalHandler();

    FileEntryData windowsPath("C:\\dir\\file.txt");
    EXPECT_STREQ("C:/dir/file.txt", windowsPath.GetPath());
    EXPECT_EQ(local, windowsPath.GetHandler());

    // Both claim the same prefix, so only the mounting order decides between them. They are local
    // objects and must be unmounted before the test returns.
    MemoryFileSystem first("x:");
    MemoryFileSystem second("x:");
    fileSystem.MountHandler(&first);
    EXPECT_EQ(&first, FileEntryData("x:/a").GetHandler());
    fileSystem.MountHandler(&second);
    fileSystem.MountHandler(nullptr);
    EXPECT_EQ(&second, FileEntryData("x:/a").GetHandler());
    EXPECT_EQ(local, FileEntryData("/tmp/a").GetHandler());
    EXPECT_TRUE(fileSystem.IsAbsolute("x:/a"));
    EXPECT_EQ("x:/a", fileSystem.ToAbsolute("x:/a"));

    fileSystem.MountHandler(&first); // mounted twice: unmounting removes both
    fileSystem.UnmountHandler(&first);
    EXPECT_EQ(&second, FileEntryData("x:/a").GetHandler());
    fileSystem.UnmountHandler(&second);
    // Proves that both mounts of first are gone. The stack was first, second, first; had the
    // oldest one stayed below second, it would claim the path now.
    EXPECT_EQ(local, FileEntryData("x:/a").GetHandler());
}

TEST(FileSystem, RelativePathsFollowTheCurrentDirectory)
{
    FileSystem& fileSystem = GetFileSystem();
    // The current directory is shared by the whole process, so the old value is put back at the
    // end.
    std::string saved = FileSystem::GetCurrentDirectory();
    ASSERT_TRUE(FileSystem::SetCurrentDirectory("/d"));
    EXPECT_EQ("/d/x", fileSystem.ToAbsolute("x"));
    EXPECT_EQ("/abs", fileSystem.ToAbsolute("/abs"));
    // One character over the limit must be refused outright, leaving "/d" in place.
    EXPECT_FALSE(FileSystem::SetCurrentDirectory(std::string(kMaxPathLength + 1, 'd').c_str()));
    EXPECT_EQ("/d", FileSystem::GetCurrentDirectory());
    FileSystem::SetCurrentDirectory(saved.c_str());
}

// Before anyone asked for the in-memory file system (here: with it taken off the mount stack), its
// paths still reach it: the local file system would make a folder "mem:" in the current directory.
TEST(FileSystem, MemoryPathsNeverReachTheDiskBeforeTheMemoryFileSystemIsAskedFor)
{
    FileSystem& fileSystem = GetFileSystem();
    MemoryFileSystem* memory = fileSystem.GetMemoryFileSystem();
    TestTemporaryFolder folder;
    std::string saved = FileSystem::GetCurrentDirectory();
    // A relative path that reached the disk would land in this empty folder, where the last check
    // would find it.
    ASSERT_TRUE(FileSystem::SetCurrentDirectory(folder.Path().c_str()));
    fileSystem.UnmountHandler(memory);

    EXPECT_EQ(memory, fileSystem.FindHandler("mem:/gi/ab"));
    EXPECT_TRUE(fileSystem.IsAbsolute("mem:/gi"));
    EXPECT_EQ("mem:/gi", fileSystem.ToAbsolute("mem:/gi"));
    EXPECT_TRUE(CreateDirectoryRecursive("mem:/unmounted/gi/ab"));
    const char bytes[] = "data";
    EXPECT_TRUE(WriteBytesToFile(bytes, sizeof bytes, "mem:/unmounted/gi/ab/file"));
    EXPECT_TRUE(IsFileCreated("mem:/unmounted/gi/ab/file"));

    FileSystem::SetCurrentDirectory(saved.c_str());
    // Mounted directly, because GetMemoryFileSystem mounts only on its first request and that has
    // already been made.
    fileSystem.MountHandler(memory);
    // The file written while unmounted is still there, so both ways of resolving lead to the same
    // file system.
    EXPECT_TRUE(IsFileCreated("mem:/unmounted/gi/ab/file"));
    EXPECT_TRUE(DeleteFileOrDirectory("mem:/unmounted"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "something was written to disk";
}

TEST(FileSystem, OverlongPathsAreRefusedNeverCut)
{
    using namespace FileSystemTestsDetail;
    TestTemporaryFolder folder;
    // A file whose path is exactly the longest an entry holds; the refused path adds one character,
    // so cutting it would name this file.
    std::string longest = folder.Path();
    // Each round adds 201 characters, a slash and a 200-character name, and stops while there is
    // still room below the limit. If the limit were 1000 and the folder path 500 long, the lengths
    // would be 500, 701 and 902; the last component then adds a slash and 97 letters to reach
    // 1000.
    while (longest.size() + 201 < kMaxPathLength)
        longest += "/" + std::string(200, 'd');
    ASSERT_TRUE(CreateDirectoryRecursive(longest));
    longest += "/" + std::string(kMaxPathLength - longest.size() - 1, 'f');
    ASSERT_EQ(size_t(kMaxPathLength), longest.size());
    WriteText(longest, "keep");
    const std::string overlong = longest + "x";

    FileEntryData entry(overlong);
    EXPECT_TRUE(entry.IsPathTooLong());
    EXPECT_STREQ("", entry.GetPath());
    EXPECT_EQ(kFileErrorFailed, entry.GetErrorCode());

    // A refused entry still has a handler, so callers can use it without a null check and get a
    // failure from each operation.
    FileSystemHandler* handler = entry.GetHandler();
    ASSERT_NE(nullptr, handler);
    LogCapture log;
    dynamic_array<FileSystemEntry> listing;
    FileEntryData target;
    FileEntryData source(longest);
    struct Operation
    {
        const char* name;
        bool result;
    };
    // The operations run in the listed order while the array is being filled; the loop below only
    // checks the stored results.
    const Operation operations[] = {
        {"Open", handler->Open(entry, kFilePermissionWrite)},
        {"Exists", handler->Exists(entry)},
        {"Delete", handler->Delete(entry, true)},
        {"CreateFile", handler->CreateFile(entry)},
        {"CreateDirectory", handler->CreateDirectory(entry)},
        {"Enumerate", handler->Enumerate(entry, listing, true, 0)},
        {"Lock", handler->Lock(entry, kFileLockExclusive)},
        {"ResolveLink", handler->ResolveLink(entry, target)},
        {"Move", handler->Move(entry, source)},
        {"WriteBytesToFile", WriteBytesToFile("x", 1, overlong)},
        {"DeleteFileOrDirectory", DeleteFileOrDirectory(overlong)},
        {"IsFileCreated", IsFileCreated(overlong)},
        {"CreateDirectoryAtPath", CreateDirectoryAtPath(overlong)},
        {"FileSystem::Enumerate", GetFileSystem().Enumerate(overlong.c_str(), listing, false, 0)},
    };
    for (const Operation& operation : operations)
        EXPECT_FALSE(operation.result) << operation.name;
    // Position 0 means the captured text begins with this message, so the operations before it
    // logged nothing to the console.
    EXPECT_EQ(0u, log.ConsoleText().find("CreateDirectory '")); // the refusal names the whole path
    EXPECT_EQ(kFileErrorFailed, entry.GetErrorCode());
    EXPECT_EQ(0u, GetFileLength(overlong));

    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(overlong, kFilePermissionRead));
    // The accessor opens its own entry, so the error code is read from there and not from the
    // entry above.
    EXPECT_EQ(kFileErrorFailed, accessor.GetEntry().GetErrorCode());

    // Moving onto the refused path fails and leaves both files alone.
    FileEntryData destination(overlong);
    EXPECT_FALSE(MoveFileOrDirectory(source, destination, 0));
    // The text also shows that none of the deletes, writes and moves above reached the file with
    // the shortened path.
    EXPECT_EQ("keep", ReadText(longest));
}

TEST(FileSystem, ResolvingWhileOtherThreadsMountIsSafe)
{
    FileSystem& fileSystem = GetFileSystem();
    FileSystemHandler* local = fileSystem.GetLocalHandler();
    MemoryFileSystem racer("race:");
    // Set to the full number before any thread starts; counting up inside the threads could let
    // the mounter see zero and stop at once.
    std::atomic<int> resolversRunning(3);
    std::atomic<int> wrongHandlers(0);

    // The mounter keeps changing the stack for as long as any resolver runs.
    std::thread mounter([&] {
        while (resolversRunning > 0)
        {
            fileSystem.MountHandler(&racer);
            fileSystem.UnmountHandler(&racer);
        }
    });
    std::vector<std::thread> resolvers;
    for (int t = 0; t < 3; ++t)
    {
        resolvers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
            {
                // The temporary entry calls its handler again when it is destroyed, so racer must
                // outlive the resolvers; it does, as they are joined before the test ends.
                FileSystemHandler* claimed = FileEntryData("race:/file").GetHandler();
                FileSystemHandler* plain = FileEntryData("/tmp/file").GetHandler();
                // Either answer is right for the racing path, depending on whether racer is
                // mounted at that moment. The other path must give the local handler every time.
                if ((claimed != &racer && claimed != local) || plain != local)
                    ++wrongHandlers;
                // The result depends on timing and is ignored; the call only adds another reader
                // of the changing stack.
                fileSystem.IsAbsolute("race:/file");
            }
            --resolversRunning;
        });
    }
    for (std::thread& thread : resolvers)
        thread.join();
    mounter.join();
    EXPECT_EQ(0, wrongHandlers.load());
    // The mounter's loop body ends with an unmount, so after the join racer is off the stack and
    // the answer no longer depends on timing.
    EXPECT_EQ(local, FileEntryData("race:/file").GetHandler());
}

TEST(File, ReadsSequentiallyAndAtPositions)
{
    using namespace FileSystemTestsDetail;
    TestTemporaryFolder folder;
    const std::string path = folder.Path("data.bin");
    WriteText(path, "0123456789");

    File file;
    EXPECT_FALSE(file.Open(folder.Path("missing"), kFilePermissionRead));
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open(path, kFilePermissionRead));
    EXPECT_EQ(10u, file.GetFileLength());
    char buffer[16] = {};
    EXPECT_TRUE(file.Read(buffer, 4));
    EXPECT_EQ(std::string("0123"), std::string(buffer, 4));
    // Four of the ten bytes are consumed, so asking for 16 gives the remaining 6; Read, in
    // contrast, fails when it cannot deliver the full size.
    EXPECT_EQ(6u, file.ReadSome(buffer, 16));
    EXPECT_EQ(std::string("456789"), std::string(buffer, 6));
    EXPECT_FALSE(file.Read(buffer, 1));
    // Only bytes 7, 8 and 9 remain from position 7, so 3 of the 8 come back. The sequential
    // position stays at 10, as the next check shows.
    EXPECT_EQ(3u, file.ReadAt(7, buffer, 8));
    EXPECT_EQ(10u, file.GetPosition());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}

TEST(HandlerChain, AsksTheLastAddedHandlerFirst)
{
    using namespace FileSystemTestsDetail;
    MemoryFileSystem older("c:");
    MemoryFileSystem newer("c:");
    HandlerChain chain;
    chain.AddHandler(&older);
    chain.AddHandler(&newer);

    // Resolves the entry with the given handler directly, so the file goes to that one although
    // both use the same prefix.
    auto write = [](MemoryFileSystem& handler, const char* path, const std::string& text) {
        FileEntryData entry(path, handler);
        ASSERT_TRUE(handler.Open(entry, kFilePermissionWrite));
        ASSERT_TRUE(handler.Write(entry, text.size(), text.data(), nullptr));
        handler.Close(entry);
    };
    write(older, "c:/both", "older");
    write(newer, "c:/both", "newer!");
    write(older, "c:/only-older", "o");

    FileEntryData both("c:/both", chain);
    EXPECT_EQ(&chain, both.GetHandler());
    // The texts differ in length, 5 against 6 characters, so the size tells which handler
    // answered.
    EXPECT_EQ(6u, chain.Size(both));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(both, kFilePermissionRead));
    // Before opening, the entry belongs to the chain; opening binds the accessor's copy to the
    // handler that has the file.
    EXPECT_EQ(&newer, accessor.GetEntry().GetAccessorHandler());

    FileEntryData onlyOlder("c:/only-older", chain);
    EXPECT_TRUE(chain.Exists(onlyOlder));
    // The newer handler lacks this file, so the chain falls back to the older one and its single
    // character.
    EXPECT_EQ(1u, chain.Size(onlyOlder));
    EXPECT_FALSE(chain.IsDirectory(onlyOlder));

    dynamic_array<FileSystemEntry> listing;
    FileEntryData root("c:/", chain);
    EXPECT_TRUE(chain.Enumerate(root, listing, false, 0));
    // The older handler lists two files and the newer one lists one. "both" is counted once for
    // each handler, as the chain does not merge equal names.
    EXPECT_EQ(3u, listing.size());
    EXPECT_STREQ("Chain", chain.GetName());
}
