/*
 * Tells a tile texture that failed to decode from a good one by comparing PNG bytes, and fetches a
 * tile service's own placeholder picture with a hand-written coroutine. The two jobs are separate:
 * IsPlaceholder compares with the built-in bytes, not with the fetched texture. StartLoading hands
 * a PlaceholderLoading object to a component, and its MoveNext, called again until it returns
 * false, puts the texture and the loaded flag into the statics. Those statics are shared, so a
 * later load overwrites the result of an earlier one.
 */
#include "Scripts/Map/PlaceholderTileCheck.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Map/MapImage.h"

#include <cstring>
#include <string>

KESTRO_CLASS(OrvexSlippyMap::PlaceholderTileCheck, Kestro::Object, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "PlaceholderTileCheck")
{
    using OrvexSlippyMap::PlaceholderTileCheck;
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("referencePng", &PlaceholderTileCheck::s_ReferencePng, Kestro::kFieldPrivate);
    c.StaticField("placeholderTexture", &PlaceholderTileCheck::s_PlaceholderTexture, Kestro::kFieldPrivate);
    c.StaticField("isLoaded", &PlaceholderTileCheck::s_IsLoaded, Kestro::kFieldPrivate);
    c.StaticField("placeholderUrl", &PlaceholderTileCheck::s_PlaceholderUrl, Kestro::kFieldPrivate);
    c.Method<&PlaceholderTileCheck::get_placeholderTexture>("get_placeholderTexture");
    c.Method<&PlaceholderTileCheck::set_placeholderTexture>("set_placeholderTexture");
    c.Method<&PlaceholderTileCheck::get_isLoaded>("get_isLoaded");
    c.Method<&PlaceholderTileCheck::IsPlaceholder>("IsPlaceholder");
    // Registered under the same name as the texture version: the two are overloads told apart by
    // parameter type.
    c.Method<&PlaceholderTileCheck::IsPlaceholderPng>("IsPlaceholder");
    c.Method<&PlaceholderTileCheck::DescribePng>("DescribePng");
    c.Method<&PlaceholderTileCheck::StartLoading>("StartLoading");
}

