/*
 * Checks where banners are placed, how ads pause the player, when interstitials reload and which
 * addresses ad content may come from. The fixture supplies a parent view, build settings and empty
 * user defaults, so a new ad object's content load fails inside its constructor unless the test
 * first sets an address. Tests then play the platform's part by calling the delegate messages
 * directly or posting the shell's notifications. Log text is captured around each step that
 * reports an error. Only the last test reaches a server, the local collector, and it must poll for
 * its load to advance.
 */
#include "Classes/OrvexADBanner.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/ViewController.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/Testing/ShellTestSupport.h"
#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackCollector.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace OrvexADBannerTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Ads over a 320 x 480 game view, with the user defaults of a fresh Library folder (no ad address)
// and build settings loaded so that the player's pause state can change.
class AdBannerTest : public ShellEngineFixture
{
protected:
    // The folder is redirected before the defaults are reset, so the standard defaults start from
    // the empty Library folder and not from settings left on the machine.
    void SetUp() override
    {
        ShellEngineFixture::SetUp();
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, m_Library.Path());
        UserDefaults::ResetStandard();
        m_Settings = Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerInTable(BuildSettings::kManagerTableSlot, m_Settings);
    }
    // Undoes SetUp roughly in reverse, with the base fixture last. Queued script events are
    // flushed first, while the build settings are still registered, so none carries over into the
    // next test.
    void TearDown() override
    {
        FlushDeferredScriptEvents();
        // The table entry is cleared before the object is destroyed, so the table never points at
        // a destroyed object.
        SetManagerInTable(BuildSettings::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Settings);
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, "");
        UserDefaults::ResetStandard();
        // A test that trusts the loopback certificate gives the default back.
        SetURLConnectionTrustedCertificates("");
        ShellEngineFixture::TearDown();
    }

    // A banner's content load, answered (it fails: no ad address is set).
    std::unique_ptr<OrvexADBanner> MakeBanner(int layout, int type)
    {
        // The failure is logged during construction; capturing it here keeps that expected line
        // out of the test's own captures.
        LogCapture log;
        return std::make_unique<OrvexADBanner>(&m_Parent, layout, type);
    }

    TestTemporaryFolder m_Library;
    Object* m_Settings = nullptr;
    // Banners keep a pointer to this view, so they have to be destroyed before the fixture. Those
    // in the tests are locals, which end with the test body.
    View m_Parent{Rect{0, 0, 320, 480}};
};

// The centres follow from the sizes in a 320 x 480 parent. A standard banner is 320 x 50, so
// bottom is 480 - 25 = 455 and top is 25. A rectangle is 300 x 250, so right is 320 - 150 = 170,
// left is 150, top is 125 and bottom is 480 - 125 = 355. Code 4 is binary 0100: vertical 0 (top),
// horizontal 1 (right).
TEST_F(AdBannerTest, BannersArePlacedByTheirLayoutAndWaitBelowTheParentUntilShown)
{
    const struct
    {
        int layout;
        int type;
        Point centre;
    } kCases[] = {
        {1, kAdBannerStandard, {160, 455}},         // bottom
        {0, kAdBannerStandard, {160, 25}},          // top
        {2, kAdBannerStandard, {160, 25}},          // only bit 0 counts for the standard banner
        {10, kAdBannerMediumRectangle, {160, 240}}, // centre, centre
        {4, kAdBannerMediumRectangle, {170, 125}},  // top, right
        {1, kAdBannerMediumRectangle, {150, 355}},  // bottom, left
        {-1, kAdBannerMediumRectangle, {40, 60}},   // manual
        {15, kAdBannerMediumRectangle, {40, 60}},   // manual, manual
    };
    for (const auto& c : kCases)
    {
        std::unique_ptr<OrvexADBanner> banner = MakeBanner(c.layout, c.type);
        const Point size = banner->GetView()->SizeThatFits(Point{320, 480});
        // A hidden banner's centre lies one full banner height below the parent's bottom edge: 480
        // + 50 = 530 for the standard one, 480 + 250 = 730 for the rectangle.
        EXPECT_EQ(480 + size.y, banner->GetView()->GetCenter().y) << c.layout;
        EXPECT_FALSE(banner->IsAdVisible());
        // The user position is given in every case, which shows that the layouts other than manual
        // ignore it.
        banner->PositionForUserLayout(Point{40, 60});
        banner->ShowBanner(true);
        EXPECT_TRUE(banner->IsAdVisible());
        EXPECT_EQ(c.centre.x, banner->GetView()->GetCenter().x) << c.layout << " " << c.type;
        EXPECT_EQ(c.centre.y, banner->GetView()->GetCenter().y) << c.layout << " " << c.type;
        EXPECT_EQ(&m_Parent, banner->GetView()->GetSuperview());
    }
    // Each banner ended with its turn of the loop, and its view must have left the parent with it.
    EXPECT_TRUE(m_Parent.GetSubviews().empty());

    // The edge case of the standard banner: (160, 455) showing, (160, 530) hidden.
    std::unique_ptr<OrvexADBanner> banner = MakeBanner(1, kAdBannerStandard);
    EXPECT_EQ(320, banner->GetView()->GetFrame().width);
    EXPECT_EQ(50, banner->GetView()->GetFrame().height);
    EXPECT_EQ(160, banner->GetView()->GetCenter().x);
    EXPECT_EQ(530, banner->GetView()->GetCenter().y);
    banner->ShowBanner(true);
    EXPECT_EQ(455, banner->GetView()->GetCenter().y);
    // A failure to receive an ad moves it out again and says why.
    {
        LogCapture log;
        banner->BannerViewDidFailToReceiveAd("no fill");
        EXPECT_EQ("ADBannerView error: no fill\n", log.ConsoleText());
    }
    EXPECT_EQ(530, banner->GetView()->GetCenter().y);
    // The orientation change hides it while the interface turns.
    NotificationCenter::Default().Post("kOrvexInterfaceWillChangeOrientation");
    EXPECT_TRUE(banner->GetView()->IsHidden());
    // The failure above had moved the banner out, so it is shown again before the turn ends.
    banner->ShowBanner(true);
    NotificationCenter::Default().Post("kOrvexInterfaceDidChangeOrientation");
    EXPECT_FALSE(banner->GetView()->IsHidden());
}

