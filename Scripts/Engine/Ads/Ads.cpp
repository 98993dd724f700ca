/*
 * Connects the class-wide events of banner and full-screen ads to the script runtime and hands
 * native ad objects back when their script objects are finalised. Handlers travel through the add
 * and remove functions into static delegate fields, and the Fire entry points invoke whatever the
 * matching field then holds. Because the fields are static, a handler is told about its kind of
 * ad, not about one particular object. The registration blocks at the end publish fields,
 * finalisers and methods under the names the runtime looks up.
 */
#include "Scripts/Engine/Ads/Ads.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"

namespace OrvexEngine::iOS
{
AdEventHandler ADBannerView::s_BannerClicked;
AdEventHandler ADBannerView::s_BannerLoaded;
AdEventHandler ADBannerView::s_BannerLoadFailed;
AdEventHandler ADInterstitialAd::s_InterstitialLoaded;
AdEventHandler ADInterstitialAd::s_InterstitialViewed;

namespace AdsDetail
{
// Shared by the five Fire entry points, so that they treat an event without handlers alike.
void Fire(const AdEventHandler& handlers)
{
    // An event's field starts empty and stays so until the first add, so raising it must be able
    // to do nothing.
    if (handlers)
        handlers();
}
} // namespace AdsDetail

// Registered below as the class's finaliser. The call object is a function-local static, so it is
// constructed once, at the first finalisation, and reused for later banners.
void ADBannerView::Finalize()
{
    // The release takes an empty reference too; the platform's release ignores it.
    static Kestro::InternalCall<void(Kestro::IntPtr)> s_Call(
        "OrvexEngine.iOS.ADBannerView::Native_DestroyBanner(System.IntPtr)");
    s_Call(m_NativeBanner);
}

void ADInterstitialAd::Finalize()
{
    static Kestro::InternalCall<void(Kestro::IntPtr)> s_Call(
        "OrvexEngine.iOS.ADInterstitialAd::Native_DestroyInterstitial(System.IntPtr)");
    s_Call(m_NativeInterstitial);
}

// Writes the add and remove pair for one event. Combine and Remove hand back the resulting list
// instead of changing the field, so the result has to be assigned. For BannerClicked the pasted
// names are add_BannerClicked and remove_BannerClicked, which must match the header's
// declarations.
#define ORVEX_AD_EVENT(Owner, name, field)               \
    void Owner::add_##name(AdEventHandler handler)       \
    {                                                    \
        field = AdEventHandler::Combine(field, handler); \
    }                                                    \
    void Owner::remove_##name(AdEventHandler handler)    \
    {                                                    \
        field = AdEventHandler::Remove(field, handler);  \
    }
ORVEX_AD_EVENT(ADBannerView, BannerClicked, s_BannerClicked)
ORVEX_AD_EVENT(ADBannerView, BannerLoaded, s_BannerLoaded)
ORVEX_AD_EVENT(ADBannerView, BannerLoadFailed, s_BannerLoadFailed)
ORVEX_AD_EVENT(ADInterstitialAd, InterstitialLoaded, s_InterstitialLoaded)
ORVEX_AD_EVENT(ADInterstitialAd, InterstitialViewed, s_InterstitialViewed)
#undef ORVEX_AD_EVENT

void ADBannerView::FireBannerWasClicked()
{
    AdsDetail::Fire(s_BannerClicked);
}
void ADBannerView::FireBannerWasLoaded()
{
    AdsDetail::Fire(s_BannerLoaded);
}
void ADBannerView::FireBannerFailedToLoad()
{
    AdsDetail::Fire(s_BannerLoadFailed);
}
void ADInterstitialAd::FireInterstitialWasLoaded()
{
    AdsDetail::Fire(s_InterstitialLoaded);
}
void ADInterstitialAd::FireInterstitialWasViewed()
{
    AdsDetail::Fire(s_InterstitialViewed);
}

KESTRO_CLASS(ADBannerView, Kestro::Object, "OrvexEngine.dll", "OrvexEngine.iOS", "ADBannerView")
{
    c.Flags(Kestro::kClassPublic | Kestro::kClassSealed);
    // The string is the script-side name and differs from the C++ member, so renaming one leaves
    // the other alone.
    c.Field("_bannerView", &ADBannerView::m_NativeBanner, Kestro::kFieldPrivate);
    // The delegate fields are private to scripts, which subscribe through the add and remove
    // methods instead.
    c.StaticField("BannerClicked", &ADBannerView::s_BannerClicked, Kestro::kFieldPrivate);
    c.StaticField("BannerLoaded", &ADBannerView::s_BannerLoaded, Kestro::kFieldPrivate);
    c.StaticField("BannerLoadFailed", &ADBannerView::s_BannerLoadFailed, Kestro::kFieldPrivate);
    c.Finalizer<&ADBannerView::Finalize>();
    c.Method<&ADBannerView::add_BannerClicked>("add_BannerClicked");
    c.Method<&ADBannerView::remove_BannerClicked>("remove_BannerClicked");
    c.Method<&ADBannerView::add_BannerLoaded>("add_BannerLoaded");
    c.Method<&ADBannerView::remove_BannerLoaded>("remove_BannerLoaded");
    c.Method<&ADBannerView::add_BannerLoadFailed>("add_BannerLoadFailed");
    c.Method<&ADBannerView::remove_BannerLoadFailed>("remove_BannerLoadFailed");
    // The player loop finds the Fire methods by these strings, so a changed name here breaks the
    // link to the engine.
    c.Method<&ADBannerView::FireBannerWasClicked>("FireBannerWasClicked");
    c.Method<&ADBannerView::FireBannerWasLoaded>("FireBannerWasLoaded");
    c.Method<&ADBannerView::FireBannerFailedToLoad>("FireBannerFailedToLoad");
}

KESTRO_CLASS(ADInterstitialAd, Kestro::Object, "OrvexEngine.dll", "OrvexEngine.iOS", "ADInterstitialAd")
{
    c.Flags(Kestro::kClassPublic | Kestro::kClassSealed);
    c.Field("interstitialView", &ADInterstitialAd::m_NativeInterstitial, Kestro::kFieldPrivate);
    c.StaticField("InterstitialLoaded", &ADInterstitialAd::s_InterstitialLoaded, Kestro::kFieldPrivate);
    c.StaticField("InterstitialViewed", &ADInterstitialAd::s_InterstitialViewed, Kestro::kFieldPrivate);
    c.Finalizer<&ADInterstitialAd::Finalize>();
    c.Method<&ADInterstitialAd::add_InterstitialLoaded>("add_InterstitialLoaded");
    c.Method<&ADInterstitialAd::remove_InterstitialLoaded>("remove_InterstitialLoaded");
    c.Method<&ADInterstitialAd::add_InterstitialViewed>("add_InterstitialViewed");
    c.Method<&ADInterstitialAd::remove_InterstitialViewed>("remove_InterstitialViewed");
    c.Method<&ADInterstitialAd::FireInterstitialWasLoaded>("FireInterstitialWasLoaded");
    c.Method<&ADInterstitialAd::FireInterstitialWasViewed>("FireInterstitialWasViewed");
}
} // namespace OrvexEngine::iOS
