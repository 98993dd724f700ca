/*
 * Gives scripts access to a font's data and tells them when a font texture has been rebuilt. The
 * property getters and the glyph query hold no data here; they pass the object to native calls
 * bound by signature strings. Rebuild notice takes two routes from one entry point: a static
 * handler list shared by all fonts, then the callback stored on the font itself. The class
 * registration at the end exposes these members by name.
 */
#include "Scripts/Engine/Text/Fonts.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"

namespace OrvexEngine
{
Font::TextureRebuiltCallback Font::textureRebuilt;

void Font::Ctor() {}

Object* Font::get_material()
{
    // The static local is constructed on the first call of this method and reused afterwards for
    // every font.
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.Font::get_material()");
    return static_cast<Object*>(s_Call(this));
}

Object* Font::get_glyphTexture()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.Font::get_glyphTexture()");
    return static_cast<Object*>(s_Call(this));
}

bool Font::HasCharacter(char16_t character)
{
    static Kestro::InternalCall<bool(Kestro::Object*, char16_t)> s_Call("OrvexEngine.Font::HasCharacter(System.Char)");
    return s_Call(this, character);
}

bool Font::get_dynamic()
{
    static Kestro::InternalCall<bool(Kestro::Object*)> s_Call("OrvexEngine.Font::get_dynamic()");
    return s_Call(this);
}

std::int32_t Font::get_fontSize()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Font::get_fontSize()");
    return s_Call(this);
}

// The shared handlers run before the null check, so a null font still reaches them, and only then
// is the exception raised.
void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // Read once: a handler that adds or removes handlers changes the next rebuild, not this one.
    const TextureRebuiltCallback handlers = textureRebuilt;
    if (handlers)
        handlers(font);
    if (font == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    // Unlike the shared handlers, this callback receives no font argument.
    const FontTextureRebuildCallback own = font->m_FontTextureRebuildCallback;
    if (own)
        own();
}

void Font::add_textureRebuilt(TextureRebuiltCallback handler)
{
    // Combine returns the joined list, so the result has to be stored back for the handler to take
    // effect.
    textureRebuilt = TextureRebuiltCallback::Combine(textureRebuilt, handler);
}

void Font::remove_textureRebuilt(TextureRebuiltCallback handler)
{
    textureRebuilt = TextureRebuiltCallback::Remove(textureRebuilt, handler);
}
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::Font, OrvexEngine::Object, "OrvexEngine.dll", "OrvexEngine", "Font")
{
    using OrvexEngine::Font;
    // Applied below to the rebuild entry point alone; the other methods pass no flags.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, Kestro::kFieldPrivate);
    c.Constructor<&Font::Ctor>();
    c.Method<&Font::get_material>("get_material");
    c.Method<&Font::get_glyphTexture>("get_glyphTexture");
    c.Method<&Font::HasCharacter>("HasCharacter");
    c.Method<&Font::get_dynamic>("get_dynamic");
    c.Method<&Font::get_fontSize>("get_fontSize");
    c.Method<&Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal", kPrivate);
    c.StaticField("textureRebuilt", &Font::textureRebuilt);
    c.Method<&Font::add_textureRebuilt>("add_textureRebuilt");
    c.Method<&Font::remove_textureRebuilt>("remove_textureRebuilt");
}
