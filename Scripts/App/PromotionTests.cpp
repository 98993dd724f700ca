/*
 * Runs the banner and the promotion popup through frames of the player loop, with the ad kit's
 * calls recorded and the browser replaced by a list of addresses. The fixture puts the shared
 * statics and the settings into a known state before each test. A test then adds a component, runs
 * frames and compares what was recorded, or the popup's rectangles, with expected values.
 * Components do their work only while frames run, so a check comes after RunFrames unless it
 * follows a direct call such as ClosePopup.
 */
#include "Platform/AdKit/AdKit.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/App/AdBannerBehaviour.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/App/PromoPopupBehaviour.h"
#include "Scripts/App/Testing/AppTestSupport.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/UI/Image/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PromotionTests
{
// The initialiser runs before any test body, so the environment is registered without a line in
// main.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexApp::AdBannerBehaviour;
using OrvexApp::PromoPopupBehaviour;
using OrvexApp::AppSettings::Set;
using OrvexEngine::GameObject;
using OrvexEngine::RectTransform;

// The open-URL stand-in: the addresses asked for, in order; no browser is started.
std::vector<std::string> s_OpenedUrls;
void RecordOpenURL(Kestro::String* url)
{
    // A null address is stored as a text of its own, so the call still counts as an entry and
    // differs from a call with an empty address.
    s_OpenedUrls.push_back(url != nullptr ? url->ToUTF8() : "<null>");
}

class Promotion : public AppFrameTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it resets the settings; values set before it would be lost.
        AppFrameTest::SetUp();
        AdKit::RegisterPluginCalls();
        // The banner tests compare the whole record, so a call left over from an earlier test
        // would fail them.
        AdKit::Reset();
        MapTestSupport::Replace("OrvexEngine.Application::OpenURL(System.String)", &RecordOpenURL);
        s_OpenedUrls.clear();
        // The flag is static and outlives the popup that set it: without this line, a test that
        // closes its popup would hide those of the tests after it.
        PromoPopupBehaviour::s_PopupClosed = false;
        AdBannerBehaviour::s_OutputMessage = nullptr;
        Set(OrvexApp::AppSettings::kAdPlacementId, "test-placement");
        Set(OrvexApp::AppSettings::kAdTestDevice1, "device-a");
        Set(OrvexApp::AppSettings::kAdTestDevice2, "device-b");
        // Only the first of the three promotions gets a link and a picture, and the popup tests
        // expect that one to be picked.
        Set("promotion1Link", "https://promotion.example.test/first");
        Set("promotion1Image", "Promotions/Missing");
    }
    void TearDown() override
    {
        PromoPopupBehaviour::s_PopupClosed = false;
        AdKit::Reset();
        AppFrameTest::TearDown();
    }

    static RectTransform* RectObject(const char* name, GameObject* parent)
    {
        GameObject* object = GameObject::New(Kestro::String::New(name));
        auto* rect = object->AddComponent<RectTransform>();
        // When no component could be added, the object's own transform is used; the cast is
        // unchecked, so that transform must already be a RectTransform.
        if (rect == nullptr)
            rect = static_cast<RectTransform*>(object->get_transform());
        if (parent != nullptr)
            rect->SetParent(parent->get_transform(), false);
        return rect;
    }

    // The popup on a UI object with its picture and its two buttons.
    PromoPopupBehaviour* MakePopup()
    {
        RectTransform* root = RectObject("Promotion", nullptr);
        root->get_gameObject()->AddComponent<OrvexEngine::UI::Image>();
        PromoPopupBehaviour* popup = root->get_gameObject()->AddComponent<PromoPopupBehaviour>();
        // Start waits for the next frame, so the buttons can still be assigned after AddComponent
        // returns.
        popup->m_CloseButton = RectObject("Close", root->get_gameObject());
        popup->m_LinkButton = RectObject("Open", root->get_gameObject());
        return popup;
    }
};

TEST_F(Promotion, TheBannerIsCreatedSubscribedRequestedLoadedAndShownInThatOrder)
{
    GameObject* object = GameObject::New(Kestro::String::New("Banner"));
    object->AddComponent<AdBannerBehaviour>();
    RunFrames(2);
    // Comparing whole lists also catches an extra or a missing call, not only a wrong order. The
    // loaded event is expected twice because it has two handlers.
    EXPECT_EQ(
        (std::vector<std::string>{"create(test-placement, full-width, bottom)", "subscribe(loaded)",
                                  "subscribe(loaded)", "subscribe(failed to load)", "subscribe(closed)",
                                  "subscribe(leaving application)", "request(device-a, device-b)", "load", "show"}),
        AdKit::RecordedCalls());

    // The kit's events only write their line; a failure's line carries the kit's message, and
    // both handlers of a loaded ad run, in the order they were added.
    struct Case
    {
        AdKit::BannerEvent event;
        const char* message;
        std::string line;
    };
    const Case cases[] = {
        {AdKit::BannerEvent::FailedToLoad, "no fill", std::string(AdBannerBehaviour::kFailedLine) + "no fill"},
        {AdKit::BannerEvent::Loaded, "", AdBannerBehaviour::kLoadedAgainLine},
        {AdKit::BannerEvent::Closed, "", AdBannerBehaviour::kClosedLine},
        {AdKit::BannerEvent::LeavingApplication, "", AdBannerBehaviour::kLeavingLine},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        AdKit::RaiseEvent(1, c.event, c.message);
        EXPECT_EQ(c.line, AdBannerBehaviour::get_outputMessage()->ToUTF8());
    }
    // The flags are read after a failure and then a load were raised; the failure must leave no
    // failed flag behind.
    EXPECT_TRUE(AdBannerBehaviour::s_AdLoaded);
    EXPECT_FALSE(AdBannerBehaviour::s_AdFailed);
}

