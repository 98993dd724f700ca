#pragma once
// One run of the archive fuzz target, shared by the target (Archive/FuzzArchive.cpp) and the test
// that replays its seeds: the archive parser and the block reader over arbitrary bytes. Parsing
// must answer 0, -1 or 1; a reader that opens must serve reads without crashing, whatever its
// blocks hold.
//   if (!RunArchiveFuzzInput(data, size)) std::abort();

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Archive/ArchiveInput.h"
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/MemoryFileSystem.h"

#include <algorithm>

namespace ArchiveFuzzing
{
// Bounds the work one input can cause: streams may declare gigabytes.
const UInt64 kMaxBytesRead = 1 << 20;
const UInt64 kReadSize = 20000;

inline bool IsValidResult(int result)
{
    return result == kArchiveOK || result == kArchiveInvalid || result == kArchiveIncomplete;
}
} // namespace ArchiveFuzzing

// False when a parser answered outside its three results. `opened` tells whether the block reader
// opened the bytes as an archive and `nodes` how many nodes its directory listed.
inline bool RunArchiveFuzzInput(const UInt8* data, size_t size, bool* opened = nullptr, size_t* nodes = nullptr)
{
    using namespace ArchiveFuzzing;
    bool valid = true;
    {
        ArchiveInput input(data, size);
        ArchiveDescription description;
        valid = IsValidResult(ReadArchiveDescription(input, description)) && valid;
        ArchiveInput headerInput(data, size);
        valid = IsValidResult(ReadArchiveHeader(headerInput, description)) && valid;
    }

    FileEntryData entry;
    CreateMemoryFileEntry(entry, kMemFile, kFilePermissionRead, const_cast<UInt8*>(data), size, false);
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    const int result = reader->Open(entry, 0);
    valid = IsValidResult(result) && valid;
    if (opened != nullptr)
        *opened = result == kArchiveOK;
    if (nodes != nullptr)
        *nodes = 0;
    if (result == kArchiveOK)
    {
        static UInt8 buffer[kReadSize];
        UInt64 budget = kMaxBytesRead;
        UInt64 read = 0;
        // From the start (older streams complete their directory this way), then every node.
        for (UInt64 position = 0; position < reader->GetStreamSize() && budget > 0 &&
                                  reader->Read(position, kReadSize, buffer, &read) && read > 0;
             position += read)
            budget -= std::min(budget, read);
        if (reader->IsDirectoryReady())
        {
            if (nodes != nullptr)
                *nodes = reader->GetNodes().size();
            for (const ArchiveNode& node : reader->GetNodes())
            {
                if (budget == 0)
                    break;
                const UInt64 nodeSize = std::min<UInt64>(node.size, kReadSize);
                if (reader->Read(node.offset, nodeSize, buffer, &read))
                    budget -= std::min(budget, std::max<UInt64>(read, 1));
            }
        }
        reader->Close();
    }
    reader->Release();
    return valid;
}
