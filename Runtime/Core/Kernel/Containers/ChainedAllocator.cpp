#include "Runtime/Core/Kernel/Containers/ChainedAllocator.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstdint>

namespace kinovar
{
namespace memory
{
namespace
{
// Header plus the worst-case gap before the 16-byte aligned data.
const size_t kChainedBlockOverhead = sizeof(ChainedAllocator::Block) + 15;

char* AlignUpChained(char* pointer, size_t align)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
    return reinterpret_cast<char*>((value + align - 1) & ~(uintptr_t(align) - 1));
}
} // namespace

ChainedAllocator::ChainedAllocator(UInt32 blockSize)
    : m_FirstBlock(nullptr), m_CurrentBlock(nullptr), m_Cursor(nullptr), m_BlockSize(blockSize)
{
}

ChainedAllocator::~ChainedAllocator()
{
    Reset();
}

ChainedAllocator::Block* ChainedAllocator::CreateBlock(size_t capacity)
{
    void* memory =
        MallocWithLabel(capacity + kChainedBlockOverhead, 16, kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->begin = AlignUpChained(static_cast<char*>(memory) + sizeof(Block), 16);
    block->capacity = capacity;
    return block;
}

void ChainedAllocator::AppendBlock(Block* block)
{
    if (m_FirstBlock == nullptr)
        m_FirstBlock = block;
    else
        m_CurrentBlock->next = block;
    m_CurrentBlock = block;
    m_Cursor = block->begin;
}

void* ChainedAllocator::Allocate(UInt32 size, UInt32 align)
{
    if (m_FirstBlock == nullptr)
    {
        Block* first = CreateBlock(m_BlockSize);
        if (first == nullptr)
            return nullptr;
        AppendBlock(first);
    }

    // The fit test counts the worst-case alignment gap even when the cursor is already aligned.
    const size_t need = size_t(size) + align - 1;
    if (m_Cursor + need > m_CurrentBlock->begin + m_CurrentBlock->capacity)
    {
        Block* block = CreateBlock(std::max<size_t>(m_BlockSize, need));
        if (block == nullptr)
            return nullptr;
        AppendBlock(block);
    }

    char* result = AlignUpChained(m_Cursor, align);
    m_Cursor = result + size;
    return result;
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    Block* block = CreateBlock(m_FirstBlock == nullptr ? size : std::max<size_t>(m_BlockSize, size));
    if (block != nullptr)
        AppendBlock(block);
}

void ChainedAllocator::Reset()
{
    for (Block* block = m_FirstBlock; block != nullptr;)
    {
        Block* next = block->next;
        FreeWithLabel(block, kMemAnimation);
        block = next;
    }
    m_FirstBlock = nullptr;
    m_CurrentBlock = nullptr;
    m_Cursor = nullptr;
}
} // namespace memory
} // namespace kinovar
