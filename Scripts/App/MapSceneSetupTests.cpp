#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/App/AppEngineSeams.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/App/Testing/AppTestSupport.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/Layers/MBTilesLayerBehaviour.h"
#include "Scripts/Map/Layers/MBTilesSource.h"
#include "Scripts/Map/Layers/QuadKeyService.h"
#include "Scripts/Map/Layers/QuadKeyTileLayerBehaviour.h"
#include "Scripts/Map/Layers/WMSTileLayerBehaviour.h"
#include "Scripts/Map/Layers/WebTileLayerBehaviour.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace MapSceneSetupTests
{
// Initialised at namespace scope, so the environment is registered before the first test of this
// program runs.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexApp::MainUIBehaviour;

// Filled by RecordMaterial in the order the markers are built. It outlives a scene, so a case that
// compares it clears it before SetUpScene.
std::vector<int> s_Queues;
OrvexEngine::Texture* NoIcon(Kestro::String*)
{
    return nullptr;
}
void RecordMaterial(OrvexEngine::GameObject*, OrvexEngine::Texture*, std::int32_t queue)
{
    s_Queues.push_back(queue);
}
// Handed over by address in SetUp, so it has static lifetime and stays valid until TearDown passes
// null.
const OrvexApp::AppEngineCalls kRecording{&NoIcon, &RecordMaterial};

// Holds what the cases share: the recorded engine calls, a damaged offline map file and the pair
// SetUpScene and TearDownScene, which a test calls once per case rather than once per test.
class SceneSetup : public AppFrameTest
{
protected:
    void SetUp() override
    {
        AppFrameTest::SetUp();
        OrvexApp::SetAppEngineCalls(&kRecording);
        // Stored as the application's own setting, which is looked at before the environment
        // variable, so the imagery layer is made even when that variable is unset.
        OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kQuadKeyServiceKey, "deployment-key");
        // Plain text under a database's name: the file exists, so it passes the set-up's check for
        // a regular file and is refused only when the layer is configured. The temporary stream
        // closes at the end of the statement, so the content is written before a scene opens it.
        std::ofstream(AppTestSupport::s_StreamingAssets + "/maps/damaged.mbtiles") << "SQLite format 2";
    }
    void TearDown() override
    {
        // Environment variables belong to the whole process; a key left set here would configure
        // an imagery layer in later tests.
        unsetenv(OrvexSlippyMap::QuadKeyService::kServiceKeyVariable);
        OrvexApp::SetAppEngineCalls(nullptr);
        AppFrameTest::TearDown();
    }

    // Runs the set-up with a running location service and a main camera; the component after it.
    MainUIBehaviour* SetUpScene()
    {
        // The reset comes first so that the statuses and the camera assigned below are not lost to
        // it, and nothing carries over from the previous case.
        DeviceStandIn::Reset();
        DeviceStandIn::s_Statuses = {OrvexEngine::LocationServiceStatus::Running};
        OrvexEngine::GameObject* eye = OrvexEngine::GameObject::New(Kestro::String::New("Main Camera"));
        // The camera has to be in place before the frame runs, since ConfigureMap asks for the
        // main camera once and hands it to the map.
        m_MainCamera = DeviceStandIn::s_MainCamera = eye->AddComponent<OrvexEngine::Camera>();
        MainUIBehaviour* ui = MakeUI();
        // One frame is enough: with the offline map read straight from the streaming assets, the
        // routine has nothing to wait for and reaches its end in a single MoveNext.
        RunFrames(1);
        EXPECT_EQ(1, ui->m_SetupRuns);
        return ui;
    }

    // Every SetUpScene needs this before the next one. The map is a shared instance, so layers and
    // markers left on it would be added to the next case's counts.
    void TearDownScene(MainUIBehaviour* ui)
    {
        OrvexEngine::Object::DestroyImmediate(ui->get_gameObject());
        OrvexEngine::Object::DestroyImmediate(m_MainCamera->get_gameObject());
        DestroyService(OrvexSlippyMap::MapBehaviour::s_Instance);
        // Comes after the destruction, which still needs the pointer held in s_Instance.
        OrvexSlippyMap::MapBehaviour::ClearInstance();
    }

    // Set by SetUpScene and destroyed through TearDownScene, so it is valid only between the two.
    OrvexEngine::Camera* m_MainCamera = nullptr;
};

