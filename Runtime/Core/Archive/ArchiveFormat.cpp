/*
 * Reads and writes the leading structures of archives: signature, header, block list and node
 * directory. ReadArchiveDescription identifies one of three layouts by the signature and brings it
 * into one common description; ReadArchiveHeader stops after the header. kArchiveIncomplete tells
 * the caller that more bytes may help, while kArchiveInvalid means that the data is wrong. Counts
 * and sizes from the file are checked against the bytes at hand or a fixed cap before memory is
 * reserved for them. The write functions produce the current layout and must agree byte for byte
 * with ArchiveHeaderSize and the readers.
 */
#include "Runtime/Core/Archive/ArchiveFormat.h"

#include "Runtime/Core/Archive/ArchiveInput.h"
#include "Runtime/Core/Archive/Compressor.h"
#include "Runtime/Core/Bytes/ByteWriter.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>
#include <string_view>

const char* const kArchiveSignatureFS = "OrvexFS";
const char* const kArchiveSignatureWeb = "OrvexWeb";
const char* const kArchiveSignatureRaw = "OrvexRaw";
const char* const kArchiveSignatureIndexed = "OrvexArchive";

namespace ArchiveFormatDetail
{
// Version strings are short texts; a longer one is not a header.
const size_t kMaxVersionLength = 1024;
// Paths beyond the file system's limit cannot be opened; far longer ones are corrupt data.
const size_t kMaxNodePathLength = 4096;
// Bytes an entry of the older file table needs at least: an empty name's NUL, offset and size.
const UInt64 kFileTableEntryMinSize = 9;
// The LZ4 block format cannot expand data by more than this factor (plus a few bytes). A blocks
// info of any compression is held to it too: its records do not shrink that far, and a small
// file must not make the reader reserve a large buffer.
const UInt64 kBlocksInfoMaxRatio = 255;
// Together the two limits let 10 compressed bytes claim at most 10 * 255 + 16 = 2566 decoded
// bytes.
const UInt64 kBlocksInfoRatioSlack = 16;

// Logs the message and yields the code, so that a check can report and return in one statement.
int Invalid(const std::string& message)
{
    ErrorString(message);
    return kArchiveInvalid;
}

// False both for data that ends early and for a text that is too long; callers tell the two apart
// with IsTruncated.
bool ReadVersionStrings(BoundedByteReader& input, ArchiveHeader& header)
{
    return input.ReadNullTerminatedString(header.playerVersion, kMaxVersionLength) &&
           input.ReadNullTerminatedString(header.engineVersion, kMaxVersionLength);
}

UInt64 TotalUncompressedSize(const ArchiveBlocksInfo& blocksInfo)
{
    // Block sizes have 32 bits each, but their sum may need more.
    UInt64 total = 0;
    for (const ArchiveBlock& block : blocksInfo.blocks)
        total += block.uncompressedSize;
    return total;
}

UInt64 MaxCompressedBlockSize(UInt32 uncompressedSize)
{
    // Widened first, as the sum could wrap in 32 bits. A block of 65536 bytes may take 65536 +
    // 4096 + 65536 = 135168 compressed bytes.
    return UInt64(uncompressedSize) + uncompressedSize / 16 + 64 * 1024;
}

// Checks the blocks of a file-backed layout: every block decompressed whole fits the cap, and the
// compressed blocks fit the data region when its size is known (dataRegion ~0 when not).
int CheckBlocks(const ArchiveBlocksInfo& blocksInfo, UInt64 dataRegion)
{
    UInt64 compressed = 0;
    for (size_t i = 0; i < blocksInfo.blocks.size(); ++i)
    {
        const ArchiveBlock& block = blocksInfo.blocks[i];
        // Streamed blocks are not decoded in one piece, and equal sizes mean that the bytes are
        // stored as they are, so neither is held to the two size limits below.
        const bool decodedWhole = !block.IsStreamed() && block.GetCompressionType() != kCompressionNone &&
                                  block.compressedSize != block.uncompressedSize;
        if (decodedWhole && block.uncompressedSize > kArchiveMaxBlockSize)
            return Invalid(FormatString(
                "The archive exceeds the block size cap: block %u holds %u bytes uncompressed, more than the %u bytes "
                "a block decompressed in one piece may hold.",
                unsigned(i), block.uncompressedSize, kArchiveMaxBlockSize));
        // Its compressed bytes are read whole before decoding: no codec expands data by more than a
        // small fraction, so a larger stated size is corrupt, and would be allocated for nothing
        // when the data region's size is not known.
        if (decodedWhole && block.compressedSize > MaxCompressedBlockSize(block.uncompressedSize))
            return Invalid(FormatString(
                "Archive block %u stores %u compressed bytes for %u bytes of data, more than any compression needs.",
                unsigned(i), block.compressedSize, block.uncompressedSize));
        // Blocks of all kinds count here, since each occupies space in the data region.
        compressed += block.compressedSize;
    }
    if (compressed > dataRegion)
        return Invalid(FormatString("The archive's blocks occupy %llu bytes, more than its data region of %llu bytes.",
                                    (unsigned long long)compressed, (unsigned long long)dataRegion));
    return kArchiveOK;
}

int CheckNodes(const dynamic_array<ArchiveNode>& nodes, UInt64 streamSize)
{
    for (const ArchiveNode& node : nodes)
    {
        // Subtracting from the stream size avoids offset + size, which could wrap around in 64
        // bits and pass. With 100 bytes of data, offset 90 and size 20 fail because 20 > 10; an
        // empty node at offset 100 is accepted.
        if (node.offset > streamSize || node.size > streamSize - node.offset)
            return Invalid(FormatString(
                "Archive node '%s' (offset %llu, size %llu) lies outside the archive's %llu bytes of data.",
                node.path.c_str(), (unsigned long long)node.offset, (unsigned long long)node.size,
                (unsigned long long)streamSize));
    }
    return kArchiveOK;
}

// Node count and records; the input must hold all of them (a complete region).
int ReadNodes(BoundedByteReader& input, dynamic_array<ArchiveNode>& nodes)
{
    const UInt32 count = input.ReadU32();
    if (input.Failed())
        return kArchiveIncomplete;
    // Each record takes at least its fixed part, so this bounds the count by the bytes present
    // before reserve allocates for it.
    if (count > input.Remaining() / kArchiveNodeRecordFixedSize)
        return Invalid(FormatString("The archive's node count %u does not fit in its directory.", count));
    nodes.clear();
    nodes.reserve(count);
    for (UInt32 i = 0; i < count; ++i)
    {
        ArchiveNode& node = nodes.emplace_back();
        node.offset = input.ReadU64();
        node.size = input.ReadU64();
        node.flags = input.ReadU32();
        // A path that hits the length limit is corrupt. One that merely runs out of input is left
        // to the check below, which reports incomplete data.
        if (!input.ReadNullTerminatedString(node.path, kMaxNodePathLength) && !input.IsTruncated())
            return Invalid("An archive node path is too long.");
        if (input.Failed())
            return kArchiveIncomplete;
    }
    return kArchiveOK;
}

// Blocks info and directory of the current layout, from their complete uncompressed bytes.
int ReadBlocksInfo(const UInt8* data, size_t size, ArchiveDescription& description)
{
    BoundedByteReader input(data, size, ByteOrder::kBigEndian);
    input.ReadBytes(description.blocksInfo.hash, sizeof(description.blocksInfo.hash));
    const UInt32 count = input.ReadU32();
    // The caller passes the complete region, so running short here is corruption and not a reason
    // to wait for more data.
    if (input.Failed())
        return Invalid(FormatString("The archive's blocks info of %u bytes is too small.", unsigned(size)));
    if (count > input.Remaining() / kArchiveBlockRecordSize)
        return Invalid(FormatString("The archive's block count %u does not fit in its blocks info.", count));
    dynamic_array<ArchiveBlock>& blocks = description.blocksInfo.blocks;
    // The records need no clearing, as the loop fills each one; the count check above ensures that
    // the bytes for them are there.
    blocks.resize_uninitialized(count);
    for (ArchiveBlock& block : blocks)
    {
        block.uncompressedSize = input.ReadU32();
        block.compressedSize = input.ReadU32();
        block.flags = input.ReadU16();
    }

    description.nodes.clear();
    // Without this flag the node list stays empty and directoryReady stays false, although the
    // result is still kArchiveOK.
    if (description.header.flags & kArchiveDirectoryInBlocksInfo)
    {
        // ReadNodes reports a shortage as incomplete, but this region is already whole, so more
        // input would not cure it and the code is changed to invalid.
        const int result = ReadNodes(input, description.nodes);
        if (result == kArchiveIncomplete)
            return Invalid("The archive's directory is cut off by the end of its blocks info.");
        if (result != kArchiveOK)
            return result;
        description.directoryReady = true;
    }
    return kArchiveOK;
}

// The current layout after its header: reads the blocks info region, decodes it when compressed.
int ReadCurrentDescription(BoundedByteReader& input, ArchiveDescription& description)
{
    const ArchiveHeader& header = description.header;
    UInt64 position;
    // A position counted from the end can be found only when the header states a total size that
    // holds the blocks info.
    if (!ArchiveBlocksInfoPosition(header, position))
        return Invalid("The archive's blocks info is at its end, but its total size is not known.");

    input.Seek(position);
    const UInt32 compressedSize = header.compressedBlocksInfoSize;
    // Checked before the buffer is allocated. The size itself is bounded too:
    // ReadCurrentHeaderFields holds it to the uncompressed size, and that one to the cap.
    if (input.Remaining() < compressedSize)
        return kArchiveIncomplete;
    dynamic_array<UInt8> stored(kMemTempAlloc);
    stored.resize_uninitialized(compressedSize);
    if (!input.ReadBytes(stored.data(), compressedSize))
        return kArchiveIncomplete;

    const int type = header.flags & kArchiveBlocksInfoCompressionMask;
    dynamic_array<UInt8> decoded(kMemTempAlloc);
    const UInt8* blocksInfo = stored.data();
    size_t blocksInfoSize = compressedSize;
    if (type != kCompressionNone)
    {
        IDecompressor* decompressor = CreateDecompressor(type, kMemTempAlloc);
        if (decompressor == nullptr)
            return Invalid(
                FormatString("The archive's blocks info uses compression type %d, which has no decoder.", type));
        const UInt32 uncompressedSize = header.uncompressedBlocksInfoSize;
        // The product is taken in 64 bits, as 255 times a 32-bit size may not fit in 32. The
        // decoder was created already, so this path has to delete it as well.
        if (uncompressedSize > UInt64(compressedSize) * kBlocksInfoMaxRatio + kBlocksInfoRatioSlack)
        {
            ORVEX_DELETE(decompressor, kMemTempAlloc);
            return Invalid(FormatString(
                "The archive exceeds the blocks-info expansion cap: its %u compressed bytes would decode to %u bytes, "
                "more than %u times as many.",
                compressedSize, uncompressedSize, unsigned(kBlocksInfoMaxRatio)));
        }
        decoded.resize_uninitialized(uncompressedSize);
        size_t source = compressedSize;
        size_t produced = uncompressedSize;
        // Success alone is not enough: a shorter output would leave the uninitialised tail of the
        // buffer to be parsed as records.
        const bool decodedAll =
            decompressor->Decompress(stored.data(), &source, decoded.data(), &produced) && produced == uncompressedSize;
        ORVEX_DELETE(decompressor, kMemTempAlloc);
        if (!decodedAll)
            return Invalid("The archive's blocks info could not be decompressed to its stated size.");
        // Both buffers live to the end of the function, so the pointer may refer to either.
        blocksInfo = decoded.data();
        blocksInfoSize = uncompressedSize;
    }

    const int result = ReadBlocksInfo(blocksInfo, blocksInfoSize, description);
    if (result != kArchiveOK)
        return result;
    // What the header and blocks info leave of the file: a total of 1000 with a 60-byte header and
    // 40 bytes of blocks info leaves 900 for data. This holds wherever the blocks info lies. A
    // total of 0 means unknown, and the largest value then turns the check off.
    const UInt64 used = ArchiveHeaderSize(header) + compressedSize;
    const UInt64 dataRegion = header.totalSize == 0      ? ~UInt64(0)
                              : header.totalSize >= used ? header.totalSize - used
                                                         : 0;
    if (CheckBlocks(description.blocksInfo, dataRegion) != kArchiveOK)
        return kArchiveInvalid;
    // Node offsets count in the uncompressed stream, so they are checked against the sum of the
    // blocks. An empty node list passes.
    return CheckNodes(description.nodes, TotalUncompressedSize(description.blocksInfo));
}

// "OrvexArchive": metadata at a file position, then directory and block tables.
int ReadIndexedDescription(BoundedByteReader& input, ArchiveDescription& description)
{
    ArchiveHeader& header = description.header;
    const UInt64 metadata = input.ReadU64();
    if (input.Failed())
        return kArchiveIncomplete;
    // The value just read is a position in the file, and the version and the fields after it are
    // read from there.
    input.Seek(metadata);
    header.version = input.ReadU32();
    if (input.Failed())
        return kArchiveIncomplete;
    if (header.version != kArchiveIndexedVersion)
        return Invalid(FormatString("Archive version %u of the indexed layout is not supported.", header.version));
    if (!ReadVersionStrings(input, header))
        return input.IsTruncated() ? kArchiveIncomplete : Invalid("The archive's version strings are too long.");
    // These 24 bytes are stepped over and not used.
    input.Skip(16 + 8);
    const UInt32 directoryOffset = input.ReadU32();
    if (input.Failed())
        return kArchiveIncomplete;
    // The directory offset counts from the metadata and not from the start of the file; the sum is
    // taken in 64 bits.
    input.Seek(metadata + directoryOffset);
    const UInt32 dataOffset = input.ReadU32();
    if (input.Failed())
        return kArchiveIncomplete;
    const int nodes = ReadNodes(input, description.nodes);
    if (nodes != kArchiveOK)
        return nodes;

    const UInt32 blockCount = input.ReadU32();
    if (input.Failed())
        return kArchiveIncomplete;
    // Per block and one closing entry: a u64 uncompressed offset and a 16-byte compressed record.
    struct CompressedRecord
    {
        UInt64 offset;
        UInt32 type;
        UInt32 streamed;
    };
    // The closing entry makes 3 blocks need 4 * 24 = 96 bytes. The count is widened before adding
    // 1, as the largest 32-bit count would otherwise wrap to 0 and pass.
    if (UInt64(blockCount) + 1 > input.Remaining() / (8 + 16))
        return Invalid(FormatString("The archive's block count %u does not fit in its file.", blockCount));
    // All uncompressed offsets come first and then all compressed records, so the two tables are
    // read one after the other.
    dynamic_array<UInt64> uncompressedOffsets(size_t(blockCount) + 1, kMemTempAlloc);
    for (UInt64& offset : uncompressedOffsets)
        offset = input.ReadU64();
    dynamic_array<CompressedRecord> records(size_t(blockCount) + 1, kMemTempAlloc);
    for (CompressedRecord& record : records)
    {
        record.offset = input.ReadU64();
        record.type = input.ReadU32();
        record.streamed = input.ReadU32();
    }
    if (input.Failed())
        return kArchiveIncomplete;

    dynamic_array<ArchiveBlock>& blocks = description.blocksInfo.blocks;
    blocks.resize_uninitialized(blockCount);
    // A block's size is the distance to the next entry: offsets 0, 100 and 150 describe blocks of
    // 100 and 50 bytes. The closing entry ends the last block.
    for (UInt32 i = 0; i < blockCount; ++i)
    {
        const UInt64 uncompressedSize = uncompressedOffsets[i + 1] - uncompressedOffsets[i];
        const UInt64 compressedSize = records[i + 1].offset - records[i].offset;
        // Unsigned subtraction wraps when offsets go down, so the order is compared explicitly.
        // The upper limits keep the casts below from cutting off high bits.
        if (uncompressedOffsets[i + 1] < uncompressedOffsets[i] || records[i + 1].offset < records[i].offset ||
            uncompressedSize > 0xFFFFFFFFu || compressedSize > 0xFFFFFFFFu)
            return Invalid(FormatString("Archive block %u has an impossible size.", i));
        blocks[i].uncompressedSize = UInt32(uncompressedSize);
        blocks[i].compressedSize = UInt32(compressedSize);
        blocks[i].flags =
            UInt16((records[i].type & kCompressionTypeMask) | ((records[i].streamed & 1) ? kArchiveBlockStreamed : 0));
    }

    // The indexed layout does not store these header fields. They are filled in so that later code
    // finds a directory that is present and the place where the data starts.
    header.flags |= kArchiveDirectoryInBlocksInfo;
    header.compressedBlocksInfoSize = dataOffset;
    header.uncompressedBlocksInfoSize = dataOffset;
    header.dataOffset = dataOffset;
    description.directoryReady = true;
    // Seeking back to the start makes Remaining return the size of the whole file.
    input.Seek(0);
    const UInt64 fileSize = input.Remaining();
    if (CheckBlocks(description.blocksInfo, fileSize > dataOffset ? fileSize - dataOffset : 0) != kArchiveOK)
        return kArchiveInvalid;
    return CheckNodes(description.nodes, TotalUncompressedSize(description.blocksInfo));
}

// The values index kSignatures, so both lists must keep the same order.
enum SignatureIndex
{
    kSignatureFS,
    kSignatureWeb,
    kSignatureRaw,
    kSignatureIndexed,
};
const char* const kSignatures[] = {kArchiveSignatureFS, kArchiveSignatureWeb, kArchiveSignatureRaw,
                                   kArchiveSignatureIndexed};

// Reads the signature one byte at a time; a prefix of no known signature is invalid at once.
int ReadSignature(BoundedByteReader& input, size_t& index)
{
    // No length check is needed: a text that matches no known signature is rejected at once, so at
    // most 13 bytes are stored, one more than the length of "OrvexArchive". A longer signature
    // added to the table must still fit.
    char signature[16];
    size_t length = 0;
    for (;;)
    {
        const UInt8 c = input.ReadU8();
        if (input.Failed())
            return kArchiveIncomplete;
        signature[length] = char(c);
        if (c == 0)
        {
            for (index = 0; index < ORVEX_ARRAY_SIZE(kSignatures); ++index)
            {
                if (std::strcmp(signature, kSignatures[index]) == 0)
                    return kArchiveOK;
            }
            // An unknown signature is returned without a log message, so IsBundleArchive can try
            // files of other kinds quietly.
            return kArchiveInvalid;
        }
        ++length;
        bool prefix = false;
        // "OrvexF" can still become "OrvexFS" and reading goes on, while "OrvexX" is refused at
        // its sixth byte without waiting for a NUL.
        for (const char* known : kSignatures)
            prefix = prefix || (std::strlen(known) >= length && std::memcmp(known, signature, length) == 0);
        if (!prefix)
            return kArchiveInvalid;
    }
}

int ReadCurrentHeaderFields(BoundedByteReader& input, ArchiveHeader& header)
{
    header.version = input.ReadU32();
    if (input.Failed())
        return kArchiveIncomplete;
    if (header.version > kArchiveCurrentVersion)
        return Invalid(FormatString("Archive version %u is not supported.", header.version));
    if (!ReadVersionStrings(input, header))
        return input.IsTruncated() ? kArchiveIncomplete : Invalid("The archive's version strings are too long.");
    header.totalSize = input.ReadU64();
    header.compressedBlocksInfoSize = input.ReadU32();
    header.uncompressedBlocksInfoSize = input.ReadU32();
    header.flags = input.ReadU32();
    if (input.Failed())
        return kArchiveIncomplete;
    // With the cap below, this bounds both sizes, which later decide how much memory is allocated.
    if (header.uncompressedBlocksInfoSize < header.compressedBlocksInfoSize)
        return Invalid(
            FormatString("The archive's blocks info is %u bytes uncompressed, less than its %u compressed bytes.",
                         header.uncompressedBlocksInfoSize, header.compressedBlocksInfoSize));
    // Checked before ArchiveHeaderSize looks at the flags.
    if (header.flags >= kArchiveFlagsLimit)
        return Invalid(FormatString("The archive's header flags 0x%X are invalid.", header.flags));
    if (header.uncompressedBlocksInfoSize > kArchiveMaxBlocksInfoSize)
        return Invalid(FormatString(
            "The archive exceeds the blocks-info size cap: its blocks info holds %u bytes, more than the %u bytes "
            "allowed.",
            header.uncompressedBlocksInfoSize, kArchiveMaxBlocksInfoSize));
    const UInt64 headerSize = ArchiveHeaderSize(header);
    // A total of 0 means that the size is not known, so there is nothing to compare. This check
    // also keeps later subtractions from the total from wrapping.
    if (header.totalSize != 0 && header.totalSize < headerSize + header.compressedBlocksInfoSize)
        return Invalid(FormatString("The archive's total size %llu is smaller than its header and blocks info.",
                                    (unsigned long long)header.totalSize));
    return kArchiveOK;
}

int ReadStreamedHeaderFields(BoundedByteReader& input, ArchiveDescription& description)
{
    ArchiveHeader& header = description.header;
    header.version = input.ReadU32();
    if (input.Failed())
        return kArchiveIncomplete;
    if (!ReadVersionStrings(input, header))
        return input.IsTruncated() ? kArchiveIncomplete : Invalid("The archive's version strings are too long.");
    // From version 4 on, 20 further bytes precede the fields; they are not used here.
    if (header.version >= 4)
        input.Skip(16 + 4);
    input.Skip(4);
    const UInt32 headerSize = input.ReadU32();
    const UInt32 firstCount = input.ReadU32();
    const UInt32 pairCount = input.ReadU32();
    if (input.Failed())
        return kArchiveIncomplete;
    // The size pairs lie inside the header; a count that cannot is corrupt, not a short read.
    const UInt64 pairsEnd = input.Position() + UInt64(pairCount) * 8;
    // With the position at 50 and 3 pairs, the table ends at 74, which must not exceed the header
    // size. A count of 0 is refused as well, because pairCount - 1 below would wrap.
    if (pairCount == 0 || firstCount > pairCount || pairsEnd > headerSize)
        return Invalid(FormatString("The archive's size table (%u of %u entries) does not fit in its %u-byte header.",
                                    firstCount, pairCount, headerSize));
    // Just the last pair is kept; it gives the ends, and so the sizes, of the whole stream.
    input.Skip(UInt64(pairCount - 1) * 8);
    const UInt32 compressedEnd = input.ReadU32();
    const UInt32 uncompressedEnd = input.ReadU32();
    // Older headers have no total size, and 0 stands for unknown.
    header.totalSize = header.version >= 2 ? input.ReadU32() : 0;
    // The reserved word is stepped over unread: data that ends inside it still holds the header.
    if (header.version >= 3)
        input.Seek(input.Position() + 4);
    if (input.Failed())
        return kArchiveIncomplete;
    // The earlier check covered the pairs; the fields after them can still pass the stated end.
    if (input.Position() > headerSize)
        return Invalid(FormatString("The archive's header runs past its stated size of %u bytes.", headerSize));

    header.flags = 0;
    header.dataOffset = headerSize;
    const bool web = header.signature == kArchiveSignatureWeb;
    // The whole data is described as one streamed block, LZMA under the web signature and stored
    // otherwise. Being streamed, it may be larger than the cap for blocks decoded in one piece.
    ArchiveBlock block;
    block.compressedSize = compressedEnd;
    block.uncompressedSize = uncompressedEnd;
    block.flags = UInt16(int(web ? kCompressionLzma : kCompressionNone) | kArchiveBlockStreamed);
    description.blocksInfo.blocks.clear();
    description.blocksInfo.blocks.push_back(block);
    description.nodes.clear();
    // In this layout the directory lies at the start of the data itself and is read separately by
    // ReadStreamedArchiveFileTable.
    description.directoryReady = false;
    return kArchiveOK;
}
}

