#pragma once
// ViewIDAllocator: the batches of allocated view IDs. The server records the owner of every batch
// it grants; a client records the batches granted to it and the ranges of IDs still free in them.
// FindOwner answers which player owns a view ID on either side.
//
// Every granted ID stays within the 29 bits the compact encoding carries, and the server grants
// one player at most kMaxBatchesPerPlayer batches: a client asking without end cannot grow the
// table without bound.
//
// Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Networking/NetworkViewID.h"

#include <vector>

class ViewIDAllocator
{
public:
    enum
    {
        kDefaultBatchSize = 50,
        kDefaultMinimumFreeIDs = 100,
        kMaxBatchesPerPlayer = 64,
    };
    static constexpr UInt32 kMaxAllocatedID = 0x1FFFFFFF;

    struct FreeRange
    {
        UInt32 first;
        UInt32 count;
    };

    ViewIDAllocator() { Initialize(kDefaultBatchSize, kDefaultMinimumFreeIDs, 0, -1); }

    // Stores the values and forgets every batch. A batch size below 1 is refused (false).
    bool Initialize(SInt32 batchSize, SInt32 minimumFreeIDs, SInt32 serverPlayerID, SInt32 ownPlayerID);

    // Server: a new batch for the owner, or -1 when the owner holds kMaxBatchesPerPlayer already or
    // the batch's IDs would not fit the encoding.
    SInt32 AllocateBatch(SInt32 owner);
    // Client: a batch granted to this peer. False when its IDs would not fit the encoding.
    bool FeedAvailableBatch(UInt32 batchIndex);
    // The owning player of the ID; -1 on a server for a batch it never granted.
    SInt32 FindOwner(const NetworkViewID& id) const;
    // How many batches the owner holds on the server.
    SInt32 CountBatchesOf(SInt32 owner) const;

    SInt32 GetBatchSize() const { return m_BatchSize; }
    SInt32 GetMinimumFreeIDs() const { return m_MinimumFreeIDs; }
    SInt32 GetOwnPlayerID() const { return m_OwnPlayerID; }
    SInt32 GetServerPlayerID() const { return m_ServerPlayerID; }
    const std::vector<SInt32>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<UInt32>& GetOwnBatches() const { return m_OwnBatches; }
    const std::vector<FreeRange>& GetFreeRanges() const { return m_FreeRanges; }
    SInt32 GetRequestedBatches() const { return m_RequestedBatches; }
    void SetRequestedBatches(SInt32 count) { m_RequestedBatches = count; }

private:
    bool BatchFits(UInt32 batchIndex) const;

    std::vector<SInt32> m_BatchOwners;
    std::vector<UInt32> m_OwnBatches;
    std::vector<FreeRange> m_FreeRanges;
    SInt32 m_BatchSize = kDefaultBatchSize;
    SInt32 m_MinimumFreeIDs = kDefaultMinimumFreeIDs;
    SInt32 m_RequestedBatches = 0;
    SInt32 m_OwnPlayerID = -1;
    SInt32 m_ServerPlayerID = 0;
};
