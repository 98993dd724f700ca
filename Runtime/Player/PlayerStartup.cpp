#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Archive/ArchiveInput.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Loading/PreloadManager.h"
#include "Runtime/Objects/Managers/GlobalManagerLoading.h"
#include "Runtime/Objects/Managers/IPlayerPreferences.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Resources/BuiltinResourcePaths.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerDataArchive.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerSceneServices.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/PlayerServices/GameObjectServices.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace PlayerStartupDetail
{
const char* const kPlayerDataArchive = "data.orvex3d";
const char* const kGlobalManagersFile = "globalgamemanagers";
const char* const kGlobalManagerAssetsFile = "globalgamemanagers.assets";

// How the player data archive is cut short ("is truncated: ..."), or empty. Mounting checks only
// what lies before the data, so a cut-off archive would otherwise fail later with messages about
// the files inside it. An archive that is missing or no archive at all is left to the mount, which
// says so, and the data folder's loose files serve.
std::string FindPlayerDataArchiveDamage(const std::string& path)
{
    FileAccessor file;
    if (!file.Open(path, kFilePermissionRead))
        return std::string();
    const UInt64 length = file.GetFileLength();
    ArchiveDescription description;
    ArchiveInput input(file, 0);
    const int result = ReadArchiveDescription(input, description);
    if (result == kArchiveIncomplete)
        return FormatString("is truncated: its %llu bytes end inside its header or file list",
                            (unsigned long long)length);
    if (result != kArchiveOK)
        return std::string();
    UInt64 needed = ArchiveDataPosition(description.header);
    for (const ArchiveBlock& block : description.blocksInfo.blocks)
        needed += block.compressedSize;
    needed = std::max(needed, description.header.totalSize);
    if (length < needed)
        return FormatString("is truncated: it holds %llu of its %llu bytes", (unsigned long long)length,
                            (unsigned long long)needed);
    return std::string();
}

// Why the data folder cannot hold the global managers ("does not exist", ...), or empty when it is
// a folder that can be read. Told before the managers' own message, which does not say.
std::string FindDataFolderProblem(const std::string& folder)
{
    if (IsFileCreated(folder))
        return "is a file, not a folder";
    if (!IsDirectoryCreated(folder))
        return "does not exist";
    if (access(folder.c_str(), R_OK | X_OK) != 0)
        return FormatString("cannot be read (%s)", std::strerror(errno));
    return std::string();
}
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
    InstallGameObjectServices();
    RegisterBuiltinResourcePaths(applicationFolder);
    if (!InitializeEngineNoGraphics())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    // A missing archive is no error: the data folder's loose files serve, and the check below
    // finds the managers either way.
    const std::string archive = AppendPathName(dataFolder, kPlayerDataArchive);
    const std::string damage = FindPlayerDataArchiveDamage(archive);
    if (!damage.empty())
    {
        PrintConsole("The player data archive %s %s, quitting player!\n", archive.c_str(), damage.c_str());
        return false;
    }
    MountPlayerDataArchive(dataFolder.c_str(), archive.c_str());
    const std::string managersPath = AppendPathName(dataFolder, kGlobalManagersFile);
    if (!IsFileCreated(managersPath))
    {
        const std::string problem = FindDataFolderProblem(dataFolder);
        if (!problem.empty())
            PrintConsole("The player data folder %s %s.\n", dataFolder.c_str(), problem.c_str());
        PrintConsole("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    if (GetFileLength(managersPath) == 0)
    {
        PrintConsole("The GlobalGameManagers file %s is empty, quitting player!\n", managersPath.c_str());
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
    std::string reason;
    CheckGraphicsRequirements(reason, GetGraphicsCaps());
    if (!reason.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", reason.c_str());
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
    SetPlayerQuitRequested(true);
    // A script may cancel the quit by clearing the flag while it handles the message.
    if (IPlayerSceneServices* services = GetIPlayerSceneServices())
        services->BroadcastMessageToAllGameObjects(kOnApplicationQuit, 0);
    if (!force && !IsPlayerQuitRequested())
        return false;
    if (IAudio* audio = GetIAudio())
        audio->StopVideoTextures();
    // The network managers stop here (manager-table slots 13 and 14).
    for (int slot : {ManagerSlotOf(ClassID(NetworkManager)), ManagerSlotOf(ClassID(MasterServerInterface))})
        if (auto* manager = static_cast<GameManager*>(PeekManagerTable(slot)))
            manager->ShutdownOnQuit();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(false);
        screen->SetAllowCursorLock(false);
    }
    StopPreloadManager();
    return true;
}

bool PlayerCleanup(bool force)
{
    // Quitting counts as paused by the application, without telling anyone.
    SetPlayerPauseStateDirectly(2);
    if (!RequestPlayerQuit(force))
    {
        SetPlayerPauseStateDirectly(0);
        return false;
    }
    GetGlobalCallbacks().playerQuit.Invoke();
    ReleasePreloadManager();
    if (IPlayerPreferences* preferences = GetIPlayerPreferences())
        preferences->Sync();
    CleanupEngine();
    UninstallGameObjectServices();
    UninstallPlayerSceneServices();
    ShutdownScriptingRuntime();
    CleanupPersistentManager();
    return true;
}
