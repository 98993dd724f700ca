/*
 * Keeps a font's character table and answers lookups in it by code, size and style.
 * m_CharacterRects is the master list; RebuildCharacterLookup and RecordRenderedCharacter copy its
 * entries into a direct table and a sorted cache, and the lookups search those copies, so a direct
 * edit of the list shows after the next rebuild of the lookups. A query is first normalised, then
 * its code is mapped to an index, then the copies are searched. Loading ends in PostLoad, which
 * converts old grid fonts, fills the lookups and, for a dynamic font, prepares the texture.
 */
#include "Runtime/Text/Font.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/FreeTypeHost.h"
#include "Runtime/Text/GeneratedTextCache.h"
#include "Runtime/Text/SystemFontIndex.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_CLASS(Font, TextRenderingPrivate::Font, &TextRenderingPrivate::Font::InitializeClass, nullptr,
                      &TextRenderingPrivate::Font::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(TextRenderingPrivate::Font)

namespace FontDetail
{
using TextRenderingPrivate::CharacterInfo;

// One handler serves all fonts; null means nobody is told.
TextRenderingPrivate::FontTextureRebuiltHandler s_TextureRebuiltHandler = nullptr;

// Legacy grid fonts hold one character per cell; more cells than 16-bit codes can name are not made.
constexpr SInt64 kMaxGridCells = 65536;

// The cache is sorted and searched with this same order. Two entries count as equal when neither
// comes before the other, which is how the searches recognise a match.
bool CacheOrder(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return a.style < b.style;
}

bool InAsciiTable(SInt32 index, int size, UInt32 style)
{
    // The unsigned cast also rejects negative indices: -1 becomes 4294967295.
    return UInt32(index) <= 255 && size == 0 && style == 0;
}
} // namespace FontDetail

namespace TextRenderingPrivate
{
Font::Font(MemoryLabel label)
    : NamedObject(label), m_LineSpacing(0.1F), m_FontSize(0), m_Tracking(1.0F), m_CharacterSpacing(1),
      m_CharacterPadding(0), m_AsciiStartOffset(0), m_ConvertCase(0), m_PixelScale(0.1F), m_AsciiTable(256),
      m_FontData(label), m_PlacedRects(kMemFont), m_TexWidth(kDefaultTextureSize), m_TexHeight(kDefaultTextureSize),
      m_CellSize(1), m_CellIndex(0), m_DefaultStyle(0), m_Ascent(0.0F), m_FontRenderingMode(0),
      m_FaceCache(ORVEX_NEW(FaceCache, kMemFont)())
{
    // The free corners start out empty, so the packer is reset here to give the first glyph a
    // corner to go to.
    ResetPacker();
}

Font::~Font()
{
    ORVEX_DELETE(m_FaceCache, kMemFont);
}

void Font::InitializeClass()
{
    StartFreeType();
    RegisterFieldRename("CharacterInfo", "width", "advance");
}

void Font::CleanupClass()
{
    // Faces of fonts still alive go before the library that owns them.
    CloseAllFontFaces();
    StopFreeType();
    DestroySystemFontIndex();
    DestroySystemFallbackFontNames();
}

void Font::InitializeDefaults()
{
    Super::InitializeDefaults();
    m_Tracking = 1.0F;
    m_LineSpacing = 0.1F;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

void Font::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // A negative scale marks a grid font just read by ReadLegacyGridFont. It is converted before
    // the lookups are filled, because they take copies of the quads and advances.
    if (m_PixelScale < 0.0F)
        ApplyLegacyPixelScale();
    RebuildCharacterLookup();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", this);
            m_FontNames.emplace_back("Arial");
        }
        LoadEmbeddedFontData(*this);
        RebuildDynamicTexture();
        // Mode 0 both notifies the scripts and refreshes the text users. With the lowest bit set
        // it notifies without refreshing; other modes just refresh.
        if (mode == 0 || (mode & 1) != 0)
            NotifyScriptsTextureRebuilt();
    }
    if ((mode & 1) == 0)
        RefreshTextUsers();
}

void Font::ApplyLegacyPixelScale()
{
    float scale = 1.0F;
    // The negated scale is the grid's column count. 16 columns on a texture 256 wide give 16 / 256
    // = 0.0625, so quads become 1 / 0.0625 = 16 pixels wide and an advance of 1 becomes 16.
    if (Texture* texture = GetFontMainTexture(); texture != nullptr && texture->GetDataWidth() > 0)
        scale = -m_PixelScale / float(texture->GetDataWidth());
    // Written as a negation so that NaN also falls back to 1.
    if (!(scale > 0.0F) || !std::isfinite(scale))
        scale = 1.0F;
    m_PixelScale = scale;
    for (CharacterInfo& character : m_CharacterRects)
    {
        character.vert = Rectf(0.0F, 0.0F, 1.0F / scale, -1.0F / scale);
        character.advance /= scale;
    }
    m_LineSpacing /= scale;
}

