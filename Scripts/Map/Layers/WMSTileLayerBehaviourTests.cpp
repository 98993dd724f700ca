/*
 * Runs WMS layers against a local tile server and steps frames until tiles or an error appear. One
 * test follows a layer from waiting for its capabilities to textured tiles and then to a refused
 * setter. The other gives a layer something its service must refuse and checks that a second layer
 * on the same map still draws. Both rely on the server's answers and hit counts, so the server has
 * to be running.
 */
#include "Scripts/Map/Layers/WMSTileLayerBehaviour.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/Testing/MapLayerTestSupport.h"
#include "Scripts/Map/Testing/TileServer.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace WMSTileLayerBehaviourTests
{
// Initialised with the program's static data, so the environment is registered before the tests
// start.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::MapBehaviour;
using OrvexSlippyMap::WMSTileLayerBehaviour;

class WMSLayers : public MapLayerTest
{};

TEST_F(WMSLayers, TilesWaitForTheCapabilitiesThenShowTheServersPictureOfTheirBoxes)
{
    ASSERT_TRUE(TileServer::Get().IsRunning());
    // Other tests of the program ask the same server for its capabilities too.
    const char* const capabilities = "/wms?SERVICE=WMS&VERSION=1.1.1&REQUEST=GetCapabilities";
    // Taken before the layer exists, so the later comparison counts this layer's own requests.
    const int hitsBefore = TileServer::Get().Hits(capabilities);
    MapBehaviour* map = MapAt(3.0F, 30.0, 20.0);
    ViewTiles(map, 2.5F);
    auto* layer = map->CreateLayer<WMSTileLayerBehaviour>(Kestro::String::New("Relief"));
    layer->set_LayerNames(Kestro::String::New("a,b")); // checked once the capabilities arrive
    layer->set_BaseUrl(Kestro::String::New(TileServer::Get().URL("/wms")));

    // Before the capabilities are read a refresh makes no tiles and waits.
    layer->RefreshContent();
    EXPECT_EQ(0, layer->get_LiveTileCount());
    EXPECT_TRUE(layer->m_RefreshPending);

    // Runs frames because the capabilities are read on a helper thread and the waiting refresh
    // follows once they are checked.
    ASSERT_TRUE(RunFramesUntil([layer] { return AllTextured(layer); }));
    EXPECT_TRUE(layer->m_ReadyForTiles);
    EXPECT_FALSE(layer->m_RefreshPending);
    // One more hit: setting the names, setting the address and the early refresh together cost a
    // single capabilities request.
    EXPECT_EQ(hitsBefore + 1, TileServer::Get().Hits(capabilities));
    // The server drew each tile from the box in its request: the box is the tile's own.
    for (std::int32_t i = 0; i < layer->m_LiveKeys.Count(); ++i)
    {
        const std::string key = layer->m_LiveKeys.GetAt(i)->ToUTF8();
        std::int32_t z = 0, x = 0, y = 0;
        ParseKey(key, z, x, y);
        EXPECT_EQ(3, z);
        ExpectServerTile(layer->m_LiveTiles.GetAt(i), z, x, y, key);
        // The key is parsed as zoom, column, row, while BuildTileUrl takes column, row, zoom.
        const std::string url = layer->BuildTileUrl(x, y, z)->ToUTF8();
        EXPECT_NE(std::string::npos, url.find("&WIDTH=256&HEIGHT=256&FORMAT=image/png")) << url;
    }
    // With the capabilities present the setters check at once; the old names stay.
    Kestro::Exception* refused =
        Kestro::CatchExceptions([layer] { layer->set_LayerNames(Kestro::String::New("a,c")); });
    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE(nullptr, refused);
    EXPECT_TRUE(refused->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>()));
}

TEST_F(WMSLayers, ALayerItsServerRefusesStaysEmptyWhileTheOtherLayersDraw)
{
    struct Case
    {
        const char* name;
        const char* names;
        const char* query;
        const char* logged;
    };
    // The first case keeps the blank after the comma: the expected message quotes ' b', so names
    // are compared untrimmed. The second passes an address that already carries a query.
    const Case cases[] = {
        {"a name the server lacks", "a, b", "", "no layer named ' b'"},
        {"an entity bomb", "a", "?doc=bomb&", "declares entities"},
    };
    for (const Case& test : cases)
    {
        LogCapture capture;
        // Each case is meant to log a refusal, so errors in the log are allowed here.
        capture.AllowAnyErrors();
        MapBehaviour* map = MapAt(3.0F, -40.0, -10.0);
        ViewTiles(map, 2.0F);
        auto* streets = map->CreateLayer<OrvexSlippyMap::XYZTileLayerBehaviour>(Kestro::String::New("Streets"));
        streets->set_BaseUrl(Kestro::String::New(TileServer::Get().URL("/tiles/")));
        auto* relief = map->CreateLayer<WMSTileLayerBehaviour>(Kestro::String::New("Relief"));
        relief->set_LayerNames(Kestro::String::New(test.names));
        relief->set_BaseUrl(Kestro::String::New(TileServer::Get().URL(std::string("/wms") + test.query)));
        // Waits for the error first; before the refusal the layer would be empty anyway and the
        // checks below would prove nothing.
        ASSERT_TRUE(RunFramesUntil([relief] { return relief->get_LastError() != nullptr; })) << test.name;
        ASSERT_TRUE(RunFramesUntil([streets] { return AllTextured(streets); })) << test.name;
        EXPECT_FALSE(relief->m_ReadyForTiles) << test.name;
        EXPECT_EQ(0, relief->get_LiveTileCount()) << test.name;
        EXPECT_NE(std::string::npos, relief->get_LastError()->ToUTF8().find(test.logged))
            << test.name << ": " << relief->get_LastError()->ToUTF8();
        bool logged = false;
        for (const auto& entry : capture.Entries())
            logged = logged || entry.message.find(test.logged) != std::string::npos;
        EXPECT_TRUE(logged) << test.name;
        // Both layers are destroyed and the list is emptied, so the map keeps no reference to a
        // destroyed layer.
        OrvexEngine::Object::DestroyImmediate(streets->get_gameObject());
        OrvexEngine::Object::DestroyImmediate(relief->get_gameObject());
        map->get_Layers().Clear();
    }
}
} // namespace WMSTileLayerBehaviourTests
