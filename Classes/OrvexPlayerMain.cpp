// Process entry of the player: prepares the shell, hands the command line to the engine, makes a
// broken network pipe harmless and runs the application main loop with "OrvexAppController" as
// the delegate, which launches the engine on the data folder (the "-dataFolder <folder>" switch,
// else ORVEX_DATA_PATH, else Data beside the executable), starts graphics and the first scene on
// the first activation, and ends it through the shell's quit path. A failed phase ends the process
// with status 1.
//
// Once the first scene is loaded the player reports what the start-up loaded and the scene's
// objects, then runs frames until something asks to quit. "-quitAfterFrames <n>" asks for the
// quit at the end of the n-th frame (what a script's quit request does), which the shell's quit
// path then carries out: headless runs and tests play a set number of frames and end cleanly.
// "-screenshot <file>" with it stores the last frame as shown, as a PNG ("Screenshot stored: <file>"
// once it is written), so the README's picture and the tests' comparisons come from a real run;
// "-screenshotFactor <n>" (1 to 16) stores it n times as wide and high, each camera rendered n * n
// times with its sub-pixel offsets.
// "-frameStats <file>" with it writes one line per frame, for the whole-frame benchmark: the
// seconds of the frame's work (scripts, physics, animation, delayed calls, rendering), the seconds
// since the end of the frame before (display pacing included), the frame's draw calls, the
// processor seconds the whole process (every thread, the driver's included) took since then, and
// where the main thread's time went: the seconds of its scripts (updates, fixed updates, delayed
// calls), of culling, of batching, of the canvas, of the immediate-mode GUI, of drawing the frame
// (cameras and overlays, culling and batching among them), and of the present that ended the frame
// before (which waits for the driver to finish that frame). The frame's work counts its scripts
// and the whole rendering of the frame before, its drawing and present.
// "-captureFramerate <n>" advances the game's clock by 1/n second per frame whatever the frames
// take, so such a run shows the same moment on a fast and on a loaded machine.
// Frames whose picture would equal the last one shown are left out: they run their scripts, GUI,
// audio and housekeeping, but draw and present nothing (an idle map costs next to nothing, and
// "Frames presented" counts the frames drawn). "-renderEveryFrame" draws and presents every frame,
// as the whole-frame benchmark's drawing figures need; -frameStats reports a left-out frame with
// no draw calls.
#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Classes/OrvexAppController.h"
#include "Classes/ProcessEntry.h"
#include "Platform/AdKit/AdKit.h"
#include "Platform/EAGL/EAGLLayer.h"
#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/QuartzCore/MetalLayer.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/View.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/Core/Kernel/Time/FramePhases.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/Scenes/Scene.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Player/PlayerInitProcess.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>

