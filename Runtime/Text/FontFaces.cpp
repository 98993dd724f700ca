/*
 * Keeps the FreeType faces of dynamic fonts and picks one for a character. FindFaceForCharacter
 * walks the names and passes each through FindFaceWithGlyph to FindFace, which looks in the font's
 * cache, then in its fallback fonts' caches, then asks OpenSystemFace. LoadEmbeddedFontData seeds
 * the cache from the font's own data before computing metrics through the same FindFace, so an
 * embedded face wins over a system one. The caches are linked into one unlocked global list, so
 * CloseAllFontFaces can empty them while the library is still alive.
 */
#include "Runtime/Text/FontFaces.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FreeTypeHost.h"
#include "Runtime/Text/SystemFontIndex.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace FontFacesDetail
{
// Head of the doubly linked list of live caches, newest first; null when there is none.
FaceCache* s_FirstCache = nullptr;

const char* const kUnreadableFamilyName = "Unreadeable font name.";

// The name without its first " Bold" and first " Italic", with those styles added; false when it
// has neither.
bool CutStyleSuffixes(CoreString& name, UInt32& style)
{
    bool cut = false;
    // Both suffixes are cut in one pass: "Orvex Test Sans Bold Italic" at style 0 becomes "Orvex
    // Test Sans" at style 3. Bits already in the style are kept.
    for (const auto& suffix :
         {std::pair<const char*, UInt32>(" Bold", kStyleBold), std::pair<const char*, UInt32>(" Italic", kStyleItalic)})
    {
        const size_t position = name.find(suffix.first);
        if (position == CoreString::npos)
            continue;
        name.erase(position, std::char_traits<char>::length(suffix.first));
        style |= suffix.second;
        cut = true;
    }
    return cut;
}
} // namespace FontFacesDetail

FaceCache::FaceCache() : m_Previous(nullptr), m_Next(FontFacesDetail::s_FirstCache)
{
    if (m_Next != nullptr)
        m_Next->m_Previous = this;
    FontFacesDetail::s_FirstCache = this;
}

FaceCache::~FaceCache()
{
    // After CloseAllFontFaces the map is already empty, so this closes nothing a second time.
    CloseAll();
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        FontFacesDetail::s_FirstCache = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
}

FontFace FaceCache::Find(const FaceKey& key, bool& found) const
{
    auto entry = m_Faces.find(key);
    // A null face is ambiguous by itself; found tells a stored null from a missing key.
    found = entry != m_Faces.end();
    return found ? entry->second : nullptr;
}

void FaceCache::CloseAll()
{
    for (auto& entry : m_Faces)
    {
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    }
    // The entries must go with the faces, or a later lookup or close would use freed pointers.
    // Stored nulls are forgotten too.
    m_Faces.clear();
}

void CloseAllFontFaces()
{
    for (FaceCache* cache = FontFacesDetail::s_FirstCache; cache != nullptr; cache = cache->m_Next)
        cache->CloseAll();
}

SInt32 FaceStyleBits(FontFace face)
{
    SInt32 style = 0;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0)
        style |= kStyleBold;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0)
        style |= kStyleItalic;
    return style;
}

bool FaceHasGlyph(FontFace face, UInt32 code)
{
    // FreeType returns index 0 for a character the face does not map.
    return face != nullptr && FT_Get_Char_Index(face, code) != 0;
}

FontFace FindFace(TextRenderingPrivate::Font& font, const FaceKey& key)
{
    bool found = false;
    FontFace face = font.GetFaceCache().Find(key, found);
    // Tests found, not the face: a stored null ends the search here, before the fallback fonts and
    // the system are tried.
    if (found)
        return face;
    for (const PPtr<TextRenderingPrivate::Font>& reference : font.GetFallbackFonts())
    {
        TextRenderingPrivate::Font* fallback = reference.Dereference();
        if (fallback == nullptr)
            continue;
        face = fallback->GetFaceCache().Find(key, found);
        // The face stays in the fallback font's cache, which still owns it; it is not copied into
        // this font's.
        if (found)
            return face;
    }
    return OpenSystemFace(font.GetFaceCache(), key);
}

FontFace FindFaceWithGlyph(TextRenderingPrivate::Font& font, const FaceKey& key, UInt32 code)
{
    FontFace face = FindFace(font, key);
    if (FaceHasGlyph(face, code))
        return face;
    // At style 0 the second lookup would only repeat the first.
    if (key.style != 0)
    {
        face = FindFace(font, FaceKey{key.family, 0});
        if (FaceHasGlyph(face, code))
            return face;
    }
    return nullptr;
}

