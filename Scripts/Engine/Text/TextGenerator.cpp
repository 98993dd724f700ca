/*
 * Implements the script text generator as a cache in front of the native layout. Populate compares
 * the text and settings with the last ones and only on a difference goes on to PopulateAlways,
 * which adjusts the settings to the font and runs the layout through an internal call. The result
 * stays in a native record; the verts, characters and lines getters copy it into the generator's
 * own lists on first request, tracked by one flag per list. The constructor creates that record,
 * and Dispose or the finaliser gives it up. The class tables at the end publish the types to the
 * script runtime by name.
 */
#include "Scripts/Engine/Text/TextGenerator.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Text/OrvexEngineTextGeneratorBindings.h"

namespace OrvexEngine
{
Color32 UIVertex::defaultColour{255, 255, 255, 255};
Vector4 UIVertex::defaultTangent{1.0F, 0.0F, 0.0F, -1.0F};
// Copies the two defaults above, so it has to be defined after them: statics in one file are
// initialised in the order of their definitions. Changing defaultColour later does not change this
// vertex.
UIVertex UIVertex::defaultVertex{{0.0F, 0.0F, 0.0F}, {0.0F, 0.0F, -1.0F}, UIVertex::defaultColour,
                                 {0.0F, 0.0F},       {0.0F, 0.0F},        UIVertex::defaultTangent};

// Compares channel by channel with Mathf::Approximately, so rounding noise in a colour does not
// force a new layout.
bool TextGeneratorSettings::CompareColors(Color left, Color right)
{
    return Mathf::Approximately(left.r, right.r) && Mathf::Approximately(left.g, right.g) &&
           Mathf::Approximately(left.b, right.b) && Mathf::Approximately(left.a, right.a);
}

bool TextGeneratorSettings::CompareVector2(Vector2 left, Vector2 right)
{
    return Mathf::Approximately(left.x, right.x) && Mathf::Approximately(left.y, right.y);
}

// Decides whether Populate may reuse the last layout. Floats are compared approximately, integers,
// flags and enums exactly, and fonts through the engine's object comparison rather than by wrapper
// address alone.
bool TextGeneratorSettings::Equals(const TextGeneratorSettings& other) const
{
    return CompareColors(color, other.color) && fontSize == other.fontSize &&
           Mathf::Approximately(scaleFactor, other.scaleFactor) && resizeTextMinSize == other.resizeTextMinSize &&
           resizeTextMaxSize == other.resizeTextMaxSize && Mathf::Approximately(lineSpacing, other.lineSpacing) &&
           fontStyle == other.fontStyle && richText == other.richText && textAnchor == other.textAnchor &&
           alignByGeometry == other.alignByGeometry && resizeTextForBestFit == other.resizeTextForBestFit &&
           updateBounds == other.updateBounds && horizontalOverflow == other.horizontalOverflow &&
           verticalOverflow == other.verticalOverflow && CompareVector2(generationExtents, other.generationExtents) &&
           CompareVector2(pivot, other.pivot) && OrvexEngine::Object::CompareBaseObjects(font, other.font);
}

namespace
{
// Compares contents, so a new string object with the same characters still hits the cache. Null
// equals only null: null and an empty string count as different texts.
bool SameText(Kestro::String* left, Kestro::String* right)
{
    if (left == nullptr || right == nullptr)
        return left == right;
    return left->GetView() == right->GetView();
}
} // namespace

void TextGenerator::Ctor()
{
    // Room for 50 characters: CtorCapacity turns this into 204 vertices, 51 characters and 20
    // lines.
    CtorCapacity(50);
}

// Reserves four vertices for each character and for one extra, so a capacity of 10 gives (10 + 1)
// * 4 = 44 vertices and 11 characters. These are starting sizes only, as a list that proves too
// short gets a larger array when filled. Init comes last and creates the native record that the
// other calls rely on.
void TextGenerator::CtorCapacity(std::int32_t capacity)
{
    m_Verts = Kestro::ListRef<UIVertex>::New((capacity + 1) * 4);
    m_Characters = Kestro::ListRef<UICharInfo>::New(capacity + 1);
    m_Lines = Kestro::ListRef<UILineInfo>::New(20);
    Init();
}

// Frees the native record at once, on the calling thread, instead of waiting for the finaliser.
void TextGenerator::Dispose()
{
    Dispose_cpp();
}

// Runs when the collector finds the generator unreachable, for one that was not disposed as well
// as one that was; in the latter case the record taken is null.
void TextGenerator::Finalize()
{
    // The record goes on the main thread, which may be using it now.
    ReleaseNativeRecordOnMainThread(&ReleaseTextGeneratorRecord, TakeNativeRecord(this));
}

// Width and height of the last layout, through an out-parameter because the internal call returns
// nothing.
Rect TextGenerator::get_rectExtents()
{
    Rect value{};
    INTERNAL_get_rectExtents(this, value);
    return value;
}

std::int32_t TextGenerator::get_vertexCount()
{
    // The static is built on the first call and reused after that. Its name carries the parameter
    // list, while the bindings register the part before the parenthesis.
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.TextGenerator::get_vertexCount()");
    return s_Call(this);
}

std::int32_t TextGenerator::get_characterCount()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call(
        "OrvexEngine.TextGenerator::get_characterCount()");
    return s_Call(this);
}

