#pragma once
// The script side of the platform's banner and full-screen ads: class-wide events that the engine
// raises through the static entry points (called by name from the player loop, once per frame and
// kind however often the platform reported it), and the release of a native ad object when a script
// object is finalised.
//   ADBannerView::add_BannerLoaded(Kestro::DelegateRef<void()>::New([] { ... }));

#include "Platform/Kestro/Delegate.h"

namespace OrvexEngine::iOS
{
typedef Kestro::DelegateRef<void()> AdEventHandler;

struct ADBannerView : Kestro::Object
{
    Kestro::IntPtr m_NativeBanner;

    static AdEventHandler s_BannerClicked;
    static AdEventHandler s_BannerLoaded;
    static AdEventHandler s_BannerLoadFailed;

    void Finalize();

    static void add_BannerClicked(AdEventHandler handler);
    static void remove_BannerClicked(AdEventHandler handler);
    static void add_BannerLoaded(AdEventHandler handler);
    static void remove_BannerLoaded(AdEventHandler handler);
    static void add_BannerLoadFailed(AdEventHandler handler);
    static void remove_BannerLoadFailed(AdEventHandler handler);

    // The entry points: each calls its event's handlers in the order they were added, when any is.
    static void FireBannerWasClicked();
    static void FireBannerWasLoaded();
    static void FireBannerFailedToLoad();
};

struct ADInterstitialAd : Kestro::Object
{
    Kestro::IntPtr m_NativeInterstitial;

    static AdEventHandler s_InterstitialLoaded;
    static AdEventHandler s_InterstitialViewed;

    void Finalize();

    static void add_InterstitialLoaded(AdEventHandler handler);
    static void remove_InterstitialLoaded(AdEventHandler handler);
    static void add_InterstitialViewed(AdEventHandler handler);
    static void remove_InterstitialViewed(AdEventHandler handler);

    static void FireInterstitialWasLoaded();
    static void FireInterstitialWasViewed();
};
} // namespace OrvexEngine::iOS
