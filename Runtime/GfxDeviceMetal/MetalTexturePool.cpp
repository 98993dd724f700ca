/*
 * Hands out texture records from a singly linked chain of fixed blocks and keeps the table from
 * texture ids to those records. Each block threads its free slots into a list through their first
 * bytes, so giving or taking back a record moves no other record. The pool remembers the block
 * last allocated from and the one last released to, and searches the chain only when these do not
 * serve. Nothing here takes a lock, so callers must not overlap their calls.
 */
#include "Runtime/GfxDeviceMetal/MetalTexturePool.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"

#include <cstdint>
#include <cstring>
#include <new>

// Storage is raw bytes: a record exists in a slot only between Allocate and Release. Indices run
// from 0 to 254, and the count of 255 still fits its byte. The first free index means something
// only while the free count is not 0.
struct MetalTextureRecordPool::Block
{
    static constexpr size_t kRecordBytes = sizeof(MetalTextureRecord);
    alignas(MetalTextureRecord) unsigned char storage[kRecordsPerBlock * kRecordBytes];
    Block* next = nullptr;
    UInt8 firstFree = 0;
    UInt8 freeCount = 0;

    unsigned char* Bytes(int index) { return storage + size_t(index) * kRecordBytes; }
    MetalTextureRecord* At(int index) { return reinterpret_cast<MetalTextureRecord*>(Bytes(index)); }
    // The index of a record of this block, or -1.
    int IndexOf(const void* record) const
    {
        // Addresses are compared as integers because the record may belong to another block. One
        // that lies inside the storage but not at the start of a slot also gives -1.
        const uintptr_t at = reinterpret_cast<uintptr_t>(record);
        const uintptr_t start = reinterpret_cast<uintptr_t>(storage);
        if (at < start || at >= start + sizeof(storage) || (at - start) % kRecordBytes != 0)
            return -1;
        return int((at - start) / kRecordBytes);
    }
};

namespace MetalTexturePoolDetail
{
MetalTextureRecordPool* s_Pool = nullptr;
RuntimeInitializeAndCleanup s_PoolRegistration(&MetalTextureRecordPool::Create, &MetalTextureRecordPool::Destroy);
} // namespace MetalTexturePoolDetail

MetalTextureRecordPool::~MetalTextureRecordPool()
{
    // Records still in use are ended with their blocks.
    for (Block* block = m_First; block != nullptr;)
    {
        bool used[kRecordsPerBlock];
        std::fill(std::begin(used), std::end(used), true);
        // The walk is bounded by the count, since the last link need not name a slot. With two
        // free slots, first 3 and the byte of slot 3 holding 7, slots 3 and 7 are unmarked and the
        // other 253 records are destroyed.
        for (int i = block->firstFree, n = 0; n < block->freeCount; ++n)
        {
            used[i] = false;
            i = *block->Bytes(i);
        }
        for (int i = 0; i < kRecordsPerBlock; ++i)
            if (used[i])
                block->At(i)->~MetalTextureRecord();
        Block* next = block->next;
        // Deleting the block frees only bytes and runs no record destructors, hence the loop
        // above; the next pointer has to be read before this.
        delete block;
        block = next;
    }
}

MetalTextureRecordPool::Block* MetalTextureRecordPool::NewBlock()
{
    Block* block = new Block;
    // All records free, chained in index order.
    for (int i = 0; i < kRecordsPerBlock; ++i)
        *block->Bytes(i) = UInt8(i + 1);
    // Slot 254 now links to 255, which is no slot; it is never followed, because the free count
    // reaches 0 first.
    block->firstFree = 0;
    block->freeCount = kRecordsPerBlock;
    if (m_First == nullptr)
        m_First = block;
    else
    {
        Block* last = m_First;
        while (last->next != nullptr)
            last = last->next;
        last->next = block;
    }
    return block;
}

