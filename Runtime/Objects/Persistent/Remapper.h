#pragma once
// The two-way map between instance IDs and file identities that the persistent manager keeps for
// the objects of serialized files, loaded or not. New file objects get positive even IDs from its
// counter (2, 4, 6 ...); a whole-file read of a scene reserves a contiguous range instead, whose
// IDs follow from the path IDs arithmetically (first + 2 x path ID) and stay out of the maps.
// Callers hold the persistent manager's main mutex.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Memory/PoolAllocator.h"
#include "Runtime/Objects/Persistent/FileObjectID.h"

#include <map>
#include <new>
#include <set>

// Map nodes come one at a time from the remapper's block pool.
template<typename T>
class RemapperNodeAllocator
{
public:
    typedef T value_type;

    explicit RemapperNodeAllocator(PoolAllocator* pool) noexcept : m_Pool(pool) {}
    template<typename U>
    RemapperNodeAllocator(const RemapperNodeAllocator<U>& other) noexcept : m_Pool(other.GetPool())
    {
    }

    // Single nodes that fit the pool's blocks come from it; anything else from the heap.
    T* allocate(size_t count)
    {
        void* memory = count == 1 && sizeof(T) <= m_Pool->GetBlockSize() && alignof(T) <= 16
                           ? m_Pool->Allocate()
                           : ORVEX_MALLOC_NULL(kMemPoolAlloc, count * sizeof(T));
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t count) noexcept
    {
        if (count == 1 && sizeof(T) <= m_Pool->GetBlockSize() && alignof(T) <= 16)
            m_Pool->Deallocate(pointer);
        else
            ORVEX_FREE(kMemPoolAlloc, pointer);
    }

    PoolAllocator* GetPool() const { return m_Pool; }
    template<typename U>
    bool operator==(const RemapperNodeAllocator<U>& other) const noexcept
    {
        return m_Pool == other.GetPool();
    }
    template<typename U>
    bool operator!=(const RemapperNodeAllocator<U>& other) const noexcept
    {
        return m_Pool != other.GetPool();
    }

private:
    PoolAllocator* m_Pool;
};

class Remapper
{
public:
    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // The file identity of an ID: from the active range when the ID lies in it, else from the maps.
    bool Find(SInt32 instanceID, FileObjectID& identity) const;
    // The ID of a file object: 0 for file index -1, the range's ID inside the active range, else
    // the mapped ID or a new one (counter + 2). 0 when the counter has run out of IDs.
    SInt32 GetOrCreateInstanceID(const FileObjectID& identity);
    // Gives the ID this identity, dropping whatever either of them was mapped to before.
    void SetInstanceID(SInt32 instanceID, const FileObjectID& identity);
    // Removes the ID from both maps; an unknown ID is ignored.
    void Remove(SInt32 instanceID);
    // Removes every entry of the file, appending their IDs.
    void RemoveFile(SInt32 fileIndex, dynamic_array<SInt32>& removedIDs);
    // Adds the IDs of the file's entries whose objects are in the instance-ID map.
    void CollectLoaded(SInt32 fileIndex, std::set<SInt32>& instanceIDs) const;

    // Reserves IDs for path IDs 0 .. highestPathID of the file: first = counter + 2, last = first +
    // 2 x highestPathID. False (nothing reserved) when they would not fit in 32 bits or the path ID
    // is negative.
    bool ReserveRange(SInt32 fileIndex, SInt64 highestPathID);
    SInt32 GetRangeFirst() const { return m_RangeFirst; }
    SInt32 GetRangeLast() const { return m_RangeLast; }
    void ClearRange();

    // Raises the counter to 10000 when it is below.
    void RaiseFloor();
    SInt32 GetCounter() const { return m_Counter; }

private:
    typedef std::map<FileObjectID, SInt32, std::less<FileObjectID>,
                     RemapperNodeAllocator<std::pair<const FileObjectID, SInt32>>>
        IdentityToID;
    typedef std::map<SInt32, FileObjectID, std::less<SInt32>,
                     RemapperNodeAllocator<std::pair<const SInt32, FileObjectID>>>
        IDToIdentity;

    bool IsInRange(const FileObjectID& identity) const;

    PoolAllocator* m_Pool;
    IdentityToID m_IdentityToID;
    IDToIdentity m_IDToIdentity;
    SInt32 m_Counter;
    SInt32 m_RangeFirst;
    SInt32 m_RangeLast;
    SInt32 m_RangeFileIndex;
};
