/*
 * Puts the kit's integer handles behind script objects: each method looks up one named internal
 * call, kept in a function static, and passes its object's m_Handle to it. Traffic the other way
 * enters through a single native callback, BannerView::DeliverEvent, which finds the view by its
 * number in s_Views and runs the handlers listed for that event. BannerView::New therefore has to
 * install the callback and fill in the view before the view joins s_Views. The KESTRO_CLASS blocks
 * at the end give the runtime the names of these classes, their fields and their methods.
 */
#include "Scripts/App/AdKitBridge.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/App/MainUIBehaviour.h"

namespace AdKitBridge
{
namespace
{
// The kit's event numbers.
constexpr std::int32_t kLoaded = 0;
constexpr std::int32_t kFailedToLoad = 1;
constexpr std::int32_t kClosed = 2;
constexpr std::int32_t kLeavingApplication = 3;

typedef void (*EventSinkFunction)(std::int32_t, std::int32_t, const char*);

// Called for every new view but registers once, since one sink serves all views. The flag is set
// after the call, so a call that does not return normally leaves it false and the next view tries
// again.
void InstallEventSink()
{
    static Kestro::InternalCall<void(void*)> s_Call("AdKitBridge.Externs::SetEventSink(System.IntPtr)");
    static bool s_Installed = false;
    if (s_Installed)
        return;
    // Assigning to the typed pointer makes the compiler check DeliverEvent's signature; the cast
    // to void* below would accept any function.
    EventSinkFunction sink = &BannerView::DeliverEvent;
    s_Call(reinterpret_cast<void*>(sink));
    s_Installed = true;
}

// Leaves null handlers out, which is why DeliverEvent can call every entry of a list without
// testing it.
void AddHandler(Kestro::ListRef<AdHandler>& handlers, AdHandler handler)
{
    if (handler)
        handlers.Add(handler);
}
} // namespace

// Null until the first BannerView::New. Nothing here takes a view out, so indexes stay valid in
// DeliverEvent even when a handler makes another view.
Kestro::ListRef<BannerView*> BannerView::s_Views;

AdEventArgs* AdEventArgs::New()
{
    return static_cast<AdEventArgs*>(Kestro::Object::New(Kestro::ClassOf<AdEventArgs*>()));
}

AdFailedToLoadEventArgs* AdFailedToLoadEventArgs::New(Kestro::String* message)
{
    auto* args =
        static_cast<AdFailedToLoadEventArgs*>(Kestro::Object::New(Kestro::ClassOf<AdFailedToLoadEventArgs*>()));
    args->m_Message = message;
    return args;
}

AdRequestBuilder* AdRequestBuilder::New()
{
    static Kestro::InternalCall<std::int32_t()> s_Call("AdKitBridge.Externs::CreateRequestBuilder()");
    auto* builder = static_cast<AdRequestBuilder*>(Kestro::Object::New(Kestro::ClassOf<AdRequestBuilder*>()));
    builder->m_Handle = s_Call();
    return builder;
}

// Changes the kit's builder behind m_Handle and returns the same object, so calls can be chained
// up to Build.
AdRequestBuilder* AdRequestBuilder::AddTestDevice(Kestro::String* device)
{
    static Kestro::InternalCall<void(std::int32_t, Kestro::String*)> s_Call(
        "AdKitBridge.Externs::AddTestDevice(System.Int32,System.String)");
    s_Call(m_Handle, device);
    return this;
}

// The request gets a number of its own from the kit; the builder keeps its m_Handle.
AdRequest* AdRequestBuilder::Build()
{
    static Kestro::InternalCall<std::int32_t(std::int32_t)> s_Call("AdKitBridge.Externs::BuildRequest(System.Int32)");
    auto* request = static_cast<AdRequest*>(Kestro::Object::New(Kestro::ClassOf<AdRequest*>()));
    request->m_Handle = s_Call(m_Handle);
    return request;
}

BannerView* BannerView::New(Kestro::String* placement, AdSize size, AdPosition position)
{
    static Kestro::InternalCall<std::int32_t(Kestro::String*, std::int32_t, std::int32_t)> s_Call(
        "AdKitBridge.Externs::CreateBannerView(System.String,System.Int32,System.Int32)");
    // The sink goes in before the kit creates the view, so there is no moment when a view exists
    // with nowhere to report.
    InstallEventSink();
    auto* view = static_cast<BannerView*>(Kestro::Object::New(Kestro::ClassOf<BannerView*>()));
    // All four lists must exist before the view joins s_Views: DeliverEvent asks the chosen list
    // for its count without a null test.
    view->m_AdLoaded = Kestro::ListRef<AdHandler>::New();
    view->m_AdFailedToLoad = Kestro::ListRef<AdHandler>::New();
    view->m_AdClosed = Kestro::ListRef<AdHandler>::New();
    view->m_AdLeavingApplication = Kestro::ListRef<AdHandler>::New();
    // The enums cross as their numbers: FullWidth at the Bottom is sent as 1 and 1.
    view->m_Handle = s_Call(placement, static_cast<std::int32_t>(size), static_cast<std::int32_t>(position));
    if (!s_Views)
        s_Views = Kestro::ListRef<BannerView*>::New();
    // Added last, once m_Handle is set, because DeliverEvent matches on it. An event sent from
    // inside the create call would still find no view.
    s_Views.Add(view);
    return view;
}

namespace
{
void SubscribeToKit(std::int32_t view, std::int32_t event)
{
    static Kestro::InternalCall<bool(std::int32_t, std::int32_t)> s_Call(
        "AdKitBridge.Externs::Subscribe(System.Int32,System.Int32)");
    s_Call(view, event);
}
} // namespace

// The handler is listed before the kit is told, so an event sent during the subscription already
// reaches it. Each add subscribes again, even when the handler was null and not listed. The three
// methods below work the same way.
void BannerView::add_AdLoaded(AdHandler handler)
{
    AddHandler(m_AdLoaded, handler);
    SubscribeToKit(m_Handle, kLoaded);
}

void BannerView::add_AdFailedToLoad(AdHandler handler)
{
    AddHandler(m_AdFailedToLoad, handler);
    SubscribeToKit(m_Handle, kFailedToLoad);
}

void BannerView::add_AdClosed(AdHandler handler)
{
    AddHandler(m_AdClosed, handler);
    SubscribeToKit(m_Handle, kClosed);
}

void BannerView::add_AdLeavingApplication(AdHandler handler)
{
    AddHandler(m_AdLeavingApplication, handler);
    SubscribeToKit(m_Handle, kLeavingApplication);
}

void BannerView::LoadAd(AdRequest* request)
{
    static Kestro::InternalCall<bool(std::int32_t, std::int32_t)> s_Call(
        "AdKitBridge.Externs::LoadRequest(System.Int32,System.Int32)");
    // A null request is sent to the kit as handle 0.
    s_Call(m_Handle, request != nullptr ? request->m_Handle : 0);
}

void BannerView::Show()
{
    static Kestro::InternalCall<bool(std::int32_t)> s_Call("AdKitBridge.Externs::ShowBannerView(System.Int32)");
    s_Call(m_Handle);
}

// Maps the kit's view number back to the script object, picks the list and arguments for the
// event, and calls the handlers in list order. For example, (7, 1, null) finds the view whose
// m_Handle is 7, takes m_AdFailedToLoad and passes a failure object with an empty message. A
// number that no view has is ignored.
void BannerView::DeliverEvent(std::int32_t handle, std::int32_t event, const char* message)
{
    // s_Views is tested because it is null until a view is made, and the count is read again on
    // each turn because a handler may add views.
    for (std::int32_t i = 0; s_Views && i < s_Views.Count(); ++i)
    {
        BannerView* view = s_Views.GetAt(i);
        if (view->m_Handle != handle)
            continue;
        Kestro::ListRef<AdHandler> handlers = event == kLoaded         ? view->m_AdLoaded
                                              : event == kFailedToLoad ? view->m_AdFailedToLoad
                                              : event == kClosed       ? view->m_AdClosed
                                                                       : view->m_AdLeavingApplication;
        // One arguments object is shared by all handlers of the event. Handlers see it as
        // AdEventArgs, so a failure handler must cast it to read the message.
        AdEventArgs* args = event == kFailedToLoad
                                ? AdFailedToLoadEventArgs::New(Kestro::String::New(message != nullptr ? message : ""))
                                : AdEventArgs::New();
        for (std::int32_t h = 0; h < handlers.Count(); ++h)
            handlers.GetAt(h)(view, args);
    }
}
} // namespace AdKitBridge

