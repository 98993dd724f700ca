#pragma once
// Font (class 128): the font asset. It holds a character table (texture rectangle, quad and advance
// per character), a kerning table, the glyph texture and the material text is drawn with; a
// dynamic font (m_ConvertCase -2) also holds its embedded font file, from which FreeType renders
// characters on demand into a growing single-channel texture (DynamicFontTexture.cpp), through the
// faces of its FaceCache (FontFaces.h).
//
//   font.RequestCharacters(codes, count, 0, 1.0F, 0, nullptr);   // every code >= 32 in the texture
//   Rectf vert, uv; UInt8 flipped;
//   font.LookupCharacterInfo('A', 0, 0, vert, uv, flipped);       // its quad and texture rectangle
//   float advance = font.CharacterAdvance('A', 0, 0);
//
// Lookups take a code, a size and FontStyle bits: a size equal to m_FontSize is the default size 0,
// sizes above 500 count as 500; only dynamic fonts have characters of other sizes and styles.
// Characters at the default size and style with an index from 0 to 255 sit in a direct table; all
// others in a sorted cache.
//
// Fonts are loaded, queried and rebuilt on the main thread only.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/FontFormatStack.h"
#include "Runtime/TextureAssets/Texture.h"

#include <set>
#include <type_traits>
#include <utility>
#include <vector>

class ConvertingReadTransfer;
class Texture2D;

namespace TextRenderingPrivate
{
// One character of the table. Only index, uv, vert, advance and flipped are stored.
struct CharacterInfo
{
    SInt32 index = -1; // -1: not set
    Rectf uv;          // texture rectangle; for dynamic glyphs y is the bottom edge and the height negative
    Rectf vert;        // quad from the pen position: x, y the top-left corner, the height negative
    float advance = 0; // pen advance in layout coordinates
    SInt32 size = 0;   // 0: the default size
    SInt32 style = 0;  // FontStyle bits
    SInt32 lastUsedFrame = 0;
    UInt8 flipped = 0; // 1: the glyph lies rotated in the texture
    // 1: rendered into a dynamic font's texture. Such a character is present until the next rebuild
    // even without a glyph (no face could draw it: no image, no advance), so that it is not
    // rendered and packed again for every request.
    UInt8 rendered = 0;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<typename TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    UInt32 storedIndex = UInt32(index);
    transfer.Transfer(storedIndex, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    bool storedFlipped = flipped != 0;
    transfer.Transfer(storedFlipped, "flipped");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        index = SInt32(storedIndex);
        flipped = storedFlipped ? 1 : 0;
        // Before version 2 the quad's width was the advance.
        if (!transfer.IsCurrentVersion())
            advance = vert.width;
    }
}

} // namespace TextRenderingPrivate

