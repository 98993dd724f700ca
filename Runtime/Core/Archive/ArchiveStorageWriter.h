#pragma once
// Writes a bundle archive of the current layout: open a file, add data in blocks (each block cut
// into chunks compressed one by one, or written as one compressed stream), declare the nodes, and
// finish. The writer lays out the header, blocks info and directory, and computes a CRC-32 of the
// uncompressed data. One thread at a time; one archive per Begin.
//   ArchiveStorageWriter writer;
//   writer.Begin(path, true, false);
//   writer.BeginChunkedBlock(kCompressionLz4, 5, 131072);
//   writer.AddData(bytes, size);
//   writer.AddNode("level0", kArchiveNodeSerializedFile, 0, size);
//   writer.Finish(&crc);
// Every failure is logged as an error and answers false; the file is left as far as it got.

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/StringAllocator.h"

#include <map>

class ICompressor;

class ArchiveStorageWriter
{
public:
    ArchiveStorageWriter();
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    // With the blocks info at the start the data goes to path + ".tmp" first and is copied behind
    // the blocks info by Finish; otherwise the blocks info goes to the end (header flag 0x80). The
    // web signature writes "OrvexWeb" (flag 0x100).
    bool Begin(const char* path, bool blocksInfoAtStart, bool webSignature);

    // Ends an open block first. A chunked block needs a chunk size of 1 to kArchiveMaxBlockSize
    // bytes; a streamed block needs a codec that streams (type 0 or LZMA).
    bool BeginBlock(bool streamed, int compressionType, int level, int chunkSize);
    bool BeginChunkedBlock(int compressionType, int level, int chunkSize)
    {
        return BeginBlock(false, compressionType, level, chunkSize);
    }
    bool BeginStreamedBlock(int compressionType, int level) { return BeginBlock(true, compressionType, level, -1); }
    bool AddData(const void* data, size_t size);
    // Writes what the block still buffers; final closes the block.
    bool EndBlock(bool final);

    // A node is a byte range of the uncompressed data; no two nodes may share a path or overlap.
    bool AddNode(const char* path, UInt32 flags, UInt64 offset, UInt64 size);

    // Closes the open block, writes blocks info, directory and header, and hands out the CRC-32.
    bool Finish(UInt32* crc);

    // Bytes added so far, including those still buffered for the next chunk: where the next
    // added byte lands in the uncompressed stream.
    UInt64 GetUncompressedTotal() const { return m_UncompressedTotal + m_Input.size(); }

private:
    typedef std::basic_string<char, std::char_traits<char>, StringAllocator<char, kMemFile>> PathKey;

    bool OpenForWriting(const CoreString& path);
    bool ReserveHeader();
    bool WriteChunk(const UInt8* data, size_t size);
    // Writes stream data, closing the block and starting another wherever it would pass 4 GiB - 1.
    bool WriteStream(const UInt8* data, size_t size, bool final);
    bool WriteStreamStep(const UInt8* data, size_t size, bool final);
    bool WriteBytes(const void* data, size_t size);
    void DestroyCompressor();
    bool Fail(const char* format);
    bool CopyTemporaryFile();

    CoreString m_Path;
    CoreString m_TemporaryPath; // empty when the data goes straight to the final file
    FileAccessor m_File;
    std::map<PathKey, size_t, std::less<PathKey>, LabelledAllocator<std::pair<const PathKey, size_t>, kMemFile>>
        m_NodePaths;
    // Node indices by offset, to find an overlapping node without comparing with every node.
    std::multimap<UInt64, size_t, std::less<UInt64>, LabelledAllocator<std::pair<const UInt64, size_t>, kMemFile>>
        m_NodesByOffset;
    ArchiveHeader m_Header;
    ArchiveBlocksInfo m_BlocksInfo;
    dynamic_array<ArchiveNode> m_Nodes{kMemFile};
    UInt64 m_UncompressedTotal;
    UInt64 m_CompressedTotal;
    UInt32 m_Crc;
    int m_Level;
    int m_ChunkSize;
    ICompressor* m_Compressor;
    void* m_StreamContext;
    dynamic_array<UInt8> m_Input{kMemDynamicArray};
    dynamic_array<UInt8> m_Output{kMemDynamicArray};
    ArchiveBlock m_Block;
    bool m_BlockOpen;
};
