/*
 * Carries script requests to the native game services layer and brings its answers back. A request
 * stores the script's callback in a static slot and then makes an internal call; a static entry
 * point later converts the answer and runs the callback from that slot. Friends, users and
 * achievement descriptions arrive in pieces: an array is sized, filled by index, then handed over
 * by a trigger. A ranged leaderboard load travels in its own GcLeaderboard, held in a static list
 * until a sweep finds it idle. The registrations at the end bind the names by which this code is
 * reached.
 */
#include "Scripts/Engine/Social/GameCenterPlatform.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Core/Logging.h"

#include <string>

namespace OrvexEngine::SocialPlatforms::GameCenter
{
namespace GameCenterPlatformDetail
{
// Prefixes for internal call names. Adjacent string literals join, so ORVEX_GC_LEADERBOARD
// "Loading()" becomes "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()". The
// parameter list in each name has to agree with the InternalCall template beside it; for instance
// methods the template has the object as an extra first argument that the name leaves out.
#define ORVEX_GC_PLATFORM "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define ORVEX_GC_LEADERBOARD "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

void LogInfo(const char* text)
{
    // The text is turned into a script string before this returns, so callers may pass c_str() of
    // a temporary std::string, which lives until the end of the full expression.
    OrvexEngine::Debug::Log(Kestro::String::New(text));
}

// The class initialiser's part: the arrays and the list exist before any entry point uses them.
void EnsureStatics()
{
    using P = GameCenterPlatform;
    // Each member is tested on its own and made only when null, so repeated calls cost little and
    // never replace data that has already been filled in. The local user is not made here;
    // GetLocalUser and PopulateLocalUser do that.
    if (!P::s_AchievementDescriptions)
        P::s_AchievementDescriptions = Kestro::ArrayRef<AchievementDescriptionRecord*>::New(0);
    if (!P::s_Friends)
        P::s_Friends = Kestro::ArrayRef<UserProfileRecord*>::New(0);
    if (!P::s_Users)
        P::s_Users = Kestro::ArrayRef<UserProfileRecord*>::New(0);
    // The list must exist before ReleaseCompletedLeaderboards, IsLeaderboardLoading or
    // GetLeaderboardListCount touch it, which is why each of them calls this first.
    if (!P::s_Leaderboards)
        P::s_Leaderboards = Kestro::ListRef<GcLeaderboard*>::New();
}

// Checked downcast for boards that scripts pass as plain objects. Null passes through as null, so
// a caller that needs a record tests for it separately; an object of another class raises and does
// not return.
LeaderboardRecord* AsLeaderboardRecord(Kestro::Object* board)
{
    if (board != nullptr && !board->IsInstanceOf(Kestro::ClassOf<LeaderboardRecord*>()))
        Kestro::Raise<Kestro::InvalidCastException>("Cannot cast from source type " + board->GetClass()->GetFullName() +
                                                    " to destination type " +
                                                    Kestro::ClassOf<LeaderboardRecord*>()->GetFullName() + ".");
    return static_cast<LeaderboardRecord*>(board);
}

// The clear call of the array protocol: an array of that length stays, with its old entries.
template<typename T>
void ResizeArray(Kestro::ArrayRef<T*>& array, std::int32_t count)
{
    // With 5 entries and a count of 5 nothing changes, and the old entries remain until the set
    // calls overwrite them. A count of 3 gives a new array of 3 null entries.
    if (array && array.Length() == count)
        return;
    // A negative count gives an empty array. It can never equal a length in the test above, so it
    // makes a new one on each call.
    array = Kestro::ArrayRef<T*>::New(count < 0 ? 0 : count);
}

// Stores one converted profile for SetFriends or SetUser. The clear call has to come first with a
// large enough count: for an array of 3, indices 0 to 2 are stored, while 3 or -1 is logged and
// dropped.
void SetProfile(Kestro::ArrayRef<UserProfileRecord*>& array, const GcUserProfileData& data, std::int32_t index)
{
    // The null test comes first because Length() is asked in the same condition; an array that no
    // clear call has made yet is treated like a bad index.
    if (!array || index < 0 || index >= array.Length())
    {
        LogInfo(("Index out of bounds: " + std::to_string(index)).c_str());
        return;
    }
    array.SetAt(index, data.ToUserProfileRecord());
}
} // namespace GameCenterPlatformDetail

// Builds a script record from the flat one. Any non-zero m_Completed or m_Hidden counts as true.
// Completion is not derived from the percentage: 100.0 with m_Completed 0 still passes false for
// completed.
AchievementRecord* GcAchievementData::ToAchievementRecord() const
{
    AchievementRecord* record =
        static_cast<AchievementRecord*>(Kestro::Object::New(Kestro::ClassOf<AchievementRecord*>()));
    record->Ctor(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                 DateTime::FromUnixSeconds(m_LastReportedSeconds));
    return record;
}

// The image is whatever the flat record carries at this moment; SetAchievementDescriptionImage can
// replace it on the finished record later. Any non-zero m_Hidden counts as true.
AchievementDescriptionRecord* GcAchievementDescriptionData::ToAchievementDescriptionRecord() const
{
    AchievementDescriptionRecord* record = static_cast<AchievementDescriptionRecord*>(
        Kestro::Object::New(Kestro::ClassOf<AchievementDescriptionRecord*>()));
    record->Ctor(m_Identifier, m_Title, m_Image, m_AchievedDescription, m_UnachievedDescription, m_Hidden != 0,
                 m_Points);
    return record;
}

// Joins the two words of the score as unsigned 64-bit values and reads the result as signed. High
// 1 and low 0 give 4294967296; high -1 and low 4294967294 give -2. The arithmetic is unsigned so
// that a negative high word can be shifted.
ScoreRecord* GcScoreData::ToScoreRecord() const
{
    // The low word is unsigned: 2^31 in it is +2147483648, not a negative value.
    const std::int64_t value =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_ValueHigh)) << 32 |
                                  static_cast<std::uint64_t>(m_ValueLow));
    ScoreRecord* record = static_cast<ScoreRecord*>(Kestro::Object::New(Kestro::ClassOf<ScoreRecord*>()));
    // The category comes first and the player third, which is not the order of the fields in
    // GcScoreData; both are strings, so swapping them would still compile.
    record->Ctor(m_Category, value, m_PlayerID, DateTime::FromUnixSeconds(m_Date), m_FormattedValue, m_Rank);
    return record;
}

