#include "Classes/ProcessEntry.h"

#include "Classes/OrvexAppController.h"
#include "Platform/Foundation/SystemLog.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"

#include <csignal>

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
