#pragma once
// The tile layers that read a local database. MBTilesLayerBehaviour shows the tiles of an MBTiles
// file (an SQLite database of PNG or JPEG tiles, rows counted from the south as the file counts
// them): setting FilePath opens the file read-only and reads its metadata (zoom range, bounds,
// centre, name); each tile the fill reaches is then read and decoded at once on the main thread.
// Tile keys, requests and releases use the file's south-origin rows.
//
// A tile the file lacks stays without texture; a tile whose data cannot be shown is logged (the
// message names the file and the tile) and stays without texture, and the fill goes on.
//
//   auto* layer = map->CreateLayer<MBTilesLayerBehaviour>(Kestro::String::New("Offline"));
//   layer->set_FilePath(Kestro::String::New(path));     // raises when the file cannot be used

#include "Scripts/Map/Layers/MBTilesSource.h"
#include "Scripts/Map/Layers/TileLayerBehaviour.h"

namespace OrvexSlippyMap
{
struct DatabaseTileLayerBehaviour : TileLayerBehaviour
{};

struct MBTilesLayerBehaviour : DatabaseTileLayerBehaviour
{
    MBTilesSource* m_Source;

    void Ctor();

    Kestro::String* get_FilePath() { return m_Source->get_FilePath(); }
    // Stores the path and opens the file; null or empty closes it and raises ArgumentException.
    // A file that cannot be used raises (its message names the file) and leaves the layer closed;
    // metadata read before the failure stays.
    void set_FilePath(Kestro::String* value);
    void Close();

    OrvexEngine::Rect get_Bounds() { return m_Source->m_Bounds; }
    OrvexEngine::Vector3 get_Centre() { return m_Source->m_Centre; }
    Kestro::String* get_TilesetName() { return m_Source->m_TilesetName; }
    Kestro::String* get_TilesetText1() { return m_Source->m_TilesetText1; }
    Kestro::String* get_TilesetText2() { return m_Source->m_TilesetText2; }
    Kestro::String* get_TilesetText3() { return m_Source->m_TilesetText3; }
    Kestro::String* get_FormatVersion() { return m_Source->m_FormatVersion; }

    void GetCentreTile(std::int32_t tilesX, std::int32_t tilesY, std::int32_t& tileX, std::int32_t& tileY,
                       float& offsetX, float& offsetZ) override;
    bool GetNeighbour(std::int32_t tileX, std::int32_t tileY, float offsetX, float offsetZ, std::int32_t tilesX,
                      std::int32_t tilesY, NeighbourSide side, std::int32_t& nX, std::int32_t& nY, float& nOffsetX,
                      float& nOffsetZ) override;
    void RequestTileImage(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom, TileBehaviour* tile) override;
};
} // namespace OrvexSlippyMap
