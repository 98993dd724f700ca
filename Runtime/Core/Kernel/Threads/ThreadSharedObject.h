#pragma once
// Atomically reference-counted base of data shared between threads. The count starts at 1 (the
// creator's reference); the last Release runs the virtual destructor and frees the object under
// the label it was allocated with (ORVEX_NEW).

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <atomic>

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }

    // Drops one reference of the object; at zero destroys it and frees it under the label.
    static void Release(ThreadSharedObject* object, MemoryLabel label)
    {
        if (object != nullptr && object->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            ORVEX_DELETE(object, label);
    }

    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

protected:
    virtual ~ThreadSharedObject() = default;

private:
    template<typename T>
    friend void orvex_memory_detail::DeleteObject(T*, MemoryLabel);
    std::atomic<int> m_RefCount;
};
