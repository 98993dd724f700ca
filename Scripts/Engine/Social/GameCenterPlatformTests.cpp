/*
 * Tests the Game Center platform class against a fake native layer, with no real kit behind it.
 * Free functions registered as internal calls stand in for the native side and keep their state in
 * the running test's FakeNative, reached through s_Native. A test calls the platform, then plays
 * the native side itself by changing that state and calling wrappers such as
 * LeaderboardCallbackWrapper. Since the platform's state is static, the fixture resets it both
 * before and after the test body. The tests also pin record defaults, the script interfaces and
 * the conversion from flat native data.
 */
#include "Scripts/Engine/Social/GameCenterPlatform.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

namespace GameCenterPlatformTests
{
// Initialised with the other statics of this namespace, which puts the environment in place before
// the tests start.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using namespace OrvexEngine::SocialPlatforms;
using namespace OrvexEngine::SocialPlatforms::GameCenter;

// What the native layer answers, as the tests set it: an absent kit by default (not signed in,
// and an authentication answered false at once).
struct FakeNative
{
    // Besides the authentication answer, this decides what Native_UserName and Native_UserID
    // return.
    bool authenticated = false;
    // When true, the answer comes back inside Native_Authenticate, so the script callback runs
    // before the platform's own Authenticate call has returned.
    bool answerAtOnce = true;
    int authenticateCalls = 0;
    // Staying at 0 shows that a score was answered by the platform itself and did not reach the
    // native layer.
    int reportScoreCalls = 0;
    // Native leaderboard requests by handle: whether each is still loading.
    std::map<void*, bool> leaderboards;
};
// Points at the running test's fake and is null between tests. Native_Loading and Native_Dispose
// check for null because they can be reached late; the other functions expect a running test.
FakeNative* s_Native = nullptr;
// Finalisers of earlier tests' leaderboards may run on the collector's thread at any time: the
// fake's state is locked, and handles are never reused.
std::mutex s_NativeMutex;
// Starting at 1 keeps null free to mean "no request". Because the number only grows, a late
// finaliser erases its own old handle and cannot hit an entry of the current test.
std::intptr_t s_NextHandle = 1;

// The count is raised before the callback, so code run by the callback already sees this call
// counted.
void Native_Authenticate()
{
    ++s_Native->authenticateCalls;
    if (s_Native->answerAtOnce)
        GameCenterPlatform::AuthenticateCallbackWrapper(s_Native->authenticated ? 1 : 0);
}
bool Native_Authenticated()
{
    return s_Native->authenticated;
}
// Signed out gives an empty string, not null, as Native_UserID does too.
Kestro::String* Native_UserName()
{
    return Kestro::String::New(s_Native->authenticated ? "Local Player" : "");
}
Kestro::String* Native_UserID()
{
    return Kestro::String::New(s_Native->authenticated ? "L:1" : "");
}
bool Native_Underage()
{
    return false;
}
// The native layer's own placeholder stands in for the photo; here the profile keeps the texture
// it made, so that the test's engine objects stay countable.
OrvexEngine::Texture2D* Native_UserImage()
{
    // Null until a local user exists. After that the answer is the texture the profile already
    // holds, so no second texture comes into being here.
    LocalUserRecord* user = GameCenterPlatform::s_LocalUser;
    return user != nullptr ? user->get_image() : nullptr;
}
// The score and board arguments are dropped, since the tests only ask whether the call got this
// far.
void Native_ReportScore(std::int64_t, Kestro::String*)
{
    ++s_Native->reportScoreCalls;
}
// Plays the start of a load: a fresh handle is marked as loading and written into the leaderboard,
// where Native_Loading and Native_Dispose later find it.
void Native_LoadScores(GcLeaderboard* self, Kestro::String*, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    std::lock_guard<std::mutex> lock(s_NativeMutex);
    void* handle = reinterpret_cast<void*>(s_NextHandle++);
    s_Native->leaderboards[handle] = true;
    self->m_InternalLeaderboard.m_Value = handle;
}
bool Native_Loading(GcLeaderboard* self)
{
    std::lock_guard<std::mutex> lock(s_NativeMutex);
    if (s_Native == nullptr)
        return false;
    // Uses find because operator[] would insert an entry for an unknown handle and upset the
    // tests' counts of open requests. A disposed leaderboard holds null, which is not in the map,
    // and so reads as not loading.
    auto found = s_Native->leaderboards.find(self->m_InternalLeaderboard.m_Value);
    return found != s_Native->leaderboards.end() && found->second;
}
// Also run by finalisers, after the test that made the leaderboard has ended.
void Native_Dispose(GcLeaderboard* self)
{
    std::lock_guard<std::mutex> lock(s_NativeMutex);
    if (s_Native != nullptr)
        s_Native->leaderboards.erase(self->m_InternalLeaderboard.m_Value);
    // With the handle cleared, a second Dispose, for example by the finaliser after an explicit
    // one, looks up null and erases nothing.
    self->m_InternalLeaderboard.m_Value = nullptr;
}

// The lambda runs during static initialisation and binds the fakes before the tests start; the
// bool exists only to give it something to initialise. Each name is the full script class name,
// "::" and the method name.
const bool s_Registered = [] {
    const char* platform = "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::";
    const char* board = "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::";
    Kestro::RegisterInternalCall(std::string(platform) + "Internal_Authenticate", &Native_Authenticate);
    Kestro::RegisterInternalCall(std::string(platform) + "Internal_Authenticated", &Native_Authenticated);
    Kestro::RegisterInternalCall(std::string(platform) + "Internal_UserName", &Native_UserName);
    Kestro::RegisterInternalCall(std::string(platform) + "Internal_UserID", &Native_UserID);
    Kestro::RegisterInternalCall(std::string(platform) + "Internal_Underage", &Native_Underage);
    Kestro::RegisterInternalCall(std::string(platform) + "Internal_UserImage", &Native_UserImage);
    Kestro::RegisterInternalCall(std::string(platform) + "Internal_ReportScore", &Native_ReportScore);
    Kestro::RegisterInternalCall(std::string(board) + "Internal_LoadScores", &Native_LoadScores);
    Kestro::RegisterInternalCall(std::string(board) + "Loading", &Native_Loading);
    Kestro::RegisterInternalCall(std::string(board) + "Dispose", &Native_Dispose);
    return true;
}();

// Gives each test a fresh fake and a clean platform. The members are built before the constructor
// body and destroyed after the destructor body, so both resets run while m_Mono and m_Native are
// alive.
class GameCenterPlatformTest : public TextureTest
{
protected:
    GameCenterPlatformTest()
    {
        {
            // The lock is released before ResetPlatform. The mutex is not recursive, so holding it
            // would deadlock if the reset led to Native_Dispose on this thread.
            std::lock_guard<std::mutex> lock(s_NativeMutex);
            s_Native = &m_Native;
        }
        ResetPlatform();
    }
    ~GameCenterPlatformTest() override
    {
        // Done while s_Native still points at the fake. Setting the pointer to null afterwards,
        // under the lock, makes late finalisers find no fake where they would otherwise touch the
        // destroyed m_Native.
        ResetPlatform();
        std::lock_guard<std::mutex> lock(s_NativeMutex);
        s_Native = nullptr;
    }