void Font::ReadLegacyGridFont(ConvertingReadTransfer& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    SInt32 countX = 0;
    SInt32 countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    // The column count is kept as a negative scale because the texture's width is needed to finish
    // the conversion, which PostLoad does later.
    m_PixelScale = -float(countX);
    dynamic_array<std::pair<SInt32, float>> perCharacterKerning(kMemTempAlloc);
    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
    if (countX <= 0 || countY <= 0)
        return;
    // Multiplied in 64 bits, since 65536 * 65536 does not fit in 32.
    const SInt64 cells = std::min(SInt64(countX) * SInt64(countY), FontDetail::kMaxGridCells);
    dynamic_array<float> advances(size_t(cells), 1.0F, kMemTempAlloc);
    for (const std::pair<SInt32, float>& kerning : perCharacterKerning)
    {
        // Stored codes include the start offset, cells do not. Codes outside the grid are dropped,
        // and cells without a value keep an advance of one cell width.
        const SInt64 cell = SInt64(kerning.first) - m_AsciiStartOffset;
        if (cell >= 0 && cell < cells)
            advances[size_t(cell)] = kerning.second;
    }
    const float width = 1.0F / float(countX);
    const float height = 1.0F / float(countY);
    for (SInt64 i = 0; i < cells; ++i)
    {
        const SInt64 column = i % countX;
        const SInt64 row = i / countX;
        CharacterInfo character;
        character.index = SInt32(i);
        // Row 0 is the top of the texture while y runs upwards. In a 16 x 16 grid, cell 17 is
        // column 1, row 1: x is 0.0625 and y is 1 - 0.0625 - 0.0625 = 0.875.
        character.uv = Rectf(float(column) * width, 1.0F - float(row) * height - height, width, height);
        character.vert = Rectf(0.0F, 0.0F, 1.0F, -1.0F);
        character.advance = advances[size_t(i)];
        m_CharacterRects.push_back(character);
    }
}

SInt32 Font::MapCharacterToIndex(UInt32 code) const
{
    SInt32 character = SInt32(code);
    if (m_ConvertCase == 2 || m_ConvertCase == 1)
    {
        character = SInt32(SInt8(UInt8(code)));
        if (m_ConvertCase == 2 && character >= 'A' && character <= 'Z')
            character += 'a' - 'A';
        else if (m_ConvertCase == 1 && character >= 'a' && character <= 'z')
            character -= 'a' - 'A';
    }
    // Unsigned subtraction wraps where a signed one could overflow. With a start offset of 32, 'A'
    // (65) gives 33 and a newline (10) gives -22.
    return SInt32(UInt32(character) - UInt32(m_AsciiStartOffset));
}

void Font::NormalizeRequest(int& size, UInt32& style) const
{
    // Compared before the clamp, so a font of size 600 still resolves a request for 600 to its
    // default size and not to 500.
    if (size == m_FontSize)
        size = 0;
    if (size > kMaxCharacterSize)
        size = kMaxCharacterSize;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorStringObject("Font size and style overrides are only supported for dynamic fonts.", this);
        size = 0;
        style = 0;
    }
}

const CharacterInfo* Font::FindCharacter(SInt32 index, int size, UInt32 style) const
{
    return const_cast<Font*>(this)->FindCharacter(index, size, style);
}

CharacterInfo* Font::FindCharacter(SInt32 index, int size, UInt32 style)
{
    // This result is not null even for an entry that was not filled in; such an entry has empty
    // rectangles and advance 0. Callers that need to know about presence must test for it, as
    // TouchCharacter does.
    if (FontDetail::InAsciiTable(index, size, style))
        return &m_AsciiTable[size_t(index)];
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = SInt32(style);
    auto found = std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), key, &FontDetail::CacheOrder);
    // The search stops at the first entry not ordered before the key, which may be a different
    // character.
    if (found == m_CharacterCache.end() || FontDetail::CacheOrder(key, *found))
        return nullptr;
    return &*found;
}

void Font::LookupCharacterInfo(UInt32 code, int size, UInt32 style, Rectf& vert, Rectf& uv, UInt8& flipped) const
{
    NormalizeRequest(size, style);
    if (const CharacterInfo* character = FindCharacter(MapCharacterToIndex(code), size, style))
    {
        vert = character->vert;
        uv = character->uv;
        flipped = character->flipped;
        return;
    }
    vert = Rectf();
    uv = Rectf();
    flipped = 0;
}