std::int32_t TextGenerator::get_lineCount()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.TextGenerator::get_lineCount()");
    return s_Call(this);
}

// Copies the vertices into a list the caller owns, replacing its contents. This copies every time,
// whereas get_verts copies once per layout. A null list raises an argument exception in the
// bindings. The returned list version is not needed here.
void TextGenerator::GetVertices(Kestro::ListRef<UIVertex> vertices)
{
    GetVerticesInternal(vertices.Get());
}

void TextGenerator::GetCharacters(Kestro::ListRef<UICharInfo> characters)
{
    GetCharactersInternal(characters.Get());
}

void TextGenerator::GetLines(Kestro::ListRef<UILineInfo> lines)
{
    GetLinesInternal(lines.Get());
}

// Returns the generator's own list, not a copy: the same list object comes back each time, and its
// contents are replaced on the first request after a new layout. A caller that wants to keep or
// change the vertices should use GetVertices with its own list.
Kestro::ListRef<UIVertex> TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        // Set only after the copy, so a copy that raised is tried again at the next request.
        m_CachedVerts = true;
    }
    return m_Verts;
}

// Cached like the vertices, with a flag of its own, so asking for one list does not copy the
// others.
Kestro::ListRef<UICharInfo> TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

// Follows the same rule: filled once after each layout, then returned as it is.
Kestro::ListRef<UILineInfo> TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

