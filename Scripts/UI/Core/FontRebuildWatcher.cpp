/*
 * Keeps, for each watched font, the elements to tell when its glyph texture is rebuilt. Watch and
 * Unwatch reach the font's entry through ListFor, which creates it on demand, and the engine's
 * event comes in through OnFontTextureRebuilt. Fonts and their lists sit at equal indices in two
 * parallel lists, as do elements and their calls, so additions and removals must be made in pairs.
 */
#include "Scripts/UI/Core/FontRebuildWatcher.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
FontWatchList* FontRebuildWatcher::ListFor(Font* font, bool create)
{
    if (!s_Fonts)
    {
        if (!create)
            return nullptr;
        s_Fonts = Kestro::ListRef<Font*>::New();
        s_Lists = Kestro::ListRef<FontWatchList*>::New();
    }
    const std::int32_t index = s_Fonts.IndexOf(font);
    if (index >= 0)
        return s_Lists.GetAt(index);
    if (!create)
        return nullptr;
    // Tested before the new font is added: a count of zero means this is the first one, so the
    // event is subscribed once however many fonts follow.
    if (s_Fonts.Count() == 0)
    {
        // The handler is kept and reused, since removal and IsListening need the same delegate
        // that was added.
        if (!s_Handler)
            s_Handler = Font::TextureRebuiltCallback::New([](Font* rebuilt) { OnFontTextureRebuilt(rebuilt); });
        Font::add_textureRebuilt(s_Handler);
    }
    auto* list = static_cast<FontWatchList*>(Kestro::Object::New(Kestro::ClassOf<FontWatchList*>()));
    list->m_Elements = Kestro::ListRef<Kestro::Object*>::New();
    list->m_Calls = Kestro::ListRef<Kestro::DelegateRef<void()>>::New();
    s_Fonts.Add(font);
    s_Lists.Add(list);
    return list;
}

void FontRebuildWatcher::UnwatchFrom(Font* font, Kestro::Object* element)
{
    if (!OrvexEngine::Object::op_Implicit(font))
        return;
    FontWatchList* list = ListFor(font, false);
    if (list == nullptr)
        return;
    const std::int32_t at = list->m_Elements.IndexOf(element);
    if (at >= 0)
    {
        list->m_Elements.RemoveAt(at);
        list->m_Calls.RemoveAt(at);
    }
    // Other elements still use the font, so its entry stays.
    if (list->m_Elements.Count() > 0)
        return;
    const std::int32_t index = s_Fonts.IndexOf(font);
    s_Fonts.RemoveAt(index);
    s_Lists.RemoveAt(index);
    // With the last font gone the event is dropped; the next ListFor that creates an entry finds
    // the count at zero and subscribes again.
    if (s_Fonts.Count() == 0)
        Font::remove_textureRebuilt(s_Handler);
}

void FontRebuildWatcher::OnFontTextureRebuilt(Font* font)
{
    FontWatchList* list = ListFor(font, false);
    if (list == nullptr)
        return;
    // A copy of the calls: an element that unwatches itself while told must not skip the next.
    Kestro::ListRef<Kestro::DelegateRef<void()>> calls =
        Kestro::ListRef<Kestro::DelegateRef<void()>>::New(list->m_Calls.Count());
    for (Kestro::DelegateRef<void()> call : list->m_Calls)
        calls.Add(call);
    for (Kestro::DelegateRef<void()> call : calls)
        call();
}

std::int32_t FontRebuildWatcher::WatchedFontCount()
{
    return s_Fonts ? s_Fonts.Count() : 0;
}

std::int32_t FontRebuildWatcher::WatchedCount(Font* font)
{
    FontWatchList* list = ListFor(font, false);
    return list != nullptr ? list->m_Elements.Count() : 0;
}

// Looks through the event's own invocation list, because s_Handler stays set after it is
// unsubscribed.
bool FontRebuildWatcher::IsListening()
{
    if (!s_Handler)
        return false;
    const Font::TextureRebuiltCallback handlers = Font::textureRebuilt;
    for (std::int32_t i = 0; i < handlers.GetInvocationCount(); ++i)
        if (handlers.GetInvocationAt(i) == s_Handler)
            return true;
    return false;
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::FontWatchList, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "FontWatchList")
{
    using OrvexEngine::UI::FontWatchList;
    c.Field("m_Elements", &FontWatchList::m_Elements, Kestro::kFieldPrivate);
    c.Field("m_Calls", &FontWatchList::m_Calls, Kestro::kFieldPrivate);
}
