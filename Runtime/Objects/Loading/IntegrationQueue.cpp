#include "Runtime/Objects/Loading/IntegrationQueue.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>

namespace IntegrationQueueDetail
{
constexpr size_t kChunkAlignment = 16;

UInt32 RoundUpToPowerOfTwo(UInt32 value)
{
    UInt32 power = 1;
    while (power < value)
        power <<= 1;
    return power;
}
} // namespace IntegrationQueueDetail

struct IntegrationQueue::Chunk
{
    UInt8* buffer;
    // Monotonic byte counts; the byte at count c lies at c mod capacity.
    std::atomic<UInt32> read;
    std::atomic<UInt32> write;
    // Set by the producer once this chunk is full; the chunk is never written again.
    std::atomic<Chunk*> next;
};

IntegrationQueue::IntegrationQueue(UInt32 chunkSizeRequest, MemoryLabel label)
    : m_ChunkCapacity(IntegrationQueueDetail::RoundUpToPowerOfTwo(std::max<UInt32>(chunkSizeRequest, 1))),
      m_Label(label), m_TotalCapacity(0), m_BytesQueued(0)
{
    m_Head = m_Tail = NewChunk();
}

IntegrationQueue::~IntegrationQueue()
{
    FreeChunks();
}

IntegrationQueue::Chunk* IntegrationQueue::NewChunk()
{
    Chunk* chunk = ORVEX_NEW(Chunk, kMemNewDelete)();
    chunk->buffer =
        static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(m_Label, m_ChunkCapacity, IntegrationQueueDetail::kChunkAlignment));
    chunk->read.store(0, std::memory_order_relaxed);
    chunk->write.store(0, std::memory_order_relaxed);
    chunk->next.store(nullptr, std::memory_order_relaxed);
    m_TotalCapacity.fetch_add(m_ChunkCapacity, std::memory_order_relaxed);
    return chunk;
}

void IntegrationQueue::DeleteChunk(Chunk* chunk)
{
    m_TotalCapacity.fetch_sub(m_ChunkCapacity, std::memory_order_relaxed);
    ORVEX_FREE(m_Label, chunk->buffer);
    ORVEX_DELETE(chunk, kMemNewDelete);
}

void IntegrationQueue::FreeChunks()
{
    Chunk* chunk = m_Head;
    while (chunk != nullptr)
    {
        Chunk* next = chunk->next.load(std::memory_order_acquire);
        DeleteChunk(chunk);
        chunk = next;
    }
    m_Head = m_Tail = nullptr;
    m_BytesQueued.store(0, std::memory_order_release);
}

size_t IntegrationQueue::GetChunkCount() const
{
    size_t count = 0;
    for (Chunk* chunk = m_Head; chunk != nullptr; chunk = chunk->next.load(std::memory_order_acquire))
        ++count;
    return count;
}

void IntegrationQueue::Push(const void* record, UInt32 size)
{
    const UInt32 mask = m_ChunkCapacity - 1;
    for (;;)
    {
        Chunk* tail = m_Tail;
        const UInt32 write = tail->write.load(std::memory_order_relaxed);
        const UInt32 read = tail->read.load(std::memory_order_acquire);
        if (write - read == m_ChunkCapacity)
        {
            Chunk* chunk = NewChunk();
            tail->next.store(chunk, std::memory_order_release);
            m_Tail = chunk;
            continue;
        }
        const UInt32 offset = write & mask;
        const UInt32 contiguous = std::min({m_ChunkCapacity - offset, m_ChunkCapacity + read - write, size});
        if (contiguous == size)
        {
            std::memcpy(tail->buffer + offset, record, size);
            // Counted before it is published, so that the count never falls below what is readable.
            m_BytesQueued.fetch_add(size, std::memory_order_release);
            tail->write.fetch_add(size, std::memory_order_release);
            return;
        }
        // Too little room before the wrap point or the reader: padding, skipped by the consumer.
        m_BytesQueued.fetch_add(contiguous, std::memory_order_release);
        tail->write.fetch_add(contiguous, std::memory_order_release);
    }
}

bool IntegrationQueue::MoveOffDrainedHead()
{
    Chunk* head = m_Head;
    Chunk* next = head->next.load(std::memory_order_acquire);
    if (next == nullptr)
        return false;
    // The producer wrote its last bytes here before it linked the next chunk.
    if (head->write.load(std::memory_order_acquire) != head->read.load(std::memory_order_relaxed))
        return true;
    m_Head = next;
    DeleteChunk(head);
    return true;
}

UInt32 IntegrationQueue::SkipToRecord(UInt32 size)
{
    const UInt32 mask = m_ChunkCapacity - 1;
    for (;;)
    {
        Chunk* head = m_Head;
        if (head == nullptr)
            return 0;
        const UInt32 read = head->read.load(std::memory_order_relaxed);
        UInt32 write = head->write.load(std::memory_order_acquire);
        if (read == write)
        {
            if (!MoveOffDrainedHead())
                return 0;
            continue;
        }
        const UInt32 readable = std::min(m_ChunkCapacity - (read & mask), write - read);
        if (readable >= size)
            return readable;
        // Producers only ever add whole records, so anything shorter is padding.
        head->read.fetch_add(readable, std::memory_order_release);
        m_BytesQueued.fetch_sub(readable, std::memory_order_release);
    }
}

bool IntegrationQueue::Peek(void* record, UInt32 size)
{
    if (SkipToRecord(size) == 0)
        return false;
    const UInt32 offset = m_Head->read.load(std::memory_order_relaxed) & (m_ChunkCapacity - 1);
    std::memcpy(record, m_Head->buffer + offset, size);
    return true;
}

void IntegrationQueue::Pop(UInt32 size)
{
    Chunk* head = m_Head;
    const UInt32 read = head->read.fetch_add(size, std::memory_order_release) + size;
    m_BytesQueued.fetch_sub(size, std::memory_order_release);
    // A drained head with a successor goes at once, so the capacity counts only live chunks.
    if (read == head->write.load(std::memory_order_acquire))
        MoveOffDrainedHead();
}
