#pragma once
// FreeType faces of dynamic fonts and how a face is chosen for a character. Every font keeps a
// FaceCache: the faces it has opened by (family name, style bits) — its embedded font file, and
// the system font files its names led to. A key may hold no face, which records that opening it
// failed; it is not tried again. A character at a style is drawn with the first face that matches
// one of the font's family names and holds the glyph (FindFaceForCharacter): the font's own faces,
// then those its fallback fonts have already opened, then the system's fonts (SystemFontIndex.h),
// first under the font's names and then under the system's fallback names.
//
//   FontFace face = FindFaceForCharacter(font, kStyleBold, 'A');   // null: no face can draw it
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"

#include <map>
#include <vector>

struct FT_FaceRec_;
typedef FT_FaceRec_* FontFace;

namespace TextRenderingPrivate
{
class Font;
}

// FontStyle bits.
enum FontStyleBits : UInt32
{
    kStyleBold = 1 << 0,
    kStyleItalic = 1 << 1,
};

// Family names, in the order they are searched.
typedef std::vector<CoreString, LabelledAllocator<CoreString, kMemFont>> FontNameList;

// A family name and FontStyle bits. Ordered by the name's bytes (a prefix first), then the style.
struct FaceKey
{
    CoreString family;
    SInt32 style = 0;

    bool operator<(const FaceKey& other) const
    {
        const int order = family.compare(other.family);
        return order != 0 ? order < 0 : style < other.style;
    }
};

// The faces one font opened. It owns them and closes each when it is destroyed.
class FaceCache
{
public:
    FaceCache();
    ~FaceCache();
    FaceCache(const FaceCache&) = delete;
    FaceCache& operator=(const FaceCache&) = delete;

    // Whether the key has an entry (found), and its face (possibly null).
    FontFace Find(const FaceKey& key, bool& found) const;
    bool Contains(const FaceKey& key) const { return m_Faces.count(key) != 0; }
    // The entry of the key, made empty (null) when it is new.
    FontFace& Entry(const FaceKey& key) { return m_Faces[key]; }
    size_t GetCount() const { return m_Faces.size(); }
    // Closes every face and forgets every entry.
    void CloseAll();
    bool IsEmpty() const { return m_Faces.empty(); }

    template<typename Function>
    void ForEach(Function function) const
    {
        for (const auto& entry : m_Faces)
            function(entry.first, entry.second);
    }

private:
    friend void CloseAllFontFaces();

    // Every cache of the process, so that their faces can be closed before FreeType stops.
    FaceCache* m_Previous;
    FaceCache* m_Next;
    std::map<FaceKey, FontFace, std::less<FaceKey>, LabelledAllocator<std::pair<const FaceKey, FontFace>, kMemFont>>
        m_Faces;
};

// Closes the faces of every font's cache (before FreeType stops: the library owns them).
void CloseAllFontFaces();

// The FontStyle bits of a face's FreeType style flags (bold gives bit 0, italic bit 1).
SInt32 FaceStyleBits(FontFace face);
// Whether the face has a glyph for the code.
bool FaceHasGlyph(FontFace face, UInt32 code);

// The face of the key: the font's own entry (even a null one); else the entry of the first fallback
// font that has one (fallback fonts are never asked to open anything); else a system font file of
// that family and style, opened into the font's cache (SystemFontIndex.h).
FontFace FindFace(TextRenderingPrivate::Font& font, const FaceKey& key);
// FindFace, accepted only when the face has the glyph; a styled key that finds none tries the
// regular face (which the glyph renderer gives synthetic bold and italic).
FontFace FindFaceWithGlyph(TextRenderingPrivate::Font& font, const FaceKey& key, UInt32 code);
// The face that draws the code at the style: each of the font's names (and, when that finds
// nothing, the name with its first " Bold" and first " Italic" cut out, adding those styles), then
// each of the system fallback names; null when none has the glyph. The style the face was found
// for (with what a name's suffixes added) goes to foundStyle: the glyph is drawn in that style.
FontFace FindFaceForCharacter(TextRenderingPrivate::Font& font, UInt32 style, UInt32 code,
                              UInt32* foundStyle = nullptr);

// Opens the font's embedded font file into its (empty) face cache, puts the face's family name
// first among its names, and computes the ascent and line spacing when they are unknown (0).
void LoadEmbeddedFontData(TextRenderingPrivate::Font& font);
// The ascent and line spacing at the pixel size of the first name that has a regular face; false,
// leaving both unchanged, when none has.
bool ComputeFontMetrics(TextRenderingPrivate::Font& font, const CoreString* names, size_t nameCount, int pixelSize,
                        float& ascent, float& lineSpacing);