namespace
{
int s_FramesBeforeQuit = 0;
int s_FramesRun = 0;
std::string s_ScreenshotPath;
int s_ScreenshotFactor = 1;
int s_CaptureFramerate = 0;
std::FILE* s_FrameStats = nullptr;
std::string s_FrameStatsPath;
// The statistics could not be written whole: the run fails, as one whose picture was not stored.
bool s_FrameStatsFailed = false;
double s_LastFrameEnd = 0.0;
double s_LastFrameCPU = 0.0;

double ProcessCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The end of every frame: counts it and asks to quit after the last one asked for. The screenshot
// is asked for at the end of the frame before the last, so the last frame's present captures it.
void CountFrameAndQuitAfterLast()
{
    ++s_FramesRun;
    if (s_FrameStats != nullptr)
    {
        const double now = GetRealtimeSeconds();
        const GfxDevice* device = GetGfxDevice();
        const unsigned draws = device != nullptr ? unsigned(device->GetFrameStats().counters.drawCalls) : 0U;
        const PlayerLoopTimings& t = GetPlayerLoopTimings();
        const UInt64 work = t.fixedBehaviourTime + t.physicsTime + t.behaviourTime + t.delayedCallsTime +
                            t.skinningTime + t.animationTime + t.renderTime;
        const UInt64 scripts = t.fixedBehaviourTime + t.behaviourTime + t.delayedCallsTime;
        const double cpu = ProcessCPUSeconds();
        auto seconds = [](UInt64 ticks) { return double(TicksToNanoseconds(ticks)) * 1e-9; };
        if (s_LastFrameEnd > 0.0)
        {
            // Formatted without stdio's number formatting, which would cost an idle frame a good
            // part of its own processor time.
            char line[24 * (5 + kFramePhaseCount)];
            char* at = line;
            // Room for 24 characters a number: a time beyond that (a clock gone wrong) is written 0.
            auto fixed = [&](double value) {
                const std::to_chars_result written = std::to_chars(at, at + 23, value, std::chars_format::fixed, 9);
                at = written.ec == std::errc() ? written.ptr : std::to_chars(at, at + 23, 0).ptr;
                *at++ = ' ';
            };
            fixed(seconds(work));
            fixed(now - s_LastFrameEnd);
            at = std::to_chars(at, at + 23, draws).ptr;
            *at++ = ' ';
            fixed(cpu - s_LastFrameCPU);
            fixed(seconds(scripts));
            for (int phase = 0; phase < kFramePhaseCount; ++phase)
                fixed(seconds(GetFramePhaseTicks(FramePhase(phase))));
            at[-1] = '\n';
            std::fwrite(line, 1, size_t(at - line), s_FrameStats);
        }
        ClearFramePhaseTicks();
        s_LastFrameEnd = now;
        s_LastFrameCPU = cpu;
    }
    if (!s_ScreenshotPath.empty() && s_FramesRun + 1 == s_FramesBeforeQuit)
        RequestScreenshot(s_ScreenshotPath, s_ScreenshotFactor);
    if (s_FramesBeforeQuit > 0 && s_FramesRun == s_FramesBeforeQuit)
    {
        PrintConsole("Frames run: %d\n", s_FramesRun);
        if (s_FrameStats != nullptr)
        {
            const bool failed = std::ferror(s_FrameStats) != 0;
            if (std::fclose(s_FrameStats) != 0 || failed)
            {
                PrintConsole("The frame statistics could not be written whole to %s.\n", s_FrameStatsPath.c_str());
                s_FrameStatsFailed = true;
            }
            s_FrameStats = nullptr;
        }
        SetPlayerQuitRequested(true);
    }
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
                     scene.GetPath().c_str(), scene.GetBuildIndex(),
                     &scene == scenes.GetActiveScene() ? ", active" : "", roots);
        for (Transform& root : scene.GetRoots())
            PrintHierarchy(root);
    }
}

// How many frames reached the main display (none on the null device).
int CountPresentedFrames()
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    const EAGLLayer* layer = main != nullptr ? main->GetLayer() : nullptr;
    if (layer != nullptr)
        return layer->GetPresentCount();
    // A Metal display shows a frame once its commands have completed.
    const CAMetalLayer* metal = main != nullptr && main->GetView() != nullptr
                                    ? dynamic_cast<const CAMetalLayer*>(&main->GetView()->GetLayer())
                                    : nullptr;
    return metal != nullptr ? metal->GetPresentCount() : 0;
}

// The application controller of the player: the shell's own, reporting the start-up once the game
// view is shown, and at the end how many frames reached the display.
class OrvexPlayerController : public OrvexAppController
{
public:
    OrvexPlayerController()
    {
        SetQuitHandler([] {
            PrintConsole("Frames presented: %d\n", CountPresentedFrames());
            // A run asked for a picture that did not get one has failed, whatever else it did:
            // scripts and tests that make pictures go by the status.
            int status = 0;
            if (!s_ScreenshotPath.empty())
            {
                WaitForScreenshotWriter();
                std::error_code error;
                if (!LastScreenshotWasStored())
                {
                    // What a failed write left is part of a picture: it goes, so that none passes for it.
                    std::filesystem::remove(s_ScreenshotPath, error);
                    PrintConsole("No screenshot was stored at %s.\n", s_ScreenshotPath.c_str());
                    status = 1;
                }
                else if (std::filesystem::is_regular_file(s_ScreenshotPath, error))
                    PrintConsole("Screenshot stored: %s\n", s_ScreenshotPath.c_str());
                else
                {
                    PrintConsole("No screenshot was stored at %s.\n", s_ScreenshotPath.c_str());
                    status = 1;
                }
            }
            if (s_FrameStatsFailed)
                status = 1;
            EndProcessAfterQuit(status);
        });
    }

