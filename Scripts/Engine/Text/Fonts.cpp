#include "Scripts/Engine/Text/Fonts.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"

namespace OrvexEngine
{
Font::TextureRebuiltCallback Font::textureRebuilt;
Kestro::ListRef<Font::TextureRebuiltCallback> Font::s_TextureRebuiltHandlers;

namespace
{
bool SameRebuiltHandler(Font::TextureRebuiltCallback a, Font::TextureRebuiltCallback b)
{
    if (a == b)
        return true;
    // Two delegates made from one capture-free lambda or bound to one function and target.
    const Kestro::Callable* x = a.Get();
    const Kestro::Callable* y = b.Get();
    return x != nullptr && y != nullptr && x->m_Entry == y->m_Entry && x->m_Target == y->m_Target &&
           x->GetClosureSize() == 0 && y->GetClosureSize() == 0;
}
} // namespace

void Font::Ctor() {}

Object* Font::get_material()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.Font::get_material()");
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

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // Read once: a callback that replaces itself does not change the call under way.
    const TextureRebuiltCallback callback = textureRebuilt;
    if (callback)
        callback(font);
    if (s_TextureRebuiltHandlers && s_TextureRebuiltHandlers.Count() > 0)
    {
        // A snapshot: handlers that add or remove handlers change the next rebuild, not this one.
        Kestro::ListRef<TextureRebuiltCallback> handlers =
            Kestro::ListRef<TextureRebuiltCallback>::New(s_TextureRebuiltHandlers.Count());
        for (TextureRebuiltCallback handler : s_TextureRebuiltHandlers)
            handlers.Add(handler);
        for (TextureRebuiltCallback handler : handlers)
            handler(font);
    }
    if (font == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    const FontTextureRebuildCallback own = font->m_FontTextureRebuildCallback;
    if (own)
        own();
}

void Font::add_textureRebuilt(TextureRebuiltCallback handler)
{
    if (!handler)
        return;
    if (!s_TextureRebuiltHandlers)
        s_TextureRebuiltHandlers = Kestro::ListRef<TextureRebuiltCallback>::New();
    s_TextureRebuiltHandlers.Add(handler);
}

void Font::remove_textureRebuilt(TextureRebuiltCallback handler)
{
    if (!handler || !s_TextureRebuiltHandlers)
        return;
    for (std::int32_t i = s_TextureRebuiltHandlers.Count() - 1; i >= 0; --i)
        if (SameRebuiltHandler(s_TextureRebuiltHandlers.GetAt(i), handler))
        {
            s_TextureRebuiltHandlers.RemoveAt(i);
            return;
        }
}
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::Font, OrvexEngine::Object, "OrvexEngine.dll", "OrvexEngine", "Font")
{
    using OrvexEngine::Font;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, Kestro::kFieldPrivate);
    c.Constructor<&Font::Ctor>();
    c.Method<&Font::get_material>("get_material");
    c.Method<&Font::HasCharacter>("HasCharacter");
    c.Method<&Font::get_dynamic>("get_dynamic");
    c.Method<&Font::get_fontSize>("get_fontSize");
    c.Method<&Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal", kPrivate);
    c.StaticField("textureRebuilt", &Font::textureRebuilt);
    c.StaticField("s_TextureRebuiltHandlers", &Font::s_TextureRebuiltHandlers, Kestro::kFieldPrivate);
    c.Method<&Font::add_textureRebuilt>("add_textureRebuilt");
    c.Method<&Font::remove_textureRebuilt>("remove_textureRebuilt");
}
