/*
 * Turns a service host, imagery set and key into a metadata request, and the reply into a template
 * from which tile addresses are built. The setters store a value and raise a changed flag; Update,
 * called once per frame, acts on the flags, polls the one request in flight and hands the finished
 * bytes to a helper thread. That thread runs TemplateOf and dispatches the outcome to
 * CompleteReading, which stores m_BaseUrl and raises m_ReadyForTiles. BuildTileUrl depends on
 * m_BaseUrl alone, so tiles keep their old template while a new request runs.
 */
#include "Scripts/Map/Layers/QuadKeyService.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Map/Layers/QuadKeyTileMath.h"
#include "Scripts/Map/Layers/ServiceDocuments.h"
#include "Scripts/Map/MapImage.h"
#include "Scripts/Map/ServiceUrls.h"
#include "Scripts/Map/ThreadHelper.h"

#include <cstdlib>
#include <string>
#include <string_view>

KESTRO_CLASS(OrvexSlippyMap::QuadKeyService, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "QuadKeyService")
{
    using Service = OrvexSlippyMap::QuadKeyService;
    // The quoted names are separate from the C++ member names, so renaming a member does not
    // rename the registered field. The fields are registered as private although the C++ struct
    // leaves them public.
    c.Field("baseUrl", &Service::m_BaseUrl, Kestro::kFieldPrivate);
    c.Field("hostChanged", &Service::m_HostChanged, Kestro::kFieldPrivate);
    c.Field("serviceHost", &Service::m_ServiceHost, Kestro::kFieldPrivate);
    c.Field("proxyUrl", &Service::m_ProxyUrl, Kestro::kFieldPrivate);
    c.Field("imagerySetChanged", &Service::m_ImagerySetChanged, Kestro::kFieldPrivate);
    c.Field("imagerySet", &Service::m_ImagerySet, Kestro::kFieldPrivate);
    c.Field("keyChanged", &Service::m_KeyChanged, Kestro::kFieldPrivate);
    c.Field("serviceKey", &Service::m_ServiceKey, Kestro::kFieldPrivate);
    c.Field("metadataRequest", &Service::m_MetadataRequest, Kestro::kFieldPrivate);
    c.Field("parsingMetadata", &Service::m_ParsingMetadata, Kestro::kFieldPrivate);
    c.Field("readyForTiles", &Service::m_ReadyForTiles, Kestro::kFieldPrivate);
    c.Field("refreshPending", &Service::m_RefreshPending, Kestro::kFieldPrivate);
    c.Field("metadataNamespace", &Service::m_MetadataNamespace, Kestro::kFieldPrivate);
    c.Field("onReady", &Service::m_OnReady, Kestro::kFieldPrivate);
    c.Method<&Service::get_ServiceHost>("get_ServiceHost");
    c.Method<&Service::set_ServiceHost>("set_ServiceHost");
    c.Method<&Service::get_ImagerySet>("get_ImagerySet");
    c.Method<&Service::set_ImagerySet>("set_ImagerySet");
    c.Method<&Service::get_ServiceKey>("get_ServiceKey");
    c.Method<&Service::set_ServiceKey>("set_ServiceKey");
    c.Method<&Service::get_ProxyUrl>("get_ProxyUrl");
    c.Method<&Service::set_ProxyUrl>("set_ProxyUrl");
    c.Method<&Service::Update>("Update");
    c.Method<&Service::BuildTileUrl>("BuildTileUrl");
}

