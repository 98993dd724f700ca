/*
 * Builds archives under mem:/archivetest/, with the writer or with ArchiveTestSupport helpers, and
 * checks what ArchiveStorageReader makes of them. WriteArchive takes sample data through Begin,
 * BeginBlock, AddData, AddNode and Finish; ReadAll pulls it back in steps of a chosen size, and
 * the result is compared with the source bytes. Other tests damage or cut the file, or misuse the
 * writer, to pin down which calls fail and what is logged. The last two share one reader among
 * threads, which are joined before the reader is closed.
 */
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Testing/ArchiveTestFolder.h"
#include "Runtime/Core/Testing/ArchiveTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

namespace ArchiveStorageTestsDetail
{
using ArchiveTestSupport::Bytes;

// The reader is given up through Release, so the default deleter of unique_ptr, which calls
// delete, would not do.
struct ReleaseReader
{
    void operator()(ArchiveStorageReader* reader) const { reader->Release(); }
};
typedef std::unique_ptr<ArchiveStorageReader, ReleaseReader> ReaderPtr;

ReaderPtr MakeReader()
{
    return ReaderPtr(ORVEX_NEW(ArchiveStorageReader, kMemFile)());
}

// A failed expectation does not end the loop, so one call can report several bad positions. A read
// that delivers nothing does end it, since done would not advance and the loop would spin forever.
Bytes ReadAll(ArchiveStorageReader& reader, UInt64 position, UInt64 size, UInt64 step)
{
    Bytes out = Bytes(size_t(size));
    for (UInt64 done = 0; done < size;)
    {
        UInt64 read = 0;
        // The last piece shrinks to what is left: size 10 with step 3 reads 3, 3, 3 and 1 bytes.
        const UInt64 piece = std::min(step, size - done);
        EXPECT_TRUE(reader.Read(position + done, piece, out.data() + done, &read)) << position + done;
        EXPECT_EQ(piece, read) << position + done;
        if (read == 0)
            break;
        done += read;
    }
    return out;
}

// The length test comes first and short-circuits, so std::equal cannot run past the end of data
// when part is too long for the offset.
bool SameBytes(const Bytes& data, UInt64 offset, const Bytes& part)
{
    return offset + part.size() <= data.size() && std::equal(part.begin(), part.end(), data.begin() + offset);
}
}

class ArchiveStorageTest : public ArchiveTestFolder
{
protected:
    // Writes the data as one block with nodes "first" (the first half) and "second" (the rest).
    static bool WriteArchive(const char* path, const ArchiveTestSupport::Bytes& data, bool streamed, int type,
                             int chunkSize, bool blocksInfoAtStart, bool web, UInt32* crc)
    {
        ArchiveStorageWriter writer;
        // Level 1 is used throughout. For a streamed block BeginBlock does not check chunkSize, so
        // callers may pass -1 there.
        if (!writer.Begin(path, blocksInfoAtStart, web) || !writer.BeginBlock(streamed, type, 1, chunkSize))
            return false;
        // Uneven pieces: some fill the chunk buffer, some are whole chunks of the caller's memory.
        const size_t pieces[] = {1000, 140000, 7, 500000};
        size_t at = 0;
        for (size_t i = 0; at < data.size(); ++i)
        {
            // The sizes repeat in a cycle and the last one is cut to fit. 524288 bytes go in as
            // 1000, 140000, 7 and 383281; with 131072-byte chunks the last piece first tops up the
            // buffer with 121137 bytes, and the 262144 left are two whole chunks that bypass it.
            const size_t piece = std::min(pieces[i % ORVEX_ARRAY_SIZE(pieces)], data.size() - at);
            if (!writer.AddData(data.data() + at, piece))
                return false;
            at += piece;
        }
        // With an odd size the second node gets the extra byte. The two ranges touch at half
        // without overlapping, which AddNode accepts.
        const UInt64 half = data.size() / 2;
        return writer.AddNode("first", 0, 0, half) &&
               writer.AddNode("dir/second", kArchiveNodeSerializedFile, half, data.size() - half) && writer.Finish(crc);
    }
};

