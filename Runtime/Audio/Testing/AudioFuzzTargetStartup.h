#pragma once
// The start of an audio fuzz target's process: the runtime and object model, a console that drops
// what damaged data reports (by the thousand), SDL's dummy audio driver, and a fresh data folder
// made from a mkdtemp pattern ("" when none could be made).

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <cstdarg>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace AudioFuzzTargetStartupDetail
{
inline int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace AudioFuzzTargetStartupDetail

inline std::string StartAudioFuzzTarget(std::string folderPattern)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    SetPrintConsoleOverride(&AudioFuzzTargetStartupDetail::DiscardConsole);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* folder = mkdtemp(folderPattern.data());
    return folder != nullptr ? std::string(folder) : std::string();
}
