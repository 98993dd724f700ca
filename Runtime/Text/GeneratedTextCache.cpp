/*
 * Turns a text with its font and layout settings into a mesh, a rectangle and caret positions, and
 * keeps the results in a list so that equal requests share one record. GetGeneratedText normalises
 * the settings, searches the list and, on a miss, runs Generate, which lays the text out and hands
 * the result to FillMesh. The placement methods then work from the stored rectangle and carets
 * without a new layout. A hit stamps the record with the current frame, which ExpireGeneratedTexts
 * compares; FlushGeneratedTexts drops the whole list. Both delete through DeleteText, which keeps
 * the deletion count complete.
 */
#include "Runtime/Text/GeneratedTextCache.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

using TextRenderingPrivate::Font;

namespace GeneratedTextCacheDetail
{
// Owned records, oldest first; the list itself is made on first use and freed when emptied.
dynamic_array<GeneratedText*>* s_Texts = nullptr;
PPtr<Font> s_DefaultFont;

dynamic_array<GeneratedText*>& Texts()
{
    if (s_Texts == nullptr)
        s_Texts = ORVEX_NEW(dynamic_array<GeneratedText*>, kMemUtility)(kMemUtility);
    return *s_Texts;
}

UInt32 s_Deletions = 0;

void DeleteText(GeneratedText* text)
{
    ++s_Deletions;
    ORVEX_DELETE(text, kMemUtility);
}

// Objects the text code makes for itself are hidden and never saved.
const UInt32 kTextObjectHideFlags = 61;

// Looks the built-in font up again whenever the remembered one no longer resolves. The result can
// still be null, which GetGeneratedText checks.
Font* DefaultFont()
{
    Font* font = s_DefaultFont.Dereference();
    if (font == nullptr)
    {
        font = GetBuiltinResource<Font>("Arial.ttf");
        s_DefaultFont = font;
    }
    return font;
}

// Compares the UTF-16 units exactly. Two empty texts are equal without memcmp being given their
// pointers.
bool SameText(const UTF16String& a, const UTF16String& b)
{
    return a.GetLength() == b.GetLength() &&
           (a.GetLength() == 0 || std::memcmp(a.GetText(), b.GetText(), size_t(a.GetLength()) * sizeof(UInt16)) == 0);
}

// The rounding of pixel-correct placement in the rectangle.
float PlaceRounded(float v, bool pixelCorrect)
{
    // Halves round upwards, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
    return pixelCorrect ? std::floor(v + 0.5F) : v;
}
} // namespace GeneratedTextCacheDetail

GeneratedText::GeneratedText()
    : m_Mesh(nullptr), m_Anchor(0), m_PixelCorrect(false), m_WrapWidth(0.0F), m_Alignment(0), m_LineSpacing(1.0F),
      m_TabSize(4.0F), m_RichText(false), m_FontSize(0), m_PixelDensity(1.0F), m_FontStyle(0),
      m_Color(255, 255, 255, 255), m_Carets(kMemUtility), m_LastUsedFrame(0)
{
}