    // The class's state lives for the process; each test starts from the class initialiser's.
    static void ResetPlatform()
    {
        using P = GameCenterPlatform;
        // Tests pass callbacks that capture their locals by reference. One left pending would
        // write into a dead stack frame if the next test triggered it.
        P::s_AuthenticateCallback = BoolCallback();
        P::s_AchievementLoaderCallback = AchievementsCallback();
        P::s_ScoreCallback = BoolCallback();
        P::s_LeaderboardCallback = BoolCallback();
        P::s_FriendsCallback = BoolCallback();
        P::s_Friends = Kestro::ArrayRef<UserProfileRecord*>();
        // The texture goes first, because the profile is the only path to it once the static
        // pointer is cleared.
        if (P::s_LocalUser != nullptr)
            DestroyImage(P::s_LocalUser);
        P::s_LocalUser = nullptr;
        // The list itself may not exist yet, hence the check before clearing it.
        if (P::s_Leaderboards)
            P::s_Leaderboards.Clear();
    }
    static void DestroyImage(UserProfileRecord* profile)
    {
        // Goes from the script-side texture to the engine object behind it and destroys that; if
        // there is no such object, nothing happens.
        if (::Object* texture = ScriptingObjectGetCachedPtr(profile->get_image()))
            DestroySingleObject(texture);
    }
    // Counts plain log entries only, so warnings and errors do not change the exact numbers the
    // tests expect.
    static int InfoLines(const LogCapture& log)
    {
        int lines = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            lines += entry.type == LogType_Log ? 1 : 0;
        return lines;
    }

