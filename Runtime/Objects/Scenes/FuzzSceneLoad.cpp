// libFuzzer target: loads a whole scene from every input, "level0" and "sharedassets0.assets"
// through the persistent manager and the first-scene load, walks it as the player's report does
// and destroys it again (see Testing/SceneLoadFuzzing.h for the input's layout). Seeds: the folder
// fuzz_scene_load_seeds beside this file; the objects tests replay them. Run with
//   ./dev fuzz fuzz_scene_load 600
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/ObjectModelStartup.h"
#include "Runtime/Objects/Testing/SceneLoadFuzzing.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <unistd.h>

namespace FuzzSceneLoadDetail
{
std::string s_Folder;

// The messages about damaged input are expected by the thousand.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzSceneLoadDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    InitializeObjectModel();
    InitializeManagerTableClassIDs();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    SetPrintConsoleOverride(&FuzzSceneLoadDetail::DiscardConsole);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvex-fuzz-scene-load-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    FuzzSceneLoadDetail::s_Folder = folder.string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunSceneLoadFuzzInput(data, size, FuzzSceneLoadDetail::s_Folder);
    return 0;
}
