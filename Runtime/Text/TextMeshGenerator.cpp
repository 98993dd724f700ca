/*
 * Turns UTF-16 text into one quad of four vertices per character, plus carets, advances and lines,
 * with y growing downwards. Prepare must come first: it resolves the tags, requests the glyphs and
 * zeroes the per-character arrays that Generate then fills in one walk over the text. Because
 * character i keeps the vertex slot i * 4 even when it shows nothing, a line can be aligned,
 * lowered to its baseline, wrapped or cut afterwards by character index alone.
 * PopulateTextGeneratorData drives this for a UTF-8 text, repeating the layout to find the best
 * size, then anchors the result and turns y upwards.
 */
#include "Runtime/Text/TextMeshGenerator.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Strings/UTFConversion.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichTextTags.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <optional>

using TextRenderingPrivate::Font;

namespace TextMeshGeneratorDetail
{
// The largest size glyphs are looked up and lines are measured at.
constexpr SInt32 kMaxLayoutSize = 500;

// A float truncated towards zero into an int, held in range (NaN gives 0).
SInt32 TruncToInt(double v)
{
    // NaN is the one value that differs from itself. It has to go first, since it would pass both
    // range tests below and reach the cast.
    if (!(v == v))
        return 0;
    // Casting a value outside the int range is undefined behaviour, so both ends are caught before
    // the cast.
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return SInt32(-2147483647 - 1);
    return SInt32(v);
}

// The kerning amount of the pair, when the font has one.
bool FindKerning(const dynamic_array<TextRenderingPrivate::KerningPair>& pairs, int first, int second, float& amount)
{
    // The caller passes -1 while no glyph has been placed, which must not be narrowed into a valid
    // 16-bit code.
    if (first < 0 || first > 0xFFFF)
        return false;
    // The binary search needs the pairs sorted by first and then second character.
    const std::pair<UInt16, UInt16> key{UInt16(first), UInt16(second)};
    const auto found = std::lower_bound(pairs.begin(), pairs.end(), key,
                                        [](const TextRenderingPrivate::KerningPair& pair,
                                           const std::pair<UInt16, UInt16>& wanted) { return pair.first < wanted; });
    // The search stops at the first pair not below the key, which may be a larger one, so equality
    // still has to be checked.
    if (found == pairs.end() || found->first != key)
        return false;
    amount = found->second;
    return true;
}
} // namespace TextMeshGeneratorDetail

TextMeshGenerator::TextMeshGenerator(const UInt16* text, int length, Font& font, ColorRGBA32 color, int size,
                                     float scaleFactor, Vector2f extents, bool richText, UInt32 fontStyle,
                                     float lineSpacing, int alignment, int tabSize, bool pixelCorrect,
                                     float pixelDensity, float sizeRatio, bool generateOutOfBounds,
                                     bool alignByGeometry, dynamic_array<UIVertex>& output)
    : m_Text(text), m_TextLength(std::max(length, 0)), m_Font(font), m_Output(output), m_Tags(kMemTempAlloc),
      m_Formats(kMemTempAlloc), m_ScaleFactor(scaleFactor), m_Alignment(alignment), m_MaxWidth(extents.x),
      m_MaxHeight(extents.y), m_RichText(richText), m_PixelCorrect(pixelCorrect),
      m_GenerateOutOfBounds(generateOutOfBounds), m_AlignByGeometry(alignByGeometry), m_FontStyle(fontStyle),
      m_TabSize(tabSize), m_TabWidth(0), m_LineSpacing(lineSpacing), m_SizeRatio(sizeRatio),
      m_PixelDensity(pixelDensity), m_TagCursor(0), m_PreviousCharacter(-1), m_LastBreak(0), m_LineStart(0),
      m_LastWordEnd(0), m_CharacterCount(0), m_MaterialCount(1), m_ExtraLineSpacing(0.0F), m_CurrentLineHeight(0.0F),
      m_LineWidth(0.0F), m_WidthSinceBreak(0.0F), m_PenXAtBreak(0.0F), m_SpaceRun(0), m_MaxLineWidth(0.0F),
      m_Pen(0.0F, 0.0F, 0.0F), m_DefaultLineHeight(0.0F), m_Fits(true), m_Carets(kMemTempAlloc),
      m_Advances(kMemTempAlloc), m_CharacterLineHeights(kMemTempAlloc), m_Lines(kMemTempAlloc), m_VertexWrite(0),
      m_VertexStart(0)
{
    using namespace TextMeshGeneratorDetail;
    for (dynamic_array<UInt16>& indices : m_Indices)
        indices.set_memory_label(kMemTempAlloc);
    // Rounds half up: size 20 at ratio 0.75 gives 15, and size 21 gives 15.75, so 16. A result of
    // 0 means the font's own size.
    m_FontSize = TruncToInt(std::floor(double(size) * sizeRatio + 0.5));
    if (m_FontSize == 0)
        m_FontSize = font.GetFontSize();
    m_Formats = MakeFormatStack(color, m_FontSize, fontStyle);
}