    void ShowGameUI() override
    {
        const std::string dataFolder = std::filesystem::absolute(GetDataPath()).lexically_normal().generic_string();
        PrintConsole("Player data folder: %s\n", dataFolder.c_str());
        PrintManagerTable();
        PrintBuiltinResources();
        PrintScenes();
        if (s_CaptureFramerate > 0)
            GetTimeManager().SetCaptureFramerate(s_CaptureFramerate);
        OrvexAppController::ShowGameUI();
    }
};
} // namespace

int main(int argc, char** argv)
{
    PrepareProcess(argc, argv);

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

    if (HasCommandLineArgument("quitAfterFrames"))
    {
        if (!ParseSwitchCount(GetFirstValueForArgument("quitAfterFrames"), 1, 1000000000L, s_FramesBeforeQuit))
        {
            PrintConsole("-quitAfterFrames needs a frame count from 1 to 1000000000.\n");
            PlayerCleanupProcess();
            return 2;
        }
        GetPlayerLoopCallbacks().endOfFrame = &CountFrameAndQuitAfterLast;
    }

    if (HasCommandLineArgument("captureFramerate") &&
        !ParseSwitchCount(GetFirstValueForArgument("captureFramerate"), 1, 1000, s_CaptureFramerate))
    {
        PrintConsole("-captureFramerate needs frames per second from 1 to 1000.\n");
        PlayerCleanupProcess();
        return 2;
    }

    if (HasCommandLineArgument("screenshot"))
    {
        s_ScreenshotPath = GetFirstValueForArgument("screenshot");
        if (s_ScreenshotPath.empty() || s_FramesBeforeQuit == 0)
        {
            PrintConsole("-screenshot needs a file and -quitAfterFrames <n>: the n-th frame is stored.\n");
            PlayerCleanupProcess();
            return 2;
        }
        if (HasCommandLineArgument("screenshotFactor") &&
            !ParseSwitchCount(GetFirstValueForArgument("screenshotFactor"), 1, 16, s_ScreenshotFactor))
        {
            PrintConsole("-screenshotFactor needs a factor from 1 to 16.\n");
            PlayerCleanupProcess();
            return 2;
        }
        // The picture of an earlier run is removed, so that one left behind never passes for this
        // run's; a folder is no picture to replace (an empty one would be removed with it).
        std::error_code error;
        if (std::filesystem::is_directory(s_ScreenshotPath, error))
        {
            PrintConsole("-screenshot needs a file: %s is a folder.\n", s_ScreenshotPath.c_str());
            PlayerCleanupProcess();
            return 2;
        }
        // Nor is a device, a pipe or a socket, which removing would destroy for every other user.
        const std::filesystem::file_status existing = std::filesystem::symlink_status(s_ScreenshotPath, error);
        if (std::filesystem::exists(existing) && !std::filesystem::is_regular_file(existing) &&
            !std::filesystem::is_symlink(existing))
        {
            PrintConsole("-screenshot needs a file: %s is not a regular file.\n", s_ScreenshotPath.c_str());
            PlayerCleanupProcess();
            return 2;
        }
        // A frame's picture reaches the display while the next frame runs: the first frame of a
        // run of one is never presented, so there would be nothing to store.
        if (s_FramesBeforeQuit < 2)
        {
            PrintConsole("-screenshot needs -quitAfterFrames 2 or more: a frame is presented during the next one.\n");
            PlayerCleanupProcess();
            return 2;
        }
        std::filesystem::remove(s_ScreenshotPath, error);
    }

    if (HasCommandLineArgument("frameStats"))
    {
        const std::string path = GetFirstValueForArgument("frameStats");
        s_FrameStats = !path.empty() && s_FramesBeforeQuit > 0 ? std::fopen(path.c_str(), "w") : nullptr;
        s_FrameStatsPath = path;
        if (s_FrameStats == nullptr)
        {
            PrintConsole("-frameStats needs a file it can write and -quitAfterFrames <n>.\n");
            PlayerCleanupProcess();
            return 2;
        }
    }

    // The advertising kit's plugin: the calls the application's ad bridge makes.
    AdKit::RegisterPluginCalls();
    RegisterApplicationDelegateClass("OrvexAppController", [] { return new OrvexPlayerController(); });
    return ApplicationMain(argc, argv, nullptr, "OrvexAppController");
}
