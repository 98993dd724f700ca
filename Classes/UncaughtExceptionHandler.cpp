/*
 * Puts a logging handler in front of the one already installed and passes the exception on to it.
 * Installation keeps the earlier handler in shared state, which the logging handler reads when an
 * exception arrives. A guarded start-up takes its own failure path first.
 */
#include "Classes/UncaughtExceptionHandler.h"

#include "Classes/StartupGuard.h"
#include "Platform/Foundation/SystemLog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace UncaughtExceptionHandlerDetail
{
UncaughtExceptionHandler s_PreviousHandler = nullptr;
bool s_Installed = false;
} // namespace UncaughtExceptionHandlerDetail

void InstallUncaughtExceptionHandler()
{
    using namespace UncaughtExceptionHandlerDetail;
    // A second run would read back this file's own handler as the previous one, and it would then
    // call itself without end.
    if (s_Installed)
        return;
    s_Installed = true;
    s_PreviousHandler = GetUncaughtExceptionHandler();
    SetUncaughtExceptionHandler(&OrvexUncaughtExceptionHandler);
}

void OrvexUncaughtExceptionHandler(const PlatformException& exception)
{
    // During the start-up (std::bad_alloc, a thread std::thread could not create) it is the
    // start-up's one failure.
    if (IsStartupGuarded())
    {
        char what[1024];
        // A message longer than 1023 characters is cut, still null-terminated.
        std::snprintf(what, sizeof(what), "Uncaught exception: %s: %s.", exception.name.c_str(),
                      exception.reason.c_str());
        EndFailedStartup(what);
    }
    std::string stack;
    for (const std::string& symbol : exception.callStackSymbols)
    {
        if (!stack.empty())
            stack += '\n';
        stack += symbol;
    }
    SystemLog("Uncaught exception: %s: %s\n%s", exception.name.c_str(), exception.reason.c_str(), stack.c_str());
    if (UncaughtExceptionHandlerDetail::s_PreviousHandler != nullptr)
        UncaughtExceptionHandlerDetail::s_PreviousHandler(exception);
}

void EndProcessWithFailure()
{
    // std::_Exit runs no exit handlers or static destructors and need not flush streams, so
    // buffered output is written first.
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}