// The directory part is cut off first, so a dot in "dir.v2/level0" does not count as an extension.
// Names without an extension, or ending in a dot, are serialized files, as are "x.assets" and
// "x.sharedAssets"; "x.png" gives 0. The comparison is case-sensitive.
UInt32 ArchiveNodeFlagsForPath(const char* path)
{
    std::string_view view(path);
    const size_t slash = view.rfind('/');
    if (slash != std::string_view::npos)
        view.remove_prefix(slash + 1);
    const size_t dot = view.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : view.substr(dot + 1);
    return extension.empty() || extension == "assets" || extension == "sharedAssets"
               ? UInt32(kArchiveNodeSerializedFile)
               : 0u;
}

ArchiveLayout ArchiveHeader::GetLayout() const
{
    if (signature == kArchiveSignatureIndexed)
        return kArchiveLayoutIndexed;
    if (signature == kArchiveSignatureWeb || signature == kArchiveSignatureRaw)
        return kArchiveLayoutStreamed;
    // Any other signature counts as the current layout. A web archive of the current version
    // arrives here too, as ReadArchiveHeader has replaced its signature.
    return kArchiveLayoutCurrent;
}

// The fixed part is 4 for the version, 2 for the NULs of the version texts, 8 for the total size,
// 8 for the two blocks-info sizes, 4 for the flags and 1 for the signature's NUL, 27 in all. With
// the web flag it is 27 plus the 8 letters of "OrvexWeb" plus one closing byte, 36. A change to
// WriteArchiveHeader must be repeated here.
UInt64 ArchiveHeaderSize(const ArchiveHeader& header)
{
    const UInt64 versions = header.playerVersion.size() + header.engineVersion.size();
    if (header.flags & kArchiveWebSignature)
        return 36 + versions;
    return 27 + header.signature.size() + versions;
}

