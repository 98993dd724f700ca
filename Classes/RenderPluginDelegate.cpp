/*
 * Connects render delegates to the application's notifications and fans calls out to a list of
 * them. Nothing is observed until MainDisplayInited runs; it walks a table and registers one
 * observer for each notification whose call the delegate says it implements. The array delegate
 * registers itself the same way, then passes what it receives to its list through ForEach, which
 * asks each delegate's own mask first. Observers hold a plain pointer to the delegate, so the
 * destructor has to remove them.
 */
#include "Classes/RenderPluginDelegate.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/Application.h"

namespace RenderPluginDelegateDetail
{
// Ties a bit of the implemented-calls mask to the notification that triggers it and the handler to
// run. The handlers are virtual, so a call through the member pointer reaches the subclass's
// override.
struct ApplicationListener
{
    RenderDelegate::Call call;
    const char* notification;
    void (RenderDelegate::*handler)(const Notification&);
};

const ApplicationListener kApplicationListeners[] = {
    {RenderDelegate::kDidFinishLaunching, kApplicationDidFinishLaunchingNotification,
     &RenderDelegate::DidFinishLaunching},
    {RenderDelegate::kDidBecomeActive, kApplicationDidBecomeActiveNotification, &RenderDelegate::DidBecomeActive},
    {RenderDelegate::kWillResignActive, kApplicationWillResignActiveNotification, &RenderDelegate::WillResignActive},
    {RenderDelegate::kDidEnterBackground, kApplicationDidEnterBackgroundNotification,
     &RenderDelegate::DidEnterBackground},
    {RenderDelegate::kWillEnterForeground, kApplicationWillEnterForegroundNotification,
     &RenderDelegate::WillEnterForeground},
    {RenderDelegate::kWillTerminate, kApplicationWillTerminateNotification, &RenderDelegate::WillTerminate},
};
} // namespace RenderPluginDelegateDetail

RenderPluginDelegate::~RenderPluginDelegate()
{
    // The registered lambdas capture this without owning it; one left behind would call into a
    // destroyed object.
    NotificationCenter::Default().RemoveObserver(this);
}

void RenderPluginDelegate::MainDisplayInited(OrvexDisplaySurfaceBase* surface)
{
    using namespace RenderPluginDelegateDetail;
    mainDisplaySurface = surface;
    NotificationCenter& center = NotificationCenter::Default();
    for (const ApplicationListener& listener : kApplicationListeners)
    {
        // The mask is read here, at registration: a call added to it later is not followed until
        // MainDisplayInited runs again.
        if (!Implements(listener.call))
            continue;
        // A second start does not follow the notifications twice.
        center.RemoveObserver(this, listener.notification);
        auto handler = listener.handler;
        center.AddObserver(this, listener.notification,
                           [this, handler](const Notification& notification) { (this->*handler)(notification); });
    }
}

unsigned RenderPluginArrayDelegate::GetImplementedCalls() const
{
    // Without kDidFinishLaunching the base class registers no observer for it, and this class has
    // no override that would forward it.
    return kMainDisplayInited | kBeforeMainDisplaySurfaceRecreate | kAfterMainDisplaySurfaceRecreate | kFrameResolved |
           kDidBecomeActive | kWillResignActive | kDidEnterBackground | kWillEnterForeground | kWillTerminate;
}

template<typename Forward>
void RenderPluginArrayDelegate::ForEach(Call call, Forward forward)
{
    // A copy: a delegate may change the list while it is called.
    const std::vector<std::shared_ptr<RenderDelegate>> delegates = delegateArray;
    // The copied pointers also keep each delegate alive for the loop: one removed meanwhile still
    // gets this call, and one added waits for the next.
    for (const std::shared_ptr<RenderDelegate>& delegate : delegates)
    {
        // Empty entries in the list are allowed and skipped.
        if (delegate != nullptr && delegate->Implements(call))
            forward(*delegate);
    }
}

void RenderPluginArrayDelegate::MainDisplayInited(OrvexDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::MainDisplayInited(surface);
    // Reaches the delegates listed at this moment; one added afterwards gets no surface from the
    // array until this runs again.
    ForEach(kMainDisplayInited, [surface](RenderDelegate& d) { d.MainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& params)
{
    ForEach(kBeforeMainDisplaySurfaceRecreate,
            [&params](RenderDelegate& d) { d.OnBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    ForEach(kAfterMainDisplaySurfaceRecreate, [](RenderDelegate& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    ForEach(kFrameResolved, [](RenderDelegate& d) { d.OnFrameResolved(); });
}

void RenderPluginArrayDelegate::DidBecomeActive(const Notification& n)
{
    // A listed delegate that registered itself in its own MainDisplayInited gets the notification
    // here as well as directly, so its handler must tolerate both calls.
    ForEach(kDidBecomeActive, [&n](RenderDelegate& d) { d.DidBecomeActive(n); });
}

void RenderPluginArrayDelegate::WillResignActive(const Notification& n)
{
    ForEach(kWillResignActive, [&n](RenderDelegate& d) { d.WillResignActive(n); });
}

void RenderPluginArrayDelegate::DidEnterBackground(const Notification& n)
{
    ForEach(kDidEnterBackground, [&n](RenderDelegate& d) { d.DidEnterBackground(n); });
}

void RenderPluginArrayDelegate::WillEnterForeground(const Notification& n)
{
    ForEach(kWillEnterForeground, [&n](RenderDelegate& d) { d.WillEnterForeground(n); });
}

void RenderPluginArrayDelegate::WillTerminate(const Notification& n)
{
    ForEach(kWillTerminate, [&n](RenderDelegate& d) { d.WillTerminate(n); });
}
