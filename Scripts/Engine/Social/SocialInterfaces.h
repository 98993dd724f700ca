#pragma once
// The read-only views scripts may hold the social records and the platform by: each interface has
// the record's members (the platform's requests), and no behaviour of its own. Every record and
// the game services platform implement theirs; C++ reaches them with Kestro::CallsOf:
//
//   if (IScore::Calls* score = Kestro::CallsOf<IScore>(object))
//       best = std::max(best, score->get_value());
//
// Each interface's members are listed once below; the list gives both the C++ operations and the
// abstract methods of the script interface.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Platform/Kestro/String.h"

#include <cstdint>

namespace OrvexEngine
{
struct Texture2D;
}

namespace OrvexEngine::SocialPlatforms
{
struct DateTime;
struct ScoreRange;
enum class LeaderboardUserScope : std::int32_t;
enum class LeaderboardTimeScope : std::int32_t;
enum class ProfileState : std::int32_t;
struct AchievementRecord;
struct AchievementDescriptionRecord;
struct ScoreRecord;
struct UserProfileRecord;
struct LocalUserRecord;
struct LeaderboardRecord;

// X(return type, name, parameter types)
#define ORVEX_IACHIEVEMENT_MEMBERS(X)   \
    X(Kestro::String*, get_id, ())      \
    X(double, get_percentCompleted, ()) \
    X(bool, get_completed, ())          \
    X(bool, get_hidden, ())             \
    X(DateTime, get_lastReportedDate, ())

#define ORVEX_IACHIEVEMENT_DESCRIPTION_MEMBERS(X)     \
    X(Kestro::String*, get_id, ())                    \
    X(Kestro::String*, get_title, ())                 \
    X(OrvexEngine::Texture2D*, get_image, ())         \
    X(Kestro::String*, get_achievedDescription, ())   \
    X(Kestro::String*, get_unachievedDescription, ()) \
    X(bool, get_hidden, ())                           \
    X(std::int32_t, get_points, ())

#define ORVEX_ISCORE_MEMBERS(X)                \
    X(Kestro::String*, get_leaderboardID, ())  \
    X(std::int64_t, get_value, ())             \
    X(Kestro::String*, get_userID, ())         \
    X(DateTime, get_date, ())                  \
    X(Kestro::String*, get_formattedValue, ()) \
    X(std::int32_t, get_rank, ())

#define ORVEX_ILEADERBOARD_MEMBERS(X)                 \
    X(Kestro::String*, get_id, ())                    \
    X(LeaderboardUserScope, get_userScope, ())        \
    X(ScoreRange, get_range, ())                      \
    X(LeaderboardTimeScope, get_timeScope, ())        \
    X(bool, get_loading, ())                          \
    X(ScoreRecord*, get_localUserScore, ())           \
    X(std::uint32_t, get_maxRange, ())                \
    X(Kestro::ArrayRef<ScoreRecord*>, get_scores, ()) \
    X(Kestro::String*, get_title, ())

#define ORVEX_IUSER_PROFILE_MEMBERS(X)   \
    X(Kestro::String*, get_userName, ()) \
    X(Kestro::String*, get_id, ())       \
    X(bool, get_isFriend, ())            \
    X(ProfileState, get_state, ())       \
    X(OrvexEngine::Texture2D*, get_image, ())

// A local user is a user profile too: ILocalUser adds these to IUserProfile's members.
#define ORVEX_ILOCAL_USER_MEMBERS(X)                         \
    X(Kestro::ArrayRef<UserProfileRecord*>, get_friends, ()) \
    X(bool, get_authenticated, ())                           \
    X(bool, get_underage, ())

using BoolCallback = Kestro::DelegateRef<void(bool)>;
using AchievementsCallback = Kestro::DelegateRef<void(Kestro::ArrayRef<AchievementRecord*>)>;
using DescriptionsCallback = Kestro::DelegateRef<void(Kestro::ArrayRef<AchievementDescriptionRecord*>)>;
using ScoresCallback = Kestro::DelegateRef<void(Kestro::ArrayRef<ScoreRecord*>)>;
using UsersCallback = Kestro::DelegateRef<void(Kestro::ArrayRef<UserProfileRecord*>)>;

// The platform's requests (the script names of the two LoadScores forms are both "LoadScores").
#define ORVEX_ISOCIAL_PLATFORM_MEMBERS(X)                                  \
    X(LocalUserRecord*, get_localUser, ())                                 \
    X(void, LoadUsers, (Kestro::ArrayRef<Kestro::String*>, UsersCallback)) \
    X(void, ReportProgress, (Kestro::String*, double, BoolCallback))       \
    X(void, LoadAchievementDescriptions, (DescriptionsCallback))           \
    X(void, LoadAchievements, (AchievementsCallback))                      \
    X(AchievementRecord*, CreateAchievement, ())                           \
    X(void, ReportScore, (std::int64_t, Kestro::String*, BoolCallback))    \
    X(void, LoadScoresOfLeaderboardID, (Kestro::String*, ScoresCallback))  \
    X(LeaderboardRecord*, CreateLeaderboard, ())                           \
    X(void, ShowAchievementsUI, ())                                        \
    X(void, ShowLeaderboardUI, ())                                         \
    X(void, Authenticate, (LocalUserRecord*, BoolCallback))                \
    X(void, LoadFriends, (LocalUserRecord*, BoolCallback))                 \
    X(void, LoadScoresOfLeaderboard, (Kestro::Object*, BoolCallback))      \
    X(bool, IsLeaderboardLoading, (Kestro::Object*))

#define ORVEX_SOCIAL_CALL(Return, name, Parameters) virtual Return name Parameters = 0;

struct IAchievement : Kestro::Interface
{
    struct Calls
    {
        ORVEX_IACHIEVEMENT_MEMBERS(ORVEX_SOCIAL_CALL)
    };
};

struct IAchievementDescription : Kestro::Interface
{
    struct Calls
    {
        ORVEX_IACHIEVEMENT_DESCRIPTION_MEMBERS(ORVEX_SOCIAL_CALL)
    };
};

struct IScore : Kestro::Interface
{
    struct Calls
    {
        ORVEX_ISCORE_MEMBERS(ORVEX_SOCIAL_CALL)
    };
};

struct ILeaderboard : Kestro::Interface
{
    struct Calls
    {
        ORVEX_ILEADERBOARD_MEMBERS(ORVEX_SOCIAL_CALL)
    };
};

struct IUserProfile : Kestro::Interface
{
    struct Calls
    {
        ORVEX_IUSER_PROFILE_MEMBERS(ORVEX_SOCIAL_CALL)
    };
};

struct ILocalUser : Kestro::Interface
{
    struct Calls
    {
        ORVEX_ILOCAL_USER_MEMBERS(ORVEX_SOCIAL_CALL)
    };
};

struct ISocialPlatform : Kestro::Interface
{
    struct Calls
    {
        ORVEX_ISOCIAL_PLATFORM_MEMBERS(ORVEX_SOCIAL_CALL)
    };
};

#undef ORVEX_SOCIAL_CALL

// The script name of a member: both LoadScores forms of the platform are "LoadScores".
constexpr const char* SocialScriptMethodName(const char* name)
{
    const char* const prefix = "LoadScoresOf";
    for (int i = 0; prefix[i] != 0; ++i)
    {
        if (name[i] != prefix[i])
            return name;
    }
    return "LoadScores";
}

// In a registration body: the interface's members as abstract methods of its script class.
#define ORVEX_SOCIAL_ABSTRACT_METHOD(Return, name, Parameters) \
    c.template AbstractMethod<Return Parameters>(SocialScriptMethodName(#name));
} // namespace OrvexEngine::SocialPlatforms