bool ArchiveBlocksInfoPosition(const ArchiveHeader& header, UInt64& position)
{
    if (!(header.flags & kArchiveBlocksInfoAtEnd))
    {
        position = ArchiveHeaderSize(header);
        return true;
    }
    // An unknown total, or one smaller than the blocks info, gives no position, and the output is
    // left unset.
    if (header.totalSize == 0 || header.totalSize < header.compressedBlocksInfoSize)
        return false;
    // A total of 1000 with 40 bytes of blocks info puts it at 960.
    position = header.totalSize - header.compressedBlocksInfoSize;
    return true;
}

UInt64 ArchiveDataPosition(const ArchiveHeader& header)
{
    if (header.GetLayout() != kArchiveLayoutCurrent)
        return header.dataOffset;
    const UInt64 headerSize = ArchiveHeaderSize(header);
    // Data follows the header directly when the blocks info is at the end, and otherwise comes
    // after the blocks info.
    return header.flags & kArchiveBlocksInfoAtEnd ? headerSize : headerSize + header.compressedBlocksInfoSize;
}

UInt64 ArchiveBytesNeededForDirectory(const ArchiveHeader& header)
{
    if (header.GetLayout() != kArchiveLayoutCurrent)
        return header.dataOffset;
    // With the blocks info at the end, the whole archive must have arrived. The result is 0 when
    // the header gives no total size.
    if (header.flags & kArchiveBlocksInfoAtEnd)
        return header.totalSize;
    return ArchiveHeaderSize(header) + header.compressedBlocksInfoSize;
}

