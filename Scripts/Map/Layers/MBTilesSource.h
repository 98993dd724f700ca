#pragma once
// What the MBTiles layer reads: a local tile database (SQLite) with a metadata table of name and
// value pairs and a tiles table of images addressed by zoom level, column and row, rows counted
// from the south. The source opens the file read-only (a missing file is never created), reads
// its metadata, and answers tile requests with one bound query and an image checked before a
// texture is made for it.
//
// MBTilesLayerBehaviour keeps one source and forwards to it: its FilePath setter to set_FilePath,
// its Close to Close, its tile requests to LoadTileTexture (handing a texture to the tile, or
// destroying it when the tile is gone), its rows through FlipRow and GetNeighbour, and takes
// MinZoom and MaxZoom from the source once it is open.
//
//   MBTilesSource* source = MBTilesSource::New();
//   if (source->OpenOrLog(path)) ...                 // the start-up: a bad file leaves the map going
//   Texture2D* image = source->LoadTileTexture(x, rowFromSouth, zoom, 256);   // null: no tile

#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Core/VectorMath.h"
#include "Scripts/Engine/Textures/Textures.h"

#include <cstdint>

namespace OrvexSlippyMap
{
struct SqliteDatabase;

struct MBTilesSource : Kestro::Object
{
    Kestro::String* m_FilePath;
    // The bounds entry's four numbers in file order: west, south, east, north in x, y, width,
    // height (width holds the east edge, not a width).
    OrvexEngine::Rect m_Bounds;
    // The centre entry: longitude, latitude, zoom.
    OrvexEngine::Vector3 m_Centre;
    Kestro::String* m_TilesetName;
    Kestro::String* m_TilesetText1;
    Kestro::String* m_TilesetText2;
    Kestro::String* m_TilesetText3;
    Kestro::String* m_FormatVersion;
    float m_MinZoom;
    float m_MaxZoom;
    bool m_ReadyForTiles;
    SqliteDatabase* m_Database;

    // The one format version read.
    static constexpr const char kSupportedVersion[] = "1.1";
    // The largest tile image read, and the largest edge its header may claim: twice the layer's
    // tile edge (high-resolution sets), never more than this.
    static constexpr std::int32_t kMaximumTileBytes = 4 * 1024 * 1024;
    static constexpr std::int32_t kMaximumTileEdge = 512;
    static std::int32_t MaximumTileEdgeFor(std::int32_t resolution)
    {
        return resolution > 0 && resolution < kMaximumTileEdge / 2 ? resolution * 2 : kMaximumTileEdge;
    }

    static MBTilesSource* New();

    Kestro::String* get_FilePath() { return m_FilePath; }
    // Stores the path, then opens it; null or empty closes the database and raises
    // ArgumentException (the path stays stored). Opening failures raise: an unreadable or damaged
    // file SqliteError, a missing or unsupported version System.Exception, bad bounds or centre
    // numbers their format or index errors; every message names the file.
    void set_FilePath(Kestro::String* path);
    // set_FilePath for the start-up: a failure is logged as an error naming the file and the
    // answer is false; the source is closed then.
    bool OpenOrLog(Kestro::String* path);
    void Open();
    void Close();

    // The tile's image decoded into a new texture of the edge, or null when the file holds no such
    // tile. A value that is no image, an image whose header the checks refuse and one that does
    // not decode raise (SqliteError naming the file and tile); no texture outlives a failure.
    OrvexEngine::Texture2D* LoadTileTexture(std::int32_t x, std::int32_t y, std::int32_t zoom, std::int32_t resolution);

    // The south-origin row of a north-origin row and back.
    static std::int32_t FlipRow(std::int32_t row, std::int32_t tilesY) { return tilesY - row - 1; }
    // The neighbour step with rows growing northward: side 0 (+z) to row + 1, side 1 (-z) to
    // row - 1, sides 2 and 3 (+x, -x) to the next columns; false when there is none.
    static bool GetNeighbour(std::int32_t tileX, std::int32_t tileY, float offsetX, float offsetZ, std::int32_t tilesX,
                             std::int32_t tilesY, std::int32_t side, float tileSize, std::int32_t& nX, std::int32_t& nY,
                             float& nOffsetX, float& nOffsetZ);

    // The edges an image's header claims (PNG or JPEG); false for anything else or a header cut
    // short.
    static bool ReadImageSize(const std::uint8_t* data, std::int32_t length, std::int32_t& width, std::int32_t& height);
};
} // namespace OrvexSlippyMap
