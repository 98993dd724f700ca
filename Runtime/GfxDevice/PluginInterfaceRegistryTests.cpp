/*
 * Checks the plug-in registry through its function table, the delivery of render events by a null
 * device, and the rule by which GISettings asks for a realtime environment. The registry and the
 * callback array are process-wide, so the tests register static objects, reset their counters and
 * unregister the callback they add.
 */
#include "Runtime/GfxDevice/GISettings.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

#include <gtest/gtest.h>

TEST(PluginInterfaceRegistry, LooksUpByAllFourWordsAndKeepsTheFirstRegistration)
{
    // The registry lives as long as the process: the registered objects must too, so that a
    // repeated run finds the same first registration.
    static int s_First = 0;
    static int s_Second = 0;
    PluginInterfaces& interfaces = GetPluginInterfaces();
    const PluginInterfaceGUID guid = {0x11, 0x22, 0x33, 0x44};
    interfaces.RegisterInterface(guid, &s_First);
    interfaces.RegisterInterface(guid, &s_Second);
    EXPECT_EQ(&s_First, interfaces.GetInterface(guid));
    // Differs from the registered identifier in the last word alone, so a comparison that skipped
    // d would find s_First here.
    EXPECT_EQ(nullptr, interfaces.GetInterface(PluginInterfaceGUID{0x11, 0x22, 0x33, 0x45}));

    // Ordered by b:a first: b decides regardless of a.
    EXPECT_TRUE((PluginInterfaceGUID{0xFFFFFFFF, 1, 0, 0} < PluginInterfaceGUID{0, 2, 0, 0}));
    // The b:a halves are equal, so d:c decides: 9 against 0x100000000, which shows that d
    // outweighs c.
    EXPECT_TRUE((PluginInterfaceGUID{5, 1, 9, 0} < PluginInterfaceGUID{5, 1, 0, 1}));
}

namespace PluginEventTestsDetail
{
int s_LastEvent = 0;
int s_Calls = 0;
void OnRenderEvent(int eventID)
{
    s_LastEvent = eventID;
    ++s_Calls;
}
}

TEST(PluginInterfaceRegistry, RenderEventsRunBetweenThePluginBrackets)
{
    using namespace PluginEventTestsDetail;
    s_LastEvent = 0;
    s_Calls = 0;
    GfxDeviceNull device;
    device.SetForceCullMode(2);
    GetNativePluginRenderEventCallbacks().Register(&OnRenderEvent);
    device.InsertPluginEvent(7);
    GetNativePluginRenderEventCallbacks().Unregister(&OnRenderEvent);
    EXPECT_EQ(7, s_LastEvent);
    EXPECT_EQ(1, s_Calls);
    EXPECT_EQ(-1, device.GetForceCullMode()); // the brackets reset the state
    // The callback is passed directly and runs although it is no longer registered.
    device.InsertPluginEventAndCallback(&OnRenderEvent, 9);
    EXPECT_EQ(9, s_LastEvent);
}

TEST(GISettings, RealtimeEnvironmentNeedsRealtimeLightmapsAndNoBakedAmbient)
{
    struct Case
    {
        bool realtime;
        UInt32 mode;
        bool baked;
        bool needs;
    };
    // With realtime lightmaps on, mode 0 needs the environment even with baked lightmaps, while
    // mode 1 needs it only without them.
    const Case cases[] = {
        {true, 0, true, true}, {false, 0, false, false}, {true, 1, true, false}, {true, 1, false, true}};
    for (const Case& c : cases)
    {
        GISettings settings;
        settings.enableRealtimeLightmaps = c.realtime;
        settings.environmentLightingMode = c.mode;
        settings.enableBakedLightmaps = c.baked;
        EXPECT_EQ(c.needs, settings.NeedsRealtimeEnvironment());
    }
    EXPECT_TRUE(GISettings().NeedsRealtimeEnvironment());
}
