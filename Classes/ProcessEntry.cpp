/*
 * Readies the process for the application's main loop in one run of set-up calls, and separately
 * turns a switch's text into a bounded int.
 */
#include "Classes/ProcessEntry.h"

#include "Classes/OrvexAppController.h"
#include "Platform/Foundation/SystemLog.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

namespace ProcessEntryDetail
{
// The shell's constant tables, whose address the start-up diagnostic names.
const char* const kShellConstantTables[] = {"OrvexAppController"};
} // namespace ProcessEntryDetail

void PrepareProcess(int argc, const char* const* argv)
{
    InitPlatformVersionFlags();
    InitEngineCommandLine(argc, argv);
    SystemLog("-> registered mono modules %p\n", static_cast<const void*>(ProcessEntryDetail::kShellConstantTables));
    InitShellBuildOptions();
    std::signal(SIGPIPE, SIG_IGN);
}

bool ParseSwitchCount(const std::string& text, long lowest, long highest, int& count)
{
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so an ERANGE left from earlier
    // would reject a valid number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Empty text would otherwise pass as 0, and "12x" stops at the x; refused text leaves count
    // untouched.
    if (text.empty() || *end != '\0' || errno == ERANGE || value < lowest || value > highest || value < INT_MIN ||
        value > INT_MAX)
        return false;
    count = static_cast<int>(value);
    return true;
}
