/*
 * Hands out view IDs in batches of m_BatchSize consecutive numbers and maps an ID back to its
 * owner by division. On the granting side a batch index is a position in m_BatchOwners; on the
 * receiving side fed indexes go to m_OwnBatches and m_FreeRanges. Initialize empties these tables,
 * since a new batch size changes which IDs an index covers.
 */
#include "Runtime/Networking/ViewIDAllocator.h"

#include <algorithm>

bool ViewIDAllocator::Initialize(SInt32 batchSize, SInt32 minimumFreeIDs, SInt32 serverPlayerID, SInt32 ownPlayerID)
{
    if (batchSize < 1)
        return false;
    m_BatchSize = batchSize;
    m_MinimumFreeIDs = minimumFreeIDs;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_RequestedBatches = 0;
    return true;
}

bool ViewIDAllocator::BatchFits(UInt32 batchIndex) const
{
    // Computed in 64 bits so the product cannot wrap. With batches of 50, index 10737417 ends at
    // 536870899 and fits; the next ends at 536870949, past 536870911.
    const UInt64 last = (static_cast<UInt64>(batchIndex) + 1) * static_cast<UInt64>(m_BatchSize) - 1;
    return last <= kMaxAllocatedID;
}

SInt32 ViewIDAllocator::CountBatchesOf(SInt32 owner) const
{
    return static_cast<SInt32>(std::count(m_BatchOwners.begin(), m_BatchOwners.end(), owner));
}

SInt32 ViewIDAllocator::AllocateBatch(SInt32 owner)
{
    const UInt32 index = static_cast<UInt32>(m_BatchOwners.size());
    if (!BatchFits(index) || CountBatchesOf(owner) >= kMaxBatchesPerPlayer)
        return -1;
    m_BatchOwners.push_back(owner);
    return static_cast<SInt32>(index);
}

bool ViewIDAllocator::FeedAvailableBatch(UInt32 batchIndex)
{
    if (!BatchFits(batchIndex))
        return false;
    m_OwnBatches.push_back(batchIndex);
    m_FreeRanges.push_back({batchIndex * static_cast<UInt32>(m_BatchSize), static_cast<UInt32>(m_BatchSize)});
    return true;
}

SInt32 ViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsScene())
        return m_ServerPlayerID;
    const UInt32 batch = id.id / static_cast<UInt32>(m_BatchSize);
    // Having own batches selects the client's answer, where a foreign batch counts as the
    // server's. With batches of 50, ID 120 lies in batch 2.
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end() ? m_OwnPlayerID
                                                                                            : m_ServerPlayerID;
}