TEST_F(SceneSetup, ScalesTheGuiLaysOutTheLayersAndMarkersAndChoosesThePanel)
{
    struct Case
    {
        const char* name;
        std::int32_t orientation, width, height;
        // 1 and 2 choose the regular panel; any other number, and no stored number, chooses the
        // first-run panel.
        std::int32_t firstRun; // -100: none stored
        const char* databaseFile;
        float scaleX, scaleY;
        bool regularPanel;
        int layers;
    };
    // Only orientation 3 divides the width by 480 and the height by 640; all others swap the two
    // sides. Portrait at 768 by 1024 therefore gives 1024 / 480 and 768 / 640, the same as
    // landscape-left at 1024 by 768, while landscape-right at 1024 by 768 gives 768 / 480 and 1024
    // / 640, both 1.6.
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
            log.ExpectError("The offline map file " + AppTestSupport::s_StreamingAssets +
                            "/maps/absent.mbtiles is missing; the map goes on without it.");
        // Unlike the absent file, which is turned away before a layer exists, this one fails
        // inside CreateConfiguredLayer, which takes the half-made layer off the map again. Both
        // end with three layers.
        if (std::string(c.databaseFile) == "damaged.mbtiles")
            log.ExpectError("The layer OfflineMap could not be set up (The MBTiles file " +
                            AppTestSupport::s_StreamingAssets +
                            "/maps/damaged.mbtiles could not be read: file is not a database); the map goes on "
                            "without it.");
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
        MainUIBehaviour* ui = SetUpScene();
        // SetUpScene returns a value and so can only use EXPECT; the ASSERT here stops the test
        // before it reads a scene that was not set up.
        ASSERT_EQ(1, ui->m_SetupRuns);

        EXPECT_FLOAT_EQ(c.scaleX, ui->m_GuiScaleX);
        EXPECT_FLOAT_EQ(c.scaleY, ui->m_GuiScaleY);
        // For landscape-left at 1024 by 768 the left edge is 16 * 2.133, about 34.1, and the
        // height 32 * 1.2 = 38.4.
        EXPECT_FLOAT_EQ(16.0F * c.scaleX, ui->m_ToolbarArea.m_XMin);
        EXPECT_FLOAT_EQ(32.0F * c.scaleY, ui->m_ToolbarArea.m_Height);
        ASSERT_EQ(c.layers, ui->m_LayerList.Count());
        EXPECT_EQ(c.layers, ui->m_MapBehaviour->get_Layers().Count()) << "a layer left out leaves the map too";
        // Only the first layer added stays active; each later one is switched off as it joins the
        // list.
        for (int i = 0; i < c.layers; ++i)
            EXPECT_EQ(i == 0, ui->m_LayerList.GetAt(i)->get_gameObject()->get_activeSelf()) << "layer " << i;
        // The real layer kinds in their order, configured from the settings.
        auto* streets = ui->m_LayerList.GetAt(0);
        // The type is asserted before the static_cast below, which checks nothing itself.
        ASSERT_TRUE(streets->IsInstanceOf(Kestro::ClassOf<OrvexSlippyMap::XYZTileLayerBehaviour*>()));
        EXPECT_EQ(TileServer::Get().URL("/tiles/"),
                  static_cast<OrvexSlippyMap::XYZTileLayerBehaviour*>(streets)->get_BaseUrl()->ToUTF8());
        auto* mapServer = ui->m_LayerList.GetAt(1);
        ASSERT_TRUE(mapServer->IsInstanceOf(Kestro::ClassOf<OrvexSlippyMap::WMSTileLayerBehaviour*>()));
        EXPECT_EQ("a,b", static_cast<OrvexSlippyMap::WMSTileLayerBehaviour*>(mapServer)->get_LayerNames()->ToUTF8());
        auto* quadKey = ui->m_LayerList.GetAt(2);
        ASSERT_TRUE(quadKey->IsInstanceOf(Kestro::ClassOf<OrvexSlippyMap::QuadKeyTileLayerBehaviour*>()));
        EXPECT_EQ("deployment-key",
                  static_cast<OrvexSlippyMap::QuadKeyTileLayerBehaviour*>(quadKey)->get_ServiceKey()->ToUTF8());
        // Kept beyond the layer checks so that the database handle can be looked at once more
        // after the teardown; stays null in the three-layer cases.
        OrvexSlippyMap::MBTilesLayerBehaviour* offline = nullptr;
        if (c.layers == 4)
        {
            OrvexSlippyMap::LayerBehaviour* last = ui->m_LayerList.GetAt(3);
            ASSERT_TRUE(last->IsInstanceOf(Kestro::ClassOf<OrvexSlippyMap::MBTilesLayerBehaviour*>()));
            offline = static_cast<OrvexSlippyMap::MBTilesLayerBehaviour*>(last);
            EXPECT_EQ("offline", offline->get_TilesetName()->ToUTF8());
            EXPECT_NE(nullptr, offline->m_Source->m_Database);
        }
        EXPECT_EQ((std::vector<int>{4001, 4000, 4001}), s_Queues) << "start, position and demo markers";
        EXPECT_EQ(3, ui->m_MapBehaviour->get_Markers().Count());
        EXPECT_EQ(c.regularPanel, IsShown(ui->m_RegularPanel));
        EXPECT_EQ(!c.regularPanel, IsShown(ui->m_FirstRunPanel));
        EXPECT_EQ(16.0F, ui->m_MapBehaviour->get_CurrentZoom());
        EXPECT_EQ(m_MainCamera, ui->m_MapBehaviour->get_CurrentCamera()) << "the map looks through the main camera";
        TearDownScene(ui);
        if (offline != nullptr)
        {
            EXPECT_EQ(nullptr, offline->m_Source->m_Database) << "the screen going closes the offline map's file";
        }
    }
}

