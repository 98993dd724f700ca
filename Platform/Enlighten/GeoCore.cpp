/*
 * Allocations and frees pass through one process-wide hook that falls back to the C library's
 * allocator while none is installed. The memory stream draws its block from the same hook and
 * keeps one position for both reading and writing, so written data is read back only after
 * SetPosition moves it back.
 */
#include "Platform/Enlighten/GeoCore.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace Geo
{
namespace
{
AnsiAllocator s_DefaultAllocator;
std::atomic<MemoryAllocator*> s_Allocator{nullptr};
}

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*, int, const char*)
{
    // posix_memalign rejects alignments smaller than a pointer.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    // Zero bytes are asked for as one, so a null result means failure only.
    if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return block;
}

void AnsiAllocator::Free(void* pointer, const char*, int, const char*)
{
    std::free(pointer);
}

void SetMemoryAllocator(MemoryAllocator* allocator)
{
    s_Allocator.store(allocator);
}

MemoryAllocator* GetMemoryAllocator()
{
    return s_Allocator.load();
}

void* AllocateMemory(size_t size, size_t alignment, const char* file, int line, const char* tag)
{
    MemoryAllocator* allocator = s_Allocator.load();
    return (allocator != nullptr ? allocator : &s_DefaultAllocator)->Allocate(size, alignment, file, line, tag);
}

void FreeMemory(void* pointer, const char* file, int line, const char* tag)
{
    // Null never reaches the allocator, so callers may free a block they never allocated.
    if (pointer == nullptr)
        return;
    MemoryAllocator* allocator = s_Allocator.load();
    (allocator != nullptr ? allocator : &s_DefaultAllocator)->Free(pointer, file, line, tag);
}

MemoryStream::MemoryStream(const void* data, size_t size)
{
    if (size > 0 && Reserve(size))
    {
        std::memcpy(m_Data, data, size);
        m_Size = size;
    }
}

MemoryStream::~MemoryStream()
{
    GEO_FREE(m_Data, "MemoryStream data");
}

bool MemoryStream::Reserve(size_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    // At least doubles, plus 256: a first 10-byte write reserves 256 bytes, and outgrowing that
    // reserves 768 or more.
    const size_t grown = std::max(capacity, m_Capacity * 2 + 256);
    uint8_t* data = static_cast<uint8_t*>(GEO_ALLOCATE(grown, 16, "MemoryStream data"));
    if (data == nullptr)
        return false;
    if (m_Size > 0)
        std::memcpy(data, m_Data, m_Size);
    GEO_FREE(m_Data, "MemoryStream data");
    m_Data = data;
    m_Capacity = grown;
    return true;
}

size_t MemoryStream::Write(const void* data, size_t elementSize, size_t count)
{
    const size_t n = elementSize * count;
    if (n == 0)
        return 0;
    if (!Reserve(size_t(m_Position) + n))
    {
        m_Ok = false;
        return 0;
    }
    // A write beyond the end zeroes the gap first: with 4 bytes stored and the position at 10,
    // bytes 4 to 9 become zero.
    if (m_Position > m_Size)
        std::memset(m_Data + m_Size, 0, size_t(m_Position) - m_Size);
    std::memcpy(m_Data + m_Position, data, n);
    m_Position += n;
    m_Size = std::max(m_Size, size_t(m_Position));
    return count;
}

size_t MemoryStream::Read(void* data, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    // Only whole elements are read: asking for three 4-byte elements with 10 bytes left returns 2,
    // advances 8 bytes and clears m_Ok, which nothing here sets again.
    const size_t available = m_Position < m_Size ? m_Size - size_t(m_Position) : 0;
    const size_t whole = std::min(count, available / elementSize);
    if (whole > 0)
        std::memcpy(data, m_Data + m_Position, whole * elementSize);
    m_Position += whole * elementSize;
    if (whole < count)
        m_Ok = false;
    return whole;
}

bool MemoryStream::SetPosition(uint64_t position)
{
    // Positions past the end are accepted; Read then finds nothing there.
    m_Position = position;
    return true;
}
}
