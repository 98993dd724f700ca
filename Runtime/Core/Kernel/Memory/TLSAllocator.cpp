/*
 * Routes allocation calls to the calling thread's own stack allocator, found through a
 * thread-local slot and therefore without a lock. ThreadInitialize registers a thread's stack and
 * ThreadCleanup destroys it, both on the thread concerned; a thread with no stack gets null, false
 * or 0 as its answer. Beside the slots, a table of registered stacks under a mutex lets any thread
 * sum the statistics.
 */
#include "Runtime/Core/Kernel/Memory/TLSAllocator.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"
#include "Runtime/Core/Kernel/Memory/StackAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// The engine keeps one instance; tests make a few more for memory managers of their own, so each
// instance has its own per-thread slot.
const int kMaxTLSAllocatorInstances = 4;
// Null when a thread starts, which is how a thread that never ran ThreadInitialize is recognised.
// Instances share the array and are told apart by m_SlotIndex.
thread_local void* t_TLSAllocatorSlots[kMaxTLSAllocatorInstances];
// Bit n is set while an instance holds slot n.
std::atomic<UInt32> s_TLSAllocatorUsedSlots{0};

// Takes the lowest clear bit. With slots 0 and 2 held the mask is 5, so the search stops at slot 1
// and 7 is stored.
int ClaimTLSAllocatorSlot(bool& anotherExists)
{
    UInt32 used = s_TLSAllocatorUsedSlots.load();
    for (;;)
    {
        int slot = 0;
        while (slot < kMaxTLSAllocatorInstances && (used & (1u << slot)) != 0)
            ++slot;
        if (slot == kMaxTLSAllocatorInstances)
        {
            MemoryPrintConsole("Too many TLS allocator instances.\n");
            std::abort();
        }
        // A failed exchange loads the current mask into used, so the search has to start over: the
        // slot just found may be taken by now.
        if (s_TLSAllocatorUsedSlots.compare_exchange_weak(used, used | (1u << slot)))
        {
            // After a successful exchange used still holds the mask from before this claim.
            anotherExists = used != 0;
            return slot;
        }
    }
}
} // namespace

template<class ThreadAllocator>
TLSAllocator<ThreadAllocator>::TLSAllocator(const char* name, MemoryManager& manager)
    : BaseAllocator(name), m_ThreadTable(), m_Manager(manager)
{
    bool anotherExists;
    m_SlotIndex = ClaimTLSAllocatorSlot(anotherExists);
    if (anotherExists)
        MemoryLogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", kError);
}

// Threads must have run ThreadCleanup by now. Their thread-local pointers are not cleared here,
// and a later instance given the same slot would find them.
template<class ThreadAllocator>
TLSAllocator<ThreadAllocator>::~TLSAllocator()
{
    s_TLSAllocatorUsedSlots.fetch_and(~(1u << m_SlotIndex));
}

template<class ThreadAllocator>
ThreadAllocator* TLSAllocator<ThreadAllocator>::GetCurrentThreadAllocator()
{
    return static_cast<ThreadAllocator*>(t_TLSAllocatorSlots[m_SlotIndex]);
}

// Null can mean that the thread has no stack, not only that memory ran out.
template<class ThreadAllocator>
void* TLSAllocator<ThreadAllocator>::Allocate(size_t size, size_t alignment)
{
    ThreadAllocator* stack = GetCurrentThreadAllocator();
    return stack != nullptr ? stack->Allocate(size, alignment) : nullptr;
}

template<class ThreadAllocator>
void* TLSAllocator<ThreadAllocator>::Reallocate(void* block, size_t size, size_t alignment)
{
    ThreadAllocator* stack = GetCurrentThreadAllocator();
    return stack != nullptr ? stack->Reallocate(block, size, alignment) : nullptr;
}

template<class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::Deallocate(void* block)
{
    if (ThreadAllocator* stack = GetCurrentThreadAllocator())
        stack->Deallocate(block);
}