TEST_F(ArchiveStorageTest, Lz4ChunksRoundTripAtRandomOffsets)
{
    using namespace ArchiveStorageTestsDetail;
    const Bytes data = ArchiveTestSupport::SampleData(300000, 7);
    UInt32 crc = 0;
    ASSERT_TRUE(WriteArchive("mem:/archivetest/a.orvex3d", data, false, kCompressionLz4, 131072, true, false, &crc));
    // The writer's checksum runs over the uncompressed bytes in the order they were added, so it
    // can be recomputed from the source without knowing the chunk size or compression type.
    EXPECT_EQ(CRC32End(CRC32Update(CRC32Begin(), data.data(), data.size())), crc);
    // With the directory at the start, block data is first collected in a .tmp file, which Finish
    // deletes after copying it.
    EXPECT_FALSE(IsFileCreated("mem:/archivetest/a.orvex3d.tmp"));

    ReaderPtr reader = MakeReader();
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/a.orvex3d", 0));
    const dynamic_array<ArchiveBlock>& blocks = reader->GetBlocksInfo().blocks;
    ASSERT_EQ(3u, blocks.size());
    // 300000 bytes make two full chunks, and 300000 - 2 * 131072 = 37856 bytes remain for the
    // last.
    const UInt32 expectedSizes[] = {131072, 131072, 37856};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expectedSizes[i], blocks[i].uncompressedSize);
        EXPECT_EQ(kCompressionLz4, blocks[i].GetCompressionType());
        // A chunk that failed to shrink would be stored, so this confirms that the reads below
        // really go through the decoder.
        EXPECT_LT(blocks[i].compressedSize, blocks[i].uncompressedSize);
    }
    ASSERT_TRUE(reader->IsDirectoryReady());
    ASSERT_EQ(2u, reader->GetNodes().size());
    EXPECT_EQ("dir/second", reader->GetNodes()[1].path);
    EXPECT_FALSE(reader->HasStreamedCompressedBlocks());

    // The fixed seed repeats the same 200 ranges on each run, so a reported position and size can
    // be reproduced.
    std::mt19937 random(11);
    for (int i = 0; i < 200; ++i)
    {
        const UInt64 position = random() % data.size();
        // Clamped to the end of the data so that a full read is expected. Sizes from 0 up to
        // 149999 occur, so a range can lie in one block or touch all three.
        const UInt64 size = std::min<UInt64>(random() % 150000, data.size() - position);
        // The extra byte gives out storage even when size is 0; it is cut off again before the
        // comparison.
        Bytes out(size_t(size) + 1);
        UInt64 read = 0;
        ASSERT_TRUE(reader->Read(position, size, out.data(), &read));
        ASSERT_EQ(size, read);
        out.resize(size_t(size));
        ASSERT_TRUE(SameBytes(data, position, out)) << position << " " << size;
    }

    // Starts at a value other than 0, so that the 0 expected after the empty read cannot simply be
    // the initial value.
    UInt64 read = 7;
    UInt8 byte;
    // A read that starts exactly at the end fails, while one that starts before the end and runs
    // over it succeeds with a shortened count, here 10 of 100 bytes.
    EXPECT_FALSE(reader->Read(data.size(), 1, &byte, &read));
    EXPECT_TRUE(reader->Read(5, 0, &byte, &read));
    EXPECT_EQ(0u, read);
    UInt8 tail[100];
    EXPECT_TRUE(reader->Read(data.size() - 10, sizeof(tail), tail, &read));
    EXPECT_EQ(10u, read);
    reader->Close();
}

