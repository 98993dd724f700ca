/*
 * Follows the static display list through its states in one test: the placeholder, a list of three
 * handles, the callback, and an empty list that raises. The order matters, since every step
 * changes the same static fields.
 */
#include "Scripts/Engine/Core/Displays.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace DisplaysTests
{
// Initialising this constant registers the test environment before the tests run.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

TEST(ScriptDisplays, DisplaysFollowTheEnginesList)
{
    using OrvexEngine::Display;
    ASSERT_NE(nullptr, Display::get_main());
    EXPECT_EQ(Display::get_main(), Display::get_displays().GetAt(0));

    Kestro::ArrayRef<Kestro::IntPtr> handles = Kestro::ArrayRef<Kestro::IntPtr>::New(3);
    // The handles are made-up addresses 0x100 to 0x102, which are compared and not dereferenced
    // here.
    for (std::int32_t i = 0; i < 3; ++i)
        handles.SetAt(i, Kestro::IntPtr{reinterpret_cast<void*>(std::intptr_t(0x100 + i))});
    Display::RecreateDisplayList(handles);
    ASSERT_EQ(3, Display::get_displays().Length());
    EXPECT_EQ(reinterpret_cast<void*>(0x100), Display::get_main()->m_NativeDisplay.m_Value);
    EXPECT_EQ(reinterpret_cast<void*>(0x102), Display::get_displays().GetAt(2)->m_NativeDisplay.m_Value);

    int updates = 0;
    // Fired with no callback set, this adds nothing, so the count below is 1 and not 2.
    Display::FireDisplaysUpdated();
    Display::set_onDisplaysUpdated(Kestro::DelegateRef<void()>::New([&updates] { ++updates; }));
    Display::FireDisplaysUpdated();
    EXPECT_EQ(1, updates);
    // The callback refers to the local counter, so it is removed from the static field before the
    // counter goes out of scope.
    Display::set_onDisplaysUpdated(nullptr);

    // An empty list is stored, then raises.
    Kestro::Exception* raised =
        Kestro::CatchExceptions([] { Display::RecreateDisplayList(Kestro::ArrayRef<Kestro::IntPtr>::New(0)); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(std::string("IndexOutOfRangeException"), raised->GetClass()->GetName());
    EXPECT_EQ(0, Display::get_displays().Length());
}

} // namespace DisplaysTests
