#pragma once
// Text: the UI's label, a maskable graphic that shows a string in a font inside its rect. Its look
// lives in a TextFontSettings record; each mesh rebuild lays the string out with the engine's text
// generator and copies the glyph quads into the graphic's VertexHelper, scaled to canvas units and
// snapped to pixels on a pixel-perfect canvas. A second generator answers the layout's size
// questions. While enabled with a font it is watched by FontRebuildWatcher, so a rebuilt glyph
// texture rebuilds it too.
//   text->set_font(font);  text->set_text(Kestro::String::New("Hello"));
//   text->set_alignment(TextAnchor::MiddleCenter);   // rebuilt once before the canvases render

#include "Scripts/Engine/Text/Fonts.h"
#include "Scripts/Engine/Text/TextGenerator.h"
#include "Scripts/UI/Core/Masking.h"
#include "Scripts/UI/Core/TextFontSettings.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct Text : MaskableGraphic
{
    // Serialized.
    TextFontSettings* m_FontData = nullptr;
    Kestro::String* m_Text = nullptr;

    // Run-time.
    TextGenerator* m_TextCache = nullptr;
    TextGenerator* m_TextCacheForLayout = nullptr;
    // Set while the text lays itself out: the glyph texture rebuild that adding its own characters
    // causes must not dirty it again.
    bool m_DisableFontTextureRebuiltCallback = false;
    Kestro::ArrayRef<UIVertex> m_TempVerts;

    Text() { m_LegacyMeshBuild = false; }

    // Never null: made with the defaults on first use.
    TextFontSettings* get_fontData();

    virtual Kestro::String* get_text();
    // An empty or null value empties the text and rebuilds the vertices only; another new value
    // rebuilds vertices and layout.
    virtual void set_text(Kestro::String* value);

    Font* get_font() { return get_fontData()->m_Font; }
    // Moves the text to the new font's watch list and marks everything dirty.
    void set_font(Font* value);
    bool get_richText() { return get_fontData()->m_RichText; }
    void set_richText(bool value);
    bool get_bestFit() { return get_fontData()->m_BestFit; }
    void set_bestFit(bool value);
    std::int32_t get_minSize() { return get_fontData()->m_MinSize; }
    void set_minSize(std::int32_t value);
    std::int32_t get_maxSize() { return get_fontData()->m_MaxSize; }
    void set_maxSize(std::int32_t value);
    TextAnchor get_alignment() { return get_fontData()->m_Alignment; }
    void set_alignment(TextAnchor value);
    // Rebuilds the vertices only.
    bool get_alignByGeometry() { return get_fontData()->m_GeometryAlignment; }
    void set_alignByGeometry(bool value);
    std::int32_t get_fontSize() { return get_fontData()->m_FontSize; }
    void set_fontSize(std::int32_t value);
    HorizontalWrapMode get_horizontalOverflow() { return get_fontData()->m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode value);
    VerticalWrapMode get_verticalOverflow() { return get_fontData()->m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode value);
    float get_lineSpacing() { return get_fontData()->m_LineSpacing; }
    void set_lineSpacing(float value);
    FontStyle get_fontStyle() { return get_fontData()->m_FontStyle; }
    void set_fontStyle(FontStyle value);

    // The generator of the mesh (made for the current text's length) and of the size questions.
    TextGenerator* get_cachedTextGenerator();
    TextGenerator* get_cachedTextGeneratorForLayout();

    // The font material's main texture, else the graphic's own material's, else the default.
    Texture* get_mainTexture() override;
    // 1 without a canvas; the canvas's scale factor for a dynamic font or none; a fixed font's own
    // size over fontSize (1 when either is not above 0).
    float get_pixelsPerUnit();

    // Everything the generator takes for a layout within the extents.
    TextGeneratorSettings GetGenerationSettings(Vector2 extents);
    // The pivot of each anchor: rows upper, middle, lower; columns left, centre, right.
    static Vector2 GetTextAnchorPivot(TextAnchor anchor);

    // The layout's size answers.
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0.0F; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1.0F; }
    float get_minHeight() { return 0.0F; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1.0F; }
    std::int32_t get_layoutPriority() { return 0; }

    // Called by FontRebuildWatcher after the font's glyph texture was rebuilt.
    void FontTextureChanged();

    void OnEnable() override;
    void OnDisable() override;
    // Nothing without a font.
    void PushGeometry() override;
    void OnPopulateMesh(VertexHelper* toFill) override;
    using Graphic::OnPopulateMesh;

private:
    Vector2 RectPivot();
};
} // namespace UI
} // namespace OrvexEngine
