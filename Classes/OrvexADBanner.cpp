/*
 * Loads banner and interstitial ads over https and places, shows and ends them for the game. Each
 * ad object owns one AdContentRequest at a time and registers itself in a shared list. A run-loop
 * observer calls PollAdRequests, which polls the listed objects; a finished load becomes a loaded
 * or failed callback, and most callbacks queue an event for the game. Showing or acting on an ad
 * may also pause the player. Script code gives up its references through the two internal calls
 * registered at the end.
 */
#include "Classes/OrvexADBanner.h"

#include "Classes/UI/ViewControllerListeners.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/ViewController.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace OrvexADBannerDetail
{
int s_StartedRequests = 0;
// These lists do not own their objects: constructors add the pointers and destructors take them
// out.
std::vector<OrvexADBanner*> s_Banners;
std::vector<OrvexInterstitialAd*> s_Interstitials;
bool s_TurnObserverAdded = false;

void WatchTurns()
{
    if (s_TurnObserverAdded)
        return;
    // The observer is added once and stays, so later turns may find both lists empty.
    s_TurnObserverAdded = true;
    RunLoop::Main().AddTurnObserver(&PollAdRequests);
}

// The ad address of the settings: empty when none is set or it is refused.
std::string AdContentAddress(std::string& error)
{
    // A setting that is not a string counts as unset.
    const std::optional<UserDefaults::Value> value = UserDefaults::Standard().ValueForKey("OrvexAdContentURL");
    std::string address = value && value->kind == UserDefaults::Value::kString ? value->text : std::string();
    if (address.empty())
    {
        error = "no ad address is set";
        return std::string();
    }
    if (address.rfind("https://", 0) != 0)
    {
        ErrorString(("Ads: the address \"" + address + "\" is not https; no ads are loaded.").c_str());
        error = "the ad address is not https";
        return std::string();
    }
    // The kind is appended after a slash of its own, so a setting ending in "ads/" gives
    // "ads/banner" and not "ads//banner". The loop cannot empty the string, as the colon of the
    // scheme stops it.
    while (address.back() == '/')
        address.pop_back();
    return address;
}
} // namespace OrvexADBannerDetail

// ----- the banner view -----

Point AdBannerView::SizeThatFits(const Point& parentSize) const
{
    // The medium rectangle has a fixed size; other types take the parent's full width.
    if (m_Type == kAdBannerMediumRectangle)
        return Point{300.0F, 250.0F};
    return Point{parentSize.x, 50.0F};
}

Point AdBannerView::GetCenter() const
{
    const Rect& frame = GetFrame();
    return Point{frame.x + frame.width / 2, frame.y + frame.height / 2};
}

void AdBannerView::SetCenter(const Point& center)
{
    // Moves the frame without resizing it, so a new size has to be set before the centre.
    Rect frame = GetFrame();
    frame.x = center.x - frame.width / 2;
    frame.y = center.y - frame.height / 2;
    SetFrame(frame);
}

// ----- content loads -----

AdContentRequest::AdContentRequest(const char* kind)
{
    const std::string address = OrvexADBannerDetail::AdContentAddress(m_Error);
    if (address.empty())
    {
        // Finished from the start with m_Error set and no request, which is why Poll tests m_Done
        // before it uses m_Request.
        m_Done = true;
        return;
    }
    ++OrvexADBannerDetail::s_StartedRequests;
    m_Request = WWW::Create((address + "/" + kind).c_str(), nullptr, -1, WWWHeaders());
}

AdContentRequest::~AdContentRequest()
{
    if (m_Request != nullptr)
        m_Request->Release();
}

// True once the load has ended, well or badly; an empty error text is what marks success. The
// result is fixed at the first true answer, and an empty reply counts as an error.
bool AdContentRequest::Poll()
{
    if (m_Done)
        return true;
    if (!m_Request->IsDone())
        return false;
    m_Done = true;
    if (const char* error = m_Request->GetError())
        m_Error = error;
    else if (m_Request->GetSize() == 0)
        m_Error = "the ad service sent no ad";
    return true;
}

int AdContentRequest::GetStartedCount()
{
    return OrvexADBannerDetail::s_StartedRequests;
}

// ----- the banner -----

struct OrvexADBanner::Listener
{
    ViewControllerListener listener;
};

