#include "Runtime/Core/Files/Async/AsyncReadManager.h"

#include "Platform/Posix/Semaphore.h"
#include "Runtime/Core/Files/Async/AsyncReadCommand.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"

#include <atomic>

class AsyncReadManager
{
public:
    enum
    {
        kCachedFileCount = 5
    };

    // Starts the thread.
    AsyncReadManager();
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Marks the command pending and queues it. Fill the command first.
    void Request(AsyncReadCommand& command);
    // Returns once the command is no longer pending (at once when it is not).
    void WaitDone(AsyncReadCommand& command);
    // Queues a close of the path's cached file and waits for it: afterwards the manager no longer
    // holds that path open.
    void CloseFile(std::string_view path);

private:
    static void* ThreadEntry(void* self);
    void Serve(AsyncReadCommand& command);
    void Complete(AsyncReadCommand& command, int status);
    // The open file for the path, opened into the least recently used slot when not cached; null
    // (with an error logged) when it cannot be opened.
    File* GetCachedFile(const CoreString& path);
    void CloseCachedFile(int slot);

    dynamic_array<AsyncReadCommand*> m_Queue;
    Mutex m_Mutex; // guards m_Queue and every status change
    Thread m_Thread;
    Semaphore m_WakeSemaphore; // signalled once per queued request

    // The open-file cache. A slot with an empty path holds no file; stamps are values of
    // m_UseCounter at the slot's last use (0 when empty).
    File m_Files[kCachedFileCount];
    CoreString m_Paths[kCachedFileCount];
    UInt32 m_Stamps[kCachedFileCount];
    UInt32 m_UseCounter;
};

static std::atomic<AsyncReadManager*> s_AsyncReadManager{nullptr};

AsyncReadManager::AsyncReadManager() : m_Queue(kMemDynamicArray), m_Stamps{}, m_UseCounter(0)
{
    m_Queue.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&ThreadEntry, this);
}

AsyncReadManager::~AsyncReadManager()
{
    m_Thread.SignalQuit();
    m_WakeSemaphore.Signal();
    m_Thread.WaitForExit();

    // The thread is gone: requests it never took would keep their waiters asleep forever.
    {
        ScopedMutexLock lock(m_Mutex);
        for (AsyncReadCommand* command : m_Queue)
            Complete(*command, kAsyncReadFailed);
        m_Queue.clear();
    }
    for (int slot = 0; slot < kCachedFileCount; ++slot)
        CloseCachedFile(slot);
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        ScopedMutexLock lock(m_Mutex);
        // A thread that could not be started (already reported) would never serve the request.
        if (!m_Thread.IsRunning())
        {
            command.m_Status.store(kAsyncReadFailed, std::memory_order_release);
            return;
        }
        command.m_Status.store(kAsyncReadPending, std::memory_order_release);
        m_Queue.push_back(&command);
    }
    m_WakeSemaphore.Signal();
}

void AsyncReadManager::WaitDone(AsyncReadCommand& command)
{
    if (!command.IsPending())
        return;
    {
        ScopedMutexLock lock(m_Mutex);
        if (!command.IsPending())
            return;
        ++command.m_Waiters;
    }
    command.m_DoneSemaphore.WaitForSignal();
}

void AsyncReadManager::CloseFile(std::string_view path)
{
    AsyncReadCommand command;
    command.path.assign(path.data(), path.size());
    command.kind = kAsyncReadCloseFile;
    Request(command);
    WaitDone(command);
}

void AsyncReadManager::Complete(AsyncReadCommand& command, int status)
{
    ScopedMutexLock lock(m_Mutex);
    // Nothing of the command is touched after the status changes unless a waiter keeps it alive.
    int waiters = command.m_Waiters;
    command.m_Waiters = 0;
    command.m_Status.store(status, std::memory_order_release);
    for (int i = 0; i < waiters; ++i)
        command.m_DoneSemaphore.Signal();
}

