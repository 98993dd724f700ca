#pragma once
// AdBannerBehaviour: at Start asks the advertising kit (through its bridge) for a full-width banner
// at the bottom of the screen and shows it. The placement and the two test devices are settings
// (adPlacementId, adTestDevice1, adTestDevice2); without a placement no banner is asked for. The
// banner's events only log a line; a failure's line carries the kit's message.

#include "Scripts/App/AdKitBridge.h"
#include "Scripts/Engine/Core/Behaviours.h"

namespace OrvexApp
{
struct AdBannerBehaviour : OrvexEngine::MonoBehaviour
{
    static constexpr const char kLoadedLine[] = "Banner ad loaded.";
    static constexpr const char kLoadedAgainLine[] = "Banner ad ready to show.";
    static constexpr const char kFailedLine[] = "Banner ad failed to load: ";
    static constexpr const char kClosedLine[] = "Banner ad closed.";
    static constexpr const char kLeavingLine[] = "Banner ad is leaving the application.";
    static constexpr const char kNoPlacementLine[] = "No ad placement is configured (adPlacementId); no banner.";

    AdKitBridge::BannerView* m_BannerView;

    // The last line an event handler wrote (empty until then).
    static Kestro::String* s_OutputMessage;
    // Whether an ad arrived, and whether the last request failed; read by this component only.
    static bool s_AdLoaded;
    static bool s_AdFailed;

    static Kestro::String* get_outputMessage();
    static void set_outputMessage(Kestro::String* value) { s_OutputMessage = value; }

    void Start();
    void RequestBanner();
    AdKitBridge::AdRequest* CreateAdRequest();

    void HandleAdLoaded(Kestro::Object* sender, AdKitBridge::AdEventArgs* args);
    void HandleAdLoadedAgain(Kestro::Object* sender, AdKitBridge::AdEventArgs* args);
    void HandleAdFailedToLoad(Kestro::Object* sender, AdKitBridge::AdEventArgs* args);
    void HandleAdClosed(Kestro::Object* sender, AdKitBridge::AdEventArgs* args);
    void HandleAdLeavingApplication(Kestro::Object* sender, AdKitBridge::AdEventArgs* args);
};
} // namespace OrvexApp
