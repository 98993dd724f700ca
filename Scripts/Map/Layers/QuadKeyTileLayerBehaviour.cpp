/*
 * Registers the quadkey tile layer with the class runtime and keeps it in step with the
 * QuadKeyService object it creates. The service holds the template, the key and the readiness; the
 * layer copies the template and the readiness into its own fields on each Update and whenever the
 * service calls back. Refreshes that have to wait and the building of tile addresses are passed on
 * to the service, so the constructor must have run before any other method.
 */
#include "Scripts/Map/Layers/QuadKeyTileLayerBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Map/MapImage.h"

KESTRO_CLASS(OrvexSlippyMap::QuadKeyTileLayerBehaviour, OrvexSlippyMap::WebTileLayerBehaviour,
             OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace, "QuadKeyTileLayerBehaviour")
{
    using OrvexSlippyMap::QuadKeyTileLayerBehaviour;
    c.Field("m_Service", &QuadKeyTileLayerBehaviour::m_Service, Kestro::kFieldPrivate);
    c.Constructor<&QuadKeyTileLayerBehaviour::Ctor>();
    c.Method<&QuadKeyTileLayerBehaviour::Awake>("Awake");
    c.Method<&QuadKeyTileLayerBehaviour::Update>("Update");
    c.Method<&QuadKeyTileLayerBehaviour::set_BaseUrl>("set_BaseUrl", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&QuadKeyTileLayerBehaviour::get_ServiceHost>("get_ServiceHost");
    c.Method<&QuadKeyTileLayerBehaviour::set_ServiceHost>("set_ServiceHost");
    c.Method<&QuadKeyTileLayerBehaviour::get_ImagerySet>("get_ImagerySet");
    c.Method<&QuadKeyTileLayerBehaviour::set_ImagerySet>("set_ImagerySet");
    c.Method<&QuadKeyTileLayerBehaviour::get_ServiceKey>("get_ServiceKey");
    c.Method<&QuadKeyTileLayerBehaviour::set_ServiceKey>("set_ServiceKey");
    c.Method<&QuadKeyTileLayerBehaviour::get_ProxyUrl>("get_ProxyUrl");
    c.Method<&QuadKeyTileLayerBehaviour::set_ProxyUrl>("set_ProxyUrl");
    c.Method<&QuadKeyTileLayerBehaviour::BuildTileUrl>("BuildTileUrl", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

namespace OrvexSlippyMap
{
void QuadKeyTileLayerBehaviour::Ctor()
{
    TileLayerBehaviour::Ctor();
    m_Service = QuadKeyService::New();
    m_Service->m_OnReady = Kestro::DelegateRef<void()>::Bind<&QuadKeyTileLayerBehaviour::FollowService>(this);
    Kestro::String* configured = QuadKeyService::ServiceKeyFromConfiguration();
    // An empty configured key is not handed on; the service then stays as New made it.
    if (configured->GetLength() > 0)
        m_Service->set_ServiceKey(configured);
}

void QuadKeyTileLayerBehaviour::Awake()
{
    TileLayerBehaviour::Awake();
    m_MinZoom = 1.0F;
    m_MaxZoom = 23.0F;
}

void QuadKeyTileLayerBehaviour::set_BaseUrl(Kestro::String* value)
{
    WebTileLayerBehaviour::set_BaseUrl(value);
    // The service needs the template too: FollowService copies the service's value over m_BaseUrl,
    // so the next Update would otherwise undo this call.
    m_Service->m_BaseUrl = value;
}

void QuadKeyTileLayerBehaviour::Update()
{
    m_Service->Update();
    FollowService();
}

void QuadKeyTileLayerBehaviour::FollowService()
{
    m_BaseUrl = m_Service->m_BaseUrl;
    // SetReadyForTiles runs just on the change from not ready to ready. The other branch copies
    // the flag, which also carries a return to not ready.
    if (m_Service->m_ReadyForTiles && !m_ReadyForTiles)
        SetReadyForTiles();
    else
        m_ReadyForTiles = m_Service->m_ReadyForTiles;
}

void QuadKeyTileLayerBehaviour::RefreshContent()
{
    m_ReadyForTiles = m_Service->m_ReadyForTiles;
    TileLayerBehaviour::RefreshContent();
    // A refresh still pending after the base has run could not be done yet, so the service is
    // asked for it.
    if (m_RefreshPending)
        m_Service->RequestRefresh();
}

Kestro::String* QuadKeyTileLayerBehaviour::BuildTileUrl(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom)
{
    return m_Service->BuildTileUrl(tileX, tileY, zoom);
}
} // namespace OrvexSlippyMap
