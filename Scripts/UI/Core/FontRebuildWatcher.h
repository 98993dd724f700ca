#pragma once
// FontRebuildWatcher: for every font in use, the text elements drawn with it. When the engine
// rebuilds a font's glyph texture, the elements of that font hear it through their
// FontTextureChanged (their geometry refers to the old texture layout). The watcher listens to
// the font event exactly while it watches some font; fonts without elements are not kept.
//   FontRebuildWatcher::Watch(text);     // on enable, after a font change
//   FontRebuildWatcher::Unwatch(text);   // on disable, before a font change
// An element is anything with get_font() and FontTextureChanged(); elements without a font are
// never watched.

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Text/Fonts.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
// The elements watched for one font, with the call that tells each of them.
struct FontWatchList : Kestro::Object
{
    Kestro::ListRef<Kestro::Object*> m_Elements;
    Kestro::ListRef<Kestro::DelegateRef<void()>> m_Calls;
};

struct FontRebuildWatcher
{
    template<typename T>
    static void Watch(T* element)
    {
        Font* font = element->get_font();
        if (!OrvexEngine::Object::op_Implicit(font))
            return;
        FontWatchList* list = ListFor(font, true);
        if (list->m_Elements.IndexOf(element) < 0)
        {
            list->m_Elements.Add(element);
            list->m_Calls.Add(Kestro::DelegateRef<void()>::Bind<&T::FontTextureChanged>(element));
        }
    }

    template<typename T>
    static void Unwatch(T* element)
    {
        UnwatchFrom(element->get_font(), element);
    }

    // The rebuilt-texture handler: tells every element of the font, in the order they came.
    static void OnFontTextureRebuilt(Font* font);

    // What the watcher holds now (for checks).
    static std::int32_t WatchedFontCount();
    static std::int32_t WatchedCount(Font* font);
    static bool IsListening();

private:
    // The font's list; made (and the event subscribed for the first font) when create is set.
    static FontWatchList* ListFor(Font* font, bool create);
    static void UnwatchFrom(Font* font, Kestro::Object* element);

    // Parallel lists: the fonts and their element lists (static data, scanned by the collector).
    inline static Kestro::ListRef<Font*> s_Fonts;
    inline static Kestro::ListRef<FontWatchList*> s_Lists;
    inline static Font::TextureRebuiltCallback s_Handler;
};
} // namespace UI
} // namespace OrvexEngine