// Matches what WriteArchiveBlocksInfo writes for the nodes: 4 bytes of count, then each record's
// fixed part and its path.
UInt64 ArchiveDirectorySize(const dynamic_array<ArchiveNode>& nodes)
{
    UInt64 size = 4;
    for (const ArchiveNode& node : nodes)
        size += kArchiveNodeRecordFixedSize + node.path.size();
    return size;
}

// Looks at the signature alone, so a file that passes may still have a damaged or unsupported
// header.
bool IsBundleArchive(FileAccessor& file)
{
    ArchiveInput input(file, 0);
    size_t signature;
    return ArchiveFormatDetail::ReadSignature(input.Reader(), signature) == kArchiveOK;
}

// Fills in the header, and for the streamed layout also its single block. Indexed archives are
// refused, since their description has to be read as a whole.
int ReadArchiveHeader(ArchiveInput& archive, ArchiveDescription& description)
{
    using namespace ArchiveFormatDetail;
    BoundedByteReader& input = archive.Reader();
    ArchiveHeader& header = description.header;
    size_t signature;
    const int identified = ReadSignature(input, signature);
    if (identified != kArchiveOK)
        return identified;
    if (signature == kSignatureIndexed)
        return Invalid("An indexed archive has no header of its own.");
    if (signature == kSignatureWeb)
    {
        // Version 6 under the web signature is the current layout.
        const UInt64 afterSignature = input.Position();
        const UInt32 version = input.ReadU32();
        if (input.Failed())
            return kArchiveIncomplete;
        // The version was only looked at; the functions below read it again from here.
        input.Seek(afterSignature);
        if (version == kArchiveCurrentVersion)
            signature = kSignatureFS;
    }
    // Stores the signature of the layout found, which may differ from the one in the file.
    // GetLayout relies on this.
    header.signature = kSignatures[signature];
    if (signature == kSignatureFS)
        return ReadCurrentHeaderFields(input, header);
    return ReadStreamedHeaderFields(input, description);
}

