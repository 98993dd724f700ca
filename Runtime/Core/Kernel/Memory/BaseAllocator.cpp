#include "Runtime/Core/Kernel/Memory/BaseAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
std::atomic<UInt32> s_AllocatorIdentifierCounter{0};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorIdentifier(s_AllocatorIdentifierCounter.fetch_add(1) + 1)
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* block)
{
    if (!Contains(block))
        return false;
    Deallocate(block);
    return true;
}

void* BaseAllocator::ReallocateByCopy(void* block, size_t oldSize, size_t size, size_t alignment)
{
    void* newBlock = Allocate(size, alignment);
    if (newBlock == nullptr)
        return nullptr;
    std::memcpy(newBlock, block, std::min(oldSize, size));
    Deallocate(block);
    return newBlock;
}