// Snaps to steps of one over the pixel density, halves going up: at density 2, 3.3 becomes 3.5,
// and at density 1, -2.5 becomes -2. Without pixel correction the value passes through.
float TextMeshGenerator::Round(float v) const
{
    return m_PixelCorrect ? std::floor(v * m_PixelDensity + 0.5F) / m_PixelDensity : v;
}

// Scales the font's line spacing in proportion to the size: spacing 20 at font size 16 gives 40
// for size 32. Sizes over the limit count as the limit, and a zero on either side gives the plain
// spacing, which also avoids dividing by zero.
float TextMeshGenerator::LineHeightOfSize(float size) const
{
    const int fontSize = m_Font.GetFontSize();
    if (size != 0.0F && fontSize != 0)
        return m_Font.GetLineSpacing() * std::min(size, float(TextMeshGeneratorDetail::kMaxLayoutSize)) /
               float(fontSize);
    return m_Font.GetLineSpacing();
}

// Returns false when not even one line of the default height fits, in which case there is nothing
// for Generate to lay out.
bool TextMeshGenerator::Prepare()
{
    using namespace TextMeshGeneratorDetail;
    // Without rich text the tag list stays empty, so markup is laid out as ordinary characters.
    if (m_RichText)
        ParseRichTextTags(m_Text, m_TextLength, m_Tags);

    m_MaterialCount = 1;
    for (RichTextTag& tag : m_Tags)
    {
        if ((tag.flags & RichTextTag::kSetsSize) != 0)
        {
            // Tag sizes are written unscaled, so they take the same scale and best-fit ratio as
            // the rest of the text: a tag size of 20 at scale 1.5 and ratio 0.5 becomes 15.
            tag.format.size = tag.format.size != 0 ? TruncToInt(double(tag.format.size) * m_ScaleFactor * m_SizeRatio)
                                                   : TruncToInt(double(m_FontSize) * m_ScaleFactor);
            // Glyphs and line heights go no further than the largest size; an inline image would.
            tag.format.size = std::clamp(tag.format.size, -kMaxLayoutSize, kMaxLayoutSize);
        }
        // A closing record only pops: its material is never used.
        if ((tag.flags & (RichTextTag::kSetsMaterial | RichTextTag::kInlineImage)) != 0 &&
            (tag.flags & RichTextTag::kClosing) == 0)
        {
            // The material later picks an index list in PutQuad, so a number outside the array
            // must be replaced here, in the tag itself.
            if (tag.format.material > kMaxTextMaterials - 1 || tag.format.material < 0)
            {
                WarningString("Only 8 materials are allowed per TextMesh.");
                tag.format.material = 0;
            }
            // The count is the highest material used plus one, so a text that uses only material 3
            // still reports four.
            m_MaterialCount = std::max(m_MaterialCount, tag.format.material + 1);
        }
    }

    // The output array bounds the characters laid out, and 16-bit indices bound them all.
    if (m_Output.size() < 4)
        m_Output.resize(4);
    // Four vertices are held back for the quad that closes the text, so 44 vertices take 10
    // characters. The resize above keeps this unsigned subtraction from wrapping.
    m_CharacterCount = std::min(m_TextLength, int((m_Output.size() - 4) / 4));
    if (m_TextLength > kMaxTextMeshCharacters)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_CharacterCount = std::min(m_CharacterCount, int(kMaxTextMeshCharacters));
    }

    // Requests may rebuild a dynamic font's texture and call scripts; nothing may be destroyed at
    // once from inside them.
    const bool destroyWasDisallowed = IsImmediateDestroyDisallowed();
    SetImmediateDestroyDisallowed(true);
    const UInt16 space = ' ';
    // The space is requested even if the text has none, because the tab width below is measured
    // from it.
    m_Font.RequestCharacters(&space, 1, m_FontSize, m_PixelDensity, m_FontStyle, nullptr);
    const dynamic_array<RichTextTag> requestTags(m_Tags);
    // The requests come before any glyph is looked up: one that rebuilds the texture can move
    // glyphs, which would leave texture coordinates read earlier pointing at the wrong place.
    m_Font.RequestCharacters(m_Text, m_CharacterCount, m_FontSize, m_PixelDensity, m_FontStyle, &requestTags);
    // Puts back the earlier setting rather than allowing destruction outright, since a caller may
    // itself have disallowed it.
    SetImmediateDestroyDisallowed(destroyWasDisallowed);

    float spaceAdvance = m_Font.CharacterAdvance(' ', m_FontSize, m_FontStyle);
    if (spaceAdvance == 0.0F)
        spaceAdvance = 4.0F;
    // With a space advance of 5 and a tab size of 4, tab stops lie 20 apart. The fallback advance
    // above keeps tabs working in a font whose space has no width.
    m_TabWidth = TruncToInt(double(m_TabSize) * spaceAdvance);

    m_DefaultLineHeight = m_CurrentLineHeight = LineHeightOfSize(float(m_FontSize));
    // A line spacing of 1.5 on a height of 20 adds 10 below a line. It is kept apart from the line
    // height so that GetTextRect can take it off again after the last line.
    m_ExtraLineSpacing = m_DefaultLineHeight * (m_LineSpacing - 1.0F);
    m_Pen = Vector3f(0.0F, 0.0F, 0.0F);

    // Every per-character value starts at 0: a layout cut short, or one that never runs, reports
    // zeros rather than whatever the memory held.
    const size_t entries = size_t(m_CharacterCount) + 1;
    m_Carets.clear();
    m_Carets.resize(entries);
    m_Advances.clear();
    m_Advances.resize(entries, 0.0F);
    m_CharacterLineHeights.clear();
    m_CharacterLineHeights.resize(entries, 0.0F);
    m_Lines.clear();
    m_VertexWrite = m_VertexStart = 0;

    m_Fits = Round(m_DefaultLineHeight) <= m_MaxHeight;
    return m_Fits;
}

