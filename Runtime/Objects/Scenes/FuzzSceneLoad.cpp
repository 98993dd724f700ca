// libFuzzer target: loads a whole scene from every input, "level0" and "sharedassets0.assets"
// through the persistent manager and the first-scene load, walks it as the player's report does
// and destroys it again (see Testing/SceneLoadFuzzing.h for the input's layout). Both files are
// written to the in-memory file system, which the loader reads like the disk: a run leaves nothing
// behind, however many inputs or jobs it runs. Seeds: the folder fuzz_scene_load_seeds beside this
// file; the objects tests replay them. Run with
//   ./dev fuzz fuzz_scene_load 600
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Testing/SceneLoadFuzzing.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace FuzzSceneLoadDetail
{
const char* const kFolder = "mem:/fuzz-scene-load";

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
    GetFileSystem().GetMemoryFileSystem();
    SetPrintConsoleOverride(&FuzzSceneLoadDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunSceneLoadFuzzInput(data, size, FuzzSceneLoadDetail::kFolder);
    return 0;
}
