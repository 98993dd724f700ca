#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/App/AppEngineSeams.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/App/Testing/AppTestSupport.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/LayerBehaviour.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace MapSceneSetupTests
{
// Layers that keep what the set-up configures; the database layer refuses a file that does not
// hold an offline map, as opening a damaged database does.
struct ConfiguredLayer : OrvexSlippyMap::LayerBehaviour
{
    Kestro::String* m_Value;
    void set_Value(Kestro::String* value) { m_Value = value; }
    void set_FilePath(Kestro::String* path)
    {
        std::ifstream file(path->ToUTF8());
        std::string text;
        std::getline(file, text);
        if (text != "offline map")
            Kestro::Raise<Kestro::ArgumentException>("The file is not an offline map.");
        m_Value = path;
    }
};
} // namespace MapSceneSetupTests

KESTRO_CLASS(MapSceneSetupTests::ConfiguredLayer, OrvexSlippyMap::LayerBehaviour, OrvexApp::kAppImage,
             "MapSceneSetupTests", "ConfiguredLayer")
{
    using MapSceneSetupTests::ConfiguredLayer;
    c.Field("m_Value", &ConfiguredLayer::m_Value);
    c.Method<&ConfiguredLayer::set_Value>("set_BaseUrl");
    c.Method<&ConfiguredLayer::set_Value>("set_LayerNames");
    c.Method<&ConfiguredLayer::set_Value>("set_ServiceKey");
    c.Method<&ConfiguredLayer::set_FilePath>("set_FilePath");
}

namespace MapSceneSetupTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexApp::MainUIBehaviour;

std::vector<int> s_Queues;
OrvexEngine::Texture* NoIcon(Kestro::String*)
{
    return nullptr;
}
void RecordMaterial(OrvexEngine::GameObject*, OrvexEngine::Texture*, std::int32_t queue)
{
    s_Queues.push_back(queue);
}
const OrvexApp::AppEngineCalls kRecording{&NoIcon, &RecordMaterial};

class SceneSetup : public AppFrameTest
{
protected:
    void SetUp() override
    {
        AppFrameTest::SetUp();
        OrvexApp::SetAppEngineCalls(&kRecording);
        m_SavedKinds = MainUIBehaviour::s_LayerKinds;
        MainUIBehaviour::s_LayerKinds = {"MapSceneSetupTests", "ConfiguredLayer", "ConfiguredLayer", "ConfiguredLayer",
                                         "ConfiguredLayer"};
        using OrvexApp::AppSettings::Set;
        Set(OrvexApp::AppSettings::kTileUrlTemplate, "https://tiles.test/{z}/{x}/{y}.png");
        Set(OrvexApp::AppSettings::kWmsUrl, "https://maps.test/wms");
        Set(OrvexApp::AppSettings::kWmsLayers, "roads");
        Set(OrvexApp::AppSettings::kQuadKeyServiceKey, "deployment-key");
        std::ofstream(AppTestSupport::s_StreamingAssets + "/maps/damaged.mbtiles") << "SQLite format 2";
    }
    void TearDown() override
    {
        MainUIBehaviour::s_LayerKinds = m_SavedKinds;
        OrvexApp::SetAppEngineCalls(nullptr);
        AppFrameTest::TearDown();
    }
    OrvexApp::MapLayerKinds m_SavedKinds{};
};

TEST_F(SceneSetup, ScalesTheGuiLaysOutTheLayersAndMarkersAndChoosesThePanel)
{
    struct Case
    {
        const char* name;
        std::int32_t orientation, width, height;
        std::int32_t firstRun; // -100: none stored
        const char* databaseFile;
        float scaleX, scaleY;
        bool regularPanel;
        int layers;
    };
    const Case cases[] = {
        {"landscape-left", 3, 1024, 768, 1, "offline.mbtiles", 1024.0F / 480, 768.0F / 640, true, 4},
        {"portrait", 1, 768, 1024, 2, "offline.mbtiles", 1024.0F / 480, 768.0F / 640, true, 4},
        {"landscape-right", 4, 1024, 768, 0, "offline.mbtiles", 768.0F / 480, 1024.0F / 640, false, 4},
        {"third choice, missing offline map", 3, 1024, 768, 3, "absent.mbtiles", 1024.0F / 480, 768.0F / 640, false, 3},
        {"negative choice, damaged offline map", 3, 1024, 768, -1, "damaged.mbtiles", 1024.0F / 480, 768.0F / 640,
         false, 3},
        {"no choice stored", 3, 1024, 768, -100, "offline.mbtiles", 1024.0F / 480, 768.0F / 640, false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        if (std::string(c.databaseFile) == "absent.mbtiles")
            log.ExpectError("The offline map file is missing; the map goes on without it.");
        if (std::string(c.databaseFile) == "damaged.mbtiles")
            log.ExpectError("The layer OfflineMap could not be set up (The file is not an offline map.); the map goes "
                            "on without it.");
        MapTestSupport::s_ScreenOrientation = c.orientation;
        MapTestSupport::s_ScreenWidth = c.width;
        MapTestSupport::s_ScreenHeight = c.height;
        s_Queues.clear();
        Kestro::String* key = Kestro::String::New(MainUIBehaviour::kFirstRunKey);
        // A key holding text reads as no integer stored.
        if (c.firstRun != -100)
            OrvexEngine::PlayerPrefs::SetInt(key, c.firstRun);
        else
            OrvexEngine::PlayerPrefs::SetString(key, Kestro::String::New(""));
        OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kMBTilesFile, c.databaseFile);
        DeviceStandIn::Reset();
        DeviceStandIn::s_Statuses = {OrvexEngine::LocationServiceStatus::Running};
        MainUIBehaviour* ui = MakeUI();
        RunFrames(1);
        ASSERT_EQ(1, ui->m_SetupRuns);

        EXPECT_FLOAT_EQ(c.scaleX, ui->m_GuiScaleX);
        EXPECT_FLOAT_EQ(c.scaleY, ui->m_GuiScaleY);
        EXPECT_FLOAT_EQ(16.0F * c.scaleX, ui->m_ToolbarArea.m_XMin);
        EXPECT_FLOAT_EQ(32.0F * c.scaleY, ui->m_ToolbarArea.m_Height);
        ASSERT_EQ(c.layers, ui->m_LayerList.Count());
        EXPECT_EQ(c.layers, ui->m_MapBehaviour->get_Layers().Count()) << "a layer left out leaves the map too";
        for (int i = 0; i < c.layers; ++i)
            EXPECT_EQ(i == 0, ui->m_LayerList.GetAt(i)->get_gameObject()->get_activeSelf()) << "layer " << i;
        auto* quadKey = static_cast<ConfiguredLayer*>(ui->m_LayerList.GetAt(2));
        EXPECT_EQ("deployment-key", quadKey->m_Value->ToUTF8());
        EXPECT_EQ((std::vector<int>{4001, 4000, 4001}), s_Queues) << "start, position and demo markers";
        EXPECT_EQ(3, ui->m_MapBehaviour->get_Markers().Count());
        EXPECT_EQ(c.regularPanel, IsShown(ui->m_RegularPanel));
        EXPECT_EQ(!c.regularPanel, IsShown(ui->m_FirstRunPanel));
        EXPECT_EQ(16.0F, ui->m_MapBehaviour->get_CurrentZoom());

        OrvexEngine::Object::DestroyImmediate(ui->get_gameObject());
        DestroyService(OrvexSlippyMap::MapBehaviour::s_Instance);
        OrvexSlippyMap::MapBehaviour::ClearInstance();
    }
}
} // namespace MapSceneSetupTests
