/*
 * Starts and stops the core runtime around one flag, so a repeated start, or a stop without a
 * start, does nothing.
 */
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"

namespace
{
bool s_RuntimeInitialized = false;
}

void RuntimeInitialize()
{
    if (s_RuntimeInitialized)
        return;
    // Set before the callbacks run, so a nested call from one of them returns at once.
    s_RuntimeInitialized = true;
    SetCurrentThreadAsMainThread();
    InitializeMemoryForCurrentThread();
    ExecuteRuntimeInitializeCallbacks();
}

void RuntimeCleanup()
{
    if (!s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = false;
    // Must precede the final maintenance: job-temporary memory that a cleanup function still frees
    // would otherwise count as left over.
    ExecuteRuntimeCleanupCallbacks();
    // The final maintenance reports job-temporary memory that was never freed.
    GetMemoryManager().FrameMaintenance(true);
    CleanupLog();
    CleanupMemoryForCurrentThread();
}

bool IsRuntimeInitialized()
{
    return s_RuntimeInitialized;
}
