#pragma once
// The game services kit: the local player, friends and other players, achievements with their
// descriptions, and leaderboards. Every request answers through its completion, on the kit's
// completion thread (never the caller's), as the platform's kit does; the completion gets an
// error text, empty on success.
//
//   GameKit* kit = GetGameKit();              // null when the kit is absent
//   if (kit != nullptr)
//       kit->ReportScore("best", 100, [](const std::string& error) { ... });
//
// The stand-in here (LocalGameKit.h) keeps everything for one local player in a SQLite database.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GameKit
{
struct Player
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    // Whole seconds since 1970-01-01 00:00:00 UTC.
    std::int64_t lastReportedSeconds = 0;
};

struct AchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    std::int32_t maximumPoints = 0;
};

struct Score
{
    std::string leaderboardID;
    std::int64_t value = 0;
    std::int64_t dateSeconds = 0;
    std::string formattedValue;
    std::string playerID;
    // Counted from 1 within the leaderboard's scope.
    std::int32_t rank = 0;
};

enum class PlayerScope
{
    kGlobal = 0,
    kFriendsOnly = 1,
};

enum class TimeScope
{
    kToday = 0,
    kWeek = 1,
    kAllTime = 2,
};

struct LeaderboardQuery
{
    std::string leaderboardID;
    // Ranks from rangeStart (counted from 1), at most rangeLength of them.
    std::int32_t rangeStart = 1;
    std::int32_t rangeLength = 10;
    PlayerScope playerScope = PlayerScope::kGlobal;
    TimeScope timeScope = TimeScope::kAllTime;
    // When not empty, only these players' scores (range and player scope are then not used).
    std::vector<std::string> playerIDs;
};

struct LeaderboardResult
{
    std::vector<Score> scores;
    std::optional<Score> localPlayerScore;
    std::uint32_t maxRange = 0;
    std::string title;
};

using Completion = std::function<void(const std::string& error)>;

// A screen the kit asks the application to show while the player signs in. The application
// presents it and calls Presented once it is on screen; the kit answers the authenticate handler
// again, without a view, when the sign-in has ended, and the application then takes it away.
class SignInView
{
public:
    virtual ~SignInView() = default;
    virtual void Presented() = 0;
};
// Called with a view to show (and an empty error), or without one when the sign-in has ended: an
// empty error then means the local player is signed in.
using AuthenticateHandler = std::function<void(std::shared_ptr<SignInView> view, const std::string& error)>;

class GameKit
{
public:
    virtual ~GameKit() = default;

    virtual void AuthenticateLocalPlayer(Completion completion) = 0;
    // A kit that signs players in through a screen of its own installs the handler and answers
    // true; one without such a screen answers false, and AuthenticateLocalPlayer is asked instead.
    virtual bool SetAuthenticateHandler(AuthenticateHandler handler) { return false; }
    virtual bool IsLocalPlayerAuthenticated() = 0;
    // Empty fields before authentication.
    virtual Player GetLocalPlayer() = 0;
    virtual bool IsLocalPlayerUnderage() = 0;

    virtual void LoadFriends(std::function<void(std::vector<Player>, const std::string& error)> completion) = 0;
    // The players among the IDs the kit knows, in the order asked.
    virtual void LoadPlayers(std::vector<std::string> playerIDs,
                             std::function<void(std::vector<Player>, const std::string& error)> completion) = 0;

    virtual void LoadAchievementDescriptions(
        std::function<void(std::vector<AchievementDescription>, const std::string& error)> completion) = 0;
    virtual void
    LoadAchievements(std::function<void(std::vector<Achievement>, const std::string& error)> completion) = 0;
    // Stores the percentage (0 to 100) as reported; 100 completes the achievement.
    virtual void ReportAchievement(std::string identifier, double percentComplete, Completion completion) = 0;
    virtual void ResetAchievements(Completion completion) = 0;

    virtual void ReportScore(std::string leaderboardID, std::int64_t value, Completion completion) = 0;
    virtual void LoadScores(LeaderboardQuery query,
                            std::function<void(LeaderboardResult, const std::string& error)> completion) = 0;
};

// The process's kit: made on first use, unless the user default "OrvexGameKitEnabled" is false (the
// kit is then absent and this answers null for the process). SetGameKit replaces the answer
// (start-up code and tests; null makes the kit absent); the caller keeps what it installs alive.
GameKit* GetGameKit();
void SetGameKit(GameKit* kit);
// Forgets the installed or made kit: the next GetGameKit decides again (tests).
void ResetGameKit();
} // namespace GameKit
