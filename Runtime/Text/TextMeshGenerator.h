#pragma once
// Text layout: one string in one font becomes one quad of four UIVertex per character (glyphs,
// inline images, and degenerate quads for spaces, tabs, line ends and markup), triangle indices per
// material, a caret position and advance per character and a record per line. Lines wrap at
// spaces when a width is set (a word wider than the width is split), are aligned around x = 0 and
// stop at a height limit.
//
//   TextMeshGenerator generator(text, length, font, color, size, 1.0F, Vector2f(width, FLT_MAX), richText,
//                               style, 1.0F, kTextAlignLeft, 4, true, 1.0F, 1.0F, false, false, vertices);
//   if (generator.Prepare())
//       generator.Generate();
//   generator.GetCaretPositions(); generator.GetLines(); generator.GetTextRect();
//
// Layout space has x to the right and y downward from the top of the first line. With pixel
// correction a length v is placed at floor(v * p + 0.5) / p for the pixel density p. A text is
// cut at 16382 characters: with the trailing end-of-text quad that is 65532 vertices, within
// 16-bit indices. PopulateTextGeneratorData adds what the script-facing text generator needs:
// best-fit sizing, overflow, anchoring, a pivot and y upward.
//
// Main thread only: requesting characters may rebuild a dynamic font's texture.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Text/FontFormatStack.h"

namespace TextRenderingPrivate
{
class Font;
}

// One output vertex; the script-facing struct of the same name has this layout, so they are
// copied as bytes. The layout writes position, colour and uv0 only.
struct UIVertex
{
    Vector3f position{0.0F, 0.0F, 0.0F};
    Vector3f normal{0.0F, 0.0F, -1.0F};
    ColorRGBA32 color{255, 255, 255, 255};
    Vector2f uv0{0.0F, 0.0F};
    Vector2f uv1{0.0F, 0.0F};
    Vector4f tangent{1.0F, 0.0F, 0.0F, -1.0F};
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is copied as 60 bytes to and from scripts");

// Caret position (the pen before the character) and advance of one character.
struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is copied as 12 bytes to scripts");

// First character, height (truncated) and top y of one line.
struct UILineInfo
{
    SInt32 startCharIdx;
    SInt32 height;
    float topY;
};
static_assert(sizeof(UILineInfo) == 12, "UILineInfo is copied as 12 bytes to scripts");

enum TextAlignment
{
    kTextAlignLeft = 0,
    kTextAlignCenter = 1,
    kTextAlignRight = 2,
};

enum
{
    // Characters one layout takes; the rest are cut (with an error).
    kMaxTextMeshCharacters = 16382,
    // Index lists: one per material (sub-mesh).
    kMaxTextMaterials = 8,
};

// The vertex array a layout of the text needs: one quad per character it lays out, and the
// trailing quad.
inline size_t TextMeshVertexCountFor(int textLength)
{
    const int characters =
        textLength < 0 ? 0 : (textLength > kMaxTextMeshCharacters ? kMaxTextMeshCharacters : textLength);
    return size_t(characters) * 4 + 4;
}

class TextMeshGenerator
{
public:
    // The text (not copied: it must outlive the generator), the font, the text's own colour, size
    // (0: the font's) and style, the scale of tag sizes, the width and height limits (a width of 0
    // or less does not wrap), the line spacing multiplier, the alignment, the tab size in spaces,
    // the pixel rounding, the best-fit size ratio, whether lines past the height are still laid
    // out, whether lines align by their glyph quads rather than their advances, and the array the
    // quads go into (at least TextMeshVertexCountFor(length) vertices; a smaller one cuts the text).
    TextMeshGenerator(const UInt16* text, int length, TextRenderingPrivate::Font& font, ColorRGBA32 color, int size,
                      float scaleFactor, Vector2f extents, bool richText, UInt32 fontStyle, float lineSpacing,
                      int alignment, int tabSize, bool pixelCorrect, float pixelDensity, float sizeRatio,
                      bool generateOutOfBounds, bool alignByGeometry, dynamic_array<UIVertex>& output);
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    // Parses the markup, requests the characters from the font and sizes the per-character arrays;
    // false when not even one line of the text's own size fits the height (then nothing is laid
    // out: Generate must not run).
    bool Prepare();
    // Lays the text out; false when something did not fit (a split word, a line past the height).
    bool Generate();
    // The laid-out block: y 0 to the last line's bottom, x around 0 as the alignment places lines.
    Rectf GetTextRect() const;