UserProfileRecord* GcUserProfileData::ToUserProfileRecord() const
{
    // Converted profiles take the image they are given and make no texture of their own.
    return UserProfileRecord::New(m_UserName, m_UserID, m_IsFriend == 1, ProfileState::Offline, m_Image);
}

void GcLeaderboard::Ctor(LeaderboardRecord* board)
{
    // The record is kept by pointer, and Contains compares that pointer. Two records with the same
    // id are therefore different boards here.
    m_GenericLeaderboard = board;
}

GcLeaderboard* GcLeaderboard::New(LeaderboardRecord* board)
{
    GcLeaderboard* leaderboard = static_cast<GcLeaderboard*>(Kestro::Object::New(Kestro::ClassOf<GcLeaderboard*>()));
    leaderboard->Ctor(board);
    return leaderboard;
}

// Converts the native scores in order and gives the record the whole array at once, so scores from
// an earlier answer are not merged here.
void GcLeaderboard::SetScores(Kestro::ArrayRef<GcScoreData> scores)
{
    if (m_GenericLeaderboard == nullptr)
        return;
    // A null array counts as no scores: the record still receives an array, of length 0, in place
    // of null.
    const std::int32_t count = scores ? scores.Length() : 0;
    Kestro::ArrayRef<ScoreRecord*> records = Kestro::ArrayRef<ScoreRecord*>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        records.SetAt(i, scores.GetAt(i).ToScoreRecord());
    m_GenericLeaderboard->SetScores(records);
}

// The player's own score reaches the record apart from the array that SetScores delivers, and goes
// through the same conversion.
void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(score.ToScoreRecord());
}

void GcLeaderboard::SetMaxRange(std::uint32_t maxRange)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(Kestro::String* title)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}

// Starts a load by range. Both scopes cross as plain Int32 values, so the numeric values of the
// script enums are part of the agreement with the native layer.
void GcLeaderboard::Internal_LoadScores(Kestro::String* category, std::int32_t from, std::int32_t count,
                                        std::int32_t userScope, std::int32_t timeScope)
{
    static Kestro::InternalCall<void(GcLeaderboard*, Kestro::String*, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t)>
        s_Call(ORVEX_GC_LEADERBOARD
               "Internal_LoadScores(System.String,System.Int32,System.Int32,System.Int32,System.Int32)");
    s_Call(this, category, from, count, userScope, timeScope);
}

// Starts a load for named players. It takes no range and no user scope, since the list of ids
// itself selects the scores.
void GcLeaderboard::Internal_LoadScoresWithUsers(Kestro::String* category, std::int32_t timeScope,
                                                 Kestro::ArrayRef<Kestro::String*> userIDs)
{
    static Kestro::InternalCall<void(GcLeaderboard*, Kestro::String*, std::int32_t, Kestro::ArrayRef<Kestro::String*>)>
        s_Call(ORVEX_GC_LEADERBOARD "Internal_LoadScoresWithUsers(System.String,System.Int32,System.String[])");
    s_Call(this, category, timeScope, userIDs);
}

// Asks the native layer each time; no loading flag is cached on this side.
// ReleaseCompletedLeaderboards tests for an empty native request before it asks.
bool GcLeaderboard::Loading()
{
    static Kestro::InternalCall<bool(GcLeaderboard*)> s_Call(ORVEX_GC_LEADERBOARD "Loading()");
    return s_Call(this);
}

// Lets go of the native request. It is reached both from ReleaseCompletedLeaderboards and from the
// finaliser, so an object dropped from the list comes through here a second time, then with its
// request already empty.
void GcLeaderboard::Dispose()
{
    static Kestro::InternalCall<void(GcLeaderboard*)> s_Call(ORVEX_GC_LEADERBOARD "Dispose()");
    s_Call(this);
}

void GcLeaderboard::Finalize()
{
    // A script exception must not leave the finaliser, so it is swallowed here. Exceptions of
    // other types still pass through.
    try
    {
        Dispose();
    }
    catch (const Kestro::ScriptException&)
    {
        // The base finaliser runs all the same; there is nothing more to release here.
    }
}