GeneratedText::~GeneratedText()
{
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

void GeneratedText::Generate()
{
    Font* font = m_Font.Dereference();
    if (font == nullptr)
        return;
    const int length = m_Text.GetLength();
    // Sized up front from the text's length; FillMesh later reads only as many vertices as the
    // generator reports. The buffer is temporary, so the mesh has to receive its own copy before
    // this method returns.
    dynamic_array<UIVertex> vertices(TextMeshVertexCountFor(length), UIVertex(), kMemTempAlloc);
    // The wrap width is the only limit on the block: FLT_MAX leaves its height open.
    TextMeshGenerator generator(m_Text.GetText(), length, *font, m_Color, m_FontSize, 1.0F,
                                Vector2f(m_WrapWidth, FLT_MAX), m_RichText, UInt32(m_FontStyle), m_LineSpacing,
                                m_Alignment, int(m_TabSize), m_PixelCorrect, m_PixelDensity, 1.0F, false, false,
                                vertices);
    if (generator.Prepare())
    {
        // Most texts use one material: its indices are given their room at once.
        generator.GetIndicesForWriting(0).reserve(size_t(generator.GetCharacterCount()) * 6);
        generator.Generate();
    }
    m_TextRect = generator.GetTextRect();
    // Runs even when Prepare fails, so a mesh from an earlier layout does not keep its old
    // geometry.
    FillMesh(generator, vertices);
}

void GeneratedText::FillMesh(const TextMeshGenerator& generator, const dynamic_array<UIVertex>& vertices)
{
    using namespace GeneratedTextCacheDetail;
    if (m_Mesh != nullptr)
        m_Mesh->Clear(true);
    else
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->InitializeDefaults();
        m_Mesh->PostLoad(kPostLoadCreatedFromCode);
        m_Mesh->SetHideFlags(kTextObjectHideFlags);
        // Rebuilt whenever the text changes.
        m_Mesh->SetUpdateHint(true);
    }

    const UInt32 channels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // 65532 vertices are 16383 quads of four, so the highest index is 65531, which fits the 16-bit
    // indices used below.
    const UInt32 count = UInt32(std::min<size_t>(generator.GetVertexCount(), 65532));
    m_Mesh->ResizeVertices(count, channels);
    VertexData& data = m_Mesh->GetWritableVertexData();
    // The copy runs only if the mesh really has the requested number of vertices, since the loop
    // writes through raw pointers.
    if (data.GetVertexCount() == count && count != 0)
    {
        VertexData::Cursor positions = data.ChannelCursor(kShaderChannelVertex, 0);
        VertexData::Cursor colors = data.ChannelCursor(kShaderChannelColor, 0);
        VertexData::Cursor uvs = data.ChannelCursor(kShaderChannelTexCoord0, 0);
        for (UInt32 v = 0; v < count; ++v)
        {
            std::memcpy(positions.pointer, &vertices[v].position, sizeof(Vector3f));
            std::memcpy(colors.pointer, &vertices[v].color, sizeof(ColorRGBA32));
            std::memcpy(uvs.pointer, &vertices[v].uv0, sizeof(Vector2f));
            // Each channel advances by its own stride, so the loop does not depend on how the
            // channels are arranged in memory.
            positions.pointer += positions.stride;
            colors.pointer += colors.stride;
            uvs.pointer += uvs.stride;
        }
    }

    const int materials = generator.GetMaterialCount();
    // One submesh per material, under the same index as in the generator.
    m_Mesh->ResizeSubMeshes(UInt32(materials), false);
    for (int m = 0; m < materials; ++m)
    {
        const dynamic_array<UInt16>& indices = generator.GetIndices(m);
        if (!indices.empty())
            m_Mesh->SetIndices(indices.data(), UInt32(indices.size()), UInt32(m), kPrimitiveTriangles,
                               Mesh::kIndicesAreUInt16);
    }

    const Rectf& r = m_TextRect;
    // The box is given as centre and half size: a rectangle at 0, 0 that is 30 wide and 20 high
    // gives centre (15, 10) and extent (15, 10).
    m_Mesh->SetLocalAABB(AABB(Vector3f((r.x + (r.x + r.width)) / 2.0F, (r.y + (r.y + r.height)) / 2.0F, 0.0F),
                              Vector3f(r.width / 2.0F, r.height / 2.0F, 0.0F)));
    m_Mesh->MarkChanged(channels, true);

    const dynamic_array<Vector2f>& carets = generator.GetCaretPositions();
    // Copied because the generator is gone once Generate returns, while the caret methods need the
    // positions for the record's whole life.
    m_Carets.assign(carets.begin(), carets.end());
}

