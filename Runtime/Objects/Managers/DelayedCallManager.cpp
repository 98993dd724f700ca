/*
 * Keeps the scheduled calls in a set ordered by fire time and runs the due ones from its front.
 * During a run m_NextCall names the entry to visit next, and single calls are erased through
 * RemoveCall, so the cursor never points at an erased one. Firing, cancelling and clearing all
 * take a call out of the set before its callback or cleanup runs, which lets that code add and
 * cancel calls itself. Pass stamps keep calls added during a run out of that run.
 */
#include "Runtime/Objects/Managers/DelayedCallManager.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/PoolAllocator.h"
#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"
#include "Runtime/Objects/Managers/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

ORVEX_IMPLEMENT_CLASS(DelayedCallManager, DelayedCallManager, nullptr, nullptr, nullptr)

namespace DelayedCallNodePool
{
// A tree node holds a call and three links and a colour; larger requests go to the heap.
constexpr size_t kBlockSize = 128;

struct Pool
{
    PoolAllocator blocks{false, "mempoolalloc", kBlockSize, 32 * 1024, kMemPoolAlloc};
};

RuntimeStatic<Pool> s_Pool("DelayedCallNodePool", "DelayedCall", kMemPoolAlloc, kRuntimeStaticCreateOnFirstUse);

void* Allocate(size_t size)
{
    if (size <= kBlockSize)
        return s_Pool.Get().blocks.Allocate(size);
    return ORVEX_MALLOC(kMemPoolAlloc, size);
}

// The size alone tells where a node came from, so this test must mirror the one in Allocate: 128
// bytes belong to the pool, 129 to the heap. GetIfExists keeps a late release from creating the
// pool anew.
void Deallocate(void* node, size_t size)
{
    if (size > kBlockSize)
        ORVEX_FREE(kMemPoolAlloc, node);
    else if (Pool* pool = s_Pool.GetIfExists())
        pool->blocks.Deallocate(node);
}
} // namespace DelayedCallNodePool

// m_NextCall is initialized from m_Calls, so the set has to stay declared before it.
DelayedCallManager::DelayedCallManager(MemoryLabel label)
    : GlobalGameManager(label), m_NextCall(m_Calls.end()), m_PassCounter(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    // The pre-destroy step fired and cleaned up the calls; whatever came after is only cleaned up.
    ClearCalls(false);
}

void DelayedCallManager::PrepareForDestroy()
{
    ClearAll();
    Super::PrepareForDestroy();
}

void DelayedCallManager::AddCall(DelayedCallback callback, SInt32 target, float delay, void* userData, float repeatRate,
                                 DelayedCallCleanup cleanup, int mode)
{
    // A time that is not a number has no place in the fire-time order.
    if (callback == nullptr || std::isnan(delay) || std::isnan(repeatRate))
    {
        ErrorString("A delayed call without a callback, or with a delay or repeat rate that is not a number, was not "
                    "scheduled.");
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }

    double base = 0.0;
    int frameCount = 0;
    if (const TimeManager* time = GetTimeManagerIfExists())
    {
        const int clocks = mode & (kDelayedCallFixedStep | kDelayedCallFrame);
        if (clocks == (kDelayedCallFixedStep | kDelayedCallFrame))
            base = std::min(time->GetFixedTime().time, time->GetDynamicTime().time);
        else if (clocks == kDelayedCallFixedStep)
            base = time->GetFixedTime().time;
        else if (clocks == kDelayedCallFrame)
            base = time->GetDynamicTime().time;
        else
            base = time->GetCurTime();
        frameCount = time->GetFrameCount();
    }

    DelayedCall call;
    // Added in double: near 100000 seconds a float moves in steps of 1/128 second, which would
    // blur short delays.
    call.fireTime = double(delay) + base;
    // Scheduled in frame 10 with the next-frame bit, the call gets 11 and the runs of frame 10
    // pass over it.
    call.minimumFrame = (mode & kDelayedCallNextFrame) != 0 ? frameCount + 1 : -1;
    call.repeatRate = repeatRate;
    // A negative rate repeats as well; such a call fires at most once per run.
    call.repeat = repeatRate != 0.0F;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.target = target;
    call.mode = mode;
    // Inside a run this is the run's own number, so that run skips the call. Outside one, the next
    // Update raises the counter first and the call may fire.
    call.passStamp = m_PassCounter;
    // A multiset inserts behind its equals, which keeps calls with the same time in scheduling
    // order.
    m_Calls.insert(call);
}

void DelayedCallManager::RemoveCall(CallIterator call)
{
    // The step has to come before the erase, which invalidates iterators to the erased entry only.
    if (call == m_NextCall)
        ++m_NextCall;
    m_Calls.erase(call);
}

