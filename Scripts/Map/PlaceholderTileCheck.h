#pragma once
// PlaceholderTileCheck: recognises the one image a tile takes when its bytes could not be decoded
// (the texture loader's 8 x 8 placeholder) by its PNG encoding, so that a broken tile is never
// taken for a good one. The reference encoding was made with DescribePng from a texture holding
// the placeholder.
//
//   if (PlaceholderTileCheck::IsPlaceholder(texture)) ...          // null counts as placeholder
//   PlaceholderTileCheck::StartLoading(downloader);   // fetches the service's own placeholder
//
// StartLoading fetches the image a tile service sends for tiles it has no picture of (its address
// is s_PlaceholderUrl), as a coroutine of the given component: placeholderTexture then holds it
// and isLoaded tells whether it came.

#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Textures/Textures.h"
#include "Scripts/Engine/Web/WebRequests.h"

namespace OrvexSlippyMap
{
struct PlaceholderTileCheck : Kestro::Object
{
    static Kestro::ArrayRef<std::uint8_t> s_ReferencePng;
    static OrvexEngine::Texture2D* s_PlaceholderTexture;
    static bool s_IsLoaded;
    static Kestro::String* s_PlaceholderUrl;

    static constexpr const char kDefaultPlaceholderUrl[] = "https://tiles.invalid/placeholder.png";
    static constexpr const char kDescriptionPrefix[] = "{ ";
    static constexpr const char kDescriptionSeparator[] = ", ";
    static constexpr const char kDescriptionSuffix[] = "}";

    // The reference encoding (made on first use).
    static Kestro::ArrayRef<std::uint8_t> get_ReferencePng();
    static OrvexEngine::Texture2D* get_placeholderTexture() { return s_PlaceholderTexture; }
    static void set_placeholderTexture(OrvexEngine::Texture2D* texture) { s_PlaceholderTexture = texture; }
    static bool get_isLoaded() { return s_IsLoaded; }

    // True for null; for a texture of exactly the 2D texture type, whether its PNG encoding is the
    // reference; false for any other texture.
    static bool IsPlaceholder(OrvexEngine::Texture* texture);
    // True for null; otherwise whether the bytes are the reference, byte for byte.
    static bool IsPlaceholderPng(Kestro::ArrayRef<std::uint8_t> png);
    // The texture's PNG encoding as "{ 137, 80, ... }" (every byte followed by the separator).
    static Kestro::String* DescribePng(OrvexEngine::Texture2D* texture);
    static void StartLoading(OrvexEngine::MonoBehaviour* host);
};

// The loading routine of StartLoading: one request, polled each frame.
struct PlaceholderLoading : Kestro::Object
{
    OrvexEngine::WWW* m_Request;
    Kestro::Object* m_Current;
    std::int32_t m_Step;

    bool MoveNext();
    Kestro::Object* get_Current() { return m_Current; }
    void Reset() {}
};
} // namespace OrvexSlippyMap
