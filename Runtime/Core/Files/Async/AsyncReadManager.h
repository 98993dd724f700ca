#pragma once
// Reads byte ranges of files on its own thread, "AsyncReadManager", so that callers overlap file
// reading with other work. Requests are served strictly in the order they were queued, one at a
// time; the thread keeps the five most recently used files open between requests.
//
//   AsyncReadCommand command;
//   command.path = "mem:/data"; command.buffer = bytes; command.size = 256; command.offset = 1024;
//   AsyncReadManagerRequest(command);
//   ...                                       // other work
//   AsyncReadManagerWaitDone(command);        // command.GetStatus(): kAsyncReadDone or kAsyncReadFailed
//
// Any thread may queue and wait. Only the manager's thread touches the open files.

#include "Platform/Posix/Semaphore.h"
#include "Runtime/Core/Containers/CoreString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

#include <string_view>

class AsyncReadCommand;

class AsyncReadManager
{
public:
    enum { kCachedFileCount = 5 };

    // Starts the thread.
    AsyncReadManager();
    // Stops the thread after the requests it has already taken; requests still queued fail
    // (kAsyncReadFailed). Closes every cached file.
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

// The process's manager: engine start-up creates it, the persistent manager's clean-up destroys it.
// Creating it while it exists does nothing.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
// Null outside its lifetime.
AsyncReadManager* GetAsyncReadManager();

// The process manager's operations. A request made while no manager exists fails at once
// (kAsyncReadFailed) with an error logged.
void AsyncReadManagerRequest(AsyncReadCommand& command);
void AsyncReadManagerWaitDone(AsyncReadCommand& command);
void AsyncReadManagerCloseFile(std::string_view path);
