/*
 * Exercises tile layers on a real map object inside the test environment. RecordingLayer notes
 * requests and cancels instead of loading, so the fill, wrapping, pooling and template sharing can
 * be checked without images; the last two tests use XYZTileLayerBehaviour for URL building and for
 * loading from the test tile server. In the fixture, MapAt sets camera, zoom and centre, ViewTiles
 * sets how much is seen, and Settle plays the part of finished downloads. The recording tests call
 * RefreshContent directly, so each step's effect can be read right after it.
 */
#include "Scripts/Map/Layers/TileLayerBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Engine/Physics/Physics.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/Layers/WebTileLayerBehaviour.h"
#include "Scripts/Map/Testing/MapTestSupport.h"
#include "Scripts/Map/Testing/TileServer.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

namespace TileLayerBehaviourTests
{
// Registered while statics are initialised, because gtest sets up its environments before the
// first test runs.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::MapBehaviour;
using OrvexSlippyMap::TileBehaviour;
using OrvexSlippyMap::TileLayerBehaviour;

// A tile layer that records what it is asked for instead of downloading.
struct RecordingLayer : TileLayerBehaviour
{
    // Keys in call order with repeats kept, so comparing the count with the set from Keys reveals
    // a tile asked for twice.
    Kestro::ListRef<Kestro::String*> m_Requested;
    Kestro::ListRef<Kestro::String*> m_Cancelled;

    void Ctor()
    {
        TileLayerBehaviour::Ctor();
        m_Requested = Kestro::ListRef<Kestro::String*>::New();
        m_Cancelled = Kestro::ListRef<Kestro::String*>::New();
        // Without this, RefreshContent would only note a pending refresh and make no tiles.
        m_ReadyForTiles = true;
    }
    // Gives the tile no texture, so a new tile stays unsettled until Settle is called.
    void RequestTileImage(std::int32_t x, std::int32_t y, std::int32_t zoom, TileBehaviour*) override
    {
        m_Requested.Add(TileBehaviour::GetTileKey(zoom, x, y));
    }
    void CancelTileImage(std::int32_t x, std::int32_t y, std::int32_t zoom) override
    {
        m_Cancelled.Add(TileBehaviour::GetTileKey(zoom, x, y));
    }
};
} // namespace TileLayerBehaviourTests

KESTRO_CLASS(TileLayerBehaviourTests::RecordingLayer, OrvexSlippyMap::TileLayerBehaviour, OrvexSlippyMap::kMapImage,
             "TileLayerBehaviourTests", "RecordingLayer")
{
    using TileLayerBehaviourTests::RecordingLayer;
    c.Field("m_Requested", &RecordingLayer::m_Requested);
    c.Field("m_Cancelled", &RecordingLayer::m_Cancelled);
    c.Constructor<&RecordingLayer::Ctor>();
}