TEST_F(Promotion, WithoutAPlacementNoBannerIsAskedFor)
{
    Set(OrvexApp::AppSettings::kAdPlacementId, "");
    GameObject::New(Kestro::String::New("Banner"))->AddComponent<AdBannerBehaviour>();
    RunFrames(2);
    // An empty record means that not even the creation was tried.
    EXPECT_EQ(std::vector<std::string>{}, AdKit::RecordedCalls());
}

TEST_F(Promotion, ThePopupFollowsTheScreenWithItsButtonsInTheCorners)
{
    struct Case
    {
        std::int32_t width, height;
        float popupWidth, popupHeight;
        float side;
    };
    // Sizes lose their fraction, and the second side is worked out from the shortened first one.
    // At 768 wide, 0.7 gives 537.6, kept as 537; 537 x 960 / 640 is 805.5, kept as 805, where
    // 537.6 would have led to 806. In landscape, 448 x 640 / 960 is 298.67, kept as 298. The
    // button's side keeps its fraction: 0.07 x 1136 is 79.52.
    const Case cases[] = {
        {640, 1136, 448.0F, 672.0F, 79.52F},
        {1136, 640, 298.0F, 448.0F, 44.8F},
        {768, 1024, 537.0F, 805.0F, 71.68F},
    };
    // One popup serves all the cases, so a size computed only at the start would fail from the
    // second case on.
    PromoPopupBehaviour* popup = MakePopup();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        MapTestSupport::s_ScreenWidth = c.width;
        MapTestSupport::s_ScreenHeight = c.height;
        RunFrames(1);
        ASSERT_TRUE(popup->get_gameObject()->get_activeSelf());
        const OrvexEngine::Vector2 size = static_cast<RectTransform*>(popup->get_transform())->get_sizeDelta();
        EXPECT_FLOAT_EQ(c.popupWidth, size.x);
        EXPECT_FLOAT_EQ(c.popupHeight, size.y);
        auto* close = static_cast<RectTransform*>(popup->m_CloseButton);
        auto* open = static_cast<RectTransform*>(popup->m_LinkButton);
        EXPECT_FLOAT_EQ(c.side, close->get_sizeDelta().x);
        EXPECT_FLOAT_EQ(c.side, open->get_sizeDelta().y);
        // Each button is moved inward by half its side, 39.76 for a side of 79.52; the sign turns
        // round for the right-hand one.
        EXPECT_FLOAT_EQ(c.side / 2.0F, close->get_anchoredPosition().x);
        EXPECT_FLOAT_EQ(-c.side / 2.0F, open->get_anchoredPosition().x);
        EXPECT_FLOAT_EQ(c.side / 2.0F, open->get_anchoredPosition().y);
    }
    // A picture missing from the resources leaves the image without a sprite; the popup shows.
    EXPECT_EQ(nullptr, popup->get_gameObject()->GetComponent<OrvexEngine::UI::Image>()->get_sprite());
    EXPECT_EQ("Promotions/Missing", popup->m_ImagePath->ToUTF8());
}

TEST_F(Promotion, TheLinkOpensTheConfiguredAddressAndAClosedPopupStaysHiddenForTheRun)
{
    MapTestSupport::s_ScreenWidth = 640;
    MapTestSupport::s_ScreenHeight = 1136;
    PromoPopupBehaviour* popup = MakePopup();
    RunFrames(1);
    popup->OpenPromotionLink();
    EXPECT_EQ(std::vector<std::string>{"https://promotion.example.test/first"}, s_OpenedUrls);

    popup->ClosePopup();
    EXPECT_FALSE(popup->get_gameObject()->get_activeSelf());
    // Activating the object by hand shows that the closed state is held apart from the object's
    // own active flag.
    popup->get_gameObject()->SetActive(true);
    RunFrames(1);
    EXPECT_FALSE(popup->get_gameObject()->get_activeSelf()) << "enabled again, it hides at its next frame";

    // Another popup of the same run does not show either.
    PromoPopupBehaviour* another = MakePopup();
    RunFrames(1);
    EXPECT_FALSE(another->get_gameObject()->get_activeSelf());
}
} // namespace PromotionTests