int ReadArchiveDescription(ArchiveInput& archive, ArchiveDescription& description)
{
    BoundedByteReader& input = archive.Reader();
    // Cleared first, so a failed read or a directory that is not yet readable does not leave an
    // earlier true in place.
    description.directoryReady = false;
    const UInt64 start = input.Position();
    size_t signature;
    const int identified = ArchiveFormatDetail::ReadSignature(input, signature);
    if (identified != kArchiveOK)
        return identified;
    if (signature == ArchiveFormatDetail::kSignatureIndexed)
    {
        description.header.signature = kArchiveSignatureIndexed;
        return ArchiveFormatDetail::ReadIndexedDescription(input, description);
    }

    // ReadArchiveHeader reads the signature for itself, so the input goes back to where it
    // started.
    input.Seek(start);
    const int result = ReadArchiveHeader(archive, description);
    if (result != kArchiveOK)
        return result;
    const ArchiveHeader& header = description.header;
    if (header.GetLayout() == kArchiveLayoutCurrent)
        return ArchiveFormatDetail::ReadCurrentDescription(input, description);
    if (header.signature == kArchiveSignatureRaw)
    {
        // Stored data: the file table is readable in place.
        input.Seek(header.dataOffset);
        // The first block exists, because reading a streamed header stores exactly one.
        const int table =
            ReadStreamedArchiveFileTable(archive, description.blocksInfo.blocks[0].uncompressedSize, description.nodes);
        if (table != kArchiveOK)
            return table;
        description.directoryReady = true;
    }
    // A web archive ends here with directoryReady false: its file table is inside the compressed
    // data.
    return kArchiveOK;
}

