/*
 * Turns a string and its font settings into text quads and reports the preferred size to layout.
 * Setters store a change and mark the affected parts dirty; OnPopulateMesh then runs one text
 * generator for drawing, while the preferred sizes use a second one, so measuring does not
 * overwrite the drawn result. Changes of the font's texture arrive through FontTextureChanged,
 * which depends on OnEnable, OnDisable and set_font keeping the watcher up to date. A flag
 * silences that callback while the mesh is being filled.
 */
#include "Scripts/UI/Core/Text.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/Core/FontRebuildWatcher.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
namespace
{
// Values of t outside 0 to 1 give the nearer end, so the result stays between the two. From 10 to
// 30 at 0.5 gives 20.
float LerpClamped(float from, float to, float t)
{
    return from + (to - from) * Mathf::Clamp01(t);
}

// The generator's vertex and the UI's are separate types of the same name in different namespaces,
// so the fields are copied one by one.
UIVertex ToUIVertex(const OrvexEngine::UIVertex& generated)
{
    UIVertex vertex;
    vertex.position = generated.position;
    vertex.normal = generated.normal;
    vertex.color = generated.color;
    vertex.uv0 = generated.uv0;
    vertex.uv1 = generated.uv1;
    vertex.tangent = generated.tangent;
    return vertex;
}
} // namespace

TextFontSettings* Text::get_fontData()
{
    // Settings are created on first use, which lets the other methods dereference the result
    // without a null check.
    if (m_FontData == nullptr)
        m_FontData = TextFontSettings::get_defaultSettings();
    return m_FontData;
}

Kestro::String* Text::get_text()
{
    // A null string is replaced here, so callers can ask for the length directly.
    if (m_Text == nullptr)
        m_Text = Kestro::String::New("");
    return m_Text;
}

