#pragma once
// The records in which the game services layer hands its results to scripts: achievements and
// their descriptions, scores, leaderboards (with the range, scopes and user filter of a request),
// user profiles and the local user. They hold data only and never call native code. Texts that
// mark a record not yet filled are the placeholders below; the game services layer relies on a new
// profile's ID and a new score's user ID being the same placeholder.
//
//   LeaderboardRecord* board = LeaderboardRecord::New();    // ranks 1 to 10, all time, global
//   board->set_id(Kestro::String::New("best"));

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Social/SocialInterfaces.h"
#include "Scripts/Engine/Textures/Textures.h"

#include <cstdint>

namespace OrvexEngine::SocialPlatforms
{
// The placeholder ID of a profile not yet filled; no player identifier has this form.
inline constexpr const char* kPlaceholderID = "0";
inline constexpr const char* kPlaceholderName = "Uninitialized";
inline constexpr const char* kPlaceholderLeaderboard = "unknown";
inline constexpr const char* kPlaceholderAchievement = "unknown";

// A point in time in 100-nanosecond ticks from 0001-01-01 00:00:00, of unspecified kind (the
// runtime's date-time form). Ticks 0 is the minimum value.
struct DateTime
{
    std::int64_t m_Ticks;

    static constexpr std::int64_t kTicksPerSecond = 10000000;
    // 1970-01-01 00:00:00 in ticks.
    static constexpr std::int64_t kUnixEpochTicks = 621355968000000000;

    static DateTime get_MinValue() { return DateTime{0}; }
    // 1970-01-01 00:00:00 plus the seconds.
    static DateTime FromUnixSeconds(std::int64_t seconds)
    {
        return DateTime{kUnixEpochTicks + seconds * kTicksPerSecond};
    }
    static DateTime get_Now();
    std::int64_t get_Ticks() const { return m_Ticks; }
    std::int32_t get_Year() const;
    std::int32_t get_Month() const;
    std::int32_t get_Day() const;
    // "yyyy-MM-dd HH:mm:ss".
    Kestro::String* ToString() const;
};

enum class LeaderboardUserScope : std::int32_t
{
    Global = 0,
    FriendsOnly = 1,
};

enum class LeaderboardTimeScope : std::int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};

// The game services layer gives every profile Offline (3).
enum class ProfileState : std::int32_t
{
    Online = 0,
    OnlineAndAway = 1,
    OnlineAndBusy = 2,
    Offline = 3,
    Playing = 4,
};

struct ScoreRange
{
    std::int32_t from;
    std::int32_t count;
};

struct AchievementRecord : Kestro::Object, IAchievement::Calls
{
    Kestro::String* m_Id;
    double m_PercentCompleted;
    bool m_Completed;
    bool m_Hidden;
    DateTime m_LastReportedDate;

    void Ctor(Kestro::String* id, double percentCompleted, bool completed, bool hidden, DateTime lastReportedDate);
    // Not completed, not hidden, last reported at the minimum date.
    void CtorIdPercent(Kestro::String* id, double percentCompleted);
    // The placeholder ID and 0 percent.
    void CtorEmpty();
    static AchievementRecord* New();

    Kestro::String* get_id() override { return m_Id; }
    void set_id(Kestro::String* id) { m_Id = id; }
    double get_percentCompleted() override { return m_PercentCompleted; }
    void set_percentCompleted(double value) { m_PercentCompleted = value; }
    bool get_completed() override { return m_Completed; }
    bool get_hidden() override { return m_Hidden; }
    DateTime get_lastReportedDate() override { return m_LastReportedDate; }
    Kestro::String* ToString();
};

struct AchievementDescriptionRecord : Kestro::Object, IAchievementDescription::Calls
{
    Kestro::String* m_Id;
    Kestro::String* m_Title;
    OrvexEngine::Texture2D* m_Image;
    Kestro::String* m_AchievedDescription;
    Kestro::String* m_UnachievedDescription;
    bool m_Hidden;
    std::int32_t m_Points;

    void Ctor(Kestro::String* id, Kestro::String* title, OrvexEngine::Texture2D* image,
              Kestro::String* achievedDescription, Kestro::String* unachievedDescription, bool hidden,
              std::int32_t points);

    Kestro::String* get_id() override { return m_Id; }
    void set_id(Kestro::String* id) { m_Id = id; }
    Kestro::String* get_title() override { return m_Title; }
    OrvexEngine::Texture2D* get_image() override { return m_Image; }
    void SetImage(OrvexEngine::Texture2D* image) { m_Image = image; }
    Kestro::String* get_achievedDescription() override { return m_AchievedDescription; }
    Kestro::String* get_unachievedDescription() override { return m_UnachievedDescription; }
    bool get_hidden() override { return m_Hidden; }
    std::int32_t get_points() override { return m_Points; }
    Kestro::String* ToString();
};

struct ScoreRecord : Kestro::Object, IScore::Calls
{
    Kestro::String* m_LeaderboardID;
    std::int64_t m_Value;
    Kestro::String* m_UserID;
    DateTime m_Date;
    Kestro::String* m_FormattedValue;
    std::int32_t m_Rank;