FontFace FindFaceForCharacter(TextRenderingPrivate::Font& font, UInt32 style, UInt32 code, UInt32* foundStyle)
{
    // Set before the search, so the caller reads a valid style even when null is returned.
    if (foundStyle != nullptr)
        *foundStyle = style;
    for (const CoreString& name : font.GetFontNames())
    {
        if (FontFace face = FindFaceWithGlyph(font, FaceKey{name, SInt32(style)}, code))
            return face;
        CoreString shortened = name;
        UInt32 shortenedStyle = style;
        if (!FontFacesDetail::CutStyleSuffixes(shortened, shortenedStyle))
            continue;
        if (FontFace face = FindFaceWithGlyph(font, FaceKey{shortened, SInt32(shortenedStyle)}, code))
        {
            // A "Family Bold" name asks for the family's bold: made synthetically when the face lacks it.
            if (foundStyle != nullptr)
                *foundStyle = shortenedStyle;
            return face;
        }
    }
    for (const CoreString& name : GetSystemFallbackFontNames())
    {
        if (FontFace face = FindFaceWithGlyph(font, FaceKey{name, SInt32(style)}, code))
            return face;
    }
    return nullptr;
}

bool ComputeFontMetrics(TextRenderingPrivate::Font& font, const CoreString* names, size_t nameCount, int pixelSize,
                        float& ascent, float& lineSpacing)
{
    for (size_t i = 0; i < nameCount; ++i)
    {
        FontFace face = FindFace(font, FaceKey{names[i], 0});
        if (face == nullptr)
            continue;
        FT_Set_Pixel_Sizes(face, FT_UInt(pixelSize), 0);
        const float pixelsPerEm = float(face->size != nullptr ? face->size->metrics.y_ppem : 0);
        if (face->units_per_EM != 0)
        {
            // 1854 units at 16 pixels and 2048 units per EM give 1854 * 16 / 2048 = 14.484375.
            ascent = float(face->ascender) * pixelsPerEm / float(face->units_per_EM);
            lineSpacing = float(face->height) * pixelsPerEm / float(face->units_per_EM);
        }
        else if (face->size != nullptr)
        {
            // A bitmap face has no design units: its sizes are in pixels already (26.6).
            ascent = float(face->size->metrics.ascender) / 64.0F;
            lineSpacing = float(face->size->metrics.height) / 64.0F;
        }
        return true;
    }
    return false;
}

void LoadEmbeddedFontData(TextRenderingPrivate::Font& font)
{
    FaceCache& cache = font.GetFaceCache();
    const dynamic_array<char>& data = font.GetFontData();
    FT_Library library = GetFreeTypeLibrary();
    // Entries are assigned below without closing what they held, so this runs only on an empty
    // cache.
    if (!data.empty() && cache.IsEmpty())
    {
        FT_Face face = nullptr;
        // FreeType does not copy this memory: the font data must stay in place until the faces are
        // closed.
        const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(data.data());
        if (library == nullptr || FT_New_Memory_Face(library, bytes, FT_Long(data.size()), 0, &face) != 0)
            ErrorStringObject("Failed to load font from memory", &font);
        else
        {
            const CoreString family =
                face->family_name != nullptr ? face->family_name : FontFacesDetail::kUnreadableFamilyName;
            FontNameList& names = font.GetFontNames();
            // Only the front name is compared, so a family listed further down appears twice.
            if (names.empty() || names.front() != family)
                names.insert(names.begin(), family);
            const SInt32 style = FaceStyleBits(face);
            cache.Entry(FaceKey{family, style}) = face;
            // Regular requests find the embedded face too, through a face of its own.
            FT_Face regular = nullptr;
            if (style != 0 && FT_New_Memory_Face(library, bytes, FT_Long(data.size()), 0, &regular) == 0)
                cache.Entry(FaceKey{family, 0}) = regular;
        }
    }
    // A known ascent keeps both metrics as they are.
    if (font.GetAscent() != 0.0F)
        return;
    float ascent = 0.0F;
    float lineSpacing = font.GetLineSpacing();
    const FontNameList& names = font.GetFontNames();
    bool found = ComputeFontMetrics(font, names.data(), names.size(), font.GetFontSize(), ascent, lineSpacing);
    if (!found)
    {
        const FontNameList& fallbackNames = GetSystemFallbackFontNames();
        found = ComputeFontMetrics(font, fallbackNames.data(), fallbackNames.size(), font.GetFontSize(), ascent,
                                   lineSpacing);
    }
    if (found)
    {
        font.SetAscent(ascent);
        font.SetLineSpacing(lineSpacing);
    }
}
