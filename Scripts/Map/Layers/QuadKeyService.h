#pragma once
// What the quadkey imagery layer needs of its service: the imagery-metadata reply read on a
// helper thread for the tile address template, published on the main thread, and each tile's
// address with the tile's quadkey, optionally routed through a proxy.
//
// QuadKeyTileLayerBehaviour keeps one service: its ServiceHost, ImagerySet, ServiceKey and ProxyUrl
// setters forward to the service's, its Update to the service's, its BuildTileUrl to the
// service's, its readiness is m_ReadyForTiles and m_OnReady its RefreshContent.
//
// The service key is a secret of the deployment, never of the source: ServiceKeyFromConfiguration
// reads it from the environment (ORVEX_QUADKEY_SERVICE_KEY). Every address that carries it is an
// https address (the metadata request, the proxy), and addresses are logged only redacted.

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Web/WebRequests.h"

#include <cstdint>

namespace OrvexSlippyMap
{
struct QuadKeyService : Kestro::Object
{
    // The tile address template (null until metadata was read), with the quadkey and server-name
    // placeholders.
    Kestro::String* m_BaseUrl;
    bool m_HostChanged;
    Kestro::String* m_ServiceHost;
    Kestro::String* m_ProxyUrl;
    bool m_ImagerySetChanged;
    Kestro::String* m_ImagerySet;
    bool m_KeyChanged;
    Kestro::String* m_ServiceKey;
    OrvexEngine::WWW* m_MetadataRequest;
    bool m_ParsingMetadata;
    bool m_ReadyForTiles;
    bool m_RefreshPending;
    std::int32_t m_RequestGeneration;
    Kestro::String* m_MetadataNamespace;
    Kestro::DelegateRef<void()> m_OnReady;

    static constexpr const char kDefaultServiceHost[] = "imagery.invalid/metadata";
    static constexpr const char kDefaultImagerySet[] = "aerial";
    static constexpr const char kDefaultNamespace[] = "urn:orvex:imagery-metadata:1";
    static constexpr const char kServiceKeyVariable[] = "ORVEX_QUADKEY_SERVICE_KEY";
    static constexpr const char kQuadKeyPlaceholder[] = "{quadkey}";
    static constexpr const char kServerPlaceholder[] = "{subdomain}";
    static constexpr const char kCulturePlaceholder[] = "{culture}";
    static constexpr const char kServerName[] = "t0";
    static constexpr const char kCulture[] = "en-US";
    static constexpr const char kErrorMarker[] = "ServiceException";

    static QuadKeyService* New();
    // The key the deployment configures; the empty text when it configures none.
    static Kestro::String* ServiceKeyFromConfiguration();

    Kestro::String* get_ServiceHost() { return m_ServiceHost; }
    // Host and path, without a scheme (requests always use https); null raises
    // ArgumentNullException, the empty text, a scheme or user information ArgumentException.
    void set_ServiceHost(Kestro::String* host);
    Kestro::String* get_ImagerySet() { return m_ImagerySet; }
    void set_ImagerySet(Kestro::String* set);
    Kestro::String* get_ServiceKey() { return m_ServiceKey; }
    void set_ServiceKey(Kestro::String* key);
    Kestro::String* get_ProxyUrl() { return m_ProxyUrl; }
    // Null routes nothing; a plain http proxy is refused (the key would travel in clear).
    void set_ProxyUrl(Kestro::String* proxy);

    void Update();
    void RequestRefresh() { m_RefreshPending = true; }

    // The metadata request (it carries the key: never log it unredacted); null without a key or
    // imagery set.
    Kestro::String* MetadataUrl();
    // The tile's address; null while no template was read.
    Kestro::String* BuildTileUrl(std::int32_t x, std::int32_t y, std::int32_t zoom);
    // The template of a reply: its first resource's image address with the culture filled in, as
    // https; raises when the reply has none or names another scheme.
    static Kestro::String* TemplateOf(Kestro::ArrayRef<std::uint8_t> reply, Kestro::String* metadataNamespace);

    // The main-thread end of a reading (internal).
    void CompleteReading(std::int32_t generation, Kestro::String* urlTemplate, Kestro::String* refusal);
};
} // namespace OrvexSlippyMap
