#include "Runtime/Core/Files/Async/AsyncReadCommand.h"
#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace AsyncReadManagerTestsDetail
{
enum class Storage
{
    kDisk,
    kMemory,
};

std::string StorageName(const ::testing::TestParamInfo<Storage>& info)
{
    return info.param == Storage::kDisk ? "Disk" : "Memory";
}

// A text whose bytes differ from position to position, so that a misplaced read shows.
std::string Pattern(size_t length, char first = 'a')
{
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = char(first + i % 26);
    return text;
}
} // namespace AsyncReadManagerTestsDetail

// Runs each test against a folder on disk and one under "mem:/", with a fresh manager.
class AsyncReadManagerTest : public ::testing::TestWithParam<AsyncReadManagerTestsDetail::Storage>
{
protected:
    void SetUp() override
    {
        if (GetParam() == AsyncReadManagerTestsDetail::Storage::kMemory)
        {
            GetFileSystem().GetMemoryFileSystem(); // mounts "mem:/"
            m_Root = "mem:/asyncread";
            ASSERT_TRUE(CreateDirectoryAtPath(m_Root));
        }
        else
        {
            m_DiskFolder = std::make_unique<TestTemporaryFolder>();
            m_Root = m_DiskFolder->Path();
        }
        CreateAsyncReadManager();
    }

    void TearDown() override
    {
        DestroyAsyncReadManager();
        if (GetParam() == AsyncReadManagerTestsDetail::Storage::kMemory)
        {
            EXPECT_TRUE(DeleteFileOrDirectory(m_Root));
        }
    }

    std::string PathOf(const std::string& name) const { return m_Root + "/" + name; }

    void WriteFile(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), PathOf(name))) << name;
    }

    // Deletes the file and writes a new one under its name: a file the manager still holds open
    // keeps answering the old bytes.
    void ReplaceFile(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(DeleteFileOrDirectory(PathOf(name))) << name;
        WriteFile(name, text);
    }

    // Reads through the manager and waits; the bytes read, or "<failed>".
    std::string Read(const std::string& name, UInt64 offset, size_t size)
    {
        std::string bytes(size, '\0');
        AsyncReadCommand command;
        command.path = PathOf(name).c_str();
        command.buffer = bytes.data();
        command.size = size;
        command.offset = offset;
        AsyncReadManagerRequest(command);
        AsyncReadManagerWaitDone(command);
        EXPECT_FALSE(command.IsPending());
        return command.GetStatus() == kAsyncReadDone ? bytes : "<failed>";
    }

    std::string ReadAll(const std::string& name, size_t size) { return Read(name, 0, size); }

    std::unique_ptr<TestTemporaryFolder> m_DiskFolder;
    std::string m_Root;
};

INSTANTIATE_TEST_SUITE_P(Storages, AsyncReadManagerTest,
                         ::testing::Values(AsyncReadManagerTestsDetail::Storage::kDisk,
                                           AsyncReadManagerTestsDetail::Storage::kMemory),
                         AsyncReadManagerTestsDetail::StorageName);

TEST_P(AsyncReadManagerTest, ReadsExactRangesAndFailsShortReadsSilently)
{
    using AsyncReadManagerTestsDetail::Pattern;
    LogCapture log; // no error may be logged
    const std::string text = Pattern(150);
    WriteFile("data", text);

    struct Case
    {
        UInt64 offset;
        size_t size;
        bool done;
    };
    const Case cases[] = {
        {0, 150, true},    // the whole file
        {37, 41, true},    // inside
        {140, 10, true},   // up to the end
        {150, 0, true},    // nothing, at the end
        {100, 100, false}, // 100 bytes starting 50 before the end
        {150, 1, false},   // past the end
        {1000, 4, false},
    };
    for (const Case& c : cases)
    {
        std::string expected = c.done ? text.substr(c.offset, c.size) : "<failed>";
        EXPECT_EQ(expected, Read("data", c.offset, c.size)) << c.offset << "+" << c.size;
    }
}

TEST_P(AsyncReadManagerTest, MissingFileFailsWithOneMessagePerRequestAndIsTriedAgain)
{
    LogCapture log;
    const std::string message = "Could not open file " + PathOf("missing") + " for read";
    log.ExpectError(message);
    log.ExpectError(message);
    EXPECT_EQ("<failed>", ReadAll("missing", 4));
    EXPECT_EQ("<failed>", ReadAll("missing", 4));

    // The failed slot was left empty: once the file exists, the next request opens it.
    WriteFile("missing", "here");
    EXPECT_EQ("here", ReadAll("missing", 4));

    size_t errors = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        errors += entry.type == LogType_Error ? 1 : 0;
    EXPECT_EQ(2u, errors);
}

TEST_P(AsyncReadManagerTest, RequestsCompleteInQueueOrder)
{
    using AsyncReadManagerTestsDetail::Pattern;
    WriteFile("a", Pattern(64, 'a'));
    WriteFile("b", Pattern(64, 'A'));

    // Every request writes the same byte of the buffer: only in-order service leaves the last one's.
    const int kCount = 64;
    char byte = 0;
    std::vector<std::unique_ptr<AsyncReadCommand>> commands;
    for (int i = 0; i < kCount; ++i)
    {
        auto command = std::make_unique<AsyncReadCommand>();
        command->path = PathOf(i % 2 == 0 ? "a" : "b").c_str();
        command->buffer = &byte;
        command->size = 1;
        command->offset = UInt64(i);
        AsyncReadManagerRequest(*command);
        commands.push_back(std::move(command));
    }
    AsyncReadManagerWaitDone(*commands.back());
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(kAsyncReadDone, commands[i]->GetStatus()) << i;
    EXPECT_EQ(Pattern(64, 'A')[kCount - 1], byte);
}

