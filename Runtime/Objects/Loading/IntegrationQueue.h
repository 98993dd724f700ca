#pragma once
// The queue through which the loading thread hands loaded objects to the main thread: an
// unbounded first-in, first-out queue of fixed-size records with exactly one producer and one
// consumer. It is a chain of chunks, each a ring buffer whose capacity is a power of two; the
// producer appends a chunk when its tail chunk is full and the consumer frees a chunk once it has
// drained it and a later one exists. A record never straddles a ring's wrap point: the bytes up to
// the end of the ring (or the too small free space) are padding the consumer skips.
//   IntegrationQueue queue(4096, kMemSerialization);
//   queue.Push(&instanceID, sizeof(instanceID));              // loading thread
//   while (queue.Peek(&instanceID, sizeof(instanceID)))       // main thread
//       { ...; queue.Pop(sizeof(instanceID)); }
//
// Read and write counts change only through atomic additions, so the consumer sees a record only
// after all of its bytes were written. Every record of one queue must have the same size.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"

#include <atomic>
#include <cstddef>

class IntegrationQueue
{
public:
    // Chunks get the requested size rounded up to a power of two, their buffers the label.
    IntegrationQueue(UInt32 chunkSizeRequest, MemoryLabel label);
    ~IntegrationQueue();
    IntegrationQueue(const IntegrationQueue&) = delete;
    IntegrationQueue& operator=(const IntegrationQueue&) = delete;

    // Producer.
    void Push(const void* record, UInt32 size);

    // Consumer. Copies the next record without taking it; false when none is queued.
    bool Peek(void* record, UInt32 size);
    // Takes the record Peek copied.
    void Pop(UInt32 size);
    bool IsEmpty() const { return m_BytesQueued.load(std::memory_order_acquire) == 0; }
    // Frees every chunk; the queue is then unusable. Only when neither side works on it any more.
    void FreeChunks();

    UInt32 GetChunkCapacity() const { return m_ChunkCapacity; }
    // Bytes queued, padding included.
    UInt32 GetBytesQueued() const { return m_BytesQueued.load(std::memory_order_acquire); }
    size_t GetTotalCapacity() const { return m_TotalCapacity.load(std::memory_order_relaxed); }
    size_t GetChunkCount() const;

private:
    struct Chunk;

    Chunk* NewChunk();
    void DeleteChunk(Chunk* chunk);
    // Consumer: skips padding and drained chunks; the head chunk's readable bytes, at least size,
    // or 0 when no record is queued.
    UInt32 SkipToRecord(UInt32 size);
    // Consumer side: frees the head chunk when it is drained and a next one exists. False when the
    // head has no successor.
    bool MoveOffDrainedHead();

    UInt32 m_ChunkCapacity;
    MemoryLabel m_Label;
    std::atomic<size_t> m_TotalCapacity;
    std::atomic<UInt32> m_BytesQueued;
    // The consumer's chunk and the producer's.
    Chunk* m_Head;
    Chunk* m_Tail;
};
