#include "Runtime/Core/Kernel/Threads/WorkStealingQueue.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <new>

// Item i lives at items[i & mask]. Top and bottom only grow (the owner's pop lowers the bottom
// for a moment and puts it back when it loses the last item).
//
// The owner's pop and a thief's steal order their accesses of top and bottom with sequentially
// consistent operations: the owner lowers the bottom before it reads the top, a thief reads the
// top before the bottom, so they cannot both miss each other and take one item twice; when only
// one item is left both go for it with a compare-and-swap of the top.
struct WorkStealingQueue::Ring
{
    SInt64 mask;
    Ring* retired;
    std::atomic<void*> items[1];

    static Ring* Create(SInt64 capacity)
    {
        const size_t bytes = sizeof(Ring) + sizeof(std::atomic<void*>) * size_t(capacity - 1);
        void* memory = ORVEX_MALLOC_NULL(kMemThread, bytes);
        if (memory == nullptr)
            return nullptr;
        Ring* ring = new (memory) Ring();
        ring->mask = capacity - 1;
        ring->retired = nullptr;
        for (SInt64 i = 1; i < capacity; ++i)
            new (&ring->items[i]) std::atomic<void*>(nullptr);
        return ring;
    }

    static void Destroy(Ring* ring) { ORVEX_FREE(kMemThread, ring); }

    void* Get(SInt64 index) const { return items[index & mask].load(std::memory_order_relaxed); }
    void Put(SInt64 index, void* item) { items[index & mask].store(item, std::memory_order_relaxed); }
};

WorkStealingQueue::WorkStealingQueue(size_t capacity)
    : m_Top(0), m_Bottom(0), m_Ring(nullptr), m_TopSeen(0), m_Retired(nullptr)
{
    size_t size = 2;
    while (size < capacity)
        size *= 2;
    // Without a first ring every push fails and the owner's callers take their other path.
    m_Ring.store(Ring::Create(SInt64(size)), std::memory_order_relaxed);
}

WorkStealingQueue::~WorkStealingQueue()
{
    if (Ring* ring = m_Ring.load(std::memory_order_relaxed))
        Ring::Destroy(ring);
    while (m_Retired != nullptr)
    {
        Ring* next = m_Retired->retired;
        Ring::Destroy(m_Retired);
        m_Retired = next;
    }
}

WorkStealingQueue::Ring* WorkStealingQueue::Grow(Ring* ring, SInt64 top, SInt64 bottom)
{
    Ring* bigger = Ring::Create(2 * (ring->mask + 1));
    if (bigger == nullptr)
        return nullptr;
    for (SInt64 i = top; i < bottom; ++i)
        bigger->Put(i, ring->Get(i));
    ring->retired = m_Retired;
    m_Retired = ring;
    m_Ring.store(bigger, std::memory_order_release);
    return bigger;
}

bool WorkStealingQueue::Push(void* item)
{
    const SInt64 bottom = m_Bottom.load(std::memory_order_relaxed);
    Ring* ring = m_Ring.load(std::memory_order_relaxed);
    if (ORVEX_UNLIKELY(ring == nullptr))
        return false;
    if (ORVEX_UNLIKELY(bottom - m_TopSeen > ring->mask))
    {
        // Full as far as the owner knows: look at the true top (the slot to reuse was read by
        // the thief that moved the top past it), grow when it is full indeed.
        m_TopSeen = m_Top.load(std::memory_order_acquire);
        if (bottom - m_TopSeen > ring->mask && (ring = Grow(ring, m_TopSeen, bottom)) == nullptr)
            return false;
    }
    ring->Put(bottom, item);
    // Publishes the item (and a new ring) to the thieves that read this bottom.
    m_Bottom.store(bottom + 1, std::memory_order_release);
    return true;
}

void* WorkStealingQueue::Pop()
{
    const SInt64 bottom = m_Bottom.load(std::memory_order_relaxed) - 1;
    // The top only grows: below a top once seen the queue is empty, known without a locked
    // instruction or a look at the thieves' line.
    if (bottom < m_TopSeen)
        return nullptr;
    Ring* ring = m_Ring.load(std::memory_order_relaxed);
    m_Bottom.store(bottom, std::memory_order_seq_cst);
    SInt64 top = m_Top.load(std::memory_order_seq_cst);
    m_TopSeen = top;
    if (top > bottom)
    {
        // A thief took the last item meanwhile.
        m_Bottom.store(bottom + 1, std::memory_order_relaxed);
        return nullptr;
    }
    void* item = ring->Get(bottom);
    if (top == bottom)
    {
        // The last item: whoever moves the top past it has it.
        if (!m_Top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
            item = nullptr;
        m_Bottom.store(bottom + 1, std::memory_order_relaxed);
    }
    return item;
}

void* WorkStealingQueue::PeekBottom() const
{
    const SInt64 bottom = m_Bottom.load(std::memory_order_relaxed) - 1;
    if (bottom < m_TopSeen)
        return nullptr;
    return m_Ring.load(std::memory_order_relaxed)->Get(bottom);
}

void* WorkStealingQueue::Steal()
{
    SInt64 top = m_Top.load(std::memory_order_seq_cst);
    const SInt64 bottom = m_Bottom.load(std::memory_order_seq_cst);
    if (top >= bottom)
        return nullptr;
    // Read before the claim: once the top moves on, the owner may reuse the slot.
    void* item = m_Ring.load(std::memory_order_acquire)->Get(top);
    if (!m_Top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
        return nullptr;
    return item;
}

void* WorkStealingQueue::PeekTop() const
{
    const SInt64 top = m_Top.load(std::memory_order_acquire);
    if (top >= m_Bottom.load(std::memory_order_acquire))
        return nullptr;
    return m_Ring.load(std::memory_order_acquire)->Get(top);
}

bool WorkStealingQueue::IsEmpty() const
{
    return m_Top.load(std::memory_order_relaxed) >= m_Bottom.load(std::memory_order_relaxed);
}
