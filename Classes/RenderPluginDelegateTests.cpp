/*
 * Checks how the array delegate filters and forwards calls, and that destroyed delegates stop
 * receiving notifications. Two small delegates append a line to one shared log for each call they
 * receive, and the test compares that log with the exact expected sequence. The log is global, so
 * it is cleared before each phase.
 */
#include "Classes/RenderPluginDelegate.h"

#include "Classes/DisplayManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RenderPluginDelegateTests
{
std::vector<std::string> s_Calls;

// Implements the frame's resolve only.
class FrameCounter : public RenderDelegate
{
public:
    // Leaves out kMainDisplayInited, so the array must skip this delegate when it hands out the
    // surface.
    unsigned GetImplementedCalls() const override { return kFrameResolved; }
    void OnFrameResolved() override { s_Calls.push_back("counter: frame resolved"); }
};

// A plug-in delegate that follows becoming active and termination.
class Plugin : public RenderPluginDelegate
{
public:
    unsigned GetImplementedCalls() const override
    {
        // Keeps the base class's bit: without kMainDisplayInited the array would not pass the
        // surface on, and the plug-in would never register for notifications.
        return RenderPluginDelegate::GetImplementedCalls() | kDidBecomeActive | kWillTerminate |
               kAfterMainDisplaySurfaceRecreate;
    }
    void MainDisplayInited(OrvexDisplaySurfaceBase* surface) override
    {
        s_Calls.push_back("plugin: inited");
        // The base call stores the surface and registers the observers the later posts depend on.
        RenderPluginDelegate::MainDisplayInited(surface);
    }
    void OnAfterMainDisplaySurfaceRecreate() override { s_Calls.push_back("plugin: recreated"); }
    void DidBecomeActive(const Notification&) override { s_Calls.push_back("plugin: active"); }
    void WillTerminate(const Notification&) override { s_Calls.push_back("plugin: terminate"); }
};

TEST(RenderPluginDelegate, TheArrayHandsEachCallToTheDelegatesThatImplementIt)
{
    s_Calls.clear();
    OrvexDisplaySurfaceBase* surface = reinterpret_cast<OrvexDisplaySurfaceBase*>(&s_Calls);
    auto plugin = std::make_shared<Plugin>();
    {
        RenderPluginArrayDelegate array;
        array.delegateArray = {std::make_shared<FrameCounter>(), plugin};
        array.MainDisplayInited(surface);
        EXPECT_EQ(surface, array.mainDisplaySurface);
        EXPECT_EQ(surface, plugin->mainDisplaySurface);
        // Neither delegate has this call in its mask, so the expected list holds no entry for it.
        array.OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams());
        array.OnAfterMainDisplaySurfaceRecreate();
        array.OnFrameResolved();

        // The plug-in follows the application itself and through the array: twice each.
        NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification);
        // The array follows this notification but the plug-in does not implement it, so nothing is
        // logged.
        NotificationCenter::Default().Post(kApplicationWillResignActiveNotification);
        NotificationCenter::Default().Post(kApplicationWillTerminateNotification);
        const std::vector<std::string> expected = {
            "plugin: inited", "plugin: recreated", "counter: frame resolved", "plugin: active",
            "plugin: active", "plugin: terminate", "plugin: terminate",
        };
        EXPECT_EQ(expected, s_Calls);
    }
    // A delegate that is gone hears nothing more.
    s_Calls.clear();
    NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification);
    // The array was destroyed with its scope, which leaves the plug-in's own observer: one entry
    // where there were two.
    EXPECT_EQ(std::vector<std::string>{"plugin: active"}, s_Calls);
    // The array's copy of the pointer is already gone, so this releases the last owner and runs
    // the destructor that removes the observers.
    plugin.reset();
    s_Calls.clear();
    NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(s_Calls.empty());
}
} // namespace RenderPluginDelegateTests