int ReadStreamedArchiveFileTable(ArchiveInput& archive, UInt64 streamSize, dynamic_array<ArchiveNode>& nodes)
{
    using ArchiveFormatDetail::Invalid;
    BoundedByteReader& input = archive.Reader();
    // The table's length is measured from here, as the input need not start at the table.
    const UInt64 tableStart = input.Position();
    const UInt32 count = input.ReadU32();
    if (input.Failed())
        return kArchiveIncomplete;
    // With 40 bytes of data, at most (40 - 4) / 9 = 4 entries fit. The test for fewer than 4 bytes
    // comes first, since the subtraction would wrap.
    if (streamSize < 4 || count > (streamSize - 4) / ArchiveFormatDetail::kFileTableEntryMinSize)
        return Invalid(FormatString("The archive's file table count %u does not fit in its %llu bytes of data.", count,
                                    (unsigned long long)streamSize));
    nodes.clear();
    // The table may still be arriving: reserve only for entries whose bytes are there.
    nodes.reserve(size_t(std::min<UInt64>(count, input.Remaining() / ArchiveFormatDetail::kFileTableEntryMinSize)));
    for (UInt32 i = 0; i < count; ++i)
    {
        ArchiveNode& node = nodes.emplace_back();
        // A name cannot be longer than the stream that holds it.
        if (!input.ReadNullTerminatedString(node.path, size_t(streamSize)))
            return input.IsTruncated() ? kArchiveIncomplete
                                       : Invalid("An archive file-table name runs past the end of its data.");
        node.offset = input.ReadU32();
        node.size = input.ReadU32();
        // This table stores no flags, so they are worked out from the name.
        node.flags = ArchiveNodeFlagsForPath(node.path.c_str());
        if (input.Failed())
            return kArchiveIncomplete;
        // Checked after each entry, so a table that grows past the stream stops early even when
        // the input itself holds more bytes.
        if (input.Position() - tableStart > streamSize)
            return Invalid("The archive's file table runs past the end of its data.");
    }
    // Offsets count in the same uncompressed stream that holds the table, so its size is the
    // limit.
    return ArchiveFormatDetail::CheckNodes(nodes, streamSize);
}

