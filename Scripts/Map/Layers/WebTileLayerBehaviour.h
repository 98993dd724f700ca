#pragma once
// The tile layers whose images come from the web. WebTileLayerBehaviour turns each tile request of
// the tile layer base into a URL for the tile downloader, and each cancellation into a cancellation
// of that URL. XYZTileLayerBehaviour addresses tiles by zoom, column and row in the URL, rows
// counted from the north: BaseUrl joined with PathTemplate (placeholders {0} zoom, {1} column,
// {2} row) the way file paths are joined, then UrlSuffix.
//
//   XYZTileLayerBehaviour* layer = map->CreateLayer<XYZTileLayerBehaviour>(name);
//   layer->set_BaseUrl(Kestro::String::New("https://tiles.example/"));   // then "{0}/{1}/{2}" + ".png"

#include "Scripts/Map/Layers/TileLayerBehaviour.h"

namespace OrvexSlippyMap
{
struct WebTileLayerBehaviour : TileLayerBehaviour
{
    Kestro::String* m_BaseUrl;

    Kestro::String* get_BaseUrl() { return m_BaseUrl; }
    // Null is refused (ArgumentNullException); the empty text is accepted. The service layers check
    // their addresses further.
    virtual void set_BaseUrl(Kestro::String* value);

    // Null while the layer cannot address tiles yet (no address read from its service): such a
    // tile is neither requested nor cancelled.
    virtual Kestro::String* BuildTileUrl(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom) { return nullptr; }

    void RequestTileImage(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom, TileBehaviour* tile) override;
    void CancelTileImage(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom) override;
};

struct XYZTileLayerBehaviour : WebTileLayerBehaviour
{
    Kestro::String* m_PathTemplate;
    Kestro::String* m_UrlSuffix;
    // The joined template of the last URL built and the three texts it was joined from: the layer
    // builds a URL for every tile it asks for or cancels, and joins again only when one changed.
    Kestro::String* m_JoinedTemplate;
    Kestro::String* m_JoinedBaseUrl;
    Kestro::String* m_JoinedPathTemplate;
    Kestro::String* m_JoinedUrlSuffix;

    static constexpr const char kDefaultPathTemplate[] = "{0}/{1}/{2}";
    static constexpr const char kDefaultUrlSuffix[] = ".png";
    // Backslashes a joined template may hold become URL separators.
    static constexpr const char kReplacedText[] = "\\";
    static constexpr const char kReplacementText[] = "/";

    void Ctor();
    void Awake();

    Kestro::String* get_PathTemplate() { return m_PathTemplate; }
    // Null: ArgumentNullException; empty: ArgumentException.
    void set_PathTemplate(Kestro::String* value);
    Kestro::String* get_UrlSuffix() { return m_UrlSuffix; }
    // Null is stored as the empty text.
    void set_UrlSuffix(Kestro::String* value);

    Kestro::String* BuildTileUrl(std::int32_t tileX, std::int32_t tileY, std::int32_t zoom) override;
};

// Joins a URL's start and a path as file paths are joined: an empty part gives the other, a path
// starting with '/' replaces the start, otherwise exactly one '/' between them. A null character in
// either raises ArgumentException.
std::string JoinURLPath(const std::string& start, const std::string& path);
} // namespace OrvexSlippyMap
