#pragma once
// Test support of the application's scripts: frames of the player loop with the map framework's
// and the application's assemblies, the device stand-in, settings pointing at loopback servers,
// game time stepping a quarter second per frame, a streaming-assets folder in the test's temporary
// folder holding a small offline map (an MBTiles file made with the sqlite3 tool), the map layers'
// settings pointing at the loopback tile server with a test service key, and a scene with
// MainUIBehaviour and its four panels (all inactive). The component UI's assembly is loaded too: the
// panels read input fields.
//   class Startup : public AppFrameTest {};
//   TEST_F(Startup, ...) { StartUI(); RunFramesUntil([&] { return ui->m_SetupRuns > 0; }); }

#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/App/Testing/AppServer.h"
#include "Scripts/Map/Testing/DeviceStandIn.h"
#include "Scripts/Map/Testing/MapTestSupport.h"
#include "Scripts/Map/Testing/TileServer.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <cstdlib>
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
    AppFrameTest() : MapFrameTest(OrvexApp::kAppImage, OrvexEngine::EventSystems::kUIImage) {}

    void SetUp() override
    {
        MapFrameTest::SetUp();
        DeviceStandIn::Install();
        MapTestSupport::StandIn("OrvexEngine.Application::get_streamingAssetsPath()",
                                &AppTestSupport::StandInStreamingAssets);
        AppTestSupport::s_StreamingAssets = m_Folder.Path() + "/assets";
        std::filesystem::create_directories(AppTestSupport::s_StreamingAssets + "/maps");
        MakeOfflineMap(AppTestSupport::s_StreamingAssets + "/maps/offline.mbtiles");
        using namespace OrvexApp;
        AppSettings::Reset();
        AppSettings::MarkLoaded();
        AppSettings::SetLoopbackHttpAllowed(true);
        AppSettings::Set(AppSettings::kMBTilesFolder, "maps/");
        AppSettings::Set(AppSettings::kMBTilesFile, "offline.mbtiles");
        AppSettings::Set(AppSettings::kTileServerUrl, TileServer::Get().URL("/tiles/"));
        AppSettings::Set(AppSettings::kWmsUrl, TileServer::Get().URL("/wms"));
        AppSettings::Set(AppSettings::kWmsLayers, "a,b");
        AppSettings::Set(AppSettings::kQuadKeyServiceKey, "test-service-key");
        MainUIBehaviour::ResetPosition();
        m_TimeManager->SetCaptureFramerate(4);
    }

    void TearDown() override
    {
        OrvexApp::AppSettings::SetLoopbackHttpAllowed(false);
        OrvexApp::AppSettings::Reset();
        MapFrameTest::TearDown();
    }

    // An offline map the layer opens: its metadata and an empty tile table.
    static void MakeOfflineMap(const std::string& path)
    {
        std::ofstream(path + ".sql") << "CREATE TABLE metadata (name TEXT, value TEXT);"
                                        "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                                        "tile_row INTEGER, tile_data BLOB);"
                                        "INSERT INTO metadata VALUES ('name', 'offline'), ('version', '1.1'), "
                                        "('bounds', '-180,-85,180,85'), ('center', '0,0,3'), ('minzoom', '3'), "
                                        "('maxzoom', '5');";
        const std::string command = "sqlite3 '" + path + "' < '" + path + ".sql'";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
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