    int GetFontSize() const { return m_FontSize; }
    int GetMaterialCount() const { return m_MaterialCount; }
    int GetCharacterCount() const { return m_CharacterCount; }
    const dynamic_array<UInt16>& GetIndices(int material) const { return m_Indices[material]; }
    // Installs storage for a material's indices (a temporary buffer the caller owns).
    dynamic_array<UInt16>& GetIndicesForWriting(int material) { return m_Indices[material]; }
    const dynamic_array<RichTextTag>& GetTags() const { return m_Tags; }
    const dynamic_array<Vector2f>& GetCaretPositions() const { return m_Carets; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    float GetCurrentLineHeight() const { return m_CurrentLineHeight; }
    bool Fits() const { return m_Fits; }
    // The vertices written, from the start of the output array.
    size_t GetVertexCount() const { return m_VertexWrite - m_VertexStart; }

private:
    float Round(float v) const;
    float LineHeightOfSize(float size) const;
    const FontFormatState& Format() const { return m_Formats.back(); }

    bool ApplyFormatTags(int& i);
    bool AddInlineImage(int i, const RichTextTag& tag);
    bool AddGlyph(int i, UInt16 ch);
    void AddSpace(int i);
    bool AddTab(int i);
    bool EndLine(int i);
    bool BreakLine(int i);
    void AlignLine(int start, int end, int last);
    void OffsetGlyphs(float dx, float dy, int firstCharacter, int count);
    void PutQuad(int i, const Vector3f* corners, const Vector2f* uvs, bool visible);
    void PutDegenerateQuad(int i);
    void AddBaseline(int first, int last, float lineHeight);
    void WordStateAndWrap(int i, float advance, bool& ok);
    // Drops the characters from first on: their quads (but the first's, the trailing one), their
    // per-character values and the indices that reach them.
    void CutAt(int first, int current);

    const UInt16* m_Text;
    int m_TextLength;
    TextRenderingPrivate::Font& m_Font;
    dynamic_array<UIVertex>& m_Output;
    dynamic_array<RichTextTag> m_Tags;
    dynamic_array<UInt16> m_Indices[kMaxTextMaterials];
    FontFormatStack m_Formats;

    int m_FontSize;
    float m_ScaleFactor;
    int m_Alignment;
    float m_MaxWidth;
    float m_MaxHeight;
    bool m_RichText;
    bool m_PixelCorrect;
    bool m_GenerateOutOfBounds;
    bool m_AlignByGeometry;
    UInt32 m_FontStyle;
    int m_TabSize;
    int m_TabWidth;
    float m_LineSpacing;
    float m_SizeRatio;
    float m_PixelDensity;

    size_t m_TagCursor;
    int m_PreviousCharacter;
    int m_LastBreak;
    int m_LineStart;
    int m_LastWordEnd;
    int m_CharacterCount;
    int m_MaterialCount;
    float m_ExtraLineSpacing;
    float m_CurrentLineHeight;
    float m_LineWidth;
    float m_WidthSinceBreak;
    float m_PenXAtBreak;
    int m_SpaceRun;
    float m_MaxLineWidth;
    Vector3f m_Pen;
    float m_DefaultLineHeight;
    bool m_Fits;
    dynamic_array<Vector2f> m_Carets;
    dynamic_array<float> m_Advances;
    dynamic_array<float> m_CharacterLineHeights;
    dynamic_array<UILineInfo> m_Lines;
    size_t m_VertexWrite;
    size_t m_VertexStart;
};

// What the script-facing text generator keeps of its last layout (y upward, anchored in its box).
struct TextGeneratorData
{
    dynamic_array<UIVertex> vertices{kMemDynamicArray};
    dynamic_array<UICharInfo> characters{kMemDynamicArray};
    dynamic_array<UILineInfo> lines{kMemDynamicArray};
    bool valid = false;
    Vector2f extents;
    SInt32 vertexCount = 0;
};

// Where an anchor (0-8: upper, middle, lower rows of left, centre, right) puts a block with the
// slack below it inside a box of the size, relative to the pivot (0 to 1 of the size, y upward).
Vector3f ComputeAnchorOffset(Vector2f size, float slack, int anchor, Vector2f pivot, bool roundToWhole);

// Lays the UTF-8 text out into the data at the font size times the scale factor (best fit: the
// largest size from minimum to maximum that fits, found by halving), in the box of the extents
// (overflow mode 1 lifts the limit of its direction; update bounds then makes the box the text's
// size there), anchored and moved by the pivot, y upward. Without a font the data stays not valid
// and keeps its arrays.
void PopulateTextGeneratorData(TextGeneratorData& data, const char* utf8, TextRenderingPrivate::Font* font,
                               ColorRGBA32 color, int fontSize, float scaleFactor, float lineSpacing, UInt32 fontStyle,
                               bool richText, bool bestFit, int minSize, int maxSize, int verticalOverflow,
                               int horizontalOverflow, bool updateBounds, int anchor, Vector2f extents, Vector2f pivot,
                               bool generateOutOfBounds, bool alignByGeometry);