OrvexADBanner::OrvexADBanner(View* parent, int layout, int type)
    : m_View(std::make_unique<AdBannerView>(type, parent != nullptr ? parent->GetBounds() : Rect())),
      m_BannerLayout(layout), m_Listener(std::make_unique<Listener>())
{
    // Hides the banner while the interface turns. Afterwards it is unhidden only if it is meant to
    // show, and laid out again for the new bounds.
    m_Listener->listener.interfaceWillChangeOrientation = [this](const Notification&) { m_View->SetHidden(true); };
    m_Listener->listener.interfaceDidChangeOrientation = [this](const Notification&) {
        if (m_ShowingBanner)
            m_View->SetHidden(false);
        LayoutBannerImpl();
    };
    AddViewControllerListener(m_Listener->listener);
    m_View->SetContentScaleFactor(Screen::Main().GetScale());
    m_View->SetFlexibleSize(true);
    // Attached before the layout, which takes its bounds from the superview.
    if (parent != nullptr)
        parent->AddSubview(m_View.get());
    LayoutBannerImpl();
    SetViewTouchProcessing(m_View.get(), 1);
    OrvexADBannerDetail::s_Banners.push_back(this);
    OrvexADBannerDetail::WatchTurns();
    // Comes last because it polls at once: with no usable address the load has already failed, and
    // the failure callback lays out the view from inside this constructor.
    LoadAd();
}

OrvexADBanner::~OrvexADBanner()
{
    auto& banners = OrvexADBannerDetail::s_Banners;
    banners.erase(std::remove(banners.begin(), banners.end(), this), banners.end());
    // The listener's callbacks capture this object, so it must be removed before the object goes.
    RemoveViewControllerListener(m_Listener->listener);
    ResetViewTouchProcessing(m_View.get());
    m_View->RemoveFromSuperview();
}

void OrvexADBanner::Release(OrvexADBanner* banner)
{
    if (banner != nullptr && --banner->m_References == 0)
        delete banner;
}

void OrvexADBanner::LayoutBanner(int layout)
{
    m_BannerLayout = layout;
    LayoutBannerImpl();
}

void OrvexADBanner::PositionForUserLayout(const Point& center)
{
    // Counts only where the layout asks for it: -1, or for a medium rectangle an axis whose two
    // bits are 3.
    m_UserLayoutCenter = center;
    LayoutBannerImpl();
}

void OrvexADBanner::ShowBanner(bool show)
{
    // Unhidden even when show is false; LayoutY then keeps the banner out of sight by placing it
    // below the parent.
    m_View->SetHidden(false);
    m_ShowingBanner = show;
    LayoutBannerImpl();
}

bool OrvexADBanner::BannerViewActionShouldBegin(bool willLeaveApplication)
{
    // An action inside the application pauses the player until BannerViewActionDidFinish. One that
    // leaves the application does not pause it here.
    if (!willLeaveApplication)
        SetPlayerPaused(true);
    return true;
}

void OrvexADBanner::BannerViewActionDidFinish()
{
    SetPlayerPaused(false);
    QueueBannerClicked();
}

void OrvexADBanner::BannerViewDidLoadAd()
{
    QueueBannerLoaded();
}

void OrvexADBanner::BannerViewDidFailToReceiveAd(const std::string& error)
{
    PrintConsole("ADBannerView error: %s\n", error.c_str());
    // Cleared before the layout, so that the layout moves the failed banner below the parent.
    m_ShowingBanner = false;
    QueueBannerFailed();
    LayoutBannerImpl();
}

void OrvexADBanner::LoadAd()
{
    m_Load = std::make_unique<AdContentRequest>("banner");
    Poll();
}

// True while a load is still running; false when there is none or it has just been reported.
bool OrvexADBanner::Poll()
{
    if (m_Load == nullptr)
        return false;
    if (!m_Load->Poll())
        return true;
    // Copied, because the reset below destroys the request that holds the text.
    const std::string error = m_Load->GetError();
    m_Load.reset();
    if (error.empty())
        BannerViewDidLoadAd();
    else
        BannerViewDidFailToReceiveAd(error);
    return false;
}

float OrvexADBanner::LayoutX(const Rect& parent) const
{
    const float width = parent.width;
    const float banner = m_View->GetFrame().width;
    const bool medium = m_View->GetType() == kAdBannerMediumRectangle;
    if (m_BannerLayout == -1)
        return medium ? m_UserLayoutCenter.x : width / 2;
    if (!medium)
        return width / 2;
    // Bits 2 and 3 choose the horizontal place and bits 0 and 1 the vertical one. Layout 9 (binary
    // 1001) gives 2 here, the centre, and 1 in LayoutY, the bottom edge.
    switch ((m_BannerLayout >> 2) & 3)
    {
        case 0: return banner / 2;
        case 1: return width - banner / 2;
        case 2: return width / 2;
        default: return m_UserLayoutCenter.x;
    }
}