// Has no members to list, but AdFailedToLoadEventArgs below names this class as its parent.
KESTRO_CLASS(AdKitBridge::AdEventArgs, Kestro::Object, OrvexApp::kAppImage, AdKitBridge::kBridgeNamespace,
             "AdEventArgs")
{
}

KESTRO_CLASS(AdKitBridge::AdFailedToLoadEventArgs, AdKitBridge::AdEventArgs, OrvexApp::kAppImage,
             AdKitBridge::kBridgeNamespace, "AdFailedToLoadEventArgs")
{
    using AdKitBridge::AdFailedToLoadEventArgs;
    c.Field("m_Message", &AdFailedToLoadEventArgs::m_Message, Kestro::kFieldPrivate);
    c.Method<&AdFailedToLoadEventArgs::get_Message>("get_Message");
}

KESTRO_CLASS(AdKitBridge::AdRequest, Kestro::Object, OrvexApp::kAppImage, AdKitBridge::kBridgeNamespace, "AdRequest")
{
    c.Field("m_Handle", &AdKitBridge::AdRequest::m_Handle, Kestro::kFieldPrivate);
}

KESTRO_CLASS(AdKitBridge::AdRequestBuilder, Kestro::Object, OrvexApp::kAppImage, AdKitBridge::kBridgeNamespace,
             "AdRequestBuilder")
{
    using AdKitBridge::AdRequestBuilder;
    c.Field("m_Handle", &AdRequestBuilder::m_Handle, Kestro::kFieldPrivate);
    c.Method<&AdRequestBuilder::AddTestDevice>("AddTestDevice");
    c.Method<&AdRequestBuilder::Build>("Build");
}