    // Declared before m_Native, so it is constructed first and destroyed last.
    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
    FakeNative m_Native;
};

// Pins the values set by the parameterless constructors in SocialRecords.cpp; a change to a
// default there has to be matched here.
TEST_F(GameCenterPlatformTest, NewRecordsHoldTheirDefaults)
{
    LeaderboardRecord* board = LeaderboardRecord::New();
    EXPECT_EQ(1, board->get_range().from);
    EXPECT_EQ(10, board->get_range().count);
    EXPECT_EQ(LeaderboardTimeScope::AllTime, board->get_timeScope());
    EXPECT_EQ(LeaderboardUserScope::Global, board->get_userScope());
    // An assertion, not an expectation, because the next line asks the array for its length. The
    // default is an empty array, not a null one.
    ASSERT_TRUE(board->get_scores());
    EXPECT_EQ(0, board->get_scores().Length());
    ASSERT_TRUE(board->GetUserFilter());
    EXPECT_EQ(0, board->GetUserFilter().Length());
    // The board creates its own local score, and a score built from just an ID and a value gets
    // rank -1.
    EXPECT_EQ(-1, board->get_localUserScore()->get_rank());
    EXPECT_FALSE(board->get_loading());

    AchievementRecord* achievement = AchievementRecord::New();
    EXPECT_EQ(0.0, achievement->get_percentCompleted());
    EXPECT_FALSE(achievement->get_completed());
    EXPECT_FALSE(achievement->get_hidden());
    // Zero ticks is 0001-01-01 00:00:00, the date of an achievement that has not been reported.
    EXPECT_EQ(0, achievement->get_lastReportedDate().get_Ticks());

    LocalUserRecord* user = LocalUserRecord::New();
    OrvexEngine::Texture2D* image = user->get_image();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(32, image->get_width());
    EXPECT_EQ(32, image->get_height());
    EXPECT_EQ(OrvexEngine::TextureFormat::ARGB32, image->get_format());
    EXPECT_EQ(kPlaceholderID, user->get_id()->ToUTF8());
    EXPECT_EQ(ProfileState::Offline, user->get_state());
    EXPECT_EQ(0, user->get_friends().Length());
    EXPECT_FALSE(user->get_authenticated());
    // This user is not the platform's s_LocalUser, so ResetPlatform would not find its texture.
    DestroyImage(user);
}

// Scripts may hold each record and the platform by its read-only interface: the script classes
// implement them (a local user is a user profile too), the interfaces declare the members, and C++
// reaching a record through one reads the record's own values.
TEST_F(GameCenterPlatformTest, RecordsAndThePlatformAnswerThroughTheirReadOnlyInterfaces)
{
    ScoreRecord* score = static_cast<ScoreRecord*>(Kestro::Object::New(Kestro::ClassOf<ScoreRecord*>()));
    // Object::New is followed by an explicit constructor call, as in the records' own New
    // functions. The value 4000000000 does not fit in a signed 32-bit integer, where it would turn
    // into -294967296, so it shows that the interface carries all 64 bits.
    score->CtorIdValue(Kestro::String::New("best"), 4000000000LL);
    IScore::Calls* scoreCalls = Kestro::CallsOf<IScore>(score);
    ASSERT_NE(nullptr, scoreCalls);
    EXPECT_EQ(4000000000LL, scoreCalls->get_value());
    EXPECT_EQ("best", scoreCalls->get_leaderboardID()->ToUTF8());
    EXPECT_EQ(-1, scoreCalls->get_rank());
    // For an interface the class does not implement, CallsOf answers null, which makes it usable
    // as a type test.
    EXPECT_EQ(nullptr, Kestro::CallsOf<IAchievement>(score));

    LocalUserRecord* user = LocalUserRecord::New();
    ASSERT_NE(nullptr, Kestro::CallsOf<IUserProfile>(user));
    ASSERT_NE(nullptr, Kestro::CallsOf<ILocalUser>(user));
    EXPECT_EQ(kPlaceholderID, Kestro::CallsOf<IUserProfile>(user)->get_id()->ToUTF8());
    EXPECT_FALSE(Kestro::CallsOf<ILocalUser>(user)->get_authenticated());
    DestroyImage(user);

    LeaderboardRecord* board = LeaderboardRecord::New();
    ASSERT_NE(nullptr, Kestro::CallsOf<ILeaderboard>(board));
    EXPECT_EQ(10, Kestro::CallsOf<ILeaderboard>(board)->get_range().count);
    ASSERT_NE(nullptr, Kestro::CallsOf<IAchievement>(AchievementRecord::New()));

    // One record class, one interface it must implement, and one member that the interface must
    // declare.
    struct Case
    {
        const Kestro::Class* record;
        const Kestro::Class* face;
        const char* member;
    };
    // LocalUserRecord is listed twice: it gets IUserProfile through its base class and ILocalUser
    // by its own registration.
    const Case cases[] = {
        {Kestro::ClassOf<AchievementRecord*>(), Kestro::ClassOf<IAchievement>(), "get_lastReportedDate"},
        {Kestro::ClassOf<AchievementDescriptionRecord*>(), Kestro::ClassOf<IAchievementDescription>(), "get_points"},
        {Kestro::ClassOf<ScoreRecord*>(), Kestro::ClassOf<IScore>(), "get_formattedValue"},
        {Kestro::ClassOf<LeaderboardRecord*>(), Kestro::ClassOf<ILeaderboard>(), "get_scores"},
        {Kestro::ClassOf<UserProfileRecord*>(), Kestro::ClassOf<IUserProfile>(), "get_state"},
        {Kestro::ClassOf<LocalUserRecord*>(), Kestro::ClassOf<IUserProfile>(), "get_userName"},
        {Kestro::ClassOf<LocalUserRecord*>(), Kestro::ClassOf<ILocalUser>(), "get_friends"},
        {Kestro::ClassOf<GameCenterPlatform*>(), Kestro::ClassOf<ISocialPlatform>(), "LoadScores"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        ASSERT_NE(nullptr, c.face);
        EXPECT_TRUE(c.face->IsInterface());
        EXPECT_TRUE(c.record->IsSubclassOf(c.face));
        const Kestro::Method* method = c.face->FindMethod(c.member);
        ASSERT_NE(nullptr, method);
        EXPECT_TRUE(method->IsAbstract());
    }
    // Both forms of LoadScores, by leaderboard ID and by leaderboard record.
    EXPECT_NE(nullptr, Kestro::ClassOf<ISocialPlatform>()->FindMethod("LoadScores", 2));
    // Both forms take two parameters, so the lookup by name and count above cannot tell them
    // apart. Counting the methods by name shows that both were registered.
    int loadScores = 0;
    for (const Kestro::Method* method : Kestro::ClassOf<ISocialPlatform>()->GetMethods())
        loadScores += std::string_view(method->GetName()) == "LoadScores" ? 1 : 0;
    EXPECT_EQ(2, loadScores);
    EXPECT_FALSE(Kestro::ClassOf<ScoreRecord*>()->IsSubclassOf(Kestro::ClassOf<IUserProfile>()));

    GameCenterPlatform* platform = GameCenterPlatform::New();
    ASSERT_NE(nullptr, Kestro::CallsOf<ISocialPlatform>(platform));
    // Compares pointers: the interface must hand out the one shared local user, not a copy.
    EXPECT_EQ(GameCenterPlatform::GetLocalUser(), Kestro::CallsOf<ISocialPlatform>(platform)->get_localUser());
}

TEST_F(GameCenterPlatformTest, FlatRecordsConvertWordForWord)
{
    // The two halves of a 64-bit score: value = high * 4294967296 + low, with low unsigned and
    // high signed.
    struct Case
    {
        std::uint32_t low;
        std::int32_t high;
        std::int64_t value;
    };
    // The first two cases fail if low is sign-extended: 0x80000000 would become -2147483648. With
    // low 5 and high 1 the sum is 4294967296 + 5 = 4294967301, and with high -1 it is -4294967296
    // + 4294967295 = -1.
    const Case cases[] = {
        {0x80000000u, 0, 2147483648LL},
        {0xFFFFFFFFu, 0, 4294967295LL},
        {5u, 1, 4294967301LL},
        {0xFFFFFFFFu, -1, -1},
    };
    for (const Case& c : cases)
    {
        // The 0 after the two halves is the date in Unix seconds, hence 1970 below; the final 3 is
        // the rank.
        GcScoreData data{Kestro::String::New("best"), c.low, c.high, 0, Kestro::String::New("x"),
                         Kestro::String::New("P:1"),  3};
        ScoreRecord* score = data.ToScoreRecord();
        EXPECT_EQ(c.value, score->get_value()) << c.low << " " << c.high;
        EXPECT_EQ(3, score->get_rank());
        EXPECT_EQ("P:1", score->get_userID()->ToUTF8());
        EXPECT_EQ("1970-01-01 00:00:00", score->get_date().ToString()->ToUTF8());
    }

    // Completed is 0 and hidden is 2. Here 2 counts as true, unlike the friend flag further down.
    GcAchievementData achievement{Kestro::String::New("first"), 50.0, 0, 2, 0};
    AchievementRecord* record = achievement.ToAchievementRecord();
    EXPECT_EQ("1970-01-01 00:00:00", record->get_lastReportedDate().ToString()->ToUTF8());
    EXPECT_TRUE(record->get_hidden());
    EXPECT_FALSE(record->get_completed());
    // 1970 has 365 days, so 366 days after its first day is 1971-01-02; the remaining 3661 seconds
    // are 01:01:01.
    GcAchievementData later{Kestro::String::New("first"), 100.0, 1, 0, 86400 * 366 + 3661};
    EXPECT_EQ("1971-01-02 01:01:01", later.ToAchievementRecord()->get_lastReportedDate().ToString()->ToUTF8());

    // Only exactly 1 is a friend; a converted profile makes no texture of its own.
    GcUserProfileData two{Kestro::String::New("A"), Kestro::String::New("P:2"), 2, nullptr};
    EXPECT_FALSE(two.ToUserProfileRecord()->get_isFriend());
    GcUserProfileData one{Kestro::String::New("A"), Kestro::String::New("P:2"), 1, nullptr};
    UserProfileRecord* profile = one.ToUserProfileRecord();
    EXPECT_TRUE(profile->get_isFriend());
    EXPECT_EQ(nullptr, profile->get_image());
    EXPECT_EQ(ProfileState::Offline, profile->get_state());
}

TEST_F(GameCenterPlatformTest, WithoutTheKitRequestsAnswerAtOnceAndNothingRaises)
{
    GameCenterPlatform* platform = GameCenterPlatform::New();
    // Starts at -1, which neither answer produces, so a 0 later proves that the callback ran and
    // was given false. The other result variables here work the same way.
    int authenticated = -1;
    // No local user exists yet when the answer comes back at once.
    ASSERT_EQ(nullptr, GameCenterPlatform::s_LocalUser);
    platform->Authenticate(nullptr, BoolCallback::New([&authenticated](bool ok) { authenticated = ok ? 1 : 0; }));
    EXPECT_EQ(0, authenticated);
    // Handling the answer must have created the local user, since none existed before the call.
    ASSERT_NE(nullptr, GameCenterPlatform::s_LocalUser);
    EXPECT_FALSE(platform->get_localUser()->get_authenticated());
    EXPECT_FALSE(GameCenterPlatform::s_AuthenticateCallback);

    // Capture starts after authentication, so only the achievement request can add to the count
    // checked below.
    LogCapture log;
    int achievements = -1;
    platform->LoadAchievements(AchievementsCallback::New(
        [&achievements](Kestro::ArrayRef<AchievementRecord*> loaded) { achievements = loaded.Length(); }));
    EXPECT_EQ(0, achievements);
    EXPECT_EQ(1, InfoLines(log));

    int reported = -1;
    platform->ReportScore(100, Kestro::String::New("best"),
                          BoolCallback::New([&reported](bool ok) { reported = ok ? 1 : 0; }));
    EXPECT_EQ(0, reported);
    // The false came from the platform alone; the native function was not entered.
    EXPECT_EQ(0, m_Native.reportScoreCalls);
    EXPECT_FALSE(platform->IsLeaderboardLoading(LeaderboardRecord::New()));

    // A null callback where the answer is given at once raises the runtime's null reference.
    EXPECT_THROW(platform->ReportScore(1, Kestro::String::New("best"), BoolCallback()), Kestro::ScriptException);
}

TEST_F(GameCenterPlatformTest, CompletedLeaderboardLoadsLeaveNoEntryBehind)
{
    m_Native.authenticated = true;
    GameCenterPlatform* platform = GameCenterPlatform::New();
    int answers = 0;
    // Many rounds, so that entries left behind by finished loads would pile up and show.
    for (int i = 0; i < 1000; ++i)
    {
        LeaderboardRecord* board = LeaderboardRecord::New();
        platform->LoadScoresOfLeaderboard(board, BoolCallback::New([&answers](bool ok) { answers += ok ? 1 : 0; }));
        EXPECT_TRUE(platform->IsLeaderboardLoading(board));
        // The native layer finishes the load, then the queued answer arrives.
        {
            std::lock_guard<std::mutex> lock(s_NativeMutex);
            // Exactly one open request means the previous round's was disposed of when its answer
            // arrived, not whenever the collector got to it. It also makes begin() this round's
            // board. The lock has to end with this block, because IsLeaderboardLoading leads to
            // Native_Loading, which takes the same mutex.
            ASSERT_EQ(1u, m_Native.leaderboards.size());
            m_Native.leaderboards.begin()->second = false;
        }
        EXPECT_FALSE(platform->IsLeaderboardLoading(board));
        // Plays the native answer: the platform drops the finished entry and runs the stored
        // callback with true.
        GameCenterPlatform::LeaderboardCallbackWrapper(true);
        EXPECT_FALSE(platform->IsLeaderboardLoading(board));
    }
    EXPECT_EQ(1000, answers);
    EXPECT_EQ(0, GameCenterPlatform::GetLeaderboardListCount());
    {
        std::lock_guard<std::mutex> lock(s_NativeMutex);
        EXPECT_TRUE(m_Native.leaderboards.empty());
    }
    DestroyImage(platform->get_localUser());
    // Cleared along with the texture, so the final reset does not visit this profile again.
    GameCenterPlatform::s_LocalUser = nullptr;

    // A load still running keeps its entry while others complete.
    LeaderboardRecord* slow = LeaderboardRecord::New();
    // Nothing marks this request as finished in the fake, so the answer below arrives while it is
    // still loading and must not remove it.
    platform->LoadScoresOfLeaderboard(slow, BoolCallback::New([](bool) {}));
    GameCenterPlatform::LeaderboardCallbackWrapper(true);
    EXPECT_TRUE(platform->IsLeaderboardLoading(slow));
    EXPECT_EQ(1, GameCenterPlatform::GetLeaderboardListCount());

    // The parameter is a plain object, so a string gets through the compiler and has to be refused
    // at run time.
    EXPECT_THROW(platform->LoadScoresOfLeaderboard(Kestro::String::New("not a board"), BoolCallback::New([](bool) {})),
                 Kestro::ScriptException);
}

TEST_F(GameCenterPlatformTest, ProfileArraysKeepTheirLengthAndRefuseIndicesOutside)
{
    GameCenterPlatform::ClearFriends(2);
    // A second reference to the same array, kept to tell later whether the platform reused or
    // replaced it.
    Kestro::ArrayRef<UserProfileRecord*> first = GameCenterPlatform::s_Friends;
    GameCenterPlatform::SetFriends(GcUserProfileData{Kestro::String::New("A"), Kestro::String::New("P:a"), 1, nullptr},
                                   0);
    // A repeated load with the same count keeps the array and overwrites in place.
    GameCenterPlatform::ClearFriends(2);
    EXPECT_TRUE(first == GameCenterPlatform::s_Friends);
    EXPECT_EQ("P:a", first.GetAt(0)->get_id()->ToUTF8());

    LogCapture log;
    // With length 2 the valid indices are 0 and 1, so 2 is just past the end and the -1 below just
    // before the start. Both calls must log and return without raising.
    GameCenterPlatform::SetFriends(GcUserProfileData{Kestro::String::New("B"), Kestro::String::New("P:b"), 1, nullptr},
                                   2);
    GameCenterPlatform::SetFriendImage(nullptr, -1);
    EXPECT_EQ(3, InfoLines(log));
    // Slot 1 was not filled, and the refused writes did not land in it.
    EXPECT_EQ(nullptr, first.GetAt(1));

    int result = -1;
    GameCenterPlatform::s_FriendsCallback = BoolCallback::New([&result](bool ok) { result = ok ? 1 : 0; });
    GameCenterPlatform::TriggerFriendsCallbackWrapper(1);
    EXPECT_EQ(1, result);
    // The local user receives the very array held in s_Friends, not a copy. The test makes no
    // local user itself, so the platform calls above must have done so.
    EXPECT_TRUE(first == GameCenterPlatform::s_LocalUser->get_friends());

    // A different count cannot reuse the array, so a new one takes its place.
    GameCenterPlatform::ClearFriends(1);
    EXPECT_FALSE(first == GameCenterPlatform::s_Friends);
}
} // namespace GameCenterPlatformTests