TEST_F(AdBannerTest, ABannerActionInsideTheApplicationPausesThePlayerUntilItFinishes)
{
    std::unique_ptr<OrvexADBanner> banner = MakeBanner(1, kAdBannerStandard);
    EXPECT_TRUE(banner->BannerViewActionShouldBegin(false));
    EXPECT_TRUE(IsPlayerPaused());
    banner->BannerViewActionDidFinish();
    EXPECT_FALSE(IsPlayerPaused());
    // One that leaves the application does not pause.
    EXPECT_TRUE(banner->BannerViewActionShouldBegin(true));
    EXPECT_FALSE(IsPlayerPaused());
}

// Follows one interstitial through presentation, dismissal and the end of its action, once without
// and once with automatic reloading. The creation counts as the first load, so the count ends at 1
// or 2.
TEST_F(AdBannerTest, AShownInterstitialIsUnloadedWhenDismissedAndReloadedOnlyWithAutoReload)
{
    // Declared outside the loop because each interstitial holds a plain pointer to it.
    ViewController root;
    for (bool autoReload : {false, true})
    {
        LogCapture log;
        OrvexInterstitialAd interstitial(&root, autoReload);
        EXPECT_EQ(1, interstitial.GetLoadCount());
        interstitial.Show();
        // The comparison has to come out false, which means that a controller is presented.
        EXPECT_EQ(nullptr == root.GetPresentedViewController(), false);
        root.DismissViewController(false);
        NotificationCenter::Default().Post("kOrvexViewDidDisappear");
        EXPECT_TRUE(IsPlayerPaused());
        NotificationCenter::Default().Post("kOrvexViewWillAppear");
        EXPECT_FALSE(IsPlayerPaused());
        EXPECT_TRUE(interstitial.InterstitialAdActionShouldBegin(false));
        interstitial.InterstitialAdActionDidFinish();
        // Work posted to the main loop runs only in a turn of it, so one turn is needed before the
        // outcome is read.
        RunLoop::Main().RunTurn(0);
        EXPECT_EQ(autoReload, interstitial.IsLoaded()) << autoReload;
        EXPECT_EQ(autoReload ? 2 : 1, interstitial.GetLoadCount()) << autoReload;
    }
}

TEST_F(AdBannerTest, WithoutAnAdAddressNoConnectionIsOpenedAndAnHttpAddressIsRefused)
{
    // Both counters cover the whole process, so only their difference across this test means
    // anything.
    const int requestsBefore = AdContentRequest::GetStartedCount();
    const int liveBefore = WWW::GetLiveRequestCount();
    {
        LogCapture log;
        std::unique_ptr<OrvexADBanner> banner = std::make_unique<OrvexADBanner>(&m_Parent, 1);
        // No view controller is needed here, since this ad is never shown.
        OrvexInterstitialAd interstitial(nullptr, true);
        EXPECT_EQ("ADBannerView error: no ad address is set\nADInterstitialAd error: no ad address is set\n",
                  log.ConsoleText());
    }
    ASSERT_TRUE(LoopbackCollector::Get().IsRunning());
    UserDefaults::Standard().SetString("OrvexAdContentURL", LoopbackCollector::Get().URL("/collect/ads-plain"));
    {
        LogCapture log;
        log.ExpectError("Ads: the address \"" + LoopbackCollector::Get().URL("/collect/ads-plain") +
                        "\" is not https; no ads are loaded.");
        OrvexADBanner banner(&m_Parent, 1);
    }
    EXPECT_EQ(requestsBefore, AdContentRequest::GetStartedCount());
    EXPECT_EQ(liveBefore, WWW::GetLiveRequestCount());
    EXPECT_TRUE(LoopbackCollector::Get().Lines("ads-plain").empty());
}

TEST_F(AdBannerTest, AdContentComesFromTheConfiguredHttpsAddress)
{
    ASSERT_TRUE(LoopbackCollector::Get().IsRunning());
    // The certificate and the address must be set before the banner exists, because its
    // constructor already starts the load.
    SetURLConnectionTrustedCertificates(LoopbackCollector::Get().CertificatePath());
    UserDefaults::Standard().SetString("OrvexAdContentURL", LoopbackCollector::Get().SecureURL("/collect/ads-https"));
    LogCapture log;
    OrvexADBanner banner(&m_Parent, 1);
    // The request advances only when polled, so the wait for the collector's line has to run the
    // poll itself.
    const std::vector<std::string> lines =
        LoopbackCollector::Get().WaitForLines("ads-https", 1, [&] { PollAdRequests(); });
    EXPECT_EQ(std::vector<std::string>{"GET /banner "}, lines);
    // The answer arrives: the load is reported at the next frame.
    for (int turn = 0; turn < 2000 && banner.Poll(); ++turn)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above gives up after 2000 turns of 5 ms, about ten seconds, so a load that never
    // ends fails here.
    EXPECT_FALSE(banner.Poll());
    EXPECT_EQ("", log.ConsoleText());
}
} // namespace OrvexADBannerTests
