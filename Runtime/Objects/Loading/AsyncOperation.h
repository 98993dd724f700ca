#pragma once
// A reference-counted handle on work that completes later (a scene or asset load, an unload of
// unused assets, an asset-bundle load). Scripts ask it whether the work is done, how far it has
// come and what priority it has; one coroutine at a time may wait on it and is resumed when it
// completes.
//
// Every holder keeps one reference and releases it once: the creator, the preload manager's
// lists, a script wrapper, a waiting coroutine. The last Release deletes the operation on
// whichever thread releases last. Operations are created with ORVEX_NEW(..., kMemNewDelete):
//   MyOperation* operation = ORVEX_NEW(MyOperation, kMemNewDelete)(...);   // count 1
//   GetPreloadManager().AddToQueue(operation);                             // the queue retains
//   operation->Release();                                                  // the creator lets go

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <atomic>

class Object;

class AsyncOperation
{
public:
    // Resumes the waiter on behalf of its target object; the cleanup lets go of the waiter.
    typedef void (*CoroutineCallback)(Object* target, void* userData);
    typedef void (*CoroutineCleanup)(void* userData);

    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // Atomic with a full barrier. The release that brings the count to 0 deletes the operation.
    void Retain();
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(); }

    virtual bool IsDone() const = 0;
    // From 0 to 1.
    virtual float GetProgress() const = 0;
    // The base has no priority (0) and always allows scene activation; it ignores both setters.
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    // The waiter: main thread only. The target is kept as its instance ID (0 for none); all four
    // empty clears the waiter.
    void SetCoroutineCallback(CoroutineCallback callback, Object* target, void* userData, CoroutineCleanup cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }

    // Run once the operation has completed: calls the callback when the target still resolves to
    // a live object, then the cleanup (whether or not the target lived), then clears the waiter.
    // Without a waiter nothing happens.
    void InvokeCoroutine();
    // For an operation dropped unfinished: the cleanup without the callback, then clears the waiter.
    void CleanupCoroutine();

protected:
    AsyncOperation();
    virtual ~AsyncOperation();

private:
    friend void orvex_memory_detail::DeleteObject<AsyncOperation>(AsyncOperation*, MemoryLabel);

    void ClearCoroutine();

    std::atomic<SInt32> m_ReferenceCount;
    CoroutineCallback m_CoroutineCallback;
    CoroutineCleanup m_CoroutineCleanup;
    void* m_CoroutineUserData;
    SInt32 m_CoroutineTarget;
};
