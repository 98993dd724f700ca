#pragma once
// What the map-server (WMS 1.1.1) tile layer needs of its server: the capabilities document read
// on a helper thread and checked against the configured layer names and spatial reference system
// on the main thread, and the map request of each tile, the tile's rectangle as a bounding box in
// WGS 84 longitude and latitude.
//
// WMSTileLayerBehaviour keeps one service: its BaseUrl, LayerNames, Srs and ImageFormat setters
// forward to the service's, its Update calls the service's Update, its BuildTileUrl the service's
// with the map's tile resolution and metres per pixel, and its readiness is the service's
// m_ReadyForTiles; m_OnReady is the layer's RefreshContent, run once the service becomes ready
// while a refresh waited (RequestRefresh records one).
//
// The worker only reads the downloaded bytes into a record (or the reason it was refused); the
// record is published, and checked, in the completion on the main thread. A refused document or a
// failed check is logged and leaves the service not ready until its server or settings change.

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Web/WebRequests.h"

#include <cstdint>

namespace OrvexSlippyMap
{
struct CoordinateSystem;
struct WMT_MS_Capabilities;

struct WMSService : Kestro::Object
{
    Kestro::String* m_BaseUrl;
    Kestro::String* m_LayerNames;
    CoordinateSystem* m_Srs;
    Kestro::String* m_SrsName;
    Kestro::String* m_ImageFormat;
    bool m_ServerChanged;
    OrvexEngine::WWW* m_CapabilitiesRequest;
    bool m_ParsingCapabilities;
    WMT_MS_Capabilities* m_Capabilities;
    bool m_ReadyForTiles;
    bool m_RefreshPending;
    // Advanced for every capabilities request: a reading of an older request is not published.
    std::int32_t m_RequestGeneration;
    // Why the service is not ready, when it was refused; null otherwise.
    Kestro::String* m_LastError;
    Kestro::DelegateRef<void()> m_OnReady;

    static constexpr const char kDefaultSrsName[] = "EPSG:4326";
    static constexpr const char kDefaultImageFormat[] = "image/png";
    // What a server's error reply holds.
    static constexpr const char kErrorMarker[] = "ServiceException";

    static WMSService* New();

    Kestro::String* get_BaseUrl() { return m_BaseUrl; }
    // Null raises ArgumentNullException, the empty text System.Exception, an address that is not
    // http or https ArgumentException.
    void set_BaseUrl(Kestro::String* url);
    Kestro::String* get_LayerNames() { return m_LayerNames; }
    // Null stores the empty text; checked at once when capabilities are present.
    void set_LayerNames(Kestro::String* names);
    CoordinateSystem* get_Srs() { return m_Srs; }
    void set_Srs(CoordinateSystem* system);
    Kestro::String* get_SrsName() { return m_SrsName; }
    Kestro::String* get_ImageFormat() { return m_ImageFormat; }
    void set_ImageFormat(Kestro::String* format);
    WMT_MS_Capabilities* get_Capabilities() { return m_Capabilities; }

    // Every frame on the main thread: starts the capabilities request and follows it.
    void Update();
    // A refresh asked for before the service was ready runs once it is.
    void RequestRefresh() { m_RefreshPending = true; }

    // Raise ArgumentException naming the first layer name, or the system, the capabilities lack.
    void ValidateLayerNames();
    void ValidateSrs();

    // The capabilities request for the base address.
    Kestro::String* CapabilitiesUrl();
    // The map request of the tile (north-origin row); null while there is no base address.
    Kestro::String* BuildTileUrl(std::int32_t x, std::int32_t y, std::int32_t zoom, float tileResolution,
                                 float metresPerPixel);

    // The main-thread end of a reading (internal).
    void CompleteReading(std::int32_t generation, WMT_MS_Capabilities* capabilities, Kestro::String* refusal);

private:
    void BecomeReady();
};
} // namespace OrvexSlippyMap
