#pragma once
// Layout of an aligned block carved from one system block (the default allocator's blocks and the
// fallback heap's large blocks):
//
//   system block: [padding P][header word][caller's bytes ...]
//
// P is chosen so that the caller's bytes start at a multiple of the alignment. The header word is
// the requested size shifted left by 1, with bit 0 set when P is not 0. Padding is filled with
// 0xAA except its last 4 bytes, which hold P, so the system block is found again from the
// caller's pointer. System blocks are at least 8-byte aligned and alignments at least 16, so P is
// 0 or a multiple of 8.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstdint>
#include <cstring>

namespace MallocAllocationHeader
{
typedef size_t HeaderWord;
const size_t kHeaderSize = sizeof(HeaderWord);
// Bookkeeping bytes counted for each block: the header and the padding of a 16-aligned request.
const size_t kBlockOverhead = 16 + kHeaderSize - 1;

// System bytes for a request; 0 when that would wrap.
inline size_t GetSystemSize(size_t size, size_t alignment)
{
    const size_t extra = alignment + kHeaderSize - 1;
    return size > SIZE_MAX - extra ? 0 : size + extra;
}

inline size_t GetPadding(const void* systemBlock, size_t alignment)
{
    return (0 - (reinterpret_cast<uintptr_t>(systemBlock) + kHeaderSize)) & (alignment - 1);
}

// Writes padding and header into systemBlock and returns the caller's pointer.
inline void* Write(void* systemBlock, size_t size, size_t alignment)
{
    const size_t padding = GetPadding(systemBlock, alignment);
    char* caller = static_cast<char*>(systemBlock) + padding + kHeaderSize;
    if (padding != 0)
    {
        std::memset(systemBlock, 0xAA, padding - sizeof(UInt32));
        const UInt32 padding32 = UInt32(padding);
        std::memcpy(caller - kHeaderSize - sizeof(UInt32), &padding32, sizeof(UInt32));
    }
    const HeaderWord header = (HeaderWord(size) << 1) | (padding != 0 ? 1 : 0);
    std::memcpy(caller - kHeaderSize, &header, kHeaderSize);
    return caller;
}

inline HeaderWord ReadHeader(const void* block)
{
    HeaderWord header;
    std::memcpy(&header, static_cast<const char*>(block) - kHeaderSize, kHeaderSize);
    return header;
}

inline size_t GetSize(const void* block)
{
    return ReadHeader(block) >> 1;
}

inline size_t GetPaddingOfBlock(const void* block)
{
    if ((ReadHeader(block) & 1) == 0)
        return 0;
    UInt32 padding;
    std::memcpy(&padding, static_cast<const char*>(block) - kHeaderSize - sizeof(UInt32), sizeof(UInt32));
    return padding;
}

inline void* GetSystemBlock(const void* block)
{
    return const_cast<char*>(static_cast<const char*>(block)) - kHeaderSize - GetPaddingOfBlock(block);
}
} // namespace MallocAllocationHeader
