#pragma once
// The set of block addresses an allocator handed out, so that it can tell its own pointers from
// any other in a few loads. One bit stands for one 16-byte granule of the 48-bit user address
// space that starts a live block; the bits sit in a four-level radix tree (11 address bits per
// level) whose nodes exist only where blocks live and are freed when their last block goes. One
// emptied leaf is kept for reuse, so that allocating and freeing a lone block does not allocate
// and free a leaf each time. Not thread-safe: the owning allocator locks around it.

#include "Runtime/Core/Kernel/BaseTypes.h"

template<class LLAlloc>
class AllocationPointerTable
{
public:
    AllocationPointerTable();
    ~AllocationPointerTable();
    AllocationPointerTable(const AllocationPointerTable&) = delete;
    AllocationPointerTable& operator=(const AllocationPointerTable&) = delete;

    // Registers a block start; false when a node could not be allocated or the address lies
    // outside the table. nodeBytesAdded receives the size of the nodes created (the node bytes
    // counted include the spare leaf).
    bool Insert(const void* block, size_t& nodeBytesAdded);
    // Unregisters a block start; false when it was not registered.
    bool Remove(const void* block, size_t& nodeBytesFreed);
    bool Contains(const void* pointer) const;

    // A block being reallocated is hidden with ClearBit while the system moves it (its nodes
    // stay, so SetBit cannot fail): SetBit shows it again when the system could not move it, and
    // FinishMove records its new place (the same place or another) and releases the old one.
    bool ClearBit(const void* block);
    void SetBit(const void* block);
    // Returns the change of the node bytes. When the new place cannot be recorded the old one is
    // already gone and nothing safe is left: the process stops with a fatal message.
    ptrdiff_t FinishMove(const void* oldBlock, const void* newBlock);

    enum
    {
        kLevelBits = 11,
        kChildren = 1 << kLevelBits,
        kLeafWords = (1 << kLevelBits) / 64,
    };
    struct Leaf
    {
        UInt64 bits[kLeafWords];
        size_t count; // registered blocks below this node
    };
    struct Interior
    {
        void* children[kChildren];
        size_t count;
    };

private:
    void Unpin(const void* block, size_t& nodeBytesFreed);
    UInt64* FindWord(const void* pointer, UInt64& mask) const;

    Interior m_Root;
    Leaf* m_SpareLeaf;
};