// Makes one pass more than there are characters, the last one closing the final line. The result
// can be false for a text laid out to its end: splitting a word or running past the height also
// clears m_Fits, and the best-fit search relies on that to reject a size.
bool TextMeshGenerator::Generate()
{
    const int count = m_CharacterCount;
    for (int i = 0; i <= count; ++i)
    {
        // This may move i forward over markup, even up to count, so the character is read only
        // after it.
        if (!ApplyFormatTags(i))
            return false;
        if (i < count)
        {
            // The caret is taken before the character moves the pen, and so before any kerning. If
            // the character then wraps, OffsetGlyphs carries the caret along.
            m_Carets[i] = Vector2f(m_Pen.x, m_Pen.y);
            const UInt16 ch = m_Text[i];
            if (ch == '\t')
            {
                if (!AddTab(i))
                    return false;
            }
            else if (ch == ' ')
                AddSpace(i);
            else if (ch == '\n')
            {
                if (!EndLine(i))
                {
                    // A line ended by a newline that does not fit counts as a failure, unlike the
                    // last line below.
                    m_Fits = false;
                    return false;
                }
            }
            else if (!AddGlyph(i, ch))
                return false;
        }
        else
        {
            m_Carets[count] = Vector2f(m_Pen.x, m_Pen.y);
            // The last line not fitting leaves the result as it was.
            if (!EndLine(count))
                return m_Fits;
        }
    }
    return m_Fits;
}

// Applies the tags that start at or before i and steps i over their markup. The cursor only moves
// forward, so the tags must be in order of their start. A tag of 3 characters at 2 gives
// characters 2 to 4 empty quads at the pen and leaves i at 5.
bool TextMeshGenerator::ApplyFormatTags(int& i)
{
    const int count = m_CharacterCount;
    while (m_TagCursor < m_Tags.size() && m_Tags[m_TagCursor].start <= i)
    {
        const RichTextTag& tag = m_Tags[m_TagCursor];
        ApplyFormatChange(m_Formats, tag);
        // An image takes the slot of its markup's first character, so it needs a character that
        // lies within the laid out range.
        if ((tag.flags & RichTextTag::kInlineImage) != 0 && (tag.flags & RichTextTag::kClosing) == 0 && i < count)
        {
            if (!AddInlineImage(i, tag))
            {
                ++m_TagCursor;
                return false;
            }
            ++i;
        }
        // The rest of the markup takes no room.
        const int end = int(std::min<SInt64>(SInt64(tag.start) + std::max(tag.length, 0), count));
        while (i < end)
        {
            PutDegenerateQuad(i);
            m_CharacterLineHeights[i] = 0.0F;
            m_Carets[i] = Vector2f(m_Pen.x, m_Pen.y);
            m_Advances[i] = 0.0F;
            ++i;
        }
        ++m_TagCursor;
    }
    // Recorded before the character is placed, because AddGlyph and BreakLine read it. The arrays
    // have one entry more than there are characters, so i equal to count is in range.
    if (i <= count)
        m_CharacterLineHeights[i] = LineHeightOfSize(float(Format().size));
    return true;
}