// A layer whose settings its kind refuses is logged and left out; the other layers, the markers and
// the panel still come. A layer whose address or key is not set at all is left out without an
// error. The service key falls back to the one the deployment configures.
TEST_F(SceneSetup, ALayerWhoseSettingsAreRefusedIsLeftOutAndTheSetUpGoesOn)
{
    // A null wmsUrl stands for the test server's own address, whereas an empty one means that no
    // map server is configured.
    struct Case
    {
        const char* name;
        const char* wmsUrl;
        const char* wmsLayers;
        const char* serviceKey;
        const char* deploymentKey; // null: none configured
        const char* error;         // null: no error
        const char* expectedKey;
        int layers = 0; // 0: three with an error, else four
    };
    const Case cases[] = {
        {"no WMS server address: not configured, left out without an error", "", "a,b", "deployment-key", nullptr,
         nullptr, "deployment-key", 3},
        {"a WMS address that is not http", "ftp://127.0.0.1/wms", "a,b", "deployment-key", nullptr,
         "The layer MapServer could not be set up (The map server address is not an https address.); the map goes "
         "on without it.",
         "deployment-key"},
        {"a WMS address that is plain http to another machine", "http://maps.example.org/wms", "a,b", "deployment-key",
         nullptr,
         "The layer MapServer could not be set up (The map server address is not an https address.); the map goes "
         "on without it.",
         "deployment-key"},
        {"no service key anywhere: not configured, left out without an error", nullptr, "a,b", "", nullptr, nullptr,
         nullptr, 3},
        {"the deployment's key", nullptr, "a,b", "", "from-the-deployment", nullptr, "from-the-deployment"},
        {"the setting wins over the deployment's key", nullptr, "a,b", "from-the-settings", "from-the-deployment",
         nullptr, "from-the-settings"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        if (c.error != nullptr)
            log.ExpectError(c.error);
        using namespace OrvexApp::AppSettings;
        Set(kWmsUrl, c.wmsUrl != nullptr ? std::string(c.wmsUrl) : TileServer::Get().URL("/wms"));
        Set(kWmsLayers, c.wmsLayers);
        Set(kQuadKeyServiceKey, c.serviceKey);
        // Both branches are needed: the variable survives from case to case, and it must have its
        // final value before the scene is built.
        if (c.deploymentKey != nullptr)
            setenv(OrvexSlippyMap::QuadKeyService::kServiceKeyVariable, c.deploymentKey, 1);
        else
            unsetenv(OrvexSlippyMap::QuadKeyService::kServiceKeyVariable);
        s_Queues.clear();
        MainUIBehaviour* ui = SetUpScene();

        // An explicit count wins: the case without a map server address logs no error yet expects
        // 3. The ftp address has no count but an error, so 3; the deployment's key has neither, so
        // 4.
        EXPECT_EQ(c.layers != 0 ? c.layers : c.error != nullptr ? 3 : 4, ui->m_LayerList.Count());
        EXPECT_EQ(ui->m_LayerList.Count(), ui->m_MapBehaviour->get_Layers().Count());
        EXPECT_TRUE(ui->m_LayerList.GetAt(0)->IsInstanceOf(Kestro::ClassOf<OrvexSlippyMap::XYZTileLayerBehaviour*>()));
        OrvexSlippyMap::QuadKeyTileLayerBehaviour* quadKey = nullptr;
        // Searched by type because the position shifts: without the map server layer the imagery
        // layer is at index 1 instead of 2.
        for (OrvexSlippyMap::LayerBehaviour* layer : ui->m_LayerList)
            if (layer->IsInstanceOf(Kestro::ClassOf<OrvexSlippyMap::QuadKeyTileLayerBehaviour*>()))
                quadKey = static_cast<OrvexSlippyMap::QuadKeyTileLayerBehaviour*>(layer);
        if (c.expectedKey != nullptr)
        {
            ASSERT_NE(nullptr, quadKey);
            EXPECT_EQ(c.expectedKey, quadKey->get_ServiceKey()->ToUTF8());
        }
        else
            EXPECT_EQ(nullptr, quadKey);
        EXPECT_EQ((std::vector<int>{4001, 4000, 4001}), s_Queues) << "the markers still come";
        // This test stores no panel choice, so either panel will do.
        EXPECT_TRUE(IsShown(ui->m_FirstRunPanel) || IsShown(ui->m_RegularPanel)) << "and the panel";
        TearDownScene(ui);
    }
}

// The map takes zoom levels 3 to 18 only: a start zoom beyond them (the settings allow 0 to 20)
// starts at the nearest limit instead of leaving the map at level 0, where no layer draws. At every
// level the camera's clip planes hold the map's centre between them, looking straight down or
// tilted: fixed planes lost the map behind the far one below level 6 and before the near one above 17.
TEST_F(SceneSetup, AStartZoomBeyondTheMapsLimitsStartsAtTheLimitAndTheCameraSeesTheMapAtEveryLevel)
{
    struct Case
    {
        float start;
        float zoom;
    };
    // The layers' tiles are found through the stand-in's view of the map plane: a few tiles of
    // the deepest level, one of the widest.
    MapTestSupport::s_ViewHalfWidth = MapTestSupport::s_ViewHalfHeight = 0.1F;
    // The start zoom is raised to at least 3, then lowered to at most 18: 0 and 2.5 become 3, 20
    // becomes 18, and 3, 6 and 18 pass unchanged.
    for (const Case c : {Case{0.0F, 3.0F}, Case{2.5F, 3.0F}, Case{3.0F, 3.0F}, Case{6.0F, 6.0F}, Case{18.0F, 18.0F},
                         Case{20.0F, 18.0F}})
    {
        SCOPED_TRACE(c.start);
        // A static read once by ConfigureMap, so it is set before the scene is built.
        MainUIBehaviour::s_StartZoom = c.start;
        MainUIBehaviour* ui = SetUpScene();
        RunFrames(1);
        OrvexSlippyMap::MapBehaviour* map = ui->m_MapBehaviour;
        EXPECT_EQ(c.zoom, map->get_CurrentZoom());
        for (const float tilt : {90.0F, 60.0F})
        {
            SCOPED_TRACE(tilt);
            m_MainCamera->get_transform()->set_rotation(OrvexEngine::Quaternion::Euler(tilt, 0.0F, 0.0F));
            // Called again after the rotation so that the position and clip planes read below
            // belong to this tilt.
            map->PlaceCamera();
            // The length of the position is the distance to the origin, where the map's centre is
            // taken to lie.
            const float distance = OrvexEngine::Vector3::Magnitude(m_MainCamera->get_transform()->get_position());
            EXPECT_LT(m_MainCamera->get_nearClipPlane(), distance);
            EXPECT_GT(m_MainCamera->get_farClipPlane(), 2.0F * distance) << "the tilted view's far edge too";
        }
        TearDownScene(ui);
    }
}
} // namespace MapSceneSetupTests