namespace TileLayerBehaviourTests
{
// Drops order and repeats, so two lists can be compared by content alone.
std::set<std::string> Keys(Kestro::ListRef<Kestro::String*> list)
{
    std::set<std::string> keys;
    for (Kestro::String* key : list)
        keys.insert(key->ToUTF8());
    return keys;
}

class TileLayers : public MapFrameTest
{
protected:
    MapBehaviour* MapAt(float zoom, double longitude, double latitude)
    {
        MapBehaviour* map = MapBehaviour::get_Instance();
        OrvexEngine::GameObject* eye = OrvexEngine::GameObject::New(Kestro::String::New("Eye"));
        map->set_CurrentCamera(eye->AddComponent<OrvexEngine::Camera>());
        map->set_CurrentZoom(zoom);
        map->set_CentreWgs84(OrvexSlippyMap::NewPair(longitude, latitude));
        // At the origin RefreshContent adds no displacement, so a new tile stands at its offset
        // from the map centre.
        map->get_transform()->set_position(OrvexEngine::Vector3::get_zero());
        return map;
    }
    // A view of the given number of tile edges around the map centre.
    static void ViewTiles(MapBehaviour* map, float across)
    {
        // Half of the span goes to each side: across = 3 shows 1.5 tile edges each way from the
        // centre.
        MapTestSupport::s_ViewHalfWidth = MapTestSupport::s_ViewHalfHeight = map->get_TileSize() * across * 0.5F;
    }
    // Gives every live tile a texture whose fade has ended.
    static void Settle(TileLayerBehaviour* layer, int zoom)
    {
        for (std::int32_t i = 0; i < layer->m_LiveKeys.Count(); ++i)
        {
            // The underscore belongs to the prefix, so zoom 1 does not match a key such as
            // "12_0_0"; rfind from position 0 tests the start only.
            if (layer->m_LiveKeys.GetAt(i)->ToUTF8().rfind(std::to_string(zoom) + "_", 0) != 0)
                continue;
            TileBehaviour* tile = layer->m_LiveTiles.GetAt(i);
            tile->SetTexture(OrvexEngine::Texture2D::New(2, 2, OrvexEngine::TextureFormat::ARGB32, false));
            // Ends the fade without running frames; a tile still fading would not count as
            // settled.
            tile->m_IsShowing = false;
        }
    }
};

TEST_F(TileLayers, ColumnsWrapAroundTheWorldAndRowsStopAtItsEdges)
{
    // The tile under the centre is the north-west corner tile of zoom 3.
    MapBehaviour* map = MapAt(3.0F, -179.0, 84.0);
    // A tile spans 45 degrees here and the centre lies 1 degree from the world's west edge, so a
    // reach of 1.5 tiles west takes in column 7 and part of column 6.
    ViewTiles(map, 3.0F);
    auto* layer = map->CreateLayer<RecordingLayer>(Kestro::String::New("Recording"));
    layer->RefreshContent();
    const std::set<std::string> keys = Keys(layer->m_Requested);
    EXPECT_TRUE(keys.count("3_0_0") && keys.count("3_7_0") && keys.count("3_1_0") && keys.count("3_0_1"))
        << *keys.begin();
    for (const std::string& key : keys)
    {
        std::int32_t z = 0, x = 0, y = 0;
        ASSERT_EQ(3, std::sscanf(key.c_str(), "%d_%d_%d", &z, &x, &y)) << key;
        EXPECT_GE(x, 0) << key;
        // Zoom 3 has 2 to the power of 3 = 8 columns, numbered 0 to 7.
        EXPECT_LT(x, 8) << key;
        EXPECT_GE(y, 0) << key;
    }
    // Each tile is asked for once and lives under the layer, named by its key.
    EXPECT_EQ(std::size_t(layer->m_Requested.Count()), keys.size());
    EXPECT_EQ(layer->get_LiveTileCount(), layer->m_Requested.Count());
    TileBehaviour* corner = layer->FindLiveTile(Kestro::String::New("3_7_0"));
    ASSERT_NE(nullptr, corner);
    EXPECT_EQ(layer->get_transform(), corner->get_transform()->get_parent());
    EXPECT_EQ("Tile_3_7_0", corner->get_gameObject()->get_name()->ToUTF8());
    // The wrapped column sits west of the centre tile, one tile edge away.
    TileBehaviour* centre = layer->FindLiveTile(Kestro::String::New("3_0_0"));
    // Placed by its column number, tile 7 would stand seven edges to the east; the offset carried
    // through the fill puts it one edge to the west.
    EXPECT_NEAR(centre->get_transform()->get_position().x - map->get_TileSize(),
                corner->get_transform()->get_position().x, map->get_TileSize() * 1e-3F);
}

// The map pans by casting rays onto its tiles: each tile the layer laid out (copied from the
// template, put under the layer, placed and scaled) answers the ray aimed at its centre, after the
// map has moved and its tiles were laid out again, and a pooled tile that comes back where another
// stood answers there.
TEST_F(TileLayers, RaysAimedAtEachLaidOutTileHitThatTileAfterTheMapMoves)
{
    // At zoom 5 a tile spans 360 / 32 = 11.25 degrees, so the 360 / 64 = 5.625 degrees added
    // further down are half a tile.
    MapBehaviour* map = MapAt(5.0F, 4.0, 45.0);
    ViewTiles(map, 3.0F);
    auto* layer = map->CreateLayer<RecordingLayer>(Kestro::String::New("Recording"));
    // A failing ASSERT leaves only this lambda, so the later stages of the test still run.
    const auto expectRaysHitEveryTile = [&](const char* when) {
        // With a single tile, a ray could not hit the wrong one.
        ASSERT_GT(layer->get_LiveTileCount(), 1) << when;
        for (TileBehaviour* tile : layer->m_LiveTiles)
        {
            // Read anew on each call, so the aim follows tiles that have moved since the last
            // stage.
            const OrvexEngine::Vector3 centre = tile->get_transform()->get_position();
            // A quarter tile off the centre, so that a collider left at unit size would be missed.
            const OrvexEngine::Vector3 aim{centre.x + map->get_TileSize() * 0.25F, centre.y + 1000.0F,
                                           centre.z - map->get_TileSize() * 0.25F};
            OrvexEngine::RaycastHit hit{};
            ASSERT_TRUE(OrvexEngine::Physics::Raycast(aim, OrvexEngine::Vector3{0.0F, -1.0F, 0.0F}, hit,
                                                      std::numeric_limits<float>::infinity(),
                                                      OrvexEngine::Physics::kDefaultRaycastLayers))
                << when << " " << tile->get_gameObject()->get_name()->ToUTF8();
            // Demands this tile's own collider, so an overlapping neighbour or a tile left behind
            // at the same spot fails the test.
            EXPECT_EQ(tile->GetComponent<OrvexEngine::Collider>(), hit.get_collider())
                << when << " " << tile->get_gameObject()->get_name()->ToUTF8() << " hit "
                << hit.get_collider()->get_gameObject()->get_name()->ToUTF8();
            EXPECT_NEAR(centre.y, hit.get_point().y, 0.01F) << when;
        }
    };
    layer->RefreshContent();
    RunFrames(1);
    expectRaysHitEveryTile("laid out");

    // Half a tile east, then the map moved in the world (its tiles displaced with it).
    map->set_CentreWgs84(OrvexSlippyMap::NewPair(4.0 + 360.0 / 64.0, 45.0));
    layer->RefreshContent();
    RunFrames(1);
    expectRaysHitEveryTile("panned");
    map->get_transform()->set_position(OrvexEngine::Vector3{37.0F, 0.0F, -21.0F});
    RunFrames(1);
    expectRaysHitEveryTile("map moved");
}

TEST_F(TileLayers, CoarseTilesStayUntilTheirChildrenAreSettledAndLeavingTilesAreCancelledAndPooled)
{
    MapBehaviour* map = MapAt(4.0F, 10.0, 10.0);
    ViewTiles(map, 2.0F);
    auto* layer = map->CreateLayer<RecordingLayer>(Kestro::String::New("Recording"));
    layer->RefreshContent();
    // At this point the list holds zoom 4 keys only; they are the tiles followed through the rest
    // of the test.
    const std::set<std::string> coarse = Keys(layer->m_Requested);
    ASSERT_FALSE(coarse.empty());
    Settle(layer, 4);

    // One level in: the children arrive, every coarse tile stays while its children are unsettled.
    map->set_CurrentZoom(5.0F);
    // Tiles are made and released by the rounded zoom, so the steps below mean nothing unless it
    // has changed.
    ASSERT_EQ(5, map->get_RoundedZoom());
    layer->RefreshContent();
    for (const std::string& key : coarse)
        EXPECT_NE(nullptr, layer->FindLiveTile(Kestro::String::New(key))) << key;
    // Also shows that no coarse tile left the view, since such a tile is pooled whether or not its
    // children are settled.
    EXPECT_EQ(0, layer->get_PooledTileCount());

    // Settled children release their parent (a child the fill never made counts as settled).
    Settle(layer, 5);
    // Counts both zoom levels. The view does not change before the next refresh, so the difference
    // is exactly the coarse tiles.
    const int liveBefore = layer->get_LiveTileCount();
    // The previous refresh already cancelled the coarse tiles, as the cancel comes before the
    // settled test; cleared, the list shows this refresh alone.
    layer->m_Cancelled.Clear();
    layer->RefreshContent();
    for (const std::string& key : coarse)
        EXPECT_EQ(nullptr, layer->FindLiveTile(Kestro::String::New(key))) << key;
    // Equality also proves that no visible zoom 5 tile was cancelled.
    EXPECT_EQ(coarse, Keys(layer->m_Cancelled));
    EXPECT_EQ(int(coarse.size()), layer->get_PooledTileCount());
    EXPECT_EQ(liveBefore - int(coarse.size()), layer->get_LiveTileCount());

    // The view moves far east: every tile leaves it, its request cancelled, the tile pooled.
    TileBehaviour* pooledLater = layer->m_LiveTiles.GetAt(0);
    // Taken from the live list, which holds only zoom 5 keys now that the coarse tiles are pooled.
    const std::set<std::string> fine = Keys(layer->m_LiveKeys);
    layer->m_Cancelled.Clear();
    layer->m_Requested.Clear();
    // Only the view moves, not the map centre, so the fill starts from a tile that may itself be
    // out of view. The check on the requests therefore allows for none at all.
    MapTestSupport::s_ViewCentreX = map->get_TileSize() * 10.0F;
    layer->RefreshContent();
    EXPECT_TRUE(layer->m_Requested.Count() == 0 || layer->get_LiveTileCount() == layer->m_Requested.Count());
    for (const std::string& key : fine)
        EXPECT_EQ(1U, Keys(layer->m_Cancelled).count(key)) << key;
    // Pooling keeps the object alive but takes its texture and turns its renderer off, so it
    // cannot flash an old image when reused.
    EXPECT_TRUE(OrvexEngine::Object::op_Implicit(pooledLater));
    EXPECT_EQ(nullptr, pooledLater->get_Texture());
    EXPECT_FALSE(pooledLater->get_RendererEnabled());
}

TEST_F(TileLayers, LayersShareOneTemplateThatGoesWithTheLastOfThem)
{
    MapBehaviour* map = MapAt(5.0F, 0.0, 0.0);
    auto* first = map->CreateLayer<RecordingLayer>(Kestro::String::New("First"));
    // Kept in a local because OnDestroy sets the static pointer to null, and the object's end is
    // checked after that.
    TileBehaviour* shared = TileLayerBehaviour::s_TemplateTile;
    ASSERT_TRUE(OrvexEngine::Object::op_Implicit(shared));
    EXPECT_EQ(OrvexEngine::HideFlags::HideAndDontSave, shared->get_gameObject()->get_hideFlags());
    auto* second = map->CreateLayer<RecordingLayer>(Kestro::String::New("Second"));
    EXPECT_EQ(shared, TileLayerBehaviour::s_TemplateTile);
    // The counter is static, so the exact value also relies on other tests leaving no layer alive.
    EXPECT_EQ(2, TileLayerBehaviour::s_TemplateUsers);
    OrvexEngine::Object::DestroyImmediate(first->get_gameObject());
    // The count has gone from 2 to 1, so the template must still be there.
    EXPECT_TRUE(OrvexEngine::Object::op_Implicit(shared));
    OrvexEngine::Object::DestroyImmediate(second->get_gameObject());
    // The pointer is not null; the engine's truth test is false because the object behind it was
    // destroyed.
    EXPECT_FALSE(OrvexEngine::Object::op_Implicit(shared));
}

TEST_F(TileLayers, ZXYURLsJoinLikePathsAndFillThePlaceholders)
{
    MapBehaviour* map = MapAt(5.0F, 0.0, 0.0);
    auto* layer = map->CreateLayer<OrvexSlippyMap::XYZTileLayerBehaviour>(Kestro::String::New("Streets"));
    struct Case
    {
        const char* base;
        const char* path;
        const char* suffix;
        const char* url;
    };
    // The joining rules, one per row: a slash at the end of the base is not doubled, a missing one
    // is added, a path that starts with a slash replaces the base, an empty base adds nothing, and
    // backslashes turn into slashes.
    const Case cases[] = {
        {"https://t.example/", "{0}/{1}/{2}", ".png", "https://t.example/0/0/0.png"},
        {"https://t.example", "{0}/{1}/{2}", ".png", "https://t.example/0/0/0.png"},
        {"https://t.example/base/", "/{0}/{1}/{2}", "", "/0/0/0"},
        {"", "{0}/{1}/{2}", ".jpg", "0/0/0.jpg"},
        {"https://t.example/", "z{0}\\x{1}\\{2}", "?v=1", "https://t.example/z0/x0/0?v=1"},
    };
    for (const Case& c : cases)
    {
        layer->set_BaseUrl(Kestro::String::New(c.base));
        layer->set_PathTemplate(Kestro::String::New(c.path));
        layer->set_UrlSuffix(Kestro::String::New(c.suffix));
        EXPECT_EQ(c.url, layer->BuildTileUrl(0, 0, 0)->ToUTF8()) << c.base << " + " << c.path;
    }
    // The rows above use zeros, which hide the order of the numbers. The next call passes column,
    // row, zoom, while {0} is the zoom, {1} the column and {2} the row. The base and "?v=1" remain
    // from the last row.
    layer->set_PathTemplate(Kestro::String::New("{0}/{1}/{2}"));
    EXPECT_EQ("https://t.example/12/2047/1361?v=1", layer->BuildTileUrl(2047, 1361, 12)->ToUTF8());

    // The items in any order and number, and what else composite formatting reads in a template.
    const Case formatted[] = {
        {"https://t.example/", "{2}/{1}/{0}-{0}", "", "https://t.example/12/7/5-5"},
        {"https://t.example/", "{{z}}/{0}", "", "https://t.example/{z}/5"},
        {"https://t.example/", "{1:D3}/{2,4}", ".png", "https://t.example/007/  12.png"},
        {"https://t.example/", "tiles", "?z={0}&x={1}&y={2}", "https://t.example/tiles?z=5&x=7&y=12"},
    };
    // Here zoom is 5, column 7 and row 12. Doubled braces come out as literal ones, D3 pads 7 to
    // "007", and a width of 4 puts two spaces before 12. The last row shows that placeholders in
    // the suffix are filled too.
    for (const Case& c : formatted)
    {
        layer->set_BaseUrl(Kestro::String::New(c.base));
        layer->set_PathTemplate(Kestro::String::New(c.path));
        layer->set_UrlSuffix(Kestro::String::New(c.suffix));
        EXPECT_EQ(c.url, layer->BuildTileUrl(7, 12, 5)->ToUTF8()) << c.path << c.suffix;
        // Built again from the same texts, the URL is the same.
        EXPECT_EQ(c.url, layer->BuildTileUrl(7, 12, 5)->ToUTF8()) << c.path << c.suffix;
    }
    // Known values are put back, so the checks after the refused setters have something to compare
    // with.
    layer->set_PathTemplate(Kestro::String::New("{0}/{1}/{2}"));
    layer->set_UrlSuffix(Kestro::String::New("?v=1"));

    // Refused setters keep the old value; a null suffix is the empty text.
    for (auto set : {+[](OrvexSlippyMap::XYZTileLayerBehaviour* l) { l->set_BaseUrl(nullptr); },
                     +[](OrvexSlippyMap::XYZTileLayerBehaviour* l) { l->set_PathTemplate(nullptr); },
                     +[](OrvexSlippyMap::XYZTileLayerBehaviour* l) { l->set_PathTemplate(Kestro::String::New("")); }})
    {
        // The unary plus turns each lambda into a plain function pointer, which gives the three
        // one common type to loop over.
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { set(layer); });
        ASSERT_NE(nullptr, raised);
        // An instance test, so exceptions derived from ArgumentException pass as well.
        EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>()));
    }
    // The suffix was "?v=1" until now, so an ignored null would show in the next check.
    layer->set_UrlSuffix(nullptr);
    EXPECT_EQ("", layer->get_UrlSuffix()->ToUTF8());
    EXPECT_EQ("{0}/{1}/{2}", layer->get_PathTemplate()->ToUTF8());
}