KESTRO_CLASS(OrvexSlippyMap::PlaceholderLoading, Kestro::Object, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "PlaceholderLoading")
{
    using OrvexSlippyMap::PlaceholderLoading;
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Request", &PlaceholderLoading::m_Request, Kestro::kFieldPrivate);
    c.Field("m_Current", &PlaceholderLoading::m_Current, Kestro::kFieldPrivate);
    c.Field("m_Step", &PlaceholderLoading::m_Step, Kestro::kFieldPrivate);
    c.Method<&PlaceholderLoading::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&PlaceholderLoading::get_Current>("get_Current", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&PlaceholderLoading::Reset>("Reset", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

namespace OrvexSlippyMap
{
Kestro::ArrayRef<std::uint8_t> PlaceholderTileCheck::s_ReferencePng;
OrvexEngine::Texture2D* PlaceholderTileCheck::s_PlaceholderTexture = nullptr;
bool PlaceholderTileCheck::s_IsLoaded = false;
Kestro::String* PlaceholderTileCheck::s_PlaceholderUrl = nullptr;

namespace PlaceholderTileCheckDetail
{
// The PNG encoding of the texture loader's placeholder image, as this engine's encoder writes it
// (DescribePng of a texture that took bytes that are no image).
constexpr std::uint8_t kReferencePng[] = {
    137, 80,  78,  71,  13,  10,  26,  10,  0,   0,   0,   13,  73,  72,  68,  82,  0,   0,   0,   8,   0,
    0,   0,   8,   8,   2,   0,   0,   0,   75,  109, 41,  220, 0,   0,   0,   65,  73,  68,  65,  84,  8,
    29,  85,  142, 81,  10,  0,   48,  8,   66,  107, 236, 254, 87,  110, 106, 35,  172, 143, 74,  243, 65,
    89,  85,  129, 202, 100, 239, 146, 115, 184, 183, 11,  109, 33,  29,  126, 114, 141, 75,  213, 65,  44,
    131, 70,  24,  97,  46,  50,  34,  72,  25,  39,  181, 9,   251, 205, 14,  10,  78,  123, 43,  35,  17,
    17,  228, 109, 164, 219, 0,   0,   0,   0,   73,  69,  78,  68,  174, 66,  96,  130};
} // namespace PlaceholderTileCheckDetail

// Copies the table into an array on the first call and then returns that same array, so a caller
// that wrote to it would change what later comparisons use.
Kestro::ArrayRef<std::uint8_t> PlaceholderTileCheck::get_ReferencePng()
{
    using PlaceholderTileCheckDetail::kReferencePng;
    if (!s_ReferencePng)
    {
        s_ReferencePng = Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(sizeof(kReferencePng)));
        std::memcpy(s_ReferencePng.Data(), kReferencePng, sizeof(kReferencePng));
    }
    return s_ReferencePng;
}

bool PlaceholderTileCheck::IsPlaceholder(OrvexEngine::Texture* texture)
{
    // A destroyed texture converts to false just as null does, so it is answered here and not
    // encoded.
    if (!OrvexEngine::Object::op_Implicit(texture))
        return true;
    // The class must match exactly: a texture of a class derived from Texture2D gets false as
    // well.
    if (texture->GetClass() != Kestro::ClassOf<OrvexEngine::Texture2D*>())
        return false;
    return IsPlaceholderPng(static_cast<OrvexEngine::Texture2D*>(texture)->EncodeToPNG());
}

bool PlaceholderTileCheck::IsPlaceholderPng(Kestro::ArrayRef<std::uint8_t> png)
{
    if (!png)
        return true;
    Kestro::ArrayRef<std::uint8_t> reference = get_ReferencePng();
    // The length is compared first so that memcmp cannot read past the shorter array. An empty
    // array is not null, so it yields false.
    return png.Length() == reference.Length() &&
           std::memcmp(png.Data(), reference.Data(), static_cast<std::size_t>(png.Length())) == 0;
}

Kestro::String* PlaceholderTileCheck::DescribePng(OrvexEngine::Texture2D* texture)
{
    Kestro::ArrayRef<std::uint8_t> png = texture->EncodeToPNG();
    std::string text = kDescriptionPrefix;
    // With no encoding the loop is skipped and the text is "{ }"; the two bytes 137 and 80 would
    // give "{ 137, 80, }".
    for (std::int32_t i = 0; png && i < png.Length(); ++i)
        text += std::to_string(png.GetAt(i)) + kDescriptionSeparator;
    text += kDescriptionSuffix;
    return Kestro::String::New(text);
}

void PlaceholderTileCheck::StartLoading(OrvexEngine::MonoBehaviour* host)
{
    // No constructor is called, so the routine relies on its fields starting at zero: m_Step must
    // be 0 for MoveNext to issue the request.
    auto* routine = static_cast<PlaceholderLoading*>(Kestro::Object::New(Kestro::ClassOf<PlaceholderLoading*>()));
    host->StartCoroutine(Kestro::ScriptReference<Kestro::IEnumerator*>::FromObject(routine));
}

// m_Step runs through 0, 1 and 2: start the request, wait for it, finished. Returning true asks
// for another call, false ends the coroutine.
bool PlaceholderLoading::MoveNext()
{
    m_Current = nullptr;
    if (m_Step == 0)
    {
        m_Step = 1;
        PlaceholderTileCheck::s_PlaceholderTexture =
            OrvexEngine::Texture2D::New(1, 1, OrvexEngine::TextureFormat::ARGB32, false);
        Kestro::String* url = PlaceholderTileCheck::s_PlaceholderUrl != nullptr
                                  ? PlaceholderTileCheck::s_PlaceholderUrl
                                  : Kestro::String::New(PlaceholderTileCheck::kDefaultPlaceholderUrl);
        m_Request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
        m_Request->Ctor(url);
        return true;
    }
    // While the request is unfinished this returns true. In step 2 the first condition already
    // holds, so the disposed request is not touched and the result is false.
    if (m_Step != 1 || !m_Request->get_isDone())
        return m_Step == 1;
    m_Step = 2;
    Kestro::String* error = m_Request->get_error();
    if (error != nullptr && error->GetLength() > 0)
    {
        // On failure the 1 x 1 texture from the first step stays in place, so readers still find a
        // texture.
        PlaceholderTileCheck::s_IsLoaded = false;
    }
    else
    {
        // The empty texture made at the start gives way to the one the request decoded.
        OrvexEngine::Texture2D* empty = PlaceholderTileCheck::s_PlaceholderTexture;
        PlaceholderTileCheck::s_PlaceholderTexture = m_Request->get_texture();
        if (OrvexEngine::Object::op_Implicit(empty))
            OrvexEngine::Object::DestroyImmediate(empty);
        PlaceholderTileCheck::s_IsLoaded = true;
    }
    // Reached after success and failure alike, and placed last because the error and the texture
    // are read from the request before it is released.
    m_Request->Dispose();
    return false;
}
} // namespace OrvexSlippyMap
