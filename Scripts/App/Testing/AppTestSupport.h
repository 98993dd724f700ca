#pragma once
// Test support of the application's scripts: frames of the player loop with the map framework's
// and the application's assemblies, the device stand-in, settings pointing at loopback servers,
// game time stepping a quarter second per frame, a streaming-assets folder in the test's temporary
// folder and a scene with MainUIBehaviour and its four panels (all inactive).
//   class Startup : public AppFrameTest {};
//   TEST_F(Startup, ...) { StartUI(); RunFramesUntil([&] { return ui->m_SetupRuns > 0; }); }

#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/App/Testing/AppServer.h"
#include "Scripts/Map/Testing/DeviceStandIn.h"
#include "Scripts/Map/Testing/MapTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace AppTestSupport
{
inline std::string s_StreamingAssets;
inline Kestro::String* StandInStreamingAssets()
{
    return Kestro::String::New(s_StreamingAssets);
}
} // namespace AppTestSupport

class AppFrameTest : public MapFrameTest
{
protected:
    AppFrameTest() : MapFrameTest(OrvexApp::kAppImage) {}

    void SetUp() override
    {
        MapFrameTest::SetUp();
        DeviceStandIn::Install();
        MapTestSupport::StandIn("OrvexEngine.Application::get_streamingAssetsPath()",
                                &AppTestSupport::StandInStreamingAssets);
        AppTestSupport::s_StreamingAssets = m_Folder.Path() + "/assets";
        std::filesystem::create_directories(AppTestSupport::s_StreamingAssets + "/maps");
        std::ofstream(AppTestSupport::s_StreamingAssets + "/maps/offline.mbtiles") << "offline map";
        using namespace OrvexApp;
        AppSettings::Reset();
        AppSettings::MarkLoaded();
        AppSettings::SetLoopbackHttpAllowed(true);
        AppSettings::Set(AppSettings::kMBTilesFolder, "maps/");
        AppSettings::Set(AppSettings::kMBTilesFile, "offline.mbtiles");
        MainUIBehaviour::ResetPosition();
        m_TimeManager->SetCaptureFramerate(4);
    }

    void TearDown() override
    {
        OrvexApp::AppSettings::SetLoopbackHttpAllowed(false);
        OrvexApp::AppSettings::Reset();
        MapFrameTest::TearDown();
    }

    static OrvexEngine::Component* Panel(const char* name)
    {
        OrvexEngine::GameObject* panel = OrvexEngine::GameObject::New(Kestro::String::New(name));
        panel->SetActive(false);
        return panel->get_transform();
    }

    // The component on a new object, with its panels; Start runs in the next frame.
    OrvexApp::MainUIBehaviour* MakeUI()
    {
        OrvexEngine::GameObject* object = OrvexEngine::GameObject::New(Kestro::String::New("MainUI"));
        OrvexApp::MainUIBehaviour* ui = object->AddComponent<OrvexApp::MainUIBehaviour>();
        ui->m_NoticePanel = Panel("Notice");
        ui->m_FallbackPanel = Panel("Fallback");
        ui->m_FirstRunPanel = Panel("FirstRun");
        ui->m_RegularPanel = Panel("Regular");
        return ui;
    }

    static bool IsShown(OrvexEngine::Component* panel) { return panel->get_gameObject()->get_activeSelf(); }
};
