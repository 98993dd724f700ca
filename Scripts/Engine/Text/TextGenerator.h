#pragma once
// The script-facing text generator: OrvexEngine.TextGenerator lays a string out through the
// engine's text layout into a record the engine owns (its first field, from Init until Dispose or
// the finaliser), and copies the vertices, characters and lines of the last layout into script
// lists. The vertex, character and line structs have the engine's layouts and are copied as bytes.
// A generator without its record raises NullReferenceException "GetRef".
//
//   TextGenerator* generator = ScriptNew<TextGenerator>();   // the script constructor: capacity 50
//   Color white{1, 1, 1, 1};
//   generator->Populate_Internal_cpp(text, font, white, 16, 1.0F, 1.0F, FontStyle::Normal, false, false, 0, 0,
//                                    0, 0, false, TextAnchor::UpperLeft, 200, 50, 0, 1, false, false);
//   generator->GetVertices(vertices);

#include "Platform/Kestro/List.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Scripts/Engine/Core/Colors.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Text/Fonts.h"

#include <cstdint>

namespace OrvexEngine
{
enum class FontStyle : std::int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

// Rows upper, middle, lower; columns left, centre, right.
enum class TextAnchor : std::int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    // Opaque white; the tangent (1, 0, 0, -1); a vertex at the origin facing -z with those two and
    // zero texture coordinates. Set once, in this order, before any script runs.
    static Color32 defaultColour;
    static Vector4 defaultTangent;
    static UIVertex defaultVertex;
};
static_assert(sizeof(UIVertex) == 60, "the engine's vertex record");

struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth;
};

struct UILineInfo
{
    std::int32_t startCharIdx;
    std::int32_t height;
    float topY;
};

// Every setting of one layout run. Equals compares colours, scale factor, line spacing, extents
// and pivot approximately, fonts by the engine-object rule, and ignores generateOutOfBounds.
struct TextGeneratorSettings
{
    Font* font;
    Color color;
    std::int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    FontStyle fontStyle;
    TextAnchor textAnchor;
    bool alignByGeometry;
    bool resizeTextForBestFit;
    std::int32_t resizeTextMinSize;
    std::int32_t resizeTextMaxSize;
    bool updateBounds;
    // Overflow modes of the text layout: 0 wraps or truncates, 1 overflows.
    std::int32_t verticalOverflow;
    std::int32_t horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    bool Equals(const TextGeneratorSettings& other) const;
    static bool CompareColors(Color left, Color right);
    static bool CompareVector2(Vector2 left, Vector2 right);
};

struct TextGenerator : ScriptingRecordWrapper
{
    Kestro::String* m_LastString;
    TextGeneratorSettings m_LastSettings;
    bool m_HasGenerated;
    bool m_LastValid;
    Kestro::ListRef<UIVertex> m_Verts;
    Kestro::ListRef<UICharInfo> m_Characters;
    Kestro::ListRef<UILineInfo> m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    // Capacity 50.
    void Ctor();
    // Lists sized for that many characters, then the engine's record.
    void CtorCapacity(std::int32_t capacity);
    // Lets go of the engine's record; later calls raise "GetRef".
    void Dispose();
    void Finalize();
    void Invalidate() { m_HasGenerated = false; }

    Rect get_rectExtents();
    std::int32_t get_vertexCount();
    std::int32_t get_characterCount();
    std::int32_t get_lineCount();
    // Copy the last layout into the caller's list (null raises ArgumentException).
    void GetVertices(Kestro::ListRef<UIVertex> vertices);
    void GetCharacters(Kestro::ListRef<UICharInfo> characters);
    void GetLines(Kestro::ListRef<UILineInfo> lines);
    // The lists of the last layout, filled on first use after it.
    Kestro::ListRef<UIVertex> get_verts();
    Kestro::ListRef<UICharInfo> get_characters();
    Kestro::ListRef<UILineInfo> get_lines();

    // Lays the text out unless the text (ordinal) and the settings equal those of the last run
    // since construction or Invalidate; whether the last run's result is valid.
    bool Populate(Kestro::String* text, TextGeneratorSettings settings);
    // Lays the text out: the settings are kept as given, a copy is corrected for the font first
    // (see ValidateSettings), and the cached lists become stale.
    bool PopulateAlways(Kestro::String* text, TextGeneratorSettings settings);
    // A font that is missing or not dynamic takes no size or style (warned, set to 0) and no best
    // fit (warned, cleared); the warnings come on every run.
    static TextGeneratorSettings ValidateSettings(TextGeneratorSettings settings);
    // The width (both overflows on) or height (vertical overflow on) of the text laid out with
    // bounds; these settings become the last ones, so the next ordinary Populate runs again.
    float GetPreferredWidth(Kestro::String* text, TextGeneratorSettings settings);
    float GetPreferredHeight(Kestro::String* text, TextGeneratorSettings settings);
    // Characters with a quad of their own: min(length, max(0, (vertices - 4) / 4)); 0 without text.
    std::int32_t get_characterCountVisible();

    // The layout with every setting, forwarded to the engine as it is; true when its result is valid.
    bool Populate_Internal_cpp(Kestro::String* text, Font* font, Color color, std::int32_t fontSize, float scaleFactor,
                               float lineSpacing, FontStyle style, bool richText, bool resizeTextForBestFit,
                               std::int32_t resizeTextMinSize, std::int32_t resizeTextMaxSize,
                               std::int32_t verticalOverflow, std::int32_t horizontalOverflow, bool updateBounds,
                               TextAnchor anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                               bool generateOutOfBounds, bool alignByGeometry);

    // The internal calls behind them.
    void Init();
    void Dispose_cpp();
    static bool INTERNAL_CALL_Populate_Internal_cpp(TextGenerator* self, Kestro::String* text, Font* font, Color& color,
                                                    std::int32_t fontSize, float scaleFactor, float lineSpacing,
                                                    FontStyle style, bool richText, bool resizeTextForBestFit,
                                                    std::int32_t resizeTextMinSize, std::int32_t resizeTextMaxSize,
                                                    std::int32_t verticalOverflow, std::int32_t horizontalOverflow,
                                                    bool updateBounds, TextAnchor anchor, float extentsX,
                                                    float extentsY, float pivotX, float pivotY,
                                                    bool generateOutOfBounds, bool alignByGeometry);
    static void INTERNAL_get_rectExtents(TextGenerator* self, Rect& value);
    std::int32_t GetVerticesInternal(Kestro::Object* vertices);
    std::int32_t GetCharactersInternal(Kestro::Object* characters);
    std::int32_t GetLinesInternal(Kestro::Object* lines);
};

// The C++ type of the populate call on both sides.
typedef bool TextGeneratorPopulateCall(TextGenerator*, Kestro::String*, Font*, Color&, std::int32_t, float, float,
                                       FontStyle, bool, bool, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                       bool, TextAnchor, float, float, float, float, bool, bool);
} // namespace OrvexEngine