// Removes from its copy of the settings what a non-dynamic font cannot do, with a warning for each
// group removed; the caller's settings are untouched. A missing font is treated like a non-dynamic
// one. For example fontSize 20 and Bold with a fixed font become 0 and Normal.
TextGeneratorSettings TextGenerator::ValidateSettings(TextGeneratorSettings settings)
{
    // The first test has to come first: get_dynamic raises on a null or destroyed font, and the &&
    // keeps it from being called.
    if (OrvexEngine::Object::op_Implicit(settings.font) && settings.font->get_dynamic())
        return settings;
    // Size 0 and Normal mean no override, so settings that already have both pass without a
    // warning.
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        Debug::LogWarning(Kestro::String::New("Font size and style overrides are only supported for dynamic fonts."));
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    if (settings.resizeTextForBestFit)
    {
        Debug::LogWarning(Kestro::String::New("BestFit is only supported for dynamic fonts."));
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

// Returns whether the layout is valid, from the cache when neither text nor settings changed. A
// repeated failure is cached too: the same input gives the same false without another attempt.
bool TextGenerator::Populate(Kestro::String* text, TextGeneratorSettings settings)
{
    // Without m_HasGenerated, a fresh generator asked for null text with default settings would
    // match its empty last values and answer without any layout.
    if (m_HasGenerated && SameText(text, m_LastString) && settings.Equals(m_LastSettings))
        return m_LastValid;
    return PopulateAlways(text, settings);
}

// Runs the layout without looking at the cache, and records the input so that the next Populate
// can compare with it.
bool TextGenerator::PopulateAlways(Kestro::String* text, TextGeneratorSettings settings)
{
    m_LastString = text;
    m_HasGenerated = true;
    // The lists still hold the previous layout; clearing the flags makes the getters copy again
    // when asked, so nothing is copied for a caller that only wants the extents.
    m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
    // Stored as given, before validation. If the adjusted settings were kept, a fixed font asked
    // for size 20 would be remembered as 0, would never match the next request for 20, and would
    // be laid out and warned about every time.
    m_LastSettings = settings;
    const TextGeneratorSettings valid = ValidateSettings(settings);
    // The internal call takes the colour by non-const reference, so it needs a variable of its own
    // beside the const settings.
    Color color = valid.color;
    m_LastValid = INTERNAL_CALL_Populate_Internal_cpp(
        this, text, valid.font, color, valid.fontSize, valid.scaleFactor, valid.lineSpacing, valid.fontStyle,
        valid.richText, valid.resizeTextForBestFit, valid.resizeTextMinSize, valid.resizeTextMaxSize,
        valid.verticalOverflow, valid.horizontalOverflow, valid.updateBounds, valid.textAnchor,
        valid.generationExtents.x, valid.generationExtents.y, valid.pivot.x, valid.pivot.y, valid.generateOutOfBounds,
        valid.alignByGeometry);
    return m_LastValid;
}

// Measures by laying the text out with changed overflow modes and updated bounds, then reads the
// width of the result. It goes through Populate, so this layout replaces the generator's current
// one: vertices read afterwards are those of the measurement, until Populate is called again with
// the wanted settings.
float TextGenerator::GetPreferredWidth(Kestro::String* text, TextGeneratorSettings settings)
{
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    Populate(text, settings);
    return get_rectExtents().m_Width;
}

// As for the width, but horizontalOverflow stays as the caller set it, because the height depends
// on how lines are broken. Asking for width and then height with different horizontal modes
// therefore lays the text out twice.
float TextGenerator::GetPreferredHeight(Kestro::String* text, TextGeneratorSettings settings)
{
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    Populate(text, settings);
    return get_rectExtents().m_Height;
}

// Estimates visible characters from the vertices: four for each, less one group of four. With 16
// vertices (16 - 4) / 4 = 3; with none, -4 / 4 = -1 is raised to 0. The string's length is an
// upper limit, so the count can index the text. Rests on the last string given to Populate, and
// null or empty text gives 0 without asking the engine.
std::int32_t TextGenerator::get_characterCountVisible()
{
    if (m_LastString == nullptr || m_LastString->GetLength() == 0)
        return 0;
    return std::min(m_LastString->GetLength(), std::max(0, (get_vertexCount() - 4) / 4));
}

// Takes the colour by value and passes its own copy by reference, as the internal call requires.
// It neither validates the settings nor touches the cached state, unlike PopulateAlways.
bool TextGenerator::Populate_Internal_cpp(Kestro::String* text, Font* font, Color color, std::int32_t fontSize,
                                          float scaleFactor, float lineSpacing, FontStyle style, bool richText,
                                          bool resizeTextForBestFit, std::int32_t resizeTextMinSize,
                                          std::int32_t resizeTextMaxSize, std::int32_t verticalOverflow,
                                          std::int32_t horizontalOverflow, bool updateBounds, TextAnchor anchor,
                                          float extentsX, float extentsY, float pivotX, float pivotY,
                                          bool generateOutOfBounds, bool alignByGeometry)
{
    return INTERNAL_CALL_Populate_Internal_cpp(this, text, font, color, fontSize, scaleFactor, lineSpacing, style,
                                               richText, resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize,
                                               verticalOverflow, horizontalOverflow, updateBounds, anchor, extentsX,
                                               extentsY, pivotX, pivotY, generateOutOfBounds, alignByGeometry);
}

// Allocates the native record; calling it again frees the earlier record and starts with a fresh
// one.
void TextGenerator::Init()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.TextGenerator::Init()");
    s_Call(this);
}

void TextGenerator::Dispose_cpp()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.TextGenerator::Dispose_cpp()");
    s_Call(this);
}