TEST_F(TileLayers, AZXYLayerShowsTheServersTilesAroundTheCentre)
{
    // Stops here when the server is down, as the wait below could not succeed.
    ASSERT_TRUE(TileServer::Get().IsRunning());
    MapBehaviour* map = MapAt(3.0F, 30.0, 20.0);
    ViewTiles(map, 2.5F);
    auto* layer = map->CreateLayer<OrvexSlippyMap::XYZTileLayerBehaviour>(Kestro::String::New("Streets"));
    layer->set_BaseUrl(Kestro::String::New(TileServer::Get().URL("/tiles/")));
    // The query text sets this test's addresses apart, so the hit counts below include no other
    // requests.
    layer->set_UrlSuffix(Kestro::String::New(".png?case=layer"));
    // The map is left to refresh the layer during its frames, so the whole path runs without a
    // direct RefreshContent.
    map->set_IsDirty(true);
    ASSERT_TRUE(RunFramesUntil([layer] {
        for (TileBehaviour* tile : layer->m_LiveTiles)
            if (tile->get_Texture() == nullptr)
                return false;
        // Without this, a layer with no tiles would pass the loop at once and end the wait too
        // early.
        return layer->get_LiveTileCount() > 0;
    }));
    for (std::int32_t i = 0; i < layer->m_LiveKeys.Count(); ++i)
    {
        std::int32_t z = 0, x = 0, y = 0;
        std::sscanf(layer->m_LiveKeys.GetAt(i)->ToUTF8().c_str(), "%d_%d_%d", &z, &x, &y);
        const OrvexEngine::Color colour = layer->m_LiveTiles.GetAt(i)->get_Texture()->GetPixelBilinear(0.5F, 0.5F);
        // The expected colour encodes the address: column 3 gives green (3 * 7 + 11) / 255 = 32 /
        // 255, and row 2 gives blue 43 / 255. One colour step is about 0.0039, so the tolerance of
        // 0.001 tells neighbouring values apart and a tile showing another's image is caught.
        EXPECT_NEAR(((x * 7 + 11) % 256) / 255.0F, colour.g, 1e-3F) << x;
        EXPECT_NEAR(((y * 13 + 17) % 256) / 255.0F, colour.b, 1e-3F) << y;
        // The layer may be refreshed over many frames, yet a tile that is already live must not be
        // fetched again.
        EXPECT_EQ(
            1, TileServer::Get().Hits("/tiles/3/" + std::to_string(x) + "/" + std::to_string(y) + ".png?case=layer"));
    }
}
} // namespace TileLayerBehaviourTests
