#include "Platform/GameKit/LocalGameKit.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/UserDefaults.h"

#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace LocalGameKitTests
{
using namespace GameKit;

// Runs one request and waits for its completion, which must come on the kit's own thread.
class LocalGameKitTest : public ::testing::Test
{
protected:
    std::string DatabasePath() const { return m_Folder.Path("GameKit.sqlite"); }
    std::unique_ptr<LocalGameKit> Open() { return std::make_unique<LocalGameKit>(DatabasePath()); }

    static std::string Authenticate(LocalGameKit& kit)
    {
        std::string result = "not called";
        const std::thread::id caller = std::this_thread::get_id();
        kit.AuthenticateLocalPlayer([&](const std::string& error) {
            EXPECT_NE(caller, std::this_thread::get_id());
            result = error;
        });
        kit.WaitUntilIdle();
        return result;
    }
    static std::string Report(LocalGameKit& kit, const char* board, std::int64_t value)
    {
        std::string result = "not called";
        kit.ReportScore(board, value, [&](const std::string& error) { result = error; });
        kit.WaitUntilIdle();
        return result;
    }
    static std::string Progress(LocalGameKit& kit, const char* id, double percent)
    {
        std::string result = "not called";
        kit.ReportAchievement(id, percent, [&](const std::string& error) { result = error; });
        kit.WaitUntilIdle();
        return result;
    }
    static LeaderboardResult Scores(LocalGameKit& kit, LeaderboardQuery query)
    {
        LeaderboardResult result;
        kit.LoadScores(query, [&](LeaderboardResult loaded, const std::string& error) {
            EXPECT_EQ("", error);
            result = std::move(loaded);
        });
        kit.WaitUntilIdle();
        return result;
    }
    static std::vector<Achievement> Achievements(LocalGameKit& kit)
    {
        std::vector<Achievement> result;
        kit.LoadAchievements([&](std::vector<Achievement> loaded, const std::string& error) {
            EXPECT_EQ("", error);
            result = std::move(loaded);
        });
        kit.WaitUntilIdle();
        return result;
    }

    TestTemporaryFolder m_Folder;
};

TEST_F(LocalGameKitTest, ThePlayerItsBestScoresAndAchievementsSurviveARestart)
{
    std::string playerID;
    {
        std::unique_ptr<LocalGameKit> kit = Open();
        EXPECT_FALSE(kit->IsLocalPlayerAuthenticated());
        EXPECT_EQ("The local player is not authenticated.", Report(*kit, "best", 1));
        ASSERT_EQ("", Authenticate(*kit));
        playerID = kit->GetLocalPlayer().playerID;
        EXPECT_EQ(0u, playerID.rfind("L:", 0));
        EXPECT_EQ(34u, playerID.size());

        EXPECT_EQ("", Report(*kit, "best", 100));
        EXPECT_EQ("", Report(*kit, "best", 50));
        EXPECT_EQ("", Progress(*kit, "first", 50));
        EXPECT_EQ("", Progress(*kit, "first", 100));
    }
    std::unique_ptr<LocalGameKit> kit = Open();
    ASSERT_EQ("", Authenticate(*kit));
    EXPECT_EQ(playerID, kit->GetLocalPlayer().playerID);

    LeaderboardQuery query;
    query.leaderboardID = "best";
    const LeaderboardResult best = Scores(*kit, query);
    ASSERT_EQ(1u, best.scores.size());
    EXPECT_EQ(100, best.scores[0].value);
    EXPECT_EQ(1, best.scores[0].rank);
    EXPECT_EQ(playerID, best.scores[0].playerID);
    EXPECT_EQ("100", best.scores[0].formattedValue);
    ASSERT_TRUE(best.localPlayerScore.has_value());
    EXPECT_EQ(100, best.localPlayerScore->value);
    EXPECT_EQ(1u, best.maxRange);

    const std::vector<Achievement> achievements = Achievements(*kit);
    ASSERT_EQ(1u, achievements.size());
    EXPECT_EQ("first", achievements[0].identifier);
    EXPECT_TRUE(achievements[0].completed);
    EXPECT_DOUBLE_EQ(100.0, achievements[0].percentComplete);
    EXPECT_GT(achievements[0].lastReportedSeconds, 0);

    std::string reset = "not called";
    kit->ResetAchievements([&](const std::string& error) { reset = error; });
    kit->WaitUntilIdle();
    EXPECT_EQ("", reset);
    EXPECT_TRUE(Achievements(*kit).empty());
}

// The first sign-in hands a sign-in view and makes the player only once it is presented; a view
// presented after its kit has gone does nothing.
TEST_F(LocalGameKitTest, TheFirstSignInWaitsForItsViewAndLaterOnesAnswerAtOnce)
{
    std::vector<std::string> heard;
    std::shared_ptr<SignInView> view;
    const auto handler = [&](std::shared_ptr<SignInView> shown, const std::string& error) {
        heard.push_back(shown != nullptr ? "view" : "signed in" + error);
        if (shown != nullptr)
            view = shown;
    };
    {
        std::unique_ptr<LocalGameKit> kit = Open();
        ASSERT_TRUE(kit->SetAuthenticateHandler(handler));
        kit->WaitUntilIdle();
        EXPECT_EQ(std::vector<std::string>{"view"}, heard);
        EXPECT_FALSE(kit->IsLocalPlayerAuthenticated());
        ASSERT_NE(nullptr, view);
        view->Presented();
        view->Presented(); // a second appearance answers nothing more
        kit->WaitUntilIdle();
        EXPECT_EQ((std::vector<std::string>{"view", "signed in"}), heard);
        EXPECT_TRUE(kit->IsLocalPlayerAuthenticated());
    }
    heard.clear();
    {
        std::unique_ptr<LocalGameKit> kit = Open();
        ASSERT_TRUE(kit->SetAuthenticateHandler(handler));
        kit->WaitUntilIdle();
        EXPECT_EQ(std::vector<std::string>{"signed in"}, heard);
    }
    // A view outliving its kit.
    TestTemporaryFolder other;
    heard.clear();
    {
        LocalGameKit kit(other.Path("GameKit.sqlite"));
        kit.SetAuthenticateHandler(handler);
        kit.WaitUntilIdle();
    }
    EXPECT_EQ(std::vector<std::string>{"view"}, heard);
    view->Presented();
    EXPECT_EQ(std::vector<std::string>{"view"}, heard);
}

TEST_F(LocalGameKitTest, RanksCountWithinTheRangeAndTheFriendsScope)
{
    std::unique_ptr<LocalGameKit> kit = Open();
    ASSERT_EQ("", Authenticate(*kit));
    kit->AddPlayer(Player{"P:friend", "Friend", true}, nullptr);
    kit->AddPlayer(Player{"P:other", "Other", false}, nullptr);
    kit->SetLeaderboardTitle("best", "Best run", nullptr);
    ASSERT_EQ("", Report(*kit, "best", 20));
    const std::string local = kit->GetLocalPlayer().playerID;
    kit.reset();
    // The kit reports only the local player's scores: the others' are written as another device
    // would have left them.
    sqlite3* database = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(DatabasePath().c_str(), &database));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(database,
                                      "INSERT INTO scores VALUES ('P:friend', 'best', 30, 1);"
                                      "INSERT INTO scores VALUES ('P:other', 'best', 40, 1);",
                                      nullptr, nullptr, nullptr));
    sqlite3_close(database);
    kit = Open();
    ASSERT_EQ("", Authenticate(*kit));

    struct Case
    {
        std::int32_t start, length;
        PlayerScope scope;
        std::vector<std::string> players;
        std::vector<std::string> expected;
        std::int32_t localRank;
        std::uint32_t maxRange;
    };
    const Case cases[] = {
        {1, 10, PlayerScope::kGlobal, {}, {"P:other", "P:friend", local}, 3, 3},
        {2, 1, PlayerScope::kGlobal, {}, {"P:friend"}, 3, 3},
        {1, 10, PlayerScope::kFriendsOnly, {}, {"P:friend", local}, 2, 2},
        {1, 1, PlayerScope::kGlobal, {local, "P:other"}, {"P:other", local}, 3, 3},
    };
    for (const Case& c : cases)
    {
        LeaderboardQuery query;
        query.leaderboardID = "best";
        query.rangeStart = c.start;
        query.rangeLength = c.length;
        query.playerScope = c.scope;
        query.playerIDs = c.players;
        const LeaderboardResult result = Scores(*kit, query);
        std::vector<std::string> ids;
        for (const Score& score : result.scores)
            ids.push_back(score.playerID);
        EXPECT_EQ(c.expected, ids) << c.start << "," << c.length;
        ASSERT_TRUE(result.localPlayerScore.has_value());
        EXPECT_EQ(c.localRank, result.localPlayerScore->rank);
        EXPECT_EQ(c.maxRange, result.maxRange);
        EXPECT_EQ("Best run", result.title);
    }
}