    void Ctor(Kestro::String* leaderboardID, std::int64_t value, Kestro::String* userID, DateTime date,
              Kestro::String* formattedValue, std::int32_t rank);
    // The placeholder user ID, the current time, an empty formatted value and rank -1.
    void CtorIdValue(Kestro::String* leaderboardID, std::int64_t value);

    Kestro::String* get_leaderboardID() override { return m_LeaderboardID; }
    void set_leaderboardID(Kestro::String* id) { m_LeaderboardID = id; }
    std::int64_t get_value() override { return m_Value; }
    void set_value(std::int64_t value) { m_Value = value; }
    Kestro::String* get_userID() override { return m_UserID; }
    DateTime get_date() override { return m_Date; }
    Kestro::String* get_formattedValue() override { return m_FormattedValue; }
    std::int32_t get_rank() override { return m_Rank; }
    Kestro::String* ToString();
};

struct LeaderboardRecord : Kestro::Object, ILeaderboard::Calls
{
    Kestro::String* m_Id;
    LeaderboardUserScope m_UserScope;
    ScoreRange m_Range;
    LeaderboardTimeScope m_TimeScope;
    bool m_Loading;
    ScoreRecord* m_LocalUserScore;
    std::uint32_t m_MaxRange;
    Kestro::ArrayRef<ScoreRecord*> m_Scores;
    Kestro::String* m_Title;
    Kestro::ArrayRef<Kestro::String*> m_UserIDs;

    void Ctor();
    static LeaderboardRecord* New();

    Kestro::String* get_id() override { return m_Id; }
    void set_id(Kestro::String* id) { m_Id = id; }
    LeaderboardUserScope get_userScope() override { return m_UserScope; }
    void set_userScope(LeaderboardUserScope scope) { m_UserScope = scope; }
    ScoreRange get_range() override { return m_Range; }
    void set_range(ScoreRange range) { m_Range = range; }
    LeaderboardTimeScope get_timeScope() override { return m_TimeScope; }
    void set_timeScope(LeaderboardTimeScope scope) { m_TimeScope = scope; }
    bool get_loading() override { return m_Loading; }
    ScoreRecord* get_localUserScore() override { return m_LocalUserScore; }
    std::uint32_t get_maxRange() override { return m_MaxRange; }
    Kestro::ArrayRef<ScoreRecord*> get_scores() override { return m_Scores; }
    Kestro::String* get_title() override { return m_Title; }

    void SetLocalUserScore(ScoreRecord* score) { m_LocalUserScore = score; }
    void SetMaxRange(std::uint32_t maxRange) { m_MaxRange = maxRange; }
    void SetScores(Kestro::ArrayRef<ScoreRecord*> scores) { m_Scores = scores; }
    void SetTitle(Kestro::String* title) { m_Title = title; }
    // The user-ID filter of a request (empty: no filter).
    Kestro::ArrayRef<Kestro::String*> GetUserFilter() { return m_UserIDs; }
    Kestro::String* ToString();
};

struct UserProfileRecord : Kestro::Object, IUserProfile::Calls
{
    Kestro::String* m_UserName;
    Kestro::String* m_ID;
    bool m_IsFriend;
    ProfileState m_State;
    OrvexEngine::Texture2D* m_Image;

    // The placeholder name and ID, not a friend, Offline, and a new 32 x 32 ARGB32 texture.
    void CtorEmpty();
    void Ctor(Kestro::String* userName, Kestro::String* id, bool isFriend, ProfileState state,
              OrvexEngine::Texture2D* image);
    static UserProfileRecord* New(Kestro::String* userName, Kestro::String* id, bool isFriend, ProfileState state,
                                  OrvexEngine::Texture2D* image);

    Kestro::String* get_userName() override { return m_UserName; }
    Kestro::String* get_id() override { return m_ID; }
    bool get_isFriend() override { return m_IsFriend; }
    ProfileState get_state() override { return m_State; }
    OrvexEngine::Texture2D* get_image() override { return m_Image; }
    void SetUserName(Kestro::String* name) { m_UserName = name; }
    void SetUserID(Kestro::String* id) { m_ID = id; }
    void SetImage(OrvexEngine::Texture2D* image) { m_Image = image; }
    Kestro::String* ToString();
};

struct LocalUserRecord : UserProfileRecord, ILocalUser::Calls
{
    Kestro::ArrayRef<UserProfileRecord*> m_Friends;
    bool m_Authenticated;
    bool m_Underage;

    // A new profile, no friends, neither authenticated nor underage.
    void Ctor();
    static LocalUserRecord* New();

    Kestro::ArrayRef<UserProfileRecord*> get_friends() override { return m_Friends; }
    bool get_authenticated() override { return m_Authenticated; }
    bool get_underage() override { return m_Underage; }
    void SetFriendList(Kestro::ArrayRef<UserProfileRecord*> friends) { m_Friends = friends; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }
};
} // namespace OrvexEngine::SocialPlatforms
