/*
 * Checks the game services bridge through its script-facing platform class: which callbacks
 * scripts hear, with what value and in what order. A test makes a call on the platform and then
 * pumps frames, each of which lets the local kit finish its work and then has the bridge run its
 * tasks and deliver one queued callback. The callbacks write into locals that mostly start at -1,
 * so a missing answer stays distinct from false (0) and true (1). The platform's callbacks are
 * static and the bridge's state belongs to the process, so the fixture resets both before and
 * after each test.
 */
#include "Classes/GameCenterBridge.h"

#include "Platform/GameKit/LocalGameKit.h"
#include "Platform/UIKit/View.h"
#include "Platform/UIKit/ViewController.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Scripts/Engine/Social/GameCenterPlatform.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace GameCenterBridgeTests
{
// Initialised with the other namespace-scope objects, so the environment is registered before the
// first test starts.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using namespace OrvexEngine::SocialPlatforms;
using namespace OrvexEngine::SocialPlatforms::GameCenter;

// A kit whose every load fails, answering on the caller's thread.
class FailingKit final : public GameKit::GameKit
{
public:
    // Sign-in has to succeed, because the test asserts Authenticate() before it turns to the loads
    // that fail.
    void AuthenticateLocalPlayer(::GameKit::Completion completion) override { completion(""); }
    bool IsLocalPlayerAuthenticated() override { return true; }
    ::GameKit::Player GetLocalPlayer() override { return {"L:failing", "Failing", false}; }
    bool IsLocalPlayerUnderage() override { return false; }
    void LoadFriends(std::function<void(std::vector<::GameKit::Player>, const std::string&)> completion) override
    {
        completion({}, "offline");
    }
    void LoadPlayers(std::vector<std::string>,
                     std::function<void(std::vector<::GameKit::Player>, const std::string&)> completion) override
    {
        completion({}, "offline");
    }
    void LoadAchievementDescriptions(
        std::function<void(std::vector<::GameKit::AchievementDescription>, const std::string&)> completion) override
    {
        completion({}, "offline");
    }
    void
    LoadAchievements(std::function<void(std::vector<::GameKit::Achievement>, const std::string&)> completion) override
    {
        completion({}, "offline");
    }
    void ReportAchievement(std::string, double, ::GameKit::Completion completion) override
    {
        ++reports;
        completion("offline");
    }
    void ResetAchievements(::GameKit::Completion completion) override { completion("offline"); }
    void ReportScore(std::string, std::int64_t, ::GameKit::Completion completion) override { completion("offline"); }
    void LoadScores(::GameKit::LeaderboardQuery,
                    std::function<void(::GameKit::LeaderboardResult, const std::string&)> completion) override
    {
        completion({}, "offline");
    }

    // Lets a test tell a report that the kit refused from one that never reached the kit, since
    // scripts hear false in both cases.
    int reports = 0;
};

class GameCenterBridgeTest : public TextureTest
{
protected:
    // State left by earlier code is dropped before the snapshot is taken, so the snapshot
    // describes the engine as the test finds it.
    GameCenterBridgeTest()
    {
        Reset();
        // The destructor looks ids up here with binary_search, so the list has to be in ascending
        // order.
        FindInstanceIDsOfType(ClassID(Object), m_Before, true);
    }
    // Reset comes first because the static callbacks hold lambdas that refer to locals of the
    // finished test body; a later delivery would write through those references.
    ~GameCenterBridgeTest() override
    {
        Reset();
        m_Kit.reset();
        ::GameKit::ResetGameKit();
        // The profiles' and players' textures are the test's own engine objects.
        dynamic_array<SInt32> now(kMemTempAlloc);
        FindInstanceIDsOfType(ClassID(Object), now, true);
        // Destroys what the test added: with 10 and 20 in the snapshot and 10, 20 and 30 now, 30
        // goes. The pointer is looked up again for each id, and an id that no longer resolves is
        // skipped.
        for (SInt32 id : now)
            if (!std::binary_search(m_Before.begin(), m_Before.end(), id))
                if (Object* object = Object::IDToPointer(id))
                    DestroySingleObject(object);
    }

    // Besides cleaning up between tests, this stands in for the end of a process: the restart
    // tests call it in mid-test, so what they find afterwards must come from the kit's database
    // and not from memory.
    static void Reset()
    {
        using P = GameCenterPlatform;
        GameCenterBridge::ResetGameCenterBridge();
        P::s_AuthenticateCallback = BoolCallback();
        P::s_ProgressCallback = BoolCallback();
        P::s_ScoreCallback = BoolCallback();
        P::s_LeaderboardCallback = BoolCallback();
        P::s_FriendsCallback = BoolCallback();
        P::s_UsersCallback = UsersCallback();
        P::s_AchievementLoaderCallback = AchievementsCallback();
        P::s_Friends = Kestro::ArrayRef<UserProfileRecord*>();
        P::s_Users = Kestro::ArrayRef<UserProfileRecord*>();
        P::s_LocalUser = nullptr;
        // The list may not exist yet, and then there is nothing to clear.
        if (P::s_Leaderboards)
            P::s_Leaderboards.Clear();
    }

    // The platform object holds no state; a new one each time keeps none in the fixture, where the
    // collector would not see it.
    static GameCenterPlatform* Platform() { return GameCenterPlatform::New(); }
    // The path is the same at each call within a test, so a second kit finds what the first one
    // stored. Tests that restart reset m_Kit beforehand: the assignment builds the new kit before
    // it destroys the old one, which would leave two kits on one file for a moment.
    void UseLocalKit()
    {
        m_Kit = std::make_unique<::GameKit::LocalGameKit>(m_Folder.Path("GameKit.sqlite"));
        ::GameKit::SetGameKit(m_Kit.get());
    }
    // Frames until the condition holds (at most 100): the kit's answers, then one frame's delivery.
    template<typename Condition>
    bool RunFramesUntil(Condition condition)
    {
        // The condition is tested before each frame, so one that already holds costs no frame, and
        // one that never holds runs all 100.
        for (int frame = 0; frame < 100; ++frame)
        {
            if (condition())
                return true;
            // Waiting here gets the kit's answers handed over before this frame's delivery, so the
            // result does not depend on thread timing. m_Kit is null when a test has no kit or
            // uses its own, which answers within the call.
            if (m_Kit)
                m_Kit->WaitUntilIdle();
            GameCenterBridge::DeliverGameCenterCallback();
        }
        // The hundredth delivery comes after the loop's last test of the condition, so it is
        // tested once more.
        return condition();
    }
    // Gives true when the callback said true. A callback that never came records a test failure
    // here and gives false.
    bool Authenticate()
    {
        int result = -1;
        Platform()->Authenticate(nullptr, BoolCallback::New([&result](bool ok) { result = ok ? 1 : 0; }));
        EXPECT_TRUE(RunFramesUntil([&] { return result != -1; }));
        return result == 1;
    }
    // Gives 1 or 0 as the callback said, or -1 when no answer came within the frames. Nothing is
    // checked here, so the caller's comparison is what catches the -1.
    int Report(std::int64_t score)
    {
        int result = -1;
        Platform()->ReportScore(score, Kestro::String::New("best"),
                                BoolCallback::New([&result](bool ok) { result = ok ? 1 : 0; }));
        RunFramesUntil([&] { return result != -1; });
        return result;
    }
    // The same three results as Report, for the one achievement "first"; repeated calls therefore
    // meet the value cached by earlier ones.
    int Progress(double percent)
    {
        int result = -1;
        Platform()->ReportProgress(Kestro::String::New("first"), percent,
                                   BoolCallback::New([&result](bool ok) { result = ok ? 1 : 0; }));
        RunFramesUntil([&] { return result != -1; });
        return result;
    }

    // Declared first, so it is built before the constructor's body calls Reset() and is torn down
    // after the other members.
    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
    dynamic_array<SInt32> m_Before{kMemTempAlloc};
    TestTemporaryFolder m_Folder;
    // Declared after the folder, so the kit is gone before the folder that holds its database.
    std::unique_ptr<::GameKit::LocalGameKit> m_Kit;
};

// The static callbacks are set directly and the queue is filled by hand, so no kit takes part.
TEST_F(GameCenterBridgeTest, QueuedCallbacksAreDeliveredOnePerFrame)
{
    std::vector<std::string> heard;
    GameCenterPlatform::s_ScoreCallback =
        BoolCallback::New([&heard](bool ok) { heard.push_back(ok ? "score true" : "score false"); });
    GameCenterPlatform::s_ProgressCallback =
        BoolCallback::New([&heard](bool ok) { heard.push_back(ok ? "progress true" : "progress false"); });
    GameCenterBridge::QueueGameCenterCallback("ScoreCallbackWrapper", 1);
    GameCenterBridge::QueueGameCenterCallback("ProgressCallbackWrapper", 0);
    GameCenterBridge::QueueGameCenterCallback("ScoreCallbackWrapper", 0);
    // The lists are cumulative: one entry after the first frame, two after the second, three after
    // the third. Two deliveries in one frame, or the progress callback overtaking a score
    // callback, would fail a comparison.
    const std::vector<std::vector<std::string>> afterFrame = {
        {"score true"}, {"score true", "progress false"}, {"score true", "progress false", "score false"}};
    for (const std::vector<std::string>& expected : afterFrame)
    {
        GameCenterBridge::DeliverGameCenterCallback();
        EXPECT_EQ(expected, heard);
    }
    EXPECT_EQ(0u, GameCenterBridge::GetQueuedCallbackCount());
}

// SetFocusSender takes a plain function pointer, so its lambda cannot capture a local and needs a
// variable at namespace scope.
std::vector<bool> s_FocusHeard;

// The first sign-in on a device shows the kit's sign-in view over the key window's root
// controller: the scripts lose focus while it is up and get it back when it goes, before they
// hear that the player is signed in. A later start signs in without a view or focus messages.
TEST_F(GameCenterBridgeTest, AFirstSignInShowsTheSignInViewAndTheScriptsLoseFocusWhileItIsUp)
{
    // The sign-in view is presented over the key window's root controller, so the window must be
    // key before Authenticate is called.
    Window window(Rect{0, 0, 320, 480}, nullptr);
    ViewController root;
    window.SetRootViewController(&root);
    window.MakeKeyAndVisible();
    s_FocusHeard.clear();
    GameCenterBridge::SetFocusSender([](bool focused) { s_FocusHeard.push_back(focused); });
    UseLocalKit();

    int result = -1;
    // The checks on the view sit inside the polled condition and run only while a view is up; this
    // flag proves that they ran at all.
    bool sawView = false;
    Platform()->Authenticate(nullptr, BoolCallback::New([&result](bool ok) { result = ok ? 1 : 0; }));
    ASSERT_TRUE(RunFramesUntil([&] {
        if (GameCenterBridge::IsSignInViewShown())
        {
            sawView = true;
            EXPECT_NE(nullptr, root.GetPresentedViewController());
            EXPECT_EQ(std::vector<bool>{false}, s_FocusHeard);
            EXPECT_EQ(-1, result);
        }
        return result != -1;
    }));
    EXPECT_TRUE(sawView);
    EXPECT_EQ(1, result);
    EXPECT_EQ((std::vector<bool>{false, true}), s_FocusHeard);
    EXPECT_EQ(nullptr, root.GetPresentedViewController());
    const std::string id = Platform()->get_localUser()->get_id()->ToUTF8();
    // A search from position 0 backwards can match only at the start, so 0 means that the id
    // begins with "L:".
    EXPECT_EQ(0u, id.rfind("L:", 0));

    // The process starts again: the player is known, so no view shows.
    Reset();
    m_Kit.reset();
    // Reset() dropped the sender. Without setting it again the list would stay empty whatever the
    // bridge did, and the check below would prove nothing.
    GameCenterBridge::SetFocusSender([](bool focused) { s_FocusHeard.push_back(focused); });
    s_FocusHeard.clear();
    UseLocalKit();
    ASSERT_TRUE(Authenticate());
    EXPECT_TRUE(s_FocusHeard.empty());
    EXPECT_EQ(nullptr, root.GetPresentedViewController());
    EXPECT_EQ(id, Platform()->get_localUser()->get_id()->ToUTF8());
    GameCenterBridge::SetFocusSender(nullptr);
}

TEST_F(GameCenterBridgeTest, WithoutTheKitAuthenticationAnswersFalseAtOnce)
{
    ::GameKit::SetGameKit(nullptr);
    int result = -1;
    Platform()->Authenticate(nullptr, BoolCallback::New([&result](bool ok) { result = ok ? 1 : 0; }));
    // No frame has run since the call, so the answer came from within Authenticate itself.
    EXPECT_EQ(0, result);
    EXPECT_FALSE(Platform()->get_localUser()->get_authenticated());
    EXPECT_EQ(0u, GameCenterBridge::GetQueuedCallbackCount());
    LogCapture log;
    EXPECT_EQ(0, Report(100));
}

TEST_F(GameCenterBridgeTest, TheLocalKitKeepsTheBestScoreAndTheAchievementsAcrossARestart)
{
    UseLocalKit();
    ASSERT_TRUE(Authenticate());
    LocalUserRecord* user = Platform()->get_localUser();
    EXPECT_TRUE(user->get_authenticated());
    const std::string id = user->get_id()->ToUTF8();
    EXPECT_EQ(0u, id.rfind("L:", 0));
    ASSERT_NE(nullptr, user->get_image());
    EXPECT_EQ(76, user->get_image()->get_width());

    EXPECT_EQ(1, Report(100));
    // A lower score is still answered with true; the value of 100 read back after the restart
    // shows that it did not replace the best one.
    EXPECT_EQ(1, Report(50));
    EXPECT_EQ(1, Progress(50));
    // Not above what the cache holds: nothing is reported, and the answer is false.
    EXPECT_EQ(0, Progress(50));
    EXPECT_EQ(1, Progress(100));

    // The process ends; the next one finds everything in the database.
    m_Kit.reset();
    Reset();
    UseLocalKit();
    ASSERT_TRUE(Authenticate());
    EXPECT_EQ(id, Platform()->get_localUser()->get_id()->ToUTF8());

    LeaderboardRecord* board = Platform()->CreateLeaderboard();
    board->set_id(Kestro::String::New("best"));
    int loaded = -1;
    Platform()->LoadScoresOfLeaderboard(board, BoolCallback::New([&loaded](bool ok) { loaded = ok ? 1 : 0; }));
    // Asked before any frame has run: the kit's answer needs a frame to reach the main thread, so
    // the load is still pending here.
    EXPECT_TRUE(Platform()->IsLeaderboardLoading(board));
    ASSERT_TRUE(RunFramesUntil([&] { return loaded != -1; }));
    EXPECT_EQ(1, loaded);
    ASSERT_EQ(1, board->get_scores().Length());
    EXPECT_EQ(100, board->get_scores().GetAt(0)->get_value());
    EXPECT_EQ(1, board->get_scores().GetAt(0)->get_rank());
    EXPECT_EQ(id, board->get_localUserScore()->get_userID()->ToUTF8());
    EXPECT_EQ(1u, board->get_maxRange());
    EXPECT_FALSE(Platform()->IsLeaderboardLoading(board));
    EXPECT_EQ(0, GameCenterPlatform::GetLeaderboardListCount());

    int achievements = -1;
    bool completed = false;
    Platform()->LoadAchievements(
        AchievementsCallback::New([&achievements, &completed](Kestro::ArrayRef<AchievementRecord*> loaded) {
            // The length is compared first, so GetAt(0) is not reached on an empty array. The
            // reports of 50 and 100 were for the same achievement, hence one entry.
            achievements = loaded.Length();
            completed = loaded.Length() == 1 && loaded.GetAt(0)->get_completed();
        }));
    ASSERT_TRUE(RunFramesUntil([&] { return achievements != -1; }));
    EXPECT_EQ(1, achievements);
    EXPECT_TRUE(completed);
}

TEST_F(GameCenterBridgeTest, FriendsAndUsersLoadedTogetherEachCountTheirOwnPhotos)
{
    UseLocalKit();
    m_Kit->AddPlayer({"P:friend", "Friend", true}, nullptr);
    m_Kit->AddPlayer({"P:a", "A", false}, nullptr);
    m_Kit->AddPlayer({"P:b", "B", false}, nullptr);
    ASSERT_TRUE(Authenticate());

    int friends = -1;
    int users = -1;
    // Both loads start before any frame runs, so their photos are under way together and a count
    // shared between them would mix them up.
    Platform()->LoadFriends(nullptr, BoolCallback::New([&friends](bool ok) { friends = ok ? 1 : 0; }));
    Kestro::ArrayRef<Kestro::String*> ids = Kestro::ArrayRef<Kestro::String*>::New(3);
    ids.SetAt(0, Kestro::String::New("P:a"));
    ids.SetAt(1, Kestro::String::New("P:friend"));
    ids.SetAt(2, Kestro::String::New("P:b"));
    Platform()->LoadUsers(
        ids, UsersCallback::New([&users](Kestro::ArrayRef<UserProfileRecord*> loaded) { users = loaded.Length(); }));
    // The two triggers need separate frames, as a frame delivers at most one callback, so the wait
    // is for both.
    ASSERT_TRUE(RunFramesUntil([&] { return friends != -1 && users != -1; }));
    EXPECT_EQ(1, friends);
    EXPECT_EQ(3, users);
    Kestro::ArrayRef<UserProfileRecord*> friendList = Platform()->get_localUser()->get_friends();
    ASSERT_EQ(1, friendList.Length());
    EXPECT_EQ("P:friend", friendList.GetAt(0)->get_id()->ToUTF8());
    EXPECT_EQ(76, friendList.GetAt(0)->get_image()->get_width());
    // The users come back in the order of the ids asked for: index 1 is "P:friend" and index 2 is
    // "P:b".
    EXPECT_TRUE(GameCenterPlatform::s_Users.GetAt(1)->get_isFriend());
    EXPECT_FALSE(GameCenterPlatform::s_Users.GetAt(2)->get_isFriend());
    // Each trigger came once: nothing is left to deliver.
    RunFramesUntil([] { return false; });
    EXPECT_EQ(0u, GameCenterBridge::GetQueuedCallbackCount());
}

TEST_F(GameCenterBridgeTest, AFailedAchievementLoadBeforeAProgressReportStillAnswersFalse)
{
    FailingKit kit;
    ::GameKit::SetGameKit(&kit);
    ASSERT_TRUE(Authenticate());
    EXPECT_EQ(0, Progress(60));
    // The kit would refuse a report as well, so the false answer alone does not show where things
    // stopped. A count of 0 shows that the failed load ended the attempt.
    EXPECT_EQ(0, kit.reports);
    int achievements = -1;
    Platform()->LoadAchievements(AchievementsCallback::New(
        [&achievements](Kestro::ArrayRef<AchievementRecord*> loaded) { achievements = loaded.Length(); }));
    EXPECT_TRUE(RunFramesUntil([&] { return achievements != -1; }));
    // A failed load still calls back, with an empty array: 0 and not the initial -1.
    EXPECT_EQ(0, achievements);
}
} // namespace GameCenterBridgeTests
