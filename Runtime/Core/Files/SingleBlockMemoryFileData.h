#pragma once
// An in-memory file storage of one contiguous block, possibly memory the caller owns.

#include "Runtime/Core/Files/MemoryFileData.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With data and size the storage refers to the caller's memory without owning it (adopt: it
    // takes the memory over and frees it under the label). With size alone it allocates size zeroed
    // bytes; otherwise it starts empty.
    SingleBlockMemoryFileData(MemoryLabel label, void* data, UInt64 size, bool adopt);

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    UInt64 Read(UInt64 position, UInt64 size, void* buffer) override;
    // Writes into memory the storage does not own are cut at its end; owned memory grows.
    UInt64 Write(UInt64 position, UInt64 size, const void* data) override;
    // New bytes read as zeros. Memory the storage does not own cannot grow: the length stops at its end.
    void SetLength(UInt64 length) override;
    UInt64 GetSize() override;

protected:
    ~SingleBlockMemoryFileData() override;

private:
    bool Reserve(UInt64 capacity);

    UInt8* m_Data;
    UInt64 m_Size;
    UInt64 m_Capacity;
    bool m_Owns;
    Mutex m_Mutex;
};
