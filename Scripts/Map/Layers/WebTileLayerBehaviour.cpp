/*
 * Turns a tile's column, row and zoom into a URL and passes it to the tile downloader, either to
 * fetch the image or to cancel the fetch. The base class does the passing and leaves the URL to
 * the virtual BuildTileUrl. The XYZ layer builds it from a joined template, which it keeps until
 * one of its three source texts is replaced, and then fills in the numbers. A quick replacement
 * handles plain placeholders, and the general formatter takes over for the rest.
 */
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
    // Abstract for the runtime: the BuildTileUrl of this class returns null, so an object of this
    // class alone would request nothing.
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
    // The four joined fields are a cache. They need no saving, since BuildTileUrl fills them again
    // when m_JoinedTemplate is null.
    c.Field("m_JoinedTemplate", &XYZTileLayerBehaviour::m_JoinedTemplate,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("m_JoinedBaseUrl", &XYZTileLayerBehaviour::m_JoinedBaseUrl,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("m_JoinedPathTemplate", &XYZTileLayerBehaviour::m_JoinedPathTemplate,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("m_JoinedUrlSuffix", &XYZTileLayerBehaviour::m_JoinedUrlSuffix,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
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
namespace WebTileLayerDetail
{
// The template with every item {0}, {1} and {2} replaced by the decimal zoom, column and row, as
// the composite formatting gives it; null when the template holds any other brace, which the
// formatting then handles (escaped braces, other indices, alignments and format strings).
Kestro::String* FormatTileNumbers(Kestro::String* format, std::int32_t zoom, std::int32_t column, std::int32_t row)
{
    const std::u16string_view text = format->GetView();
    const std::int32_t numbers[3] = {zoom, column, row};
    std::u16string result;
    // Each number takes at most 11 characters with its sign, so three take 33; the three
    // placeholders they replace held 9, which leaves 24 more.
    result.reserve(text.size() + 24);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c == u'}')
            return nullptr;
        if (c != u'{')
        {
            result += c;
            continue;
        }
        // The length is tested first, so a brace near the end is not read past. "{1}" passes and
        // picks the column; "{0:D2}" fails at the colon and goes to the general formatter.
        if (i + 2 >= text.size() || text[i + 1] < u'0' || text[i + 1] > u'2' || text[i + 2] != u'}')
            return nullptr;
        for (const char digit : std::to_string(numbers[text[i + 1] - u'0']))
            result += static_cast<char16_t>(digit);
        // Skips the digit and the closing brace; the loop's own step leaves the opening one.
        i += 2;
    }
    return Kestro::String::NewUTF16(result);
}
} // namespace WebTileLayerDetail

std::string JoinURLPath(const std::string& start, const std::string& path)
{
    // Tested before the shortcuts for empty parts, so a null character raises even when the other
    // part is empty.
    if (start.find('\0') != std::string::npos || path.find('\0') != std::string::npos)
        Kestro::Raise<Kestro::ArgumentException>("Illegal characters in path.");
    if (start.empty())
        return path;
    if (path.empty())
        return start;
    if (path.front() == '/')
        return path;
    // With the path "b", the starts "a" and "a/" both give "a/b".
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
    // The URL is what ties a cancellation to its request, so BuildTileUrl has to give the same
    // text again for the same tile.
    if (Kestro::String* url = BuildTileUrl(tileX, tileY, zoom))
        TileDownloaderBehaviour::get_Instance()->Cancel(url);
}

void XYZTileLayerBehaviour::Ctor()
{
    m_PathTemplate = Kestro::String::New(kDefaultPathTemplate);
    m_UrlSuffix = Kestro::String::New(kDefaultUrlSuffix);
    TileLayerBehaviour::Ctor();
    // With an empty base, JoinURLPath gives the path template alone until an address is set.
    m_BaseUrl = Kestro::String::New("");
    // No service description to read: the layer fills tiles from its first refresh.
    m_ReadyForTiles = true;
}

void XYZTileLayerBehaviour::Awake()
{
    TileLayerBehaviour::Awake();
    // Set after the base Awake so that it cannot overwrite them; CreateLayer later passes the
    // map's own limits to the layer.
    m_MinZoom = 1.0F;
    m_MaxZoom = 18.0F;
}

void XYZTileLayerBehaviour::set_PathTemplate(Kestro::String* value)
{
    // Both checks come before the store, so a refused value leaves the old template in use.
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
    // Compares the string pointers, not their characters. A new string with equal text costs one
    // more join and gives the same template.
    if (m_JoinedTemplate == nullptr || m_JoinedBaseUrl != m_BaseUrl || m_JoinedPathTemplate != m_PathTemplate ||
        m_JoinedUrlSuffix != m_UrlSuffix)
    {
        std::string joined = JoinURLPath(m_BaseUrl != nullptr ? m_BaseUrl->ToUTF8() : std::string(),
                                         m_PathTemplate != nullptr ? m_PathTemplate->ToUTF8() : std::string());
        const std::string from = kReplacedText;
        // Searching on from at + 1 is enough, because the replacement holds no backslash.
        for (std::size_t at = joined.find(from); at != std::string::npos; at = joined.find(from, at + 1))
            joined.replace(at, from.size(), kReplacementText);
        // Added after the replacement, so backslashes in the suffix stay as they are.
        joined += m_UrlSuffix != nullptr ? m_UrlSuffix->ToUTF8() : std::string();
        m_JoinedTemplate = Kestro::String::New(joined);
        m_JoinedBaseUrl = m_BaseUrl;
        m_JoinedPathTemplate = m_PathTemplate;
        m_JoinedUrlSuffix = m_UrlSuffix;
    }
    // The order changes here: the template counts zoom, column, row. Zoom 3, column 4 and row 2
    // with the default texts and an empty base give "3/4/2.png".
    if (Kestro::String* url = WebTileLayerDetail::FormatTileNumbers(m_JoinedTemplate, zoom, tileX, tileY))
        return url;
    // Reached when the template holds other braces; the boxed numbers keep the same order, so {0}
    // still means the zoom.
    Kestro::ArrayRef<Kestro::Object*> arguments = Kestro::ArrayRef<Kestro::Object*>::New(3);
    arguments.SetAt(0, Kestro::BoxInt32(zoom));
    arguments.SetAt(1, Kestro::BoxInt32(tileX));
    arguments.SetAt(2, Kestro::BoxInt32(tileY));
    return Kestro::Format(m_JoinedTemplate, arguments);
}
} // namespace OrvexSlippyMap