// Corners run from top left clockwise. An invisible quad gets positions only: its uvs may be null,
// its colour and texture coordinates stay as they were, and it adds no indices, so it is not
// drawn.
void TextMeshGenerator::PutQuad(int i, const Vector3f* corners, const Vector2f* uvs, bool visible)
{
    const size_t first = m_VertexStart + size_t(i) * 4;
    UIVertex* quad = &m_Output[first];
    for (int v = 0; v < 4; ++v)
    {
        quad[v].position = corners[v];
        if (visible)
        {
            quad[v].color = Format().color;
            quad[v].uv0 = uvs[v];
        }
    }
    // Set from the slot rather than counted up, so it marks the end of the quad written last.
    m_VertexWrite = first + 4;
    if (visible)
    {
        dynamic_array<UInt16>& indices = m_Indices[Format().material];
        const UInt16 k = UInt16(first);
        // Two triangles share the first and third corner: character 3 starts at vertex 12 and
        // gives 13, 14, 12 and 14, 15, 12. CutAt depends on there being six indices per quad with
        // the quad's first vertex last.
        const UInt16 triangles[6] = {UInt16(k + 1), UInt16(k + 2), k, UInt16(k + 2), UInt16(k + 3), k};
        for (UInt16 index : triangles)
            indices.push_back(index);
    }
}

void TextMeshGenerator::PutDegenerateQuad(int i)
{
    const Vector3f corners[4] = {m_Pen, m_Pen, m_Pen, m_Pen};
    PutQuad(i, corners, nullptr, false);
}

bool TextMeshGenerator::AddInlineImage(int i, const RichTextTag& tag)
{
    const int fontSize = m_Font.GetFontSize();
    // The image is as high as the current text size, or the font's size or ascent when that is 0,
    // and its width follows its aspect: at size 16, an image twice as wide as high is 32 wide.
    float s = Round(float(Format().size));
    if (s == 0.0F)
        s = Round(fontSize != 0 ? float(fontSize) : m_Font.GetAscent());
    // The image's bottom hangs this far below the baseline: with font size 16 and ascent 12 it
    // reaches from 12 above to 4 below. AddBaseline later lowers it along with the line.
    const float o = Round(float(fontSize) - m_Font.GetAscent());
    float w = tag.format.imageHeight != 0.0F ? Round(s * tag.format.imageWidth / tag.format.imageHeight) : 0.0F;
    // An image rectangle without a finite aspect takes no room.
    if (!std::isfinite(w))
        w = 0.0F;

    const float left = m_Pen.x, right = m_Pen.x + w, top = m_Pen.y + o - s, bottom = m_Pen.y + o;
    const Vector3f corners[4] = {Vector3f(left, top, m_Pen.z), Vector3f(right, top, m_Pen.z),
                                 Vector3f(right, bottom, m_Pen.z), Vector3f(left, bottom, m_Pen.z)};
    const float x = tag.format.imageX, y = tag.format.imageY;
    const float iw = tag.format.imageWidth, ih = tag.format.imageHeight;
    // Texture v grows upwards while y here grows downwards, so the top corners take the larger v.
    const Vector2f uvs[4] = {Vector2f(x, y + ih), Vector2f(x + iw, y + ih), Vector2f(x + iw, y), Vector2f(x, y)};
    PutQuad(i, corners, uvs, true);

    const float l = LineHeightOfSize(s);
    if (l > m_CurrentLineHeight)
        m_CurrentLineHeight = s;
    m_CharacterLineHeights[i] = l;
    m_Advances[i] = w;
    // Generate resumes after the markup and does not set this slot's caret, so it is set here,
    // before a wrap could move it.
    m_Carets[i] = Vector2f(m_Pen.x, m_Pen.y);

    bool ok = true;
    WordStateAndWrap(i, w, ok);
    if (!ok)
        return false;
    m_WidthSinceBreak += w;
    m_Pen.x += w;
    m_LineWidth += w;
    // Forgets the glyph before the image, so that it does not kern with the glyph after it.
    m_PreviousCharacter = 0;
    return true;
}

// Runs once the quad is placed but before the pen passes it. The first character after spaces
// becomes the place to break. With width 40, letters of 10 and a space of 5, "ab cd" marks 'c' at
// x 25, and 'd' at 35 would end at 45, so "cd" moves to the next line.
void TextMeshGenerator::WordStateAndWrap(int i, float advance, bool& ok)
{
    if (m_SpaceRun >= 1)
    {
        m_SpaceRun = 0;
        m_LastBreak = i;
        m_PenXAtBreak = m_Pen.x;
    }
    ok = true;
    if (m_MaxWidth > 0.0F && m_Pen.x + advance > m_MaxWidth)
        ok = BreakLine(i);
}

