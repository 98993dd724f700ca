#include "Runtime/Objects/Serialize/BlockMemoryCacheWriter.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label)
    : m_Blocks(label), m_Label(label), m_Size(0), m_LockCount(0)
{
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    FreeBlocksFrom(0);
}

void BlockMemoryCacheWriter::FreeBlocksFrom(size_t first)
{
    for (size_t i = first; i < m_Blocks.size(); ++i)
        ORVEX_FREE(m_Label, m_Blocks[i]);
    m_Blocks.resize(first < m_Blocks.size() ? first : m_Blocks.size());
}

void BlockMemoryCacheWriter::LockCacheBlock(int block, UInt8** start, UInt8** end)
{
    while (m_Blocks.size() <= size_t(block))
        m_Blocks.push_back(static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(m_Label, kBlockSize, 16)));
    *start = m_Blocks[size_t(block)];
    *end = *start + kBlockSize;
    ++m_LockCount;
}

bool BlockMemoryCacheWriter::CompleteWriting(UInt32 size)
{
    m_Size = size;
    FreeBlocksFrom(size / kBlockSize + 1);
    return true;
}