float OrvexADBanner::LayoutY(const Rect& parent) const
{
    const float height = parent.height;
    const float banner = m_View->GetFrame().height;
    // In a parent 480 high, a banner of 50 gets its centre at 530 and its top edge at 505, clear
    // of the visible area.
    if (!m_ShowingBanner)
        return height + banner; // below the parent
    if (m_BannerLayout == -1)
        return m_UserLayoutCenter.y;
    // A banner that is not a medium rectangle looks at bit 0 only, so it goes to the top or the
    // bottom: layout 2 masks to 0 and means the top.
    const int mask = m_View->GetType() == kAdBannerMediumRectangle ? 3 : 1;
    switch (m_BannerLayout & mask)
    {
        case 0: return banner / 2;
        case 1: return height - banner / 2;
        case 2: return height / 2;
        default: return m_UserLayoutCenter.y;
    }
}

void OrvexADBanner::LayoutBannerImpl()
{
    View* parent = m_View->GetSuperview();
    // A missing parent counts as a zero-sized rectangle.
    const Rect bounds = parent != nullptr ? parent->GetBounds() : Rect();
    const Point size = m_View->SizeThatFits(Point{bounds.width, bounds.height});
    Rect frame = m_View->GetFrame();
    frame.width = size.x;
    frame.height = size.y;
    // The size goes in first, since LayoutX, LayoutY and SetCenter all read it back from the
    // frame.
    m_View->SetFrame(frame);
    m_View->SetCenter(Point{LayoutX(bounds), LayoutY(bounds)});
    if (parent != nullptr)
    {
        parent->SetNeedsLayout();
        parent->LayoutIfNeeded();
    }
}

// ----- the interstitial -----

struct OrvexInterstitialAd::Listener
{
    ViewControllerListener listener;
    bool added = false;
};

OrvexInterstitialAd::OrvexInterstitialAd(ViewController* presentController, bool autoReload)
    : m_PresentController(presentController), m_AutoReload(autoReload), m_Listener(std::make_unique<Listener>())
{
    // Only prepared here; Show adds the listener, unlike the banner, which listens from its
    // construction.
    m_Listener->listener.viewWillAppear = [this](const Notification&) { ViewWillAppear(); };
    m_Listener->listener.viewDidDisappear = [this](const Notification&) { ViewDidDisappear(); };
    OrvexADBannerDetail::s_Interstitials.push_back(this);
    OrvexADBannerDetail::WatchTurns();
    LoadAD();
}

OrvexInterstitialAd::~OrvexInterstitialAd()
{
    *m_Alive = false;
    auto& interstitials = OrvexADBannerDetail::s_Interstitials;
    interstitials.erase(std::remove(interstitials.begin(), interstitials.end(), this), interstitials.end());
    // The listener is still on if the object ends between Show and the next ViewWillAppear.
    if (m_Listener->added)
        RemoveViewControllerListener(m_Listener->listener);
    UnloadAD();
}

void OrvexInterstitialAd::Release(OrvexInterstitialAd* interstitial)
{
    if (interstitial != nullptr && --interstitial->m_References == 0)
        delete interstitial;
}

void OrvexInterstitialAd::LoadAD()
{
    m_Loaded = true;
    ++m_LoadCount;
    m_Load = std::make_unique<AdContentRequest>("interstitial");
    Poll();
}

void OrvexInterstitialAd::UnloadAD()
{
    m_Loaded = false;
    m_Load.reset();
}

// Loads again only with automatic reload on, while ReloadAD does so in either case.
void OrvexInterstitialAd::HandleReloadAD()
{
    UnloadAD();
    if (m_AutoReload)
        LoadAD();
}

void OrvexInterstitialAd::ReloadAD()
{
    UnloadAD();
    LoadAD();
}

void OrvexInterstitialAd::Show()
{
    // Added before the ad is presented, so the resulting view changes are heard. The flag stops a
    // second Show from adding it twice.
    if (!m_Listener->added)
    {
        AddViewControllerListener(m_Listener->listener);
        m_Listener->added = true;
    }
    m_DidShowAd = true;
    if (m_PresentController != nullptr)
    {
        // The full-screen ad: a controller of its own over the game's.
        static ViewController s_AdController;
        // The ad controller is static: interstitials share it, and it outlives each of them.
        m_PresentController->PresentViewController(&s_AdController, true);
    }
}

