/*
 * Writes an archive file made of a header, a directory and compressed blocks. The calls run in
 * order: Begin opens the output, BeginBlock chooses how the following data is packed, AddData
 * passes it to WriteChunk or WriteStream, and Finish closes the last block and writes directory
 * and header. Both write paths add to the same checksum, the two running totals and the block
 * list, from which Finish derives the sizes it records. AddNode names ranges of the uncompressed
 * data and can be called at any point between Begin and Finish.
 */
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"

#include "Runtime/Core/Archive/Compressor.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>

namespace ArchiveStorageWriterDetail
{
const size_t kStreamOutputSize = 0x20000;
const size_t kCopyPieceSize = 32768;
// Block sizes are kept in 32-bit fields, so this is the most that one streamed block can describe.
const UInt64 kMaxBlockBytes = 0xFFFFFFFFu;
const int kDefaultLevel = 5;
}

ArchiveStorageWriter::ArchiveStorageWriter()
    : m_UncompressedTotal(0), m_CompressedTotal(0), m_Crc(CRC32Begin()),
      m_Level(ArchiveStorageWriterDetail::kDefaultLevel), m_ChunkSize(-1), m_Compressor(nullptr),
      m_StreamContext(nullptr), m_Block{0, 0, 0}, m_BlockOpen(false)
{
}

// Frees the compressor but does not complete the archive: header and directory are written by
// Finish alone.
ArchiveStorageWriter::~ArchiveStorageWriter()
{
    DestroyCompressor();
}

// The format must hold exactly one %s, which receives the archive's final path. Returning false
// lets callers log and leave in one statement.
bool ArchiveStorageWriter::Fail(const char* format)
{
    ErrorString(FormatString(format, m_Path.c_str()));
    return false;
}