// The web flag decides the signature written, whatever the header's own text says, and adds a
// closing zero byte. The reader does not parse that byte but steps over it, because
// ArchiveHeaderSize counts it. The field order must match ReadCurrentHeaderFields.
void WriteArchiveHeader(const ArchiveHeader& header, dynamic_array<UInt8>& out)
{
    const bool web = (header.flags & kArchiveWebSignature) != 0;
    ByteWriter writer(out, ByteOrder::kBigEndian);
    writer.WriteNullTerminatedString(web ? std::string_view(kArchiveSignatureWeb) : std::string_view(header.signature));
    writer.WriteU32(header.version);
    writer.WriteNullTerminatedString(header.playerVersion);
    writer.WriteNullTerminatedString(header.engineVersion);
    writer.WriteU64(header.totalSize);
    writer.WriteU32(header.compressedBlocksInfoSize);
    writer.WriteU32(header.uncompressedBlocksInfoSize);
    writer.WriteU32(header.flags);
    if (web)
        writer.WriteU8(0);
}

// The layout and big-endian order must match ReadBlocksInfo. Passing null leaves the directory
// out, and the header's kArchiveDirectoryInBlocksInfo flag has to agree with that, as the reader
// relies on the flag to decide whether nodes follow.
void WriteArchiveBlocksInfo(const ArchiveBlocksInfo& blocksInfo, const dynamic_array<ArchiveNode>* nodes,
                            dynamic_array<UInt8>& out)
{
    ByteWriter writer(out, ByteOrder::kBigEndian);
    writer.WriteBytes(blocksInfo.hash, sizeof(blocksInfo.hash));
    writer.WriteU32(UInt32(blocksInfo.blocks.size()));
    for (const ArchiveBlock& block : blocksInfo.blocks)
    {
        writer.WriteU32(block.uncompressedSize);
        writer.WriteU32(block.compressedSize);
        writer.WriteU16(block.flags);
    }
    if (nodes == nullptr)
        return;
    // The directory follows the last block record without padding, where ReadNodes continues.
    writer.WriteU32(UInt32(nodes->size()));
    for (const ArchiveNode& node : *nodes)
    {
        writer.WriteU64(node.offset);
        writer.WriteU64(node.size);
        writer.WriteU32(node.flags);
        writer.WriteNullTerminatedString(node.path);
    }
}