// Places the glyph relative to the pen with the baseline at the pen's y. EndLine or BreakLine
// lowers it once the height of the whole line is known.
bool TextMeshGenerator::AddGlyph(int i, UInt16 ch)
{
    using namespace TextMeshGeneratorDetail;
    const FontFormatState& format = Format();
    Rectf vert, uv;
    UInt8 flipped = 0;
    m_Font.LookupCharacterInfo(ch, format.size, format.style, vert, uv, flipped);
    const float advance = Round(m_Font.CharacterAdvance(ch, format.size, format.style));
    m_Advances[i] = advance;
    // Spacing glyphs still get a quad as wide as their advance.
    if (vert.width == 0.0F)
    {
        vert.width = advance;
        vert.height = 0.0F;
    }
    const float left = Round(vert.x), right = Round(vert.x + vert.width);
    // Glyph rectangles have y upwards and a negative height: y 12 with height -12 gives top -12
    // and bottom 0, so the glyph stands on the baseline.
    const float top = Round(-vert.y), bottom = Round(-(vert.y + vert.height));

    float kerning = 0.0F;
    if (!m_Font.GetKerningValues().empty() && m_PreviousCharacter != -1 &&
        FindKerning(m_Font.GetKerningValues(), m_PreviousCharacter, ch, kerning))
    {
        // Scaled by whole multiples of the font's own size only.
        const int fontSize = m_Font.GetFontSize();
        // Integer division: on a font of size 16, size 40 doubles the kerning and size 10 makes it
        // 0.
        if (m_FontSize != 0 && fontSize != 0)
            kerning *= float(format.size / fontSize);
        kerning = Round(kerning);
        // The kerning goes into the pen and both widths alike, so that the line width is still
        // right if this word wraps.
        m_Pen.x += kerning;
        m_LineWidth += kerning;
        m_WidthSinceBreak += kerning;
    }

    const Vector3f corners[4] = {
        Vector3f(m_Pen.x + left, m_Pen.y + top, m_Pen.z), Vector3f(m_Pen.x + right, m_Pen.y + top, m_Pen.z),
        Vector3f(m_Pen.x + right, m_Pen.y + bottom, m_Pen.z), Vector3f(m_Pen.x + left, m_Pen.y + bottom, m_Pen.z)};
    Vector2f uvs[4] = {Vector2f(uv.x, uv.y + uv.height), Vector2f(uv.x + uv.width, uv.y + uv.height),
                       Vector2f(uv.x + uv.width, uv.y), Vector2f(uv.x, uv.y)};
    // A flipped glyph lies transposed in the texture. Swapping two opposite corners makes v
    // instead of u change along the top edge.
    if (flipped != 0)
    {
        uvs[0] = Vector2f(uv.x + uv.width, uv.y);
        uvs[2] = Vector2f(uv.x, uv.y + uv.height);
    }
    PutQuad(i, corners, uvs, true);

    m_CurrentLineHeight = std::max(m_CurrentLineHeight, m_CharacterLineHeights[i]);
    bool ok = true;
    // A wrap moves the pen to the new line, so the advance is added only afterwards.
    WordStateAndWrap(i, advance, ok);
    if (!ok)
        return false;
    m_WidthSinceBreak += advance;
    m_Pen.x += advance;
    m_LineWidth += advance;
    m_PreviousCharacter = ch;
    return true;
}

// A space does not wrap, so spaces at a line's end may hang past the width limit. The next visible
// character decides whether to break.
void TextMeshGenerator::AddSpace(int i)
{
    const float advance = Round(m_Font.CharacterAdvance(' ', Format().size, Format().style));
    const Vector3f end(m_Pen.x + advance, m_Pen.y, m_Pen.z);
    const Vector3f corners[4] = {m_Pen, end, end, m_Pen};
    PutQuad(i, corners, nullptr, false);
    m_Advances[i] = advance;
    // Only the first space of a run marks the word's end, which keeps all the trailing spaces out
    // of the alignment in BreakLine.
    if (m_SpaceRun == 0)
        m_LastWordEnd = i - 1;
    ++m_SpaceRun;
    m_LineWidth += advance;
    m_WidthSinceBreak = 0.0F;
    m_Pen.x += advance;
}

bool TextMeshGenerator::AddTab(int i)
{
    if (m_SpaceRun == 0)
        m_LastWordEnd = i;
    ++m_SpaceRun;
    const float previousX = m_Pen.x;
    SInt64 stopUnits = 0;
    float stop = m_Pen.x;
    // A tab width of 0 (a tab size of 0) makes tabs take no room.
    if (m_TabWidth > 0)
    {
        // Takes the next stop strictly beyond the pen: with stops 20 apart, a pen at 25 goes to
        // 40, and one exactly at 20 also goes to 40.
        const SInt64 n = SInt64(std::floor(double(m_Pen.x) / m_TabWidth)) + 1;
        stopUnits = n * m_TabWidth;
        stop = Round(float(stopUnits));
    }
    // The tab's advance is the room it took, which line alignment measures.
    m_Advances[i] = stop - previousX;
    m_Pen.x = m_LineWidth = stop;
    PutDegenerateQuad(i);
    m_WidthSinceBreak = 0.0F;
    // Unlike a space, a tab whose stop lies past the limit breaks the line at once.
    if (m_MaxWidth > 0.0F && float(stopUnits) > m_MaxWidth)
        return BreakLine(i);
    return true;
}

