/*
 * Puts a WMS service object behind the tile layer interface: the service holds the address, layer
 * names and capabilities, and the layer asks it for tile URLs and copies its readiness. Each
 * Update first advances the service and then takes over its ready flag. A refresh that comes too
 * early stays marked in m_RefreshPending and is handed to the service. Ctor has to run first,
 * because the other members go straight to m_Service.
 */
#include "Scripts/Map/Layers/WMSTileLayerBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapImage.h"

KESTRO_CLASS(OrvexSlippyMap::WMSTileLayerBehaviour, OrvexSlippyMap::WebTileLayerBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "WMSTileLayerBehaviour")
{
    using OrvexSlippyMap::WMSTileLayerBehaviour;
    c.Field("m_Service", &WMSTileLayerBehaviour::m_Service, Kestro::kFieldPrivate);
    c.Constructor<&WMSTileLayerBehaviour::Ctor>();
    c.Method<&WMSTileLayerBehaviour::Update>("Update");
    c.Method<&WMSTileLayerBehaviour::set_BaseUrl>("set_BaseUrl", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&WMSTileLayerBehaviour::get_LayerNames>("get_LayerNames");
    c.Method<&WMSTileLayerBehaviour::set_LayerNames>("set_LayerNames");
    c.Method<&WMSTileLayerBehaviour::get_Srs>("get_Srs");
    c.Method<&WMSTileLayerBehaviour::set_Srs>("set_Srs");
    c.Method<&WMSTileLayerBehaviour::get_SrsName>("get_SrsName");
    c.Method<&WMSTileLayerBehaviour::get_ImageFormat>("get_ImageFormat");
    c.Method<&WMSTileLayerBehaviour::set_ImageFormat>("set_ImageFormat");
    c.Method<&WMSTileLayerBehaviour::get_Capabilities>("get_Capabilities");
    c.Method<&WMSTileLayerBehaviour::BuildTileUrl>("BuildTileUrl", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

namespace OrvexSlippyMap
{
void WMSTileLayerBehaviour::Ctor()
{
    TileLayerBehaviour::Ctor();
    m_Service = WMSService::New();
    // The service can report readiness itself as well; if Update has already taken it over, the
    // second call finds both flags set and changes nothing.
    m_Service->m_OnReady = Kestro::DelegateRef<void()>::Bind<&WMSTileLayerBehaviour::FollowService>(this);
}

void WMSTileLayerBehaviour::set_BaseUrl(Kestro::String* value)
{
    // The service goes first: when it raises for a refused address, m_BaseUrl keeps the old text.
    m_Service->set_BaseUrl(value);
    m_BaseUrl = value;
}

void WMSTileLayerBehaviour::Update()
{
    m_Service->Update();
    FollowService();
}

void WMSTileLayerBehaviour::FollowService()
{
    // Just the step from not ready to ready goes through SetReadyForTiles; otherwise the flag is
    // copied, which also takes readiness away again.
    if (m_Service->m_ReadyForTiles && !m_ReadyForTiles)
        SetReadyForTiles();
    else
        m_ReadyForTiles = m_Service->m_ReadyForTiles;
}

void WMSTileLayerBehaviour::RefreshContent()
{
    // Copied before the base runs, so a refresh between two Updates goes by the service's present
    // state.
    m_ReadyForTiles = m_Service->m_ReadyForTiles;
    TileLayerBehaviour::RefreshContent();
    // The service runs a refresh that waited once its capabilities are read and checked.
    if (m_RefreshPending)
        m_Service->RequestRefresh();
}

Kestro::String* WMSTileLayerBehaviour::BuildTileUrl(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom)
{
    // Needs m_Map, which CreateLayer sets right after adding the component.
    return m_Service->BuildTileUrl(tileX, tileY, zoom, m_Map->get_TileResolution(), m_Map->get_MetresPerPixel());
}
} // namespace OrvexSlippyMap
