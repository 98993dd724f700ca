// orvex-chaos-player: the player's start-up, frames and shutdown with the chaos script assembly
// linked in, on a data folder whose first scene holds a ChaosDirector. The director keeps a
// population of ChaosMonkeys busy changing the world from inside every engine callback; the run
// passes when it ends cleanly (a sanitized build also reports no error).
//   orvex-chaos-player -dataFolder <folder> -chaosSeed <n> [-frames <n>] [-population <n>]
//                      [-actionsPerMille <n>]
// Frames advance game time by a fixed 1/30 s, so a seed repeats its run exactly. The seed is
// printed first and last, so that a failing run names the seed that repeats it.
#include "Platform/Foundation/ApplicationFolders.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Player/PlayerInitProcess.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Tools/ScriptChaos/ChaosScripts.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// The switch's value as a number within [lowest, highest]; the default when the switch is absent,
// false for a value that is no such number.
bool ReadNumberSwitch(const char* name, std::int64_t lowest, std::int64_t highest, std::int64_t& value)
{
    if (!HasCommandLineArgument(name))
        return true;
    const std::string text = GetFirstValueForArgument(name);
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || parsed < lowest || parsed > highest)
    {
        PrintConsole("-%s needs a number from %" PRId64 " to %" PRId64 ".\n", name, lowest, highest);
        return false;
    }
    value = parsed;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    PlayerInitProcess();
    ParseCommandLine(argc, argv);
    std::int64_t seed = 1;
    std::int64_t frames = 300;
    std::int64_t population = 200;
    std::int64_t actionsPerMille = Chaos::GetChaosSettings().actionsPerMille;
    if (!ReadNumberSwitch("chaosSeed", 1, INT64_MAX, seed) || !ReadNumberSwitch("frames", 1, 1000000, frames) ||
        !ReadNumberSwitch("population", 1, 100000, population) ||
        !ReadNumberSwitch("actionsPerMille", 0, 1000, actionsPerMille))
    {
        PlayerCleanupProcess();
        return 2;
    }
    Chaos::ChaosSettings& settings = Chaos::GetChaosSettings();
    settings.seed = std::uint64_t(seed);
    settings.population = std::int32_t(population);
    settings.actionsPerMille = std::int32_t(actionsPerMille);
    PrintConsole("Chaos seed %" PRId64 ": %" PRId64 " frames, population %" PRId64 ", %" PRId64 " actions per mille\n",
                 seed, frames, population, actionsPerMille);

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
    // After the load, which starts the clocks afresh.
    GetTimeManager().SetCaptureFramerate(30);
    for (std::int64_t frame = 0; frame < frames; ++frame)
        PlayerLoop(true, false, nullptr);

    const Chaos::ChaosCounters& counters = Chaos::GetChaosCounters();
    PrintConsole("Chaos seed %" PRId64 " done: %" PRId64 " frames, %" PRId64 " callbacks, %" PRId64 " actions, %" PRId64
                 " monkeys made, %" PRId64 " dead wrappers met\n",
                 seed, frames, counters.callbacks, counters.actions, counters.spawned, counters.deadWrappers);
    PlayerCleanup(true);
    PlayerCleanupProcess();
    return 0;
}