// Lowers quads from the line's top to its baseline by the ascent in proportion to the line height:
// height 40 with spacing 20 and ascent 16 gives 32. Carets are left at the line's top. It must run
// once per line, as the shift adds up.
void TextMeshGenerator::AddBaseline(int first, int last, float lineHeight)
{
    const float lineSpacing = m_Font.GetLineSpacing();
    const float baseline = lineSpacing != 0.0F ? Round(lineHeight / lineSpacing * m_Font.GetAscent()) : 0.0F;
    for (int c = first; c <= last; ++c)
    {
        UIVertex* quad = &m_Output[m_VertexStart + size_t(c) * 4];
        for (int v = 0; v < 4; ++v)
            quad[v].position.y += baseline;
    }
}

// Closes a line at a newline or at the end of the text, whose slot i gets an empty quad. Returns
// false if the line was cut for lack of height.
bool TextMeshGenerator::EndLine(int i)
{
    using namespace TextMeshGeneratorDetail;
    PutDegenerateQuad(i);
    m_Advances[i] = 0.0F;
    // The line is measured up to the character before i, but i moves with it so that its caret
    // stays at the line's end.
    AlignLine(m_LineStart, i - 1, i);
    AddBaseline(m_LineStart, i, m_CurrentLineHeight);
    m_Lines.push_back(UILineInfo{m_LineStart, TruncToInt(m_CurrentLineHeight), m_Pen.y});
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    if (m_Pen.y + Round(m_CurrentLineHeight) <= m_MaxHeight || m_GenerateOutOfBounds)
    {
        m_Pen.y += Round(m_CurrentLineHeight) + Round(m_ExtraLineSpacing);
        m_CurrentLineHeight = m_DefaultLineHeight;
        m_Pen.x = m_LineWidth = 0.0F;
        m_SpaceRun = 0;
        m_LastWordEnd = m_LastBreak = m_LineStart = i + 1;
        return true;
    }
    // The line does not fit: it is dropped with everything after it.
    m_Lines.pop_back();
    CutAt(m_LineStart, i);
    return false;
}

// Ends the line before the last break and carries the characters from there through i to the next
// one. The quad of i is already placed, but its advance is not yet in the pen.
bool TextMeshGenerator::BreakLine(int i)
{
    using namespace TextMeshGeneratorDetail;
    if (m_LastBreak == m_LineStart)
    {
        // No space on the line: the word is split before this character.
        m_LastBreak = i;
        m_WidthSinceBreak = 0.0F;
        m_PenXAtBreak = m_Pen.x;
        m_LastWordEnd = i - 1;
        // A split word counts as not fitting, so best fit goes for a smaller size even if the
        // height would do.
        m_Fits = false;
    }
    // The finished line's height is measured anew, because m_CurrentLineHeight may already include
    // a taller character that is about to move down.
    float h = m_CharacterLineHeights[m_LineStart];
    for (int c = m_LineStart + 1; c < m_LastBreak; ++c)
        h = std::max(h, m_CharacterLineHeights[c]);
    m_CurrentLineHeight = m_DefaultLineHeight;
    for (int c = m_LastBreak; c <= i; ++c)
        m_CurrentLineHeight = std::max(m_CurrentLineHeight, m_CharacterLineHeights[c]);

    // Only the finished line is lowered here. The characters carried over get their baseline when
    // their own line ends.
    AddBaseline(m_LineStart, m_LastBreak - 1, h);
    m_Lines.push_back(UILineInfo{m_LineStart, TruncToInt(h), m_Pen.y});
    AlignLine(m_LineStart, m_LastWordEnd, m_LastBreak - 1);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_PenXAtBreak);
    const float step = Round(h) + Round(m_ExtraLineSpacing);
    m_Pen.y += step;
    if (m_Pen.y + Round(m_CurrentLineHeight) > m_MaxHeight)
    {
        m_Fits = false;
        if (!m_GenerateOutOfBounds)
        {
            CutAt(m_LastBreak, i);
            return false;
        }
    }
    // Brings the carried word to x 0 on the new line. The pen's y has already been stepped, so
    // only its x follows below.
    OffsetGlyphs(-m_PenXAtBreak, step, m_LastBreak, i - m_LastBreak + 1);
    m_Pen.x -= m_PenXAtBreak;
    m_LineWidth = m_WidthSinceBreak;
    m_LineStart = m_LastWordEnd = m_LastBreak;
    m_PenXAtBreak = 0.0F;
    return true;
}

