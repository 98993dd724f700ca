#pragma once
// The advertising kit's bridge on the script side: banner views, ad requests and their builder,
// each a handle of the kit reached through the kit plugin's internal calls
// ("AdKitBridge.Externs::..."). A view's events arrive from the kit on the main thread and go to
// the handlers added to it, in the order they were added.
//   BannerView* view = BannerView::New(Text("placement"), AdSize::FullWidth, AdPosition::Bottom);
//   view->add_AdLoaded(AdHandler::Bind<&Banner::OnLoaded>(banner));
//   view->LoadAd(AdRequestBuilder::New()->AddTestDevice(Text("device"))->Build());
//   view->Show();

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Platform/Kestro/Object.h"
#include "Platform/Kestro/String.h"

#include <cstdint>

namespace AdKitBridge
{
constexpr const char kBridgeNamespace[] = "AdKitBridge";

enum class AdSize : std::int32_t
{
    Standard = 0,
    // As wide as the screen.
    FullWidth = 1,
};

enum class AdPosition : std::int32_t
{
    Top = 0,
    Bottom = 1,
};

struct AdEventArgs : Kestro::Object
{
    static AdEventArgs* New();
};

// The arguments of a failure: the kit's message.
struct AdFailedToLoadEventArgs : AdEventArgs
{
    Kestro::String* m_Message;

    static AdFailedToLoadEventArgs* New(Kestro::String* message);
    Kestro::String* get_Message() { return m_Message; }
};

// A handler of a view's events: the view and the event's arguments.
typedef Kestro::DelegateRef<void(Kestro::Object*, AdEventArgs*)> AdHandler;

struct AdRequest : Kestro::Object
{
    std::int32_t m_Handle;
};

struct AdRequestBuilder : Kestro::Object
{
    std::int32_t m_Handle;

    static AdRequestBuilder* New();
    AdRequestBuilder* AddTestDevice(Kestro::String* device);
    AdRequest* Build();
};

struct BannerView : Kestro::Object
{
    std::int32_t m_Handle;
    Kestro::ListRef<AdHandler> m_AdLoaded;
    Kestro::ListRef<AdHandler> m_AdFailedToLoad;
    Kestro::ListRef<AdHandler> m_AdClosed;
    Kestro::ListRef<AdHandler> m_AdLeavingApplication;

    // Every view made, for the events the kit sends by view number.
    static Kestro::ListRef<BannerView*> s_Views;

    static BannerView* New(Kestro::String* placement, AdSize size, AdPosition position);
    void add_AdLoaded(AdHandler handler);
    void add_AdFailedToLoad(AdHandler handler);
    void add_AdClosed(AdHandler handler);
    void add_AdLeavingApplication(AdHandler handler);
    void LoadAd(AdRequest* request);
    void Show();

    // The kit's event sink.
    static void DeliverEvent(std::int32_t view, std::int32_t event, const char* message);
};
} // namespace AdKitBridge
