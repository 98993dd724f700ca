/*
 * Checks the archive parsers against archives built in memory, in the current, streamed and
 * indexed layouts. The local helpers produce readable bytes; a test then overwrites chosen fields
 * or cuts the bytes short, so that a case differs from a good archive in a known way. The tests
 * keep three results apart: OK, incomplete when more bytes could still complete the input, and
 * invalid when they could not. Many corrupt cases name the expected log message with its numbers,
 * so changed wording or helper sizes must be carried through here.
 */
#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Archive/ArchiveInput.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/MemoryFileSystem.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Testing/ArchiveTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace ArchiveFormatTestsDetail
{
using ArchiveTestSupport::Bytes;

Bytes HeaderBytes(const ArchiveHeader& header)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteArchiveHeader(header, bytes);
    return Bytes(bytes.begin(), bytes.end());
}

// Parses the header alone, whereas ParseDescription goes on to the blocks info and, where the
// layout allows it, the directory. The input reads the caller's bytes without copying them, which
// is enough because it ends with this call.
int ParseHeader(const Bytes& bytes, ArchiveDescription& description)
{
    ArchiveInput input(bytes.data(), bytes.size());
    return ReadArchiveHeader(input, description);
}

int ParseDescription(const Bytes& bytes, ArchiveDescription& description)
{
    ArchiveInput input(bytes.data(), bytes.size());
    return ReadArchiveDescription(input, description);
}

// Overwrites four bytes in place, highest first, as archive fields are big-endian: 0x7FFFFFFF
// becomes 7F FF FF FF. At least four bytes must exist from the position on; nothing is checked or
// appended.
void SetU32(Bytes& bytes, size_t at, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = UInt8(value >> (24 - 8 * i));
}

// A small valid archive: two stored blocks and two nodes.
Bytes SmallArchive(UInt32 flags)
{
    // With the plain signature this gives 148 bytes: a 46-byte header, 92 bytes of blocks info and
    // 10 of data. The 92 are 24 fixed bytes, 2 * 10 for the blocks and 22 + 26 for the nodes, each
    // 20 bytes plus its path and terminator. Other tests rely on these sizes, so a changed path or
    // block here moves their offsets.
    ArchiveHeader header;
    header.flags = flags;
    dynamic_array<ArchiveBlock> blocks(kMemTempAlloc);
    // The fields are uncompressed size, compressed size and flags. Stored blocks have equal sizes,
    // and the two add up to the 10 data bytes below.
    blocks.push_back(ArchiveBlock{6, 6, 0});
    blocks.push_back(ArchiveBlock{4, 4, 0});
    dynamic_array<ArchiveNode> nodes(kMemTempAlloc);
    nodes.push_back(ArchiveTestSupport::Node("a", 0, 6));
    nodes.push_back(ArchiveTestSupport::Node("dir/b", 6, 4, kArchiveNodeSerializedFile));
    return ArchiveTestSupport::CurrentArchive(header, blocks, nodes,
                                              Bytes{'a', 'a', 'a', 'a', 'a', 'a', 'b', 'b', 'b', 'b'});
}
}

