#include "Runtime/Core/Archive/ArchiveStorageConverter.h"
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Testing/ArchiveTestFolder.h"
#include "Runtime/Core/Testing/ArchiveTestSupport.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Hashing/CRC32.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace ArchiveStorageConverterTestsDetail
{
using ArchiveTestSupport::Bytes;

// Opens the output as the test asks and records what it is told.
struct Listener : IArchiveStorageConverterListener
{
    int compressionType = kCompressionLz4;
    bool acceptHeader = true;
    int headerCalls = 0;
    int directoryCalls = 0;
    size_t nodesAtDirectory = 0;

    bool HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        ++headerCalls;
        return acceptHeader && converter.OpenOutput("mem:/archivetest/out", compressionType, 131072);
    }
    bool DirectoryReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override
    {
        ++directoryCalls;
        nodesAtDirectory = converter.Nodes() != nullptr ? converter.Nodes()->size() : 0;
        return true;
    }
};

Bytes ReadFile(const char* path)
{
    Bytes bytes(size_t(GetFileLength(path)));
    if (!bytes.empty() && !ReadBytesFromFile(path, bytes.data(), 0, bytes.size()))
        bytes.clear();
    return bytes;
}

// Feeds the bytes in pieces of random size up to maxPiece; the last Feed result. A converter with
// a worker first gets one piece and the time to read the header from it, so that the worker works
// through the rest while Feed waits for room.
int FeedInPieces(ArchiveStorageConverter& converter, const Bytes& bytes, size_t maxPiece, unsigned seed, bool waitForHeader = false)
{
    std::mt19937 random(seed);
    int result = 1;
    for (size_t at = 0; at < bytes.size();)
    {
        if (waitForHeader && at > 0)
        {
            for (int i = 0; i < 5000 && converter.DataSize() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_NE(0u, converter.DataSize()) << "the worker did not read the header";
            waitForHeader = false;
        }
        const size_t piece = std::min<size_t>(1 + random() % maxPiece, bytes.size() - at);
        result = converter.Feed(bytes.data() + at, piece);
        if (result < 0)
            return result;
        at += piece;
    }
    return result;
}

Bytes ReadArchiveData(const char* path)
{
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    Bytes data;
    if (reader->Open(path, 0) == kArchiveOK)
    {
        data.resize(size_t(reader->GetStreamSize()));
        UInt64 read = 0;
        if (!reader->Read(0, data.size(), data.data(), &read) || read != data.size())
            data.clear();
        reader->Close();
    }
    reader->Release();
    return data;
}
}

class ArchiveStorageConverterTest : public ArchiveTestFolder
{
protected:

    // An LZ4 archive of the data with nodes "a" and "b/c", blocks info at the start.
    static ArchiveTestSupport::Bytes Lz4Archive(const ArchiveTestSupport::Bytes& data, int chunkSize)
    {
        ArchiveStorageWriter writer;
        const UInt64 half = data.size() / 2;
        EXPECT_TRUE(writer.Begin("mem:/archivetest/in", true, false) && writer.BeginChunkedBlock(kCompressionLz4, 1, chunkSize) &&
                    writer.AddData(data.data(), data.size()) && writer.AddNode("a", 0, 0, half) &&
                    writer.AddNode("b/c", kArchiveNodeSerializedFile, half, data.size() - half) && writer.Finish(nullptr));
        return ArchiveStorageConverterTestsDetail::ReadFile("mem:/archivetest/in");
    }
};

TEST_F(ArchiveStorageConverterTest, Lz4ArchiveFedInSmallPiecesIsCopiedByteForByte)
{
    using namespace ArchiveStorageConverterTestsDetail;
    // Larger than the window a worker's Feed may run ahead.
    const Bytes archive = Lz4Archive(ArchiveTestSupport::SampleData(3 << 20, 1), 131072);
    ASSERT_GT(archive.size(), 7u * 65536);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "in Feed");
        Listener listener;
        ArchiveStorageConverter converter(&listener, threaded);
        EXPECT_EQ(0u, converter.DataSize());
        // In Feed the last piece finishes the copy; with a worker every piece is accepted.
        EXPECT_EQ(0, FeedInPieces(converter, archive, 30000, 2, threaded));
        UInt32 crc = 7;
        ASSERT_TRUE(converter.Finish(&crc));
        EXPECT_EQ(0u, crc);
        EXPECT_EQ(1, listener.headerCalls);
        EXPECT_EQ(1, listener.directoryCalls);
        EXPECT_EQ(2u, listener.nodesAtDirectory);
        EXPECT_EQ(archive.size(), converter.DataSize());
        EXPECT_FLOAT_EQ(1.0f, converter.Progress());
        EXPECT_TRUE(ReadFile("mem:/archivetest/out") == archive);
    }
}