TEST_F(LocalGameKitTest, TextThatLooksLikeSQLIsStoredAsText)
{
    std::unique_ptr<LocalGameKit> kit = Open();
    ASSERT_EQ("", Authenticate(*kit));
    const char* hostile = "x'); DROP TABLE scores; --";
    EXPECT_EQ("", Report(*kit, hostile, 7));
    EXPECT_EQ("", Report(*kit, "best", 9));
    LeaderboardQuery query;
    query.leaderboardID = hostile;
    ASSERT_EQ(1u, Scores(*kit, query).scores.size());
    query.leaderboardID = "best";
    ASSERT_EQ(1u, Scores(*kit, query).scores.size());
    EXPECT_EQ("The achievement report is not valid.", Progress(*kit, "a", 101));
    EXPECT_EQ("The leaderboard identifier is not valid.", Report(*kit, std::string(5000, 'x').c_str(), 1));
}

TEST_F(LocalGameKitTest, ADamagedDatabaseIsSetAsideLoggedOnceAndMadeAnew)
{
    {
        std::ofstream damaged(DatabasePath(), std::ios::binary);
        damaged << std::string(4096, '\x5a');
    }
    LogCapture log;
    std::unique_ptr<LocalGameKit> kit = Open();
    ASSERT_EQ("", Authenticate(*kit));
    EXPECT_EQ("", Report(*kit, "best", 5));
    EXPECT_EQ("", Report(*kit, "best", 6));
    int warnings = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        warnings += entry.message.find("was damaged") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, warnings);
    EXPECT_TRUE(std::filesystem::exists(DatabasePath() + ".damaged"));
    EXPECT_EQ(4096u, std::filesystem::file_size(DatabasePath() + ".damaged"));

    kit = Open();
    ASSERT_EQ("", Authenticate(*kit));
    LeaderboardQuery query;
    query.leaderboardID = "best";
    ASSERT_EQ(1u, Scores(*kit, query).scores.size());
}

