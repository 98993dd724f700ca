#pragma once
// A double-ended queue of pointers that one thread owns and any thread may steal from.
//
// The owner pushes and pops at the bottom (last in, first out) with plain stores; only taking the
// last item needs a compare-and-swap, because a thief may want it too. Thieves take from the top
// (first in, first out) with one compare-and-swap each, so the owner works on what it made most
// recently (still in its cache) while others take its oldest work.
//
// The ring grows (doubles) when the owner pushes into a full one. A thief may still be reading an
// older ring, so rings are kept until the queue is destroyed.
//
//   owner:   queue.Push(item); ... void* item = queue.Pop();
//   others:  void* item = queue.Steal();

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <atomic>

class WorkStealingQueue
{
public:
    // capacity: the first ring's size, a power of two.
    explicit WorkStealingQueue(size_t capacity = 256);
    ~WorkStealingQueue();
    WorkStealingQueue(const WorkStealingQueue&) = delete;
    WorkStealingQueue& operator=(const WorkStealingQueue&) = delete;

    // Owner only. False (the item not queued) when a full ring could not grow.
    bool Push(void* item);
    // Owner only: the item pushed last that is still there; null when empty.
    void* Pop();
    // Owner only: the item Pop would return, left in place; null when empty. A thief may have
    // taken it meanwhile: only Pop tells.
    void* PeekBottom() const;

    // Any thread: the oldest item; null when empty or when another thread took it first.
    void* Steal();
    // Any thread: the item Steal would take now; null when empty. A hint: only Steal tells.
    void* PeekTop() const;
    // Any thread; a hint only while other threads push and take.
    bool IsEmpty() const;
    // Any thread: the top and bottom now, which tell whether anyone pushed or took since an
    // earlier look; a hint.
    SInt64 GetTop() const { return m_Top.load(std::memory_order_relaxed); }
    SInt64 GetBottom() const { return m_Bottom.load(std::memory_order_relaxed); }

private:
    struct Ring;
    Ring* Grow(Ring* ring, SInt64 top, SInt64 bottom);

    // Thieves change the top; the owner alone writes the line of the bottom, so that pushing
    // reads nothing the thieves write.
    alignas(64) std::atomic<SInt64> m_Top;
    alignas(64) std::atomic<SInt64> m_Bottom;
    std::atomic<Ring*> m_Ring;
    SInt64 m_TopSeen; // a top the owner read; never above the true top (owner only)
    Ring* m_Retired;  // rings replaced by bigger ones (owner only)
};
