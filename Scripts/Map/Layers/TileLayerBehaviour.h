#pragma once
// TileLayerBehaviour: the base of every tiled layer. Each time the map asks, it works out which
// tiles the camera sees by growing the set of tiles outward from the tile under the map centre for
// as long as tiles meet the camera's view, asks the concrete layer for the image of every new tile,
// and releases tiles that left the view, or belong to another zoom level once the tiles that
// replace them are shown. Released tiles are pooled (their textures destroyed), never destroyed.
// All tile layers clone their tiles from one hidden template, which lives while a tile layer does.
//
// Columns wrap around the world (column -1 is the last column); rows do not. Keys are
// "zoom_column_row".

#include "Scripts/Map/LayerBehaviour.h"
#include "Scripts/Map/TileBehaviour.h"

namespace OrvexSlippyMap
{
enum class NeighbourSide : std::int32_t
{
    PlusZ = 0,
    MinusZ = 1,
    PlusX = 2,
    MinusX = 3,
};

// The six planes of a view (normal and distance; a point p is inside when dot(normal, p) + distance
// is at least 0), and the planes-versus-box test.
struct ViewPlanes
{
    OrvexEngine::Vector4 planes[6];

    // From a world-to-clip matrix (projection times world-to-camera).
    static ViewPlanes FromMatrix(const OrvexEngine::Matrix4x4& worldToClip);
    bool Intersects(OrvexEngine::Vector3 centre, OrvexEngine::Vector3 extents) const;
};

struct TileLayerBehaviour : LayerBehaviour
{
    // The live tiles by key, in the order they were made (two lists: keys and tiles).
    Kestro::ListRef<Kestro::String*> m_LiveKeys;
    Kestro::ListRef<TileBehaviour*> m_LiveTiles;
    Kestro::ListRef<TileBehaviour*> m_TilePool;
    Kestro::ListRef<Kestro::String*> m_VisitedKeys;
    bool m_ReadyForTiles;
    bool m_RefreshPending;

    static TileBehaviour* s_TemplateTile;
    static std::int32_t s_TemplateUsers;
    static constexpr const char kTileNamePrefix[] = "Tile_";

    void Ctor();

    void Awake();
    void Start();
    void OnDestroy();
    void RefreshContent() override;

    // What each concrete layer gives.
    virtual void GetTilesPerAxis(std::int32_t& tilesX, std::int32_t& tilesY);
    virtual void GetCentreTile(std::int32_t tilesX, std::int32_t tilesY, std::int32_t& tileX, std::int32_t& tileY,
                               float& offsetX, float& offsetZ);
    virtual bool GetNeighbour(std::int32_t tileX, std::int32_t tileY, float offsetX, float offsetZ, std::int32_t tilesX,
                              std::int32_t tilesY, NeighbourSide side, std::int32_t& nX, std::int32_t& nY,
                              float& nOffsetX, float& nOffsetZ);
    // Nothing in the base (script objects are made by the runtime, so the base is no C++ abstract class).
    virtual void RequestTileImage(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom, TileBehaviour* tile) {}
    virtual void CancelTileImage(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom) {}

    // The layer may fill tiles; a refresh asked for before runs now.
    void SetReadyForTiles();

    // The planes of the map camera's view.
    virtual ViewPlanes GetViewPlanes();

    TileBehaviour* FindLiveTile(Kestro::String* key);
    // The index of the live tile with this key in m_LiveKeys and m_LiveTiles, or -1.
    std::int32_t FindLiveIndex(std::u16string_view key);
    std::int32_t get_LiveTileCount() { return m_LiveTiles.Count(); }
    std::int32_t get_PooledTileCount() { return m_TilePool.Count(); }

    bool IsTileSettled(std::int32_t zoom, std::int32_t x, std::int32_t y);
    bool IsAncestorSettled(std::int32_t zoom, std::int32_t tz, std::int32_t x, std::int32_t y);
    bool AreDescendantsSettled(std::int32_t zoom, std::int32_t tz, std::int32_t x, std::int32_t y);

    // The world box of a tile: its position, and half its scale across the map plane.
    static bool IsVisible(const ViewPlanes& planes, TileBehaviour* tile);

private:
    void ScaleTemplate();
    void VisitTile(const ViewPlanes& planes, std::int32_t tileX, std::int32_t tileY, std::int32_t tilesX,
                   std::int32_t tilesY, float offsetX, float offsetZ);
    void ReleaseStaleTiles(const ViewPlanes& planes, std::int32_t zoom);
};
} // namespace OrvexSlippyMap