// Asks the calling thread's stack alone, so a block lying on another thread's stack has to be
// freed by that thread.
template<class ThreadAllocator>
bool TLSAllocator<ThreadAllocator>::TryDeallocate(void* block)
{
    ThreadAllocator* stack = GetCurrentThreadAllocator();
    return stack != nullptr && stack->TryDeallocate(block);
}

template<class ThreadAllocator>
bool TLSAllocator<ThreadAllocator>::Contains(const void* pointer)
{
    ThreadAllocator* stack = GetCurrentThreadAllocator();
    return stack != nullptr && stack->Contains(pointer);
}

template<class ThreadAllocator>
size_t TLSAllocator<ThreadAllocator>::GetPtrSize(const void* block)
{
    ThreadAllocator* stack = GetCurrentThreadAllocator();
    return stack != nullptr ? stack->GetPtrSize(block) : 0;
}

template<class ThreadAllocator>
bool TLSAllocator<ThreadAllocator>::IsAssigned()
{
    return GetCurrentThreadAllocator() != nullptr;
}

// Reaches the calling thread's stack only; every thread has to call it for its own stack to grow.
template<class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::FrameMaintenance(bool cleanup)
{
    if (ThreadAllocator* stack = GetCurrentThreadAllocator())
        stack->FrameMaintenance(cleanup);
}

// The lock keeps the stacks alive while they are read, as ThreadCleanup removes an entry under the
// same mutex before destroying the stack. Owners go on allocating meanwhile, so the sum is no
// snapshot of a single moment.
template<class ThreadAllocator>
template<class Statistic>
size_t TLSAllocator<ThreadAllocator>::SumOverThreads(Statistic statistic)
{
    ScopedMutexLock lock(m_TableMutex);
    size_t sum = 0;
    for (ThreadAllocator* stack : m_ThreadTable)
        if (stack != nullptr)
            sum += (stack->*statistic)();
    return sum;
}

template<class ThreadAllocator>
size_t TLSAllocator<ThreadAllocator>::GetAllocatedMemorySize()
{
    return SumOverThreads(&ThreadAllocator::GetAllocatedMemorySize);
}

template<class ThreadAllocator>
size_t TLSAllocator<ThreadAllocator>::GetReservedMemorySize()
{
    return SumOverThreads(&ThreadAllocator::GetReservedMemorySize);
}

template<class ThreadAllocator>
size_t TLSAllocator<ThreadAllocator>::GetBookKeepingMemorySize()
{
    return SumOverThreads(&ThreadAllocator::GetBookKeepingMemorySize);
}

// Must run on the thread that will use the stack, because it fills that thread's slot. The cast is
// unchecked: the argument has to be a ThreadAllocator, placed in memory from the manager's
// kMemManager label, since ThreadCleanup returns it there.
template<class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::ThreadInitialize(BaseAllocator* threadAllocator)
{
    ThreadAllocator* stack = static_cast<ThreadAllocator*>(threadAllocator);
    t_TLSAllocatorSlots[m_SlotIndex] = stack;
    ScopedMutexLock lock(m_TableMutex);
    for (ThreadAllocator*& entry : m_ThreadTable)
    {
        if (entry == nullptr)
        {
            entry = stack;
            // One entry per stack, or the sums would count it several times.
            break;
        }
    }
}

template<class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::ThreadCleanup()
{
    ThreadAllocator* stack = GetCurrentThreadAllocator();
    if (stack == nullptr)
        return;
    // From here on the thread's calls find no stack, so none can reach the object being torn down.
    // A second ThreadCleanup returns early.
    t_TLSAllocatorSlots[m_SlotIndex] = nullptr;
    {
        ScopedMutexLock lock(m_TableMutex);
        for (ThreadAllocator*& entry : m_ThreadTable)
            if (entry == stack)
                entry = nullptr;
    }
    // The destructor releases the stack's system block; the memory of the object itself is a
    // separate allocation and goes back to the manager afterwards.
    stack->~ThreadAllocator();
    m_Manager.Deallocate(stack, kMemManager);
}

// The member definitions live in this source file, so another ThreadAllocator type needs its own
// instantiation here to link.
template class TLSAllocator<StackAllocator>;