void OrvexInterstitialAd::ViewDidDisappear()
{
    SetPlayerPaused(true);
}

void OrvexInterstitialAd::ViewWillAppear()
{
    SetPlayerPaused(false);
    // The listener serves one showing and takes itself off when a view comes back; the next Show
    // adds it again.
    if (m_Listener->added)
    {
        RemoveViewControllerListener(m_Listener->listener);
        m_Listener->added = false;
    }
}

void OrvexInterstitialAd::InterstitialAdDidLoad()
{
    QueueInterstitialLoaded();
}

bool OrvexInterstitialAd::InterstitialAdActionShouldBegin(bool)
{
    QueueInterstitialViewed();
    return true;
}

void OrvexInterstitialAd::InterstitialAdActionDidFinish()
{
    // Only the first finish after a Show counts; a repeated one does nothing.
    if (!m_DidShowAd)
        return;
    m_DidShowAd = false;
    // The reload waits for the run loop, so the ad is not unloaded inside its own callback. By
    // then the object may be gone, and the task checks this flag before it touches any member.
    std::weak_ptr<bool> alive = m_Alive;
    RunLoop::Main().Perform([this, alive] {
        if (auto still = alive.lock(); still && *still)
            HandleReloadAD();
    });
}

void OrvexInterstitialAd::InterstitialAdDidUnload()
{
    HandleReloadAD();
}

void OrvexInterstitialAd::InterstitialAdDidFail(const std::string& error)
{
    PrintConsole("ADInterstitialAd error: %s\n", error.c_str());
    // A failed load is tried again even with automatic reload off.
    ReloadAD();
}

bool OrvexInterstitialAd::Poll()
{
    if (m_Load == nullptr)
        return false;
    if (!m_Load->Poll())
        return true;
    const std::string error = m_Load->GetError();
    const bool unconfigured = m_Load->IsUnconfigured();
    // Cleared before the callbacks, because InterstitialAdDidFail puts a new request in m_Load
    // that a later reset would throw away.
    m_Load.reset();
    if (error.empty())
        InterstitialAdDidLoad();
    else if (!unconfigured)
        InterstitialAdDidFail(error);
    else
        PrintConsole("ADInterstitialAd error: %s\n", error.c_str()); // reloading would fail the same way
    return false;
}

void PollAdRequests()
{
    using namespace OrvexADBannerDetail;
    // Copies: a poll may create or end ad objects.
    const std::vector<OrvexADBanner*> banners = s_Banners;
    for (OrvexADBanner* banner : banners)
    {
        // An earlier poll may have deleted this banner, so the pointer is looked up in the live
        // list before it is used.
        if (std::find(s_Banners.begin(), s_Banners.end(), banner) != s_Banners.end())
            banner->Poll();
    }
    // Copied only after the banners are polled, so interstitials created or ended by then are
    // accounted for.
    const std::vector<OrvexInterstitialAd*> interstitials = s_Interstitials;
    for (OrvexInterstitialAd* interstitial : interstitials)
    {
        if (std::find(s_Interstitials.begin(), s_Interstitials.end(), interstitial) != s_Interstitials.end())
            interstitial->Poll();
    }
}

namespace OrvexADBannerDetail
{
void Native_DestroyBanner(Kestro::IntPtr banner)
{
    // Drops one reference; the banner is deleted only when none is left.
    OrvexADBanner::Release(static_cast<OrvexADBanner*>(banner.m_Value));
}

void Native_DestroyInterstitial(Kestro::IntPtr interstitial)
{
    if (interstitial.m_Value != nullptr)
        OrvexInterstitialAd::Release(static_cast<OrvexInterstitialAd*>(interstitial.m_Value));
}
} // namespace OrvexADBannerDetail

void RegisterAdBridge()
{
    Kestro::RegisterInternalCall("OrvexEngine.iOS.ADBannerView::Native_DestroyBanner",
                                 &OrvexADBannerDetail::Native_DestroyBanner);
    Kestro::RegisterInternalCall("OrvexEngine.iOS.ADInterstitialAd::Native_DestroyInterstitial",
                                 &OrvexADBannerDetail::Native_DestroyInterstitial);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterAdBridge);
