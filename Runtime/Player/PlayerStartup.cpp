#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/PrintConsole.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Loading/PreloadManager.h"
#include "Runtime/Objects/Managers/GlobalManagerLoading.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Resources/BuiltinResourcePaths.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerDataArchive.h"
#include "Runtime/Player/PlayerSceneServices.h"

namespace PlayerStartupDetail
{
const char* const kPlayerDataArchive = "data.orvex3d";
const char* const kGlobalManagersFile = "globalgamemanagers";
const char* const kGlobalManagerAssetsFile = "globalgamemanagers.assets";
} // namespace PlayerStartupDetail

void RegisterBuiltinResourcePaths(const std::string& applicationFolder)
{
    PersistentManager& manager = *GetPersistentManager();
    manager.SetPathRemap(kBuiltinResourcesLookupName, AppendPathName(applicationFolder, kBuiltinResourcesLocation));
    std::string extra = kBuiltinExtraResourcesPathName;
    ToLowerASCIIInPlace(extra);
    manager.SetPathRemap(extra, kBuiltinExtraResourcesPathName);
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    using namespace PlayerStartupDetail;
    FileSystem::SetCurrentDirectory(dataFolder.c_str());
    CreatePersistentManager();
    InstallPlayerSceneServices();
    RegisterBuiltinResourcePaths(applicationFolder);
    if (!InitializeEngineNoGraphics())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    // A missing archive is no error: the data folder's loose files serve, and the check below
    // finds the managers either way.
    MountPlayerDataArchive(dataFolder.c_str(), AppendPathName(dataFolder, kPlayerDataArchive).c_str());
    if (!IsFileCreated(AppendPathName(dataFolder, kGlobalManagersFile)))
    {
        PrintConsole("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    std::string error;
    LoadGlobalManagersNoGraphics(error, kGlobalManagersFile);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    GetGlobalCallbacks().globalManagersLoaded.Invoke(dataFolder.c_str(), applicationFolder.c_str());
    return true;
}

bool PlayerInitEngineGraphics()
{
    using namespace PlayerStartupDetail;
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    std::string error;
    LoadGlobalManagersWithGraphics(error, kGlobalManagersFile, kGlobalManagerAssetsFile, kAllGlobalManagerSlots);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool RequestPlayerQuit(bool force)
{
    // Without managers nothing was started that a quit would have to stop.
    if (!HasManagerInTable(ManagerSlotOf(ClassID(PlayerSettings))))
        return true;
    StopPreloadManager();
    return true;
}

bool PlayerCleanup(bool force)
{
    if (!RequestPlayerQuit(force))
        return false;
    GetGlobalCallbacks().playerQuit.Invoke();
    ReleasePreloadManager();
    CleanupEngine();
    UninstallPlayerSceneServices();
    ShutdownScriptingRuntime();
    CleanupPersistentManager();
    return true;
}
