#pragma once
// Test support of the map's layers: a map looking straight down at a position, a view of a given
// number of tiles, and the checks that every live tile of a layer shows the loopback tile server's
// picture of its own key (each tile of the server's tree has a colour of its own).
//   class WMSLayers : public MapLayerTest {};
//   MapBehaviour* map = MapAt(2.0F, 30.0, 20.0);  ViewTiles(map, 2.5F);
//   ASSERT_TRUE(RunFramesUntil([&] { return AllTextured(layer); }));

#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/Layers/TileLayerBehaviour.h"
#include "Scripts/Map/Testing/MapTestSupport.h"

#include <cstdio>
#include <string>

class MapLayerTest : public MapFrameTest
{
protected:
    OrvexSlippyMap::MapBehaviour* MapAt(float zoom, double longitude, double latitude)
    {
        OrvexSlippyMap::MapBehaviour* map = OrvexSlippyMap::MapBehaviour::get_Instance();
        OrvexEngine::GameObject* eye = OrvexEngine::GameObject::New(Kestro::String::New("Eye"));
        map->set_CurrentCamera(eye->AddComponent<OrvexEngine::Camera>());
        map->set_CurrentZoom(zoom);
        map->set_CentreWgs84(OrvexSlippyMap::NewPair(longitude, latitude));
        map->get_transform()->set_position(OrvexEngine::Vector3::get_zero());
        return map;
    }

    // A view of the given number of tile edges across, around the map centre.
    static void ViewTiles(OrvexSlippyMap::MapBehaviour* map, float across)
    {
        MapTestSupport::s_ViewHalfWidth = MapTestSupport::s_ViewHalfHeight = map->get_TileSize() * across * 0.5F;
    }

    static bool AllTextured(OrvexSlippyMap::TileLayerBehaviour* layer)
    {
        for (OrvexSlippyMap::TileBehaviour* tile : layer->m_LiveTiles)
            if (tile->get_Texture() == nullptr)
                return false;
        return layer->get_LiveTileCount() > 0;
    }

    static void ParseKey(const std::string& key, std::int32_t& z, std::int32_t& x, std::int32_t& y)
    {
        ASSERT_EQ(3, std::sscanf(key.c_str(), "%d_%d_%d", &z, &x, &y)) << key;
    }

    // The tile shows the server's tile (z, x, northRow): its colour names the tile.
    static void ExpectServerTile(OrvexSlippyMap::TileBehaviour* tile, std::int32_t z, std::int32_t x,
                                 std::int32_t northRow, const std::string& key)
    {
        ASSERT_NE(nullptr, tile->get_Texture()) << key;
        const OrvexEngine::Color colour = tile->get_Texture()->GetPixelBilinear(0.5F, 0.5F);
        EXPECT_NEAR(((z * 40) % 256) / 255.0F, colour.r, 1e-3F) << key;
        EXPECT_NEAR(((x * 7 + 11) % 256) / 255.0F, colour.g, 1e-3F) << key;
        EXPECT_NEAR(((northRow * 13 + 17) % 256) / 255.0F, colour.b, 1e-3F) << key;
    }
};