TEST(ArchiveFormat, HeaderChecks)
{
    using namespace ArchiveFormatTestsDetail;
    ArchiveHeader base;
    base.flags = kArchiveDirectoryInBlocksInfo;
    base.compressedBlocksInfoSize = base.uncompressedBlocksInfoSize = 24;
    // The writer and ArchiveHeaderSize must agree, or the blocks info would be sought in the wrong
    // place. The 46 bytes are 8 of signature, 4 of version, 14 of strings, 8 of total size, and
    // three 4-byte fields: the blocks-info sizes at 34 and 38 and the flags at 42.
    EXPECT_EQ(46u, HeaderBytes(base).size());
    EXPECT_EQ(46u, ArchiveHeaderSize(base));

    struct Case
    {
        const char* name;
        Bytes bytes;
        int result;
        // Null when the case registers no expected message.
        const char* error;
    };
    // Changes one field in a fresh copy of base, so a failure can be traced to that field.
    auto with = [&](auto change) {
        ArchiveHeader header = base;
        change(header);
        return HeaderBytes(header);
    };
    // Limits are probed close to their edge: flags 0x1FF pass and the next bit, 0x200, fails; the
    // size cap is exceeded by one byte. A total of 50 is too small because header and blocks info
    // alone take 46 + 24 = 70. For signatures the question is whether more bytes could help:
    // "OrvexW" may still become "OrvexWeb", while "OrvexZ" begins no known signature.
    const Case cases[] = {
        {"writer defaults", HeaderBytes(base), kArchiveOK, nullptr},
        {"flags 0x1FF", with([](ArchiveHeader& h) { h.flags = 0x1FF; }), kArchiveOK, nullptr},
        {"flags 512", with([](ArchiveHeader& h) { h.flags = 512; }), kArchiveInvalid,
         "The archive's header flags 0x200 are invalid."},
        {"version 7", with([](ArchiveHeader& h) { h.version = 7; }), kArchiveInvalid,
         "Archive version 7 is not supported."},
        {"version 0", with([](ArchiveHeader& h) { h.version = 0; }), kArchiveOK, nullptr},
        {"blocks info shrinks", with([](ArchiveHeader& h) { h.uncompressedBlocksInfoSize = 23; }), kArchiveInvalid,
         "The archive's blocks info is 23 bytes uncompressed, less than its 24 compressed bytes."},
        {"blocks info too large",
         with([](ArchiveHeader& h) { h.uncompressedBlocksInfoSize = kArchiveMaxBlocksInfoSize + 1; }), kArchiveInvalid,
         "The archive exceeds the blocks-info size cap: its blocks info holds 268435457 bytes, more than the 268435456 "
         "bytes allowed."},
        {"total below header", with([](ArchiveHeader& h) { h.totalSize = 50; }), kArchiveInvalid,
         "The archive's total size 50 is smaller than its header and blocks info."},
        {"unknown signature", Bytes{'O', 'r', 'v', 'e', 'x', 'Z', 'i', 'p', 0, 0, 0, 0, 6}, kArchiveInvalid, nullptr},
        {"no signature at all", Bytes{'P', 'K', 3, 4}, kArchiveInvalid, nullptr},
        {"signature cut short", Bytes{'O', 'r', 'v', 'e', 'x', 'W'}, kArchiveIncomplete, nullptr},
        {"indexed has no header", Bytes{'O', 'r', 'v', 'e', 'x', 'A', 'r', 'c', 'h', 'i', 'v', 'e', 0}, kArchiveInvalid,
         "An indexed archive has no header of its own."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        if (c.error != nullptr)
            log.ExpectError(c.error);
        ArchiveDescription description;
        EXPECT_EQ(c.result, ParseHeader(c.bytes, description)) << c.name;
    }

    // Every prefix of a valid header is incomplete, never invalid.
    const Bytes full = HeaderBytes(base);
    // Runs from an empty input to 45 bytes, one short of the header. A consumer of a growing file
    // depends on this: an invalid result would end a download that has only begun.
    for (size_t length = 0; length < full.size(); ++length)
    {
        ArchiveDescription description;
        EXPECT_EQ(kArchiveIncomplete, ParseHeader(Bytes(full.begin(), full.begin() + length), description)) << length;
    }
}

TEST(ArchiveFormat, WebSignatureOfVersion6IsTheCurrentLayoutWithAFillerByte)
{
    using namespace ArchiveFormatTestsDetail;
    const Bytes archive = SmallArchive(kArchiveWebSignature);
    ASSERT_EQ(0, std::memcmp(archive.data(), "OrvexWeb", 9));
    ArchiveDescription description;
    ASSERT_EQ(kArchiveOK, ParseDescription(archive, description));
    // The parsed header carries the plain signature although the bytes begin with the web one. In
    // versions 1 to 5 the same bytes stay "OrvexWeb", so the version decides which layout is
    // meant.
    EXPECT_EQ("OrvexFS", description.header.signature);
    EXPECT_EQ(kArchiveCurrentVersion, description.header.version);
    // 48 bytes, two more than with the plain signature: "OrvexWeb" is one letter longer, and the
    // filler adds one. The size must still count both after the signature was replaced, or the
    // blocks info would be read from the wrong position.
    EXPECT_EQ(36u + 5 + 7, ArchiveHeaderSize(description.header));
    ASSERT_EQ(2u, description.nodes.size());
    EXPECT_EQ("dir/b", description.nodes[1].path);
}

TEST(ArchiveFormat, EveryPrefixOfAnArchiveIsIncomplete)
{
    using namespace ArchiveFormatTestsDetail;
    for (UInt32 flags : {0u, UInt32(kArchiveBlocksInfoAtEnd)})
    {
        Bytes archive = SmallArchive(0);
        if (flags & kArchiveBlocksInfoAtEnd)
        {
            // Move the blocks info behind the data and say so in the flags (at byte 42).
            ArchiveDescription parsed;
            // Parsing the unmoved archive supplies the two sizes used as cutting points, 46 and
            // 92.
            ASSERT_EQ(kArchiveOK, ParseDescription(archive, parsed));
            const size_t headerSize = size_t(ArchiveHeaderSize(parsed.header));
            const size_t infoSize = parsed.header.compressedBlocksInfoSize;
            // The new order is 46 header bytes, 10 data bytes, 92 blocks-info bytes. The length
            // stays 148, so the header's total size, needed to find blocks info at the end,
            // remains right.
            Bytes moved(archive.begin(), archive.begin() + headerSize);
            moved.insert(moved.end(), archive.begin() + headerSize + infoSize, archive.end());
            moved.insert(moved.end(), archive.begin() + headerSize, archive.begin() + headerSize + infoSize);
            archive = moved;
            // This replaces the whole flags field, so the directory flag has to be given again
            // beside the new one.
            SetU32(archive, 42, kArchiveBlocksInfoAtEnd | kArchiveDirectoryInBlocksInfo);
        }
        // With the blocks info at the end the whole archive is needed; else all but the data.
        const size_t needed = flags & kArchiveBlocksInfoAtEnd ? archive.size() : archive.size() - 10;
        for (size_t length = 0; length < needed; ++length)
        {
            ArchiveDescription description;
            EXPECT_EQ(kArchiveIncomplete,
                      ParseDescription(Bytes(archive.begin(), archive.begin() + length), description))
                << flags << " " << length;
        }
        ArchiveDescription description;
        ASSERT_EQ(kArchiveOK, ParseDescription(archive, description)) << flags;
        EXPECT_TRUE(description.directoryReady);
        EXPECT_EQ(2u, description.blocksInfo.blocks.size());
        // Still 6 after the move, because node offsets count from the start of the data and not of
        // the file.
        EXPECT_EQ(6u, description.nodes[1].offset);
        EXPECT_EQ(UInt32(kArchiveNodeSerializedFile), description.nodes[1].flags);
    }
}

TEST(ArchiveFormat, ZeroBlocksAndZeroNodes)
{
    using namespace ArchiveFormatTestsDetail;
    const Bytes archive =
        ArchiveTestSupport::CurrentArchive(ArchiveHeader(), dynamic_array<ArchiveBlock>(kMemTempAlloc),
                                           dynamic_array<ArchiveNode>(kMemTempAlloc), Bytes());
    ArchiveDescription description;
    ASSERT_EQ(kArchiveOK, ParseDescription(archive, description));
    // 16 bytes, then a block count and a node count of 4 bytes each: both counts are present even
    // when they are zero.
    EXPECT_EQ(24u, description.header.uncompressedBlocksInfoSize);
    EXPECT_EQ(UInt32(kArchiveDirectoryInBlocksInfo), description.header.flags);
    EXPECT_TRUE(description.blocksInfo.blocks.empty());
    EXPECT_TRUE(description.nodes.empty());
    // An empty directory still counts as read, so readiness cannot be judged by whether there are
    // nodes.
    EXPECT_TRUE(description.directoryReady);
}

TEST(ArchiveFormat, CorruptCountsSizesAndRangesAreInvalid)
{
    using namespace ArchiveFormatTestsDetail;
    using ArchiveTestSupport::Node;
    const size_t info = 46; // blocks info position in SmallArchive
    auto archiveWith = [](dynamic_array<ArchiveBlock> blocks, dynamic_array<ArchiveNode> nodes, const Bytes& data) {
        return ArchiveTestSupport::CurrentArchive(ArchiveHeader(), blocks, nodes, data);
    };
    auto blocks = [](std::initializer_list<ArchiveBlock> list) {
        return dynamic_array<ArchiveBlock>(list.begin(), list.end(), kMemTempAlloc);
    };
    auto nodes = [](std::initializer_list<ArchiveNode> list) {
        return dynamic_array<ArchiveNode>(list.begin(), list.end(), kMemTempAlloc);
    };

    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    Bytes hugeBlockCount = SmallArchive(0);
    // The block count stands 16 bytes into the blocks info. So many 10-byte records cannot lie in
    // 92 bytes, and the count has to be refused on that ground instead of waiting for input.
    SetU32(hugeBlockCount, info + 16, 0x7FFFFFFF);
    Bytes hugeNodeCount = SmallArchive(0);
    // Passes the 16 bytes, the block count and two 10-byte block records to reach the node count,
    // at 46 + 40 = 86.
    SetU32(hugeNodeCount, info + 20 + 2 * 10, 0x10000000);
    Bytes noDirectory = archiveWith(blocks({}), nodes({}), Bytes());
    noDirectory.resize(noDirectory.size() - 4); // the node count is missing
    // Both sizes drop from 24 to 20 with the bytes removed. The blocks info is then complete by
    // its own account, so the missing count is corruption and not input still to come.
    SetU32(noDirectory, 34, 20);                // compressed blocks-info size
    SetU32(noDirectory, 38, 20);                // uncompressed
    // The low flag bits name the compression of the blocks info, while its bytes stay plain. Type
    // 5 therefore fails for want of a decoder, and the LZ4 archive below fails in decoding.
    Bytes typeWithoutDecoder = SmallArchive(5);
    Bytes undecodable = SmallArchive(kCompressionLz4);
    // A few LZMA bytes that claim to decode to a large blocks info.
    Bytes lzmaBomb = SmallArchive(kCompressionLzma);
    // Claims 1048576 bytes from 92, though 255 * 92 is only 23460. The claim stays below the
    // 268435456-byte size cap, so it is the expansion limit that catches it.
    SetU32(lzmaBomb, 38, 1 << 20);

    // The wrapping node matters most: 18446744073709551615 + 2 is 1 in 64 bits, so a plain sum of
    // offset and size would seem to lie within the 50 bytes. Where a case is not about the data's
    // length, the data matches the blocks' compressed sizes, so that the check for blocks past the
    // data does not answer first.
    const Case cases[] = {
        {"block count", hugeBlockCount, "The archive's block count 2147483647 does not fit in its blocks info."},
        {"node count", hugeNodeCount, "The archive's node count 268435456 does not fit in its directory."},
        {"directory cut off", noDirectory, "The archive's directory is cut off by the end of its blocks info."},
        {"node past the data", archiveWith(blocks({{50, 50, 0}}), nodes({Node("a", 10, 100)}), Bytes(50)),
         "Archive node 'a' (offset 10, size 100) lies outside the archive's 50 bytes of data."},
        {"node range wraps", archiveWith(blocks({{50, 50, 0}}), nodes({Node("w", ~UInt64(0), 2)}), Bytes(50)),
         "Archive node 'w' (offset 18446744073709551615, size 2) lies outside the archive's 50 bytes of data."},
        {"block too large",
         archiveWith(blocks({{kArchiveMaxBlockSize + 1, 10, kCompressionLz4}}), nodes({}), Bytes(10)),
         "The archive exceeds the block size cap: block 0 holds 67108865 bytes uncompressed, more than the 67108864 "
         "bytes a block "
         "decompressed in one piece may hold."},
        {"block larger compressed than any codec makes",
         archiveWith(blocks({{1000, 70000, kCompressionLz4}}), nodes({}), Bytes(70000)),
         "Archive block 0 stores 70000 compressed bytes for 1000 bytes of data, more than any compression needs."},
        {"blocks past the data", archiveWith(blocks({{100, 100, 0}}), nodes({}), Bytes(10)),
         "The archive's blocks occupy 100 bytes, more than its data region of 10 bytes."},
        {"blocks info type 5", typeWithoutDecoder,
         "The archive's blocks info uses compression type 5, which has no decoder."},
        {"blocks info not LZ4", undecodable, "The archive's blocks info could not be decompressed to its stated size."},
        {"blocks info expands too far", lzmaBomb,
         "The archive exceeds the blocks-info expansion cap: its 92 compressed bytes would decode to 1048576 bytes, "
         "more than 255 times as many."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        log.ExpectError(c.error);
        ArchiveDescription description;
        EXPECT_EQ(kArchiveInvalid, ParseDescription(c.bytes, description)) << c.name;
    }
}

TEST(ArchiveFormat, StreamedLayouts)
{
    using namespace ArchiveFormatTestsDetail;
    const Bytes content =
        ArchiveTestSupport::StreamedContent({{"level0", Bytes(100, 1)}, {"sharedassets0.assets", Bytes(50, 2)}});
    for (UInt32 version : {1u, 2u, 3u, 4u, 5u})
    {
        ArchiveDescription raw;
        ASSERT_EQ(kArchiveOK,
                  ParseDescription(ArchiveTestSupport::StreamedArchive(kArchiveSignatureRaw, version, content), raw))
            << version;
        EXPECT_TRUE(raw.directoryReady);
        ASSERT_EQ(2u, raw.nodes.size());
        // The files hold 100 + 50 bytes, so the remainder is the table in front of them. Offsets
        // count from the start of that table, which puts the first file right behind it.
        EXPECT_EQ(content.size() - 150, raw.nodes[0].offset);
        EXPECT_EQ(50u, raw.nodes[1].size);
        ASSERT_EQ(1u, raw.blocksInfo.blocks.size());
        // An old uncompressed stream appears as a single streamed block, so its data is described
        // in the same form as that of newer archives.
        EXPECT_EQ(UInt16(kArchiveBlockStreamed), raw.blocksInfo.blocks[0].flags);

        // The web stream's file table is inside the compressed data: only the header is read.
        const Bytes web = ArchiveTestSupport::StreamedArchive(kArchiveSignatureWeb, version, content);
        ArchiveDescription description;
        ASSERT_EQ(kArchiveOK, ParseDescription(web, description)) << version;
        EXPECT_FALSE(description.directoryReady);
        EXPECT_EQ("OrvexWeb", description.header.signature);
        ASSERT_EQ(1u, description.blocksInfo.blocks.size());
        EXPECT_EQ(UInt16(int(kCompressionLzma) | kArchiveBlockStreamed), description.blocksInfo.blocks[0].flags);
        EXPECT_EQ(content.size(), description.blocksInfo.blocks[0].uncompressedSize);
        // Everything behind the header is the one compressed block, and no byte of it is needed
        // for this first parse. The directory stays unready until the data is decoded.
        EXPECT_EQ(web.size() - description.header.dataOffset, description.blocksInfo.blocks[0].compressedSize);
        EXPECT_EQ(description.header.dataOffset, ArchiveBytesNeededForDirectory(description.header));
    }

    // A table count far beyond the bytes present waits for them without reserving for it.
    Bytes promise = ArchiveTestSupport::StreamedArchive(kArchiveSignatureRaw, 3, content);
    // 9 bytes of signature, 4 of version, 6 and 8 of strings, two 4-byte fields and two 4-byte
    // counts put the pair of sizes at 43.
    const size_t pairAt = 9 + 4 + 6 + 8 + 4 + 4 + 8;
    // Raised to 1073741824 so that the 100663296 entries claimed below have a little over 10 bytes
    // each. Against the true, small size that count could not fit and would be corrupt instead of
    // incomplete.
    SetU32(promise, pairAt + 4, 0x40000000); // stream size
    // An archive with empty content is all header, so its size is the position of the table count,
    // the first field of the content.
    SetU32(promise, ArchiveTestSupport::StreamedArchive(kArchiveSignatureRaw, 3, Bytes()).size(),
           0x06000000); // table count
    ArchiveDescription waiting;
    EXPECT_EQ(kArchiveIncomplete, ParseDescription(promise, waiting));

    // Size tables that cannot fit the header are corrupt, whatever follows.
    Bytes pairs = ArchiveTestSupport::StreamedArchive(kArchiveSignatureRaw, 3, content);
    // The two counts stand at 35, and both are 1 at first. The first may not exceed the second,
    // which "2 of 1" breaks, and 268435455 pairs of 8 bytes cannot lie inside the header.
    const size_t countsAt = 9 + 4 + 6 + 8 + 4 + 4;
    SetU32(pairs, countsAt + 4, 0x0FFFFFFF);
    Bytes order = ArchiveTestSupport::StreamedArchive(kArchiveSignatureRaw, 3, content);
    SetU32(order, countsAt, 2);
    const UInt32 headerSize = UInt32(ArchiveTestSupport::StreamedArchive(kArchiveSignatureRaw, 3, Bytes()).size());
    for (const Bytes* bytes : {&pairs, &order})
    {
        LogCapture log;
        log.ExpectError(FormatString("The archive's size table (%u of %u entries) does not fit in its %u-byte header.",
                                     bytes == &order ? 2u : 1u, bytes == &order ? 1u : 0x0FFFFFFFu, headerSize));
        ArchiveDescription description;
        EXPECT_EQ(kArchiveInvalid, ParseDescription(*bytes, description));
    }
}

TEST(ArchiveFormat, FileTableFlagsFollowTheExtension)
{
    using ArchiveTestSupport::Bytes;
    // A name without an extension counts as a serialized file, and the dot in "dir.v2/level1"
    // belongs to the folder, so it does not give one. Case matters: ".assets" sets the flag and
    // ".Assets" does not.
    const struct
    {
        const char* name;
        UInt32 flags;
    } cases[] = {
        {"level0", kArchiveNodeSerializedFile},
        {"sharedassets0.assets", kArchiveNodeSerializedFile},
        {"x.sharedAssets", kArchiveNodeSerializedFile},
        {"dir.v2/level1", kArchiveNodeSerializedFile},
        {"sharedassets0.resS", 0},
        {"data.Assets", 0},
        {"dir/readme.txt", 0},
    };
    for (const auto& c : cases)
    {
        // Parentheses make three zero bytes here; braces would make a single byte of value 3.
        const Bytes content = ArchiveTestSupport::StreamedContent({{c.name, Bytes(3)}});
        ArchiveInput input(content.data(), content.size());
        dynamic_array<ArchiveNode> nodes(kMemTempAlloc);
        ASSERT_EQ(kArchiveOK, ReadStreamedArchiveFileTable(input, content.size(), nodes)) << c.name;
        EXPECT_EQ(c.flags, nodes[0].flags) << c.name;
    }

    // A table is complete only with all its entries; a count that cannot fit is corrupt.
    const Bytes content = ArchiveTestSupport::StreamedContent({{"a", Bytes(3)}, {"b", Bytes(4)}});
    dynamic_array<ArchiveNode> nodes(kMemTempAlloc);
    // The input ends after 15 bytes while the size argument names the full content. The count is
    // therefore plausible, and the parser waits for the remaining entries.
    ArchiveInput partial(content.data(), 15);
    EXPECT_EQ(kArchiveIncomplete, ReadStreamedArchiveFileTable(partial, content.size(), nodes));
    LogCapture log;
    log.ExpectError("The archive's file table count 2 does not fit in its 12 bytes of data.");
    ArchiveInput whole(content.data(), content.size());
    // The reverse case: all the bytes are present, but the stated size of 12 is too small for two
    // entries. The limit comes from the argument, not from what the input holds.
    EXPECT_EQ(kArchiveInvalid, ReadStreamedArchiveFileTable(whole, 12, nodes));
}

TEST(ArchiveFormat, IndexedLayout)
{
    using namespace ArchiveFormatTestsDetail;
    dynamic_array<ArchiveNode> nodes(kMemTempAlloc);
    nodes.push_back(ArchiveTestSupport::Node("x/y", 2, 5, kArchiveNodeSerializedFile));
    const Bytes archive = ArchiveTestSupport::IndexedArchive(nodes, Bytes{'0', '1', '2', '3', '4', '5', '6', '7'});
    ArchiveDescription description;
    ASSERT_EQ(kArchiveOK, ParseDescription(archive, description));
    EXPECT_TRUE(description.directoryReady);
    EXPECT_EQ(UInt32(kArchiveDirectoryInBlocksInfo), description.header.flags);
    EXPECT_EQ(archive.size() - 8, ArchiveDataPosition(description.header));
    // Having no header of its own, this layout counts what precedes the data as blocks info
    // starting at 0, so its size is also the data's offset.
    EXPECT_EQ(description.header.dataOffset, description.header.compressedBlocksInfoSize);
    ASSERT_EQ(1u, description.blocksInfo.blocks.size());
    // The block spans all 8 data bytes, although the node covers only bytes 2 to 6.
    EXPECT_EQ(8u, description.blocksInfo.blocks[0].uncompressedSize);
    EXPECT_EQ("x/y", description.nodes[0].path);

    LogCapture log;
    log.ExpectError("Archive version 4 of the indexed layout is not supported.");
    EXPECT_EQ(kArchiveInvalid, ParseDescription(ArchiveTestSupport::IndexedArchive(nodes, Bytes(8), 4), description));
}

TEST(ArchiveFormat, IsBundleArchiveKnowsTheFourSignatures)
{
    // Lengths are given because the strings contain zero bytes, where the plain constructor would
    // stop. The terminator belongs to the signature, so "OrvexWeb" without it and "OrvexFSX" are
    // refused, as is a signature that does not start at byte 0.
    const struct
    {
        std::string bytes;
        bool archive;
    } cases[] = {
        {std::string("OrvexFS\0\0\0\0\6", 12), true}, {std::string("OrvexWeb\0", 9), true},
        {std::string("OrvexRaw\0", 9), true},         {std::string("OrvexArchive\0", 13), true},
        {std::string("OrvexFSX\0", 9), false},        {std::string("OrvexWeb"), false},
        {std::string("<html>OrvexFS"), false},        {std::string(), false},
    };
    for (const auto& c : cases)
    {
        FileEntryData entry;
        CreateMemoryFileEntry(entry, kMemTempAlloc, kFilePermissionRead, const_cast<char*>(c.bytes.data()),
                              c.bytes.size(), false);
        // Declared after the entry it opens, so it is destroyed first.
        FileAccessor file;
        ASSERT_TRUE(file.Open(entry, kFilePermissionRead));
        EXPECT_EQ(c.archive, IsBundleArchive(file)) << c.bytes;
    }
}
