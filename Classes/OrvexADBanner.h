#pragma once
// The platform's banner and full-screen ads as the shell shows them. OrvexADBanner places a banner
// view over the game view by a layout code and reports loads, failures and clicks; OrvexInterstitialAd
// loads full-screen ads, shows them from a view controller, pauses the player while one covers the
// game and reloads. Their events reach scripts through the deferred notifications at the next frame
// (QueueBannerLoaded, ...).
//
// Ad content comes only from the address in the user default "OrvexAdContentURL" (https; empty or
// absent: no ads, and no connection is ever opened; another scheme is refused with one log line).
// A load asks "<address>/banner" or "<address>/interstitial" with a web request (certificates
// verified) and polls it at each turn of the main run loop (or PollAdRequests). Main thread.
//
// Layout code: -1 manual; otherwise bits 0-1 vertical (0 top, 1 bottom, 2 centre, 3 manual) and
// bits 2-3 horizontal (0 left, 1 right, 2 centre, 3 manual). The horizontal bits and the vertical
// values 2 and 3 apply to the medium rectangle (type 1) only; the standard banner (type 0) is centred
// horizontally and uses bit 0 alone.

#include "Platform/UIKit/View.h"

#include <memory>
#include <string>

class ViewController;
class WWW;

enum AdBannerType
{
    kAdBannerStandard = 0,
    kAdBannerMediumRectangle = 1,
};

// The platform's banner view: the sizes it fits, whether it is hidden.
class AdBannerView : public View
{
public:
    AdBannerView(int type, const Rect& frame) : View(frame), m_Type(type) {}
    int GetType() const { return m_Type; }
    // A standard banner is as wide as its parent and 50 high; a medium rectangle is 300 x 250.
    Point SizeThatFits(const Point& parentSize) const;
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    Point GetCenter() const;
    void SetCenter(const Point& center);

private:
    int m_Type;
    bool m_Hidden = false;
};

// One ad content load: answers when it is done, with the error text (empty on success).
class AdContentRequest
{
public:
    explicit AdContentRequest(const char* kind);
    ~AdContentRequest();
    bool Poll();
    const std::string& GetError() const { return m_Error; }
    // True when the settings name no usable address: nothing was asked of any service.
    bool IsUnconfigured() const { return m_Request == nullptr; }
    // How many requests went to the network in the process (tests).
    static int GetStartedCount();

private:
    WWW* m_Request = nullptr;
    bool m_Done = false;
    std::string m_Error;
};

class OrvexADBanner
{
public:
    OrvexADBanner(View* parent, int layout, int type = kAdBannerStandard);
    ~OrvexADBanner();
    OrvexADBanner(const OrvexADBanner&) = delete;
    OrvexADBanner& operator=(const OrvexADBanner&) = delete;

    AdBannerView* GetView() const { return m_View.get(); }
    bool IsAdVisible() const { return m_ShowingBanner; }
    void LayoutBanner(int layout);
    void PositionForUserLayout(const Point& center);
    void ShowBanner(bool show);

    // The view's delegate messages.
    bool BannerViewActionShouldBegin(bool willLeaveApplication);
    void BannerViewActionDidFinish();
    void BannerViewDidLoadAd();
    void BannerViewDidFailToReceiveAd(const std::string& error);

    // Asks for an ad (done at creation and after each failure once the content answers).
    void LoadAd();
    // Polls the running content load; answers whether one is still running.
    bool Poll();

    // The retained reference a script object holds (the release of a null one is ignored).
    void Retain() { ++m_References; }
    static void Release(OrvexADBanner* banner);

private:
    void LayoutBannerImpl();
    float LayoutX(const Rect& parent) const;
    float LayoutY(const Rect& parent) const;

    std::unique_ptr<AdBannerView> m_View;
    bool m_ShowingBanner = false;
    int m_BannerLayout = 0;
    Point m_UserLayoutCenter;
    std::unique_ptr<AdContentRequest> m_Load;
    int m_References = 1;
    struct Listener;
    std::unique_ptr<Listener> m_Listener;
};

class OrvexInterstitialAd
{
public:
    OrvexInterstitialAd(ViewController* presentController, bool autoReload);
    ~OrvexInterstitialAd();
    OrvexInterstitialAd(const OrvexInterstitialAd&) = delete;
    OrvexInterstitialAd& operator=(const OrvexInterstitialAd&) = delete;

    void ReloadAD();
    void Show();
    // Whether an interstitial is loaded (made and not yet unloaded), and how many were made.
    bool IsLoaded() const { return m_Loaded; }
    int GetLoadCount() const { return m_LoadCount; }

    // The interstitial's delegate messages.
    void InterstitialAdDidLoad();
    bool InterstitialAdActionShouldBegin(bool willLeaveApplication);
    void InterstitialAdActionDidFinish();
    void InterstitialAdDidUnload();
    void InterstitialAdDidFail(const std::string& error);
    // The view notifications it follows while shown.
    void ViewWillAppear();
    void ViewDidDisappear();

    bool Poll();

    void Retain() { ++m_References; }
    static void Release(OrvexInterstitialAd* interstitial);

private:
    void LoadAD();
    void UnloadAD();
    void HandleReloadAD();

    ViewController* m_PresentController;
    bool m_AutoReload;
    bool m_DidShowAd = false;
    bool m_Loaded = false;
    int m_LoadCount = 0;
    std::unique_ptr<AdContentRequest> m_Load;
    int m_References = 1;
    struct Listener;
    std::unique_ptr<Listener> m_Listener;
    // Work posted to the main loop checks that the object still lives.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// Runs every ad object's content poll (the main run loop does at each turn).
void PollAdRequests();

// Registers the ad scripts' internal calls (the releases).
void RegisterAdBridge();