// Anchors 0 to 8 run row by row, so anchor 5 is column 2, row 1. Only y takes the block's size
// into account; x is the rectangle's left edge, middle or right edge, and the carets of
// right-aligned lines have negative x. For a rectangle at (100, 50) of size 200 by 100 and a block
// 40 high, anchor 8 gives (300, 110).
Vector2f GeneratedText::GetTextOffset(const Rectf& rect) const
{
    using namespace GeneratedTextCacheDetail;
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0.0F, 0.0F);
    const int column = m_Anchor % 3, row = m_Anchor / 3;
    const float t = m_TextRect.height;
    const float x = column == 0 ? rect.x : (column == 1 ? rect.x + rect.width / 2.0F : rect.x + rect.width);
    const float y =
        row == 0 ? rect.y : (row == 1 ? (rect.y + (rect.y + rect.height) - t) / 2.0F : rect.y + rect.height - t);
    return Vector2f(PlaceRounded(x, m_PixelCorrect), PlaceRounded(y, m_PixelCorrect));
}

Vector2f GeneratedText::GetCursorPosition(const Rectf& rect, int index) const
{
    index = index < 0 ? 0 : std::min(index, m_Text.GetLength());
    // Four vertices per character have to stay within 16 bits: index 16382 gives 65532 and passes,
    // 16383 gives 65536 and is replaced by the limit.
    if (SInt64(index) * 4 + 4 > 65535)
        index = kMaxTextMeshCharacters;
    // A layout cut short has fewer carets than the text has characters.
    if (m_Carets.empty())
        return GetTextOffset(rect);
    index = std::min(index, int(m_Carets.size()) - 1);
    return GetTextOffset(rect) + m_Carets[size_t(index)];
}

int GeneratedText::GetCursorIndex(const Rectf& rect, Vector2f point) const
{
    const Vector2f q = point - GetTextOffset(rect);
    float h = 0.0F;
    if (const Font* font = m_Font.Dereference())
    {
        h = font->GetLineSpacing();
        // Line spacing is stored for the font's own size and scaled to the requested one: spacing
        // 18 at size 16 becomes 22.5 at size 20, and 23 after pixel-correct rounding.
        if (m_FontSize != 0 && font->GetFontSize() != 0)
            h = font->GetLineSpacing() * float(std::min(m_FontSize, 500)) / float(font->GetFontSize());
    }
    if (m_PixelCorrect)
        h = std::floor(h + 0.5F);

    const dynamic_array<Vector2f>& c = m_Carets;
    int lo = 0, hi = int(c.size()) - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        // A caret is on the point's line when the point's y is at or below the caret's y by less
        // than one line height; otherwise the search moves to later or earlier lines.
        if (c[mid].y <= q.y - h)
            lo = mid + 1;
        else if (c[mid].y > q.y)
            hi = mid - 1;
        else
        {
            const Vector2f& next = mid + 1 < int(c.size()) ? c[mid + 1] : c[mid];
            const Vector2f& previous = mid > 0 ? c[mid - 1] : c[mid];
            // A neighbour on another line is replaced by a far-off x, so the first and last carets
            // of a line also take points well beyond its ends.
            const float nextX = next.y == c[mid].y ? next.x : 10000.0F;
            const float previousX = previous.y == c[mid].y ? previous.x : -10000.0F;
            if ((c[mid].x + nextX) / 2.0F < q.x)
                lo = mid + 1;
            else if ((c[mid].x + previousX) / 2.0F > q.x)
                hi = mid - 1;
            else
                return mid;
        }
    }
    // No caret claimed the point, so the last one before it is taken. hi is -1 when the point
    // precedes every caret or there are none.
    return hi < 0 ? 0 : hi;
}