// One slot for each kind of request, empty at start. AuthenticateCallbackWrapper empties its slot
// before calling; the other entry points leave theirs set, so a further answer of that kind
// reaches the same callback until a new request replaces it.
BoolCallback GameCenterPlatform::s_AuthenticateCallback;
BoolCallback GameCenterPlatform::s_FriendsCallback;
DescriptionsCallback GameCenterPlatform::s_AchievementDescriptionLoaderCallback;
AchievementsCallback GameCenterPlatform::s_AchievementLoaderCallback;
BoolCallback GameCenterPlatform::s_ProgressCallback;
BoolCallback GameCenterPlatform::s_ScoreCallback;
ScoresCallback GameCenterPlatform::s_ScoreLoaderCallback;
BoolCallback GameCenterPlatform::s_LeaderboardCallback;
UsersCallback GameCenterPlatform::s_UsersCallback;
BoolCallback GameCenterPlatform::s_ResetAchievements;
// These arrays start null and are made by EnsureStatics or by the matching clear call, whichever
// comes first.
Kestro::ArrayRef<AchievementDescriptionRecord*> GameCenterPlatform::s_AchievementDescriptions;
Kestro::ArrayRef<UserProfileRecord*> GameCenterPlatform::s_Friends;
Kestro::ArrayRef<UserProfileRecord*> GameCenterPlatform::s_Users;
// Null until GetLocalUser or PopulateLocalUser makes it. The same object is then filled again in
// place, so scripts that hold it see later changes.
LocalUserRecord* GameCenterPlatform::s_LocalUser;
// Holds each ranged load from just before its native call until a sweep finds it no longer
// loading.
Kestro::ListRef<GcLeaderboard*> GameCenterPlatform::s_Leaderboards;

GameCenterPlatform* GameCenterPlatform::New()
{
    // Ctor is not called because its body is empty. Work added to Ctor would have to be called
    // from here too.
    return static_cast<GameCenterPlatform*>(Kestro::Object::New(Kestro::ClassOf<GameCenterPlatform*>()));
}

// The user argument is ignored, as there is one local user for the class. No signed-in check is
// made, since this is the call that signs the player in.
void GameCenterPlatform::Authenticate(LocalUserRecord*, BoolCallback callback)
{
    static Kestro::InternalCall<void()> s_Call(ORVEX_GC_PLATFORM "Internal_Authenticate()");
    // The slot is filled before the native call because the answer can arrive during that call; in
    // the other order it would find an empty or outdated callback. The requests below keep the
    // same order.
    s_AuthenticateCallback = callback;
    s_Call();
}

// Unlike the other loads, this one goes to the native layer without testing for a signed-in
// player, so the answer comes through TriggerFriendsCallbackWrapper in that case as well.
void GameCenterPlatform::LoadFriends(LocalUserRecord*, BoolCallback callback)
{
    static Kestro::InternalCall<void()> s_Call(ORVEX_GC_PLATFORM "Internal_LoadFriends()");
    s_FriendsCallback = callback;
    s_Call();
}

void GameCenterPlatform::LoadAchievementDescriptions(DescriptionsCallback callback)
{
    static Kestro::InternalCall<void()> s_Call(ORVEX_GC_PLATFORM "Internal_LoadAchievementDescriptions()");
    // The test comes before the slot is written, so a refused request answers its own callback and
    // leaves that of an earlier request still waiting in place. The same holds for the requests
    // below that make this test.
    if (!RequireAuthenticatedUser())
    {
        callback(Kestro::ArrayRef<AchievementDescriptionRecord*>::New(0));
        return;
    }
    s_AchievementDescriptionLoaderCallback = callback;
    s_Call();
}

void GameCenterPlatform::LoadAchievements(AchievementsCallback callback)
{
    static Kestro::InternalCall<void()> s_Call(ORVEX_GC_PLATFORM "Internal_LoadAchievements()");
    if (!RequireAuthenticatedUser())
    {
        callback(Kestro::ArrayRef<AchievementRecord*>::New(0));
        return;
    }
    s_AchievementLoaderCallback = callback;
    s_Call();
}

// Passes the id and the progress on as given, with no range check. The callback gets false at once
// when nobody is signed in, otherwise the flag that ProgressCallbackWrapper receives.
void GameCenterPlatform::ReportProgress(Kestro::String* achievementID, double progress, BoolCallback callback)
{
    static Kestro::InternalCall<void(Kestro::String*, double)> s_Call(
        ORVEX_GC_PLATFORM "Internal_ReportProgress(System.String,System.Double)");
    if (!RequireAuthenticatedUser())
    {
        callback(false);
        return;
    }
    s_ProgressCallback = callback;
    s_Call(achievementID, progress);
}

// The score crosses as one 64-bit value, unlike loaded scores, which arrive as two 32-bit words.
void GameCenterPlatform::ReportScore(std::int64_t score, Kestro::String* leaderboardID, BoolCallback callback)
{
    static Kestro::InternalCall<void(std::int64_t, Kestro::String*)> s_Call(
        ORVEX_GC_PLATFORM "Internal_ReportScore(System.Int64,System.String)");
    if (!RequireAuthenticatedUser())
    {
        callback(false);
        return;
    }
    s_ScoreCallback = callback;
    s_Call(score, leaderboardID);
}

