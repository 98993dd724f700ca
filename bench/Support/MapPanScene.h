#pragma once
// The map panned east across about 2,000 tiles of a z/x/y layer of the loopback tile server, in
// the map scene of the map's tests (player loop, stand-ins, a cache folder): every frame moves the
// centre a quarter of a tile, the map refreshes its layer (new tiles asked for, tiles that left the
// view cancelled and pooled) and the downloader reads tiles from the cache folder while the frame
// goes on. A first pass over the route fills the cache, waiting at every step until the view's
// tiles are shown; the timed pass runs one frame per step. The map-pan and threaded-device
// benchmarks share it.
//   class MyBench : public MapPanScene {};
//   TEST_F(MyBench, Route) { Build(); Warm(); for (int step = 0; step < kSteps; ++step) { MoveTo(step); RunFrames(1); }
//   }

#include "Scripts/Map/Layers/WebTileLayerBehaviour.h"
#include "Scripts/Map/Testing/MapLayerTestSupport.h"
#include "Scripts/Map/Testing/TileServer.h"

class MapPanScene : public MapLayerTest
{
public:
    static constexpr float kZoom = 10.0F;
    static constexpr double kStartLongitude = -170.0;
    static constexpr double kLatitude = 45.0;
    // Columns crossed: with five rows in view, about 2,000 tiles.
    static constexpr int kColumns = 400;
    static constexpr int kStepsPerColumn = 4;
    static constexpr int kSteps = kColumns * kStepsPerColumn;

    OrvexSlippyMap::MapBehaviour* m_Map = nullptr;
    OrvexSlippyMap::XYZTileLayerBehaviour* m_Layer = nullptr;
    double m_ColumnDegrees = 0.0;

    // The map at the route's start with a view of six tiles by four and the layer of the server's
    // tiles.
    void Build()
    {
        m_Map = MapAt(kZoom, kStartLongitude, kLatitude);
        MapTestSupport::s_ViewHalfWidth = m_Map->get_TileSize() * 3.0F;
        MapTestSupport::s_ViewHalfHeight = m_Map->get_TileSize() * 2.0F;
        m_Layer = m_Map->CreateLayer<OrvexSlippyMap::XYZTileLayerBehaviour>(Kestro::String::New("Streets"));
        m_Layer->set_BaseUrl(Kestro::String::New(TileServer::Get().URL("/tiles/")));
        m_ColumnDegrees = 360.0 / double(1 << int(kZoom));
        OrvexSlippyMap::TileDownloaderBehaviour::get_Instance()->set_MaxCacheSize(200000000);
    }

    // The centre of the route's step (a quarter of a tile each).
    void MoveTo(int step)
    {
        const double longitude = kStartLongitude + m_ColumnDegrees * double(step) / double(kStepsPerColumn);
        m_Map->set_CentreWgs84(OrvexSlippyMap::NewPair(longitude, kLatitude));
        m_Map->set_IsDirty(true);
    }

    // The first pass: every position of the route until its tiles are shown (the cache is warm).
    void Warm()
    {
        for (int column = 0; column <= kColumns; ++column)
        {
            MoveTo(column * kStepsPerColumn);
            RunFrames(1);
            RunFramesUntil([this] { return AllTextured(m_Layer); }, 60);
        }
        OrvexSlippyMap::TileDownloaderBehaviour::get_Instance()->FlushWrites();
    }
};