bool Font::TouchCharacter(UInt32 code, int size, UInt32 style)
{
    NormalizeRequest(size, style);
    const SInt32 index = MapCharacterToIndex(code);
    CharacterInfo* character = nullptr;
    if (FontDetail::InAsciiTable(index, size, style))
    {
        CharacterInfo& entry = m_AsciiTable[size_t(index)];
        // An unset entry has neither an advance nor the rendered flag. The flag is needed for
        // rendered characters without a glyph, whose advance is 0.
        if (entry.advance != 0.0F || entry.rendered != 0)
            character = &entry;
    }
    if (character == nullptr)
    {
        CharacterInfo key;
        key.index = index;
        key.size = size;
        key.style = SInt32(style);
        auto found = std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), key, &FontDetail::CacheOrder);
        if (found != m_CharacterCache.end() && !FontDetail::CacheOrder(key, *found))
            character = &*found;
    }
    if (character == nullptr)
        return false;
    // This stamps the lookup's copy; the entry in m_CharacterRects keeps its own frame.
    character->lastUsedFrame = GetFontFrameCount();
    return true;
}

float Font::CharacterAdvance(UInt32 code, int size, UInt32 style) const
{
    NormalizeRequest(size, style);
    const CharacterInfo* character = FindCharacter(MapCharacterToIndex(code), size, style);
    return character != nullptr ? character->advance * m_Tracking : 0.0F;
}

bool Font::HasCharacterForScripts(UInt32 code)
{
    // Answers from the code alone, without asking the faces or rendering anything.
    if (IsDynamic())
        return code >= 32;
    return TouchCharacter(code, 0, 0);
}

Texture* Font::GetFontMainTexture() const
{
    // The default material's "_MainTex" would come next; materials hold no texture properties yet.
    return m_Texture.Dereference();
}

// In the direct table a later entry replaces an earlier one with the same index; in the cache the
// first one stays.
void Font::InsertIntoLookup(const CharacterInfo& info)
{
    if (FontDetail::InAsciiTable(info.index, info.size, UInt32(info.style)))
    {
        m_AsciiTable[size_t(info.index)] = info;
        return;
    }
    auto position = std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), info, &FontDetail::CacheOrder);
    if (position != m_CharacterCache.end() && !FontDetail::CacheOrder(info, *position))
        return;
    m_CharacterCache.insert(position, info);
}

void Font::RebuildCharacterLookup()
{
    m_CharacterCache.clear();
    m_AsciiTable.assign(256, CharacterInfo());
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& character = m_CharacterRects[i];
        // The position is written into the list itself, so the entry keeps this index in later
        // rebuilds.
        if (character.index == -1)
            character.index = SInt32(i);
        InsertIntoLookup(character);
    }
}

void Font::RecordRenderedCharacter(const Rectf& uv, const Rectf& vert, float advance, UInt32 code, UInt8 flipped,
                                   int size, UInt32 style)
{
    CharacterInfo character;
    // No case conversion is needed here: MapCharacterToIndex applies none to a dynamic font, so
    // both give the same index.
    character.index = SInt32(code - UInt32(m_AsciiStartOffset));
    character.uv = uv;
    character.vert = vert;
    character.advance = advance;
    // Mirrors NormalizeRequest; stored under the font's own size, the character would not be
    // found.
    character.size = size == m_FontSize ? 0 : size;
    character.style = SInt32(style);
    character.lastUsedFrame = GetFontFrameCount();
    character.flipped = flipped;
    character.rendered = 1;
    m_CharacterRects.push_back(character);
    InsertIntoLookup(character);
}

void Font::NotifyScriptsTextureRebuilt()
{
    if (FontDetail::s_TextureRebuiltHandler != nullptr)
        FontDetail::s_TextureRebuiltHandler(*this);
}

void Font::SetFontData(const void* data, size_t size)
{
    // Characters rendered from the old bytes stay in the table until the texture is rebuilt.
    CloseFaces();
    const char* bytes = static_cast<const char*>(data);
    m_FontData.assign(bytes, bytes + size);
}

void Font::CloseFaces()
{
    m_FaceCache->CloseAll();
}

FontTextureRebuiltHandler SetFontTextureRebuiltHandler(FontTextureRebuiltHandler handler)
{
    FontTextureRebuiltHandler previous = FontDetail::s_TextureRebuiltHandler;
    FontDetail::s_TextureRebuiltHandler = handler;
    return previous;
}

void RebuildAllDynamicFontTextures()
{
    dynamic_array<SInt32> fonts(kMemTempAlloc);
    FindInstanceIDsOfType(ClassID(Font), fonts);
    for (SInt32 instanceID : fonts)
    {
        // The IDs are resolved one by one, so a font that no longer exists by its turn is skipped.
        if (Font* font = CastObjectTo<Font>(Object::IDToPointer(instanceID)))
            font->RebuildDynamicTexture();
    }
    // Done once after the loop, when the fonts have their new textures.
    RefreshTextUsers();
}

void RefreshTextUsers()
{
    FlushGeneratedTexts();
}

int GetFontFrameCount()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetFrameCount() : 0;
}
} // namespace TextRenderingPrivate