// Aligns around x 0: a line starts there, is centred on it or ends there, and the anchor offset is
// added later. It measures start to end but moves everything through last, so trailing spaces
// follow without counting. A centred line from 0 to 45 moves by -22.5, rounded to -22 at density
// 1.
void TextMeshGenerator::AlignLine(int start, int end, int last)
{
    if (end < start)
        return;
    float leftEdge, rightEdge;
    if (m_AlignByGeometry)
    {
        leftEdge = m_Output[m_VertexStart + size_t(start) * 4].position.x;
        rightEdge = m_Output[m_VertexStart + size_t(end) * 4 + 1].position.x;
    }
    else
    {
        // Measures from the pen positions, which include the blank room beside the glyphs, while
        // the geometry case uses the quads' own edges.
        leftEdge = m_Carets[start].x;
        rightEdge = m_Carets[end].x + m_Advances[end];
    }
    float offset;
    switch (m_Alignment)
    {
        case kTextAlignLeft: offset = -leftEdge; break;
        case kTextAlignCenter: offset = -(leftEdge + rightEdge) / 2.0F; break;
        case kTextAlignRight: offset = -rightEdge; break;
        default: return;
    }
    OffsetGlyphs(Round(offset), 0.0F, start, last - start + 1);
}

void TextMeshGenerator::OffsetGlyphs(float dx, float dy, int firstCharacter, int count)
{
    for (int c = firstCharacter; c < firstCharacter + count; ++c)
    {
        UIVertex* quad = &m_Output[m_VertexStart + size_t(c) * 4];
        for (int v = 0; v < 4; ++v)
        {
            quad[v].position.x += dx;
            quad[v].position.y += dy;
        }
        m_Carets[c].x += dx;
        m_Carets[c].y += dy;
    }
}

// Drops the characters from first on. The quad of current was the last one written, so cutting at
// 5 with current 8 takes the write position from 36 back to 24, six quads.
void TextMeshGenerator::CutAt(int first, int current)
{
    // The first cut character's quad stays as the trailing quad.
    m_VertexWrite -= size_t(current - first) * 4;
    m_Carets.resize(size_t(first));
    m_Advances.resize(size_t(first));
    m_CharacterLineHeights.resize(size_t(first));
    const size_t firstCutVertex = m_VertexStart + size_t(first) * 4;
    // Indices were added in character order, so whole quads can be taken off the back until one
    // before the cut is reached.
    for (dynamic_array<UInt16>& indices : m_Indices)
        while (!indices.empty() && indices.back() >= firstCutVertex)
            indices.resize(indices.size() >= 6 ? indices.size() - 6 : 0);
}

Rectf TextMeshGenerator::GetTextRect() const
{
    // The pen lies below the last line's extra spacing, which is no part of the text: three lines
    // of 20 with 10 extra leave it at 90, and the height is 80.
    const float height = m_Pen.y - Round(m_ExtraLineSpacing);
    const float width = Round(m_MaxLineWidth);
    switch (m_Alignment)
    {
        case kTextAlignCenter: return Rectf(-Round(m_MaxLineWidth / 2.0F), 0.0F, width, height);
        case kTextAlignRight: return Rectf(-width, 0.0F, std::fabs(width), height);
        default: return Rectf(0.0F, 0.0F, width, height);
    }
}

// Anchors 0 to 8 form a grid read row by row from the top left; others count as top left. Slack is
// the height the text leaves free. Anchor 5 with size 100 x 50, slack 20 and a centred pivot gives
// x 100 - 50 = 50 and y 10 - 25 = -15. The pivot's y counts upwards, hence the 1 - y, and its part
// is not rounded.
Vector3f ComputeAnchorOffset(Vector2f size, float slack, int anchor, Vector2f pivot, bool roundToWhole)
{
    float x0 = 0.0F, y0 = 0.0F;
    if (anchor >= 0 && anchor <= 8)
    {
        const int column = anchor % 3, row = anchor / 3;
        x0 = column == 0 ? 0.0F : (column == 1 ? size.x / 2.0F : size.x);
        y0 = row == 0 ? 0.0F : (row == 1 ? slack / 2.0F : slack);
        if (roundToWhole)
        {
            x0 = std::floor(x0 + 0.5F);
            y0 = std::floor(y0 + 0.5F);
        }
    }
    return Vector3f(x0 - size.x * pivot.x, y0 - size.y * (1.0F - pivot.y), 0.0F);
}

