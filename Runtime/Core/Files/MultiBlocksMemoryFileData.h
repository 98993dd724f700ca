#pragma once
// The default in-memory file storage: a table of fixed-size blocks. Written data never moves;
// blocks that were never written stay unallocated and read as zeros.

#include "Runtime/Core/Files/MemoryFileData.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    explicit MultiBlocksMemoryFileData(MemoryLabel label, UInt64 blockSize = 8192);

    // Data larger than one block is copied into a buffer that UnlockData frees.
    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    UInt64 Read(UInt64 position, UInt64 size, void* buffer) override;
    UInt64 Write(UInt64 position, UInt64 size, const void* data) override;
    // Blocks beyond the length are freed; bytes past the length in the last kept block are zeroed,
    // so that growing the file again shows zeros, never old bytes.
    void SetLength(UInt64 length) override;
    UInt64 GetSize() override;

protected:
    ~MultiBlocksMemoryFileData() override;

private:
    UInt8* BlockForWriting(size_t index);

    UInt64 m_BlockSize;
    dynamic_array<UInt8*> m_Blocks;
    UInt64 m_Size;
    Mutex m_Mutex;
    void* m_LockedCopy;
};