// Loads scores by id alone and answers with an array of new records. The overload that takes a
// board writes its results into that board instead and answers with a bool.
void GameCenterPlatform::LoadScoresOfLeaderboardID(Kestro::String* leaderboardID, ScoresCallback callback)
{
    static Kestro::InternalCall<void(Kestro::String*)> s_Call(ORVEX_GC_PLATFORM "Internal_LoadScores(System.String)");
    if (!RequireAuthenticatedUser())
    {
        callback(Kestro::ArrayRef<ScoreRecord*>::New(0));
        return;
    }
    s_ScoreLoaderCallback = callback;
    s_Call(leaderboardID);
}

// Starts a ranged load that fills the given board in place. The native layer writes through the
// GcLeaderboard made here, and LeaderboardCallbackWrapper then runs the callback.
void GameCenterPlatform::LoadScoresOfLeaderboard(Kestro::Object* board, BoolCallback callback)
{
    using namespace GameCenterPlatformDetail;
    if (!RequireAuthenticatedUser())
    {
        callback(false);
        return;
    }
    s_LeaderboardCallback = callback;
    LeaderboardRecord* record = AsLeaderboardRecord(board);
    // The cast lets null through, so it is refused here, before an entry is made for it.
    if (record == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    EnsureStatics();
    // Loads that have answered no longer need their entry: the list holds only loads in flight.
    ReleaseCompletedLeaderboards();
    // The new entry is made and added after the sweep. Its native request is still empty until the
    // load starts, and the sweep drops entries with an empty request.
    GcLeaderboard* leaderboard = GcLeaderboard::New(record);
    // The entry is listed before the native call, so it is already held, and found by
    // IsLeaderboardLoading, if the answer comes during the call.
    s_Leaderboards.Add(leaderboard);
    Kestro::ArrayRef<Kestro::String*> filter = record->GetUserFilter();
    // A null or empty filter selects the load by range and scopes. With a filter of, say, two ids,
    // the board's range and user scope are not sent; only its id, time scope and the filter are.
    if (!filter || filter.Length() == 0)
        leaderboard->Internal_LoadScores(record->get_id(), record->get_range().from, record->get_range().count,
                                         static_cast<std::int32_t>(record->get_userScope()),
                                         static_cast<std::int32_t>(record->get_timeScope()));
    else
        leaderboard->Internal_LoadScoresWithUsers(record->get_id(), static_cast<std::int32_t>(record->get_timeScope()),
                                                  filter);
}

// The profiles do not come back with the call. They are placed in s_Users piece by piece, and
// TriggerUsersCallbackWrapper then passes that array to the callback.
void GameCenterPlatform::LoadUsers(Kestro::ArrayRef<Kestro::String*> userIDs, UsersCallback callback)
{
    static Kestro::InternalCall<void(Kestro::ArrayRef<Kestro::String*>)> s_Call(ORVEX_GC_PLATFORM
                                                                                "Internal_LoadUsers(System.String[])");
    if (!RequireAuthenticatedUser())
    {
        callback(Kestro::ArrayRef<UserProfileRecord*>::New(0));
        return;
    }
    s_UsersCallback = callback;
    s_Call(userIDs);
}

// Drops the entries whose load is over. It runs before a new load is added and again when a load
// answers, so the list needs no timer or other upkeep.
void GameCenterPlatform::ReleaseCompletedLeaderboards()
{
    GameCenterPlatformDetail::EnsureStatics();
    // The walk goes from the end because RemoveAt closes the gap. With entries 0, 1 and 2,
    // removing 1 moves the old 2 into its place, and that one has already been looked at; a
    // forward walk would skip it.
    for (std::int32_t i = s_Leaderboards.Count() - 1; i >= 0; --i)
    {
        GcLeaderboard* leaderboard = s_Leaderboards.GetAt(i);
        // The empty request is tested first, so Loading() is asked only of an entry that has a
        // native request.
        if (leaderboard->m_InternalLeaderboard.m_Value != nullptr && leaderboard->Loading())
            continue;
        // A load that never started, or one that has completed: its native request goes now
        // rather than with the finaliser.
        leaderboard->Dispose();
        s_Leaderboards.RemoveAt(i);
    }
}

// Answers false, after one log line, when nobody is signed in. A null board is not an error here:
// listed entries hold non-null records, so it matches none.
bool GameCenterPlatform::IsLeaderboardLoading(Kestro::Object* board)
{
    if (!RequireAuthenticatedUser())
        return false;
    LeaderboardRecord* record = GameCenterPlatformDetail::AsLeaderboardRecord(board);
    GameCenterPlatformDetail::EnsureStatics();
    // The first entry that holds this very record decides; later entries for the same record are
    // not asked. A finished load may still be listed, so the answer comes from Loading() and not
    // from being in the list.
    for (GcLeaderboard* leaderboard : s_Leaderboards)
        if (leaderboard->Contains(record))
            return leaderboard->Loading();
    return false;
}

std::int32_t GameCenterPlatform::GetLeaderboardListCount()
{
    GameCenterPlatformDetail::EnsureStatics();
    // Counts entries without sweeping first, so a load that has finished since the last sweep is
    // still included.
    return s_Leaderboards.Count();
}

// This and the other screen calls make no signed-in test here and have no callback.
void GameCenterPlatform::ShowAchievementsUI()
{
    static Kestro::InternalCall<void()> s_Call(ORVEX_GC_PLATFORM "Internal_ShowAchievementsUI()");
    s_Call();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    static Kestro::InternalCall<void()> s_Call(ORVEX_GC_PLATFORM "Internal_ShowLeaderboardUI()");
    s_Call();
}

void GameCenterPlatform::ShowSpecificLeaderboardUI(Kestro::String* leaderboardID, LeaderboardTimeScope scope)
{
    static Kestro::InternalCall<void(Kestro::String*, std::int32_t)> s_Call(
        ORVEX_GC_PLATFORM "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)");
    // The scope crosses as Int32, as the name of the internal call declares.
    s_Call(leaderboardID, static_cast<std::int32_t>(scope));
}

// Goes to the native layer without the signed-in test; the answer comes through
// TriggerResetAchievementCallback.
void GameCenterPlatform::ResetAllAchievements(BoolCallback callback)
{
    static Kestro::InternalCall<void()> s_Call(ORVEX_GC_PLATFORM "Internal_ResetAllAchievements()");
    s_ResetAchievements = callback;
    s_Call();
}

void GameCenterPlatform::ShowDefaultAchievementBanner(bool value)
{
    static Kestro::InternalCall<void(bool)> s_Call(ORVEX_GC_PLATFORM
                                                   "Internal_ShowDefaultAchievementBanner(System.Boolean)");
    s_Call(value);
}

// Returns the one shared record and never null. While the native layer reports a signed-in player
// and the record still carries the placeholder id, each call fills it again; once a real id is
// there, this method leaves it alone.
LocalUserRecord* GameCenterPlatform::GetLocalUser()
{
    static Kestro::InternalCall<bool()> s_Authenticated(ORVEX_GC_PLATFORM "Internal_Authenticated()");
    if (s_LocalUser == nullptr)
        s_LocalUser = LocalUserRecord::New();
    // Comparing the id limits the five native queries to a record that has not been filled yet. A
    // change of player after that is picked up by AuthenticateCallbackWrapper, which fills the
    // record every time.
    if (s_Authenticated() && s_LocalUser->get_id()->ToUTF8() == kPlaceholderID)
        PopulateLocalUser();
    return s_LocalUser;
}

bool GameCenterPlatform::RequireAuthenticatedUser()
{
    // The flag is read from the cached record, which GetLocalUser may just have filled, so a
    // player signed in before the first request passes without calling Authenticate.
    if (GetLocalUser()->get_authenticated())
        return true;
    GameCenterPlatformDetail::LogInfo("Not authenticated");
    return false;
}

// Copies the native layer's current view of the player into the shared record. It sets the
// signed-in flag to true or false alike, so it also records a failed sign-in.
void GameCenterPlatform::PopulateLocalUser()
{
    static Kestro::InternalCall<bool()> s_Authenticated(ORVEX_GC_PLATFORM "Internal_Authenticated()");
    static Kestro::InternalCall<Kestro::String*()> s_UserName(ORVEX_GC_PLATFORM "Internal_UserName()");
    static Kestro::InternalCall<Kestro::String*()> s_UserID(ORVEX_GC_PLATFORM "Internal_UserID()");
    static Kestro::InternalCall<bool()> s_Underage(ORVEX_GC_PLATFORM "Internal_Underage()");
    static Kestro::InternalCall<OrvexEngine::Texture2D*()> s_UserImage(ORVEX_GC_PLATFORM "Internal_UserImage()");
    // Made on demand: the answer to an authentication may come before any script asked for the
    // local user (at once, when the kit is absent).
    if (s_LocalUser == nullptr)
        s_LocalUser = LocalUserRecord::New();
    s_LocalUser->SetAuthenticated(s_Authenticated());
    s_LocalUser->SetUserName(s_UserName());
    s_LocalUser->SetUserID(s_UserID());
    s_LocalUser->SetUnderage(s_Underage());
    s_LocalUser->SetImage(s_UserImage());
}

void GameCenterPlatform::AuthenticateCallbackWrapper(std::int32_t result)
{
    // The record is filled before the callback runs, so the callback already sees the new name, id
    // and signed-in flag.
    PopulateLocalUser();
    if (s_AuthenticateCallback)
    {
        // The callback is copied and its slot emptied before the call. A callback that calls
        // Authenticate again stores a new callback in the slot; emptying it afterwards would lose
        // that one.
        BoolCallback callback = s_AuthenticateCallback;
        s_AuthenticateCallback = BoolCallback();
        // Only a result of exactly 1 is success; 0, 2 or -1 gives false.
        callback(result == 1);
    }
}

// First step of the friends answer: it sizes the array that SetFriends and SetFriendImage index
// into. TriggerFriendsCallbackWrapper ends the answer.
void GameCenterPlatform::ClearFriends(std::int32_t count)
{
    GameCenterPlatformDetail::ResizeArray(s_Friends, count);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, std::int32_t index)
{
    GameCenterPlatformDetail::SetProfile(s_Friends, data, index);
}

// The profile at this index has to be set by SetFriends first, because SafeSetUserImage raises for
// an empty entry.
void GameCenterPlatform::SetFriendImage(OrvexEngine::Texture2D* texture, std::int32_t index)
{
    SafeSetUserImage(s_Friends, texture, index);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(std::int32_t result)
{
    GameCenterPlatformDetail::EnsureStatics();
    // The friends are attached to the local user before the callback runs, and whatever the
    // result. The callback gets just a bool, so scripts read the friends from the local user.
    if (s_Friends)
        GetLocalUser()->SetFriendList(s_Friends);
    if (s_FriendsCallback)
        s_FriendsCallback(result == 1);
}

// Same protocol as for friends, on a separate array, so a friends load and a users load do not
// overwrite each other's entries.
void GameCenterPlatform::ClearUsers(std::int32_t count)
{
    GameCenterPlatformDetail::ResizeArray(s_Users, count);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, std::int32_t index)
{
    GameCenterPlatformDetail::SetProfile(s_Users, data, index);
}

void GameCenterPlatform::SetUserImage(OrvexEngine::Texture2D* texture, std::int32_t index)
{
    SafeSetUserImage(s_Users, texture, index);
}

// Hands over the array itself and no result flag. When no clear call came before, EnsureStatics
// makes sure that the callback gets an empty array and not null.
void GameCenterPlatform::TriggerUsersCallbackWrapper()
{
    GameCenterPlatformDetail::EnsureStatics();
    if (s_UsersCallback)
        s_UsersCallback(s_Users);
}

// Shared by friends and users. A bad index is logged and ignored, while a missing array or an
// entry that was never set raises NullReferenceException, so the order is clear, set, image.
void GameCenterPlatform::SafeSetUserImage(Kestro::ArrayRef<UserProfileRecord*>& array, OrvexEngine::Texture2D* texture,
                                          std::int32_t index)
{
    if (!array)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    if (index < 0 || index >= array.Length())
    {
        GameCenterPlatformDetail::LogInfo(("Index out of bounds: " + std::to_string(index)).c_str());
        GameCenterPlatformDetail::LogInfo("Failed to set the user image.");
        return;
    }
    UserProfileRecord* profile = array.GetAt(index);
    if (profile == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    profile->SetImage(texture);
}

// First step of the descriptions answer. A count equal to the current length keeps the old records
// until SetAchievementDescription replaces them.
void GameCenterPlatform::ClearAchievementDescriptions(std::int32_t count)
{
    GameCenterPlatformDetail::ResizeArray(s_AchievementDescriptions, count);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, std::int32_t index)
{
    GameCenterPlatformDetail::EnsureStatics();
    // A bad index raises here, whereas SetFriends, SetUser and the image setters log it and go on.
    if (index < 0 || index >= s_AchievementDescriptions.Length())
        Kestro::Raise<Kestro::IndexOutOfRangeException>("Index was outside the bounds of the array.");
    s_AchievementDescriptions.SetAt(index, data.ToAchievementDescriptionRecord());
}

// The description must already be in place: an index outside the array is logged and ignored, but
// an entry still null raises NullReferenceException.
void GameCenterPlatform::SetAchievementDescriptionImage(OrvexEngine::Texture2D* texture, std::int32_t index)
{
    GameCenterPlatformDetail::EnsureStatics();
    if (index < 0 || index >= s_AchievementDescriptions.Length())
    {
        GameCenterPlatformDetail::LogInfo(("Index out of bounds: " + std::to_string(index)).c_str());
        return;
    }
    AchievementDescriptionRecord* description = s_AchievementDescriptions.GetAt(index);
    if (description == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    description->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    GameCenterPlatformDetail::EnsureStatics();
    // With no callback waiting, the array simply stays in the class and nothing is logged.
    if (!s_AchievementDescriptionLoaderCallback || !s_AchievementDescriptions)
        return;
    if (s_AchievementDescriptions.Length() == 0)
        GameCenterPlatformDetail::LogInfo("No achievement descriptions returned");
    // An empty array is still delivered after the log line, so the script gets an answer even when
    // there are no descriptions.
    s_AchievementDescriptionLoaderCallback(s_AchievementDescriptions);
}

// Achievements come in one array, not piece by piece. They are converted into new records for the
// callback and not kept in the class.
void GameCenterPlatform::AchievementCallbackWrapper(Kestro::ArrayRef<GcAchievementData> result)
{
    // Tested first, so without a callback even a null result is ignored; with one, a null result
    // raises.
    if (!s_AchievementLoaderCallback)
        return;
    if (!result)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    if (result.Length() == 0)
        GameCenterPlatformDetail::LogInfo("No achievements returned");
    Kestro::ArrayRef<AchievementRecord*> records = Kestro::ArrayRef<AchievementRecord*>::New(result.Length());
    for (std::int32_t i = 0; i < result.Length(); ++i)
        records.SetAt(i, result.GetAt(i).ToAchievementRecord());
    s_AchievementLoaderCallback(records);
}

void GameCenterPlatform::ProgressCallbackWrapper(bool success)
{
    if (s_ProgressCallback)
        s_ProgressCallback(success);
}

void GameCenterPlatform::ScoreCallbackWrapper(bool success)
{
    if (s_ScoreCallback)
        s_ScoreCallback(success);
}

// Same steps as AchievementCallbackWrapper. Order and length are kept: result entry i becomes
// record i, and an empty result gives the callback an empty array.
void GameCenterPlatform::ScoreLoaderCallbackWrapper(Kestro::ArrayRef<GcScoreData> result)
{
    if (!s_ScoreLoaderCallback)
        return;
    if (!result)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    Kestro::ArrayRef<ScoreRecord*> records = Kestro::ArrayRef<ScoreRecord*>::New(result.Length());
    for (std::int32_t i = 0; i < result.Length(); ++i)
        records.SetAt(i, result.GetAt(i).ToScoreRecord());
    s_ScoreLoaderCallback(records);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(bool success)
{
    // The sweep comes before the callback, so finished loads are already off the list when the
    // script runs, and a new load started from the callback is not touched by this sweep.
    ReleaseCompletedLeaderboards();
    if (s_LeaderboardCallback)
        s_LeaderboardCallback(success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool success)
{
    if (s_ResetAchievements)
        s_ResetAchievements(success);
}
} // namespace OrvexEngine::SocialPlatforms::GameCenter

// Fixes the assembly and namespace for the classes below, leaving the C++ type, its base and the
// script name to vary. A block follows each use and describes the members through c.
#define ORVEX_GAME_CENTER_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine.SocialPlatforms.GameCenter", name)

// The four flat record types give void as their base, since they are plain structs that do not
// derive from Kestro::Object.
ORVEX_GAME_CENTER_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GcAchievementData, void, "GcAchievementData")
{
    using OrvexEngine::SocialPlatforms::GameCenter::GcAchievementData;
    c.Field("m_Identifier", &GcAchievementData::m_Identifier);
    c.Field("m_PercentCompleted", &GcAchievementData::m_PercentCompleted);
    c.Field("m_Completed", &GcAchievementData::m_Completed);
    c.Field("m_Hidden", &GcAchievementData::m_Hidden);
    // The script name differs from the C++ member, which is named for its unit. The string is the
    // name others look up, so the member can be renamed freely but the string cannot.
    c.Field("m_LastReportedDate", &GcAchievementData::m_LastReportedSeconds);
}

ORVEX_GAME_CENTER_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData, void,
                        "GcAchievementDescriptionData")
{
    using OrvexEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData;
    c.Field("m_Identifier", &GcAchievementDescriptionData::m_Identifier);
    c.Field("m_Title", &GcAchievementDescriptionData::m_Title);
    c.Field("m_Image", &GcAchievementDescriptionData::m_Image);
    c.Field("m_AchievedDescription", &GcAchievementDescriptionData::m_AchievedDescription);
    c.Field("m_UnachievedDescription", &GcAchievementDescriptionData::m_UnachievedDescription);
    c.Field("m_Hidden", &GcAchievementDescriptionData::m_Hidden);
    c.Field("m_Points", &GcAchievementDescriptionData::m_Points);
}

ORVEX_GAME_CENTER_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GcScoreData, void, "GcScoreData")
{
    using OrvexEngine::SocialPlatforms::GameCenter::GcScoreData;
    c.Field("m_Category", &GcScoreData::m_Category);
    c.Field("m_ValueLow", &GcScoreData::m_ValueLow);
    c.Field("m_ValueHigh", &GcScoreData::m_ValueHigh);
    // Also whole seconds: ToScoreRecord passes it to the same Unix time conversion that
    // achievements use.
    c.Field("m_Date", &GcScoreData::m_Date);
    c.Field("m_FormattedValue", &GcScoreData::m_FormattedValue);
    c.Field("m_PlayerID", &GcScoreData::m_PlayerID);
    c.Field("m_Rank", &GcScoreData::m_Rank);
}

ORVEX_GAME_CENTER_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GcUserProfileData, void, "GcUserProfileData")
{
    using OrvexEngine::SocialPlatforms::GameCenter::GcUserProfileData;
    // These script names have no m_ prefix, unlike those of the other three flat records.
    c.Field("userName", &GcUserProfileData::m_UserName);
    c.Field("userID", &GcUserProfileData::m_UserID);
    c.Field("isFriend", &GcUserProfileData::m_IsFriend);
    c.Field("image", &GcUserProfileData::m_Image);
}

ORVEX_GAME_CENTER_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GcLeaderboard, Kestro::Object, "GcLeaderboard")
{
    using OrvexEngine::SocialPlatforms::GameCenter::GcLeaderboard;
    c.Field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard, Kestro::kFieldPrivate);
    c.Field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard, Kestro::kFieldPrivate);
    // Ctor is registered as the script constructor; C++ code in this file goes through New, which
    // calls the same Ctor.
    c.Constructor<&GcLeaderboard::Ctor>();
    c.Method<&GcLeaderboard::Contains>("Contains");
    c.Method<&GcLeaderboard::SetScores>("SetScores");
    c.Method<&GcLeaderboard::SetLocalScore>("SetLocalScore");
    c.Method<&GcLeaderboard::SetMaxRange>("SetMaxRange");
    c.Method<&GcLeaderboard::SetTitle>("SetTitle");
    c.Method<&GcLeaderboard::Internal_LoadScores>("Internal_LoadScores");
    c.Method<&GcLeaderboard::Internal_LoadScoresWithUsers>("Internal_LoadScoresWithUsers");
    c.Method<&GcLeaderboard::Loading>("Loading");
    c.Method<&GcLeaderboard::Dispose>("Dispose");
    // Registered as the finaliser and not as a method by name, so the native request is still let
    // go when an object is collected without a Dispose.
    c.Finalizer<&GcLeaderboard::Finalize>();
}