void* AsyncReadManager::ThreadEntry(void* self)
{
    AsyncReadManager& manager = *static_cast<AsyncReadManager*>(self);
    dynamic_array<AsyncReadCommand*> taken(kMemFile);
    taken.reserve(16);
    while (!manager.m_Thread.IsQuitSignaled())
    {
        manager.m_WakeSemaphore.WaitForSignal();
        {
            ScopedMutexLock lock(manager.m_Mutex);
            taken.assign(manager.m_Queue.begin(), manager.m_Queue.end());
            manager.m_Queue.clear();
        }
        for (AsyncReadCommand* command : taken)
            manager.Serve(*command);
        taken.clear();
    }
    return nullptr;
}

void AsyncReadManager::Serve(AsyncReadCommand& command)
{
    switch (command.kind)
    {
        case kAsyncReadBytes:
        {
            File* file = GetCachedFile(command.path);
            if (file == nullptr)
            {
                Complete(command, kAsyncReadFailed);
                return;
            }
            UInt64 bytesRead = file->ReadAt(command.offset, command.buffer, command.size);
            Complete(command, bytesRead == command.size ? kAsyncReadDone : kAsyncReadFailed);
            return;
        }
        case kAsyncReadCloseFile:
            for (int slot = 0; slot < kCachedFileCount; ++slot)
            {
                if (!m_Paths[slot].empty() && m_Paths[slot] == command.path)
                    CloseCachedFile(slot);
            }
            Complete(command, kAsyncReadDone);
            return;
        case kAsyncReadCloseAllFiles:
            for (int slot = 0; slot < kCachedFileCount; ++slot)
                CloseCachedFile(slot);
            Complete(command, kAsyncReadDone);
            return;
        default: Complete(command, kAsyncReadFailed); return;
    }
}

File* AsyncReadManager::GetCachedFile(const CoreString& path)
{
    ++m_UseCounter;
    int leastRecent = 0;
    for (int slot = 0; slot < kCachedFileCount; ++slot)
    {
        // An empty path marks an empty slot; it never names a cached file.
        if (!m_Paths[slot].empty() && m_Paths[slot] == path)
        {
            m_Stamps[slot] = m_UseCounter;
            return &m_Files[slot];
        }
        if (m_Stamps[slot] < m_Stamps[leastRecent])
            leastRecent = slot;
    }

    CloseCachedFile(leastRecent);
    if (!m_Files[leastRecent].Open(path, kFilePermissionRead))
    {
        // The slot stays empty, so the next request for the path tries to open it again.
        ErrorString(FormatString("Could not open file %s for read", path.c_str()));
        return nullptr;
    }
    m_Paths[leastRecent] = path;
    m_Stamps[leastRecent] = m_UseCounter;
    return &m_Files[leastRecent];
}

void AsyncReadManager::CloseCachedFile(int slot)
{
    m_Files[slot].Close();
    m_Paths[slot].clear();
    m_Stamps[slot] = 0;
}

void CreateAsyncReadManager()
{
    if (s_AsyncReadManager.load() == nullptr)
        s_AsyncReadManager.store(ORVEX_NEW(AsyncReadManager, kMemNewDelete)());
}

void DestroyAsyncReadManager()
{
    AsyncReadManager* manager = s_AsyncReadManager.exchange(nullptr);
    ORVEX_DELETE(manager, kMemNewDelete);
}

AsyncReadManager* GetAsyncReadManager()
{
    return s_AsyncReadManager.load();
}

void AsyncReadManagerRequest(AsyncReadCommand& command)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
    {
        manager->Request(command);
        return;
    }
    ErrorString(
        FormatString("Could not read file %s: the asynchronous read manager does not exist.", command.path.c_str()));
    command.m_Status.store(kAsyncReadFailed, std::memory_order_release);
}

void AsyncReadManagerWaitDone(AsyncReadCommand& command)
{
    // Without a manager no command is pending: its destruction failed every unserved request.
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->WaitDone(command);
}

void AsyncReadManagerCloseFile(std::string_view path)
{
    // Without a manager no file is held open.
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->CloseFile(path);
}