TEST_F(ArchiveStorageConverterTest, RecompressesWhenTheBlocksDoNotSuitTheTarget)
{
    using namespace ArchiveStorageConverterTestsDetail;
    const Bytes data = ArchiveTestSupport::SampleData(300000, 3);
    const Bytes archive = Lz4Archive(data, 65536);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "in Feed");
        Listener listener;
        listener.compressionType = kCompressionNone;
        ArchiveStorageConverter converter(&listener, threaded);
        ASSERT_LE(0, FeedInPieces(converter, archive, 5000, 4, threaded));
        UInt32 crc = 0;
        ASSERT_TRUE(converter.Finish(&crc));
        EXPECT_EQ(CRC32End(CRC32Update(CRC32Begin(), data.data(), data.size())), crc);
        EXPECT_EQ(data.size(), converter.DataSize());

        ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
        ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/out", 0));
        ASSERT_EQ(1u, reader->GetBlocksInfo().blocks.size());
        EXPECT_EQ(UInt16(kArchiveBlockStreamed), reader->GetBlocksInfo().blocks[0].flags);
        EXPECT_TRUE(reader->GetHeader().flags & kArchiveBlocksInfoAtEnd);
        ASSERT_EQ(2u, reader->GetNodes().size());
        EXPECT_EQ("b/c", reader->GetNodes()[1].path);
        reader->Close();
        reader->Release();
        EXPECT_TRUE(ReadArchiveData("mem:/archivetest/out") == data);
    }
}

TEST_F(ArchiveStorageConverterTest, WebStreamBecomesLz4ChunksAndReportsItsDirectory)
{
    using namespace ArchiveStorageConverterTestsDetail;
    const Bytes content = ArchiveTestSupport::StreamedContent(
        {{"level0", ArchiveTestSupport::SampleData(200000, 5)}, {"sharedassets0.assets", ArchiveTestSupport::SampleData(150000, 6)}});
    const Bytes archive = ArchiveTestSupport::StreamedArchive(kArchiveSignatureWeb, 3, content);
    Listener listener;
    ArchiveStorageConverter converter(&listener, true);
    ASSERT_EQ(0, FeedInPieces(converter, archive, 4096, 7, true));
    ASSERT_TRUE(converter.Finish(nullptr));
    EXPECT_EQ(1, listener.directoryCalls);
    EXPECT_EQ(2u, listener.nodesAtDirectory);

    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/out", 0));
    EXPECT_EQ(3u, reader->GetBlocksInfo().blocks.size());
    EXPECT_EQ(kCompressionLz4, reader->GetBlocksInfo().blocks[0].GetCompressionType());
    EXPECT_EQ(UInt32(kArchiveNodeSerializedFile), reader->GetNodes()[1].flags);
    reader->Close();
    reader->Release();
    EXPECT_TRUE(ReadArchiveData("mem:/archivetest/out") == content);
}

TEST_F(ArchiveStorageConverterTest, ABlockLargerThanTheFeedWindowDoesNotStallAThreadedConversion)
{
    using namespace ArchiveStorageConverterTestsDetail;
    // One LZ4 block whose compressed bytes (about 1 MiB) must all be present to be decoded.
    const Bytes data = ArchiveTestSupport::SampleData(4 << 20, 8);
    const Bytes archive = Lz4Archive(data, 4 << 20);
    Listener listener;
    listener.compressionType = kCompressionNone;
    ArchiveStorageConverter converter(&listener, true);
    ASSERT_EQ(0, FeedInPieces(converter, archive, 65536, 9, true));
    ASSERT_TRUE(converter.Finish(nullptr));
    EXPECT_TRUE(ReadArchiveData("mem:/archivetest/out") == data);
}

TEST_F(ArchiveStorageConverterTest, FailuresAreFinal)
{
    using namespace ArchiveStorageConverterTestsDetail;
    const Bytes archive = Lz4Archive(ArchiveTestSupport::SampleData(100000, 10), 131072);

    // Part of the archive only.
    {
        Listener listener;
        ArchiveStorageConverter converter(&listener, true);
        ASSERT_EQ(0, converter.Feed(archive.data(), archive.size() - 100));
        EXPECT_FALSE(converter.Finish(nullptr));
    }
    // The listener refuses.
    {
        Listener listener;
        listener.acceptHeader = false;
        ArchiveStorageConverter converter(&listener, false);
        EXPECT_EQ(-1, converter.Feed(archive.data(), archive.size()));
        EXPECT_EQ(-1, converter.Feed(archive.data(), 10));
        EXPECT_FALSE(converter.Finish(nullptr));
    }
    // Not an archive.
    {
        Listener listener;
        ArchiveStorageConverter converter(&listener, false);
        EXPECT_EQ(1, converter.Feed("PK", 2));
        EXPECT_EQ(-1, converter.Feed("\3\4 and some more bytes", 22));
        EXPECT_EQ(0, listener.headerCalls);
    }
    // A directory the writer refuses (a path twice) fails the recompression instead of dropping
    // the node.
    {
        dynamic_array<ArchiveBlock> blocks(kMemTempAlloc);
        blocks.push_back(ArchiveBlock{10, 10, kCompressionNone});
        dynamic_array<ArchiveNode> nodes(kMemTempAlloc);
        nodes.push_back(ArchiveTestSupport::Node("twice", 0, 5));
        nodes.push_back(ArchiveTestSupport::Node("twice", 5, 5));
        const Bytes twice = ArchiveTestSupport::CurrentArchive(ArchiveHeader(), blocks, nodes, Bytes(10, 'x'));
        Listener listener;
        listener.compressionType = kCompressionLzma; // stored blocks do not suit LZMA: recompressed
        ArchiveStorageConverter converter(&listener, false);
        EXPECT_EQ(0, converter.Feed(twice.data(), twice.size()));
        LogCapture log;
        log.ExpectError("Node 'twice' already exists in the archive");
        EXPECT_FALSE(converter.Finish(nullptr));
    }
}
