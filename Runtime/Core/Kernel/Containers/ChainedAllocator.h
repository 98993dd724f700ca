#pragma once
// Arena of linked blocks for the animation core: many small records land in few heap blocks
// (label Animation) and are released together by Reset. Single records are never freed.

#include "Runtime/Core/Kernel/BaseTypes.h"

namespace kinovar
{
namespace memory
{
// The allocator interface every animation data block is created and destroyed through.
class Allocator
{
public:
    // A block of at least size bytes aligned to align (a power of two), or null.
    virtual void* Allocate(UInt32 size, UInt32 align) = 0;
    virtual void Deallocate(void* pointer) = 0;

protected:
    ~Allocator() = default;
};

class ChainedAllocator : public Allocator
{
public:
    explicit ChainedAllocator(UInt32 blockSize);
    ~ChainedAllocator();
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(UInt32 size, UInt32 align) override;
    void Deallocate(void*) override {}

    // Makes sure that the next allocation of up to size bytes finds room: an empty chain gets a
    // first block of exactly size bytes, a non-empty one a new block of max(size, block size).
    // A failed allocation leaves the chain as it was.
    void Reserve(size_t size);

    // Frees every block; the next allocation starts a new chain.
    void Reset();

    struct Block
    {
        Block* next;
        char* begin;     // first data byte: the first 16-byte boundary after this header
        size_t capacity; // data bytes from begin
    };

    const Block* GetFirstBlock() const { return m_FirstBlock; }
    const Block* GetCurrentBlock() const { return m_CurrentBlock; }

private:
    Block* CreateBlock(size_t capacity);
    void AppendBlock(Block* block);

    Block* m_FirstBlock;
    Block* m_CurrentBlock; // the last block of the chain, which serves allocations
    char* m_Cursor;        // first free byte of the current block
    UInt32 m_BlockSize;
};
} // namespace memory
} // namespace kinovar
