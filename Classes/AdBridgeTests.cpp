// The ads' script events as the player loop delivers them: the platform's reports raise flags, and
// each frame turns every raised flag into one call of its entry point, in the fixed order.
#include "Classes/OrvexADBanner.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Scripts/Engine/Ads/Ads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AdBridgeTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::iOS::ADBannerView;
using OrvexEngine::iOS::AdEventHandler;
using OrvexEngine::iOS::ADInterstitialAd;

std::vector<std::string> s_Calls;

TEST(AdScriptEvents, EachKindReachesScriptsOncePerFrameInTheFixedOrder)
{
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
    s_Calls.clear();
    const struct
    {
        void (*add)(AdEventHandler);
        void (*remove)(AdEventHandler);
        const char* name;
    } kEvents[] = {
        {&ADBannerView::add_BannerClicked, &ADBannerView::remove_BannerClicked, "clicked"},
        {&ADBannerView::add_BannerLoaded, &ADBannerView::remove_BannerLoaded, "loaded"},
        {&ADBannerView::add_BannerLoadFailed, &ADBannerView::remove_BannerLoadFailed, "failed"},
        {&ADInterstitialAd::add_InterstitialLoaded, &ADInterstitialAd::remove_InterstitialLoaded,
         "interstitial loaded"},
        {&ADInterstitialAd::add_InterstitialViewed, &ADInterstitialAd::remove_InterstitialViewed,
         "interstitial viewed"},
    };
    // The handlers stay reachable through the events' static fields while they are added.
    std::vector<AdEventHandler> handlers;
    for (const auto& event : kEvents)
    {
        const char* name = event.name;
        handlers.push_back(AdEventHandler::New([name] { s_Calls.push_back(name); }));
        event.add(handlers.back());
    }
    // A second handler of one event runs after the first.
    const AdEventHandler second = AdEventHandler::New([] { s_Calls.push_back("failed again"); });
    ADBannerView::add_BannerLoadFailed(second);

    // Raised in the opposite order, the failure twice within the frame.
    QueueInterstitialViewed();
    QueueInterstitialLoaded();
    QueueBannerFailed();
    QueueBannerFailed();
    QueueBannerLoaded();
    QueueBannerClicked();
    FlushDeferredScriptEvents();
    FlushDeferredScriptEvents();
    EXPECT_EQ((std::vector<std::string>{"clicked", "loaded", "failed", "failed again", "interstitial loaded",
                                        "interstitial viewed"}),
              s_Calls);

    // Without handlers an entry point does nothing.
    for (size_t i = 0; i < std::size(kEvents); ++i)
        kEvents[i].remove(handlers[i]);
    ADBannerView::remove_BannerLoadFailed(second);
    s_Calls.clear();
    QueueBannerFailed();
    EXPECT_EQ(nullptr, Kestro::CatchExceptions([] { FlushDeferredScriptEvents(); }));
    EXPECT_TRUE(s_Calls.empty());
}

TEST(AdScriptEvents, FinalisingAnObjectWithoutANativeAdReleasesNothing)
{
    auto* banner = static_cast<ADBannerView*>(Kestro::Object::New(Kestro::ClassOf<ADBannerView*>()));
    auto* interstitial = static_cast<ADInterstitialAd*>(Kestro::Object::New(Kestro::ClassOf<ADInterstitialAd*>()));
    EXPECT_EQ(nullptr, Kestro::CatchExceptions([&] { banner->Finalize(); }));
    EXPECT_EQ(nullptr, Kestro::CatchExceptions([&] { interstitial->Finalize(); }));
}
} // namespace AdBridgeTests