// A sound SQLite file of another program at the kit's path: set aside (once, said once) and made
// anew, so that signing in works from then on, its own tables kept in the file set aside.
TEST_F(LocalGameKitTest, ADatabaseOfAnotherShapeIsSetAsideLoggedOnceAndMadeAnew)
{
    struct Case
    {
        const char* name;
        const char* sql;
    };
    const Case cases[] = {
        {"a table of the same name without its columns", "CREATE TABLE players (id TEXT PRIMARY KEY, name TEXT);"},
        {"one column short", "CREATE TABLE scores (player TEXT, leaderboard TEXT, value INTEGER);"},
        {"a column more", "CREATE TABLE leaderboards (id TEXT PRIMARY KEY, title TEXT NOT NULL, owner TEXT NOT NULL);"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(DatabasePath());
        std::filesystem::remove(DatabasePath() + ".foreign");
        {
            sqlite3* database = nullptr;
            ASSERT_EQ(SQLITE_OK, sqlite3_open(DatabasePath().c_str(), &database));
            ASSERT_EQ(SQLITE_OK, sqlite3_exec(database, c.sql, nullptr, nullptr, nullptr));
            sqlite3_close(database);
        }
        LogCapture log;
        std::unique_ptr<LocalGameKit> kit = Open();
        ASSERT_EQ("", Authenticate(*kit));
        EXPECT_EQ("", Report(*kit, "best", 5));
        int warnings = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            warnings += entry.message.find("held tables of another shape") != std::string::npos ? 1 : 0;
        EXPECT_EQ(1, warnings);
        ASSERT_TRUE(std::filesystem::exists(DatabasePath() + ".foreign"));
        const std::string keptPath = DatabasePath() + ".foreign";
        sqlite3* kept = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(keptPath.c_str(), &kept));
        int tables = 0;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(
                                 kept, "SELECT name FROM sqlite_master WHERE type = 'table'",
                                 [](void* count, int, char**, char**) { return ++*static_cast<int*>(count), 0; },
                                 &tables, nullptr));
        EXPECT_EQ(1, tables) << "the other program's table, and none of the kit's";
        sqlite3_close(kept);

        // The file is the kit's now: the next start says nothing and finds the score.
        kit.reset();
        log.Clear();
        kit = Open();
        ASSERT_EQ("", Authenticate(*kit));
        LeaderboardQuery query;
        query.leaderboardID = "best";
        EXPECT_EQ(1u, Scores(*kit, query).scores.size());
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ(std::string::npos, entry.message.find("set aside")) << entry.message;
    }
}

TEST_F(LocalGameKitTest, AnUnusableFolderAnswersEveryRequestWithAnError)
{
    LogCapture log;
    log.ExpectError("The game services database failed: unable to open database file");
    // A folder where a file stands cannot hold the database.
    std::ofstream(m_Folder.Path("file")) << "x";
    LocalGameKit kit(m_Folder.Path("file/GameKit.sqlite"));
    EXPECT_EQ("The game services database failed: unable to open database file", Authenticate(kit));
    EXPECT_FALSE(kit.IsLocalPlayerAuthenticated());
    EXPECT_EQ("The local player is not authenticated.", Report(kit, "best", 1));
}

TEST(GameKitSetting, TheKitIsAbsentWhenSwitchedOff)
{
    TestTemporaryFolder library;
    OverrideApplicationFolderPath(ApplicationFolder::kLibrary, library.Path("Library"));
    UserDefaults::ResetStandard();
    ResetGameKit();
    // On by default, with its database made in a Library folder that did not exist yet.
    ::GameKit::GameKit* kit = GetGameKit();
    ASSERT_NE(nullptr, kit);
    std::string authenticated = "not called";
    kit->AuthenticateLocalPlayer([&](const std::string& error) { authenticated = error; });
    static_cast<LocalGameKit*>(kit)->WaitUntilIdle();
    EXPECT_EQ("", authenticated);
    EXPECT_TRUE(std::filesystem::exists(library.Path("Library/GameKit.sqlite")));
    ResetGameKit();
    UserDefaults::Standard().SetBool("OrvexGameKitEnabled", false);
    EXPECT_EQ(nullptr, GetGameKit());
    UserDefaults::Standard().Remove("OrvexGameKitEnabled");
    ResetGameKit();
    UserDefaults::ResetStandard();
    OverrideApplicationFolderPath(ApplicationFolder::kLibrary, "");
}
} // namespace LocalGameKitTests
