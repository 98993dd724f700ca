/*
 * Turns a configured WMS address into tile requests and decides when those requests may be drawn.
 * A new address marks the server as changed; Update then downloads the capabilities, hands the
 * bytes to a worker, and CompleteReading publishes the record on the main thread and checks the
 * layer names and the reference system against it. When both pass, BecomeReady opens the service
 * and runs a waiting refresh. The held request serves as the state of this sequence: while it is
 * set no other download starts, and a setter cannot make the service ready. After a failed check
 * the record is kept, so a corrected setting can finish the job without another download.
 */
#include "Scripts/Map/Layers/WMSService.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Map/Layers/ServiceDocuments.h"
#include "Scripts/Map/Layers/SpatialReferenceTable.h"
#include "Scripts/Map/MapImage.h"
#include "Scripts/Map/ServiceUrls.h"
#include "Scripts/Map/ThreadHelper.h"

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

// Pairs member names with the C++ members for the Kestro class. The fields are entered as private
// although the struct leaves them public to C++. m_RequestGeneration has no entry, nor have
// RequestRefresh and CompleteReading.
KESTRO_CLASS(OrvexSlippyMap::WMSService, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "WMSService")
{
    using Service = OrvexSlippyMap::WMSService;
    c.Field("baseUrl", &Service::m_BaseUrl, Kestro::kFieldPrivate);
    c.Field("layerNames", &Service::m_LayerNames, Kestro::kFieldPrivate);
    c.Field("srs", &Service::m_Srs, Kestro::kFieldPrivate);
    c.Field("srsName", &Service::m_SrsName, Kestro::kFieldPrivate);
    c.Field("imageFormat", &Service::m_ImageFormat, Kestro::kFieldPrivate);
    c.Field("serverChanged", &Service::m_ServerChanged, Kestro::kFieldPrivate);
    c.Field("capabilitiesRequest", &Service::m_CapabilitiesRequest, Kestro::kFieldPrivate);
    c.Field("parsingCapabilities", &Service::m_ParsingCapabilities, Kestro::kFieldPrivate);
    c.Field("capabilities", &Service::m_Capabilities, Kestro::kFieldPrivate);
    c.Field("readyForTiles", &Service::m_ReadyForTiles, Kestro::kFieldPrivate);
    c.Field("refreshPending", &Service::m_RefreshPending, Kestro::kFieldPrivate);
    c.Field("lastError", &Service::m_LastError, Kestro::kFieldPrivate);
    c.Field("onReady", &Service::m_OnReady, Kestro::kFieldPrivate);
    c.Method<&Service::get_BaseUrl>("get_BaseUrl");
    c.Method<&Service::set_BaseUrl>("set_BaseUrl");
    c.Method<&Service::get_LayerNames>("get_LayerNames");
    c.Method<&Service::set_LayerNames>("set_LayerNames");
    c.Method<&Service::get_Srs>("get_Srs");
    c.Method<&Service::set_Srs>("set_Srs");
    c.Method<&Service::get_SrsName>("get_SrsName");
    c.Method<&Service::get_ImageFormat>("get_ImageFormat");
    c.Method<&Service::set_ImageFormat>("set_ImageFormat");
    c.Method<&Service::get_Capabilities>("get_Capabilities");
    c.Method<&Service::Update>("Update");
    c.Method<&Service::BuildTileUrl>("BuildTileUrl");
}

