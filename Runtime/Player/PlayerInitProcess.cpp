/*
 * One flag pairs runtime start-up with clean-up: repeated calls on either side return early, and
 * clean-up clears the flag, so a later start initialises again.
 */
#include "Runtime/Player/PlayerInitProcess.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"

namespace
{
bool s_ProcessInitialized = false;
}

void PlayerInitProcess()
{
    if (s_ProcessInitialized)
        return;
    SetCurrentThreadAsMainThread();
    s_ProcessInitialized = true;
    RuntimeInitialize();
}

void PlayerCleanupProcess()
{
    if (!s_ProcessInitialized)
        return;
    s_ProcessInitialized = false;
    RuntimeCleanup();
}

bool IsPlayerProcessInitialized()
{
    return s_ProcessInitialized;
}