// Each row changes the block kind, the compression, the place of the directory or the signature,
// and the same source must come back through all of them. The path is reused, so the reader is
// closed before the next row writes.
TEST_F(ArchiveStorageTest, EveryWriterLayoutReadsBack)
{
    using namespace ArchiveStorageTestsDetail;
    struct Case
    {
        bool streamed;
        int type;
        bool blocksInfoAtStart;
        bool web;
    };
    const Case cases[] = {
        {false, kCompressionNone, true, false}, {false, kCompressionLz4, false, false},
        {false, kCompressionLz4HC, true, true}, {false, kCompressionLzma, false, true},
        {true, kCompressionNone, true, false},  {true, kCompressionLzma, false, false},
    };
    const Bytes data = ArchiveTestSupport::SampleData(250000, 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "streamed " << c.streamed << " type " << c.type << " at start "
                                        << c.blocksInfoAtStart << " web " << c.web);
        ASSERT_TRUE(
            WriteArchive("mem:/archivetest/b", data, c.streamed, c.type, 100000, c.blocksInfoAtStart, c.web, nullptr));
        Bytes prefix(9);
        ASSERT_TRUE(ReadBytesFromFile("mem:/archivetest/b", prefix.data(), 0, prefix.size()));
        // The comparison includes the terminating zero: eight letters and a zero make 9 bytes for
        // the web signature, seven and a zero make 8 for the other.
        EXPECT_EQ(0, std::memcmp(prefix.data(), c.web ? "OrvexWeb" : "OrvexFS", c.web ? 9 : 8));

        ReaderPtr reader = MakeReader();
        ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/b", 0));
        const ArchiveHeader& header = reader->GetHeader();
        // The header's total covers header, directory and block data, so it must equal the file
        // length wherever the directory lies.
        EXPECT_EQ(GetFileLength("mem:/archivetest/b"), header.totalSize);
        EXPECT_EQ(!c.blocksInfoAtStart, (header.flags & kArchiveBlocksInfoAtEnd) != 0);
        EXPECT_EQ(c.web, (header.flags & kArchiveWebSignature) != 0);
        // Chunks of 100000 split 250000 bytes into 100000, 100000 and 50000. A streamed block
        // takes all of the data as one block, whatever chunk size was passed.
        EXPECT_EQ(c.streamed ? 1u : 3u, reader->GetBlocksInfo().blocks.size());
        // A streamed block without compression does not count here, because its bytes can be read
        // at any position without decoding what comes before.
        EXPECT_EQ(c.streamed && c.type != kCompressionNone, reader->HasStreamedCompressedBlocks());
        // Steps of 65536 do not line up with 100000-byte chunks: the second read covers 65536 to
        // 131072 and so crosses from the first block into the second.
        EXPECT_TRUE(ReadAll(*reader, 0, data.size(), 65536) == data);
        reader->Close();
    }
}

TEST_F(ArchiveStorageTest, AChunkThatDoesNotShrinkIsStored)
{
    using namespace ArchiveStorageTestsDetail;
    // The random half is meant not to compress and the sample half to compress. Both are exactly
    // one 50000-byte chunk long, so each lands in a block of its own.
    Bytes data = ArchiveTestSupport::RandomData(50000, 9);
    const Bytes text = ArchiveTestSupport::SampleData(50000, 9);
    data.insert(data.end(), text.begin(), text.end());
    ASSERT_TRUE(WriteArchive("mem:/archivetest/c", data, false, kCompressionLz4, 50000, true, false, nullptr));
    ReaderPtr reader = MakeReader();
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/c", 0));
    const dynamic_array<ArchiveBlock>& blocks = reader->GetBlocksInfo().blocks;
    ASSERT_EQ(2u, blocks.size());
    // The type is recorded per block, so a stored chunk does not change how its neighbours are
    // marked or read.
    EXPECT_EQ(kCompressionNone, blocks[0].GetCompressionType());
    EXPECT_EQ(50000u, blocks[0].compressedSize);
    EXPECT_EQ(kCompressionLz4, blocks[1].GetCompressionType());
    // The second read, 30000 to 60000, takes its bytes from the stored block and the LZ4 block
    // together.
    EXPECT_TRUE(ReadAll(*reader, 0, data.size(), 30000) == data);
    reader->Close();
}