void DelayedCallManager::Update(int mask)
{
    double now = 0.0;
    int frame = 0;
    if (const TimeManager* time = GetTimeManagerIfExists())
    {
        now = time->GetCurTime();
        frame = time->GetFrameCount();
    }
    const UInt32 pass = ++m_PassCounter;

    m_NextCall = m_Calls.begin();
    // The set is sorted, so the first call that is not yet due ends the run; a fire time equal to
    // now is due.
    while (m_NextCall != m_Calls.end() && !(m_NextCall->fireTime > now))
    {
        const CallIterator call = m_NextCall;
        ++m_NextCall;
        // A call passed over stays in the set with its time unchanged, for a later run to pick up.
        if ((call->mode & mask) == 0 || call->passStamp == pass || call->minimumFrame > frame)
            continue;

        Object* target = Object::IDToPointer(call->target);
        if (target == nullptr)
        {
            // Copied out first, because RemoveCall frees the node that call points to.
            const DelayedCallCleanup cleanup = call->cleanup;
            void* const userData = call->userData;
            RemoveCall(call);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else if (call->repeat)
        {
            DelayedCall next = *call;
            // Counted from the planned time, not from now, so late runs catch up: with fire time
            // 1.0, rate 0.5 and now at 2.2, the call fires for 1.0, 1.5 and 2.0 and then waits at
            // 2.5.
            next.fireTime += double(next.repeatRate);
            if ((next.mode & kDelayedCallNextFrame) != 0)
                next.minimumFrame = frame + 1;
            // A time that did not move on would be due again at once, for ever: it waits for the
            // next run instead.
            if (!(next.fireTime > call->fireTime))
                next.passStamp = pass;
            RemoveCall(call);
            const CallIterator rearmed = m_Calls.insert(next);
            // Landing before the run's cursor, the re-armed call comes up again in this run.
            if (std::next(rearmed) == m_NextCall)
                m_NextCall = rearmed;
            // Works on the local copy, since the callback may cancel this very call. No cleanup
            // follows: the user data still belongs to the re-armed call.
            next.callback(target, next.userData);
        }
        else
        {
            const DelayedCall fired = *call;
            RemoveCall(call);
            fired.callback(target, fired.userData);
            if (fired.cleanup != nullptr)
                fired.cleanup(fired.userData);
        }
    }
    // Between runs the cursor rests at the end, where it matches no call that is removed.
    m_NextCall = m_Calls.end();
}

template<typename Predicate>
void DelayedCallManager::CancelWhere(Predicate matches)
{
    // Every match leaves the set before any cleanup runs: a cleanup may cancel calls itself.
    dynamic_array<std::pair<DelayedCallCleanup, void*>> cleanups(kMemTempAlloc);
    for (CallIterator call = m_Calls.begin(); call != m_Calls.end();)
    {
        const CallIterator current = call++;
        // The predicate runs in the middle of the walk, so a match function must not cancel calls.
        if (!matches(*current))
            continue;
        if (current->cleanup != nullptr)
            cleanups.emplace_back(current->cleanup, current->userData);
        RemoveCall(current);
    }
    for (const auto& [cleanup, userData] : cleanups)
        cleanup(userData);
}

void DelayedCallManager::CancelCalls(SInt32 target, DelayedCallback callback, DelayedCallMatch match, void* matchData)
{
    CancelWhere([&](const DelayedCall& call) {
        return call.target == target && call.callback == callback &&
               (match == nullptr || match(call.userData, matchData));
    });
}

void DelayedCallManager::CancelCallsForEither(SInt32 target, DelayedCallback first, DelayedCallback second)
{
    CancelWhere([&](const DelayedCall& call) {
        return call.target == target && (call.callback == first || call.callback == second);
    });
}

bool DelayedCallManager::HasDelayedCall(SInt32 target, DelayedCallback callback, DelayedCallMatch match,
                                        void* matchData) const
{
    return std::any_of(m_Calls.begin(), m_Calls.end(), [&](const DelayedCall& call) {
        return call.target == target && call.callback == callback &&
               (match == nullptr || match(call.userData, matchData));
    });
}

void DelayedCallManager::ClearAll()
{
    ClearCalls(true);
}

void DelayedCallManager::ClearCalls(bool fireOnClear)
{
    while (!m_Calls.empty())
    {
        // Callbacks and cleanups may schedule or cancel calls: they see an empty set, and what
        // they schedule is cleaned up (never fired) in the next round.
        CallSet calls;
        calls.swap(m_Calls);
        // After the swap the old cursor would point into the local set. Placed at the end, it also
        // stops an Update whose callback cleared the manager, unless that callback's run re-arms
        // nothing further.
        m_NextCall = m_Calls.end();
        for (const DelayedCall& call : calls)
        {
            if (fireOnClear && (call.mode & kDelayedCallOnClear) != 0)
            {
                if (Object* target = Object::IDToPointer(call.target))
                    call.callback(target, call.userData);
            }
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        fireOnClear = false;
    }
}

DelayedCallManager& GetDelayedCallManager()
{
    return *static_cast<DelayedCallManager*>(GetManagerFromTable(DelayedCallManager::kManagerTableSlot));
}

DelayedCallManager* GetDelayedCallManagerIfExists()
{
    return static_cast<DelayedCallManager*>(PeekManagerTable(DelayedCallManager::kManagerTableSlot));
}
