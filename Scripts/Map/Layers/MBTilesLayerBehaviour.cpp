/*
 * Feeds the tile layer's fill from a local MBTiles database. Setting the path opens the file
 * through m_Source and copies the resulting zoom limits and readiness into the layer.
 * GetCentreTile and GetNeighbour then hand out tile positions in the file's south-origin rows, and
 * RequestTileImage loads the picture for such a position and gives it to the tile. The layer's
 * m_ReadyForTiles is a copy of the source's flag, so opening and closing must update both.
 */
#include "Scripts/Map/Layers/MBTilesLayerBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapImage.h"

KESTRO_CLASS(OrvexSlippyMap::DatabaseTileLayerBehaviour, OrvexSlippyMap::TileLayerBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "DatabaseTileLayerBehaviour")
{
    // Abstract for the runtime: scripts can create only classes derived from it.
    c.Flags(Kestro::kClassAbstract);
}

KESTRO_CLASS(OrvexSlippyMap::MBTilesLayerBehaviour, OrvexSlippyMap::DatabaseTileLayerBehaviour,
             OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace, "MBTilesLayerBehaviour")
{
    using OrvexSlippyMap::MBTilesLayerBehaviour;
    c.Field("m_Source", &MBTilesLayerBehaviour::m_Source, Kestro::kFieldPrivate);
    c.Constructor<&MBTilesLayerBehaviour::Ctor>();
    c.Method<&MBTilesLayerBehaviour::get_FilePath>("get_FilePath");
    c.Method<&MBTilesLayerBehaviour::set_FilePath>("set_FilePath");
    c.Method<&MBTilesLayerBehaviour::Close>("Close");
    c.Method<&MBTilesLayerBehaviour::get_Bounds>("get_Bounds");
    c.Method<&MBTilesLayerBehaviour::get_Centre>("get_Centre");
    c.Method<&MBTilesLayerBehaviour::get_TilesetName>("get_TilesetName");
    c.Method<&MBTilesLayerBehaviour::get_TilesetText1>("get_TilesetText1");
    c.Method<&MBTilesLayerBehaviour::get_TilesetText2>("get_TilesetText2");
    c.Method<&MBTilesLayerBehaviour::get_TilesetText3>("get_TilesetText3");
    c.Method<&MBTilesLayerBehaviour::get_FormatVersion>("get_FormatVersion");
}

namespace OrvexSlippyMap
{
void MBTilesLayerBehaviour::Ctor()
{
    TileLayerBehaviour::Ctor();
    // The getters in the header use m_Source without a null check, so it has to exist before any
    // of them is called.
    m_Source = MBTilesSource::New();
}

void MBTilesLayerBehaviour::set_FilePath(Kestro::String* value)
{
    m_ReadyForTiles = false;
    // A zoom entry the file lacks leaves the layer's limit as it was.
    m_Source->m_MinZoom = m_MinZoom;
    m_Source->m_MaxZoom = m_MaxZoom;
    // The exception is held back so that the copies below run on failure too: the layer then shows
    // the limits and readiness the source really ended with, and the caller still gets the
    // exception afterwards.
    Kestro::Exception* failure = Kestro::CatchExceptions([this, value] { m_Source->set_FilePath(value); });
    m_MinZoom = m_Source->m_MinZoom;
    m_MaxZoom = m_Source->m_MaxZoom;
    m_ReadyForTiles = m_Source->m_ReadyForTiles;
    if (failure != nullptr)
        Kestro::Raise(failure);
}

void MBTilesLayerBehaviour::Close()
{
    m_Source->Close();
    m_ReadyForTiles = false;
}

void MBTilesLayerBehaviour::GetCentreTile(std::int32_t tilesX, std::int32_t tilesY, std::int32_t& tileX,
                                          std::int32_t& tileY, float& offsetX, float& offsetZ)
{
    TileLayerBehaviour::GetCentreTile(tilesX, tilesY, tileX, tileY, offsetX, offsetZ);
    // Only the row's number changes, not the tile's place, so the offsets from the base stay
    // valid. With 8 rows, northern row 0 becomes row 7.
    tileY = MBTilesSource::FlipRow(tileY, tilesY);
}

bool MBTilesLayerBehaviour::GetNeighbour(std::int32_t tileX, std::int32_t tileY, float offsetX, float offsetZ,
                                         std::int32_t tilesX, std::int32_t tilesY, NeighbourSide side, std::int32_t& nX,
                                         std::int32_t& nY, float& nOffsetX, float& nOffsetZ)
{
    // Rows grow northward here, so the tile north of row 6 is row 7, the reverse of the base's
    // numbering. The side is passed as its integer value, which the source must read in the same
    // order as NeighbourSide.
    return MBTilesSource::GetNeighbour(tileX, tileY, offsetX, offsetZ, tilesX, tilesY, static_cast<std::int32_t>(side),
                                       m_Map->get_TileSize(), nX, nY, nOffsetX, nOffsetZ);
}

void MBTilesLayerBehaviour::RequestTileImage(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom,
                                             TileBehaviour* tile)
{
    OrvexEngine::Texture2D* texture = nullptr;
    const std::int32_t resolution = static_cast<std::int32_t>(m_Map->get_TileResolution());
    // One damaged tile costs that tile only: the fill goes on to its neighbours.
    if (Kestro::Exception* failure = Kestro::CatchExceptions([this, &texture, tileX, tileY, zoom, resolution] {
            texture = m_Source->LoadTileTexture(tileX, tileY, zoom, resolution);
        }))
    {
        OrvexEngine::Debug::LogErrorWithContext(failure->GetMessage(), this);
        return;
    }
    // No exception and no texture means there is no picture to show, so nothing is logged.
    if (texture == nullptr)
        return;
    // op_Implicit asks whether the engine object still exists, which a plain null test would not
    // tell. Without a tile to take it, the new texture has no owner and is destroyed here instead
    // of staying in memory.
    if (Object::op_Implicit(tile))
        tile->SetTexture(texture);
    else
        Object::DestroyImmediate(texture);
}
} // namespace OrvexSlippyMap
