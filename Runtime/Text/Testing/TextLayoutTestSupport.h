#pragma once
// Test support of the text layout: a font whose character table the test writes (no FreeType, no
// texture), so that every advance, quad and kerning pair is known, and a helper that lays a text
// out with the generator.
//
//   Font& font = MakeTableFont(fixture);                 // letters 10 wide, space 5, line height 20
//   LaidOutText text = LayOut(font, u"ab cd", TextLayoutOptions{.width = 40.0F});
//   EXPECT_EQ(2u, text.lines.size());
//
// Table font metrics: size 16, line spacing 20, ascent 16. Every printable ASCII letter and digit
// advances 10 with a quad 8 wide and 12 high one unit right of the pen ('W' advances 20 with a quad
// 18 wide); the space advances 5 and has no quad. Texture rectangles: code c at (c / 256, 0.5),
// 1/256 wide and 0.25 high.

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <cfloat>
#include <string>
#include <vector>

struct TextLayoutOptions
{
    int size = 0;
    float scaleFactor = 1.0F;
    float width = 0.0F;
    float height = FLT_MAX;
    bool richText = false;
    UInt32 style = 0;
    float lineSpacing = 1.0F;
    int alignment = kTextAlignLeft;
    int tabSize = 4;
    bool pixelCorrect = true;
    float pixelDensity = 1.0F;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
    ColorRGBA32 color{255, 255, 255, 255};
};

// What one layout produced, copied out of the generator.
struct LaidOutText
{
    bool prepared = false;
    bool generated = false;
    std::vector<UIVertex> vertices; // the vertices written
    std::vector<Vector2f> carets;
    std::vector<float> advances;
    std::vector<UILineInfo> lines;
    std::vector<std::vector<UInt16>> indices; // per material
    int materialCount = 0;
    Rectf rect;

    // The x of the quad's first (top-left) and second (top-right) vertex, its top and bottom.
    float Left(int character) const { return vertices[size_t(character) * 4].position.x; }
    float Right(int character) const { return vertices[size_t(character) * 4 + 1].position.x; }
    float Top(int character) const { return vertices[size_t(character) * 4].position.y; }
    float Bottom(int character) const { return vertices[size_t(character) * 4 + 2].position.y; }
    // Whether the character's quad has no area.
    bool Degenerate(int character) const
    {
        const size_t v = size_t(character) * 4;
        return vertices[v].position.x == vertices[v + 1].position.x ||
               vertices[v].position.y == vertices[v + 2].position.y;
    }
};

inline std::u16string Repeat(const std::u16string& text, size_t times)
{
    std::u16string result;
    for (size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

inline LaidOutText LayOut(TextRenderingPrivate::Font& font, const std::u16string& text,
                          const TextLayoutOptions& options = TextLayoutOptions())
{
    dynamic_array<UIVertex> output(TextMeshVertexCountFor(int(text.size())), UIVertex(), kMemTempAlloc);
    TextMeshGenerator generator(reinterpret_cast<const UInt16*>(text.data()), int(text.size()), font, options.color,
                                options.size, options.scaleFactor, Vector2f(options.width, options.height),
                                options.richText, options.style, options.lineSpacing, options.alignment,
                                options.tabSize, options.pixelCorrect, options.pixelDensity, 1.0F,
                                options.generateOutOfBounds, options.alignByGeometry, output);
    LaidOutText result;
    result.prepared = generator.Prepare();
    if (result.prepared)
        result.generated = generator.Generate();
    result.vertices.assign(output.begin(), output.begin() + generator.GetVertexCount());
    result.carets.assign(generator.GetCaretPositions().begin(), generator.GetCaretPositions().end());
    result.advances.assign(generator.GetAdvances().begin(), generator.GetAdvances().end());
    result.lines.assign(generator.GetLines().begin(), generator.GetLines().end());
    result.materialCount = generator.GetMaterialCount();
    for (int m = 0; m < kMaxTextMaterials; ++m)
        result.indices.emplace_back(generator.GetIndices(m).begin(), generator.GetIndices(m).end());
    result.rect = generator.GetTextRect();
    return result;
}

// Fills a font that is not dynamic with the table described above.
inline void FillTableFont(TextRenderingPrivate::Font& font)
{
    font.SetFontSize(16);
    font.SetLineSpacing(20.0F);
    font.SetAscent(16.0F);
    TextRenderingPrivate::CharacterList& characters = font.GetCharacterRectsForWriting();
    characters.clear();
    for (int code = 33; code < 127; ++code)
    {
        TextRenderingPrivate::CharacterInfo character;
        character.index = code;
        const float width = code == 'W' ? 18.0F : 8.0F;
        character.vert = Rectf(1.0F, 12.0F, width, -12.0F);
        character.uv = Rectf(float(code) / 256.0F, 0.5F, 1.0F / 256.0F, 0.25F);
        character.advance = code == 'W' ? 20.0F : 10.0F;
        characters.push_back(character);
    }
    TextRenderingPrivate::CharacterInfo space;
    space.index = ' ';
    space.advance = 5.0F;
    characters.push_back(space);
    font.RebuildCharacterLookup();
}