// AddNode checks nodes against one another and not against the data written, so ranges can be
// tried here without any block. Each expected message is registered before the call that logs it.
TEST_F(ArchiveStorageTest, DuplicateAndOverlappingNodesAreRefused)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Begin("mem:/archivetest/d", true, false));
    LogCapture log;
    EXPECT_TRUE(writer.AddNode("a", 0, 0, 10));
    EXPECT_TRUE(writer.AddNode("b", 0, 10, 10)); // touching is fine
    // An empty node may sit on a border, here at 20 where 'b' ends.
    EXPECT_TRUE(writer.AddNode("empty at the end", 0, 20, 0));
    log.ExpectError("Node 'a' already exists in the archive");
    EXPECT_FALSE(writer.AddNode("a", 0, 100, 1));
    log.ExpectError("Node 'c' overlaps with existing node 'a' in the archive");
    EXPECT_FALSE(writer.AddNode("c", 0, 5, 1));
    log.ExpectError("Node 'd' overlaps with existing node 'b' in the archive");
    // The range 15 to 115 covers the end of 'b' and also the empty node at 20. The message names
    // 'b' because it was added first.
    EXPECT_FALSE(writer.AddNode("d", 0, 15, 100));
    log.ExpectError("Node 'e' overlaps with existing node 'a' in the archive");
    EXPECT_FALSE(writer.AddNode("e", 0, 5, 0)); // an empty node inside another
    // A refused path stays taken.
    log.ExpectError("Node 'c' already exists in the archive");
    EXPECT_FALSE(writer.AddNode("c", 0, 1000, 1));
    // Same range as the refused 'c' one line up: a refused node occupies its path but leaves no
    // range behind.
    EXPECT_TRUE(writer.AddNode("f", 0, 1000, 1));
}

// A refused call must leave the writer usable: after all the errors, a valid BeginChunkedBlock on
// the same writer still gives a readable archive.
TEST_F(ArchiveStorageTest, WriterMisuseIsReported)
{
    LogCapture log;
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Begin("mem:/archivetest/e", false, false));
    log.ExpectError("BeginBlock must be called before adding any data to the archive 'mem:/archivetest/e'!");
    EXPECT_FALSE(writer.AddData("x", 1));
    log.ExpectError("Compression type 2 cannot write a streamed block.");
    // LZ4 has an encoder for chunks but gives no stream context, and that is where this call
    // fails.
    EXPECT_FALSE(writer.BeginStreamedBlock(kCompressionLz4, 5));
    log.ExpectError("Chunk size 0 of the archive 'mem:/archivetest/e' is outside 1 to 67108864 bytes.");
    EXPECT_FALSE(writer.BeginChunkedBlock(kCompressionLz4, 5, 0));
    log.ExpectError("Compression type 9 has no encoder.");
    // Type 9 passes the range check on the type, so the refusal comes from CreateCompressor
    // finding no encoder.
    EXPECT_FALSE(writer.BeginChunkedBlock(9, 5, 10));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionNone, 5, 4));
    // Chunks of 4 cut the ten bytes into 4, 4 and 2. The last two wait in the buffer until Finish
    // closes the block, which gives the three blocks expected below.
    EXPECT_TRUE(writer.AddData("0123456789", 10));
    EXPECT_TRUE(writer.Finish(nullptr));

    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/e", 0));
    EXPECT_EQ(3u, reader->GetBlocksInfo().blocks.size());
    reader->Close();
    reader->Release();
}

