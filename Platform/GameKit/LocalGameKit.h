#pragma once
// The local game services kit: one local player on this device, with its achievements and its best
// score per leaderboard, kept in a SQLite database file (by default "<Library>/GameKit.sqlite").
// Nothing travels over a network; friends are those added with AddFriend (none by default).
//
// Requests are run in order on the kit's one completion thread, which also runs the completions.
// A database file that cannot be read as one is set aside beside itself (".damaged"), logged once,
// and made anew; a database that cannot be opened at all makes every request answer with an error.
// Every statement is prepared with bound parameters.

#include "Platform/GameKit/GameKit.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace GameKit
{
class LocalGameKit final : public GameKit
{
public:
    // The database file is opened on the completion thread with the first request.
    explicit LocalGameKit(std::string databasePath);
    ~LocalGameKit() override;
    LocalGameKit(const LocalGameKit&) = delete;
    LocalGameKit& operator=(const LocalGameKit&) = delete;

    // "<Library>/GameKit.sqlite"; empty when the platform has no Library folder.
    static std::string DefaultDatabasePath();

    void AuthenticateLocalPlayer(Completion completion) override;
    // The first sign-in on this device (no local player in the database yet) shows a sign-in view;
    // once it is presented the kit makes the local player and answers again without it. Later
    // sign-ins answer at once without a view.
    bool SetAuthenticateHandler(AuthenticateHandler handler) override;
    bool IsLocalPlayerAuthenticated() override;
    Player GetLocalPlayer() override;
    bool IsLocalPlayerUnderage() override { return false; }

    void LoadFriends(std::function<void(std::vector<Player>, const std::string& error)> completion) override;
    void LoadPlayers(std::vector<std::string> playerIDs,
                     std::function<void(std::vector<Player>, const std::string& error)> completion) override;
    void LoadAchievementDescriptions(
        std::function<void(std::vector<AchievementDescription>, const std::string& error)> completion) override;
    void LoadAchievements(std::function<void(std::vector<Achievement>, const std::string& error)> completion) override;
    void ReportAchievement(std::string identifier, double percentComplete, Completion completion) override;
    void ResetAchievements(Completion completion) override;
    void ReportScore(std::string leaderboardID, std::int64_t value, Completion completion) override;
    void LoadScores(LeaderboardQuery query,
                    std::function<void(LeaderboardResult, const std::string& error)> completion) override;

    // What the application declares of its games (kept in the database).
    void AddAchievementDescription(AchievementDescription description, Completion completion);
    void SetLeaderboardTitle(std::string leaderboardID, std::string title, Completion completion);
    // Another player known on this device, and whether it is the local player's friend.
    void AddPlayer(Player player, Completion completion);

    // Returns once every request made before has run with its completion.
    void WaitUntilIdle();

private:
    class LocalSignInView;
    // Lets a sign-in view still on screen reach the kit while it lives (main thread and the
    // completion thread).
    struct Link
    {
        std::mutex mutex;
        LocalGameKit* kit = nullptr;
    };

    void Post(std::function<void()> task);
    // On the completion thread: whether the database already holds a local player.
    bool HasLocalPlayer(std::string* error);
    void RunTasks();
    // On the completion thread: the open database, or null with the reason in *error.
    sqlite3* Database(std::string* error);
    bool OpenDatabase(std::string* error);
    std::string EnsureLocalPlayer();

    std::string m_Path;
    sqlite3* m_Database = nullptr;
    bool m_OpenFailed = false;
    std::string m_OpenError;

    std::mutex m_PlayerMutex;
    Player m_LocalPlayer;
    bool m_Authenticated = false;

    std::mutex m_TaskMutex;
    std::condition_variable m_TaskAdded;
    std::condition_variable m_TasksDone;
    std::deque<std::function<void()>> m_Tasks;
    bool m_Running = false;
    bool m_Stopping = false;
    std::thread m_Thread;
    std::shared_ptr<Link> m_Link;
};
} // namespace GameKit