// The stored form of a character is fixed: 41 bytes and padding, no references.
template<>
struct SerializeTraits<TextRenderingPrivate::CharacterInfo> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 44; }
    static const char* GetTypeString() { return "CharacterInfo"; }
    template<typename TransferFunction>
    static void Transfer(TextRenderingPrivate::CharacterInfo& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

namespace TextRenderingPrivate
{
// One kerning pair: (preceding code, following code) and the adjustment in pixels at m_FontSize.
typedef std::pair<std::pair<UInt16, UInt16>, float> KerningPair;

// The kerning table, in the order it was read (ascending by the code pair in well-formed data).
struct KerningTable
{
    dynamic_array<KerningPair> pairs{kMemFont};

    static const char* GetTypeString() { return "map"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(pairs);
    }
};

typedef std::vector<CharacterInfo, LabelledAllocator<CharacterInfo, kMemFont>> CharacterList;
class Font;
typedef std::vector<PPtr<Font>, LabelledAllocator<PPtr<Font>, kMemFont>> FallbackFontList;

class Font : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Font, NamedObject)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kDynamicFont = -2,
        kMaxCharacterSize = 500,
        kDefaultTextureSize = 256,
    };

    // FontRenderingMode.
    enum RenderingMode
    {
        kRenderingSmooth = 0,
        kRenderingHintedSmooth = 1,
        kRenderingHintedRaster = 2,
        kRenderingOSDefault = 3,
    };

    explicit Font(MemoryLabel label);
    ~Font() override;

    // The class's initialise and clean-up callbacks: FreeType, the font name lists, the system
    // font index.
    static void InitializeClass();
    static void CleanupClass();

    // Object.
    void PostLoad(int mode) override;
    void InitializeDefaults() override;
    size_t GetMemoryFootprint() const override { return sizeof(Font); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // Character lookups (see the header comment).
    // The table index of a code: with m_ConvertCase 1 or 2 the code is first narrowed to its
    // signed low byte and upper- or lower-cased; minus m_AsciiStartOffset.
    SInt32 MapCharacterToIndex(UInt32 code) const;
    // The quad and texture rectangle of the character; zero rectangles and flipped 0 when absent.
    void LookupCharacterInfo(UInt32 code, int size, UInt32 style, Rectf& vert, Rectf& uv, UInt8& flipped) const;
    // Whether the character is present; a present one is stamped with the current frame.
    bool TouchCharacter(UInt32 code, int size, UInt32 style);
    // The character's advance times m_Tracking; 0 when absent.
    float CharacterAdvance(UInt32 code, int size, UInt32 style) const;
    // A dynamic font answers code >= 32; others whether the character is in their table.
    bool HasCharacterForScripts(UInt32 code);

    // m_Texture when it resolves, else the default material's "_MainTex", else null.
    Texture* GetFontMainTexture() const;

    // Empties both lookups and fills them from m_CharacterRects (an entry without index takes its
    // position); of equal keys the first stays.
    void RebuildCharacterLookup();
    // Adds a character rendered into the dynamic texture to m_CharacterRects and the lookups.
    void RecordRenderedCharacter(const Rectf& uv, const Rectf& vert, float advance, UInt32 code, UInt8 flipped,
                                 int size, UInt32 style);

    // Dynamic characters (DynamicFontTexture.cpp).
    // Ensures every code from 32 up is in the texture at its size and style, with the tags'
    // formats applied from their positions on; scale is the caller's pixel density. True at once
    // for a font that is not dynamic; false only when the texture could not be rebuilt.
    bool RequestCharacters(const UInt16* codes, int count, int size, float scale, UInt32 style,
                           const dynamic_array<RichTextTag>* tags);
    // Forgets every character and makes the texture empty at the current size; false when the
    // texture is missing or not a Texture2D, too large for the device, or cannot be re-created.
    bool RebuildDynamicTexture();
    // Tells the scripts that the texture was rebuilt (see SetFontTextureRebuiltHandler).
    void NotifyScriptsTextureRebuilt();

    // The glyph of a code, rendered by the face that can draw it at the style (or-ed with
    // m_DefaultStyle by the caller): 8-bit grey rows and their quad and advance. Null, with every
    // output 0, when no face has the glyph or FreeType fails; null with the quad and advance set
    // for a glyph without pixels.
    struct GlyphBitmap
    {
        const UInt8* pixels = nullptr;
        int width = 0;
        int rows = 0;
        int pitch = 0;
        Rectf vert;
        float advance = 0;
    };
    bool RenderGlyphBitmap(UInt32 code, int size, float scale, UInt32 style, GlyphBitmap& glyph);

    // Fields.
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    float GetTracking() const { return m_Tracking; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    float GetPixelScale() const { return m_PixelScale; }
    UInt32 GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(UInt32 style) { m_DefaultStyle = style; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    PPtr<Orvex::Material> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<Orvex::Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    const dynamic_array<KerningPair>& GetKerningValues() const { return m_KerningValues.pairs; }
    // Pairs are looked up by binary search: keep them sorted by the code pair.
    dynamic_array<KerningPair>& GetKerningValuesForWriting() { return m_KerningValues.pairs; }
    const CharacterList& GetCharacterRects() const { return m_CharacterRects; }
    CharacterList& GetCharacterRectsForWriting() { return m_CharacterRects; }
    const dynamic_array<char>& GetFontData() const { return m_FontData; }
    // Replaces the embedded font file; the faces opened from the old bytes are closed first.
    void SetFontData(const void* data, size_t size);
    FontNameList& GetFontNames() { return m_FontNames; }
    const FontNameList& GetFontNames() const { return m_FontNames; }
    FallbackFontList& GetFallbackFonts() { return m_FallbackFonts; }
    FaceCache& GetFaceCache() { return *m_FaceCache; }
    // Closes every face the font opened.
    void CloseFaces();

    // The dynamic texture's packing state (DynamicFontTexture.cpp).
    struct PackedRect
    {
        int x, y, width, height;
    };
    struct Corner
    {
        int x, y;
        // By x + y, ties by x.
        bool operator<(const Corner& other) const
        {
            const SInt64 sum = SInt64(x) + y, otherSum = SInt64(other.x) + other.y;
            return sum != otherSum ? sum < otherSum : x < other.x;
        }
    };
    typedef std::set<Corner, std::less<Corner>, LabelledAllocator<Corner, kMemFont>> CornerSet;
    UInt32 GetTextureWidth() const { return m_TexWidth; }
    UInt32 GetTextureHeight() const { return m_TexHeight; }
    UInt32 GetCellSize() const { return m_CellSize; }
    UInt32 GetCellIndex() const { return m_CellIndex; }
    const dynamic_array<PackedRect>& GetPlacedRects() const { return m_PlacedRects; }
    void SetTextureSize(UInt32 width, UInt32 height)
    {
        m_TexWidth = width;
        m_TexHeight = height;
    }
    // Doubles one side (the width when narrower than the height, else the height) and raises the
    // cell size towards four times the largest size requested.
    void EnlargeTexture(int largestSize);
    // Empties the current cell: no placed rectangles, one free corner at (0, 0).
    void ResetPacker();
    // Whether the rectangle lies inside the cell and overlaps no placed one.
    bool RegionIsFree(const PackedRect& rect) const;

private:
    // The search rule shared by the lookups: the ASCII table for indices 0-255 (unsigned) at the
    // default size and style, else the sorted cache. Size and style come normalised.
    const CharacterInfo* FindCharacter(SInt32 index, int size, UInt32 style) const;
    CharacterInfo* FindCharacter(SInt32 index, int size, UInt32 style);
    // The size and style a lookup uses: the default-size and 500 rules, and size 0 and style 0
    // (after the error) for a font that is not dynamic.
    void NormalizeRequest(int& size, UInt32& style) const;
    void InsertIntoLookup(const CharacterInfo& info);
    void ApplyLegacyPixelScale();
    // Reads what a stored version 3 or older keeps after m_PixelScale.
    void ReadLegacyGridFont(ConvertingReadTransfer& transfer);

    // Dynamic texture steps (DynamicFontTexture.cpp).
    bool RenderAndPackCharacter(UInt32 code, int size, float scale, UInt32 style);
    bool PlaceRect(int width, int height, PackedRect& placed);
    bool UploadGlyph(Texture2D& texture, const UInt8* pixels, int width, int rows, int x, int y);

    float m_LineSpacing;
    int m_FontSize;
    PPtr<Orvex::Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    KerningTable m_KerningValues;
    float m_Tracking;
    int m_CharacterSpacing;
    int m_CharacterPadding;
    int m_AsciiStartOffset;
    int m_ConvertCase;
    float m_PixelScale;
    CharacterList m_CharacterRects;
    CharacterList m_CharacterCache; // sorted by index, size, style
    CharacterList m_AsciiTable;     // 256 entries
    dynamic_array<char> m_FontData;
    FontNameList m_FontNames;
    FallbackFontList m_FallbackFonts;
    // Packing state of the dynamic texture.
    dynamic_array<PackedRect> m_PlacedRects;
    CornerSet m_FreeCorners;
    CornerSet::iterator m_CornerCursor;
    UInt32 m_TexWidth;
    UInt32 m_TexHeight;
    UInt32 m_CellSize;
    UInt32 m_CellIndex;
    UInt32 m_DefaultStyle;
    float m_Ascent;
    int m_FontRenderingMode;
    FaceCache* m_FaceCache;
};

// What a script-facing face installs to hear of texture rebuilds (it calls the scripts' notification
// with the font's wrapper); without one a rebuild notifies nobody. Returns the previous handler.
typedef void (*FontTextureRebuiltHandler)(Font& font);
FontTextureRebuiltHandler SetFontTextureRebuiltHandler(FontTextureRebuiltHandler handler);

// Every live font rebuilds its dynamic texture, then the text users refresh (graphics device
// resets).
void RebuildAllDynamicFontTextures();
// Cached text layouts are dropped and text meshes rebuilt: their glyph rectangles no longer hold.
void RefreshTextUsers();
// The frame count that stamps characters as used (0 without a time manager).
int GetFontFrameCount();

template<typename TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Tracking, "m_Tracking");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font's characters are made at run time: none are written, and any read are dropped.
    if constexpr (TransferFunction::IsReading())
    {
        CharacterList stored;
        transfer.Transfer(stored, "m_CharacterRects");
        if (!IsDynamic())
            m_CharacterRects.swap(stored);
        else
            m_CharacterRects.clear();
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        CharacterList none;
        transfer.Transfer(IsDynamic() ? none : m_CharacterRects, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture", kHiddenPartMetaFlag);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kHiddenPartMetaFlag);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsVersion(1))
            m_LineSpacing += 1.0F;
    }
    transfer.Transfer(m_PixelScale, "m_PixelScale", kHiddenPartMetaFlag);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsVersionAtMost(3))
            ReadLegacyGridFont(transfer);
    }
    if constexpr (TransferFunction::IsReading())
    {
        // Faces opened over the old bytes must not outlive them.
        CloseFaces();
    }
    transfer.Transfer(m_FontData, "m_FontData", kHiddenPartMetaFlag);
    transfer.Align();
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kHiddenPartMetaFlag);
    if constexpr (TransferFunction::IsReading())
    {
        // Truncated; a value no int holds is kept in range, NaN reads as 0.
        if (fontSize != fontSize)
            m_FontSize = 0;
        else if (fontSize <= -2147483648.0F)
            m_FontSize = SInt32(-2147483647 - 1);
        else if (fontSize >= 2147483648.0F)
            m_FontSize = 2147483647;
        else
            m_FontSize = SInt32(fontSize);
    }
    transfer.Transfer(m_Ascent, "m_Ascent", kHiddenPartMetaFlag);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kHiddenPartMetaFlag);
    transfer.Transfer(m_FontNames, "m_FontNames", kHiddenPartMetaFlag);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kHiddenPartMetaFlag);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
}
} // namespace TextRenderingPrivate
