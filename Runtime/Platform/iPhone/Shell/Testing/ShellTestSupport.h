/*
 * Stands in for the engine and the shell, so that the entry points can run in a test without
 * either. The phase functions, the shell services and the scene services append short texts to one
 * shared log, which a test can compare to check what ran and in which order. Flags make a chosen
 * start-up phase fail or let a frame ask to quit. ShellEngineFixture puts the recorders in place
 * before a test and takes them out after it.
 */
#pragma once
// Test support for the shell's engine side: engine phases that only record what ran, the shell's
// services recording what the engine asked of them, and scene services recording broadcasts.
//   ShellEngineFixture installs all three for one test and restores the defaults after it.

#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Testing/EmptyPlayerSceneServices.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/ShellServices.h"
#include "Runtime/Player/PlayerPause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything that happened, in order, as short texts.
inline std::vector<std::string>& ShellTestLog()
{
    // A local static of an inline function, so all test files of one program share the same log.
    static std::vector<std::string> s_Log;
    return s_Log;
}

namespace ShellTestSupportDetail
{
// A test sets one of these four to make that phase log its failure and return false; the fixture's
// SetUp clears them again.
inline bool s_FailScripting = false;
inline bool s_FailEngine = false;
inline bool s_FailDevice = false;
inline bool s_FailGraphics = false;
// Raised by the recorded frame: the scripts' quit request of that frame.
inline bool s_QuitInFrame = false;

inline bool InitializeScripting(const char* managed)
{
    ShellTestLog().push_back(std::string("scripting ") + (s_FailScripting ? "fails" : "starts"));
    return !s_FailScripting;
}
inline bool InitEngineNoGraphics(const std::string&, const std::string&)
{
    ShellTestLog().push_back(std::string("engine ") + (s_FailEngine ? "fails" : "starts"));
    return !s_FailEngine;
}
inline bool CreateGraphicsDevice()
{
    ShellTestLog().push_back(std::string("device ") + (s_FailDevice ? "fails" : "created"));
    return !s_FailDevice;
}
inline bool InitEngineGraphics()
{
    ShellTestLog().push_back(std::string("graphics ") + (s_FailGraphics ? "fails" : "started"));
    return !s_FailGraphics;
}
inline void LoadFirstScene()
{
    ShellTestLog().push_back("first scene");
}
inline void PlayerLoop(bool, bool)
{
    // Logged before the deferred events are flushed, so whatever they log stands after the frame's
    // own entry.
    ShellTestLog().push_back("frame");
    FlushDeferredScriptEvents();
    if (s_QuitInFrame)
        SetPlayerQuitRequested(true);
}
inline void Cleanup()
{
    ShellTestLog().push_back("engine cleaned up");
}
inline bool SyncPreferences()
{
    ShellTestLog().push_back("preferences synced");
    return true;
}
} // namespace ShellTestSupportDetail

inline PlayerEnginePhases RecordingEnginePhases()
{
    using namespace ShellTestSupportDetail;
    PlayerEnginePhases phases;
    phases.initializeScripting = &InitializeScripting;
    phases.initEngineNoGraphics = &InitEngineNoGraphics;
    phases.createGraphicsDevice = &CreateGraphicsDevice;
    phases.initEngineGraphics = &InitEngineGraphics;
    phases.loadFirstScene = &LoadFirstScene;
    phases.playerLoop = &PlayerLoop;
    phases.cleanup = &Cleanup;
    phases.syncPreferences = &SyncPreferences;
    return phases;
}

// Requests that are not overridden here, such as those for location and OpenGL ES, keep their
// defaults and leave no text in the log.
class RecordingShellServices : public ShellServices
{
public:
    void GraphicsDeviceCreated() override { ShellTestLog().push_back("shell: device created"); }
    void StartMotionSensors() override { ShellTestLog().push_back("shell: sensors started"); }
    void UpdateMotionSensors() override { ShellTestLog().push_back("shell: sensors"); }
    void StopMotionSensors() override { ShellTestLog().push_back("shell: sensors stopped"); }
    void QuitApplication() override { ShellTestLog().push_back("shell: quit"); }
    int GetDisplayCount() override
    {
        // Counted rather than logged, so display queries do not disturb a test that compares the
        // log.
        ++displayQueries;
        return 2;
    }
    // The same non-null address for every display; this call does not count as a display query.
    const void* GetDisplayHandle(int display) override { return this; }
    bool GetDisplaySurfaceSize(int display, int& width, int& height) override
    {
        ++displayQueries;
        // Display 0 is 640 wide and display 1 is 641, so a test can tell whose size it was given.
        width = 640 + display;
        height = 1136;
        return true;
    }
    int displayQueries = 0;
};

class RecordingSceneServices : public EmptyPlayerSceneServices
{
public:
    void BroadcastMessageToAllGameObjects(const MessageDescriptor& message, int argument) override
    {
        // Any argument but 0 reads as true: argument 1 logs the message's name followed by true.
        ShellTestLog().push_back(std::string(message.name) + " " + (argument != 0 ? "true" : "false"));
    }
};

// The recording phases, shell and scene services for one test; the player's pause, quit and entry
// point state start fresh.
class ShellEngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellTestLog().clear();
        ShellTestSupportDetail::s_FailScripting = ShellTestSupportDetail::s_FailEngine = false;
        ShellTestSupportDetail::s_FailDevice = ShellTestSupportDetail::s_FailGraphics = false;
        ShellTestSupportDetail::s_QuitInFrame = false;
        SetPlayerEnginePhases(RecordingEnginePhases());
        SetShellServices(&m_Shell);
        // Read before the next line replaces it. TearDown puts this same pointer back, as another
        // one than the default may have been in place.
        m_PreviousSceneServices = GetIPlayerSceneServices();
        SetIPlayerSceneServices(&m_SceneServices);
        ResetPlayerEntryPointsState();
        SetPlayerPauseStateDirectly(0);
        SetPlayerQuitRequested(false);
    }
    // The installed pointers refer to members of this object, so they must be replaced before it
    // is destroyed. The engine phases go back to the defaults, whatever was set before the test.
    void TearDown() override
    {
        SetPlayerEnginePhases(GetDefaultPlayerEnginePhases());
        SetShellServices(nullptr);
        SetIPlayerSceneServices(m_PreviousSceneServices);
        ResetPlayerEntryPointsState();
        SetPlayerPauseStateDirectly(0);
        SetPlayerQuitRequested(false);
    }

    RecordingShellServices m_Shell;
    RecordingSceneServices m_SceneServices;
    IPlayerSceneServices* m_PreviousSceneServices = nullptr;
};
