/*
 * Builds the default text settings, repairs the sizes of loaded ones, and describes the record and
 * its two wrap enums to the Kestro class system. The registered fields are the stored form of a
 * record; once they are filled at load, OnAfterDeserialize clamps the three sizes against each
 * other. The accessors are registered in pairs by a macro local to the registration block. None of
 * them clamps, so a record changed at run time keeps whatever sizes it was given until it is next
 * loaded.
 */
#include "Scripts/UI/Core/TextFontSettings.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
// Each call allocates a fresh record, so a caller may change its result without altering anyone
// else's defaults. The font is not set here and stays null; whoever uses the record has to supply
// one.
TextFontSettings* TextFontSettings::get_defaultSettings()
{
    TextFontSettings* settings =
        static_cast<TextFontSettings*>(Kestro::Object::New(Kestro::ClassOf<TextFontSettings*>()));
    settings->m_FontSize = 14;
    settings->m_FontStyle = FontStyle::Normal;
    settings->m_BestFit = false;
    settings->m_MinSize = 10;
    settings->m_MaxSize = 40;
    settings->m_Alignment = TextAnchor::UpperLeft;
    settings->m_GeometryAlignment = false;
    settings->m_RichText = true;
    settings->m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    settings->m_VerticalOverflow = VerticalWrapMode::Truncate;
    settings->m_LineSpacing = 1.0F;
    return settings;
}

// Brings sizes 12, 20, 8 (size, minimum, maximum) to 12, 12, 12: the size is already in range, the
// minimum comes down to it and the maximum goes up to it.
void TextFontSettings::OnAfterDeserialize()
{
    // In this order: the limits follow the repaired size.
    m_FontSize = Mathf::Clamp(m_FontSize, 0, 300);
    m_MinSize = Mathf::Clamp(m_MinSize, 0, m_FontSize);
    // The lower bound is the font size and not the minimum, so afterwards minimum <= size <=
    // maximum holds, with all three in 0..300.
    m_MaxSize = Mathf::Clamp(m_MaxSize, m_FontSize, 300);
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::HorizontalWrapMode, void, OrvexEngine::EventSystems::kUIImage, "OrvexEngine",
             "HorizontalWrapMode")
{
    c.Value("Wrap", OrvexEngine::UI::HorizontalWrapMode::Wrap);
    c.Value("Overflow", OrvexEngine::UI::HorizontalWrapMode::Overflow);
}

KESTRO_CLASS(OrvexEngine::UI::VerticalWrapMode, void, OrvexEngine::EventSystems::kUIImage, "OrvexEngine",
             "VerticalWrapMode")
{
    c.Value("Truncate", OrvexEngine::UI::VerticalWrapMode::Truncate);
    c.Value("Overflow", OrvexEngine::UI::VerticalWrapMode::Overflow);
}

KESTRO_CLASS(OrvexEngine::UI::TextFontSettings, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "TextFontSettings")
{
    using OrvexEngine::UI::TextFontSettings;
    // The C++ members are public, but the class system is told they are private; the
    // SerializeField attribute on each one is what marks it for storage all the same.
    constexpr std::uint16_t kStored = Kestro::kFieldPrivate;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    auto* formerly = Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>();
    c.Flags(Kestro::kClassSerializable);
    c.Implements<OrvexEngine::ISerializationCallbackReceiver>();
    // Older data stores five of the fields under their plain names.
    c.Field("m_Font", &TextFontSettings::m_Font, kStored).AddAttribute(serialized).AddAttribute(formerly, "font");
    c.Field("m_FontSize", &TextFontSettings::m_FontSize, kStored)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "fontSize");
    c.Field("m_FontStyle", &TextFontSettings::m_FontStyle, kStored)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "fontStyle");
    c.Field("m_BestFit", &TextFontSettings::m_BestFit, kStored).AddAttribute(serialized);
    c.Field("m_MinSize", &TextFontSettings::m_MinSize, kStored).AddAttribute(serialized);
    c.Field("m_MaxSize", &TextFontSettings::m_MaxSize, kStored).AddAttribute(serialized);
    c.Field("m_Alignment", &TextFontSettings::m_Alignment, kStored)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "alignment");
    c.Field("m_GeometryAlignment", &TextFontSettings::m_GeometryAlignment, kStored).AddAttribute(serialized);
    c.Field("m_RichText", &TextFontSettings::m_RichText, kStored)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "richText");
    c.Field("m_HorizontalOverflow", &TextFontSettings::m_HorizontalOverflow, kStored).AddAttribute(serialized);
    c.Field("m_VerticalOverflow", &TextFontSettings::m_VerticalOverflow, kStored).AddAttribute(serialized);
    c.Field("m_LineSpacing", &TextFontSettings::m_LineSpacing, kStored).AddAttribute(serialized);
    c.Constructor<&TextFontSettings::Ctor>();
    c.Method<&TextFontSettings::get_defaultSettings>("get_defaultSettings");
// One name makes both registrations: font becomes get_font and set_font, as method pointers and as
// strings. A setting listed below therefore needs both accessors in the struct, or this does not
// compile.
#define ORVEX_UI_FONT_SETTING(name)                        \
    c.Method<&TextFontSettings::get_##name>("get_" #name); \
    c.Method<&TextFontSettings::set_##name>("set_" #name);
    ORVEX_UI_FONT_SETTING(font)
    ORVEX_UI_FONT_SETTING(fontSize)
    ORVEX_UI_FONT_SETTING(fontStyle)
    ORVEX_UI_FONT_SETTING(bestFit)
    ORVEX_UI_FONT_SETTING(minSize)
    ORVEX_UI_FONT_SETTING(maxSize)
    ORVEX_UI_FONT_SETTING(alignment)
    ORVEX_UI_FONT_SETTING(geometryAlignment)
    ORVEX_UI_FONT_SETTING(richText)
    ORVEX_UI_FONT_SETTING(horizontalOverflow)
    ORVEX_UI_FONT_SETTING(verticalOverflow)
    ORVEX_UI_FONT_SETTING(lineSpacing)
#undef ORVEX_UI_FONT_SETTING
    c.Method<&TextFontSettings::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
    // Its counterpart before storing does nothing, so sizes that are out of order are written as
    // they stand and only put right here.
    c.Method<&TextFontSettings::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
}
