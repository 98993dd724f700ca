#pragma once
// The bundle archive: named files ("nodes") that are byte ranges of one virtual uncompressed stream,
// stored as a sequence of blocks that are each compressed on their own (or as one continuous
// compressed stream). Every integer is big-endian; every string ends with one NUL byte.
//
// Signatures: "OrvexFS" is the current layout, read and written ("OrvexWeb" with version 6 is the
// same layout with a longer signature). "OrvexWeb" of another version and "OrvexRaw" are older
// streamed layouts whose file table lies at the start of the uncompressed stream; "OrvexArchive" is
// an older indexed layout. The older layouts are only read.
//
// Parsing answers kArchiveOK (0), kArchiveInvalid (-1: never readable) or kArchiveIncomplete (1:
// the data ended early; a streaming consumer waits for more, a file reader gives up). Counts, sizes
// and node ranges from the data are checked before anything is reserved for them; what fails a
// check is invalid and logged as an error.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class ArchiveInput;
class FileAccessor;

enum ArchiveResult
{
    kArchiveOK = 0,
    kArchiveInvalid = -1,
    kArchiveIncomplete = 1,
};

// Compression type numbers, stored in 6 bits.
enum ArchiveCompressionType
{
    kCompressionNone = 0,
    kCompressionLzma = 1,  // 5 property bytes in front of the compressed data
    kCompressionLz4 = 2,   // LZ4 block format
    kCompressionLz4HC = 3, // LZ4 block format, written by the high-compression encoder
    kCompressionTypeMask = 0x3F,
};

// Header flags.
enum ArchiveHeaderFlags : UInt32
{
    kArchiveBlocksInfoCompressionMask = 0x3F,
    kArchiveDirectoryInBlocksInfo = 0x40,
    kArchiveBlocksInfoAtEnd = 0x80,
    kArchiveWebSignature = 0x100,
    kArchiveFlagsLimit = 0x200, // flags of this value or more are invalid
};

// ArchiveBlock flags beside the compression type.
enum ArchiveBlockFlags : UInt16
{
    kArchiveBlockStreamed = 0x40,
};

// ArchiveNode flags.
enum ArchiveNodeFlags : UInt32
{
    kArchiveNodeDirectory = 0x1,
    kArchiveNodeSerializedFile = 0x4,
};

extern const char* const kArchiveSignatureFS;      // "OrvexFS"
extern const char* const kArchiveSignatureWeb;     // "OrvexWeb"
extern const char* const kArchiveSignatureRaw;     // "OrvexRaw"
extern const char* const kArchiveSignatureIndexed; // "OrvexArchive"

enum
{
    kArchiveCurrentVersion = 6,
    kArchiveIndexedVersion = 5,
    kArchiveBlockRecordSize = 10,
    kArchiveNodeRecordFixedSize = 21, // without the path's characters
    kArchiveBlocksInfoFixedSize = 20, // hash and block count
};

// Caps on the uncompressed size of a block that is decompressed whole, and of the blocks info
// (which also may not expand more than 255-fold). The writer refuses larger chunks; a reader
// refuses an archive beyond a cap, saying which, instead of reserving memory for it. Streamed
// blocks are decoded in windows and have no such cap.
const UInt32 kArchiveMaxBlockSize = 64u * 1024 * 1024;
const UInt32 kArchiveMaxBlocksInfoSize = 256u * 1024 * 1024;

enum ArchiveLayout
{
    kArchiveLayoutCurrent,  // "OrvexFS", and "OrvexWeb" of version 6
    kArchiveLayoutStreamed, // "OrvexWeb" of another version, "OrvexRaw"
    kArchiveLayoutIndexed,  // "OrvexArchive"
};

struct ArchiveHeader
{
    // The writer's defaults. A web-signature archive of the current layout reads as "OrvexFS".
    CoreString signature{"OrvexFS"};
    UInt32 version = kArchiveCurrentVersion;
    CoreString playerVersion{"5.x.x"};
    CoreString engineVersion{"5.3.4p5"};
    UInt64 totalSize = 0;
    UInt32 compressedBlocksInfoSize = 0;
    UInt32 uncompressedBlocksInfoSize = 0;
    UInt32 flags = 0;
    // Where the data region starts, for the older layouts: the header-size field of the streamed
    // ones, the data offset of the indexed one.
    UInt64 dataOffset = 0;

    ArchiveLayout GetLayout() const;
};

struct ArchiveBlock
{
    UInt32 uncompressedSize;
    UInt32 compressedSize;
    UInt16 flags; // compression type | kArchiveBlockStreamed

    int GetCompressionType() const { return flags & kCompressionTypeMask; }
    bool IsStreamed() const { return (flags & kArchiveBlockStreamed) != 0; }
};

struct ArchiveNode
{
    UInt64 offset;
    UInt64 size;
    UInt32 flags;
    CoreString path; // without a leading '/'
};

struct ArchiveBlocksInfo
{
    UInt8 hash[16] = {};
    dynamic_array<ArchiveBlock> blocks{kMemFile};
};

// What parsing an archive yields.
struct ArchiveDescription
{
    ArchiveHeader header;
    ArchiveBlocksInfo blocksInfo;
    dynamic_array<ArchiveNode> nodes{kMemFile};
    bool directoryReady = false;
};

// Positions derived from a header of the current layout (and the older ones where stated).
// Header size: 27 + the signature and version lengths, or 36 + the version lengths with the
// web-signature flag (the byte after the flags is a filler).
UInt64 ArchiveHeaderSize(const ArchiveHeader& header);
// Where the blocks info starts; false when unknown (blocks info at the end, total size 0).
bool ArchiveBlocksInfoPosition(const ArchiveHeader& header, UInt64& position);
// Where the data region starts, for every layout.
UInt64 ArchiveDataPosition(const ArchiveHeader& header);
// Input bytes needed before the header, blocks info and directory can be parsed; 0 when unknown.
UInt64 ArchiveBytesNeededForDirectory(const ArchiveHeader& header);
// Flags of a node by its path: kArchiveNodeSerializedFile when the last path component has no
// extension or the extension "assets" or "sharedAssets" (exact case), else 0.
UInt32 ArchiveNodeFlagsForPath(const char* path);
// Bytes of a directory of these nodes.
UInt64 ArchiveDirectorySize(const dynamic_array<ArchiveNode>& nodes);

// Whether the file starts with one of the four signatures.
bool IsBundleArchive(FileAccessor& file);
// Reads the header of the current or an older streamed layout ("OrvexArchive" is invalid here: its
// header is the whole indexed description). For a streamed layout it also sets the one block.
int ReadArchiveHeader(ArchiveInput& input, ArchiveDescription& description);
// Reads everything the input holds of the archive's description: header, blocks info and
// directory. The directory of an "OrvexWeb" stream is only known once its stream is decoded:
// directoryReady stays false for it.
int ReadArchiveDescription(ArchiveInput& input, ArchiveDescription& description);
// The file table of an older streamed archive from the start of its uncompressed stream, whose
// size is streamSize.
int ReadStreamedArchiveFileTable(ArchiveInput& input, UInt64 streamSize, dynamic_array<ArchiveNode>& nodes);

// Serialized forms, as the writer lays them out.
void WriteArchiveHeader(const ArchiveHeader& header, dynamic_array<UInt8>& out);
// Blocks info and, with nodes, the directory behind it.
void WriteArchiveBlocksInfo(const ArchiveBlocksInfo& blocksInfo, const dynamic_array<ArchiveNode>* nodes,
                            dynamic_array<UInt8>& out);
