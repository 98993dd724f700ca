// Process entry of orvex-databuild: the engine's runtime, the script runtime (script components'
// fields follow their script classes) and the object model around the command.
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Tools/DataBuilder/DataBuildCommand.h"

#include <cstdio>

int main(int argc, char** argv)
{
    RuntimeInitialize();
    if (!InitializeScriptingRuntime(".", ".", argc, argv))
    {
        std::fputs("orvex-databuild: the script runtime could not start\n", stderr);
        RuntimeCleanup();
        return 1;
    }
    InitializeObjectModel();
    CallClassInitCallbacks();
    std::string output, errors;
    const int result = RunDataBuildCommand(std::vector<std::string>(argv + 1, argv + argc), output, errors);
    std::fwrite(output.data(), 1, output.size(), stdout);
    std::fwrite(errors.data(), 1, errors.size(), stderr);
    CallClassCleanupCallbacks();
    ShutdownScriptingRuntime();
    RuntimeCleanup();
    return result;
}