namespace OrvexSlippyMap
{
namespace QuadKeyServiceImpl
{
constexpr const char kScheme[] = "https://";
constexpr const char kSeparator[] = "/";
// The key comes last in the query, so the escaped key can simply be appended.
constexpr const char kKeyQuery[] = "?output=xml&key=";
constexpr const char kSlash[] = "/";
constexpr const char kProxyMetadataQuery[] = "metadata?url=";
constexpr const char kProxyTileQuery[] = "tile?key=";
constexpr const char kProxyTileUrl[] = "&url=";

// Null becomes the empty text, which lets the address builders concatenate without a check of
// their own.
std::string Text(Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : std::string();
}

// substr clamps its length, so a text shorter than the prefix compares unequal instead of failing.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The size test must come first: for a shorter text the subtraction would wrap round and substr
// would throw.
bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop for ever. In "c={culture}" the match is at 2; after "en-US" is put in, the search
// goes on from 7. An empty search text would match everywhere and must not be passed.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Null and empty raise different exceptions, and the name passed in appears only in the message
// for the empty text. The setters call this before they store anything, so a refused value leaves
// the old one and its changed flag as they were.
void RequireText(Kestro::String* value, const char* what)
{
    if (value == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("value");
    if (value->GetLength() == 0)
        Kestro::Raise<Kestro::ArgumentException>(std::string("The ") + what + " must not be empty.");
}

// The proxy's address with the scheme and slash it needs.
std::string ProxyBase(Kestro::String* proxy)
{
    std::string base = Text(proxy);
    if (!StartsWith(base, kScheme))
        base = kScheme + base;
    if (!EndsWith(base, kSlash))
        base += kSlash;
    return base;
}

std::string Escaped(const std::string& url)
{
    return Text(OrvexEngine::WWW::EscapeForURL(Kestro::String::New(url)));
}

// An exception raised by logging is held here, because the callers still have to dispose of the
// request and reset their state after the call.
void LogError(const std::string& message)
{
    Kestro::CatchExceptions([&message] { OrvexEngine::Debug::LogError(Kestro::String::New(message)); });
}
} // namespace QuadKeyServiceImpl

QuadKeyService* QuadKeyService::New()
{
    // The flags, the request and the generation are not assigned here, yet Update reads them, so
    // they rely on the new object being zeroed. The defaults raise no changed flag either: the
    // first request waits for a setter.
    auto* service = static_cast<QuadKeyService*>(Kestro::Object::New(Kestro::ClassOf<QuadKeyService*>()));
    service->m_ServiceHost = Kestro::String::New(kDefaultServiceHost);
    service->m_ImagerySet = Kestro::String::New(kDefaultImagerySet);
    service->m_ServiceKey = Kestro::String::New("");
    service->m_MetadataNamespace = Kestro::String::New(kDefaultNamespace);
    return service;
}

Kestro::String* QuadKeyService::ServiceKeyFromConfiguration()
{
    // getenv returns null for an unset variable, which must not reach String::New as a character
    // pointer.
    const char* key = std::getenv(kServiceKeyVariable);
    return Kestro::String::New(key != nullptr ? key : "");
}

void QuadKeyService::set_ServiceHost(Kestro::String* host)
{
    QuadKeyServiceImpl::RequireText(host, "service host");
    const std::string text = host->ToUTF8();
    if (text.find("://") != std::string::npos || text.find('@') != std::string::npos)
        Kestro::Raise<Kestro::ArgumentException>(
            "The service host is a host and path without a scheme or user information; requests use https.");
    m_ServiceHost = host;
    m_HostChanged = true;
}

void QuadKeyService::set_ImagerySet(Kestro::String* set)
{
    QuadKeyServiceImpl::RequireText(set, "imagery set");
    m_ImagerySet = set;
    m_ImagerySetChanged = true;
}

void QuadKeyService::set_ServiceKey(Kestro::String* key)
{
    QuadKeyServiceImpl::RequireText(key, "service key");
    m_ServiceKey = key;
    m_KeyChanged = true;
}

// No changed flag is raised: BuildTileUrl uses the new proxy from its next call, while the
// metadata goes through it only from the next request on.
void QuadKeyService::set_ProxyUrl(Kestro::String* proxy)
{
    // An address without a scheme, such as "proxy.test/route", passes because ProxyBase later
    // gives it https.
    if (proxy != nullptr && IsWebUrl(proxy->ToUTF8()) && !IsHttpsUrl(proxy->ToUTF8()))
        Kestro::Raise<Kestro::ArgumentException>("The proxy must be an https address: the service key passes it.");
    m_ProxyUrl = proxy;
}

Kestro::String* QuadKeyService::MetadataUrl()
{
    namespace Impl = QuadKeyServiceImpl;
    if (m_ImagerySet == nullptr || m_ImagerySet->GetLength() == 0 || m_ServiceKey == nullptr ||
        m_ServiceKey->GetLength() == 0)
        return nullptr;
    // Only the key is escaped; host and imagery set go in as they are, which lets the host carry a
    // path.
    std::string url = Impl::kScheme + Impl::Text(m_ServiceHost) + Impl::kSeparator + Impl::Text(m_ImagerySet) +
                      Impl::kKeyQuery + Impl::Escaped(Impl::Text(m_ServiceKey));
    // The whole direct address becomes one query value. Escaping keeps its own '?' and '&' from
    // being read as part of the proxy's query, and the key inside it is thereby escaped a second
    // time.
    if (m_ProxyUrl != nullptr)
        url = Impl::ProxyBase(m_ProxyUrl) + Impl::kProxyMetadataQuery + Impl::Escaped(url);
    return Kestro::String::New(url);
}

// One step of the state machine per call: start a request, wait for it, drop it on an error, or
// hand its bytes to the helper thread.
void QuadKeyService::Update()
{
    namespace Impl = QuadKeyServiceImpl;
    // A change made while a request is in flight keeps its flag raised, and a new request starts
    // once m_MetadataRequest is null again. Several changes made before that share one request.
    if ((m_HostChanged || m_ImagerySetChanged || m_KeyChanged) && m_MetadataRequest == nullptr)
    {
        OrvexEngine::WWW* request = nullptr;
        if (Kestro::String* url = MetadataUrl())
        {
            request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
            request->Ctor(url);
        }
        m_MetadataRequest = request;
        // The flags drop even when MetadataUrl gave null, so an incomplete configuration is not
        // tried again each frame; the next setter call raises one anew.
        m_HostChanged = m_ImagerySetChanged = m_KeyChanged = false;
        m_ReadyForTiles = false;
        ++m_RequestGeneration;
        return;
    }
    OrvexEngine::WWW* request = m_MetadataRequest;
    if (request == nullptr || !request->get_isDone())
        return;
    // A failed download leaves m_ReadyForTiles false and m_BaseUrl untouched. Nothing is retried
    // until a setter raises a flag.
    if (Kestro::String* error = request->get_error())
    {
        Impl::LogError("The imagery metadata of " + RedactUrl(Impl::Text(request->get_url())) +
                       " could not be downloaded: " + error->ToUTF8());
        request->Dispose();
        m_MetadataRequest = nullptr;
        return;
    }
    // The request stays in m_MetadataRequest until CompleteReading, so later frames get this far
    // again; without this test each would start another thread.
    if (m_ParsingMetadata)
        return;
    Kestro::ArrayRef<std::uint8_t> bytes = request->get_bytes();
    const std::string_view body =
        bytes ? std::string_view(reinterpret_cast<const char*>(bytes.Data()), static_cast<std::size_t>(bytes.Length()))
              : std::string_view();
    // The marker is searched for in the raw bytes before any parsing. A reply without bytes gives
    // an empty view, passes this test and goes on to TemplateOf.
    if (body.find(kErrorMarker) != std::string_view::npos)
    {
        Impl::LogError("The imagery metadata request to " + RedactUrl(Impl::Text(request->get_url())) +
                       " was answered with an error report.");
        request->Dispose();
        m_MetadataRequest = nullptr;
        return;
    }
    m_ParsingMetadata = true;
    // What the reading needs is copied into locals on the main thread, so the helper thread does
    // not read the service's fields while setters may change them.
    QuadKeyService* service = this;
    const std::int32_t generation = m_RequestGeneration;
    Kestro::String* metadataNamespace = m_MetadataNamespace;
    MainThreadDispatcher* mainThread = ThreadHelper::get_Dispatcher();
    ThreadHelper::CreateThreadSimple(
        Kestro::DelegateRef<void()>::New([service, generation, mainThread, bytes, metadataNamespace] {
            Kestro::String* urlTemplate = nullptr;
            Kestro::String* refusal = nullptr;
            // The exception is caught on the helper thread and travels on as its message, so a
            // failed reading still reaches CompleteReading and the request is released there.
            if (Kestro::Exception* failure = Kestro::CatchExceptions(
                    [&urlTemplate, bytes, metadataNamespace] { urlTemplate = TemplateOf(bytes, metadataNamespace); }))
                refusal = failure->GetMessage();
            mainThread->Dispatch(Kestro::DelegateRef<void()>::New([service, generation, urlTemplate, refusal] {
                service->CompleteReading(generation, urlTemplate, refusal);
            }));
        }),
        true);
}

Kestro::String* QuadKeyService::TemplateOf(Kestro::ArrayRef<std::uint8_t> reply, Kestro::String* metadataNamespace)
{
    namespace Impl = QuadKeyServiceImpl;
    Response* response = ServiceDocuments::ReadImageryMetadata(reply, metadataNamespace);
    // The tests run from the outside in, so each GetAt(0) is reached only after its list is known
    // to hold an element.
    if (!response->m_ResourceSets || response->m_ResourceSets.Count() == 0 ||
        !response->m_ResourceSets.GetAt(0)->m_Resources || response->m_ResourceSets.GetAt(0)->m_Resources.Count() == 0)
        Kestro::Raise<ServiceDocumentError>("The imagery-metadata reply lists no imagery.");
    Kestro::String* address = response->m_ResourceSets.GetAt(0)->m_Resources.GetAt(0)->m_ImageUrl;
    if (address == nullptr)
        Kestro::Raise<ServiceDocumentError>("The imagery-metadata reply gives no image address.");
    std::string urlTemplate = address->ToUTF8();
    // Only the culture is filled in here, as it is the same for each tile; the quadkey and server
    // placeholders stay for BuildTileUrl.
    Impl::ReplaceAll(urlTemplate, kCulturePlaceholder, kCulture);
    // Tiles are fetched over https whatever scheme the reply names; other schemes are refused.
    if (urlTemplate.rfind("http://", 0) == 0)
        urlTemplate = Impl::kScheme + urlTemplate.substr(7);
    if (!IsHttpsUrl(urlTemplate))
        Kestro::Raise<ServiceDocumentError>("The imagery-metadata reply's image address is not a web address.");
    return Kestro::String::New(urlTemplate);
}

void QuadKeyService::CompleteReading(std::int32_t generation, Kestro::String* urlTemplate, Kestro::String* refusal)
{
    namespace Impl = QuadKeyServiceImpl;
    // A result belonging to an earlier request must not replace the template or dispose of the
    // current request.
    if (generation != m_RequestGeneration)
        return;
    // The address is read before the request is disposed of and cleared, since the log line below
    // still needs it.
    const std::string url = m_MetadataRequest != nullptr ? Impl::Text(m_MetadataRequest->get_url()) : std::string();
    if (m_MetadataRequest != nullptr)
        m_MetadataRequest->Dispose();
    m_MetadataRequest = nullptr;
    m_ParsingMetadata = false;
    if (refusal != nullptr)
        Impl::LogError("The imagery metadata of " + RedactUrl(url) + " was refused: " + refusal->ToUTF8());
    else
        m_BaseUrl = urlTemplate;
    // A reading that failed still completes: the service goes on with the template it had.
    m_ReadyForTiles = true;
    // m_ReadyForTiles is already true here, so the callback finds the service ready. Without a
    // pending refresh it is not called.
    if (m_RefreshPending)
    {
        if (m_OnReady)
            m_OnReady();
        m_RefreshPending = false;
    }
}

Kestro::String* QuadKeyService::BuildTileUrl(std::int32_t x, std::int32_t y, std::int32_t zoom)
{
    namespace Impl = QuadKeyServiceImpl;
    if (m_BaseUrl == nullptr)
        return nullptr;
    std::string url = m_BaseUrl->ToUTF8();
    // Tile (3, 5) at zoom 3 gives "213": x is 011 and y is 101 in binary, and each digit is the x
    // bit plus twice the y bit, highest bit first.
    Impl::ReplaceAll(url, kQuadKeyPlaceholder, QuadKeyTileMath::TileXYToQuadKeyText(x, y, zoom));
    Impl::ReplaceAll(url, kServerPlaceholder, kServerName);
    // The placeholders are filled before this step, so the proxy receives the finished tile
    // address as one escaped value, with the service key beside it.
    if (m_ProxyUrl != nullptr)
        url = Impl::ProxyBase(m_ProxyUrl) + Impl::kProxyTileQuery + Impl::Escaped(Impl::Text(m_ServiceKey)) +
              Impl::kProxyTileUrl + Impl::Escaped(url);
    return Kestro::String::New(url);
}
} // namespace OrvexSlippyMap
