#pragma once
// QuadKeyTileLayerBehaviour: the web tile layer of an imagery service that addresses tiles by
// quadkey. Before its first tile it downloads the service's imagery metadata and reads the tile
// address template from it on a helper thread; each tile's address is that template with the
// tile's quadkey filled in, optionally routed through a proxy. Until the metadata is read (and
// while no service key is set) the layer fills no tiles; a refresh waits for it.
//
// The service key belongs to the deployment: a new layer takes the configured one
// (QuadKeyService::ServiceKeyFromConfiguration); every address that carries it is https.
//
//   auto* layer = map->CreateLayer<QuadKeyTileLayerBehaviour>(Kestro::String::New("Aerial"));
//   layer->set_ImagerySet(Kestro::String::New("aerial"));

#include "Scripts/Map/Layers/QuadKeyService.h"
#include "Scripts/Map/Layers/WebTileLayerBehaviour.h"

namespace OrvexSlippyMap
{
struct QuadKeyTileLayerBehaviour : WebTileLayerBehaviour
{
    QuadKeyService* m_Service;

    void Ctor();
    void Awake();
    void Update();
    void RefreshContent() override;

    // Sets the tile address template itself (null raises ArgumentNullException).
    void set_BaseUrl(Kestro::String* value) override;
    Kestro::String* get_ServiceHost() { return m_Service->get_ServiceHost(); }
    void set_ServiceHost(Kestro::String* value) { m_Service->set_ServiceHost(value); }
    Kestro::String* get_ImagerySet() { return m_Service->get_ImagerySet(); }
    void set_ImagerySet(Kestro::String* value) { m_Service->set_ImagerySet(value); }
    Kestro::String* get_ServiceKey() { return m_Service->get_ServiceKey(); }
    void set_ServiceKey(Kestro::String* value) { m_Service->set_ServiceKey(value); }
    Kestro::String* get_ProxyUrl() { return m_Service->get_ProxyUrl(); }
    void set_ProxyUrl(Kestro::String* value) { m_Service->set_ProxyUrl(value); }

    Kestro::String* BuildTileUrl(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom) override;

    // Follows the service's readiness and template; a refresh that waited for them runs now.
    void FollowService();
};
} // namespace OrvexSlippyMap
