/*
 * Starts the engine, runs one command, writes its gathered text and takes the engine down again.
 */
#include "Tools/SerializedFileTool/Commands/CommandProcess.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <cstdio>

int RunSerializedFileCommandMain(int argc, char** argv, SerializedFileCommand command)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    std::string output;
    // Starting at argv + 1 leaves out the program name.
    const int result = command(std::vector<std::string>(argv + 1, argv + argc), output);
    // Writes nothing for a command that already printed its text itself.
    std::fwrite(output.data(), 1, output.size(), stdout);
    CallClassCleanupCallbacks();
    RuntimeCleanup();
    return result;
}
