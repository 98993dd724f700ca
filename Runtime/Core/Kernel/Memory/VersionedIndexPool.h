#pragma once
// Small integer handles whose version byte detects use after release. A handle is
// version << 24 | index; index 0 is reserved and never handed out, so handle 0 is never valid.
// Releasing an index keeps its version; the next allocation of the index raises it by one
// (wrapping from 255 to 0). Not locked: one owner uses a pool from one thread at a time.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class VersionedIndexPool
{
public:
    explicit VersionedIndexPool(MemoryLabel label);
    ~VersionedIndexPool() { Destroy(); }
    VersionedIndexPool(const VersionedIndexPool&) = delete;
    VersionedIndexPool& operator=(const VersionedIndexPool&) = delete;

    // Frees the entries; the pool is unusable afterwards.
    void Destroy();

    // 0 (with an error logged) once all 2^24 - 1 indices are in use.
    UInt32 Allocate();
    UInt32 AllocateIndex() { return Allocate() & kIndexMask; }

    // A handle or index that is not in use is ignored, so a second release cannot corrupt the
    // free list.
    void Release(UInt32 handle);
    void ReleaseIndex(UInt32 index);
    // Every index in use goes back to the free list, versions kept.
    void ReleaseAll();

    bool IsValid(UInt32 handle) const;

    enum : UInt32
    {
        kIndexMask = 0xFFFFFF,
        kVersionShift = 24,
    };

private:
    bool IsIndexInUse(UInt32 index) const;

    dynamic_array<UInt32> m_Entries;
    UInt32 m_FirstFree;
};
