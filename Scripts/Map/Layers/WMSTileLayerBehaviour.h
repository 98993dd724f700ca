#pragma once
// WMSTileLayerBehaviour: the web tile layer of a map server speaking WMS 1.1.1. The map is cut
// into the same tiles as the other layers and the server renders one image per tile, asked for
// with the tile's rectangle as a bounding box in WGS 84 degrees. Before the first tile the layer
// reads the server's capabilities (on a helper thread) and checks its layer names and spatial
// reference system against them; until then, or while a check fails, it fills no tiles and a
// refresh waits for the capabilities.
//
//   auto* layer = map->CreateLayer<WMSTileLayerBehaviour>(Kestro::String::New("Relief"));
//   layer->set_BaseUrl(Kestro::String::New("https://maps.example/wms"));
//   layer->set_LayerNames(Kestro::String::New("relief,rivers"));

#include "Scripts/Map/Layers/WMSService.h"
#include "Scripts/Map/Layers/WebTileLayerBehaviour.h"

namespace OrvexSlippyMap
{
struct WMSTileLayerBehaviour : WebTileLayerBehaviour
{
    WMSService* m_Service;

    void Ctor();
    void Update();
    void RefreshContent() override;

    // Null raises ArgumentNullException, the empty text System.Exception, an address that is not
    // http or https ArgumentException; the capabilities are read again at the next frame.
    void set_BaseUrl(Kestro::String* value) override;
    Kestro::String* get_LayerNames() { return m_Service->get_LayerNames(); }
    // Null stores the empty text; names the capabilities lack raise ArgumentException once they
    // are present.
    void set_LayerNames(Kestro::String* value) { m_Service->set_LayerNames(value); }
    CoordinateSystem* get_Srs() { return m_Service->get_Srs(); }
    void set_Srs(CoordinateSystem* value) { m_Service->set_Srs(value); }
    Kestro::String* get_SrsName() { return m_Service->get_SrsName(); }
    Kestro::String* get_ImageFormat() { return m_Service->get_ImageFormat(); }
    void set_ImageFormat(Kestro::String* value) { m_Service->set_ImageFormat(value); }
    WMT_MS_Capabilities* get_Capabilities() { return m_Service->get_Capabilities(); }
    // Why the layer draws nothing (a refused document or a failed check); null otherwise.
    Kestro::String* get_LastError() { return m_Service->m_LastError; }

    Kestro::String* BuildTileUrl(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom) override;

    // Follows the service's readiness; a refresh that waited for it runs now.
    void FollowService();
};
} // namespace OrvexSlippyMap
