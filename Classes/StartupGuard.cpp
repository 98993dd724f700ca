/*
 * While the guard is on, a thread that cannot be created or memory that cannot be had ends the
 * process. BeginStartupGuard installs a handler for each; both pass their text to
 * EndFailedStartup, and EndStartupGuard removes them. EndFailedStartup does not look at the guard:
 * it ends the process whenever it is called.
 */
#include "Classes/StartupGuard.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace StartupGuardDetail
{
std::atomic<bool> s_Guarded{false};
std::atomic<bool> s_Ending{false};
// Set on the thread that prints the message: a failure while it prints ends the process at once.
thread_local bool t_Ending = false;

void OnThreadCreationFailure(const char* message)
{
    EndFailedStartup(message);
}

// The memory manager's failure text is three lines: one line of them here.
void OnOutOfMemory(const char* failure)
{
    // On the stack, because the heap may be what failed; text beyond 1023 characters is cut.
    char what[1024];
    std::snprintf(what, sizeof(what), "%s", failure);
    size_t length = std::strlen(what);
    while (length > 0 && what[length - 1] == '\n')
        what[--length] = '\0';
    for (size_t i = 0; i < length; ++i)
    {
        if (what[i] == '\n')
            what[i] = ' ';
    }
    EndFailedStartup(what);
}
} // namespace StartupGuardDetail

void BeginStartupGuard()
{
    using namespace StartupGuardDetail;
    s_Guarded.store(true);
    Thread::SetCreationFailureHandler(&OnThreadCreationFailure);
    MemoryManager::SetOutOfMemoryHandler(&OnOutOfMemory);
}

void EndStartupGuard()
{
    using namespace StartupGuardDetail;
    if (!s_Guarded.exchange(false))
        return;
    Thread::SetCreationFailureHandler(nullptr);
    MemoryManager::SetOutOfMemoryHandler(nullptr);
}

bool IsStartupGuarded()
{
    return StartupGuardDetail::s_Guarded.load();
}

void EndFailedStartup(const char* what)
{
    using namespace StartupGuardDetail;
    static const char kEnding[] = " The player cannot start, quitting player!\n";
    // Must come before the s_Ending check: a failure inside PrintConsole returns here on the same
    // thread, which would otherwise wait forever for itself. Plain stdio avoids entering
    // PrintConsole again.
    if (t_Ending)
    {
        std::fputs(what, stdout);
        std::fputs(kEnding, stdout);
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
    if (s_Ending.exchange(true))
    {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    t_Ending = true;
    PrintConsole("%s%s", what, kEnding);
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}
