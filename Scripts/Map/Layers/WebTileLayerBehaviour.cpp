#include "Scripts/Map/Layers/WebTileLayerBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Formatting.h"
#include "Scripts/Map/MapImage.h"
#include "Scripts/Map/TileDownloaderBehaviour.h"

#include <string>

KESTRO_CLASS(OrvexSlippyMap::WebTileLayerBehaviour, OrvexSlippyMap::TileLayerBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "WebTileLayerBehaviour")
{
    using OrvexSlippyMap::WebTileLayerBehaviour;
    c.Flags(Kestro::kClassAbstract);
    c.Field("m_BaseUrl", &WebTileLayerBehaviour::m_BaseUrl, Kestro::kFieldPrivate);
    c.Method<&WebTileLayerBehaviour::get_BaseUrl>("get_BaseUrl");
    c.Method<&WebTileLayerBehaviour::set_BaseUrl>("set_BaseUrl", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

KESTRO_CLASS(OrvexSlippyMap::XYZTileLayerBehaviour, OrvexSlippyMap::WebTileLayerBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "XYZTileLayerBehaviour")
{
    using OrvexSlippyMap::XYZTileLayerBehaviour;
    c.Field("m_PathTemplate", &XYZTileLayerBehaviour::m_PathTemplate, Kestro::kFieldPrivate);
    c.Field("m_UrlSuffix", &XYZTileLayerBehaviour::m_UrlSuffix, Kestro::kFieldPrivate);
    c.Constructor<&XYZTileLayerBehaviour::Ctor>();
    c.Method<&XYZTileLayerBehaviour::Awake>("Awake");
    c.Method<&XYZTileLayerBehaviour::get_PathTemplate>("get_PathTemplate");
    c.Method<&XYZTileLayerBehaviour::set_PathTemplate>("set_PathTemplate");
    c.Method<&XYZTileLayerBehaviour::get_UrlSuffix>("get_UrlSuffix");
    c.Method<&XYZTileLayerBehaviour::set_UrlSuffix>("set_UrlSuffix");
    c.Method<&XYZTileLayerBehaviour::BuildTileUrl>("BuildTileUrl", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

namespace OrvexSlippyMap
{
std::string JoinURLPath(const std::string& start, const std::string& path)
{
    if (start.find('\0') != std::string::npos || path.find('\0') != std::string::npos)
        Kestro::Raise<Kestro::ArgumentException>("Illegal characters in path.");
    if (start.empty())
        return path;
    if (path.empty())
        return start;
    if (path.front() == '/')
        return path;
    return start.back() == '/' ? start + path : start + "/" + path;
}

void WebTileLayerBehaviour::set_BaseUrl(Kestro::String* value)
{
    if (value == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("value");
    m_BaseUrl = value;
}

void WebTileLayerBehaviour::RequestTileImage(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom,
                                             TileBehaviour* tile)
{
    if (Kestro::String* url = BuildTileUrl(tileX, tileY, zoom))
        TileDownloaderBehaviour::get_Instance()->Get(url, tile);
}

void WebTileLayerBehaviour::CancelTileImage(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom)
{
    if (Kestro::String* url = BuildTileUrl(tileX, tileY, zoom))
        TileDownloaderBehaviour::get_Instance()->Cancel(url);
}

void XYZTileLayerBehaviour::Ctor()
{
    m_PathTemplate = Kestro::String::New(kDefaultPathTemplate);
    m_UrlSuffix = Kestro::String::New(kDefaultUrlSuffix);
    TileLayerBehaviour::Ctor();
    m_BaseUrl = Kestro::String::New("");
    // No service description to read: the layer fills tiles from its first refresh.
    m_ReadyForTiles = true;
}

void XYZTileLayerBehaviour::Awake()
{
    TileLayerBehaviour::Awake();
    m_MinZoom = 1.0F;
    m_MaxZoom = 18.0F;
}

void XYZTileLayerBehaviour::set_PathTemplate(Kestro::String* value)
{
    if (value == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("value");
    if (value->GetLength() == 0)
        Kestro::Raise<Kestro::ArgumentException>("The path template of a tile layer cannot be empty.");
    m_PathTemplate = value;
}

void XYZTileLayerBehaviour::set_UrlSuffix(Kestro::String* value)
{
    m_UrlSuffix = value != nullptr ? value : Kestro::String::New("");
}

Kestro::String* XYZTileLayerBehaviour::BuildTileUrl(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom)
{
    std::string joined = JoinURLPath(m_BaseUrl != nullptr ? m_BaseUrl->ToUTF8() : std::string(),
                                     m_PathTemplate != nullptr ? m_PathTemplate->ToUTF8() : std::string());
    const std::string from = kReplacedText;
    for (std::size_t at = joined.find(from); at != std::string::npos; at = joined.find(from, at + 1))
        joined.replace(at, from.size(), kReplacementText);
    joined += m_UrlSuffix != nullptr ? m_UrlSuffix->ToUTF8() : std::string();
    Kestro::ArrayRef<Kestro::Object*> arguments = Kestro::ArrayRef<Kestro::Object*>::New(3);
    arguments.SetAt(0, Kestro::BoxInt32(zoom));
    arguments.SetAt(1, Kestro::BoxInt32(tileX));
    arguments.SetAt(2, Kestro::BoxInt32(tileY));
    return Kestro::Format(Kestro::String::New(joined), arguments);
}
} // namespace OrvexSlippyMap