ORVEX_GAME_CENTER_CLASS(OrvexEngine::SocialPlatforms::GameCenter::GameCenterPlatform, Kestro::Object,
                        "GameCenterPlatform")
{
    using OrvexEngine::SocialPlatforms::GameCenter::GameCenterPlatform;
    using P = GameCenterPlatform;
    // Connects the class to ISocialPlatform, whose functions it overrides through the Calls base.
    // The Method lines below register them again under their own names.
    Kestro::ImplementCalls<OrvexEngine::SocialPlatforms::ISocialPlatform, P>(c);
    // The static fields are registered by address, so the script side and this code work on the
    // same storage.
    c.StaticField("s_AuthenticateCallback", &P::s_AuthenticateCallback, Kestro::kFieldPrivate);
    c.StaticField("s_FriendsCallback", &P::s_FriendsCallback, Kestro::kFieldPrivate);
    c.StaticField("s_AchievementDescriptionLoaderCallback", &P::s_AchievementDescriptionLoaderCallback,
                  Kestro::kFieldPrivate);
    c.StaticField("s_AchievementLoaderCallback", &P::s_AchievementLoaderCallback, Kestro::kFieldPrivate);
    c.StaticField("s_ProgressCallback", &P::s_ProgressCallback, Kestro::kFieldPrivate);
    c.StaticField("s_ScoreCallback", &P::s_ScoreCallback, Kestro::kFieldPrivate);
    c.StaticField("s_ScoreLoaderCallback", &P::s_ScoreLoaderCallback, Kestro::kFieldPrivate);
    c.StaticField("s_LeaderboardCallback", &P::s_LeaderboardCallback, Kestro::kFieldPrivate);
    c.StaticField("s_UsersCallback", &P::s_UsersCallback, Kestro::kFieldPrivate);
    c.StaticField("s_ResetAchievements", &P::s_ResetAchievements, Kestro::kFieldPrivate);
    c.StaticField("s_AchievementDescriptions", &P::s_AchievementDescriptions, Kestro::kFieldPrivate);
    c.StaticField("s_Friends", &P::s_Friends, Kestro::kFieldPrivate);
    c.StaticField("s_Users", &P::s_Users, Kestro::kFieldPrivate);
    c.StaticField("s_LocalUser", &P::s_LocalUser, Kestro::kFieldPrivate);
    c.StaticField("s_Leaderboards", &P::s_Leaderboards, Kestro::kFieldPrivate);
    c.Constructor<&P::Ctor>();
    c.Method<&P::Authenticate>("Authenticate");
    c.Method<&P::LoadFriends>("LoadFriends");
    c.Method<&P::LoadAchievementDescriptions>("LoadAchievementDescriptions");
    c.Method<&P::LoadAchievements>("LoadAchievements");
    c.Method<&P::ReportProgress>("ReportProgress");
    c.Method<&P::ReportScore>("ReportScore");
    // Two C++ methods share the script name LoadScores and are told apart by their parameters: a
    // string id with a scores callback, or an object with a bool callback. In C++ they need no
    // overload, as their names differ.
    c.Method<&P::LoadScoresOfLeaderboardID>("LoadScores");
    c.Method<&P::LoadScoresOfLeaderboard>("LoadScores");
    c.Method<&P::LoadUsers>("LoadUsers");
    c.Method<&P::IsLeaderboardLoading>("IsLeaderboardLoading");
    c.Method<&P::ShowAchievementsUI>("ShowAchievementsUI");
    c.Method<&P::ShowLeaderboardUI>("ShowLeaderboardUI");
    // Registered as a second ShowLeaderboardUI that takes an id and a time scope, beside the one
    // without parameters.
    c.Method<&P::ShowSpecificLeaderboardUI>("ShowLeaderboardUI");
    c.Method<&P::ResetAllAchievements>("ResetAllAchievements");
    c.Method<&P::ShowDefaultAchievementBanner>("ShowDefaultAchievementBanner");
    c.Method<&P::get_localUser>("get_localUser");
    c.Method<&P::CreateLeaderboard>("CreateLeaderboard");
    c.Method<&P::CreateAchievement>("CreateAchievement");
    // From here on come the entry points that the native layer invokes by name. A changed string
    // or parameter list would break that link without a compile error here.
    c.Method<&P::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper");
    c.Method<&P::ClearFriends>("ClearFriends");
    c.Method<&P::SetFriends>("SetFriends");
    c.Method<&P::SetFriendImage>("SetFriendImage");
    c.Method<&P::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper");
    c.Method<&P::ClearUsers>("ClearUsers");
    c.Method<&P::SetUser>("SetUser");
    c.Method<&P::SetUserImage>("SetUserImage");
    c.Method<&P::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper");
    c.Method<&P::ClearAchievementDescriptions>("ClearAchievementDescriptions");
    c.Method<&P::SetAchievementDescription>("SetAchievementDescription");
    c.Method<&P::SetAchievementDescriptionImage>("SetAchievementDescriptionImage");
    c.Method<&P::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback");
    c.Method<&P::AchievementCallbackWrapper>("AchievementCallbackWrapper");
    c.Method<&P::ProgressCallbackWrapper>("ProgressCallbackWrapper");
    c.Method<&P::ScoreCallbackWrapper>("ScoreCallbackWrapper");
    c.Method<&P::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper");
    c.Method<&P::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper");
    c.Method<&P::TriggerResetAchievementCallback>("TriggerResetAchievementCallback");
    c.Method<&P::PopulateLocalUser>("PopulateLocalUser");
    c.Method<&P::SafeSetUserImage>("SafeSetUserImage");
}
