/*
 * Exercises the block cursors against real caches: files read directly or through the read
 * manager, byte arrays and block lists. The file tests write a known byte pattern, read it back
 * through a CachedBlockReader and compare both the values and the end position. Expected errors
 * are announced to a LogCapture before the call that logs them, which is often InitRead or
 * SetPosition, since those already lock a block. The writer tests look at the cache's length as
 * well as the cursor, because filling a block takes the next one at once.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Objects/Serialize/CachedBlockReader.h"

#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Objects/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Objects/Serialize/CachedBlockWriter.h"
#include "Runtime/Objects/Serialize/FileCacherRead.h"
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/MemoryCacheWriter.h"
#include "Runtime/Objects/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Objects/SerializedFile/SerializedFileTypes.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Byte i of the test files is i * 7 + (i >> 8), so that every position has its own pattern.
std::vector<UInt8> PatternBytes(size_t size)
{
    // The shifted term keeps blocks of 256 bytes apart: byte 0 is 0, while byte 256 is 1792 + 1,
    // which is 1 after the cast.
    std::vector<UInt8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = UInt8(i * 7 + (i >> 8));
    return bytes;
}

// Mirrors the text that CachedBlockReader::CheckRange builds, so a change of the wording there has
// to be made here too.
std::string CorruptedMessage(const std::string& path)
{
    return "The file '" + path + "' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";
}
} // namespace

// Keeps the written bytes in memory beside the file, so that expected values come from m_Bytes and
// not from a second read of the file.
class FileCacherReadTest : public ::testing::Test
{
protected:
    // A file of the given size in the test's folder.
    std::string MakeFile(size_t size)
    {
        // Replaces the bytes of an earlier call; Word refers to the latest file only.
        m_Bytes = PatternBytes(size);
        const std::string path = m_Folder.Path("data.bin");
        EXPECT_TRUE(WriteBytesToFile(m_Bytes.data(), m_Bytes.size(), path));
        return path;
    }

    // The four bytes at the position in the machine's own byte order, as the reader's memcpy
    // delivers them. The position may be unaligned, but four bytes must follow it.
    UInt32 Word(size_t position) const
    {
        UInt32 value;
        std::memcpy(&value, m_Bytes.data() + position, 4);
        return value;
    }

    TestTemporaryFolder m_Folder;
    std::vector<UInt8> m_Bytes;
};

TEST_F(FileCacherReadTest, ValueAcrossABlockBoundaryArrivesIntactAndTheWindowMovesOn)
{
    FileCacherRead cache(MakeFile(3 * kSerializedFileBlockSize + 100), kSerializedFileBlockSize);
    CachedBlockReader reader;
    reader.InitRead(cache, 0, cache.GetFileLength());
    // Two bytes are left in the window, too few for the inline copy. The slow path takes those
    // two, locks block 1 and takes two more, which puts the cursor at block size + 2.
    reader.SetPosition(kSerializedFileBlockSize - 2);
    UInt32 value = 0;
    reader.Read(value);
    EXPECT_EQ(Word(kSerializedFileBlockSize - 2), value);
    EXPECT_EQ(kSerializedFileBlockSize + 2, reader.GetPosition());
    // The next value comes from the second block through the fast path.
    reader.Read(value);
    EXPECT_EQ(Word(kSerializedFileBlockSize + 2), value);

    // The last block is short: it ends at the file's end.
    reader.SetPosition(3 * kSerializedFileBlockSize + 96);
    reader.Read(value);
    EXPECT_EQ(Word(3 * kSerializedFileBlockSize + 96), value);
    // A position equal to the range's end still passes the range check, so finishing exactly there
    // logs nothing.
    EXPECT_EQ(3 * kSerializedFileBlockSize + 100, reader.EndReading());
}

TEST_F(FileCacherReadTest, LongReadsGoThroughTheHeadBlockWholeBlocksAndTheRest)
{
    FileCacherRead cache(MakeFile(30000), kSerializedFileBlockSize);
    CachedBlockReader reader;
    reader.InitRead(cache, 0, 30000);
    // With blocks of 7168 bytes, the 20000 bytes split into 168 up to the boundary, two whole
    // blocks (14336 bytes) read directly, and 5496 through the window of the block that starts at
    // 21504.
    reader.SetPosition(7000);
    std::vector<UInt8> text(20000);
    reader.ReadDirect(text.data(), text.size());
    EXPECT_EQ(std::vector<UInt8>(m_Bytes.begin() + 7000, m_Bytes.begin() + 27000), text);
    EXPECT_EQ(27000u, reader.GetPosition());
    // Shows that the cursor is usable after the direct part, during which the window stayed on an
    // earlier block.
    UInt32 value = 0;
    reader.Read(value);
    EXPECT_EQ(Word(27000), value);
    EXPECT_FALSE(reader.IsEndOfData());
}

// With the engine's read manager running, blocks and read-ahead come from its thread, and the file
// is opened there: a file that went away reports the manager's open failure, then the cache's.
TEST_F(FileCacherReadTest, BlocksComeThroughTheReadManagerWhileItRuns)
{
    // The caches live in inner scopes, so they are destroyed while the manager still exists.
    CreateAsyncReadManager();
    const std::string path = MakeFile(5 * kSerializedFileBlockSize + 11);
    {
        FileCacherRead cache(path, kSerializedFileBlockSize);
        CachedBlockReader reader;
        reader.InitRead(cache, 0, UInt32(m_Bytes.size()));
        std::vector<UInt8> bytes(m_Bytes.size());
        // Single bytes make the cursor run exactly onto each window's end; the next read then
        // finds nothing available and moves to the following block. The sixth block holds just 11
        // bytes.
        for (UInt8& byte : bytes)
            reader.Read(byte);
        EXPECT_EQ(m_Bytes, bytes);
        EXPECT_FALSE(reader.IsEndOfData());
    }
    {
        // The capture outlives the cache, whose destruction waits for the read-ahead.
        LogCapture log;
        // Constructed while the file still exists; the deletion comes before the first block is
        // asked for.
        FileCacherRead cache(path, kSerializedFileBlockSize);
        ASSERT_TRUE(DeleteFileOrDirectory(path));
        // Once for the block, once for the block read ahead.
        log.ExpectError("Could not open file " + cache.GetPathName() + " for read");
        log.ExpectError("Could not open file " + cache.GetPathName() + " for read");
        log.ExpectError("Could not read 7168 bytes at position 0 of the file '" + cache.GetPathName() + "'.");
        CachedBlockReader reader;
        // Locking block 0 fails here, which sets the end-of-data flag before anything is read.
        reader.InitRead(cache, 0, 100);
        // Starts non-zero, so that the zero below proves the read wrote to it.
        UInt32 value = 1;
        reader.Read(value);
        EXPECT_EQ(0u, value);
        EXPECT_TRUE(reader.IsEndOfData());
    }
    DestroyAsyncReadManager();
}

// The range check counts the file's end, the range's end and the range's start separately, and
// logs one message for each that fails. The table varies which of them a four-byte read violates.
TEST_F(FileCacherReadTest, ReadsOutsideTheRangeReportTheFileAndDeliverZeros)
{
    struct Case
    {
        const char* what;
        UInt32 rangeStart;
        UInt32 rangeSize;
        UInt32 readAt;
        int messages; // one per failed test
    };
    // The file has 10000 bytes. Reading at 9997 would end at 10001, past both the range and the
    // file, hence two messages; reading at 8 in a range of 10 would end at 12, past the range
    // alone.
    const Case cases[] = {
        {"a read that ends at the file's end", 100, 9900, 9996, 0},
        {"one byte past the range and the file", 100, 9900, 9997, 2},
        {"past a range that ends inside its first block", 0, 10, 8, 1},
        {"past a range in the middle of the file", 8000, 100, 8098, 1},
    };
    const std::string path = MakeFile(10000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileCacherRead cache(path, kSerializedFileBlockSize);
        LogCapture log;
        for (int i = 0; i < c.messages; ++i)
            log.ExpectError(CorruptedMessage(cache.GetPathName()));
        CachedBlockReader reader;
        reader.InitRead(cache, c.rangeStart, c.rangeSize);
        // The start position itself is inside the range in each case, so this logs nothing and the
        // messages come from the read.
        reader.SetPosition(c.readAt);
        UInt32 value = 0xFFFFFFFF;
        reader.Read(value);
        EXPECT_EQ(c.messages == 0 ? Word(c.readAt) : 0u, value);
        EXPECT_EQ(c.messages != 0, reader.IsEndOfData());
        // After the flag is set, reads that leave the window stay zeros and report nothing more.
        if (c.messages != 0)
        {
            // Has no effect once the flag is set: the cursor stays at readAt, as the end position
            // below confirms.
            reader.SetPosition(c.rangeStart);
            // 300 bytes are more than the window has left in these cases. A read that still fitted
            // the window would be copied from it despite the flag.
            std::vector<UInt8> block(300, 0xFF);
            reader.ReadDirect(block.data(), block.size());
            EXPECT_EQ(std::vector<UInt8>(300, 0), block);
        }
        // A failed read does not advance the cursor, so the end position is where that read began.
        EXPECT_EQ(c.messages == 0 ? c.readAt + 4 : c.readAt, reader.EndReading());
    }
}

// Covers a position that passes the range check, because the cache keeps the length it measured,
// while the block behind it cannot be read.
TEST_F(FileCacherReadTest, AFailedBlockReadIsReportedAndReadsAsZeros)
{
    const std::string path = MakeFile(3 * kSerializedFileBlockSize);
    FileCacherRead cache(path, kSerializedFileBlockSize);
    // The file shrinks after the cache measured it: the blocks past its new end cannot be read.
    std::filesystem::resize_file(path, kSerializedFileBlockSize);

    LogCapture log;
    CachedBlockReader reader;
    reader.InitRead(cache, 0, cache.GetFileLength());
    UInt32 value = 0;
    reader.Read(value);
    EXPECT_EQ(Word(0), value);

    // Expected before SetPosition, which locks block 1 and triggers the failure. The following
    // Read stops at the flag and adds no second message.
    log.ExpectError(FormatString("Could not read %u bytes at position %u of the file '%s'.", kSerializedFileBlockSize,
                                 kSerializedFileBlockSize, cache.GetPathName().c_str()));
    reader.SetPosition(kSerializedFileBlockSize + 16);
    value = 0xFFFFFFFF;
    reader.Read(value);
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(reader.IsEndOfData());
    // The object's read visibly ends short of its size.
    EXPECT_LT(reader.EndReading(), cache.GetFileLength());
}

TEST(CachedBlockReader, AlignMovesToTheNextMultipleOfFour)
{
    dynamic_array<UInt8> data(64, kMemTempAlloc);
    MemoryCacheReader cache(data);
    CachedBlockReader reader;
    reader.InitRead(cache, 0, 64);
    // Pairs of start and aligned position: 5 + 3 is 8 and stays 8 after the low two bits are
    // cleared, while 8 + 3 is 11 and falls back to 8, so an aligned position does not move.
    const UInt32 cases[][2] = {{5, 8}, {8, 8}, {0, 0}, {13, 16}};
    for (const auto& c : cases)
    {
        reader.SetPosition(c[0]);
        reader.Align();
        EXPECT_EQ(c[1], reader.GetPosition()) << "from " << c[0];
    }
    reader.EndReading();
}

TEST(CachedBlockWriter, AWriteThatFillsTheWindowMovesToTheNextBlock)
{
    dynamic_array<UInt8> data(kMemTempAlloc);
    MemoryCacheWriter cache(data);
    CachedBlockWriter writer;
    writer.InitWrite(cache);
    // Leaves exactly four bytes in the first block. The inline write needs more room than the
    // value's size, so the next four-byte value takes the slow path and fills the block.
    const std::vector<UInt8> pattern = PatternBytes(MemoryCacheWriter::kBlockSize - 4);
    writer.WriteDirect(pattern.data(), pattern.size());
    const UInt32 last = 0xA1B2C3D4;
    writer.Write(last);
    EXPECT_EQ(UInt32(MemoryCacheWriter::kBlockSize), writer.GetPosition());
    // The cache already holds the next block.
    EXPECT_EQ(2u * MemoryCacheWriter::kBlockSize, cache.GetFileLength());
    // One byte into the new block, Align has to add three zeros.
    const UInt8 odd = 9;
    writer.Write(odd);
    writer.Align();
    EXPECT_EQ(UInt32(MemoryCacheWriter::kBlockSize + 4), writer.GetPosition());
    // Cuts the array from two whole blocks to the position, so the unused rest of the second block
    // is gone.
    EXPECT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(size_t(MemoryCacheWriter::kBlockSize + 4), data.size());
    EXPECT_EQ(size_t(MemoryCacheWriter::kBlockSize + 4), data.capacity());
    EXPECT_EQ(0, std::memcmp(data.data(), pattern.data(), pattern.size()));
    UInt32 readBack;
    std::memcpy(&readBack, data.data() + pattern.size(), 4);
    EXPECT_EQ(last, readBack);
    EXPECT_EQ((std::vector<UInt8>{9, 0, 0, 0}), std::vector<UInt8>(data.end() - 4, data.end()));
}

// Checks both sides of the inline write's strict comparison: with two bytes left one byte is
// copied inline, with one byte left it fills the window and the next block is locked.
TEST(CachedBlockWriter, TheLastByteOfABlockGoesThroughTheBlockCrossingWrite)
{
    // Bytes written before the byte, and whether the cache holds the next block after it.
    const std::pair<size_t, bool> cases[] = {{MemoryCacheWriter::kBlockSize - 2, false},
                                             {MemoryCacheWriter::kBlockSize - 1, true}};
    for (const auto& [before, crossed] : cases)
    {
        dynamic_array<UInt8> data(kMemTempAlloc);
        MemoryCacheWriter cache(data);
        CachedBlockWriter writer;
        writer.InitWrite(cache);
        const std::vector<UInt8> pattern = PatternBytes(before);
        writer.WriteDirect(pattern.data(), pattern.size());
        writer.Write(UInt8(0xAB));
        EXPECT_EQ(UInt32(before + 1), writer.GetPosition()) << before;
        // The cache's length counts locked blocks until CompleteWriting fixes it, so it shows
        // whether the crossing happened.
        EXPECT_EQ((crossed ? 2u : 1u) * MemoryCacheWriter::kBlockSize, cache.GetFileLength()) << before;
        EXPECT_TRUE(writer.CompleteWriting());
        ASSERT_EQ(before + 1, data.size());
        EXPECT_EQ(0xAB, data.back());
    }
}

TEST(CachedBlockWriter, BlockListWriterFeedsTheBlockListReader)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    CachedBlockWriter writer;
    writer.InitWrite(blocks);
    const std::vector<UInt8> pattern = PatternBytes(1000);
    writer.WriteDirect(pattern.data(), pattern.size());
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(1000u, blocks.GetFileLength());
    // 1000 bytes fill three blocks of 256 and put 232 bytes into a fourth.
    EXPECT_EQ(size_t(1000 / 256 + 1), blocks.GetBlockCount());

    MemoryCacherReadBlocks cache(blocks.GetBlocks(), blocks.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    CachedBlockReader reader;
    reader.InitRead(cache, 0, blocks.GetFileLength());
    std::vector<UInt8> copy(1000);
    // Starts on a block boundary, so there is no head part: 768 bytes are read directly and 232
    // come through the last block's window.
    reader.ReadDirect(copy.data(), copy.size());
    EXPECT_EQ(pattern, copy);
    EXPECT_EQ(1000u, reader.EndReading());
}

// The reader over an array returns the array's own storage, while the array writer uses the base
// form, which logs an error and returns null.
TEST(CacheReaderBase, OnlyMemoryCachesGiveTheirAddress)
{
    dynamic_array<UInt8> data(16, kMemTempAlloc);
    EXPECT_EQ(data.data(), MemoryCacheReader(data).GetAddressOfMemory());
    LogCapture log;
    log.ExpectError("GetAddressOfMemory called on CacheWriterBase which does not support it");
    MemoryCacheWriter writer(data);
    EXPECT_EQ(nullptr, writer.GetAddressOfMemory());
}
