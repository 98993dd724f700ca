#include "Runtime/Core/Archive/ArchiveInput.h"
#include "Runtime/Core/Archive/ArchiveStorageConverter.h"
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Testing/ArchiveTestFolder.h"
#include "Runtime/Core/Testing/ArchiveTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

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
int FeedInPieces(ArchiveStorageConverter& converter, const Bytes& bytes, size_t maxPiece, unsigned seed,
                 bool waitForHeader = false)
{
    std::mt19937 random(seed);
    int result = 1;
    for (size_t at = 0; at < bytes.size();)
    {
        if (waitForHeader && at > 0)
        {
            for (int i = 0; i < 30000 && converter.DataSize() == 0; ++i)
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
        EXPECT_TRUE(writer.Begin("mem:/archivetest/in", true, false) &&
                    writer.BeginChunkedBlock(kCompressionLz4, 1, chunkSize) &&
                    writer.AddData(data.data(), data.size()) && writer.AddNode("a", 0, 0, half) &&
                    writer.AddNode("b/c", kArchiveNodeSerializedFile, half, data.size() - half) &&
                    writer.Finish(nullptr));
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
    const Bytes content =
        ArchiveTestSupport::StreamedContent({{"level0", ArchiveTestSupport::SampleData(200000, 5)},
                                             {"sharedassets0.assets", ArchiveTestSupport::SampleData(150000, 6)}});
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

namespace ArchiveStorageConverterTestsDetail
{
// The nodes of the table's archives over data of the given size: files of uneven sizes, one empty.
dynamic_array<ArchiveNode> TableNodes(UInt64 size)
{
    dynamic_array<ArchiveNode> nodes(kMemTempAlloc);
    const UInt64 a = size / 3, b = size / 3 + size / 5;
    nodes.push_back(ArchiveTestSupport::Node("level0", 0, a, kArchiveNodeSerializedFile));
    nodes.push_back(ArchiveTestSupport::Node("empty", a, 0));
    nodes.push_back(ArchiveTestSupport::Node("sharedassets0.assets", a, b - a, kArchiveNodeSerializedFile));
    nodes.push_back(ArchiveTestSupport::Node("folder/tiles.resS", b, size - b));
    return nodes;
}

// What the writer makes of the data and nodes: one block of the type (streamed when asked), the
// blocks info where asked. The converter's own output is this with the blocks info at the end,
// level 1 and its chunk size.
Bytes WriteTableArchive(const Bytes& data, int type, bool streamed, int chunkSize, bool blocksInfoAtStart)
{
    ArchiveStorageWriter writer;
    bool ok = writer.Begin("mem:/archivetest/expected", blocksInfoAtStart, false) &&
              writer.BeginBlock(streamed, type, 1, chunkSize) && writer.AddData(data.data(), data.size());
    for (const ArchiveNode& node : TableNodes(data.size()))
        ok = ok && writer.AddNode(node.path.c_str(), node.flags, node.offset, node.size);
    ok = ok && writer.Finish(nullptr);
    EXPECT_TRUE(ok);
    Bytes bytes = ok ? ReadFile("mem:/archivetest/expected") : Bytes();
    DeleteFileOrDirectory("mem:/archivetest/expected");
    return bytes;
}

// How the bytes reach the converter: pieces of one size (0: all at once), back to back, or paced
// as a network delivers them: the first packet alone (a worker reads the header from it while the
// rest is on its way), then the pieces with a short pause every so often.
struct FeedSchedule
{
    size_t piece;
    bool paced;
};

int FeedOnSchedule(ArchiveStorageConverter& converter, const Bytes& bytes, FeedSchedule schedule)
{
    const size_t kFirstPacket = 4096;
    const size_t kPauseEvery = 64 * 1024;
    int result = 1;
    size_t sincePause = 0;
    for (size_t at = 0; at < bytes.size();)
    {
        size_t piece = schedule.piece == 0 ? bytes.size() : schedule.piece;
        if (schedule.paced && at == 0)
            piece = std::min(piece, kFirstPacket);
        piece = std::min(piece, bytes.size() - at);
        result = converter.Feed(bytes.data() + at, piece);
        if (result < 0)
            return result;
        at += piece;
        sincePause += piece;
        if (schedule.paced && at == piece)
        {
            // Time for the worker to read the header, when the first packet holds what it needs.
            ArchiveInput input(bytes.data(), bytes.size());
            ArchiveDescription description;
            const bool headerInPacket = ReadArchiveHeader(input, description) == kArchiveOK &&
                                        ArchiveBytesNeededForDirectory(description.header) <= piece;
            for (int i = 0; headerInPacket && i < 2000 && converter.DataSize() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        else if (schedule.paced && sincePause >= kPauseEvery)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            sincePause = 0;
        }
    }
    return result;
}

// Text-like data with random bytes in front of every 4 KiB: every chunk still shrinks, but not so
// far that a large archive needs much data (and time) to be made.
Bytes MixedData(size_t size, size_t noisePer4K, unsigned seed)
{
    Bytes data = ArchiveTestSupport::SampleData(size, seed);
    const Bytes noise = ArchiveTestSupport::RandomData(size, seed + 1);
    for (size_t at = 0; at < size; at += 4096)
        std::copy(noise.begin() + at, noise.begin() + std::min(at + noisePer4K, size), data.begin() + at);
    return data;
}

struct TableSource
{
    const char* name;
    int type;
    bool streamed;
    int chunkSize;
    bool blocksInfoAtStart;
    int copyTarget;       // a target that keeps the blocks as they are, or -1 when none does
    int recompressTarget; // a target that does not
};

// Converts the archive for the target in pieces of each size, back to back without and with a
// worker and paced with one; every case must store exactly the expected archive.
void ExpectEveryScheduleStores(const Bytes& archive, int target, const std::vector<size_t>& pieces,
                               const Bytes& expected, UInt32 expectedCrc)
{
    const struct
    {
        bool paced;
        bool threaded;
    } modes[] = {{false, false}, {false, true}, {true, true}}; // without a worker the pace changes nothing
    for (size_t piece : pieces)
    {
        for (auto mode : modes)
        {
            SCOPED_TRACE(testing::Message() << "pieces of " << piece << (mode.paced ? ", paced" : "")
                                            << (mode.threaded ? ", threaded" : ""));
            Listener listener;
            listener.compressionType = target;
            ArchiveStorageConverter converter(&listener, mode.threaded);
            EXPECT_EQ(0, FeedOnSchedule(converter, archive, FeedSchedule{piece, mode.paced}));
            UInt32 crc = 1;
            ASSERT_TRUE(converter.Finish(&crc));
            EXPECT_EQ(expectedCrc, crc);
            EXPECT_EQ(1, listener.directoryCalls);
            EXPECT_TRUE(ReadFile("mem:/archivetest/out") == expected);
        }
    }
}
}

// Every source layout, fed in pieces of every size, back to back or paced, with and without a
// worker, ends as the archive the writer makes of the same data and nodes: the source itself when
// its blocks suit the target, else the recompression of its data.
TEST_F(ArchiveStorageConverterTest, EveryLayoutInPiecesOfEverySizeEndsAsTheWritersArchive)
{
    using namespace ArchiveStorageConverterTestsDetail;
    // Source chunks that the converter's reads (32 KiB for a stored target, else 128 KiB) do not
    // divide, so that reads end inside blocks and run into the next one.
    const TableSource sources[] = {
        {"LZ4, blocks info first", kCompressionLz4, false, 100000, true, kCompressionLz4, kCompressionNone},
        {"LZ4, blocks info last", kCompressionLz4, false, 100000, false, kCompressionLz4, kCompressionNone},
        {"LZ4HC, blocks info first", kCompressionLz4HC, false, 131072, true, kCompressionLz4, kCompressionNone},
        {"LZ4HC, blocks info last", kCompressionLz4HC, false, 131072, false, kCompressionLz4, kCompressionNone},
        {"LZMA, blocks info first", kCompressionLzma, false, 90000, true, kCompressionLzma, kCompressionLz4},
        {"LZMA, blocks info last", kCompressionLzma, false, 90000, false, kCompressionLzma, kCompressionLz4},
        {"LZMA stream, blocks info first", kCompressionLzma, true, -1, true, -1, kCompressionLz4},
    };
    const size_t kAll = 0;
    const int kTargetChunk = 131072; // the listener's

    // Single bytes go to a small archive, every other piece size to a large one. The LZ4 ones are
    // larger than the largest piece; LZMA decodes slowly, so its data is less.
    const Bytes largeData = MixedData(1536 * 1024, 2048, 21);
    const Bytes largeLzmaData = MixedData(576 * 1024, 3072, 22);
    const Bytes smallData = MixedData(40000, 1024, 23);
    for (const TableSource& source : sources)
    {
        for (const Bytes* data : {source.type == kCompressionLzma ? &largeLzmaData : &largeData, &smallData})
        {
            const bool small = data == &smallData;
            SCOPED_TRACE(testing::Message() << source.name << (small ? ", small" : ", large"));
            const int chunkSize = source.chunkSize > 0 && small ? source.chunkSize / 8 : source.chunkSize;
            const Bytes archive =
                WriteTableArchive(*data, source.type, source.streamed, chunkSize, source.blocksInfoAtStart);
            ASSERT_FALSE(archive.empty());
            if (!small)
            {
                ASSERT_GT(archive.size(), 7u * 65536) << "larger than the window a worker's Feed may run ahead";
            }
            const std::vector<size_t> pieces =
                small ? std::vector<size_t>{1} : std::vector<size_t>{4096, 65536, 200000, 1 << 20, kAll};

            if (source.copyTarget >= 0)
            {
                SCOPED_TRACE("copied");
                ExpectEveryScheduleStores(archive, source.copyTarget, pieces, archive, 0);
            }
            SCOPED_TRACE("recompressed");
            const int target = source.recompressTarget;
            const Bytes recompressed =
                WriteTableArchive(*data, target, target == kCompressionNone, kTargetChunk, false);
            ExpectEveryScheduleStores(archive, target, pieces, recompressed,
                                      CRC32End(CRC32Update(CRC32Begin(), data->data(), data->size())));
        }
    }
}

// Random node sets in random layouts, converted for a random target from pieces of random sizes,
// read back by several threads at random places: every byte of every node is what was written.
TEST_F(ArchiveStorageConverterTest, RandomArchivesConvertedInRandomPiecesReadBackAsWritten)
{
    using namespace ArchiveStorageConverterTestsDetail;
    std::mt19937 random(2024);
    auto below = [&](UInt32 limit) { return UInt32(random() % limit); };
    const int kCompressions[] = {kCompressionNone, kCompressionLzma, kCompressionLz4, kCompressionLz4HC};
    const int kTargets[] = {kCompressionNone, kCompressionLzma, kCompressionLz4};
    for (int round = 0; round < 16; ++round)
    {
        // The nodes: up to 8 files of up to 96 KiB, some empty, of text-like or random bytes.
        Bytes data;
        dynamic_array<ArchiveNode> nodes(kMemTempAlloc);
        const UInt32 nodeCount = 1 + below(8);
        for (UInt32 i = 0; i < nodeCount; ++i)
        {
            const size_t size = below(4) == 0 ? 0 : below(96 * 1024);
            const Bytes content = below(3) == 0 ? ArchiveTestSupport::RandomData(size, random())
                                                : ArchiveTestSupport::SampleData(size, random());
            const std::string path = "node" + std::to_string(i) + (below(2) ? ".assets" : "/data.resS");
            nodes.push_back(
                ArchiveTestSupport::Node(path.c_str(), data.size(), size, ArchiveNodeFlagsForPath(path.c_str())));
            data.insert(data.end(), content.begin(), content.end());
        }

        const int type = kCompressions[below(4)];
        const bool streamed = (type == kCompressionNone || type == kCompressionLzma) && below(3) == 0;
        const int chunkSize = 1024 + int(below(200 * 1024));
        const bool blocksInfoAtStart = below(2) == 0;
        const bool web = below(4) == 0;
        const int target = kTargets[below(3)];
        const bool threaded = below(2) == 0;
        SCOPED_TRACE(
            testing::Message() << "round " << round << ": type " << type << (streamed ? " streamed" : "") << ", chunk "
                               << chunkSize << (blocksInfoAtStart ? ", blocks info first" : ", blocks info last")
                               << (web ? ", web" : "") << ", target " << target << (threaded ? ", threaded" : ""));
        {
            ArchiveStorageWriter writer;
            ASSERT_TRUE(writer.Begin("mem:/archivetest/in", blocksInfoAtStart, web) &&
                        writer.BeginBlock(streamed, type, 1, streamed ? -1 : chunkSize));
            for (size_t at = 0; at < data.size();)
            {
                const size_t piece = std::min<size_t>(1 + below(70000), data.size() - at);
                ASSERT_TRUE(writer.AddData(data.data() + at, piece));
                at += piece;
            }
            for (const ArchiveNode& node : nodes)
                ASSERT_TRUE(writer.AddNode(node.path.c_str(), node.flags, node.offset, node.size));
            ASSERT_TRUE(writer.Finish(nullptr));
        }
        const Bytes archive = ReadFile("mem:/archivetest/in");

        // Fed in pieces from one byte to 1 MiB, spread over the sizes.
        Listener listener;
        listener.compressionType = target;
        ArchiveStorageConverter converter(&listener, threaded);
        for (size_t at = 0; at < archive.size();)
        {
            const size_t piece = std::min<size_t>(1 + below(UInt32(1) << below(21)), archive.size() - at);
            ASSERT_LE(0, converter.Feed(archive.data() + at, piece));
            at += piece;
        }
        ASSERT_TRUE(converter.Finish(nullptr));

        ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
        ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/out", 0));
        const dynamic_array<ArchiveNode>& stored = reader->GetNodes();
        ASSERT_EQ(nodes.size(), stored.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_EQ(nodes[i].path, stored[i].path);
            EXPECT_EQ(nodes[i].offset, stored[i].offset);
            EXPECT_EQ(nodes[i].size, stored[i].size);
            EXPECT_EQ(nodes[i].flags, stored[i].flags);
        }
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back([&, seed = unsigned(random())] {
                std::mt19937 mine(seed);
                for (int i = 0; i < 40; ++i)
                {
                    const ArchiveNode& node = nodes[mine() % nodes.size()];
                    if (node.size == 0)
                        continue;
                    const UInt64 offset = mine() % node.size;
                    const UInt64 size = 1 + mine() % (node.size - offset);
                    Bytes out(static_cast<size_t>(size));
                    UInt64 read = 0;
                    if (!reader->Read(node.offset + offset, size, out.data(), &read) || read != size ||
                        !std::equal(out.begin(), out.end(), data.begin() + node.offset + offset))
                        ++wrong;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(0, wrong.load());
        reader->Close();
        reader->Release();
    }
}