// The text in the string below spells out the script signature, with Color& for the reference
// parameter. It has to change together with TextGeneratorPopulateCall and TextGenerator_Populate
// in the bindings, since all three describe one argument list.
bool TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(TextGenerator* self, Kestro::String* text, Font* font,
                                                        Color& color, std::int32_t fontSize, float scaleFactor,
                                                        float lineSpacing, FontStyle style, bool richText,
                                                        bool resizeTextForBestFit, std::int32_t resizeTextMinSize,
                                                        std::int32_t resizeTextMaxSize, std::int32_t verticalOverflow,
                                                        std::int32_t horizontalOverflow, bool updateBounds,
                                                        TextAnchor anchor, float extentsX, float extentsY, float pivotX,
                                                        float pivotY, bool generateOutOfBounds, bool alignByGeometry)
{
    static Kestro::InternalCall<TextGeneratorPopulateCall> s_Call(
        "OrvexEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(OrvexEngine.TextGenerator,System.String,"
        "OrvexEngine.Font,OrvexEngine.Color&,System.Int32,System.Single,System.Single,OrvexEngine.FontStyle,"
        "System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,"
        "OrvexEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean,"
        "System.Boolean)");
    return s_Call(self, text, font, color, fontSize, scaleFactor, lineSpacing, style, richText, resizeTextForBestFit,
                  resizeTextMinSize, resizeTextMaxSize, verticalOverflow, horizontalOverflow, updateBounds, anchor,
                  extentsX, extentsY, pivotX, pivotY, generateOutOfBounds, alignByGeometry);
}

void TextGenerator::INTERNAL_get_rectExtents(TextGenerator* self, Rect& value)
{
    // The declared name lists only the Rect reference, while the call type also has the generator
    // as its first argument: the instance is not part of a script signature.
    static Kestro::InternalCall<void(Kestro::Object*, Rect&)> s_Call(
        "OrvexEngine.TextGenerator::INTERNAL_get_rectExtents(OrvexEngine.Rect&)");
    s_Call(self, value);
}

// Returns the list's version after the fill. The parameter is a plain object, so the caller has to
// make sure it is a list of UIVertex; GetVertices does so by its own parameter type.
std::int32_t TextGenerator::GetVerticesInternal(Kestro::Object* vertices)
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.TextGenerator::GetVerticesInternal(System.Object)");
    return s_Call(this, vertices);
}

std::int32_t TextGenerator::GetCharactersInternal(Kestro::Object* characters)
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.TextGenerator::GetCharactersInternal(System.Object)");
    return s_Call(this, characters);
}

std::int32_t TextGenerator::GetLinesInternal(Kestro::Object* lines)
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.TextGenerator::GetLinesInternal(System.Object)");
    return s_Call(this, lines);
}
} // namespace OrvexEngine

// Fixes the assembly and namespace for the tables below, so each names only its type, base and
// script name. A base of void is used for the enums and structs.
#define ORVEX_ENGINE_TEXT_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

// The names are what scripts see; the value itself is passed to the engine as an unsigned number,
// so the enum's numbers must be those the layout expects.
ORVEX_ENGINE_TEXT_CLASS(OrvexEngine::FontStyle, void, "FontStyle")
{
    using OrvexEngine::FontStyle;
    c.Value("Normal", FontStyle::Normal);
    c.Value("Bold", FontStyle::Bold);
    c.Value("Italic", FontStyle::Italic);
    c.Value("BoldAndItalic", FontStyle::BoldAndItalic);
}

// Handed to the layout as an int, so here too the numbers matter and not only the names.
ORVEX_ENGINE_TEXT_CLASS(OrvexEngine::TextAnchor, void, "TextAnchor")
{
    using OrvexEngine::TextAnchor;
    c.Value("UpperLeft", TextAnchor::UpperLeft);
    c.Value("UpperCenter", TextAnchor::UpperCenter);
    c.Value("UpperRight", TextAnchor::UpperRight);
    c.Value("MiddleLeft", TextAnchor::MiddleLeft);
    c.Value("MiddleCenter", TextAnchor::MiddleCenter);
    c.Value("MiddleRight", TextAnchor::MiddleRight);
    c.Value("LowerLeft", TextAnchor::LowerLeft);
    c.Value("LowerCenter", TextAnchor::LowerCenter);
    c.Value("LowerRight", TextAnchor::LowerRight);
}

