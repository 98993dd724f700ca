#pragma once
// The bytes of an in-memory file. Storages are shared by reference count: the file system node and
// every open MemoryFile hold one, so an open file keeps its bytes while its node is replaced or
// removed. Every operation is safe from any thread.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"

class MemoryFileData : public ThreadSharedObject
{
public:
    // label: the label the storage is allocated under, which its blocks use as well.
    explicit MemoryFileData(MemoryLabel label) : m_Label(label) {}

    MemoryLabel GetLabel() const { return m_Label; }

    // Drops one reference; the last one destroys the storage.
    void ReleaseReference() { ThreadSharedObject::Release(this, m_Label); }

    // Locks the storage and hands out one contiguous view of its whole content (null when empty).
    // When it answers true, UnlockData must follow with the same pointer; false means the content
    // cannot be viewed in one piece.
    virtual bool LockData(void** data) = 0;
    virtual void UnlockData(void* data) = 0;
    // Bytes read; nothing at or beyond the end.
    virtual UInt64 Read(UInt64 position, UInt64 size, void* buffer) = 0;
    // Bytes written.
    virtual UInt64 Write(UInt64 position, UInt64 size, const void* data) = 0;
    virtual void SetLength(UInt64 length) = 0;
    virtual UInt64 GetSize() = 0;

private:
    MemoryLabel m_Label;
};