TEST_F(ArchiveStorageTest, OpenFailures)
{
    using namespace ArchiveStorageTestsDetail;
    const Bytes data = ArchiveTestSupport::SampleData(1000, 10);
    ASSERT_TRUE(WriteArchive("mem:/archivetest/f", data, false, kCompressionLz4, 500, true, false, nullptr));
    Bytes archive(size_t(GetFileLength("mem:/archivetest/f")));
    ASSERT_TRUE(ReadBytesFromFile("mem:/archivetest/f", archive.data(), 0, archive.size()));
    // Cut to 60 bytes, the file still counts as an archive: Open reports it as incomplete rather
    // than invalid, and no error message is expected for it.
    ASSERT_TRUE(WriteBytesToFile(archive.data(), 60, "mem:/archivetest/truncated"));
    // The literal has eight letters, the written zero and the implicit terminator, which makes 10
    // bytes.
    ASSERT_TRUE(WriteBytesToFile("OrvexZip\0", 10, "mem:/archivetest/other"));

    LogCapture log;
    log.ExpectError("Unable to open archive file: mem:/archivetest/missing");
    EXPECT_EQ(kArchiveInvalid, MakeReader()->Open("mem:/archivetest/missing", 0));
    log.ExpectError("Unable to read header from archive file: mem:/archivetest/other");
    EXPECT_EQ(kArchiveInvalid, MakeReader()->Open("mem:/archivetest/other", 0));
    EXPECT_EQ(kArchiveIncomplete, MakeReader()->Open("mem:/archivetest/truncated", 0));

    // A block whose bytes are damaged fails its reads, and later reads try again. LZ4 data of
    // 0xFF bytes announces literals longer than the block.
    ReaderPtr reader = MakeReader();
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/f", 0));
    // Chunks of 500 give two blocks. As the directory was written at the start, the last block's
    // compressed bytes are the tail of the file, and its compressed size is enough to find them.
    const UInt32 lastBlockSize = reader->GetBlocksInfo().blocks[1].compressedSize;
    reader->Close();
    std::fill(archive.end() - lastBlockSize, archive.end(), 0xFF);
    ASSERT_TRUE(WriteBytesToFile(archive.data(), archive.size(), "mem:/archivetest/damaged"));
    reader = MakeReader();
    // Open succeeds because the header and directory are untouched; the damage shows up when the
    // block is decoded.
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/damaged", 0));
    UInt8 out[1000];
    UInt64 read = 0;
    // Bytes 0 to 499 belong to the first block, which stays readable beside the damaged one.
    EXPECT_TRUE(reader->Read(0, 500, out, &read));
    EXPECT_FALSE(reader->Read(600, 10, out, &read));
    EXPECT_FALSE(reader->Read(600, 10, out, &read));
    reader->Close();
}

TEST_F(ArchiveStorageTest, StreamedLzmaBlockReadsMidStreamLikeSequentially)
{
    using namespace ArchiveStorageTestsDetail;
    const Bytes data = ArchiveTestSupport::SampleData(450000, 12);
    ASSERT_TRUE(WriteArchive("mem:/archivetest/g", data, true, kCompressionLzma, -1, true, false, nullptr));
    ReaderPtr sequential = MakeReader();
    ASSERT_EQ(kArchiveOK, sequential->Open("mem:/archivetest/g", 0));
    EXPECT_TRUE(sequential->HasStreamedCompressedBlocks());
    // Small forward steps let the reader carry on in the stream. The result then serves as the
    // reference for the jumps below.
    const Bytes whole = ReadAll(*sequential, 0, data.size(), 4096);
    EXPECT_TRUE(whole == data);

    // Fresh readers start inside the stream, in no window any record holds.
    for (UInt64 position : {UInt64(300001), UInt64(131072), UInt64(400000)})
    {
        // The sequential reader is still open here, so two readers work on the same file at once,
        // each with its own position in the stream.
        ReaderPtr reader = MakeReader();
        ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/g", 0));
        EXPECT_TRUE(SameBytes(whole, position, ReadAll(*reader, position, 40000, 40000))) << position;
        // Backwards: the stream is decoded again from its start.
        EXPECT_TRUE(SameBytes(whole, 1000, ReadAll(*reader, 1000, 5000, 5000))) << position;
        reader->Close();
    }
    sequential->Close();
}

