#include "Runtime/Core/Kernel/Memory/AllocationPointerTable.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Address bits 47..37, 36..26 and 25..15 index the three interior levels; bits 14..10 pick the
// leaf word and 9..4 the bit.
const unsigned kPointerTableAddressBits = 48;

inline size_t PointerTableIndex(uintptr_t address, unsigned level)
{
    return (address >> (37 - 11 * level)) & 2047;
}
} // namespace

template<class LLAlloc>
AllocationPointerTable<LLAlloc>::AllocationPointerTable() : m_SpareLeaf(nullptr)
{
    std::memset(&m_Root, 0, sizeof(m_Root));
}

template<class LLAlloc>
AllocationPointerTable<LLAlloc>::~AllocationPointerTable()
{
    for (void* second : m_Root.children)
    {
        if (second == nullptr)
            continue;
        for (void* third : static_cast<Interior*>(second)->children)
        {
            if (third == nullptr)
                continue;
            for (void* leaf : static_cast<Interior*>(third)->children)
                if (leaf != nullptr)
                    LLAlloc::Free(leaf, sizeof(Leaf));
            LLAlloc::Free(third, sizeof(Interior));
        }
        LLAlloc::Free(second, sizeof(Interior));
    }
    LLAlloc::Free(m_SpareLeaf, sizeof(Leaf));
}

template<class LLAlloc>
UInt64* AllocationPointerTable<LLAlloc>::FindWord(const void* pointer, UInt64& mask) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if ((address >> kPointerTableAddressBits) != 0)
        return nullptr;
    const Interior* second = static_cast<const Interior*>(m_Root.children[PointerTableIndex(address, 0)]);
    if (second == nullptr)
        return nullptr;
    const Interior* third = static_cast<const Interior*>(second->children[PointerTableIndex(address, 1)]);
    if (third == nullptr)
        return nullptr;
    Leaf* leaf = static_cast<Leaf*>(third->children[PointerTableIndex(address, 2)]);
    if (leaf == nullptr)
        return nullptr;
    mask = UInt64(1) << ((address >> 4) & 63);
    return &leaf->bits[(address >> 10) & (kLeafWords - 1)];
}

template<class LLAlloc>
bool AllocationPointerTable<LLAlloc>::Contains(const void* pointer) const
{
    UInt64 mask;
    const UInt64* word = FindWord(pointer, mask);
    return word != nullptr && (*word & mask) != 0;
}

template<class LLAlloc>
bool AllocationPointerTable<LLAlloc>::Insert(const void* block, size_t& nodeBytesAdded)
{
    nodeBytesAdded = 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    if ((address >> kPointerTableAddressBits) != 0)
        return false;

    // Create the missing nodes first, so that a failure leaves the table unchanged.
    void** secondSlot = &m_Root.children[PointerTableIndex(address, 0)];
    Interior* second = static_cast<Interior*>(*secondSlot);
    Interior* newSecond = nullptr;
    if (second == nullptr)
    {
        second = newSecond = static_cast<Interior*>(LLAlloc::Calloc(1, sizeof(Interior)));
        if (second == nullptr)
            return false;
    }
    void** thirdSlot = &second->children[PointerTableIndex(address, 1)];
    Interior* third = static_cast<Interior*>(*thirdSlot);
    Interior* newThird = nullptr;
    if (third == nullptr)
    {
        third = newThird = static_cast<Interior*>(LLAlloc::Calloc(1, sizeof(Interior)));
        if (third == nullptr)
        {
            LLAlloc::Free(newSecond, sizeof(Interior));
            return false;
        }
    }
    void** leafSlot = &third->children[PointerTableIndex(address, 2)];
    Leaf* leaf = static_cast<Leaf*>(*leafSlot);
    if (leaf == nullptr && m_SpareLeaf != nullptr)
    {
        leaf = m_SpareLeaf; // an emptied leaf is all zero
        m_SpareLeaf = nullptr;
        *leafSlot = leaf;
    }
    else if (leaf == nullptr)
    {
        leaf = static_cast<Leaf*>(LLAlloc::Calloc(1, sizeof(Leaf)));
        if (leaf == nullptr)
        {
            LLAlloc::Free(newThird, sizeof(Interior));
            LLAlloc::Free(newSecond, sizeof(Interior));
            return false;
        }
        *leafSlot = leaf;
        nodeBytesAdded += sizeof(Leaf);
    }
    if (newThird != nullptr)
    {
        *thirdSlot = newThird;
        nodeBytesAdded += sizeof(Interior);
    }
    if (newSecond != nullptr)
    {
        *secondSlot = newSecond;
        nodeBytesAdded += sizeof(Interior);
    }

    UInt64& word = leaf->bits[(address >> 10) & (kLeafWords - 1)];
    const UInt64 mask = UInt64(1) << ((address >> 4) & 63);
    if ((word & mask) != 0)
        return true;
    word |= mask;
    leaf->count += 1;
    third->count += 1;
    second->count += 1;
    m_Root.count += 1;
    return true;
}

