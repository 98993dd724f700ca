#pragma once
// A bounded in-memory stream: one thread appends (waiting for space while blocking is on), another
// reads and releases what it has consumed. Released blocks are reused.

#include "Runtime/Core/Files/MemoryFileData.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

#include <semaphore>

class RingBufferMemoryFileData : public MemoryFileData
{
public:
    explicit RingBufferMemoryFileData(MemoryLabel label, UInt64 blockSize = 8192);

    // The data is never contiguous: false.
    bool LockData(void** data) override { return false; }
    void UnlockData(void* data) override {}
    // Copies what is still held of the range (nothing before the released part); does not consume.
    UInt64 Read(UInt64 position, UInt64 size, void* buffer) override;
    // Writes at the position, which must lie within the held data or at its end. In blocking mode a
    // writer waits while more than 7 blocks are held, until the reader releases some.
    UInt64 Write(UInt64 position, UInt64 size, const void* data) override;
    void SetLength(UInt64 length) override {}
    // The end of the held data (released bytes included).
    UInt64 GetSize() override;

    // Blocking on: signals already given are dropped. Off: a waiting writer is woken.
    void SetBlocking(bool blocking);
    // Releases every written block that ends at or before the position.
    void ReleaseBefore(UInt64 position);

protected:
    ~RingBufferMemoryFileData() override;

private:
    UInt64 m_BasePosition; // absolute position of the first byte still held
    dynamic_array<UInt8*> m_Blocks;
    dynamic_array<UInt8*> m_FreeBlocks;
    UInt64 m_BytesHeld;
    UInt64 m_BlockSize;
    Mutex m_Mutex;
    bool m_Blocking;
    std::counting_semaphore<> m_SpaceAvailable;
};
