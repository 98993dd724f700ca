#pragma once
// The reference-counted cell that weak pointers share with their target: the target clears it
// when it goes away, and the last reference frees the cell (ThreadSharedObject::Release with the
// label it was made under).

#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"

#include <atomic>

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(void* target) : m_Target(target) {}

    // Null once the target went away.
    void* GetTarget() const { return m_Target.load(std::memory_order_acquire); }
    void ClearTarget() { m_Target.store(nullptr, std::memory_order_release); }

private:
    std::atomic<void*> m_Target;
};
