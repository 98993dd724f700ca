// Process entry of the player: the platform side of the start-up and shutdown phases. It finds the
// data folder (the "-dataFolder <folder>" switch, else ORVEX_DATA_PATH, else Data beside the
// executable), runs the phases, loads the first scene, reports what the start-up loaded and the
// scene's objects, and shuts down. A failed phase ends the process with status 1.
#include "Platform/Foundation/ApplicationFolders.h"
#include "Runtime/Core/Logging/PrintConsole.h"
#include "Runtime/Core/Startup/CommandLine.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/Scenes/Scene.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Player/PlayerInitProcess.h"
#include "Runtime/Player/PlayerStartup.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// What the platform does when a phase fails: its fixed line, then the end of the process without
// the clean-up (the phase left the engine half started).
[[noreturn]] void EndAfterFailedPhase(const char* what)
{
    PrintConsole("   %s\n", what);
    std::fflush(nullptr);
    std::_Exit(1);
}

void PrintManagerTable()
{
    PrintConsole("Manager table:\n");
    for (int slot = 0; slot < kManagerTableSlotCount; ++slot)
    {
        const Object* manager = GetManagerFromTable(slot);
        if (manager != nullptr)
            PrintConsole("  slot %d: %s (instance ID %d)\n", slot, manager->GetClassName(), manager->GetInstanceID());
        else
            PrintConsole("  slot %d: empty (%s)\n", slot, GetManagerTableSlotClassName(slot));
    }
}

// A row counts as found when the built-in file holds an object of the row's class at its local
// identifier; nothing is loaded for the check.
void PrintBuiltinResources()
{
    const BuiltinResourceManager& resources = GetBuiltinResourceManager();
    size_t found = 0;
    for (const BuiltinResourceEntry& row : resources.GetRows())
    {
        if (GetPersistentManager()->GetClassIDOfInstanceID(row.instanceID) == row.classID)
            ++found;
        else
            PrintConsole("  missing built-in resource: %s (%s)\n", row.name, ClassIDToString(row.classID));
    }
    PrintConsole("Built-in resources: %zu of %zu found in \"%s\"\n", found, resources.GetRows().size(),
                 resources.GetResourceFileName());
}

// Indentation stops growing here: a hierarchy as deep as its data would print quadratic output.
constexpr int kDeepestIndentedLevel = 64;

void PrintGameObjectLine(const Orvex::GameObject& gameObject, int depth)
{
    std::string components;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const Orvex::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        if (!components.empty())
            components += ", ";
        components += component->GetClassName();
    }
    const int indent = 2 * (1 + std::min(depth, kDeepestIndentedLevel));
    PrintConsole("%*s%s [%s]%s\n", indent, "", gameObject.GetName(), components.c_str(),
                 gameObject.IsActiveInHierarchy() ? "" : " (inactive)");
}

// One line per game object, "<name> [<component classes>]", its children indented below it.
void PrintHierarchy(const Transform& root)
{
    Orvex::GameObject* gameObject = root.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        PrintConsole("  (no game object)\n");
        return;
    }
    dynamic_array<HierarchyStep> steps(kMemTempAlloc);
    ListHierarchy(*gameObject, steps);
    for (const HierarchyStep& step : steps)
    {
        if (!step.leaving)
            PrintGameObjectLine(*step.gameObject, step.depth);
    }
}

void PrintScenes()
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    for (size_t i = 0; i < scenes.GetSceneCount(); ++i)
    {
        Scene& scene = *scenes.GetSceneAt(i);
        size_t roots = 0;
        for ([[maybe_unused]] Transform& root : scene.GetRoots())
            ++roots;
        PrintConsole("Scene \"%s\" (%s, build index %d%s): %zu root objects\n", scene.GetName().c_str(),
                     scene.GetPath().c_str(), scene.GetBuildIndex(), &scene == scenes.GetActiveScene() ? ", active" : "",
                     roots);
        for (Transform& root : scene.GetRoots())
            PrintHierarchy(root);
    }
}
} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    PlayerInitProcess();
    ParseCommandLine(argc, argv);

    if (HasCommandLineArgument("dataFolder"))
    {
        const std::string folder = GetFirstValueForArgument("dataFolder");
        if (folder.empty())
        {
            PrintConsole("-dataFolder needs a folder.\n");
            PlayerCleanupProcess();
            return 2;
        }
        OverrideApplicationFolderPath(ApplicationFolder::kData, folder);
    }
    // Relative folders are taken from the working directory the player was started in.
    const std::string dataFolder = std::filesystem::absolute(GetDataPath()).lexically_normal().generic_string();
    const std::string applicationFolder = std::filesystem::absolute(GetBundlePath()).lexically_normal().generic_string();

    StartScriptingRuntimeOrExit(dataFolder.c_str(), argc, argv);
    if (!PlayerInitEngineNoGraphics(dataFolder, applicationFolder))
        EndAfterFailedPhase("engine intialization failed");
    if (!PlayerInitEngineGraphics())
        EndAfterFailedPhase("gfx intialization failed");

    LoadFirstScene();

    PrintConsole("Player data folder: %s\n", dataFolder.c_str());
    PrintManagerTable();
    PrintBuiltinResources();
    PrintScenes();

    PlayerCleanup(true);
    PlayerCleanupProcess();
    return 0;
}