TEST_F(ArchiveStorageTest, WebStreamGetsItsDirectoryOnceTheFileTableIsRead)
{
    using namespace ArchiveStorageTestsDetail;
    // A file table of about 9 KiB, so that it spans several 4 KiB reads.
    std::vector<std::pair<std::string, Bytes>> files;
    // Odd numbers get .assets and even ones .resS, which decides the flags checked below. Each
    // file has its own length and seed, so a wrong offset would show in the comparison.
    for (int i = 0; i < 300; ++i)
        files.emplace_back("folder/some/longer/path/file" + std::to_string(i) + (i % 2 ? ".assets" : ".resS"),
                           ArchiveTestSupport::SampleData(1000 + i, unsigned(i)));
    const Bytes content = ArchiveTestSupport::StreamedContent(files);
    // Counts 4 bytes ahead of the entries and 9 bytes besides each name. The names add up to 10990
    // bytes, so the table is 4 + 10990 + 300 * 9 = 13694 bytes long.
    size_t tableSize = 4;
    for (const auto& file : files)
        tableSize += file.first.size() + 9;
    const Bytes archive = ArchiveTestSupport::StreamedArchive(kArchiveSignatureWeb, 3, content);
    ASSERT_TRUE(WriteBytesToFile(archive.data(), archive.size(), "mem:/archivetest/web"));

    ReaderPtr reader = MakeReader();
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/web", 0));
    // Open succeeds without the directory, because for this layout the file table lies inside the
    // compressed stream.
    EXPECT_FALSE(reader->IsDirectoryReady());
    EXPECT_TRUE(reader->HasStreamedCompressedBlocks());
    Bytes whole(content.size());
    for (UInt64 position = 0; position < content.size(); position += 4096)
    {
        UInt64 read = 0;
        const UInt64 size = std::min<UInt64>(4096, content.size() - position);
        ASSERT_TRUE(reader->Read(position, size, whole.data() + position, &read));
        ASSERT_EQ(size, read);
        // Checked after each read, so the directory may turn up neither early nor late: with 13694
        // bytes of table it is due on the fourth read, 12288 to 16384.
        EXPECT_EQ(position + size >= tableSize, reader->IsDirectoryReady()) << position;
    }
    EXPECT_TRUE(whole == content);
    ASSERT_EQ(300u, reader->GetNodes().size());
    EXPECT_EQ("folder/some/longer/path/file299.assets", reader->GetNodes()[299].path);
    EXPECT_EQ(UInt32(kArchiveNodeSerializedFile), reader->GetNodes()[299].flags);
    EXPECT_EQ(0u, reader->GetNodes()[298].flags);
    const ArchiveNode& node = reader->GetNodes()[150];
    // Node offsets count from the start of the decoded content, table included, so they can be
    // passed to Read as they are.
    EXPECT_TRUE(SameBytes(content, node.offset, files[150].second));
    reader->Close();

    // This reader asks for a range far behind the table. The data is right, but the directory
    // stays unavailable because the table itself was not read.
    ReaderPtr middle = MakeReader();
    ASSERT_EQ(kArchiveOK, middle->Open("mem:/archivetest/web", 0));
    EXPECT_TRUE(SameBytes(content, 200000, ReadAll(*middle, 200000, 50000, 50000)));
    EXPECT_FALSE(middle->IsDirectoryReady());
    middle->Close();
}

TEST_F(ArchiveStorageTest, OlderLayoutsAndOddBlocksRead)
{
    using namespace ArchiveStorageTestsDetail;
    const Bytes data{'s', 't', 'o', 'r', 'e', 'd', '!', '!', '!', '!'};
    // A non-streamed block of equal sizes is stored whatever type it names.
    dynamic_array<ArchiveBlock> blocks(kMemTempAlloc);
    blocks.push_back(ArchiveBlock{10, 10, kCompressionLzma});
    dynamic_array<ArchiveNode> nodes(kMemTempAlloc);
    nodes.push_back(ArchiveTestSupport::Node("n", 0, 10));
    const Bytes equal = ArchiveTestSupport::CurrentArchive(ArchiveHeader(), blocks, nodes, data);
    const Bytes indexed = ArchiveTestSupport::IndexedArchive(nodes, data);
    const Bytes raw = ArchiveTestSupport::StreamedArchive(kArchiveSignatureRaw, 2,
                                                          ArchiveTestSupport::StreamedContent({{"n", data}}));
    struct Case
    {
        const char* name;
        const Bytes* bytes;
        UInt64 offset;
    };
    // In the raw layout the file table is part of the content, so the data starts behind it: 4
    // bytes, 2 for the name "n" with its terminator, and 8 more give offset 14. The other two
    // layouts count from the first data byte.
    const Case cases[] = {{"equal sizes", &equal, 0}, {"indexed", &indexed, 0}, {"raw", &raw, 4 + 2 + 8}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteBytesToFile(c.bytes->data(), c.bytes->size(), "mem:/archivetest/h"));
        ReaderPtr reader = MakeReader();
        ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/h", 0)) << c.name;
        // All three have their nodes right after Open, the raw stream included, unlike the
        // compressed web stream.
        ASSERT_TRUE(reader->IsDirectoryReady()) << c.name;
        EXPECT_EQ(c.offset, reader->GetNodes()[0].offset) << c.name;
        EXPECT_TRUE(ReadAll(*reader, c.offset, 10, 3) == data) << c.name;
        reader->Close();
    }

    // A web stream of 8 bytes or less keeps its size: there are no length bytes to skip.
    Bytes tiny = ArchiveTestSupport::StreamedArchive(kArchiveSignatureRaw, 2, Bytes(8, 0));
    // Changes the eight letters of the signature and leaves the rest of the header as it was
    // built.
    std::memcpy(tiny.data(), "OrvexWeb", 8);
    ASSERT_TRUE(WriteBytesToFile(tiny.data(), tiny.size(), "mem:/archivetest/tiny"));
    ReaderPtr reader = MakeReader();
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/tiny", 0));
    EXPECT_EQ(8u, reader->GetBlocksInfo().blocks[0].compressedSize);
    reader->Close();
}