MetalTextureRecord* MetalTextureRecordPool::Allocate()
{
    // The current block is used until it is full, even when an earlier one has regained free
    // slots; only then does the search start again from the first block.
    Block* block = m_Allocation != nullptr && m_Allocation->freeCount != 0 ? m_Allocation : nullptr;
    for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
        if (b->freeCount != 0)
            block = b;
    if (block == nullptr)
        block = NewBlock();
    m_Allocation = block;
    const int index = block->firstFree;
    // The link must be read before the new record is constructed over it.
    block->firstFree = *block->Bytes(index);
    --block->freeCount;
    return new (block->Bytes(index)) MetalTextureRecord();
}

// The record must be in use: only its address is checked here, not whether it was already
// released.
void MetalTextureRecordPool::Release(MetalTextureRecord* record)
{
    if (record == nullptr)
        return;
    Block* block = m_Release != nullptr && m_Release->IndexOf(record) >= 0 ? m_Release : nullptr;
    for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
        if (b->IndexOf(record) >= 0)
            block = b;
    if (block == nullptr)
        return;
    m_Release = block;
    const int index = block->IndexOf(record);
    // The destructor has to run before the link is written, because both use the same memory. With
    // 9 first free, releasing 7 stores 9 in slot 7 and makes 7 the first, so 7 is the next one
    // given from this block.
    record->~MetalTextureRecord();
    *block->Bytes(index) = block->firstFree;
    block->firstFree = UInt8(index);
    ++block->freeCount;
}

size_t MetalTextureRecordPool::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* b = m_First; b != nullptr; b = b->next)
        ++count;
    return count;
}

size_t MetalTextureRecordPool::GetFreeCount() const
{
    size_t count = 0;
    for (const Block* b = m_First; b != nullptr; b = b->next)
        count += b->freeCount;
    return count;
}

MetalTextureRecordPool& MetalTextureRecordPool::Get()
{
    if (MetalTexturePoolDetail::s_Pool == nullptr)
        Create(nullptr);
    return *MetalTexturePoolDetail::s_Pool;
}

// Keeps a pool that an earlier Get has already made, so records given out before start-up stay
// valid.
void MetalTextureRecordPool::Create(void*)
{
    if (MetalTexturePoolDetail::s_Pool == nullptr)
        MetalTexturePoolDetail::s_Pool = new MetalTextureRecordPool;
}

void MetalTextureRecordPool::Destroy(void*)
{
    delete MetalTexturePoolDetail::s_Pool;
    // Null tells the tables that their record pointers are gone and must not be released.
    MetalTexturePoolDetail::s_Pool = nullptr;
}

// --- The device's table ------------------------------------------------------------------------

MetalTextureRecord* MetalTextureTable::Find(TextureID id) const
{
    auto found = m_Records.find(id);
    return found != m_Records.end() ? found->second : nullptr;
}

MetalTextureRecord& MetalTextureTable::Get(TextureID id)
{
    // A new id gets a null pointer here, which marks it as needing a record. The returned
    // reference outlasts any rehash of the map, since the record itself lives in a pool block.
    MetalTextureRecord*& record = m_Records[id];
    if (record == nullptr)
        record = MetalTextureRecordPool::Get().Allocate();
    return *record;
}

void MetalTextureTable::Erase(TextureID id)
{
    auto found = m_Records.find(id);
    if (found == m_Records.end())
        return;
    // After the runtime's cleanup the records went with the pool's blocks.
    if (MetalTexturePoolDetail::s_Pool != nullptr)
        MetalTexturePoolDetail::s_Pool->Release(found->second);
    m_Records.erase(found);
}

void MetalTextureTable::Clear()
{
    // Also run by the table's destructor, so a table may outlive the pool; then only the map is
    // emptied.
    if (MetalTexturePoolDetail::s_Pool != nullptr)
        for (auto& entry : m_Records)
            MetalTexturePoolDetail::s_Pool->Release(entry.second);
    m_Records.clear();
}