namespace OrvexSlippyMap
{
namespace WMSServiceImpl
{
constexpr const char kSeparator[] = "?";
constexpr const char kCapabilitiesQuery[] = "SERVICE=WMS&VERSION=1.1.1&REQUEST=GetCapabilities";
// LAYERS stands last so that the names can be appended directly. An empty STYLES asks for the
// default style of the layers. The version matters to the rest of the query: 1.1.1 calls the
// system SRS and takes the box as longitude before latitude, whereas 1.3.0 renames the parameter
// to CRS and swaps the axes for EPSG:4326.
constexpr const char kMapQueryLayers[] = "SERVICE=WMS&VERSION=1.1.1&REQUEST=GetMap&STYLES=&LAYERS=";
constexpr const char kMapQuerySrs[] = "&SRS=";
constexpr const char kMapQueryBox[] = "&BBOX=";
constexpr const char kMapQueryWidth[] = "&WIDTH=";
constexpr const char kMapQueryHeight[] = "&HEIGHT=";
constexpr const char kMapQueryFormat[] = "&FORMAT=";
constexpr const char kComma[] = ",";
constexpr const char kEmptyServer[] = "The WMS server address must not be empty.";

// Spherical Web Mercator: half the equator in metres.
constexpr double kOriginShift = 20037508.342789244;

std::string Text(Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : std::string();
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size is compared first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The north-west corner of a tile in degrees.
void TileCorner(std::int32_t x, std::int32_t y, std::int32_t zoom, double& longitude, double& latitude)
{
    const double tiles = std::ldexp(1.0, zoom);
    // At zoom 1 there are 2 tiles across, so column 1 starts at 1 / 2 * 360 - 180 = 0 degrees.
    longitude = x / tiles * 360.0 - 180.0;
    // Inverse Mercator: row 0 gives atan(sinh(pi)), about 85.0511 degrees, the northern edge of
    // the square map; at zoom 1 row 1 gives sinh(0), the equator.
    latitude = std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * y / tiles))) * 180.0 / std::numbers::pi;
}

// Forward spherical Mercator. The northing is first found on a scale where 180 is the map's edge
// and then stretched to metres, so latitude 0 gives log(tan(pi / 4)) = 0 and 85.0511 gives about
// kOriginShift. It grows without bound towards the poles, which the rows of a valid tile do not
// reach.
void DegreesToMetres(double longitude, double latitude, double& x, double& y)
{
    x = longitude * kOriginShift / 180.0;
    y = std::log(std::tan((90.0 + latitude) * std::numbers::pi / 360.0)) / (std::numbers::pi / 180.0);
    y = y * kOriginShift / 180.0;
}

// Inverse of DegreesToMetres. BuildTileUrl needs the way back because a tile's size is known in
// metres, while the box is sent in degrees.
void MetresToDegrees(double x, double y, double& longitude, double& latitude)
{
    longitude = x / kOriginShift * 180.0;
    const double northing = y / kOriginShift * 180.0;
    latitude = 180.0 / std::numbers::pi *
               (2.0 * std::atan(std::exp(northing * std::numbers::pi / 180.0)) - std::numbers::pi / 2.0);
}

void LogError(const std::string& message)
{
    // Whatever the logging raises is caught here, since Update still has to dispose of its request
    // after the message.
    Kestro::CatchExceptions([&message] { OrvexEngine::Debug::LogError(Kestro::String::New(message)); });
}
} // namespace WMSServiceImpl

// Sets the system and its name as a matching pair by hand, without going through set_Srs. The
// service stays idle until set_BaseUrl marks the server as changed.
WMSService* WMSService::New()
{
    auto* service = static_cast<WMSService*>(Kestro::Object::New(Kestro::ClassOf<WMSService*>()));
    service->m_LayerNames = Kestro::String::New("");
    service->m_Srs = CoordinateSystem::get_Wgs84();
    service->m_SrsName = Kestro::String::New(kDefaultSrsName);
    service->m_ImageFormat = Kestro::String::New(kDefaultImageFormat);
    return service;
}

