/*
 * Wraps one pthread at a time. Run stores the entry, its data and the flags, creates the thread
 * and keeps its handle; ThreadStart sets up memory and name, calls the entry and clears the
 * running flag; WaitForExit gives the handle up by a join or a detach. m_HasThread tells whether a
 * handle is still held, m_Running whether the entry is still at work, so a finished thread that
 * was not joined has the first without the second.
 */
#include "Runtime/Core/Kernel/Threads/Thread.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sched.h>

namespace
{
// Linux refuses thread names longer than 15 characters; the engine keeps the whole name itself.
void SetCurrentThreadName(const char* name)
{
    char shortName[16];
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    // strncpy adds no terminator when the name has 15 characters or more.
    shortName[sizeof(shortName) - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

const char* NameForLog(const char* name)
{
    // A Thread has no name until SetName, and %s needs a string.
    return name != nullptr ? name : "";
}

std::atomic<Thread::CreationFailureHandler*> s_CreationFailureHandler{nullptr};
}

void Thread::SetCreationFailureHandler(CreationFailureHandler* handler)
{
    s_CreationFailureHandler.store(handler);
}

Thread::Thread()
    : m_Thread(), m_HasThread(false), m_InitialPriority(0), m_UserData(nullptr), m_Entry(nullptr), m_Running(false),
      m_Quit(false), m_Priority(kNormalPriority), m_Name(nullptr)
{
}

Thread::~Thread()
{
    if (m_HasThread)
        WaitForExit(true);
}

bool Thread::Run(EntryFunction* entry, void* userData, size_t stackSize, int)
{
    if (m_HasThread)
    {
        ErrorString(FormatString("Thread '%s' was started again before it was joined.", NameForLog(m_Name)));
        return false;
    }
    m_Quit.store(false);
    m_Entry = entry;
    m_UserData = userData;
    // Set before the thread exists: a short entry could otherwise clear the flag first and have it
    // set again here for good.
    m_Running.store(true);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    int result = pthread_create(&thread, &attributes, ThreadStart, this);
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        const std::string message = FormatString("Could not create thread '%s': error %d.", NameForLog(m_Name), result);
        // Loaded once, so that the handler tested is the one called even if another thread
        // replaces it meanwhile.
        if (CreationFailureHandler* handler = s_CreationFailureHandler.load())
            handler(message.c_str());
        else
            ErrorString(message);
        m_Running.store(false);
        m_HasThread = false;
        return false;
    }
    m_Thread = thread;
    m_HasThread = true;

    int policy = 0;
    sched_param parameters = {};
    pthread_getschedparam(m_Thread, &policy, &parameters);
    // The priority the system gave the new thread is what kNormalPriority maps to, so a normal
    // thread needs no further call.
    m_InitialPriority = parameters.sched_priority;
    if (m_Priority != kNormalPriority)
        ApplyPriority();
    return true;
}

void* Thread::ThreadStart(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    InitializeMemoryForCurrentThread();
    if (thread->m_Name != nullptr)
        SetCurrentThreadName(thread->m_Name);
    void* result = thread->m_Entry(thread->m_UserData);
    // The last touch of the Thread object: its owner may destroy it once this is seen.
    thread->m_Running.store(false);
    CleanupMemoryForCurrentThread();
    return result;
}

void Thread::SignalQuit()
{
    m_Quit.store(true);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running.load() && signalQuit)
        SignalQuit();
    if (!m_HasThread)
        return;
    // A handle may be joined or detached only once, so a later call must find nothing left to do.
    m_HasThread = false;

    if (pthread_equal(m_Thread, pthread_self()))
    {
        ErrorString(FormatString("***Thread '%s' tried to join itself!***", NameForLog(m_Name)));
        // A join would fail; detaching lets the thread's resources go when it ends. The thread
        // clears its running flag itself on the way out.
        pthread_detach(m_Thread);
        return;
    }

    int result = pthread_join(m_Thread, nullptr);
    if (result != 0)
        ErrorString(FormatString("Error joining threads: %d", result));
    // Covers a thread that ended inside its entry, as by pthread_exit, and so did not clear the
    // flag itself.
    m_Running.store(false);
}

void Thread::SetPriority(int priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (m_Running.load() && m_HasThread)
        ApplyPriority();
}

int Thread::MapPriority(int priority, int initialPriority, int minimumPriority, int maximumPriority)
{
    switch (priority)
    {
        case kHighPriority: return maximumPriority;
        case kNormalPriority: return initialPriority;
        // Halfway from the minimum to the initial value in whole numbers: for 1 and 10 it is 1 + 9
        // / 2 = 5.
        case kBelowNormalPriority: return minimumPriority + (initialPriority - minimumPriority) / 2;
        default: return minimumPriority;
    }
}

void Thread::ApplyPriority()
{
    int policy = 0;
    sched_param parameters = {};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0)
        return;
    int target =
        MapPriority(m_Priority, m_InitialPriority, sched_get_priority_min(policy), sched_get_priority_max(policy));
    // Under Linux's default policy the minimum and maximum are both 0, so the call usually ends
    // here.
    if (target == parameters.sched_priority)
        return;
    parameters.sched_priority = target;
    pthread_setschedparam(m_Thread, policy, &parameters);
}

void Thread::Sleep(double seconds)
{
    timespec duration;
    duration.tv_sec = time_t(seconds);
    // For 1.5 seconds tv_sec is 1 and 500000 microseconds remain, which makes 500000000
    // nanoseconds.
    long microseconds = long((seconds - double(duration.tv_sec)) * 1000000.0);
    duration.tv_nsec = microseconds * 1000;
    // A signal handler interrupts the sleep; sleep on for the rest.
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR)
    {
    }
}
