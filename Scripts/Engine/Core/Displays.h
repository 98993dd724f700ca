#pragma once
// OrvexEngine.Display: the displays the engine renders to, as the engine last listed them. Until
// the engine lists them (RecreateDisplayList, called by name with the platform's display handles)
// there is one placeholder display with a zero handle.
//
//   Display* main = Display::get_main();
//   Display::set_onDisplaysUpdated(DelegateRef<void()>::New([] { Relayout(); }));

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/Marshal.h"

namespace OrvexEngine
{
struct Display : Kestro::Object
{
    Kestro::IntPtr m_NativeDisplay;

    static Kestro::ArrayRef<Display*> s_Displays;
    static Display* s_MainDisplay;
    static Kestro::DelegateRef<void()> s_OnDisplaysUpdated;

    void Ctor() { m_NativeDisplay.m_Value = nullptr; }
    void CtorWithHandle(Kestro::IntPtr handle) { m_NativeDisplay = handle; }
    static Display* New(Kestro::IntPtr handle);

    static Kestro::ArrayRef<Display*> get_displays();
    static Display* get_main();
    static void set_onDisplaysUpdated(Kestro::DelegateRef<void()> callback) { s_OnDisplaysUpdated = callback; }

    // The engine's side: one display per handle, in order, the first the main one. An empty list
    // raises IndexOutOfRangeException after the empty array is stored.
    static void RecreateDisplayList(Kestro::ArrayRef<Kestro::IntPtr> handles);
    // Calls the displays-updated callback when one is set.
    static void FireDisplaysUpdated();

private:
    // The placeholder list before the engine's first.
    static void EnsureDisplays();
};
} // namespace OrvexEngine