template<class LLAlloc>
bool AllocationPointerTable<LLAlloc>::ClearBit(const void* block)
{
    UInt64 mask;
    UInt64* word = FindWord(block, mask);
    if (word == nullptr || (*word & mask) == 0)
        return false;
    *word &= ~mask;
    return true;
}

template<class LLAlloc>
void AllocationPointerTable<LLAlloc>::SetBit(const void* block)
{
    UInt64 mask;
    UInt64* word = FindWord(block, mask);
    *word |= mask;
}

template<class LLAlloc>
void AllocationPointerTable<LLAlloc>::Unpin(const void* block, size_t& nodeBytesFreed)
{
    nodeBytesFreed = 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    void** secondSlot = &m_Root.children[PointerTableIndex(address, 0)];
    Interior* second = static_cast<Interior*>(*secondSlot);
    void** thirdSlot = &second->children[PointerTableIndex(address, 1)];
    Interior* third = static_cast<Interior*>(*thirdSlot);
    void** leafSlot = &third->children[PointerTableIndex(address, 2)];
    Leaf* leaf = static_cast<Leaf*>(*leafSlot);

    m_Root.count -= 1;
    if (--leaf->count == 0)
    {
        *leafSlot = nullptr;
        if (m_SpareLeaf == nullptr)
            m_SpareLeaf = leaf;
        else
        {
            LLAlloc::Free(leaf, sizeof(Leaf));
            nodeBytesFreed += sizeof(Leaf);
        }
    }
    if (--third->count == 0)
    {
        LLAlloc::Free(third, sizeof(Interior));
        *thirdSlot = nullptr;
        nodeBytesFreed += sizeof(Interior);
    }
    if (--second->count == 0)
    {
        LLAlloc::Free(second, sizeof(Interior));
        *secondSlot = nullptr;
        nodeBytesFreed += sizeof(Interior);
    }
}

template<class LLAlloc>
bool AllocationPointerTable<LLAlloc>::Remove(const void* block, size_t& nodeBytesFreed)
{
    nodeBytesFreed = 0;
    if (!ClearBit(block))
        return false;
    Unpin(block, nodeBytesFreed);
    return true;
}

template<class LLAlloc>
ptrdiff_t AllocationPointerTable<LLAlloc>::FinishMove(const void* oldBlock, const void* newBlock)
{
    if (newBlock == oldBlock)
    {
        SetBit(oldBlock);
        return 0;
    }
    size_t nodeBytesAdded;
    if (!Insert(newBlock, nodeBytesAdded))
    {
        MemoryLogMessage("Could not allocate memory: System out of memory!", kError | kFatal);
        std::abort();
    }
    size_t nodeBytesFreed;
    Unpin(oldBlock, nodeBytesFreed);
    return ptrdiff_t(nodeBytesAdded) - ptrdiff_t(nodeBytesFreed);
}

template class AllocationPointerTable<LowLevelAllocator>;
template class AllocationPointerTable<SystemAllocator>;
