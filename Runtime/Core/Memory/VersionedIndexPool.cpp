#include "Runtime/Core/Memory/VersionedIndexPool.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/Memory.h"

// An entry in use holds its version and its own index; a free entry holds its version and the
// index of the next free entry. The free list ends at the array's end (first free == count).

VersionedIndexPool::VersionedIndexPool(MemoryLabel label)
    : m_Entries(nullptr), m_Count(0), m_Capacity(0), m_FirstFree(0), m_Label(label)
{
    m_Capacity = 16;
    m_Entries = static_cast<UInt32*>(ORVEX_MALLOC(m_Label, m_Capacity * sizeof(UInt32)));
    m_Entries[0] = kIndexMask;
    m_Count = 1;
    m_FirstFree = 1;
}

void VersionedIndexPool::Destroy()
{
    ORVEX_FREE(m_Label, m_Entries);
    m_Entries = nullptr;
    m_Count = 0;
    m_Capacity = 0;
    m_FirstFree = UInt32(-1);
}

UInt32 VersionedIndexPool::Allocate()
{
    if (m_FirstFree == m_Count)
    {
        if (m_Count > kIndexMask)
        {
            ErrorString("VersionedIndexPool has no free index left.");
            return 0;
        }
        if (m_Count == m_Capacity)
        {
            m_Capacity *= 2;
            m_Entries = static_cast<UInt32*>(ORVEX_REALLOC(m_Label, m_Entries, m_Capacity * sizeof(UInt32)));
        }
        m_Entries[m_Count] = m_Count + 1;
        ++m_Count;
    }
    UInt32 index = m_FirstFree;
    UInt32 entry = m_Entries[index];
    m_FirstFree = entry & kIndexMask;
    UInt32 version = ((entry >> kVersionShift) + 1) & 0xFF;
    m_Entries[index] = version << kVersionShift | index;
    return m_Entries[index];
}

bool VersionedIndexPool::IsIndexInUse(UInt32 index) const
{
    return index != 0 && index < m_Count && (m_Entries[index] & kIndexMask) == index;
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
    m_Entries[index] = (m_Entries[index] & ~UInt32(kIndexMask)) | m_FirstFree;
    m_FirstFree = index;
}

void VersionedIndexPool::ReleaseAll()
{
    for (UInt32 index = 1; index < m_Count; ++index)
        ReleaseIndex(index);
}

bool VersionedIndexPool::IsValid(UInt32 handle) const
{
    UInt32 index = handle & kIndexMask;
    return index < m_Count && m_Entries[index] == handle;
}