// FillList finds this class by the name given here when it makes a new vertex array. The native
// struct of the same name must keep the same layout, so a field added here needs its counterpart
// there.
ORVEX_ENGINE_TEXT_CLASS(OrvexEngine::UIVertex, void, "UIVertex")
{
    using OrvexEngine::UIVertex;
    c.Field("position", &UIVertex::position);
    c.Field("normal", &UIVertex::normal);
    c.Field("color", &UIVertex::color);
    c.Field("uv0", &UIVertex::uv0);
    c.Field("uv1", &UIVertex::uv1);
    c.Field("tangent", &UIVertex::tangent);
    c.StaticField("defaultColour", &UIVertex::defaultColour);
    c.StaticField("defaultTangent", &UIVertex::defaultTangent);
    c.StaticField("defaultVertex", &UIVertex::defaultVertex);
}

// Also looked up by name and copied as bytes, under the same rule as the vertices.
ORVEX_ENGINE_TEXT_CLASS(OrvexEngine::UICharInfo, void, "UICharInfo")
{
    using OrvexEngine::UICharInfo;
    c.Field("cursorPos", &UICharInfo::cursorPos);
    c.Field("charWidth", &UICharInfo::charWidth);
}

ORVEX_ENGINE_TEXT_CLASS(OrvexEngine::UILineInfo, void, "UILineInfo")
{
    using OrvexEngine::UILineInfo;
    c.Field("startCharIdx", &UILineInfo::startCharIdx);
    c.Field("height", &UILineInfo::height);
    c.Field("topY", &UILineInfo::topY);
}

// These fields are what scripts set before calling Populate. A new setting that affects the layout
// also belongs in the native call's argument list.
ORVEX_ENGINE_TEXT_CLASS(OrvexEngine::TextGeneratorSettings, void, "TextGeneratorSettings")
{
    using OrvexEngine::TextGeneratorSettings;
    c.Field("font", &TextGeneratorSettings::font);
    c.Field("color", &TextGeneratorSettings::color);
    c.Field("fontSize", &TextGeneratorSettings::fontSize);
    c.Field("lineSpacing", &TextGeneratorSettings::lineSpacing);
    c.Field("richText", &TextGeneratorSettings::richText);
    c.Field("scaleFactor", &TextGeneratorSettings::scaleFactor);
    c.Field("fontStyle", &TextGeneratorSettings::fontStyle);
    c.Field("textAnchor", &TextGeneratorSettings::textAnchor);
    c.Field("alignByGeometry", &TextGeneratorSettings::alignByGeometry);
    c.Field("resizeTextForBestFit", &TextGeneratorSettings::resizeTextForBestFit);
    c.Field("resizeTextMinSize", &TextGeneratorSettings::resizeTextMinSize);
    c.Field("resizeTextMaxSize", &TextGeneratorSettings::resizeTextMaxSize);
    c.Field("updateBounds", &TextGeneratorSettings::updateBounds);
    c.Field("verticalOverflow", &TextGeneratorSettings::verticalOverflow);
    c.Field("horizontalOverflow", &TextGeneratorSettings::horizontalOverflow);
    c.Field("generationExtents", &TextGeneratorSettings::generationExtents);
    c.Field("pivot", &TextGeneratorSettings::pivot);
    c.Field("generateOutOfBounds", &TextGeneratorSettings::generateOutOfBounds);
    c.Method<&TextGeneratorSettings::Equals>("Equals");
    c.Method<&TextGeneratorSettings::CompareColors>("CompareColors", Kestro::kMethodPrivate);
    c.Method<&TextGeneratorSettings::CompareVector2>("CompareVector2", Kestro::kMethodPrivate);
}

