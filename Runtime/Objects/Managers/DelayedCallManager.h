#pragma once
// DelayedCallManager: runs a callback for an object at a later time. Script invokes, coroutine
// waits, a script's first Start, delayed destruction and the polling of web downloads go through
// it. A call is scheduled against a clock and tagged with a mode mask; the player loop runs the
// manager several times per frame, each time with another run mask, and a due call fires in the
// first run whose mask shares a bit with its mode:
//   GetDelayedCallManager().AddCall(&Poll, object->GetInstanceID(), 0.0F, request, -1.0F,
//                                   &ReleaseRequest, kDelayedCallFrame | kDelayedCallNextFrame);
//   GetDelayedCallManager().Update(kDelayedCallFrame);
//
// A call whose target object is gone is dropped at its time with only its cleanup run. Calls may
// be added and cancelled at any time, also from inside a firing callback: a call added during a
// run waits for the next run, and a cancelled call never fires, wherever the run stands. Of a call
// that does not repeat, exactly one of these happens: callback then cleanup, cleanup alone (gone
// target, cancelled), or at clear time callback then cleanup (kDelayedCallOnClear) or cleanup alone.
// Main thread only.

#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"

#include <set>

// The call itself: the live target object and the call's user data.
typedef void (*DelayedCallback)(Object* target, void* userData);
// Releases the user data when the call leaves the manager.
typedef void (*DelayedCallCleanup)(void* userData);
// Whether a call (by its user data) matches what the caller asks for.
typedef bool (*DelayedCallMatch)(void* callUserData, void* matchData);

// Mode bits of a call.
enum DelayedCallMode : int
{
    // Scheduled on the fixed clock; runs in the fixed-step runs (mask 1).
    kDelayedCallFixedStep = 1,
    // Scheduled on the frame clock (the earlier of the two with bit 1); runs after Update and after
    // LateUpdate (mask 2).
    kDelayedCallFrame = 2,
    // Runs once per frame before the fixed steps (mask 4).
    kDelayedCallOncePerFrame = 4,
    // Not before the next frame, also after every repeat; names no run.
    kDelayedCallNextFrame = 8,
    // Runs after a scene load (mask 16).
    kDelayedCallAfterSceneLoad = 16,
    // Runs at the end of the frame (mask 32).
    kDelayedCallEndOfFrame = 32,
    // Also fires when the manager is cleared.
    kDelayedCallOnClear = 64,
};

// One scheduled call.
struct DelayedCall
{
    // Seconds on the clock chosen at scheduling.
    double fireTime;
    // -1, or the frame number before which the call may not fire.
    int minimumFrame;
    // Seconds added to the fire time after each firing.
    float repeatRate;
    bool repeat;
    void* userData;
    DelayedCallback callback;
    DelayedCallCleanup cleanup;
    SInt32 target;
    int mode;
    // The manager's pass counter when the call was scheduled: a run skips the calls of its own pass.
    UInt32 passStamp;
};

// The call set's nodes come from one process-wide pool of fixed-size blocks, created on first use
// and destroyed at runtime cleanup.
namespace DelayedCallNodePool
{
void* Allocate(size_t size);
void Deallocate(void* node, size_t size);

template<typename T>
struct Allocator
{
    typedef T value_type;
    Allocator() = default;
    template<typename U>
    Allocator(const Allocator<U>&) noexcept
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(DelayedCallNodePool::Allocate(count * sizeof(T))); }
    void deallocate(T* node, size_t count) noexcept { DelayedCallNodePool::Deallocate(node, count * sizeof(T)); }
    template<typename U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};
} // namespace DelayedCallNodePool

class DelayedCallManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(DelayedCallManager))
    };

    explicit DelayedCallManager(MemoryLabel label);
    ~DelayedCallManager() override;

    // Clears the calls (ClearAll) before the manager goes.
    void PrepareForDestroy() override;

    // Schedules a call `delay` seconds from the time base: the fixed clock's time with mode bit 1,
    // the frame clock's with bit 2, the earlier of the two with both, else the active clock's
    // (from the time manager; 0 without one). A repeat rate other than 0 repeats the call. A
    // delay or repeat rate that is not a number is refused: an error is logged and the cleanup
    // runs at once. So is a call without a callback.
    void AddCall(DelayedCallback callback, SInt32 target, float delay, void* userData, float repeatRate,
                 DelayedCallCleanup cleanup, int mode);

    // Fires the due calls whose mode shares a bit with the mask, in fire-time order (equal times in
    // scheduling order). A repeating call is re-armed before its callback runs and fires again in
    // the same run when its next time is due too, unless mode bit 8 holds it to the next frame; a
    // re-armed call whose time did not move on (a repeat rate of 0 or less) waits for the next run.
    void Update(int mask);

    // Removes every call of the target with the callback for which the match function (when
    // given) answers true for (call's user data, match data), running each one's cleanup.
    void CancelCalls(SInt32 target, DelayedCallback callback, DelayedCallMatch match = nullptr,
                     void* matchData = nullptr);
    // Removes every call of the target whose callback is either one, running each one's cleanup.
    void CancelCallsForEither(SInt32 target, DelayedCallback first, DelayedCallback second);
    // Whether a call matches as for CancelCalls.
    bool HasDelayedCall(SInt32 target, DelayedCallback callback, DelayedCallMatch match = nullptr,
                        void* matchData = nullptr) const;

    // In fire-time order: the callback of every call with mode bit 64 whose target still exists,
    // then each call's cleanup; the manager is empty afterwards. Calls scheduled meanwhile are
    // cleaned up too.
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }

private:
    struct FireTimeOrder
    {
        bool operator()(const DelayedCall& a, const DelayedCall& b) const { return a.fireTime < b.fireTime; }
    };
    typedef std::multiset<DelayedCall, FireTimeOrder, DelayedCallNodePool::Allocator<DelayedCall>> CallSet;
    typedef CallSet::iterator CallIterator;

    void ClearCalls(bool fireOnClear);
    // Erases the call, first moving the run's cursor past it when it points there.
    void RemoveCall(CallIterator call);
    template<typename Predicate>
    void CancelWhere(Predicate matches);

    CallSet m_Calls;
    // Where the running Update continues.
    CallIterator m_NextCall;
    UInt32 m_PassCounter;
};

// The manager of manager-table slot 8; it must be loaded.
DelayedCallManager& GetDelayedCallManager();
// The same, or null before the managers are loaded.
DelayedCallManager* GetDelayedCallManagerIfExists();