void Text::set_text(Kestro::String* value)
{
    // Null and empty are one case: both end up as an empty string, and nothing is marked if the
    // text was already empty.
    if (value == nullptr || value->GetLength() == 0)
    {
        if (get_text()->GetLength() == 0)
            return;
        m_Text = Kestro::String::New("");
        MarkVerticesDirty();
        return;
    }
    // The characters are compared, not the pointers, so a new string object with the same content
    // causes no rebuild.
    if (get_text()->GetView() == value->GetView())
        return;
    m_Text = value;
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void Text::set_font(Font* value)
{
    if (get_fontData()->m_Font == value)
        return;
    // Both watcher calls receive only the text, so the order matters: during Unwatch it still has
    // the old font, and during Watch it already has the new one.
    FontRebuildWatcher::Unwatch(this);
    get_fontData()->m_Font = value;
    FontRebuildWatcher::Watch(this);
    MarkAllDirty();
}

// The setters of the font settings: a real change rebuilds vertices and layout.
#define ORVEX_UI_TEXT_SETTING(name, field, Type) \
    void Text::set_##name(Type value)            \
    {                                            \
        if (get_fontData()->field == value)      \
            return;                              \
        get_fontData()->field = value;           \
        MarkVerticesDirty();                     \
        MarkLayoutDirty();                       \
    }
// Each line expands to one setter. Line spacing is compared as an exact float, so even a tiny
// difference triggers a rebuild.
ORVEX_UI_TEXT_SETTING(richText, m_RichText, bool)
ORVEX_UI_TEXT_SETTING(bestFit, m_BestFit, bool)
ORVEX_UI_TEXT_SETTING(minSize, m_MinSize, std::int32_t)
ORVEX_UI_TEXT_SETTING(maxSize, m_MaxSize, std::int32_t)
ORVEX_UI_TEXT_SETTING(alignment, m_Alignment, TextAnchor)
ORVEX_UI_TEXT_SETTING(fontSize, m_FontSize, std::int32_t)
ORVEX_UI_TEXT_SETTING(horizontalOverflow, m_HorizontalOverflow, HorizontalWrapMode)
ORVEX_UI_TEXT_SETTING(verticalOverflow, m_VerticalOverflow, VerticalWrapMode)
ORVEX_UI_TEXT_SETTING(lineSpacing, m_LineSpacing, float)
ORVEX_UI_TEXT_SETTING(fontStyle, m_FontStyle, FontStyle)
#undef ORVEX_UI_TEXT_SETTING

void Text::set_alignByGeometry(bool value)
{
    // Written out rather than made by the macro because this setting marks only the vertices, not
    // the layout.
    if (get_fontData()->m_GeometryAlignment == value)
        return;
    get_fontData()->m_GeometryAlignment = value;
    MarkVerticesDirty();
}

TextGenerator* Text::get_cachedTextGenerator()
{
    if (m_TextCache == nullptr)
    {
        // New only allocates the object, so a constructor has to be called explicitly. The
        // capacity comes from the text at first use; the same generator is kept when the text
        // later changes.
        m_TextCache = static_cast<TextGenerator*>(Kestro::Object::New(Kestro::ClassOf<TextGenerator*>()));
        const std::int32_t length = get_text()->GetLength();
        if (length != 0)
            m_TextCache->CtorCapacity(length);
        else
            m_TextCache->Ctor();
    }
    return m_TextCache;
}

TextGenerator* Text::get_cachedTextGeneratorForLayout()
{
    // Kept apart from the drawing generator, whose vertices would otherwise be replaced each time
    // layout measures the text.
    if (m_TextCacheForLayout == nullptr)
    {
        m_TextCacheForLayout = static_cast<TextGenerator*>(Kestro::Object::New(Kestro::ClassOf<TextGenerator*>()));
        m_TextCacheForLayout->Ctor();
    }
    return m_TextCacheForLayout;
}

Texture* Text::get_mainTexture()
{
    Font* font = get_font();
    if (Alive(font))
    {
        auto* material = static_cast<Material*>(font->get_material());
        if (Alive(material))
        {
            Texture* texture = material->get_mainTexture();
            if (Alive(texture))
                return texture;
        }
        // A material without the texture (the built-in font's): the font's own glyph texture.
        auto* glyphs = static_cast<Texture*>(font->get_glyphTexture());
        if (Alive(glyphs))
            return glyphs;
    }
    // Reached only when the font gave no live texture.
    if (Alive(m_Material))
        return m_Material->get_mainTexture();
    return Graphic::get_mainTexture();
}

float Text::get_pixelsPerUnit()
{
    Component* canvas = get_canvas();
    if (!Alive(canvas))
        return 1.0F;
    Font* font = get_font();
    // A dynamic font's glyphs are rendered at the size needed on screen, so the canvas scale
    // applies. A missing font is treated the same way.
    if (!Alive(font) || font->get_dynamic())
        return Canvas().CanvasScaleFactor(canvas);
    const std::int32_t fontSize = get_fontSize();
    const std::int32_t ownSize = font->get_fontSize();
    // Both sizes must be positive, which also rules out a division by zero.
    if (fontSize <= 0 || ownSize <= 0)
        return 1.0F;
    // A fixed font made at size 32 and shown at size 16 gives 2, and OnPopulateMesh then divides
    // the positions by 2.
    return static_cast<float>(ownSize) / static_cast<float>(fontSize);
}

// Gives the anchor as fractions of the rect, with y 1 at the top: UpperRight is (1, 1) and
// LowerCenter is (0.5, 0).
Vector2 Text::GetTextAnchorPivot(TextAnchor anchor)
{
    switch (anchor)
    {
        case TextAnchor::UpperLeft: return Vector2{0.0F, 1.0F};
        case TextAnchor::UpperCenter: return Vector2{0.5F, 1.0F};
        case TextAnchor::UpperRight: return Vector2{1.0F, 1.0F};
        case TextAnchor::MiddleLeft: return Vector2{0.0F, 0.5F};
        case TextAnchor::MiddleCenter: return Vector2{0.5F, 0.5F};
        case TextAnchor::MiddleRight: return Vector2{1.0F, 0.5F};
        case TextAnchor::LowerLeft: return Vector2{0.0F, 0.0F};
        case TextAnchor::LowerCenter: return Vector2{0.5F, 0.0F};
        case TextAnchor::LowerRight: return Vector2{1.0F, 0.0F};
    }
    // Reached only by a value that is none of the nine enumerators, such as a cast integer; it is
    // treated as LowerLeft.
    return Vector2{0.0F, 0.0F};
}

Vector2 Text::RectPivot()
{
    Transform* transform = get_rectTransform();
    // The class is checked before the cast because a plain Transform has no pivot to read; the
    // centre stands in for it.
    if (transform == nullptr || !transform->GetClass()->IsSubclassOf(Kestro::ClassOf<OrvexEngine::RectTransform*>()))
        return Vector2{0.5F, 0.5F};
    return static_cast<OrvexEngine::RectTransform*>(transform)->get_pivot();
}

TextGeneratorSettings Text::GetGenerationSettings(Vector2 extents)
{
    TextGeneratorSettings settings{};
    TextFontSettings* data = get_fontData();
    settings.generationExtents = extents;
    Font* font = data->m_Font;
    // For a fixed font the three sizes keep the zeros of the initialiser, and its scaling comes
    // through get_pixelsPerUnit instead.
    if (Alive(font) && font->get_dynamic())
    {
        settings.fontSize = data->m_FontSize;
        settings.resizeTextMinSize = data->m_MinSize;
        settings.resizeTextMaxSize = data->m_MaxSize;
    }
    settings.textAnchor = data->m_Alignment;
    settings.alignByGeometry = data->m_GeometryAlignment;
    settings.scaleFactor = get_pixelsPerUnit();
    settings.color = get_color();
    settings.font = font;
    settings.pivot = RectPivot();
    settings.richText = data->m_RichText;
    settings.lineSpacing = data->m_LineSpacing;
    settings.fontStyle = data->m_FontStyle;
    settings.resizeTextForBestFit = data->m_BestFit;
    settings.updateBounds = false;
    settings.horizontalOverflow = static_cast<std::int32_t>(data->m_HorizontalOverflow);
    settings.verticalOverflow = static_cast<std::int32_t>(data->m_VerticalOverflow);
    settings.generateOutOfBounds = false;
    return settings;
}

float Text::get_preferredWidth()
{
    // Zero extents are passed because the preferred width is not to depend on the current rect.
    // The generator measures in pixels, so 300 at 2 pixels per unit is reported as 150.
    const TextGeneratorSettings settings = GetGenerationSettings(Vector2{0.0F, 0.0F});
    return get_cachedTextGeneratorForLayout()->GetPreferredWidth(get_text(), settings) / get_pixelsPerUnit();
}

float Text::get_preferredHeight()
{
    // The height depends on how lines wrap at the current width, so the width has to be settled
    // before this is asked.
    const float width = Canvas().RectOf(get_rectTransform()).m_Width;
    const TextGeneratorSettings settings = GetGenerationSettings(Vector2{width, 0.0F});
    return get_cachedTextGeneratorForLayout()->GetPreferredHeight(get_text(), settings) / get_pixelsPerUnit();
}

void Text::FontTextureChanged()
{
    // A destroyed text takes itself off the watch list, so later font changes no longer reach it.
    if (IsDestroyedElement())
    {
        FontRebuildWatcher::Unwatch(this);
        return;
    }
    // Populating the generator can itself change the font texture and call back here;
    // OnPopulateMesh sets this flag so that such a call does not disturb the mesh it is filling.
    if (m_DisableFontTextureRebuiltCallback)
        return;
    // Invalidating comes before the active check, because the cached glyph coordinates are stale
    // for an inactive text as well.
    get_cachedTextGenerator()->Invalidate();
    if (!IsActiveElement())
        return;
    // During a rebuild pass the geometry is pushed at once instead of queuing the element again;
    // outside one, marking it dirty leaves the work to the next pass.
    if (CanvasRebuildScheduler::IsRebuildingGraphics() || CanvasRebuildScheduler::IsRebuildingLayout())
        PushGeometry();
    else
        MarkAllDirty();
}

void Text::OnEnable()
{
    MaskableGraphic::OnEnable();
    // The text is not watched while disabled, so the font texture may have changed unnoticed and
    // the cached glyphs must be generated anew.
    get_cachedTextGenerator()->Invalidate();
    FontRebuildWatcher::Watch(this);
}

void Text::OnDisable()
{
    FontRebuildWatcher::Unwatch(this);
    MaskableGraphic::OnDisable();
}

void Text::PushGeometry()
{
    if (Alive(get_font()))
        MaskableGraphic::PushGeometry();
}

void Text::OnPopulateMesh(VertexHelper* toFill)
{
    if (!Alive(get_font()))
        return;
    // Set only after the font check and reset on the last line. A return added in between would
    // leave the text deaf to font changes.
    m_DisableFontTextureRebuiltCallback = true;
    const Rect rect = Canvas().RectOf(get_rectTransform());
    TextGenerator* generator = get_cachedTextGenerator();
    generator->Populate(get_text(), GetGenerationSettings(Vector2{rect.m_Width, rect.m_Height}));

    // The point the alignment hangs the text on, and how far pixel snapping moves it.
    const Vector2 anchorPivot = GetTextAnchorPivot(get_alignment());
    // With a rect from x -100 and 200 wide, an anchor fraction of 1 gives x 100.
    const Vector2 reference{LerpClamped(rect.m_XMin, rect.m_XMin + rect.m_Width, anchorPivot.x),
                            LerpClamped(rect.m_YMin, rect.m_YMin + rect.m_Height, anchorPivot.y)};
    const Vector2 adjusted = PixelAdjustPoint(reference);
    const Vector2 offset{adjusted.x - reference.x, adjusted.y - reference.y};
    // The squared length is compared, which avoids a square root; a shift below about 0.00001
    // units counts as none.
    const bool snap = offset.x * offset.x + offset.y * offset.y >= 9.9999994e-11F;

    Kestro::ListRef<OrvexEngine::UIVertex> generated = generator->get_verts();
    // The generator's positions are in pixels and the mesh needs canvas units, hence the
    // reciprocal applied to every vertex.
    const float unitsPerPixel = 1.0F / get_pixelsPerUnit();
    // The last quad is the generator's end-of-text mark.
    const std::int32_t used = generated.Count() - 4;
    // One buffer of four vertices is kept by the component and overwritten for each quad, so a
    // rebuild does not allocate it again.
    if (!m_TempVerts)
        m_TempVerts = Kestro::ArrayRef<UIVertex>::New(4);
    toFill->Clear();
    // With 16 generated vertices, used is 12 and three quads are added. With none it is -4 and the
    // loop does not run.
    for (std::int32_t i = 0; i < used; ++i)
    {
        UIVertex vertex = ToUIVertex(generated.GetAt(i));
        vertex.position.x *= unitsPerPixel;
        vertex.position.y *= unitsPerPixel;
        vertex.position.z *= unitsPerPixel;
        if (snap)
        {
            // The offset is already in canvas units, so it is added after the scaling, not before.
            vertex.position.x += offset.x;
            vertex.position.y += offset.y;
        }
        // The low two bits of the index pick the corner: vertex 5 goes to slot 1, and vertex 7
        // fills slot 3 and completes the second quad.
        m_TempVerts.SetAt(i & 3, vertex);
        if ((i & 3) == 3)
            toFill->AddUIVertexQuad(m_TempVerts);
    }
    m_DisableFontTextureRebuiltCallback = false;
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::Text, OrvexEngine::UI::MaskableGraphic, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "Text")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Text", 10};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::Text;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    // Caches and the callback flag are kept out of saved data, since they are made again on demand
    // at run time.
    constexpr std::uint16_t kRunTime = Kestro::kFieldPrivate | Kestro::kFieldNotSerialized;
    c.Field("m_FontData", &Text::m_FontData, Kestro::kFieldPrivate).AddAttribute(serialized);
    // Registered as family rather than private, so derived script classes can reach the string
    // directly.
    c.Field("m_Text", &Text::m_Text, Kestro::kFieldFamily).AddAttribute(serialized);
    c.Field("m_TextCache", &Text::m_TextCache, kRunTime);
    c.Field("m_TextCacheForLayout", &Text::m_TextCacheForLayout, kRunTime);
    c.Field("m_DisableFontTextureRebuiltCallback", &Text::m_DisableFontTextureRebuiltCallback, kRunTime);
    c.Field("m_TempVerts", &Text::m_TempVerts, kRunTime);
    c.Method<&Text::get_text>("get_text", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Text::set_text>("set_text", Kestro::kMethodPublic | Kestro::kMethodVirtual);
// Registers a getter and setter pair from one name, so font becomes get_font and set_font; both
// must exist on Text.
#define ORVEX_UI_TEXT_PROPERTY(name)           \
    c.Method<&Text::get_##name>("get_" #name); \
    c.Method<&Text::set_##name>("set_" #name);
    ORVEX_UI_TEXT_PROPERTY(font)
    ORVEX_UI_TEXT_PROPERTY(richText)
    ORVEX_UI_TEXT_PROPERTY(bestFit)
    ORVEX_UI_TEXT_PROPERTY(minSize)
    ORVEX_UI_TEXT_PROPERTY(maxSize)
    ORVEX_UI_TEXT_PROPERTY(alignment)
    ORVEX_UI_TEXT_PROPERTY(alignByGeometry)
    ORVEX_UI_TEXT_PROPERTY(fontSize)
    ORVEX_UI_TEXT_PROPERTY(horizontalOverflow)
    ORVEX_UI_TEXT_PROPERTY(verticalOverflow)
    ORVEX_UI_TEXT_PROPERTY(lineSpacing)
    ORVEX_UI_TEXT_PROPERTY(fontStyle)
#undef ORVEX_UI_TEXT_PROPERTY
    c.Method<&Text::get_cachedTextGenerator>("get_cachedTextGenerator");
    c.Method<&Text::get_cachedTextGeneratorForLayout>("get_cachedTextGeneratorForLayout");
    c.Method<&Text::get_pixelsPerUnit>("get_pixelsPerUnit");
    c.Method<&Text::GetGenerationSettings>("GetGenerationSettings");
    c.Method<&Text::GetTextAnchorPivot>("GetTextAnchorPivot");
    // The two layout input methods need the virtual flag spelled out; the size getters after them
    // use the default flags.
    c.Method<&Text::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal",
                                                    Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Text::CalculateLayoutInputVertical>("CalculateLayoutInputVertical",
                                                  Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Text::get_minWidth>("get_minWidth");
    c.Method<&Text::get_preferredWidth>("get_preferredWidth");
    c.Method<&Text::get_flexibleWidth>("get_flexibleWidth");
    c.Method<&Text::get_minHeight>("get_minHeight");
    c.Method<&Text::get_preferredHeight>("get_preferredHeight");
    c.Method<&Text::get_flexibleHeight>("get_flexibleHeight");
    c.Method<&Text::get_layoutPriority>("get_layoutPriority");
    c.Method<&Text::FontTextureChanged>("FontTextureChanged");
}
