/*
 * Keeps the display list, its main entry and one update callback in static fields shared by all
 * callers. Both getters first go through EnsureDisplays, which fills in the placeholder, while
 * RecreateDisplayList replaces the list and the main display. Replacing the list does not run the
 * callback; FireDisplaysUpdated is a separate call.
 */
#include "Scripts/Engine/Core/Displays.h"

#include "Platform/Kestro/ClassBuilder.h"

namespace OrvexEngine
{
Kestro::ArrayRef<Display*> Display::s_Displays;
Display* Display::s_MainDisplay = nullptr;
Kestro::DelegateRef<void()> Display::s_OnDisplaysUpdated;

Display* Display::New(Kestro::IntPtr handle)
{
    Display* display = static_cast<Display*>(Kestro::Object::New(Kestro::ClassOf<Display*>()));
    display->CtorWithHandle(handle);
    return display;
}

void Display::EnsureDisplays()
{
    // Null alone means that no list exists yet. An empty array stored by RecreateDisplayList
    // counts as a list, so the placeholder does not come back.
    if (s_Displays.Get() != nullptr)
        return;
    Kestro::ArrayRef<Display*> displays = Kestro::ArrayRef<Display*>::New(1);
    displays.SetAt(0, New(Kestro::IntPtr{}));
    s_Displays = displays;
    s_MainDisplay = displays.GetAt(0);
}

Kestro::ArrayRef<Display*> Display::get_displays()
{
    EnsureDisplays();
    return s_Displays;
}

Display* Display::get_main()
{
    EnsureDisplays();
    return s_MainDisplay;
}

void Display::RecreateDisplayList(Kestro::ArrayRef<Kestro::IntPtr> handles)
{
    // A null array is treated as an empty one and ends in the same exception below.
    const std::int32_t count = handles.Get() != nullptr ? handles.Length() : 0;
    // The list is built in a new array with new Display objects, so a script still holding the
    // previous array sees no change in it.
    Kestro::ArrayRef<Display*> displays = Kestro::ArrayRef<Display*>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        displays.SetAt(i, New(handles.GetAt(i)));
    // Stored before the main display is read: after an empty list s_Displays has length 0 while
    // s_MainDisplay keeps its earlier value.
    s_Displays = displays;
    // An empty list raises here, with the empty array stored.
    s_MainDisplay = displays.GetAt(0);
}

void Display::FireDisplaysUpdated()
{
    if (s_OnDisplaysUpdated.Get() != nullptr)
        s_OnDisplaysUpdated();
}
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::Display, Kestro::Object, "OrvexEngine.dll", "OrvexEngine", "Display")
{
    using OrvexEngine::Display;
    c.Field("nativeDisplay", &Display::m_NativeDisplay, Kestro::kFieldAssembly);
    // The registered names differ from the C++ ones, so renaming a member here leaves the script
    // name as it is.
    c.StaticField("displays", &Display::s_Displays);
    c.StaticField("_mainDisplay", &Display::s_MainDisplay, Kestro::kFieldPrivate);
    c.StaticField("onDisplaysUpdated", &Display::s_OnDisplaysUpdated, Kestro::kFieldPrivate);
    c.Constructor<&Display::Ctor>();
    c.Constructor<&Display::CtorWithHandle>();
    c.Method<&Display::get_displays>("get_displays");
    c.Method<&Display::get_main>("get_main");
    c.Method<&Display::set_onDisplaysUpdated>("set_onDisplaysUpdated");
    // Private to scripts, yet the engine finds it by this name, so the string must not change.
    c.Method<&Display::RecreateDisplayList>("RecreateDisplayList", Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated", Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
}