ORVEX_ENGINE_TEXT_CLASS(OrvexEngine::TextGenerator, Kestro::Object, "TextGenerator")
{
    using OrvexEngine::TextGenerator;
    // Shared by the methods scripts should not see as public: the validation, the forced layout
    // and the internal calls.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    // Holds the record allocated by Init; Dispose_cpp and Finalize both take it from here.
    c.Field("m_NativeRecord", &TextGenerator::m_NativeRecord, Kestro::kFieldPrivate);
    c.Field("m_LastString", &TextGenerator::m_LastString, Kestro::kFieldPrivate);
    c.Field("m_LastSettings", &TextGenerator::m_LastSettings, Kestro::kFieldPrivate);
    c.Field("m_HasGenerated", &TextGenerator::m_HasGenerated, Kestro::kFieldPrivate);
    c.Field("m_LastValid", &TextGenerator::m_LastValid, Kestro::kFieldPrivate);
    c.Field("m_Verts", &TextGenerator::m_Verts, Kestro::kFieldPrivate);
    c.Field("m_Characters", &TextGenerator::m_Characters, Kestro::kFieldPrivate);
    c.Field("m_Lines", &TextGenerator::m_Lines, Kestro::kFieldPrivate);
    c.Field("m_CachedVerts", &TextGenerator::m_CachedVerts, Kestro::kFieldPrivate);
    c.Field("m_CachedCharacters", &TextGenerator::m_CachedCharacters, Kestro::kFieldPrivate);
    c.Field("m_CachedLines", &TextGenerator::m_CachedLines, Kestro::kFieldPrivate);
    // Two constructors are published, the one without arguments using the default capacity of 50.
    c.Constructor<&TextGenerator::Ctor>();
    c.Constructor<&TextGenerator::CtorCapacity>();
    c.Method<&TextGenerator::Dispose>("Dispose");
    c.Method<&TextGenerator::Invalidate>("Invalidate");
    c.Method<&TextGenerator::get_rectExtents>("get_rectExtents");
    c.Method<&TextGenerator::get_vertexCount>("get_vertexCount");
    c.Method<&TextGenerator::get_characterCount>("get_characterCount");
    c.Method<&TextGenerator::get_lineCount>("get_lineCount");
    c.Method<&TextGenerator::GetVertices>("GetVertices");
    c.Method<&TextGenerator::GetCharacters>("GetCharacters");
    c.Method<&TextGenerator::GetLines>("GetLines");
    c.Method<&TextGenerator::get_verts>("get_verts");
    c.Method<&TextGenerator::get_characters>("get_characters");
    c.Method<&TextGenerator::get_lines>("get_lines");
    c.Method<&TextGenerator::Populate>("Populate");
    c.Method<&TextGenerator::PopulateAlways>("PopulateAlways", kPrivate);
    c.Method<&TextGenerator::ValidateSettings>("ValidateSettings", kPrivate);
    c.Method<&TextGenerator::GetPreferredWidth>("GetPreferredWidth");
    c.Method<&TextGenerator::GetPreferredHeight>("GetPreferredHeight");
    c.Method<&TextGenerator::get_characterCountVisible>("get_characterCountVisible");
    c.Method<&TextGenerator::Populate_Internal_cpp>("Populate_Internal_cpp", kPrivate);
    c.Method<&TextGenerator::Init>("Init", kPrivate);
    c.Method<&TextGenerator::Dispose_cpp>("Dispose_cpp", kPrivate);
    c.Method<&TextGenerator::INTERNAL_CALL_Populate_Internal_cpp>("INTERNAL_CALL_Populate_Internal_cpp", kPrivate);
    c.Method<&TextGenerator::INTERNAL_get_rectExtents>("INTERNAL_get_rectExtents", kPrivate);
    c.Method<&TextGenerator::GetVerticesInternal>("GetVerticesInternal", kPrivate);
    c.Method<&TextGenerator::GetCharactersInternal>("GetCharactersInternal", kPrivate);
    c.Method<&TextGenerator::GetLinesInternal>("GetLinesInternal", kPrivate);
    // Lets a generator that was dropped without Dispose still give its native record back.
    c.Finalizer<&TextGenerator::Finalize>();
}
