// A dynamic font's texture: characters are rendered on demand by FreeType and packed into square
// cells of the font's Alpha8 texture. Within a cell, rectangles go to free corners (ordered by
// x + y), slide left and down while they can, and leave two new corners behind; a full cell moves
// on to the next. When the whole texture is full, the request is made again, with the characters
// used this frame, into an empty texture that may have grown: one side doubles at a time, up to the
// device's maximum texture size (at most 4096).
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FreeTypeHost.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/RasterImage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <iterator>

namespace DynamicFontTextureDetail
{
using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::CharacterList;
using TextRenderingPrivate::Font;

// Nested rebuilds (a text user's refresh that requests characters again) notify scripts once, from
// the outermost request.
int s_RebuildDepth = 0;

constexpr int kMaxDynamicTextureSize = 4096;
// No glyph larger than the largest texture can be packed: such a glyph (a hostile font's, or an
// absurd size) is not rendered at all.
constexpr int kMaxGlyphSide = kMaxDynamicTextureSize;
// Padding and spacing come from data; beyond this they make no sense and their sums could overflow.
constexpr int kMaxCharacterGap = 128;

// The characters of a request made again after a rebuild: the request's codes (size and style -1:
// from the request) and the characters used this frame, with their own size and style.
struct ReRequest
{
    // The three arrays run in parallel and keep the same length: entry i of each describes one
    // character, and a size of -1 marks an entry whose format is still to come from the request.
    dynamic_array<UInt16> codes{kMemTempAlloc};
    dynamic_array<SInt32> sizes{kMemTempAlloc};
    dynamic_array<SInt32> styles{kMemTempAlloc};
};

// Doubles from 1, so 0 and 1 both give 1, 80 gives 128 and an exact power is returned unchanged.
// The loop needs a value of at most 2^63; callers pass a small multiple of an int, which is far
// below that.
UInt64 PowerOfTwoAtLeast(UInt64 value)
{
    UInt64 power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// Besides the hinting choice, the flags carry FreeType's render mode in bits 16 to 19, which
// RenderGlyphBitmap takes out again when it renders. Only the raster mode sets those bits here;
// the others leave them 0, which is normal antialiased rendering.
FT_Int32 LoadFlagsOfRenderingMode(int mode)
{
    switch (mode)
    {
        case Font::kRenderingSmooth: return FT_LOAD_NO_HINTING;
        case Font::kRenderingHintedSmooth: return FT_LOAD_DEFAULT;
        case Font::kRenderingHintedRaster: return FT_LOAD_TARGET_MONO;
        case Font::kRenderingOSDefault: return FT_LOAD_NO_HINTING;
        default: ErrorString("Unknown font rendering mode."); return FT_LOAD_NO_HINTING;
    }
}

bool UpdatesTextureOnCPU()
{
    return GetGraphicsCaps().updateDynamicFontsOnCPU;
}

int MaxTextureSize()
{
    return std::min(GetGraphicsCaps().maxTextureSize, kMaxDynamicTextureSize);
}

int UploadColorSpace(const Texture2D& texture)
{
    return GetActiveColorSpace() == 1 ? texture.GetStoredColorSpace() : 0;
}

// Row y of a FreeType bitmap, whatever the sign of its pitch.
const UInt8* BitmapRow(const UInt8* pixels, int rows, int pitch, int y)
{
    // With a negative pitch the rows lie bottom-up in memory, so row 0 is the last one stored: for
    // 3 rows and a pitch of -8, row 0 starts at offset 16 and row 2 at offset 0.
    return pitch >= 0 ? pixels + ptrdiff_t(y) * pitch : pixels + ptrdiff_t(rows - 1 - y) * -pitch;
}

// The built-in default font, searched when none of a font's faces has a glyph; null when the
// built-in resources have no such font.
Font* DefaultFont()
{
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    if (resources.FindInstanceID(ClassID(Font), "Arial.ttf") == 0)
        return nullptr;
    return CastObjectTo<Font>(resources.GetResource(ClassID(Font), "Arial.ttf"));
}

void BuildReRequestList(const Font& font, const CharacterList& asciiTable, const CharacterList& cache,
                        const UInt16* codes, int count, ReRequest& list)
{
    const int frame = TextRenderingPrivate::GetFontFrameCount();
    // The request's own codes must come first and in their order, because tag positions are
    // indices into the request and are applied again on the next pass. The characters carried over
    // from this frame follow, with explicit sizes and styles.
    list.codes.assign(codes, codes + count);
    list.sizes.clear();
    list.sizes.resize(size_t(count), -1);
    list.styles.clear();
    list.styles.resize(size_t(count), -1);
    for (const CharacterList* characters : {&asciiTable, &cache})
    {
        for (const CharacterInfo& character : *characters)
        {
            if (character.index == -1 || character.lastUsedFrame != frame)
                continue;
            // Table entries store their code relative to the font's ASCII start offset, so the
            // offset is added back to get a code that can be requested.
            list.codes.push_back(UInt16(UInt32(character.index) + UInt32(font.GetAsciiStartOffset())));
            list.sizes.push_back(character.size);
            list.styles.push_back(character.style);
        }
    }
}
} // namespace DynamicFontTextureDetail

namespace TextRenderingPrivate
{
// Starts an empty cell with its origin as the only free corner. The cursor has to be set again
// because clearing the corners invalidates it. The cell index is left alone: PlaceRect steps it
// forward, RebuildDynamicTexture sets it to 0.
void Font::ResetPacker()
{
    m_PlacedRects.clear();
    m_FreeCorners.clear();
    m_FreeCorners.insert(Corner{0, 0});
    m_CornerCursor = m_FreeCorners.begin();
}

// Coordinates are relative to the current cell. Rectangles are half-open, so touching edges do not
// overlap: one ending at x = 10 fits beside one starting at 10. The bounds test sums in 64 bits
// and comes first, which keeps the int sums in the loop within the cell size.
bool Font::RegionIsFree(const PackedRect& rect) const
{
    if (rect.x < 0 || rect.y < 0 || SInt64(rect.x) + rect.width > SInt64(m_CellSize) ||
        SInt64(rect.y) + rect.height > SInt64(m_CellSize))
        return false;
    for (const PackedRect& placed : m_PlacedRects)
    {
        if (rect.x < placed.x + placed.width && rect.y < placed.y + placed.height && placed.x < rect.x + rect.width &&
            placed.y < rect.y + rect.height)
            return false;
    }
    return true;
}

// Changes only the planned sizes; RebuildDynamicTexture has to follow to make the texture match.
// The height doubles first when the sides are equal: 256 x 256 becomes 256 x 512, then 512 x 512.
void Font::EnlargeTexture(int largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // Cells grow to hold about four of the largest characters across: size 20 gives 80, rounded up
    // to 128. A largest size of 0 means that no character differed from the font's own size upward
    // of 0, and leaves the cell size to its present value. Cells never get wider than the texture.
    const UInt64 wanted = largestSize > 0 ? DynamicFontTextureDetail::PowerOfTwoAtLeast(4 * UInt64(largestSize)) : 0;
    m_CellSize = UInt32(std::min<UInt64>(m_TexWidth, std::max<UInt64>(m_CellSize, wanted)));
}

bool Font::PlaceRect(int width, int height, PackedRect& placed)
{
    // A rectangle larger than a cell fits in none: the texture grows instead of every cell being
    // tried (a stored font's cells can be a pixel wide, a million of them).
    if (SInt64(width) > SInt64(m_CellSize) || SInt64(height) > SInt64(m_CellSize))
        return false;
    const UInt64 cellsAcross = m_CellSize != 0 ? m_TexWidth / m_CellSize : 0;
    const UInt64 cellCount = cellsAcross * (m_CellSize != 0 ? m_TexHeight / m_CellSize : 0);
    // The search resumes after the corner used last, so corners ahead of the cursor were not
    // looked at. Unless it began at the first corner, it gets one more round from there before the
    // cell counts as full.
    bool fromFirstCorner = m_CornerCursor == m_FreeCorners.begin();
    for (;;)
    {
        for (CornerSet::iterator corner = m_CornerCursor; corner != m_FreeCorners.end(); ++corner)
        {
            PackedRect rect{corner->x, corner->y, width, height};
            if (!RegionIsFree(rect))
                continue;
            // The moved copy is tested first and taken over only if it is free, so rect is always
            // a valid place. Sliding stops at 1, not 0: a rectangle starting at x = 5 gets to x =
            // 1 at best, while one at 0 stays there. The downward slide works the same way, from
            // wherever this one ended.
            for (PackedRect moved = rect; moved.x >= 2 && (--moved.x, RegionIsFree(moved));)
                rect = moved;
            for (PackedRect moved = rect; moved.y >= 2 && (--moved.y, RegionIsFree(moved));)
                rect = moved;
            m_PlacedRects.push_back(rect);
            // The cursor must step past the corner before the erase, which invalidates iterators
            // to it. The new corners are the rectangle's right and upper neighbours: a 10 x 12
            // rectangle at the origin leaves (10, 0) and (0, 12). Those sorted before the cursor
            // are found by the second round.
            m_CornerCursor = std::next(corner);
            m_FreeCorners.erase(corner);
            m_FreeCorners.insert(Corner{rect.x + rect.width, rect.y});
            m_FreeCorners.insert(Corner{rect.x, rect.y + rect.height});
            placed = rect;
            return true;
        }
        if (!fromFirstCorner)
        {
            m_CornerCursor = m_FreeCorners.begin();
            fromFirstCorner = true;
            continue;
        }
        // In the last cell the packer's state stays as it is, so a smaller rectangle may still fit
        // later. Otherwise the next cell is started, and the space left in this one is not used
        // again until the texture is rebuilt.
        if (UInt64(m_CellIndex) + 1 >= cellCount)
            return false;
        ++m_CellIndex;
        ResetPacker();
    }
}

// The pixels must be tightly packed, width bytes to a row, since both routes are given no other
// pitch. On the CPU route this only writes to the texture's image; RequestCharacters applies it
// once after its last glyph.
bool Font::UploadGlyph(Texture2D& texture, const UInt8* pixels, int width, int rows, int x, int y)
{
    if (DynamicFontTextureDetail::UpdatesTextureOnCPU())
    {
        RasterView image;
        if (!texture.GetWritableImage(image, 0, 0))
            return false;
        RasterView::BlitAt(image, x, y, RasterView(width, rows, width, kTexFormatAlpha8, const_cast<UInt8*>(pixels)));
        return true;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    NotePictureChange("font texture upload");
    device->UploadTextureSubData2D(texture.GetTextureID(), pixels, size_t(width) * size_t(rows), 0, x, y, width, rows,
                                   kTexFormatAlpha8, DynamicFontTextureDetail::UploadColorSpace(texture));
    return true;
}

// On success the pixels still belong to FreeType's glyph slot or the scratch bitmap, so they must
// be used or copied before another glyph is rendered. On failure the glyph keeps the default
// values set here at the start.
bool Font::RenderGlyphBitmap(UInt32 code, int size, float scale, UInt32 style, GlyphBitmap& glyph)
{
    using namespace DynamicFontTextureDetail;
    glyph = GlyphBitmap();
    if (size == 0)
        size = m_FontSize;
    // Written as a negated comparison so that NaN, for which every comparison is false, also falls
    // back to 1.
    if (!(scale > 0.0F) || !std::isfinite(scale))
        scale = 1.0F;
    FT_Library library = GetFreeTypeLibrary();
    FT_Face face = FindFaceForCharacter(*this, style, code, &style);
    if (face == nullptr)
    {
        Font* fallback = DefaultFont();
        if (fallback != nullptr && fallback != this)
            face = FindFaceForCharacter(*fallback, style, code, &style);
    }
    if (face == nullptr || library == nullptr)
        return false;

    // Bold and italic the face does not have are made by widening and slanting its outlines.
    FT_Matrix transform;
    // These are 16.16 fixed-point numbers: 0x14000 widens by 1.25, 0x10000 is 1, and 0x4000 shifts
    // x by a quarter of the height. The transform stays on the face, so it is set for plain glyphs
    // too; otherwise an earlier glyph's bold or slant would carry over.
    transform.xx = (style & kStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0 ? 0x14000 : 0x10000;
    transform.xy = (style & kStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0 ? 0x4000 : 0;
    transform.yx = 0;
    transform.yy = 0x10000;
    FT_Set_Transform(face, &transform, nullptr);
    const double pixels = std::min(double(scale) * double(size), double(kMaxGlyphSide));
    // FreeType takes sizes in 1/64 of a point, and at 72 dpi a point is a pixel: size 16 at scale
    // 1.5 is 24 pixels, passed as 1536.
    const FT_F26Dot6 height = pixels > 0.0 ? FT_F26Dot6(pixels * 64.0) : 0;
    if (FT_Set_Char_Size(face, 0, height, 72, 72) != 0)
        return false;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // Index 0 is the face's missing-glyph image, which is not to be drawn in place of the
    // character.
    if (index == 0)
        return false;
    const FT_Int32 loadFlags = LoadFlagsOfRenderingMode(m_FontRenderingMode);
    if (FT_Load_Glyph(face, index, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
    {
        // The outline is measured before rendering, so an oversized one never gets a bitmap
        // allocated. The box is in 1/64 pixels, hence the factor 64. Glyphs that come as bitmaps
        // are checked by their own size further down.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        if (box.xMax - box.xMin > FT_Pos(kMaxGlyphSide) * 64 || box.yMax - box.yMin > FT_Pos(kMaxGlyphSide) * 64)
            return false;
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
        return false;
    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->width > unsigned(kMaxGlyphSide) || bitmap->rows > unsigned(kMaxGlyphSide))
        return false;
    // A bitmap face's glyph may claim a box and carry no bits for it (its bitmap lines missing):
    // nothing to draw or convert.
    if (bitmap->buffer == nullptr && bitmap->width != 0 && bitmap->rows != 0)
        return false;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY && bitmap->buffer != nullptr)
    {
        FT_Bitmap* scratch = GetFreeTypeScratchBitmap();
        // Conversion gives one byte per pixel with rows aligned to 4 bytes, so a width of 10 gets
        // a pitch of 12. The values still run from 0 to num_grays - 1 and are stretched to 0 to
        // 255 below: with 4 levels, 2 becomes 170. Requiring more than one level avoids a division
        // by zero.
        if (FT_Bitmap_Convert(library, bitmap, scratch, 4) != 0)
            return false;
        if (scratch->num_grays != 256 && scratch->num_grays > 1)
        {
            const size_t bytes = size_t(scratch->rows) * size_t(std::abs(scratch->pitch));
            for (size_t i = 0; i < bytes; ++i)
                scratch->buffer[i] = UInt8(int(scratch->buffer[i]) * 255 / (scratch->num_grays - 1));
        }
        bitmap = scratch;
    }
    glyph.width = int(bitmap->width);
    glyph.rows = int(bitmap->rows);
    glyph.pitch = bitmap->pitch;
    // Dividing by the scale brings the box back to layout units. Its y is the top edge, measured
    // upward, and its height is negative: a top of 15 with 20 rows at scale 2 gives y = 7.5 and
    // height -10.
    glyph.vert = Rectf(float(slot->bitmap_left) / scale, float(slot->bitmap_top) / scale, float(glyph.width) / scale,
                       -(float(glyph.rows) / scale));
    glyph.advance = std::floor(float(slot->metrics.horiAdvance) / 64.0F / scale + 0.5F);
    glyph.pixels = glyph.width != 0 && glyph.rows != 0 ? bitmap->buffer : nullptr;
    return true;
}

// False means only that there was no room, which RequestCharacters answers with a rebuild. A glyph
// that could not be rendered must not look like that, so the result of rendering is ignored and
// the character is packed and recorded without pixels.
bool Font::RenderAndPackCharacter(UInt32 code, int size, float scale, UInt32 style)
{
    using namespace DynamicFontTextureDetail;
    GlyphBitmap glyph;
    RenderGlyphBitmap(code, size, scale, style | m_DefaultStyle, glyph);
    int width = glyph.width;
    int rows = glyph.rows;
    const UInt8* pixels = glyph.pixels;
    UInt8 flipped = 0;
    dynamic_array<UInt8> copy(kMemTempAlloc);
    if (pixels != nullptr && width > rows)
    {
        // Stored on its side: taller than wide packs better.
        copy.resize_uninitialized(size_t(width) * size_t(rows));
        for (int y = 0; y < rows; ++y)
        {
            const UInt8* row = BitmapRow(glyph.pixels, glyph.rows, glyph.pitch, y);
            // A quarter turn: the column becomes the row counted from the end, and the row becomes
            // the column counted from the end. In a 3 x 2 glyph the top left pixel goes to row 2,
            // column 1 of the 2 x 3 copy, which is index 5.
            for (int x = 0; x < width; ++x)
                copy[size_t(width - 1 - x) * size_t(rows) + size_t(rows - 1 - y)] = row[x];
        }
        std::swap(width, rows);
        pixels = copy.data();
        flipped = 1;
    }
    else if (pixels != nullptr && glyph.pitch != width)
    {
        // UploadGlyph needs rows without gaps in top-down order, so aligned and bottom-up bitmaps
        // are both repacked here.
        copy.resize_uninitialized(size_t(width) * size_t(rows));
        for (int y = 0; y < rows; ++y)
            std::copy_n(BitmapRow(glyph.pixels, glyph.rows, glyph.pitch, y), width, copy.data() + size_t(y) * width);
        pixels = copy.data();
    }

    const int padding = std::clamp(m_CharacterPadding, 0, kMaxCharacterGap);
    const int spacing = std::clamp(m_CharacterSpacing, 0, kMaxCharacterGap);
    Rectf vert = glyph.vert;
    // The quad grows by the padding on all four sides. As the height is negative, y goes up and
    // the height further down: with a padding of 1, y = 12 and height -12 become 13 and -14.
    vert.x -= float(padding);
    vert.y += float(padding);
    vert.width += float(2 * padding);
    vert.height -= float(2 * padding);

    PackedRect rect;
    if (!PlaceRect(width + spacing + 2 * padding, rows + spacing + 2 * padding, rect))
        return false;
    // The cell index is turned into a distance along one long row of cells, then wrapped at the
    // texture's width. With a width of 256 and cells of 128, cell 3 starts at 384, which is x =
    // 128 and y = 128.
    const UInt64 cellStart = UInt64(m_CellSize) * m_CellIndex;
    const int textureX = int(cellStart % m_TexWidth) + rect.x;
    const int textureY = int(UInt64(m_CellSize) * (cellStart / m_TexWidth)) + rect.y;
    if (pixels != nullptr)
    {
        if (Texture2D* texture = CastObjectTo<Texture2D>(m_Texture.Dereference()))
            UploadGlyph(*texture, pixels, width, rows, textureX + padding, textureY + padding);
    }
    const float textureWidth = float(m_TexWidth);
    const float textureHeight = float(m_TexHeight);
    // The rectangle includes the padding but not the spacing, which only keeps neighbours apart.
    // It starts at the glyph's last row and has a negative height: 12 rows with a padding of 1 at
    // textureY 0 in a texture 256 high give y = 14/256 and height -14/256.
    const Rectf uv(float(textureX) / textureWidth, float(textureY + rows + 2 * padding) / textureHeight,
                   float(width + 2 * padding) / textureWidth, -(float(rows + 2 * padding) / textureHeight));
    // Size and style are recorded as requested, with 0 for the font's own size and without the
    // default style, because RequestCharacters looks characters up by those same values.
    RecordRenderedCharacter(uv, vert, glyph.advance, code, flipped, size, style);
    return true;
}

bool Font::RebuildDynamicTexture()
{
    using namespace DynamicFontTextureDetail;
    if (!IsDynamic())
        return true;
    // The recorded rectangles are dropped before anything can fail, so none is left pointing into
    // a texture whose contents are about to go.
    m_CharacterRects.clear();
    RebuildCharacterLookup();

    const int maxSize = MaxTextureSize();
    if (m_TexWidth > UInt32(maxSize) || m_TexHeight > UInt32(maxSize))
    {
        ErrorStringObject(FormatString("Failed to update dynamic font (%s) texture; all the needed characters do not "
                                       "fit onto a single texture (max size %i). Try using less text or a smaller "
                                       "font size.",
                                       GetName(), maxSize),
                          this);
        // Setting the sides back to the limit lets a later request start from a size that passes
        // the check above, instead of failing on it again.
        m_TexWidth = m_TexHeight = UInt32(std::max(maxSize, 1));
        return false;
    }
    Texture2D* texture = CastObjectTo<Texture2D>(m_Texture.Dereference());
    if (texture == nullptr)
        return false;
    const bool onCPU = UpdatesTextureOnCPU();
    if (onCPU)
        texture->SetIsReadable(true);
    else
        texture->MarkCPUCopyDropped();

    GfxDevice* device = GetGfxDevice();
    const GfxDeviceRenderer renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    const bool rendererRecreates = renderer == kGfxRendererMetal || renderer == kGfxRendererOpenGLES20 ||
                                   renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    const int width = int(m_TexWidth);
    const int height = int(m_TexHeight);
    if (rendererRecreates || texture->GetDataWidth() != width || texture->GetDataHeight() != height ||
        !texture->IsUploaded())
    {
        if (!texture->Reinitialize(width, height, kTexFormatAlpha8, 0, 1, -1, 0))
            return false;
        texture->Apply(false, false);
    }

    // Zeros are written even over a texture that was kept, as it still holds the old glyphs and
    // the gaps between new ones must be empty.
    const dynamic_array<UInt8> zeros(size_t(width) * size_t(height), UInt8(0), kMemTempAlloc);
    if (!onCPU)
    {
        NotePictureChange("font texture upload");
        if (device != nullptr)
            device->UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), zeros.size(), 0, 0, 0, width, height,
                                           kTexFormatAlpha8, UploadColorSpace(*texture));
    }
    else
    {
        RasterView image;
        if (texture->GetWritableImage(image, 0, 0))
            RasterView::BlitAt(image, 0, 0,
                               RasterView(width, height, width, kTexFormatAlpha8, const_cast<UInt8*>(zeros.data())));
        texture->Apply(false, false);
    }

    ResetPacker();
    m_CellIndex = 0;
    // Here a cell holds about eight characters of the font's own size across: size 16 gives 128,
    // size 20 gives 160 and so 256.
    const UInt64 wanted = m_FontSize > 0 ? PowerOfTwoAtLeast(8 * UInt64(m_FontSize)) : 0;
    m_CellSize = UInt32(std::min<UInt64>(m_TexWidth, std::max<UInt64>(m_CellSize, wanted)));
    return true;
}

bool Font::RequestCharacters(const UInt16* codes, int count, int size, float scale, UInt32 style,
                             const dynamic_array<RichTextTag>* tags)
{
    using namespace DynamicFontTextureDetail;
    if (!IsDynamic())
        return true;
    if (m_Texture.Dereference() == nullptr && !RebuildDynamicTexture())
        return false;
    if (!(scale > 0.0F) || !std::isfinite(scale))
        scale = 1.0F;

    ReRequest reRequest;
    bool reRequested = false;
    const UInt16* requestCodes = codes;
    int requestCount = std::max(count, 0);
    bool added = false;
    for (;;)
    {
        // Each pass starts with a fresh format stack, since the tags are applied again from the
        // beginning.
        FontFormatStack formats = MakeFormatStack(ColorRGBA32(255, 255, 255, 255), size, style);
        int largestSize = 0;
        added = false;
        bool full = false;
        size_t nextTag = 0;
        for (int i = 0; i < requestCount; ++i)
        {
            // The markup of each tag reached is skipped.
            while (tags != nullptr && nextTag < tags->size() && (*tags)[nextTag].start <= i)
            {
                ApplyFormatChange(formats, (*tags)[nextTag]);
                // In "<color=#F00>A" the tag at 0 has length 12, so i moves to 12, the A. The loop
                // then looks for a tag starting there, which handles adjacent tags; one that
                // closes the text moves i to its end, hence the check after the loop.
                i += std::max((*tags)[nextTag].length, 0);
                ++nextTag;
            }
            if (i >= requestCount)
                break;
            int characterSize = formats.back().size;
            UInt32 characterStyle = formats.back().style;
            if (reRequested && reRequest.sizes[size_t(i)] != -1)
            {
                characterSize = reRequest.sizes[size_t(i)];
                characterStyle = UInt32(reRequest.styles[size_t(i)]);
            }
            // The font's own size is stored as 0, so asking for it by number or by default leads
            // to the same entry. It also means that largestSize leaves it out.
            if (characterSize == m_FontSize)
                characterSize = 0;
            characterSize = std::min<int>(characterSize, kMaxCharacterSize);
            largestSize = std::max(largestSize, characterSize);
            const UInt16 code = requestCodes[i];
            if (code < 32 || TouchCharacter(code, characterSize, characterStyle))
                continue;
            if (!RenderAndPackCharacter(code, characterSize, scale, characterStyle))
            {
                full = true;
                break;
            }
            added = true;
        }
        if (!full)
            break;
        // The texture is full: everything this frame needs goes again into an empty texture, a
        // larger one when most of what it held is still needed (or when that was tried already).
        if (!reRequested)
        {
            // This must run before the rebuild, which clears the characters it collects.
            BuildReRequestList(*this, m_AsciiTable, m_CharacterCache, codes, std::max(count, 0), reRequest);
            reRequested = true;
            // If 100 characters were held and 85 are needed, an empty texture of the same size
            // would soon be full again, so it grows; with 50 needed it keeps its size. From the
            // second try on it grows every time, so the loop ends either with everything packed or
            // at the size limit.
            if (double(reRequest.codes.size()) > 0.8 * double(m_CharacterRects.size()))
                EnlargeTexture(largestSize);
        }
        else
            EnlargeTexture(largestSize);
        if (!RebuildDynamicTexture())
            return false;
        requestCodes = reRequest.codes.data();
        requestCount = int(reRequest.codes.size());
    }

    // The flag covers the last pass only, as a rebuild wipes what earlier passes wrote.
    if (added && UpdatesTextureOnCPU())
    {
        if (Texture2D* texture = CastObjectTo<Texture2D>(m_Texture.Dereference()))
            texture->Apply(false, false);
    }
    if (reRequested)
    {
        ++s_RebuildDepth;
        // Every character may have moved, so texts built on the old rectangles are refreshed, once
        // all glyphs are in place. A request nested in this call ends with the depth still above 0
        // and leaves the notification to the outer one.
        RefreshTextUsers();
        --s_RebuildDepth;
        if (s_RebuildDepth == 0)
            NotifyScriptsTextureRebuilt();
    }
    return true;
}
} // namespace TextRenderingPrivate
