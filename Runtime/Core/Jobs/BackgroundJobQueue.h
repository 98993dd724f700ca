#pragma once
// The background queue ("Background Workers"): one low-priority worker per CPU, named
// "BackgroundWorker", for long work that must not hold up the frame. It is created on first use
// (the player loop's first frame) and comes with completions that the main thread runs once per
// frame, in the order they were added. Player cleanup shuts it down; the runtime cleanup
// registry destroys the object.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

class JobQueue;

class BackgroundJobQueue
{
public:
    typedef void CompletionFunc(void* userData);

    BackgroundJobQueue();
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // Null after Cleanup.
    JobQueue* GetQueue() const { return m_Queue; }

    // Any thread: the main thread calls function(userData) at its next completion run.
    void AddMainThreadCompletion(CompletionFunc* function, void* userData);
    // Main thread, once per frame.
    void RunMainThreadCompletions();

    // Shuts the queue down and destroys it (player cleanup).
    void Cleanup();

private:
    struct Completion
    {
        CompletionFunc* function;
        void* userData;
    };

    JobQueue* m_Queue;
    Mutex m_Mutex;
    dynamic_array<Completion> m_Completions;
    bool m_Initialized;
};

// Creates the background queue on first use. Main thread only.
BackgroundJobQueue& GetBackgroundJobQueue();