TEST_F(ArchiveStorageTest, ThreadsShareADecompressedBlock)
{
    using namespace ArchiveStorageTestsDetail;
    const Bytes data = ArchiveTestSupport::SampleData(4 * 131072, 13);
    ASSERT_TRUE(WriteArchive("mem:/archivetest/t", data, false, kCompressionLz4, 131072, false, false, nullptr));
    ReaderPtr reader = MakeReader();
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/t", 0));
    // The threads count mismatches and the expectation runs once after the join, which keeps the
    // threads free of test macros.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop goes on changing it. Everything else is taken by
        // reference, which holds because the threads are joined before those locals go away.
        threads.emplace_back([&, t] {
            std::mt19937 random{unsigned(t)};
            Bytes out(4096);
            for (int i = 0; i < 300; ++i)
            {
                // Leaves room for a full buffer, so a short read counts as a mismatch. Some ranges
                // cross from one block into the next.
                const UInt64 position = random() % (data.size() - out.size());
                UInt64 read = 0;
                if (!reader->Read(position, out.size(), out.data(), &read) || read != out.size() ||
                    !SameBytes(data, position, out))
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, mismatches.load());
    reader->Close();
}

// Eight threads read one archive at once: good blocks and a large block whose compressed bytes are
// damaged. Every reader of the damaged block (the one decoding it and those waiting for it) is told
// it failed; the good reads get their bytes; the cache never holds more than a record per thread.
TEST_F(ArchiveStorageTest, ThreadsReadingADamagedBlockGetFailuresAndTheCacheStaysBounded)
{
    using namespace ArchiveStorageTestsDetail;
    // Four small chunks, one large and four small again: the large block is number 4 and covers
    // 262144 to 2359296 of 2621440 bytes.
    const size_t kSmall = 65536;
    const size_t kLarge = 2 << 20;
    const Bytes before = ArchiveTestSupport::SampleData(4 * kSmall, 31);
    const Bytes large = ArchiveTestSupport::SampleData(kLarge, 32);
    const Bytes after = ArchiveTestSupport::SampleData(4 * kSmall, 33);
    Bytes data = before;
    data.insert(data.end(), large.begin(), large.end());
    data.insert(data.end(), after.begin(), after.end());
    const UInt64 largeStart = before.size(), largeEnd = before.size() + large.size();
    {
        // Each BeginChunkedBlock closes the block before it, which lets the chunk size change
        // midway. The inputs are whole multiples of their chunk size, so no short chunk appears
        // between them.
        ArchiveStorageWriter writer;
        ASSERT_TRUE(
            writer.Begin("mem:/archivetest/damaged", true, false) &&
            writer.BeginChunkedBlock(kCompressionLz4, 1, int(kSmall)) && writer.AddData(before.data(), before.size()) &&
            writer.BeginChunkedBlock(kCompressionLz4, 1, int(kLarge)) && writer.AddData(large.data(), large.size()) &&
            writer.BeginChunkedBlock(kCompressionLz4, 1, int(kSmall)) && writer.AddData(after.data(), after.size()) &&
            writer.AddNode("all", 0, 0, data.size()) && writer.Finish(nullptr));
    }

    // Garbage over the large block's compressed bytes: LZ4 cannot decode it to the block's size.
    UInt64 largeCompressedAt = 0, largeCompressedSize = 0;
    {
        ReaderPtr probe = MakeReader();
        ASSERT_EQ(kArchiveOK, probe->Open("mem:/archivetest/damaged", 0));
        const dynamic_array<ArchiveBlock>& blocks = probe->GetBlocksInfo().blocks;
        ASSERT_EQ(9u, blocks.size());
        ASSERT_EQ(kLarge, blocks[4].uncompressedSize);
        // Must hold for the damage to matter: a stored block would hand out the 0xFF bytes as data
        // and its reads would succeed.
        ASSERT_EQ(kCompressionLz4, blocks[4].GetCompressionType());
        // Blocks lie back to back from the data position on, so adding the compressed sizes of the
        // four before it gives the start of the large one.
        largeCompressedAt = ArchiveDataPosition(probe->GetHeader());
        for (size_t i = 0; i < 4; ++i)
            largeCompressedAt += blocks[i].compressedSize;
        largeCompressedSize = blocks[4].compressedSize;
        probe->Close();
    }
    Bytes file(size_t(GetFileLength("mem:/archivetest/damaged")));
    ASSERT_TRUE(ReadBytesFromFile("mem:/archivetest/damaged", file.data(), 0, file.size()));
    // Overwrites in place without changing the length, so the sizes in the header and directory
    // still agree with the file.
    std::fill(file.begin() + largeCompressedAt, file.begin() + largeCompressedAt + largeCompressedSize, UInt8(0xFF));
    ASSERT_TRUE(WriteBytesToFile(file.data(), file.size(), "mem:/archivetest/damaged"));

    ReaderPtr reader = MakeReader();
    ASSERT_EQ(kArchiveOK, reader->Open("mem:/archivetest/damaged", 0));
    const int kThreads = 8;
    // A record holds at most one block's output and, while it decodes, its compressed input.
    const UInt64 bound = UInt64(kThreads) * (kLarge + largeCompressedSize);
    std::atomic<int> wrongGoodReads{0}, damagedReadsThatSucceeded{0}, damagedReads{0};
    std::atomic<UInt64> mostCached{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random{unsigned(100 + t)};
            Bytes out(8192);
            for (int i = 0; i < 60; ++i)
            {
                UInt64 read = 0;
                if (random() % 2 == 0)
                {
                    ++damagedReads;
                    // Stays at least one buffer short of the block's end, so each such read lies
                    // wholly in the damaged block and must fail.
                    const UInt64 position = largeStart + random() % (large.size() - out.size());
                    if (reader->Read(position, out.size(), out.data(), &read))
                        ++damagedReadsThatSucceeded;
                }
                else
                {
                    const bool first = random() % 2 == 0;
                    // The parts before and after the large block have the same length, so
                    // before.size() limits the position in both.
                    const UInt64 position = (first ? 0 : largeEnd) + random() % (before.size() - out.size());
                    if (!reader->Read(position, out.size(), out.data(), &read) || read != out.size() ||
                        !SameBytes(data, position, out))
                        ++wrongGoodReads;
                }
                const UInt64 cached = reader->GetCachedBytes();
                // Raises the shared maximum without a lock. When the exchange fails, most receives
                // the current value, and the loop ends once another thread has stored one at least
                // as large.
                for (UInt64 most = mostCached; cached > most && !mostCached.compare_exchange_weak(most, cached);)
                {
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrongGoodReads.load());
    // Guards the next expectation, which would hold trivially if no thread had tried the damaged
    // block.
    EXPECT_GT(damagedReads.load(), 0);
    EXPECT_EQ(0, damagedReadsThatSucceeded.load());
    EXPECT_LE(mostCached.load(), bound);

    // The failed block left nothing behind: a later read of a good block still works.
    Bytes out(100);
    UInt64 read = 0;
    EXPECT_TRUE(reader->Read(largeEnd, out.size(), out.data(), &read) && read == out.size() &&
                SameBytes(data, largeEnd, out));
    reader->Close();
    // Closing must release all the cached blocks, not just stop further reads.
    EXPECT_EQ(0u, reader->GetCachedBytes());
}