TEST_P(AsyncReadManagerTest, CompletedRequestsAnswerAtOnceAndCanBeQueuedAgain)
{
    WriteFile("data", "abcdef");
    char bytes[3] = {};
    AsyncReadCommand command;
    EXPECT_EQ(kAsyncReadIdle, command.GetStatus());
    AsyncReadManagerWaitDone(command); // never queued: returns at once

    command.path = PathOf("data").c_str();
    command.buffer = bytes;
    command.size = 3;
    AsyncReadManagerRequest(command);
    AsyncReadManagerWaitDone(command);
    AsyncReadManagerWaitDone(command); // already done: returns at once
    EXPECT_EQ(kAsyncReadDone, command.GetStatus());
    EXPECT_EQ("abc", std::string(bytes, 3));

    command.offset = 3;
    AsyncReadManagerRequest(command);
    AsyncReadManagerWaitDone(command);
    EXPECT_EQ(kAsyncReadDone, command.GetStatus());
    EXPECT_EQ("def", std::string(bytes, 3));

    // A close of a path that is not cached, and an unknown kind.
    AsyncReadCommand close;
    close.path = PathOf("never-read").c_str();
    close.kind = kAsyncReadCloseFile;
    AsyncReadManagerRequest(close);
    AsyncReadManagerWaitDone(close);
    EXPECT_EQ(kAsyncReadDone, close.GetStatus());

    AsyncReadCommand unknown;
    unknown.kind = 7;
    AsyncReadManagerRequest(unknown);
    AsyncReadManagerWaitDone(unknown);
    EXPECT_EQ(kAsyncReadFailed, unknown.GetStatus());
}

// Files replaced on disk after they were opened show which paths the manager still holds open.
TEST_P(AsyncReadManagerTest, SixthPathReusesTheLeastRecentlyUsedSlot)
{
    const char* names[] = {"p0", "p1", "p2", "p3", "p4", "p5"};
    for (const char* name : names)
        WriteFile(name, std::string("old ") + name);
    for (const char* name : names)
        ASSERT_EQ(std::string("old ") + name, ReadAll(name, 6)); // p5 takes p0's slot
    for (const char* name : names)
        ReplaceFile(name, std::string("new ") + name);

    EXPECT_EQ("new p0", ReadAll("p0", 6)); // reopened in the slot of p1, now the least recent
    EXPECT_EQ("old p2", ReadAll("p2", 6)); // cached; this use leaves p3 the least recent
    EXPECT_EQ("new p1", ReadAll("p1", 6)); // opened in the slot of p3
    EXPECT_EQ("old p4", ReadAll("p4", 6));
    EXPECT_EQ("old p5", ReadAll("p5", 6));
    EXPECT_EQ("old p2", ReadAll("p2", 6));
    EXPECT_EQ("new p3", ReadAll("p3", 6));
}

TEST_P(AsyncReadManagerTest, CloseRequestsReleaseCachedFiles)
{
    WriteFile("x", "old x");
    WriteFile("y", "old y");
    ASSERT_EQ("old x", ReadAll("x", 5));
    ASSERT_EQ("old y", ReadAll("y", 5));
    ReplaceFile("x", "new x");
    ReplaceFile("y", "new y");

    AsyncReadManagerCloseFile(PathOf("x"));
    EXPECT_EQ("new x", ReadAll("x", 5));
    EXPECT_EQ("old y", ReadAll("y", 5));

    ReplaceFile("x", "3rd x");
    AsyncReadCommand closeAll;
    closeAll.kind = kAsyncReadCloseAllFiles;
    AsyncReadManagerRequest(closeAll);
    AsyncReadManagerWaitDone(closeAll);
    EXPECT_EQ(kAsyncReadDone, closeAll.GetStatus());
    EXPECT_EQ("3rd x", ReadAll("x", 5));
    EXPECT_EQ("new y", ReadAll("y", 5));
}

TEST_P(AsyncReadManagerTest, ManyThreadsQueueAndWait)
{
    using AsyncReadManagerTestsDetail::Pattern;
    const std::string text = Pattern(256);
    WriteFile("shared", text);
    const int kThreads = 4;
    const int kReadsPerThread = 100;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kReadsPerThread; ++i)
            {
                const UInt64 offset = UInt64((t * 31 + i * 7) % 240);
                if (Read("shared", offset, 16) != text.substr(offset, 16))
                    ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, mismatches[t]) << "thread " << t;
}

TEST(AsyncReadManager, RequestsWithoutAManagerFailAtOnce)
{
    ASSERT_EQ(nullptr, GetAsyncReadManager());
    LogCapture log;
    log.ExpectError("Could not read file somewhere: the asynchronous read manager does not exist.");
    AsyncReadCommand command;
    command.path = "somewhere";
    AsyncReadManagerRequest(command);
    AsyncReadManagerWaitDone(command);
    EXPECT_EQ(kAsyncReadFailed, command.GetStatus());
    AsyncReadManagerCloseFile("somewhere"); // nothing is open: nothing to do
}

TEST(AsyncReadManager, CreateIsIdempotentAndDestroyForgetsTheManager)
{
    CreateAsyncReadManager();
    AsyncReadManager* manager = GetAsyncReadManager();
    ASSERT_NE(nullptr, manager);
    CreateAsyncReadManager();
    EXPECT_EQ(manager, GetAsyncReadManager());
    DestroyAsyncReadManager();
    EXPECT_EQ(nullptr, GetAsyncReadManager());
    DestroyAsyncReadManager();
}
