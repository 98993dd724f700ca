#pragma once
// One request to the asynchronous read manager. The caller owns it, fills path, buffer, size,
// offset and kind, queues it (AsyncReadManagerRequest) and keeps it, its path and its buffer alive
// until its status has left kAsyncReadPending. A completed request may be queued again.

#include "Platform/Posix/Semaphore.h"
#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"

#include <atomic>

enum AsyncReadStatus
{
    kAsyncReadDone = 0,
    kAsyncReadPending = 1, // queued or being served
    kAsyncReadFailed = 2,
    kAsyncReadIdle = 3, // never queued
};

enum AsyncReadKind
{
    kAsyncReadBytes = 0,
    kAsyncReadCloseFile = 1,     // the manager stops holding the file of this path open
    kAsyncReadCloseAllFiles = 2, // the manager closes every file it holds open
};

class AsyncReadCommand
{
public:
    AsyncReadCommand() = default;
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    // One of AsyncReadStatus. Read by the caller without a lock; the manager changes it under its
    // mutex.
    int GetStatus() const { return m_Status.load(std::memory_order_acquire); }
    bool IsPending() const { return GetStatus() == kAsyncReadPending; }
    // For owners that serve a request themselves while no manager runs (tools reading files
    // without the engine's threads): records the outcome as the manager would.
    void CompleteInPlace(bool succeeded)
    {
        m_Status.store(succeeded ? kAsyncReadDone : kAsyncReadFailed, std::memory_order_release);
    }

    CoreString path;
    void* buffer = nullptr;
    size_t size = 0;   // bytes to read
    UInt64 offset = 0; // file position of the first byte
    int kind = kAsyncReadBytes;
    void* userData = nullptr; // kept for the caller

private:
    friend class AsyncReadManager;
    friend void AsyncReadManagerRequest(AsyncReadCommand& command);

    std::atomic<int> m_Status{kAsyncReadIdle};
    // Threads sleeping on m_DoneSemaphore, guarded by the manager's mutex. Completion signals each
    // of them and resets the count, so a waiter touches nothing of the command once woken.
    int m_Waiters = 0;
    Semaphore m_DoneSemaphore;
};
