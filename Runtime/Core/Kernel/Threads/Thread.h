#pragma once
// The only way the engine starts a thread. A Thread is created idle; Run starts its entry
// function on a new thread, which ends when the entry returns; WaitForExit joins it and leaves
// the Thread idle and ready to run again. Entry functions poll IsQuitSignaled to honour a stop
// request. Owners call WaitForExit before they destroy a Thread.

#include <atomic>
#include <cstddef>
#include <pthread.h>

enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

class Thread
{
public:
    typedef void* EntryFunction(void* userData);

    Thread();
    // Joins a thread still started (after a quit request) rather than leave it running on freed memory.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(userData) on a new thread. A stack size of 0 takes the platform default. The
    // processor value is for processor affinity, which this platform leaves to the scheduler.
    // False (with an error logged) when the thread could not be created; the Thread stays idle.
    bool Run(EntryFunction* entry, void* userData, size_t stackSize = 0, int processor = -1);

    // Joins the thread (optionally asking it to quit first). Joining an idle Thread does nothing;
    // a thread that joins itself logs an error and does not block.
    void WaitForExit(bool signalQuit = false);

    void SignalQuit();
    bool IsQuitSignaled() const { return m_Quit.load(); }
    bool IsRunning() const { return m_Running.load(); }

    // One of ThreadPriority; applied at once to a running thread, else when it starts.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }

    // The name is not copied: it must outlive the thread (names are string literals). The
    // operating system keeps at most 15 characters of it; GetName returns it whole.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    // Sleeps the calling thread for the whole seconds and the fraction in whole microseconds.
    static void Sleep(double seconds);

    // The scheduler priority that an engine priority maps to, within the policy's range.
    static int MapPriority(int priority, int initialPriority, int minimumPriority, int maximumPriority);

    // Takes the message of a thread that could not be created in place of the logged error (null:
    // logged again). The player's start-up installs one that ends the start-up there, before the
    // engine goes on without the thread.
    typedef void CreationFailureHandler(const char* message);
    static void SetCreationFailureHandler(CreationFailureHandler* handler);

private:
    static void* ThreadStart(void* self);
    void ApplyPriority();

    pthread_t m_Thread;
    bool m_HasThread;
    int m_InitialPriority;

    void* m_UserData;
    EntryFunction* m_Entry;

    std::atomic<bool> m_Running;
    std::atomic<bool> m_Quit;
    int m_Priority;
    const char* m_Name;
};