KESTRO_CLASS(AdKitBridge::BannerView, Kestro::Object, OrvexApp::kAppImage, AdKitBridge::kBridgeNamespace, "BannerView")
{
    using AdKitBridge::BannerView;
    c.Field("m_Handle", &BannerView::m_Handle, Kestro::kFieldPrivate);
    c.Field("m_AdLoaded", &BannerView::m_AdLoaded, Kestro::kFieldPrivate);
    c.Field("m_AdFailedToLoad", &BannerView::m_AdFailedToLoad, Kestro::kFieldPrivate);
    c.Field("m_AdClosed", &BannerView::m_AdClosed, Kestro::kFieldPrivate);
    c.Field("m_AdLeavingApplication", &BannerView::m_AdLeavingApplication, Kestro::kFieldPrivate);
    // Registered as a static, since the list belongs to the class and not to one view. The static
    // functions New and DeliverEvent are not among the methods listed below.
    c.StaticField("s_Views", &BannerView::s_Views, Kestro::kFieldPrivate);
    c.Method<&BannerView::add_AdLoaded>("add_AdLoaded");
    c.Method<&BannerView::add_AdFailedToLoad>("add_AdFailedToLoad");
    c.Method<&BannerView::add_AdClosed>("add_AdClosed");
    c.Method<&BannerView::add_AdLeavingApplication>("add_AdLeavingApplication");
    c.Method<&BannerView::LoadAd>("LoadAd");
    c.Method<&BannerView::Show>("Show");
}