GeneratedText* GetGeneratedText(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                float pixelDensity, int fontSize, int fontStyle)
{
    using namespace GeneratedTextCacheDetail;
    if (font == nullptr)
        font = DefaultFont();
    if (font == nullptr)
        return nullptr;
    // The overrides are dropped before the search, so such a request finds the font's plain
    // record. The warning waits for a miss; otherwise a label drawn every frame would log it every
    // frame.
    bool overridesRequested = false;
    if (!font->IsDynamic() && (fontSize != 0 || fontStyle != 0))
    {
        overridesRequested = true;
        fontSize = 0;
        fontStyle = 0;
    }
    // A negative size from a style counts as the font's own.
    fontSize = std::max(0, std::min(fontSize, 500));
    if (alignment == kTextAlignFromAnchor && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;

    // Fonts are compared by instance ID, so the search does not have to dereference each record's
    // font.
    const SInt32 fontID = font->GetInstanceID();
    const int frame = TextRenderingPrivate::GetFontFrameCount();
    dynamic_array<GeneratedText*>& texts = Texts();
    for (GeneratedText* cached : texts)
    {
        if (cached->m_Font.GetInstanceID() != fontID)
            continue;
        if (anchor != kTextAnchorAny && (cached->m_Anchor != anchor || cached->m_Alignment != alignment))
            continue;
        if (cached->m_WrapWidth != wrapWidth || cached->m_TabSize != tabSize || cached->m_LineSpacing != lineSpacing)
            continue;
        if (!SameText(cached->m_Text, text) || cached->m_FontSize != fontSize ||
            cached->m_PixelDensity != pixelDensity || cached->m_FontStyle != fontStyle ||
            cached->m_RichText != richText || cached->m_PixelCorrect != pixelCorrect || cached->m_Color != color)
            continue;
        // This stamp is what keeps a record that is still in use from expiring.
        cached->m_LastUsedFrame = frame;
        return cached;
    }

    if (overridesRequested)
        WarningStringObject("Font size and style overrides are only supported for dynamic fonts.", font);
    GeneratedText* made = ORVEX_NEW(GeneratedText, kMemUtility)();
    made->m_Font = font;
    made->m_Anchor = anchor == kTextAnchorAny ? 0 : anchor;
    made->m_Alignment = alignment;
    made->m_WrapWidth = wrapWidth;
    made->m_TabSize = tabSize;
    made->m_LineSpacing = lineSpacing;
    made->m_RichText = richText;
    made->m_PixelCorrect = pixelCorrect;
    made->m_Color = color;
    made->m_PixelDensity = pixelDensity;
    made->m_FontSize = fontSize;
    made->m_FontStyle = fontStyle;
    made->m_Text.CopyFrom(text);
    // Generating may rebuild a dynamic font's texture, which flushes the cache: the list is looked
    // up again after it.
    made->Generate();
    made->m_LastUsedFrame = frame;
    // The record joins the list only now, so a flush from inside Generate cannot delete it while
    // it is being made.
    Texts().push_back(made);
    return made;
}

size_t CountGeneratedTexts()
{
    return GeneratedTextCacheDetail::s_Texts != nullptr ? GeneratedTextCacheDetail::s_Texts->size() : 0;
}

UInt32 GetGeneratedTextDeletions()
{
    return GeneratedTextCacheDetail::s_Deletions;
}

void FlushGeneratedTexts()
{
    using namespace GeneratedTextCacheDetail;
    if (s_Texts == nullptr)
        return;
    // Taken out first: deleting a mesh may reach code that asks for texts again.
    dynamic_array<GeneratedText*>* texts = s_Texts;
    // A text requested during the deletions goes into a new list made by Texts(), which this flush
    // leaves alone.
    s_Texts = nullptr;
    for (size_t i = texts->size(); i-- > 0;)
        DeleteText((*texts)[i]);
    ORVEX_DELETE(texts, kMemUtility);
}

void ExpireGeneratedTexts()
{
    using namespace GeneratedTextCacheDetail;
    if (s_Texts == nullptr)
        return;
    const int frame = TextRenderingPrivate::GetFontFrameCount();
    dynamic_array<GeneratedText*>& texts = *s_Texts;
    // Walks backwards so that erasing an entry does not shift those still to be visited.
    for (size_t i = texts.size(); i-- > 0;)
    {
        GeneratedText* text = texts[i];
        // A text last used in frame 10 is kept through frame 15 and deleted in frame 16.
        if (frame - text->m_LastUsedFrame > kGeneratedTextFramesKept)
        {
            texts.erase(texts.begin() + i);
            DeleteText(text);
        }
    }
}
