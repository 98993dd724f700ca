#pragma once
// The script-facing font: OrvexEngine.Font, the wrapper of a font asset. Its calls go through
// internal calls; a null or dead wrapper raises System.NullReferenceException. Scripts hear that a
// dynamic font's glyph texture was rebuilt (every character they laid out must be asked for
// again) through the static textureRebuilt event, which the engine calls through
// InvokeTextureRebuilt_Internal with the font: its handlers are one combined delegate, called in
// the order they were added.
//
//   Font::add_textureRebuilt(handler); ... Font::remove_textureRebuilt(handler);
//   if (font->get_dynamic() && font->HasCharacter(u'é')) ...

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/EngineObject.h"

namespace OrvexEngine
{
struct Font : Object
{
    typedef Kestro::DelegateRef<void(Font*)> TextureRebuiltCallback;
    typedef Kestro::DelegateRef<void()> FontTextureRebuildCallback;

    // This font's own notice, run after the static one.
    FontTextureRebuildCallback m_FontTextureRebuildCallback;

    // Makes no engine font: a wrapper constructed only by this is dead from the start.
    void Ctor();

    // The material text is drawn with (its wrapper), or null.
    Object* get_material();
    // The texture the font's glyphs are drawn into (the font's own, else its material's), or null.
    Object* get_glyphTexture();
    // A dynamic font answers true for every character from the space up (it renders them on
    // demand); another font whether its character table has the character.
    bool HasCharacter(char16_t character);
    bool get_dynamic();
    std::int32_t get_fontSize();

    // Called by the engine after the font's glyph texture was rebuilt: the static handlers with the
    // font, then the font's own; a null font raises System.NullReferenceException after the static
    // ones.
    static void InvokeTextureRebuilt_Internal(Font* font);
    // The event's handlers, combined (null when none).
    static TextureRebuiltCallback textureRebuilt;

    // Combines the handler into the event, or takes it out again: removing takes the last handler
    // equal to it (the same delegate, or one of the same function and target); removing one that
    // was never added does nothing.
    static void add_textureRebuilt(TextureRebuiltCallback handler);
    static void remove_textureRebuilt(TextureRebuiltCallback handler);
};
} // namespace OrvexEngine
