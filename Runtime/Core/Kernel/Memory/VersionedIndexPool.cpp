#include "Runtime/Core/Kernel/Memory/VersionedIndexPool.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"

// An entry in use holds its version and its own index; a free entry holds its version and the
// index of the next free entry. The free list ends at the array's end (first free == count).
// A stored next index of 0 also means the array's end: index 0 is never free, and the end of a
// full array (2^24) does not fit in the 24 index bits.

VersionedIndexPool::VersionedIndexPool(MemoryLabel label) : m_Entries(label), m_FirstFree(1)
{
    m_Entries.push_back(kIndexMask);
}

void VersionedIndexPool::Destroy()
{
    m_Entries.clear_dealloc();
    m_FirstFree = UInt32(-1);
}

UInt32 VersionedIndexPool::Allocate()
{
    UInt32 count = UInt32(m_Entries.size());
    if (m_FirstFree == count)
    {
        if (count > kIndexMask)
        {
            ErrorString("VersionedIndexPool has no free index left.");
            return 0;
        }
        m_Entries.push_back((count + 1) & kIndexMask);
    }
    UInt32 index = m_FirstFree;
    UInt32 entry = m_Entries[index];
    m_FirstFree = entry & kIndexMask;
    if (m_FirstFree == 0)
        m_FirstFree = UInt32(m_Entries.size());
    UInt32 version = ((entry >> kVersionShift) + 1) & 0xFF;
    m_Entries[index] = version << kVersionShift | index;
    return m_Entries[index];
}

bool VersionedIndexPool::IsIndexInUse(UInt32 index) const
{
    return index != 0 && index < m_Entries.size() && (m_Entries[index] & kIndexMask) == index;
}

void VersionedIndexPool::Release(UInt32 handle)
{
    if (IsValid(handle))
        ReleaseIndex(handle & kIndexMask);
}

void VersionedIndexPool::ReleaseIndex(UInt32 index)
{
    if (!IsIndexInUse(index))
        return;
    m_Entries[index] = (m_Entries[index] & ~UInt32(kIndexMask)) | (m_FirstFree & kIndexMask);
    m_FirstFree = index;
}

void VersionedIndexPool::ReleaseAll()
{
    for (UInt32 index = 1; index < m_Entries.size(); ++index)
        ReleaseIndex(index);
}

bool VersionedIndexPool::IsValid(UInt32 handle) const
{
    UInt32 index = handle & kIndexMask;
    return index < m_Entries.size() && m_Entries[index] == handle;
}
