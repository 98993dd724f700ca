// orvex-script-field-player: the player's start-up and shutdown phases with the fixture script
// assemblies linked in. It loads the first scene of a data folder and prints, for every script
// component whose script is the fixture's FieldShowcase, the values its fields were read with.
// With -frames <n> it then runs n frames of the player loop and prints what the script set's
// classes received (their Start and Update messages).
//   orvex-script-field-player -dataFolder <folder> [-frames <n>]
#include "Platform/Foundation/ApplicationFolders.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Player/PlayerInitProcess.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Tools/ScriptFieldCheck/ScriptFieldFixture.h"
#include "Tools/ScriptFieldCheck/ScriptSetFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    PlayerInitProcess();
    ParseCommandLine(argc, argv);
    if (HasCommandLineArgument("dataFolder"))
        OverrideApplicationFolderPath(ApplicationFolder::kData, GetFirstValueForArgument("dataFolder"));
    const std::string dataFolder = std::filesystem::absolute(GetDataPath()).lexically_normal().generic_string();
    const std::string applicationFolder =
        std::filesystem::absolute(GetBundlePath()).lexically_normal().generic_string();

    StartScriptingRuntimeOrExit(dataFolder.c_str(), argc, argv);
    if (!PlayerInitEngineNoGraphics(dataFolder, applicationFolder) || !PlayerInitEngineGraphics())
    {
        std::fflush(nullptr);
        std::_Exit(1);
    }
    LoadFirstScene();

    dynamic_array<Object*> behaviours(kMemTempAlloc);
    FindObjectsOfType(ClassID(MonoBehaviour), behaviours, true);
    int shown = 0;
    for (Object* object : behaviours)
    {
        const MonoBehaviour& behaviour = static_cast<const MonoBehaviour&>(*object);
        if (behaviour.GetClass() != Kestro::ClassOf<Fixtures::FieldShowcase*>() || behaviour.GetInstance() == nullptr)
            continue;
        PrintConsole("Script component FieldShowcase on '%s':\n", behaviour.GetName());
        PrintConsole(
            "%s",
            Fixtures::DescribeFieldShowcase(*static_cast<Fixtures::FieldShowcase*>(behaviour.GetInstance())).c_str());
        ++shown;
    }
    PrintConsole("%d script components shown\n", shown);

    if (HasCommandLineArgument("frames"))
    {
        const int frames = std::atoi(GetFirstValueForArgument("frames").c_str());
        for (int frame = 0; frame < frames; ++frame)
            PlayerLoop(true, false, nullptr);
        PrintConsole("%s", Fixtures::ScriptSet::DescribeMessages(frames).c_str());
    }

    PlayerCleanup(true);
    PlayerCleanupProcess();
    return 0;
}
