/*
 * Writes integers and zero-ended strings into byte vectors and composes whole archives of three
 * layouts from them. CurrentArchive uses the format's own writers, whereas StreamedArchive and
 * IndexedArchive put down their fields by hand, so there the order of the Put calls is the layout.
 * StreamedContent makes the content that StreamedArchive wraps. Sizes and offsets are taken from
 * the bytes already written, so inserting a field means checking the sums after it.
 */
#pragma once
// Test helper: archive bytes built by hand, for layouts and damage the writer never produces, and
// sample data of a chosen compressibility.

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Archive/LzmaCompressor.h"

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ArchiveTestSupport
{
typedef std::vector<UInt8> Bytes;

inline void PutU32(Bytes& out, UInt32 value)
{
    // Most significant byte first: 0x01020304 is stored as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(UInt8(value >> shift));
}

inline void PutU64(Bytes& out, UInt64 value)
{
    PutU32(out, UInt32(value >> 32));
    PutU32(out, UInt32(value));
}

inline void PutString(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

inline void Append(Bytes& out, const dynamic_array<UInt8>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Words from a small vocabulary in random order: compresses to roughly a third, like text does.
inline Bytes SampleData(size_t size, unsigned seed)
{
    static const char* const kWords[] = {"orvex ", "archive ", "block ", "stream ", "node ",
                                         "tile ",  "map ",     "level ", "asset ",  "cache "};
    // std::mt19937 yields the same sequence for a seed everywhere, so size and seed alone
    // determine the data.
    std::mt19937 random(seed);
    Bytes data;
    // The last round starts below size and adds at most nine bytes, "archive " and a digit, so the
    // spare 16 prevent a reallocation.
    data.reserve(size + 16);
    while (data.size() < size)
    {
        const char* word = kWords[random() % ORVEX_ARRAY_SIZE(kWords)];
        data.insert(data.end(), word, word + std::strlen(word));
        data.push_back(UInt8('0' + random() % 10));
    }
    // Cuts the overrun, possibly in the middle of a word.
    data.resize(size);
    return data;
}

inline Bytes RandomData(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes data(size);
    for (UInt8& byte : data)
        byte = UInt8(random());
    return data;
}

// An archive of the current layout from a header, blocks, nodes and the data region, with the
// blocks info stored plainly after the header. Sizes in the header are filled in.
inline Bytes CurrentArchive(ArchiveHeader header, const dynamic_array<ArchiveBlock>& blocks,
                            const dynamic_array<ArchiveNode>& nodes, const Bytes& data)
{
    ArchiveBlocksInfo blocksInfo;
    blocksInfo.blocks = blocks;
    dynamic_array<UInt8> info(kMemTempAlloc);
    WriteArchiveBlocksInfo(blocksInfo, &nodes, info);
    // The flag and the sizes must be set before WriteArchiveHeader turns the header into bytes.
    // The header is a by-value copy, so the caller's stays as it was.
    header.flags |= kArchiveDirectoryInBlocksInfo;
    // Equal because the info is not compressed.
    header.compressedBlocksInfoSize = header.uncompressedBlocksInfoSize = UInt32(info.size());
    header.totalSize = ArchiveHeaderSize(header) + info.size() + data.size();
    dynamic_array<UInt8> headerBytes(kMemTempAlloc);
    WriteArchiveHeader(header, headerBytes);
    Bytes archive;
    Append(archive, headerBytes);
    Append(archive, info);
    archive.insert(archive.end(), data.begin(), data.end());
    return archive;
}

// The uncompressed stream of an older streamed archive: the file table, then the files.
inline Bytes StreamedContent(const std::vector<std::pair<std::string, Bytes>>& files)
{
    Bytes table;
    PutU32(table, UInt32(files.size()));
    size_t tableSize = 4;
    // A file's entry is its name, a zero and two 4-byte numbers. The table's full size is needed
    // first, as offsets count from its start: files "a" and "b" make 4 + 10 + 10 = 24, so with
    // three bytes in "a" they begin at 24 and 27.
    for (const auto& file : files)
        tableSize += file.first.size() + 1 + 8;
    UInt32 offset = UInt32(tableSize);
    for (const auto& file : files)
    {
        PutString(table, file.first);
        PutU32(table, offset);
        PutU32(table, UInt32(file.second.size()));
        offset += UInt32(file.second.size());
    }
    for (const auto& file : files)
        table.insert(table.end(), file.second.begin(), file.second.end());
    return table;
}

// An older streamed archive ("OrvexWeb": LZMA with the 8 length bytes after the properties;
// "OrvexRaw": stored) of the given version holding the content.
inline Bytes StreamedArchive(const char* signature, UInt32 version, const Bytes& content)
{
    Bytes data;
    // Any other signature takes the stored path, where data and content are the same bytes.
    const bool web = std::strcmp(signature, kArchiveSignatureWeb) == 0;
    if (web)
    {
        LzmaCompressor compressor;
        dynamic_array<UInt8> compressed(compressor.GetMaxCompressedSize(content.size()), kMemTempAlloc);
        size_t size = compressed.size();
        if (!compressor.Compress(content.data(), content.size(), compressed.data(), &size, 5))
            return Bytes();
        // The compressor's first five bytes are split from the rest to make room for the length,
        // which is written lowest byte first, unlike PutU32.
        data.assign(compressed.begin(), compressed.begin() + 5);
        for (int i = 0; i < 8; ++i)
            data.push_back(UInt8(UInt64(content.size()) >> (8 * i)));
        // Ends at size and not at the end of the buffer, which was allocated for the largest
        // possible result.
        data.insert(data.end(), compressed.begin() + 5, compressed.begin() + size);
    }
    else
        data = content;

    Bytes header;
    PutString(header, signature);
    PutU32(header, version);
    PutString(header, "5.x.x");
    PutString(header, "5.3.4p5");
    // The version decides which fields exist: 4 adds these 20 bytes, while 2 and 3 add four bytes
    // each further down. The header's length therefore has to be measured.
    if (version >= 4)
        header.insert(header.end(), 20, 0);
    PutU32(header, 0);
    // Remembers where the header's length goes; the zero put there is overwritten once all fields
    // are in place.
    const size_t headerSizeAt = header.size();
    PutU32(header, 0);
    PutU32(header, 1);
    PutU32(header, 1);
    PutU32(header, UInt32(data.size()));
    PutU32(header, UInt32(content.size()));
    if (version >= 2)
        PutU32(header, 0);
    if (version >= 3)
        PutU32(header, 0);
    const UInt32 headerSize = UInt32(header.size());
    // Same byte order as PutU32, but written over existing bytes.
    for (int i = 0; i < 4; ++i)
        header[headerSizeAt + i] = UInt8(headerSize >> (24 - 8 * i));
    header.insert(header.end(), data.begin(), data.end());
    return header;
}

// An indexed archive ("OrvexArchive") whose data is one stored block.
inline Bytes IndexedArchive(const dynamic_array<ArchiveNode>& nodes, const Bytes& data,
                            UInt32 version = kArchiveIndexedVersion)
{
    Bytes archive;
    PutString(archive, kArchiveSignatureIndexed);
    // The position just after the 8-byte field that stores it.
    const UInt64 metadata = archive.size() + 8;
    PutU64(archive, metadata);
    PutU32(archive, version);
    PutString(archive, "5.x.x");
    PutString(archive, "5.3.4p5");
    archive.insert(archive.end(), 16 + 8, 0);
    // Counts from metadata to the end of this field itself, hence the 4: 4 + 6 + 8 + 24 + 4 = 46
    // bytes.
    PutU32(archive, UInt32(archive.size() + 4 - metadata)); // the directory follows
    // Built apart because its length enters the data offset, which is written before it.
    Bytes directory;
    PutU32(directory, UInt32(nodes.size()));
    for (const ArchiveNode& node : nodes)
    {
        PutU64(directory, node.offset);
        PutU64(directory, node.size);
        PutU32(directory, node.flags);
        PutString(directory, std::string(node.path.c_str()));
    }
    PutU32(directory, 1);
    PutU64(directory, 0);
    PutU64(directory, data.size());
    // Two records for the one block, at the start and at the end of the data.
    for (UInt64 offset : {UInt64(0), UInt64(data.size())})
    {
        PutU64(directory, offset);
        PutU32(directory, kCompressionNone);
        PutU32(directory, 0);
    }
    // Measured from the start of the archive, past this field and the directory.
    PutU32(archive, UInt32(archive.size() + 4 + directory.size())); // data offset
    archive.insert(archive.end(), directory.begin(), directory.end());
    archive.insert(archive.end(), data.begin(), data.end());
    return archive;
}

// Values are taken as given, so a test can describe a node that overlaps another or reaches past
// the data.
inline ArchiveNode Node(const char* path, UInt64 offset, UInt64 size, UInt32 flags = 0)
{
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path;
    return node;
}
}
