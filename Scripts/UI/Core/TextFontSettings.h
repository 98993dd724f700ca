#pragma once
// TextFontSettings: how a text element sets its text (font, size, style, best-fit limits,
// alignment, rich text, overflow modes, line spacing), as scenes store it. After loading, sizes
// are brought back into order: fontSize within 0..300, minSize within 0..fontSize, maxSize within
// fontSize..300. The accessors read and write plainly; the text element does its own dirtying.
//   TextFontSettings* settings = TextFontSettings::get_defaultSettings();   // size 14, 10..40
//   settings->set_alignment(TextAnchor::MiddleCenter);

#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Text/Fonts.h"
#include "Scripts/Engine/Text/TextGenerator.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
// How text beyond the extents is treated: wrapped or not (horizontal), clipped or not (vertical).
enum class HorizontalWrapMode : std::int32_t
{
    Wrap = 0,
    Overflow = 1,
};
enum class VerticalWrapMode : std::int32_t
{
    Truncate = 0,
    Overflow = 1,
};

struct TextFontSettings : Kestro::Object
{
    Font* m_Font;
    std::int32_t m_FontSize;
    FontStyle m_FontStyle;
    bool m_BestFit;
    std::int32_t m_MinSize;
    std::int32_t m_MaxSize;
    TextAnchor m_Alignment;
    bool m_GeometryAlignment;
    bool m_RichText;
    HorizontalWrapMode m_HorizontalOverflow;
    VerticalWrapMode m_VerticalOverflow;
    float m_LineSpacing;

    // Every field zero, false or none.
    void Ctor() {}
    static TextFontSettings* get_defaultSettings();

    Font* get_font() { return m_Font; }
    void set_font(Font* value) { m_Font = value; }
    std::int32_t get_fontSize() { return m_FontSize; }
    void set_fontSize(std::int32_t value) { m_FontSize = value; }
    FontStyle get_fontStyle() { return m_FontStyle; }
    void set_fontStyle(FontStyle value) { m_FontStyle = value; }
    bool get_bestFit() { return m_BestFit; }
    void set_bestFit(bool value) { m_BestFit = value; }
    std::int32_t get_minSize() { return m_MinSize; }
    void set_minSize(std::int32_t value) { m_MinSize = value; }
    std::int32_t get_maxSize() { return m_MaxSize; }
    void set_maxSize(std::int32_t value) { m_MaxSize = value; }
    TextAnchor get_alignment() { return m_Alignment; }
    void set_alignment(TextAnchor value) { m_Alignment = value; }
    bool get_geometryAlignment() { return m_GeometryAlignment; }
    void set_geometryAlignment(bool value) { m_GeometryAlignment = value; }
    bool get_richText() { return m_RichText; }
    void set_richText(bool value) { m_RichText = value; }
    HorizontalWrapMode get_horizontalOverflow() { return m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode value) { m_HorizontalOverflow = value; }
    VerticalWrapMode get_verticalOverflow() { return m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode value) { m_VerticalOverflow = value; }
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }

    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
};
} // namespace UI
} // namespace OrvexEngine
