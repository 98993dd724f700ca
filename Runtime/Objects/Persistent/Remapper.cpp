/*
 * Hands out 32-bit instance IDs for objects in serialized files and translates them both ways.
 * Lookups try the one active range first, where IDs are computed, and then two maps that must stay
 * mirror images, so every change touches both. The range and the maps draw on one counter, which
 * only grows, so the IDs it yields do not repeat. A new reservation replaces the range before it.
 */
#include "Runtime/Objects/Persistent/Remapper.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/BaseClasses/Object.h"

#include <climits>

namespace RemapperDetail
{
// The nodes of both maps (a tree node header and the entry) fit one block on 64-bit targets too.
constexpr size_t kRemapperBlockSize = 64;
constexpr size_t kRemapperChunkSize = 16384;
constexpr SInt32 kInstanceIDFloor = 10000;
} // namespace RemapperDetail

// The pool is declared ahead of the maps, so it exists by the time their allocators take its
// pointer.
Remapper::Remapper()
    : m_Pool(ORVEX_NEW(PoolAllocator, kMemPoolAlloc)(true, "Remapper pool", RemapperDetail::kRemapperBlockSize,
                                                     RemapperDetail::kRemapperChunkSize, kMemPoolAlloc, 16)),
      m_IdentityToID(std::less<FileObjectID>(), IdentityToID::allocator_type(m_Pool)),
      m_IDToIdentity(std::less<SInt32>(), IDToIdentity::allocator_type(m_Pool)), m_Counter(0), m_RangeFirst(0),
      m_RangeLast(0), m_RangeFileIndex(-1)
{
}

Remapper::~Remapper()
{
    // Map members are destroyed after this body, so their nodes must go back while the pool still
    // exists.
    m_IdentityToID.clear();
    m_IDToIdentity.clear();
    ORVEX_DELETE(m_Pool, kMemPoolAlloc);
}

bool Remapper::IsInRange(const FileObjectID& identity) const
{
    // A path ID beyond the reserved range would land on IDs given to other objects.
    return m_RangeFileIndex != -1 && identity.fileIndex == m_RangeFileIndex && identity.pathID >= 0 &&
           identity.pathID <= (SInt64(m_RangeLast) - m_RangeFirst) / 2;
}

bool Remapper::Find(SInt32 instanceID, FileObjectID& identity) const
{
    if (m_RangeFileIndex != -1 && instanceID >= m_RangeFirst && instanceID <= m_RangeLast)
    {
        identity.fileIndex = m_RangeFileIndex;
        identity.pathID = (SInt64(instanceID) - m_RangeFirst) / 2;
        return true;
    }
    auto found = m_IDToIdentity.find(instanceID);
    if (found == m_IDToIdentity.end())
    {
        // A miss also overwrites the caller's identity with a default one.
        identity = FileObjectID();
        return false;
    }
    identity = found->second;
    return true;
}

SInt32 Remapper::GetOrCreateInstanceID(const FileObjectID& identity)
{
    if (identity.fileIndex == -1)
        return 0;
    if (IsInRange(identity))
        return SInt32(m_RangeFirst + 2 * identity.pathID);
    auto found = m_IdentityToID.find(identity);
    if (found != m_IdentityToID.end())
        return found->second;
    // The counter stays even, so 2147483646 is the last ID given; the next request stops here
    // before the addition can overflow.
    if (m_Counter > INT_MAX - 2)
    {
        ErrorString("The persistent manager has no instance IDs left for objects of serialized files.");
        return 0;
    }
    m_Counter += 2;
    m_IdentityToID.emplace(identity, m_Counter);
    m_IDToIdentity.emplace(m_Counter, identity);
    return m_Counter;
}

void Remapper::SetInstanceID(SInt32 instanceID, const FileObjectID& identity)
{
    // Both old pairings must go first, since emplace leaves an existing key unchanged. With 4
    // mapped to A and 6 to B, giving 4 to B drops both pairs and leaves only 4 with B.
    Remove(instanceID);
    auto previous = m_IdentityToID.find(identity);
    if (previous != m_IdentityToID.end())
    {
        m_IDToIdentity.erase(previous->second);
        m_IdentityToID.erase(previous);
    }
    m_IdentityToID.emplace(identity, instanceID);
    m_IDToIdentity.emplace(instanceID, identity);
}

void Remapper::Remove(SInt32 instanceID)
{
    auto found = m_IDToIdentity.find(instanceID);
    if (found == m_IDToIdentity.end())
        return;
    // The identity is read through the iterator, so this erase comes before the one that
    // invalidates it.
    m_IdentityToID.erase(found->second);
    m_IDToIdentity.erase(found);
}

void Remapper::RemoveFile(SInt32 fileIndex, dynamic_array<SInt32>& removedIDs)
{
    // The extreme path IDs bracket all entries of one file, which relies on identities sorting by
    // file index first.
    auto first = m_IdentityToID.lower_bound(FileObjectID{fileIndex, LLONG_MIN});
    auto last = m_IdentityToID.upper_bound(FileObjectID{fileIndex, LLONG_MAX});
    for (auto i = first; i != last; ++i)
    {
        removedIDs.push_back(i->second);
        m_IDToIdentity.erase(i->second);
    }
    // Erased after the loop, which still walks these entries.
    m_IdentityToID.erase(first, last);
}

void Remapper::CollectLoaded(SInt32 fileIndex, std::set<SInt32>& instanceIDs) const
{
    auto first = m_IdentityToID.lower_bound(FileObjectID{fileIndex, LLONG_MIN});
    auto last = m_IdentityToID.upper_bound(FileObjectID{fileIndex, LLONG_MAX});
    ObjectRegistryLock lock;
    for (auto i = first; i != last; ++i)
    {
        if (Object::IDToPointer(i->second) != nullptr)
            instanceIDs.insert(i->second);
    }
}

bool Remapper::ReserveRange(SInt32 fileIndex, SInt64 highestPathID)
{
    const SInt64 first = SInt64(m_Counter) + 2;
    // Dividing the room left, rather than doubling the path ID, keeps a huge path ID from
    // overflowing.
    if (highestPathID < 0 || highestPathID > (SInt64(INT_MAX) - first) / 2)
        return false;
    m_RangeFirst = SInt32(first);
    m_RangeLast = SInt32(first + 2 * highestPathID);
    m_RangeFileIndex = fileIndex;
    // From counter 100 and highest path ID 10, the range is 102 to 122 and the next new ID is 124.
    m_Counter = m_RangeLast;
    return true;
}

// The counter is not moved back, so new IDs still start above the old range.
void Remapper::ClearRange()
{
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFileIndex = -1;
}

void Remapper::RaiseFloor()
{
    if (m_Counter < RemapperDetail::kInstanceIDFloor)
        m_Counter = RemapperDetail::kInstanceIDFloor;
}