void PopulateTextGeneratorData(TextGeneratorData& data, const char* utf8, Font* font, ColorRGBA32 color, int fontSize,
                               float scaleFactor, float lineSpacing, UInt32 fontStyle, bool richText, bool bestFit,
                               int minSize, int maxSize, int verticalOverflow, int horizontalOverflow,
                               bool updateBounds, int anchor, Vector2f extents, Vector2f pivot,
                               bool generateOutOfBounds, bool alignByGeometry)
{
    using namespace TextMeshGeneratorDetail;
    // Stays false only when there is no font, and the other results are then left untouched.
    data.valid = false;
    if (font == nullptr)
        return;

    const int alignment = anchor >= 0 && anchor <= 8 ? anchor % 3 : kTextAlignLeft;
    // The small margin keeps text that fills the box exactly from wrapping through a rounding
    // error.
    const float widthLimit = scaleFactor * extents.x + 0.0001F;
    const float heightLimit = scaleFactor * extents.y + 0.0001F;
    const Vector2f limits(horizontalOverflow == 1 ? FLT_MAX : widthLimit,
                          verticalOverflow == 1 ? FLT_MAX : heightLimit);

    // Sizes from scripts: at most 500, and a negative one counts as the font's own.
    auto scaledSize = [scaleFactor](int size) {
        return std::max(0, std::min(TruncToInt(std::floor(double(scaleFactor) * size)), 500));
    };
    const int requested = scaledSize(fontSize);
    int lo = scaledSize(minSize);
    int hi = scaledSize(std::max(minSize, maxSize));
    // With overflow allowed both ways there is no limit to fit into, so the requested size is used
    // as it is.
    const bool fitting = bestFit && !(verticalOverflow == 1 && horizontalOverflow == 1);
    int start = requested;
    if (fitting)
        start = requested < lo ? lo : std::min(hi, requested);
    int current = start;

    // Invalid UTF-8 is shown with replacement characters rather than dropped.
    std::u16string text;
    ConvertUTF8ToUTF16(utf8 != nullptr ? utf8 : "", text, kReplaceInvalidText);
    const UInt16* units = reinterpret_cast<const UInt16*>(text.data());
    const int length = int(std::min<size_t>(text.size(), 0x7FFFFFFF));

    // On the heap: GCC 12's optimised sanitizer builds take an optional's payload for uninitialised
    // on the paths that reset it.
    std::unique_ptr<TextMeshGenerator> generator;
    // Searches for the largest size that fits. From 10 to 20, starting at 14 with 16 the largest
    // that fits, it tries 14, 17, 15 and 16, then lays out 16 once more and stops. The last pass
    // thus leaves its result at the chosen size, or at the smallest if none fits.
    for (;;)
    {
        // Sized for the characters a layout can take, however long the text.
        data.vertices.resize(TextMeshVertexCountFor(length), UIVertex());
        // The start size stays fixed and each try is a ratio of it, so tag sizes shrink and grow
        // along with the text.
        const float ratio = start == 0 ? 1.0F : float(current) / float(start);
        generator.reset();
        generator = std::make_unique<TextMeshGenerator>(units, length, *font, color, start, scaleFactor, limits,
                                                        richText, fontStyle, lineSpacing, alignment, 4, true, 1.0F,
                                                        ratio, generateOutOfBounds, alignByGeometry, data.vertices);
        bool ok = generator->Prepare();
        if (ok)
            ok = generator->Generate();
        if (!(fitting && lo < hi))
            break;
        if (ok)
            lo = current;
        else
            hi = current - 1;
        // The midpoint is rounded up: with hi one above lo, rounding down would try lo again
        // without end.
        current = lo + (hi - lo + 1) / 2;
    }

    // Text without room for one line is anchored at the top.
    if (generator->GetCurrentLineHeight() > limits.y && anchor >= 3 && anchor <= 8)
        anchor %= 3;

    const Rectf rect = generator->GetTextRect();
    // The box is the given one unless the text may overflow and the caller wants its bounds, when
    // the text's own size replaces that side.
    Vector2f box(widthLimit, heightLimit);
    if (horizontalOverflow == 1 && updateBounds)
        box.x = rect.width;
    if (verticalOverflow == 1 && updateBounds)
        box.y = rect.height;
    data.extents = box;

    // The slack is negative for text taller than the box, which then sticks out at both ends when
    // anchored in the middle.
    const Vector3f offset = ComputeAnchorOffset(box, box.y - rect.height, anchor, pivot, true);
    const size_t vertexCount = generator->GetVertexCount();
    for (size_t v = 0; v < vertexCount; ++v)
    {
        Vector3f& position = data.vertices[v].position;
        position.x += offset.x;
        // The offset is added while y still grows downwards, then the sign turns: y 12 with offset
        // -15 becomes 3. Carets and line tops below must be treated the same way to stay with the
        // quads.
        position.y = -(position.y + offset.y);
    }

    const dynamic_array<Vector2f>& carets = generator->GetCaretPositions();
    const dynamic_array<float>& advances = generator->GetAdvances();
    data.characters.resize_uninitialized(carets.size());
    for (size_t c = 0; c < carets.size(); ++c)
        data.characters[c] = UICharInfo{Vector2f(carets[c].x + offset.x, -(carets[c].y + offset.y)),
                                        c < advances.size() ? advances[c] : 0.0F};
    const dynamic_array<UILineInfo>& lines = generator->GetLines();
    data.lines.resize_uninitialized(lines.size());
    for (size_t l = 0; l < lines.size(); ++l)
        data.lines[l] = UILineInfo{lines[l].startCharIdx, lines[l].height, -(lines[l].topY + offset.y)};

    // Drops the unused rest of the buffer, which was sized for the whole text before any cut.
    data.vertices.resize(vertexCount);
    data.vertexCount = SInt32(vertexCount);
    // Valid means a layout was made, not that all of the text fitted.
    data.valid = true;
}
