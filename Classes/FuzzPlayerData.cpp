// libFuzzer target: the bytes as one file of the player's data, read with every engine class the
// player has, through the loaders the player uses. The engine is started once as the player starts
// it (the script runtime, the managers, graphics on the null device) on the data folder the build
// made; each input then stands in for one of its files, chosen by the first byte (the rest is the
// file), from the in-memory file system:
//   0 "level0" and 1 "sharedassets0.assets": the first scene and its assets (game objects, UI
//     components, materials, sprites and textures) loaded as the player loads its first scene, and
//     one frame run over them;
//   2 "globalgamemanagers.assets" (stored shaders and scripts) and 3 "resources.assets": every
//     object of the file read and post-loaded.
// What an input made is destroyed again (the scene's game objects as the player lets a scene go,
// then every other object it made) and its file forgotten, so that the next input is read afresh. Seeds: the folder
// fuzz_player_data_seeds beside this file (the project's own files, built by orvex-databuild --no-archive). Run with
//   ./dev fuzz fuzz_player_data 600
#include "Platform/Foundation/ApplicationFolders.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/Testing/SceneLoadFuzzing.h"
#include "Runtime/Player/PlayerInitProcess.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace FuzzPlayerDataDetail
{
const char* const kFolder = "mem:/fuzz-player-data";
const char* const kFiles[4] = {"level0", "sharedassets0.assets", "globalgamemanagers.assets", "resources.assets"};
const char* const kArguments[] = {"fuzz_player_data", "-batchmode", "-stackTraceLogType", "None", nullptr};

std::set<SInt32> LiveInstanceIDs()
{
    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    FindInstanceIDsOfType(ClassID(Object), instanceIDs);
    return std::set<SInt32>(instanceIDs.begin(), instanceIDs.end());
}
} // namespace FuzzPlayerDataDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace FuzzPlayerDataDetail;
    PlayerInitProcess();
    ParseCommandLine(4, kArguments);
    SetPrintConsoleOverride(&FuzzTargetSupport::DiscardConsole);
    const std::string dataFolder = ORVEX_FUZZ_PLAYER_DATA_FOLDER;
    StartScriptingRuntimeOrExit(dataFolder.c_str(), 4, kArguments);
    if (!PlayerInitEngineNoGraphics(dataFolder, GetBundlePath()) || !PlayerInitEngineGraphics())
    {
        std::fprintf(stderr, "fuzz_player_data: the engine did not start on %s\n", dataFolder.c_str());
        std::abort();
    }
    GetFileSystem().GetMemoryFileSystem();
    CreateDirectoryRecursive(kFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzPlayerDataDetail;
    if (size == 0)
        return 0;
    const int kind = data[0] % 4;
    const std::string name = kFiles[kind];
    const std::string path = std::string(kFolder) + "/" + name;
    WriteBytesToFile(data + 1, size - 1, path);
    const std::set<SInt32> before = LiveInstanceIDs();
    PersistentManager& files = *GetPersistentManager();
    if (kind <= 1)
    {
        // The scene's file is read from the input in place of the data folder's.
        files.SetPathRemap(name, path);
        LoadFirstScene();
        PlayerLoop(true, false, nullptr);
        SceneLoadFuzzing::WalkLoadedScenes();
        // The scene's game objects go as the player lets a scene go, hierarchy by hierarchy.
        if (IPlayerSceneServices* services = GetIPlayerSceneServices())
            services->UnloadSceneObjects();
    }
    else
        files.LoadFile(path);
    SceneLoadFuzzing::DestroyObjectsSince(before);
    files.UnloadFile(kind <= 1 ? name : path, true);
    if (kind <= 1)
        files.SetPathRemap(name, "");
    DeleteFileOrDirectory(path);
    return 0;
}