void ArchiveStorageWriter::DestroyCompressor()
{
    // The context has to go first, because the compressor that made it is needed to destroy it.
    if (m_Compressor != nullptr && m_StreamContext != nullptr)
        m_Compressor->DestroyStreamContext(m_StreamContext);
    m_StreamContext = nullptr;
    ORVEX_DELETE(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

bool ArchiveStorageWriter::OpenForWriting(const CoreString& path)
{
    if (m_File.Open(path.c_str(), kFilePermissionWrite))
        return true;
    ErrorString(FormatString("Unable to open archive file for writing: '%s'", path.c_str()));
    return false;
}

// Leaves a gap for the header, which can be filled in once the sizes are known. The gap's length
// is computed from m_Header, so Begin sets the flags before calling this.
bool ArchiveStorageWriter::ReserveHeader()
{
    const UInt64 headerSize = ArchiveHeaderSize(m_Header);
    if (m_File.SetLength(headerSize) && m_File.Seek(SInt64(headerSize), kFileOriginBegin))
        return true;
    return Fail("Unable to reserve header in the archive file: '%s'");
}

// Resets everything an earlier archive left behind, so one writer can produce several archives in
// turn.
bool ArchiveStorageWriter::Begin(const char* path, bool blocksInfoAtStart, bool webSignature)
{
    m_File.Close();
    DestroyCompressor();
    m_NodePaths.clear();
    m_NodesByOffset.clear();
    m_Header = ArchiveHeader();
    m_BlocksInfo = ArchiveBlocksInfo();
    m_Nodes.clear();
    m_UncompressedTotal = 0;
    m_CompressedTotal = 0;
    m_Level = ArchiveStorageWriterDetail::kDefaultLevel;
    m_Input.clear();
    m_BlockOpen = false;

    m_Path = path;
    m_Header.flags = blocksInfoAtStart ? 0u : UInt32(kArchiveBlocksInfoAtEnd);
    if (webSignature)
        m_Header.flags |= kArchiveWebSignature;
    m_Crc = CRC32Begin();

    // A directory at the start has to be written before the blocks, but its contents are known
    // only after them. Block data therefore goes to a temporary file and is appended later.
    if (blocksInfoAtStart)
    {
        m_TemporaryPath = m_Path + ".tmp";
        return OpenForWriting(m_TemporaryPath);
    }
    // The empty path also tells Finish that the blocks are already in the final file.
    m_TemporaryPath.clear();
    return OpenForWriting(m_Path) && ReserveHeader();
}

bool ArchiveStorageWriter::BeginBlock(bool streamed, int compressionType, int level, int chunkSize)
{
    // Closing the previous block clears m_BlockOpen, and it is set again at the very end. After
    // any failure here AddData is refused until a later BeginBlock succeeds.
    if (m_BlockOpen && !EndBlock(true))
        return false;
    if (compressionType < 0 || compressionType > kCompressionTypeMask)
    {
        ErrorString(FormatString("Compression type %d is not a valid archive block type.", compressionType));
        return false;
    }
    if (!streamed && (chunkSize <= 0 || UInt32(chunkSize) > kArchiveMaxBlockSize))
    {
        ErrorString(FormatString("Chunk size %d of the archive '%s' is outside 1 to %u bytes.", chunkSize,
                                 m_Path.c_str(), kArchiveMaxBlockSize));
        return false;
    }

    // A compressor of the same type is kept for the next block. A stream context is not, since it
    // carries the state and level of the stream it was made for.
    if (m_Compressor != nullptr && m_Compressor->GetCompressionType() != compressionType)
        DestroyCompressor();
    else if (m_Compressor != nullptr && m_StreamContext != nullptr)
    {
        m_Compressor->DestroyStreamContext(m_StreamContext);
        m_StreamContext = nullptr;
    }

    m_Level = level;
    m_ChunkSize = chunkSize;
    // For kCompressionNone the compressor stays null, which the write steps take as the sign to
    // store bytes unchanged.
    if (compressionType != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(compressionType, kMemFile);
        if (m_Compressor == nullptr)
        {
            ErrorString(FormatString("Compression type %d has no encoder.", compressionType));
            return false;
        }
    }
    if (streamed && m_Compressor != nullptr && !m_Compressor->CreateStreamContext(&m_StreamContext, m_Level))
    {
        m_StreamContext = nullptr;
        ErrorString(FormatString("Compression type %d cannot write a streamed block.", compressionType));
        return false;
    }

    // A streamed block gathers its sizes here until it ends. For chunks just the type is used, and
    // each chunk gets a record of its own.
    m_Block.uncompressedSize = 0;
    m_Block.compressedSize = 0;
    m_Block.flags = UInt16((compressionType & kCompressionTypeMask) | (streamed ? kArchiveBlockStreamed : 0));
    m_BlockOpen = true;
    return true;
}

bool ArchiveStorageWriter::AddData(const void* data, size_t size)
{
    if (!m_BlockOpen)
        return Fail("BeginBlock must be called before adding any data to the archive '%s'!");
    const UInt8* bytes = static_cast<const UInt8*>(data);
    if (m_Block.IsStreamed())
    {
        if (!m_Input.empty())
        {
            ErrorString("Compression buffer must not be used for the streamed block!");
            return false;
        }
        return WriteStream(bytes, size, false);
    }

    const size_t chunkSize = size_t(m_ChunkSize);
    while (size > 0)
    {
        // Allowed only with an empty buffer; otherwise these bytes would overtake the ones still
        // waiting. With chunks of 4, ten bytes become two direct chunks and 2 buffered bytes.
        if (m_Input.empty() && size >= chunkSize)
        {
            // Whole chunks are compressed straight from the caller's memory.
            if (!WriteChunk(bytes, chunkSize))
                return false;
            bytes += chunkSize;
            size -= chunkSize;
            continue;
        }
        const size_t piece = std::min(chunkSize - m_Input.size(), size);
        m_Input.insert(m_Input.end(), bytes, bytes + piece);
        bytes += piece;
        size -= piece;
        // Written as soon as it is full, so between calls the buffer holds less than one chunk.
        if (m_Input.size() == chunkSize)
        {
            if (!WriteChunk(m_Input.data(), m_Input.size()))
                return false;
            m_Input.clear();
        }
    }
    return true;
}

bool ArchiveStorageWriter::WriteBytes(const void* data, size_t size)
{
    UInt64 written = 0;
    // A short write counts as a failure. Size 0 succeeds without touching the file, which allows a
    // null pointer with it.
    return size == 0 || (m_File.Write(size, data, &written) && written == size);
}

bool ArchiveStorageWriter::WriteChunk(const UInt8* data, size_t size)
{
    // The checksum takes the uncompressed bytes, so it does not depend on chunk size, level or
    // type.
    m_Crc = CRC32Update(m_Crc, data, size);
    int type = m_Block.GetCompressionType();
    const UInt8* stored = data;
    size_t storedSize = size;
    if (m_Compressor != nullptr)
    {
        // The output gets no more room than the input, as a larger result would be of no use.
        m_Output.resize_uninitialized(size);
        size_t compressedSize = size;
        // Equal size is not enough: a result as long as the input is dropped, and the chunk is
        // stored with type none.
        if (m_Compressor->Compress(data, size, m_Output.data(), &compressedSize, m_Level) && compressedSize < size)
        {
            stored = m_Output.data();
            storedSize = compressedSize;
        }
        else
            type = kCompressionNone; // a chunk that does not shrink is stored
    }
    if (!WriteBytes(stored, storedSize))
        return Fail("Failed to write compressed chunk to the archive '%s'!");

    m_UncompressedTotal += size;
    m_CompressedTotal += storedSize;
    ArchiveBlock block;
    // The size fits in 32 bits because BeginBlock limits chunks to kArchiveMaxBlockSize.
    block.uncompressedSize = UInt32(size);
    block.compressedSize = UInt32(storedSize);
    block.flags = UInt16(type);
    m_BlocksInfo.blocks.push_back(block);
    return true;
}

bool ArchiveStorageWriter::WriteStream(const UInt8* data, size_t size, bool final)
{
    using ArchiveStorageWriterDetail::kMaxBlockBytes;
    // The sum is formed in 64 bits so that it cannot wrap. If the block holds 4294967290 bytes and
    // 10 more arrive, 5 complete it and 5 open the next one.
    while (UInt64(m_Block.uncompressedSize) + size > kMaxBlockBytes)
    {
        const size_t room = size_t(kMaxBlockBytes - m_Block.uncompressedSize);
        // Passing true flushes the stream, records the block and sets its sizes back to 0 while
        // keeping its flags, so the next round starts with a full block of room.
        if (!WriteStreamStep(data, room, true))
            return false;
        data += room;
        size -= room;
        // The rest continues as a new stream of the same type.
        if (m_Compressor != nullptr)
        {
            m_Compressor->DestroyStreamContext(m_StreamContext);
            m_StreamContext = nullptr;
            if (!m_Compressor->CreateStreamContext(&m_StreamContext, m_Level))
                return Fail("Failed to compress stream when creating archive '%s'!");
        }
    }
    return WriteStreamStep(data, size, final);
}

bool ArchiveStorageWriter::WriteStreamStep(const UInt8* data, size_t size, bool final)
{
    m_Crc = CRC32Update(m_Crc, data, size);
    UInt64 written = 0;
    if (m_Compressor != nullptr)
    {
        m_Output.resize_uninitialized(ArchiveStorageWriterDetail::kStreamOutputSize);
        size_t remaining = size;
        // The output buffer may be too small for one call, so the compressor is called until the
        // input is used up. In the final step it is called until it neither takes nor gives
        // anything.
        for (;;)
        {
            size_t consumed = remaining;
            size_t produced = m_Output.size();
            if (!m_Compressor->CompressStream(m_StreamContext, data, &consumed, m_Output.data(), &produced, final))
                return Fail("Failed to compress stream when creating archive '%s'!");
            if (!WriteBytes(m_Output.data(), produced))
                return Fail("Failed to write compressed stream to the archive '%s'!");
            data += consumed;
            remaining -= consumed;
            written += produced;
            // No progress with input left over is an error; looping on would never end.
            if (consumed == 0 && produced == 0)
            {
                if (remaining > 0)
                    return Fail("Failed to compress stream when creating archive '%s'!");
                break; // the final step has flushed everything
            }
            // The compressor may still hold back output here; it comes out in later calls or in
            // the final step.
            if (remaining == 0 && !final)
                break;
        }
    }
    else
    {
        if (!WriteBytes(data, size))
            return Fail("Failed to write compressed stream to the archive '%s'!");
        written = size;
    }

    // Checked before the addition below, which would otherwise wrap in the 32-bit field.
    if (UInt64(m_Block.compressedSize) + written > ArchiveStorageWriterDetail::kMaxBlockBytes)
        return Fail("The compressed stream of the archive '%s' outgrew a block.");
    m_UncompressedTotal += size;
    m_CompressedTotal += written;
    m_Block.uncompressedSize += UInt32(size);
    m_Block.compressedSize += UInt32(written);
    // A streamed block that received nothing and produced nothing leaves no record.
    if (final && (m_Block.uncompressedSize > 0 || m_Block.compressedSize > 0))
    {
        m_BlocksInfo.blocks.push_back(m_Block);
        m_Block.uncompressedSize = 0;
        m_Block.compressedSize = 0;
    }
    return true;
}

bool ArchiveStorageWriter::EndBlock(bool final)
{
    if (!m_BlockOpen)
        return Fail("BeginBlock must be called before adding any data to the archive '%s'!");
    bool written;
    if (m_Block.IsStreamed())
        written = WriteStream(nullptr, 0, final);
    else
    {
        // The rest of a chunked block goes out as a shorter last chunk; it is compressed or stored
        // by the same rule as the others.
        written = m_Input.empty() || WriteChunk(m_Input.data(), m_Input.size());
        m_Input.clear();
    }
    // Cleared even if the write failed, so the block is not flushed a second time.
    if (final)
        m_BlockOpen = false;
    return written;
}

bool ArchiveStorageWriter::AddNode(const char* path, UInt32 flags, UInt64 offset, UInt64 size)
{
    // The path is entered before the range is checked, with the index the node will have in
    // m_Nodes if it is accepted.
    if (!m_NodePaths.emplace(PathKey(path), m_Nodes.size()).second)
    {
        ErrorString(FormatString("Node '%s' already exists in the archive", path));
        return false;
    }
    // Stops at the largest value instead of wrapping: start 10 with the largest length would wrap
    // to 9 and make the range look empty.
    auto rangeEnd = [](UInt64 start, UInt64 length) {
        return length > ~UInt64(0) - start ? ~UInt64(0) : start + length;
    };
    const UInt64 end = rangeEnd(offset, size);

    // Existing nodes never overlap one another: the ones the new range overlaps are the last ones
    // starting before its end. Walking back, a node that does not overlap ends the search, except
    // that empty nodes may share its start. The first-added overlapping node is reported.
    size_t overlapping = m_Nodes.size();
    // Nodes starting at or after the new end are skipped by lower_bound. Take 0 to 10, 10 to 20
    // and an empty node at 20: a new range 15 to 115 walks back over the empty node and the
    // second, stops at the first, and reports the second as the lowest index.
    for (auto it = m_NodesByOffset.lower_bound(end); it != m_NodesByOffset.begin();)
    {
        --it;
        const ArchiveNode& existing = m_Nodes[it->second];
        // Both comparisons are strict, so ranges that merely touch do not overlap.
        if (offset < rangeEnd(existing.offset, existing.size) && existing.offset < end)
            overlapping = std::min(overlapping, it->second);
        else if (it == m_NodesByOffset.begin() || std::prev(it)->first != it->first)
            break;
    }
    if (overlapping < m_Nodes.size())
    {
        ErrorString(FormatString("Node '%s' overlaps with existing node '%s' in the archive", path,
                                 m_Nodes[overlapping].path.c_str()));
        return false;
    }

    // Must come before emplace_back, while size() is still the index of the new node.
    m_NodesByOffset.emplace(offset, m_Nodes.size());
    ArchiveNode& node = m_Nodes.emplace_back();
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path;
    return true;
}

bool ArchiveStorageWriter::CopyTemporaryFile()
{
    FileAccessor temporary;
    if (!temporary.Open(m_TemporaryPath.c_str(), kFilePermissionRead))
        return Fail("Unable to open temporary archive file for reading: '%s'");
    dynamic_array<UInt8> piece(ArchiveStorageWriterDetail::kCopyPieceSize, kMemTempAlloc);
    UInt64 copied = 0;
    for (;;)
    {
        UInt64 read = 0;
        // End of file, a read error and a write error all end the loop alike; the byte count below
        // tells a complete copy from a broken one.
        if (!temporary.Read(piece.size(), piece.data(), &read) || read == 0 || !WriteBytes(piece.data(), size_t(read)))
            break;
        copied += read;
    }
    if (copied != m_CompressedTotal)
        return Fail("Copying data failed when creating archive file: '%s'");
    // Closed before it is deleted, and deleted only once all its bytes have been copied.
    temporary.Close();
    DeleteFileOrDirectory(m_TemporaryPath.c_str());
    return true;
}

bool ArchiveStorageWriter::Finish(UInt32* crc)
{
    if (m_BlockOpen && !EndBlock(true))
        return Fail("Unable to process final block of to archive file: '%s'");
    const bool blocksInfoAtStart = !m_TemporaryPath.empty();
    if (blocksInfoAtStart)
    {
        // The same file object is used for both files, so the temporary one is closed before the
        // final one is opened.
        if (!m_File.Close())
            return Fail("Failed to close temporary archive file: '%s'");
        if (!m_File.Open(m_Path.c_str(), kFilePermissionWrite))
            return Fail("Unable to open final archive file for writing: %s");
        if (!ReserveHeader())
            return false;
    }
    m_Crc = CRC32End(m_Crc);

    dynamic_array<UInt8> blocksInfo(kMemTempAlloc);
    WriteArchiveBlocksInfo(m_BlocksInfo, &m_Nodes, blocksInfo);
    if (blocksInfo.size() > kArchiveMaxBlocksInfoSize)
        return Fail("The directory of the archive '%s' is larger than an archive may hold.");
    dynamic_array<UInt8> compressed(kMemTempAlloc);
    bool useCompressed = false;
    if (ICompressor* compressor = CreateCompressor(kCompressionLz4HC, kMemTempAlloc))
    {
        compressed.resize_uninitialized(blocksInfo.size());
        size_t compressedSize = compressed.size();
        // The directory follows the same rule as a chunk: it is kept compressed only if that makes
        // it smaller.
        useCompressed = compressor->Compress(blocksInfo.data(), blocksInfo.size(), compressed.data(), &compressedSize,
                                             ArchiveStorageWriterDetail::kDefaultLevel) &&
                        compressedSize < blocksInfo.size();
        compressed.resize_uninitialized(useCompressed ? compressedSize : 0);
        ORVEX_DELETE(compressor, kMemTempAlloc);
    }
    const dynamic_array<UInt8>& stored = useCompressed ? compressed : blocksInfo;

    const UInt64 headerSize = ArchiveHeaderSize(m_Header);
    m_Header.compressedBlocksInfoSize = UInt32(stored.size());
    m_Header.uncompressedBlocksInfoSize = UInt32(blocksInfo.size());
    // The low seven bits are cleared for the directory's compression type, 0 meaning uncompressed.
    // The placement and signature flags set by Begin are kept.
    m_Header.flags =
        (m_Header.flags & ~0x7Fu) | kArchiveDirectoryInBlocksInfo | (useCompressed ? UInt32(kCompressionLz4HC) : 0u);
    m_Header.totalSize = headerSize + stored.size() + m_CompressedTotal;
    // The file position decides where this lands: right behind the reserved header when the blocks
    // are still in the temporary file, otherwise behind the blocks.
    if (!WriteBytes(stored.data(), stored.size()))
        return Fail("Unable to write directory to archive file: '%s'");

    if (blocksInfoAtStart && !CopyTemporaryFile())
        return false;

    // The header goes in last, into the reserved gap, because its sizes and flags were settled
    // just above.
    if (!m_File.Seek(0, kFileOriginBegin))
        return Fail("Unable to seek archive file: '%s'");
    dynamic_array<UInt8> header(kMemTempAlloc);
    WriteArchiveHeader(m_Header, header);
    if (!WriteBytes(header.data(), header.size()))
        return Fail("Unable to write header to archive file: '%s'");

    // Compares the computed total with the real length, which catches a header, directory or block
    // area of unexpected size.
    const UInt64 size = m_File.GetFileLength();
    if (size != m_Header.totalSize)
    {
        ErrorString(FormatString("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                                 (unsigned long long)m_Header.totalSize, (unsigned long long)size));
        return false;
    }
    if (!m_File.Close())
        return Fail("Failed to close archive file: '%s'");
    // Handed out only on success; on failure the caller's value is left alone.
    if (crc != nullptr)
        *crc = m_Crc;
    return true;
}
