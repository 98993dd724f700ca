#include "Runtime/Mono/ScriptingRuntime.h"

#include "Platform/Kestro/Runtime.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/LogPreprocess.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBridges.h"

#include <clocale>
#include <cstdlib>

bool InitializeScriptingRuntime(const char* configDirectory, const char* dataDirectory, int argc,
                                const char* const* argv)
{
    RegisterAllInternalCalls();

    Kestro::RuntimeOptions options;
    options.arguments.assign(argv, argv + argc);
    options.configDirectory = configDirectory;
    options.dataDirectory = dataDirectory;

    // Numbers keep the decimal point whatever the environment says: they are written into logs,
    // files and URLs that other programs read.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    if (!Kestro::Initialize(options))
        return false;
    InstallScriptingBridges();
    return true;
}

void StartScriptingRuntimeOrExit(const char* dataFolder, int argc, const char* const* argv,
                                 ScriptingRuntimeInitializer initialize)
{
    const std::string managedFolder = AppendPathName(dataFolder, "Managed");
    if (initialize(managedFolder.c_str(), managedFolder.c_str(), argc, argv))
        return;
    PrintConsole("   %s\n", "Kestro intialization failed");
    std::exit(1);
}

bool IsScriptingRuntimeRunning()
{
    return Kestro::IsInitialized();
}

void ShutdownScriptingRuntime()
{
    SetLogPreprocessCallback(nullptr);
    RemoveScriptingBridges();
    ClearScriptingClassCaches();
    Kestro::Shutdown();
    // No finaliser runs from here on: the records that finalised script objects let go of are
    // released, and the finished coroutines still held by a live handle are freed.
    if (MainThreadCallQueue* calls = GetMainThreadCallQueue())
        RunMainThreadCalls(*calls);
    Coroutine::FreeRecordsKeptForScript();
}