// All checks come before the assignment, so a refused address leaves the earlier one and its state
// untouched. The address is not compared with the old one: setting the same text again also causes
// a new download.
void WMSService::set_BaseUrl(Kestro::String* url)
{
    if (url == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("value");
    if (url->GetLength() == 0)
        Kestro::Raise<Kestro::Exception>(WMSServiceImpl::kEmptyServer);
    if (!IsWebUrl(url->ToUTF8()))
        Kestro::Raise<Kestro::ArgumentException>("The WMS server address must be an http or https address.");
    m_BaseUrl = url;
    m_ServerChanged = true;
}

void WMSService::set_LayerNames(Kestro::String* names)
{
    // Stored before the check, so the new text stays in place even when ValidateLayerNames raises.
    m_LayerNames = names != nullptr ? names : Kestro::String::New("");
    ValidateLayerNames();
    // Names that now pass make a service whose check had failed ready.
    if (!m_ReadyForTiles && m_Capabilities != nullptr && m_CapabilitiesRequest == nullptr && m_LastError != nullptr)
    {
        // Readiness needs both settings to pass. If the system is still not offered, this raises
        // out of the names setter and BecomeReady is not reached.
        ValidateSrs();
        BecomeReady();
    }
}

void WMSService::set_Srs(CoordinateSystem* system)
{
    if (system == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("value");
    m_Srs = system;
    Kestro::String* code = SpatialReferenceTable::AuthorityCodeOf(system);
    // A system without an authority code gets an empty name, which then counts as not offered once
    // the capabilities list their systems.
    m_SrsName = code != nullptr ? code : Kestro::String::New("");
    ValidateSrs();
    if (!m_ReadyForTiles && m_Capabilities != nullptr && m_CapabilitiesRequest == nullptr && m_LastError != nullptr)
    {
        ValidateLayerNames();
        BecomeReady();
    }
}

void WMSService::set_ImageFormat(Kestro::String* format)
{
    if (format == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("value");
    m_ImageFormat = format;
}

// Splits the names at commas and looks up each part among the layers directly below the top one,
// by exact text. Without such a list there is nothing to check against and the names pass.
void WMSService::ValidateLayerNames()
{
    if (m_Capabilities == nullptr || m_Capabilities->m_Capability == nullptr ||
        m_Capabilities->m_Capability->m_Layer == nullptr || !m_Capabilities->m_Capability->m_Layer->m_Layer)
        return;
    Kestro::ListRef<Layer*> layers = m_Capabilities->m_Capability->m_Layer->m_Layer;
    const std::u16string_view names = m_LayerNames != nullptr ? m_LayerNames->GetView() : std::u16string_view();
    std::size_t start = 0;
    for (;;)
    {
        std::size_t comma = names.find(u',', start);
        // Parts are not trimmed: "a, b" yields "a" and " b". An empty text is one empty part, and
        // "a," ends with one, because a start equal to the length is still valid for substr.
        const std::u16string_view part =
            names.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start);
        bool found = false;
        for (Layer* layer : layers)
            found |= layer != nullptr && layer->m_Name != nullptr && layer->m_Name->GetView() == part;
        if (!found)
            Kestro::Raise<Kestro::ArgumentException>("The WMS server has no layer named '" + Kestro::UTF16ToUTF8(part) +
                                                     "'.");
        if (comma == std::u16string_view::npos)
            return;
        start = comma + 1;
    }
}

// Passes when one listed system equals m_SrsName as a whole text, and also when there are no
// capabilities or no list yet.
void WMSService::ValidateSrs()
{
    if (m_Capabilities == nullptr || m_Capabilities->m_Capability == nullptr ||
        m_Capabilities->m_Capability->m_Layer == nullptr || !m_Capabilities->m_Capability->m_Layer->m_SRS)
        return;
    for (Kestro::String* srs : m_Capabilities->m_Capability->m_Layer->m_SRS)
    {
        if (srs != nullptr && m_SrsName != nullptr && srs->GetView() == m_SrsName->GetView())
            return;
    }
    Kestro::Raise<Kestro::ArgumentException>("The WMS server does not offer the spatial reference system '" +
                                             WMSServiceImpl::Text(m_SrsName) + "'.");
}

Kestro::String* WMSService::CapabilitiesUrl()
{
    const std::string base = WMSServiceImpl::Text(m_BaseUrl);
    return Kestro::String::New(base +
                               (WMSServiceImpl::EndsWith(base, WMSServiceImpl::kSeparator)
                                    ? std::string()
                                    : std::string(WMSServiceImpl::kSeparator)) +
                               WMSServiceImpl::kCapabilitiesQuery);
}

void WMSService::Update()
{
    namespace Impl = WMSServiceImpl;
    // An address changed during a download or a reading waits here until that request is released.
    // Only then is the earlier result cleared and the new request started.
    if (m_ServerChanged && m_CapabilitiesRequest == nullptr)
    {
        OrvexEngine::WWW* request = nullptr;
        if (m_BaseUrl != nullptr && m_BaseUrl->GetLength() > 0)
        {
            request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
            // The size limit goes to the request itself, so an oversized document ends in the
            // error branch below and does not reach the parser.
            request->CtorMaxBodySize(CapabilitiesUrl(), ServiceDocuments::kMaximumDocumentBytes);
        }
        m_CapabilitiesRequest = request;
        m_ServerChanged = false;
        m_ReadyForTiles = false;
        m_Capabilities = nullptr;
        m_LastError = nullptr;
        ++m_RequestGeneration;
        return;
    }
    OrvexEngine::WWW* request = m_CapabilitiesRequest;
    if (request == nullptr || !request->get_isDone())
        return;
    if (Kestro::String* error = request->get_error())
    {
        m_LastError = error;
        Impl::LogError("The capabilities of " + RedactUrl(Impl::Text(request->get_url())) +
                       " could not be downloaded: " + error->ToUTF8());
        request->Dispose();
        m_CapabilitiesRequest = nullptr;
        return;
    }
    // The request stays held and done while the worker reads, so without this flag every further
    // frame would start another worker.
    if (m_ParsingCapabilities)
        return;
    Kestro::ArrayRef<std::uint8_t> bytes = request->get_bytes();
    const std::string_view body =
        bytes ? std::string_view(reinterpret_cast<const char*>(bytes.Data()), static_cast<std::size_t>(bytes.Length()))
              : std::string_view();
    // Searches the raw bytes ahead of any parsing, so an error report is recognised even when it
    // is not well-formed XML.
    if (body.find(kErrorMarker) != std::string_view::npos)
    {
        m_LastError = Kestro::String::New("The server answered with an error report.");
        Impl::LogError("The capabilities request to " + RedactUrl(Impl::Text(request->get_url())) +
                       " was answered with an error report.");
        request->Dispose();
        m_CapabilitiesRequest = nullptr;
        return;
    }
    m_ParsingCapabilities = true;
    // The worker reads only the bytes; what it found goes back to the main thread's queue.
    WMSService* service = this;
    const std::int32_t generation = m_RequestGeneration;
    // Fetched here, before the worker starts, so that the worker uses just the captured pointer.
    MainThreadDispatcher* mainThread = ThreadHelper::get_Dispatcher();
    ThreadHelper::CreateThreadSimple(
        Kestro::DelegateRef<void()>::New([service, generation, mainThread, bytes] {
            WMT_MS_Capabilities* capabilities = nullptr;
            Kestro::String* refusal = nullptr;
            // A failure in the worker becomes a message to carry over; the record then stays null.
            // The request is disposed of only in CompleteReading, after the bytes have been read.
            if (Kestro::Exception* failure = Kestro::CatchExceptions(
                    [&capabilities, bytes] { capabilities = ServiceDocuments::ReadCapabilities(bytes); }))
                refusal = failure->GetMessage();
            mainThread->Dispatch(Kestro::DelegateRef<void()>::New([service, generation, capabilities, refusal] {
                service->CompleteReading(generation, capabilities, refusal);
            }));
        }),
        true);
}

void WMSService::CompleteReading(std::int32_t generation, WMT_MS_Capabilities* capabilities, Kestro::String* refusal)
{
    namespace Impl = WMSServiceImpl;
    if (generation != m_RequestGeneration)
        return; // a later request replaced the one read
    // Copied before the request is disposed of, because the messages below still need it.
    const std::string url =
        m_CapabilitiesRequest != nullptr ? Impl::Text(m_CapabilitiesRequest->get_url()) : std::string();
    if (m_CapabilitiesRequest != nullptr)
        m_CapabilitiesRequest->Dispose();
    // Released before the checks, so that after a failed one set_LayerNames and set_Srs find no
    // request and can complete the service.
    m_CapabilitiesRequest = nullptr;
    m_ParsingCapabilities = false;
    if (refusal != nullptr)
    {
        m_Capabilities = nullptr;
        m_LastError = refusal;
        Impl::LogError("The capabilities of " + RedactUrl(url) + " were refused: " + refusal->ToUTF8());
        return;
    }
    // Stored first because both checks read m_Capabilities. It also remains after a failure, for
    // the setters to check against later.
    m_Capabilities = capabilities;
    if (Kestro::Exception* invalid = Kestro::CatchExceptions([this] {
            ValidateLayerNames();
            ValidateSrs();
        }))
    {
        m_LastError = invalid->GetMessage();
        Impl::LogError("The WMS layer of " + RedactUrl(url) + " cannot draw: " + invalid->GetMessageUTF8());
        return;
    }
    BecomeReady();
}

void WMSService::BecomeReady()
{
    m_LastError = nullptr;
    // Set before the callback, so that a refresh run from it already finds the service ready.
    m_ReadyForTiles = true;
    if (m_RefreshPending)
    {
        if (m_OnReady)
            m_OnReady();
        m_RefreshPending = false;
    }
}

// Builds the box from the tile's north-west corner: into metres, then one tile size east and
// south, then back to degrees. The box stays in degrees whatever m_SrsName says. Readiness is not
// checked here, and metresPerPixel has to belong to the same zoom or the box will not match the
// tile.
Kestro::String* WMSService::BuildTileUrl(std::int32_t x, std::int32_t y, std::int32_t zoom, float tileResolution,
                                         float metresPerPixel)
{
    namespace Impl = WMSServiceImpl;
    if (m_BaseUrl == nullptr)
        return nullptr;
    double longitude = 0, latitude = 0, cornerX = 0, cornerY = 0;
    Impl::TileCorner(x, y, zoom, longitude, latitude);
    Impl::DegreesToMetres(longitude, latitude, cornerX, cornerY);
    // At zoom 0, 256 pixels of 156543.034 metres make about 40075017 metres, the whole width of
    // the map.
    const float size = tileResolution * metresPerPixel;
    double west = 0, south = 0, east = 0, north = 0;
    Impl::MetresToDegrees(cornerX, cornerY - size, west, south);
    Impl::MetresToDegrees(cornerX + size, cornerY, east, north);

    const std::string base = Impl::Text(m_BaseUrl);
    std::string url = base;
    if (!Impl::EndsWith(base, Impl::kSeparator))
        url += Impl::kSeparator;
    url += Impl::kMapQueryLayers + Impl::Text(m_LayerNames);
    url += Impl::kMapQuerySrs + Impl::Text(m_SrsName);
    url += Impl::kMapQueryBox + FormatRequestNumber(west) + Impl::kComma + FormatRequestNumber(south) + Impl::kComma +
           FormatRequestNumber(east) + Impl::kComma + FormatRequestNumber(north);
    url += Impl::kMapQueryWidth + FormatRequestNumber(tileResolution);
    url += Impl::kMapQueryHeight + FormatRequestNumber(tileResolution);
    url += Impl::kMapQueryFormat + Impl::Text(m_ImageFormat);
    return Kestro::String::New(url);
}
} // namespace OrvexSlippyMap
