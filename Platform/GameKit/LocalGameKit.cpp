/*
 * Turns each game services request into a task on a queue that one worker thread empties in order,
 * so requests are answered in the order they were made and their completions run on that thread.
 * Only that worker touches the SQLite connection, which the first task that needs it opens,
 * setting aside a damaged or differently shaped file. Achievement and score requests need a
 * signed-in local player, so an authentication has to be queued ahead of them. Destroying a kit
 * first runs what is still queued, then closes the database. The functions at the end hold the one
 * kit the process shares.
 */
#include "Platform/GameKit/LocalGameKit.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/PlatformUUID.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>

namespace GameKit
{
namespace LocalGameKitDetail
{
// Run on each open, which IF NOT EXISTS makes harmless on a file that already has the tables. The
// two-column primary keys keep one row per player and achievement, and one per player and
// leaderboard; the ON CONFLICT clauses of the report methods depend on them. A column changed here
// must be changed in kTables too, or the files this makes are taken for foreign ones at the next
// open.
const char* const kSchema = "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY, alias TEXT NOT NULL,"
                            " is_local INTEGER NOT NULL DEFAULT 0, is_friend INTEGER NOT NULL DEFAULT 0);"
                            "CREATE TABLE IF NOT EXISTS achievements (player TEXT NOT NULL, id TEXT NOT NULL,"
                            " percent REAL NOT NULL, last_reported INTEGER NOT NULL, PRIMARY KEY (player, id));"
                            "CREATE TABLE IF NOT EXISTS achievement_descriptions (id TEXT PRIMARY KEY,"
                            " title TEXT NOT NULL, achieved TEXT NOT NULL, unachieved TEXT NOT NULL,"
                            " hidden INTEGER NOT NULL, points INTEGER NOT NULL);"
                            "CREATE TABLE IF NOT EXISTS leaderboards (id TEXT PRIMARY KEY, title TEXT NOT NULL);"
                            "CREATE TABLE IF NOT EXISTS scores (player TEXT NOT NULL, leaderboard TEXT NOT NULL,"
                            " value INTEGER NOT NULL, date INTEGER NOT NULL, PRIMARY KEY (player, leaderboard));";

// The columns of each table of kSchema: a file whose tables have another shape (another
// program's, or a database of another kind at the kit's path) is not the kit's.
const struct
{
    const char* table;
    // A set, so the order of the columns does not count, and neither do their types.
    std::set<std::string> columns;
} kTables[] = {
    {"players", {"id", "alias", "is_local", "is_friend"}},
    {"achievements", {"player", "id", "percent", "last_reported"}},
    {"achievement_descriptions", {"id", "title", "achieved", "unachieved", "hidden", "points"}},
    {"leaderboards", {"id", "title"}},
    {"scores", {"player", "leaderboard", "value", "date"}},
};

// Longest identifier or text the kit stores: outside input is bounded before it reaches the file.
constexpr std::size_t kMaxTextBytes = 4096;
// A longer range is cut down to this, not refused.
constexpr std::int32_t kMaxRangeLength = 100;

// Wall-clock time, the same clock for the stored dates and for the time scopes compared with them.
std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One prepared statement, finalised on every path.
class Statement
{
public:
    // A failed preparation leaves the statement null: Bind then does nothing and Step answers
    // SQLITE_ERROR, so callers can chain their binds and look only at the final result.
    Statement(sqlite3* database, const char* sql)
    {
        if (sqlite3_prepare_v2(database, sql, -1, &m_Statement, nullptr) != SQLITE_OK)
            m_Statement = nullptr;
    }
    // SQLite accepts a null statement here. The connection can only be closed once its statements
    // are finalised, so a Statement must go out of scope before sqlite3_close.
    ~Statement() { sqlite3_finalize(m_Statement); }
    // A copy would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_Statement != nullptr; }
    // Fills the next "?" of the SQL, so calls must come in the order of the placeholders.
    // SQLITE_TRANSIENT has SQLite take its own copy, which lets callers pass temporaries such as
    // GetLocalPlayer().playerID.
    Statement& Bind(const std::string& text)
    {
        if (m_Statement != nullptr)
            sqlite3_bind_text(m_Statement, ++m_Index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Callers cast flags and 32-bit values to std::int64_t because a plain int would be ambiguous
    // between this overload and the one for double.
    Statement& Bind(std::int64_t value)
    {
        if (m_Statement != nullptr)
            sqlite3_bind_int64(m_Statement, ++m_Index, value);
        return *this;
    }
    Statement& Bind(double value)
    {
        if (m_Statement != nullptr)
            sqlite3_bind_double(m_Statement, ++m_Index, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return m_Statement != nullptr ? sqlite3_step(m_Statement) : SQLITE_ERROR; }
    // For statements that yield no rows: a returned row counts as a failure here.
    bool Run() { return Step() == SQLITE_DONE; }
    // The column readers may only be called after Step has answered SQLITE_ROW; they do not check
    // for a null statement.
    std::string Text(int column)
    {
        // The text is fetched before its size is asked, because fetching may convert the value and
        // change its length. Using the size keeps zero bytes inside the text; a NULL column
        // becomes an empty string.
        const unsigned char* text = sqlite3_column_text(m_Statement, column);
        return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                             static_cast<std::size_t>(sqlite3_column_bytes(m_Statement, column)))
                               : std::string();
    }
    // SQLite converts whatever the column holds: NULL, or text that does not start with a number,
    // reads as 0.
    std::int64_t Int(int column) { return sqlite3_column_int64(m_Statement, column); }
    double Real(int column) { return sqlite3_column_double(m_Statement, column); }

private:
    sqlite3_stmt* m_Statement = nullptr;
    // The placeholder filled last; SQLite counts them from 1, so 0 means none yet.
    int m_Index = 0;
};

// Whether each table of the kit's names that the file has holds exactly the kit's columns.
bool NoTableOfAnotherShape(sqlite3* database)
{
    for (const auto& table : kTables)
    {
        // A table name cannot be bound as a parameter, so it is joined into the text; the names
        // come from kTables alone.
        const std::string sql = std::string("PRAGMA table_info(") + table.table + ")";
        sqlite3_stmt* statement = nullptr;
        // A file that cannot be asked is not called foreign: the schema's own statements then fail
        // with the reason.
        if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return true;
        // Stays empty when the file has no such table, as table_info then gives no rows.
        std::set<std::string> columns;
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            // Column 1 of a table_info row is the column's name.
            const unsigned char* name = sqlite3_column_text(statement, 1);
            if (name != nullptr)
                columns.insert(reinterpret_cast<const char*>(name));
        }
        sqlite3_finalize(statement);
        // A missing table is accepted, since kSchema creates it afterwards. A present one must
        // match exactly: a scores table without date is refused, and so is one with a column more.
        if (!columns.empty() && columns != table.columns)
            return false;
    }
    return true;
}

// SQLite keeps only the message of the latest call on the connection, so this must be asked right
// after the failure and before the connection is closed.
std::string DatabaseError(sqlite3* database)
{
    return std::string("The game services database failed: ") + sqlite3_errmsg(database);
}

// Counts bytes, not characters: 4096 bytes pass, 4097 do not.
bool TooLong(const std::string& text)
{
    return text.size() > kMaxTextBytes;
}

// Gives "L:" and 32 hexadecimal digits, two for each of the 16 bytes.
std::string NewPlayerID()
{
    UInt8 bytes[16] = {};
    CreatePlatformUUID(bytes);
    char text[3 + 32 + 1] = "L:";
    // Byte i goes to offset 2 + 2 * i, so the last pair lands on 32 and 33 and its terminator on
    // 34, within the 36 characters. Each earlier terminator is overwritten by the next pair; the
    // size of 3 is two digits and that terminator.
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 + 2 * i, 3, "%02x", bytes[i]);
    return text;
}
} // namespace LocalGameKitDetail

// Does not open the database, so a bad path shows up as the error of the first request that needs
// it.
LocalGameKit::LocalGameKit(std::string databasePath) : m_Path(std::move(databasePath)), m_Link(std::make_shared<Link>())
{
    m_Link->kit = this;
    // Started last, once the link is filled in, because the worker may run as soon as it exists.
    m_Thread = std::thread([this] { RunTasks(); });
}

// The order matters: cut the link, let the worker finish the queue, join it, and only then close
// the connection it was using. A kit must not be destroyed from one of its own completions, as the
// worker would be joining itself.
LocalGameKit::~LocalGameKit()
{
    {
        // Waits for a Presented call that is just posting its task; later calls find a null kit
        // and do nothing, even if the view outlives the kit.
        std::lock_guard<std::mutex> lock(m_Link->mutex);
        m_Link->kit = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_TaskMutex);
        m_Stopping = true;
    }
    m_TaskAdded.notify_all();
    m_Thread.join();
    if (m_Database != nullptr)
        sqlite3_close(m_Database);
}

// Empty when there is no library folder; OpenDatabase then turns that into an error.
std::string LocalGameKit::DefaultDatabasePath()
{
    const std::string library = GetApplicationLibraryPath();
    return library.empty() ? std::string() : library + "/GameKit.sqlite";
}

// Can be called from any thread, also from inside a completion, because the worker lets go of the
// queue's lock while it runs a task.
void LocalGameKit::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_TaskMutex);
        m_Tasks.push_back(std::move(task));
    }
    m_TaskAdded.notify_all();
}

void LocalGameKit::RunTasks()
{
    std::unique_lock<std::mutex> lock(m_TaskMutex);
    for (;;)
    {
        // The condition is tested before sleeping, so a task posted before the worker got here is
        // not missed.
        m_TaskAdded.wait(lock, [this] { return m_Stopping || !m_Tasks.empty(); });
        // Stopping alone does not end the loop: tasks still queued are run first, so their
        // completions are answered.
        if (m_Tasks.empty())
            return; // stopping, with everything run
        std::function<void()> task = std::move(m_Tasks.front());
        m_Tasks.pop_front();
        // Covers the time when the queue is already empty but its last task is still at work;
        // WaitUntilIdle would otherwise return too early.
        m_Running = true;
        // Unlocked so that the task's completion can post further requests without a deadlock.
        lock.unlock();
        task();
        lock.lock();
        m_Running = false;
        if (m_Tasks.empty())
            m_TasksDone.notify_all();
    }
}

// Also waits for tasks that completions post meanwhile. Must not be called from a completion,
// which would be waiting for its own task to end.
void LocalGameKit::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_TaskMutex);
    m_TasksDone.wait(lock, [this] { return m_Tasks.empty() && !m_Running; });
}

// On true m_Database is set, on false *error is. The first round may move an unusable file away,
// and the second then starts with a new one. For a file of random bytes, the check fails with
// SQLITE_NOTADB, the file becomes ".damaged", and round two opens an empty database, finds no
// tables to object to and creates them.
bool LocalGameKit::OpenDatabase(std::string* error)
{
    using namespace LocalGameKitDetail;
    if (m_Path.empty())
    {
        *error = "The game services database has no folder.";
        return false;
    }
    // The Library folder may not exist yet on a first run.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_Path).parent_path(), ignored);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // SQLite usually hands back a connection even when opening fails, to carry the error text,
        // so the failure path below closes it too.
        sqlite3* database = nullptr;
        int status = sqlite3_open_v2(m_Path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        bool damaged = false;
        bool foreign = false;
        if (status == SQLITE_OK)
        {
            // Waits up to two seconds for a lock held by another connection before giving up.
            sqlite3_busy_timeout(database, 2000);
            // Opening hardly reads the file, so damage only appears with a first statement. A
            // sound file answers with the single row "ok". The statement lives in this block so
            // that it is finalised before the connection is closed below.
            Statement check(database, "PRAGMA quick_check");
            if (!check.Ok())
                damaged = sqlite3_errcode(database) == SQLITE_NOTADB || sqlite3_errcode(database) == SQLITE_CORRUPT;
            else if (check.Step() != SQLITE_ROW || check.Text(0) != "ok")
                damaged = true;
            // A sound file whose tables have another shape would fail every request ("no such
            // column") for good: it is set aside, untouched, as a damaged one is.
            foreign = !damaged && !NoTableOfAnotherShape(database);
            // Runs after the shape test because CREATE TABLE IF NOT EXISTS silently passes over a
            // table of that name with other columns.
            if (!damaged && !foreign && sqlite3_exec(database, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK)
            {
                m_Database = database;
                return true;
            }
            if (!foreign)
            {
                // The schema's statements may be the first to meet the damage, so their error code
                // is looked at as well.
                status = sqlite3_errcode(database);
                damaged = damaged || status == SQLITE_NOTADB || status == SQLITE_CORRUPT;
            }
        }
        // Other failures, such as a file that cannot be opened, leave the file where it is. A
        // second failure also ends here, so a new file is not set aside in its turn.
        if (!(damaged || foreign) || attempt > 0)
        {
            *error = foreign ? "The game services database \"" + m_Path + "\" has tables of another shape."
                             : DatabaseError(database);
            sqlite3_close(database);
            return false;
        }
        // Closed before the rename, so that SQLite does not hold the file while it is moved.
        sqlite3_close(database);
        // Kept for whoever wants to look at it; a newer one of its kind replaces an older one.
        const std::string setAside = m_Path + (foreign ? ".foreign" : ".damaged");
        if (std::rename(m_Path.c_str(), setAside.c_str()) != 0)
        {
            *error = "The game services database \"" + m_Path + "\" is " +
                     (foreign ? "not the game services' own" : "damaged") + " and could not be set aside.";
            return false;
        }
        // A journal left behind belongs to the old file; SQLite could otherwise try to roll it
        // back into the new one.
        std::remove((m_Path + "-journal").c_str());
        WarningString(("The game services database \"" + m_Path + "\" " +
                       (foreign ? "held tables of another shape" : "was damaged") + ": it was set aside as \"" +
                       setAside + "\" and made anew.")
                          .c_str());
    }
    return false;
}

// How tasks reach the connection, on the worker thread only, as no lock guards it. A failed open
// is remembered: it is tried and logged once, and later requests get the stored text. Callers pass
// in an empty error.
sqlite3* LocalGameKit::Database(std::string* error)
{
    if (m_Database == nullptr && !m_OpenFailed && !OpenDatabase(error))
    {
        m_OpenFailed = true;
        m_OpenError = *error;
        ErrorString(error->c_str());
    }
    if (m_Database == nullptr && error->empty())
        *error = m_OpenError;
    return m_Database;
}

// Answers an empty string on success, else the error. The local player is created the first time
// and found again afterwards, so its ID stays the same from run to run. Runs on the worker thread.
std::string LocalGameKit::EnsureLocalPlayer()
{
    using namespace LocalGameKitDetail;
    std::string error;
    sqlite3* database = Database(&error);
    if (database == nullptr)
        return error;
    Player player;
    {
        Statement find(database, "SELECT id, alias FROM players WHERE is_local = 1 LIMIT 1");
        // SQLITE_DONE means there is no local player yet, which is no failure; the ID then stays
        // empty and one is made below.
        const int status = find.Step();
        if (status == SQLITE_ROW)
        {
            player.playerID = find.Text(0);
            player.alias = find.Text(1);
        }
        else if (status != SQLITE_DONE)
            return DatabaseError(database);
    }
    if (player.playerID.empty())
    {
        player.playerID = NewPlayerID();
        player.alias = "Local Player";
        Statement add(database, "INSERT INTO players (id, alias, is_local) VALUES (?, ?, 1)");
        if (!add.Bind(player.playerID).Bind(player.alias).Run())
            return DatabaseError(database);
    }
    // These two fields are also read from callers' threads. They are set only once the player is
    // known to be in the database, and together, so no one sees the flag without the player.
    std::lock_guard<std::mutex> lock(m_PlayerMutex);
    m_LocalPlayer = player;
    m_Authenticated = true;
    return std::string();
}

// Requests made right after this one need not wait for its completion: they are queued behind it
// and find the player signed in if it succeeded.
void LocalGameKit::AuthenticateLocalPlayer(Completion completion)
{
    Post([this, completion = std::move(completion)] { completion(EnsureLocalPlayer()); });
}

// Handed out when there is no local player yet. Being presented counts as completing the sign-in,
// and the handler is then answered once more, without a view. The application may keep the view
// longer than the kit lives.
class LocalGameKit::LocalSignInView final : public SignInView
{
public:
    LocalSignInView(std::weak_ptr<Link> link, AuthenticateHandler handler)
        : m_Link(std::move(link)), m_Handler(std::move(handler))
    {
    }

    void Presented() override
    {
        const std::shared_ptr<Link> link = m_Link.lock();
        if (link == nullptr)
            return;
        // Held until the task is posted. The kit's destructor takes this lock first, so the kit
        // stays alive here, and the posted task still runs before the worker is joined.
        std::lock_guard<std::mutex> lock(link->mutex);
        if (link->kit == nullptr || m_Answered)
            return;
        // Guarded by the link's lock; a second Presented has no effect.
        m_Answered = true;
        LocalGameKit* kit = link->kit;
        // The handler is copied into the task because the view may be gone when it runs, and it is
        // called there so that its answer comes on the worker thread.
        kit->Post([kit, handler = m_Handler] { handler(nullptr, kit->EnsureLocalPlayer()); });
    }

private:
    // Weak, as the view must not depend on the kit still being there: once the link is gone,
    // Presented simply returns.
    std::weak_ptr<Link> m_Link;
    AuthenticateHandler m_Handler;
    bool m_Answered = false;
};

// False has two meanings: with an empty error there is no local player yet, otherwise the question
// failed. The caller must start with an empty error.
bool LocalGameKit::HasLocalPlayer(std::string* error)
{
    using namespace LocalGameKitDetail;
    sqlite3* database = Database(error);
    if (database == nullptr)
        return false;
    Statement find(database, "SELECT 1 FROM players WHERE is_local = 1 LIMIT 1");
    const int status = find.Step();
    if (status != SQLITE_ROW && status != SQLITE_DONE)
        *error = DatabaseError(database);
    return status == SQLITE_ROW;
}

// A known player is signed in at once without a view. A new one gets a view first and is created
// only when that view is presented.
bool LocalGameKit::SetAuthenticateHandler(AuthenticateHandler handler)
{
    Post([this, handler = std::move(handler)] {
        std::string error;
        // A failure takes this branch too: there is no point in showing a screen when the database
        // cannot be used, so the handler gets the error at once.
        if (HasLocalPlayer(&error) || !error.empty())
        {
            handler(nullptr, error.empty() ? EnsureLocalPlayer() : error);
            return;
        }
        handler(std::make_shared<LocalSignInView>(m_Link, handler), std::string());
    });
    return true;
}

// May still be false just after AuthenticateLocalPlayer returns, since it changes only when the
// queued task has run.
bool LocalGameKit::IsLocalPlayerAuthenticated()
{
    std::lock_guard<std::mutex> lock(m_PlayerMutex);
    return m_Authenticated;
}

// Returns a copy made under the lock, so it stays consistent while the worker signs a player in.
Player LocalGameKit::GetLocalPlayer()
{
    std::lock_guard<std::mutex> lock(m_PlayerMutex);
    return m_Authenticated ? m_LocalPlayer : Player();
}

// Needs no sign-in. The local player is left out even if its row is marked as a friend.
void LocalGameKit::LoadFriends(std::function<void(std::vector<Player>, const std::string& error)> completion)
{
    using namespace LocalGameKitDetail;
    Post([this, completion = std::move(completion)] {
        std::string error;
        std::vector<Player> friends;
        if (sqlite3* database = Database(&error))
        {
            Statement query(database, "SELECT id, alias FROM players WHERE is_friend = 1 AND is_local = 0 ORDER BY id");
            int status;
            while ((status = query.Step()) == SQLITE_ROW)
                friends.push_back(Player{query.Text(0), query.Text(1), true});
            // The loop ends on the last row or on an error; after an error, the friends read so
            // far are handed over along with it.
            if (status != SQLITE_DONE)
                error = DatabaseError(database);
        }
        completion(std::move(friends), error);
    });
}

// Asks for one ID at a time, which keeps the caller's order and repeats: "G:2", "nobody", "G:2"
// gives the second player twice if it is known and skips the unknown one without an error.
void LocalGameKit::LoadPlayers(std::vector<std::string> playerIDs,
                               std::function<void(std::vector<Player>, const std::string& error)> completion)
{
    using namespace LocalGameKitDetail;
    Post([this, playerIDs = std::move(playerIDs), completion = std::move(completion)] {
        std::string error;
        std::vector<Player> players;
        if (sqlite3* database = Database(&error))
        {
            for (const std::string& id : playerIDs)
            {
                Statement query(database, "SELECT id, alias, is_friend FROM players WHERE id = ?");
                query.Bind(id);
                const int status = query.Step();
                if (status == SQLITE_ROW)
                    players.push_back(Player{query.Text(0), query.Text(1), query.Int(2) != 0});
                else if (status != SQLITE_DONE)
                {
                    error = DatabaseError(database);
                    // The first failure ends the search; players found before it are still passed
                    // on.
                    break;
                }
            }
        }
        completion(std::move(players), error);
    });
}

// Needs no sign-in, since descriptions belong to no particular player.
void LocalGameKit::LoadAchievementDescriptions(
    std::function<void(std::vector<AchievementDescription>, const std::string& error)> completion)
{
    using namespace LocalGameKitDetail;
    Post([this, completion = std::move(completion)] {
        std::string error;
        std::vector<AchievementDescription> descriptions;
        if (sqlite3* database = Database(&error))
        {
            Statement query(database, "SELECT id, title, achieved, unachieved, hidden, points"
                                      " FROM achievement_descriptions ORDER BY id");
            int status;
            while ((status = query.Step()) == SQLITE_ROW)
                descriptions.push_back(AchievementDescription{query.Text(0), query.Text(1), query.Text(2),
                                                              query.Text(3), query.Int(4) != 0,
                                                              static_cast<std::int32_t>(query.Int(5))});
            if (status != SQLITE_DONE)
                error = DatabaseError(database);
        }
        completion(std::move(descriptions), error);
    });
}

void LocalGameKit::LoadAchievements(std::function<void(std::vector<Achievement>, const std::string& error)> completion)
{
    using namespace LocalGameKitDetail;
    Post([this, completion = std::move(completion)] {
        // Checked when the task runs, not when the request is made, so that a sign-in queued just
        // before it counts.
        std::string error = IsLocalPlayerAuthenticated() ? std::string() : "The local player is not authenticated.";
        std::vector<Achievement> achievements;
        sqlite3* database = error.empty() ? Database(&error) : nullptr;
        if (database != nullptr)
        {
            // The LEFT JOIN keeps achievements that have no description; COALESCE then reports
            // them as not hidden.
            Statement query(database, "SELECT a.id, a.percent, a.last_reported, COALESCE(d.hidden, 0)"
                                      " FROM achievements a LEFT JOIN achievement_descriptions d ON d.id = a.id"
                                      " WHERE a.player = ? ORDER BY a.id");
            query.Bind(GetLocalPlayer().playerID);
            int status;
            while ((status = query.Step()) == SQLITE_ROW)
            {
                // Completion is not stored but derived: 99.9 is not completed, 100 is.
                const double percent = query.Real(1);
                achievements.push_back(
                    Achievement{query.Text(0), percent, percent >= 100.0, query.Int(3) != 0, query.Int(2)});
            }
            if (status != SQLITE_DONE)
                error = DatabaseError(database);
        }
        completion(std::move(achievements), error);
    });
}

void LocalGameKit::ReportAchievement(std::string identifier, double percentComplete, Completion completion)
{
    using namespace LocalGameKitDetail;
    Post([this, identifier = std::move(identifier), percentComplete, completion = std::move(completion)] {
        std::string error;
        // The tests come before Database, so a refused report does not open the file. The range is
        // written as a negated "inside" test so that a NaN, which fails both comparisons, is
        // refused as well.
        if (!IsLocalPlayerAuthenticated())
            error = "The local player is not authenticated.";
        else if (identifier.empty() || TooLong(identifier) || !(percentComplete >= 0.0 && percentComplete <= 100.0))
            error = "The achievement report is not valid.";
        else if (sqlite3* database = Database(&error))
        {
            // The latest report wins, even a lower one: 80 followed by 50 leaves 50, with the date
            // of the second report.
            Statement store(database,
                            "INSERT INTO achievements (player, id, percent, last_reported) VALUES (?, ?, ?, ?)"
                            " ON CONFLICT (player, id) DO UPDATE SET percent = excluded.percent,"
                            " last_reported = excluded.last_reported");
            if (!store.Bind(GetLocalPlayer().playerID).Bind(identifier).Bind(percentComplete).Bind(NowSeconds()).Run())
                error = DatabaseError(database);
        }
        completion(error);
    });
}

// Removes the local player's progress only; descriptions and other players' rows stay. Having
// nothing to remove is a success.
void LocalGameKit::ResetAchievements(Completion completion)
{
    using namespace LocalGameKitDetail;
    Post([this, completion = std::move(completion)] {
        std::string error;
        if (!IsLocalPlayerAuthenticated())
            error = "The local player is not authenticated.";
        else if (sqlite3* database = Database(&error))
        {
            Statement clear(database, "DELETE FROM achievements WHERE player = ?");
            if (!clear.Bind(GetLocalPlayer().playerID).Run())
                error = DatabaseError(database);
        }
        completion(error);
    });
}

void LocalGameKit::ReportScore(std::string leaderboardID, std::int64_t value, Completion completion)
{
    using namespace LocalGameKitDetail;
    Post([this, leaderboardID = std::move(leaderboardID), value, completion = std::move(completion)] {
        std::string error;
        if (!IsLocalPlayerAuthenticated())
            error = "The local player is not authenticated.";
        else if (leaderboardID.empty() || TooLong(leaderboardID))
            error = "The leaderboard identifier is not valid.";
        else if (sqlite3* database = Database(&error))
        {
            // The player's best score stays: a lower one is accepted and changes nothing.
            Statement store(database, "INSERT INTO scores (player, leaderboard, value, date) VALUES (?, ?, ?, ?)"
                                      " ON CONFLICT (player, leaderboard) DO UPDATE SET value = excluded.value,"
                                      " date = excluded.date WHERE excluded.value > scores.value");
            if (!store.Bind(GetLocalPlayer().playerID).Bind(leaderboardID).Bind(value).Bind(NowSeconds()).Run())
                error = DatabaseError(database);
        }
        completion(error);
    });
}

void LocalGameKit::LoadScores(LeaderboardQuery query,
                              std::function<void(LeaderboardResult, const std::string& error)> completion)
{
    using namespace LocalGameKitDetail;
    Post([this, query = std::move(query), completion = std::move(completion)] {
        std::string error;
        LeaderboardResult result;
        sqlite3* database = nullptr;
        if (!IsLocalPlayerAuthenticated())
            error = "The local player is not authenticated.";
        else if (TooLong(query.leaderboardID) || query.rangeStart < 1 || query.rangeLength < 1)
            error = "The leaderboard request is not valid.";
        else
            database = Database(&error);
        // Each path has to answer the completion, so a refused request or a failed open is
        // answered here with an empty result.
        if (database == nullptr)
        {
            completion(std::move(result), error);
            return;
        }
        // Periods reach back from now, 86400 or 604800 seconds, and are not calendar days or
        // weeks. They are compared with the date of the player's best score, the only one kept.
        // Zero lets in every date since 1970.
        std::int64_t since = 0;
        if (query.timeScope == TimeScope::kToday)
            since = NowSeconds() - 24 * 60 * 60;
        else if (query.timeScope == TimeScope::kWeek)
            since = NowSeconds() - 7 * 24 * 60 * 60;
        const bool friendsOnly = query.playerScope == PlayerScope::kFriendsOnly;
        const std::string localID = GetLocalPlayer().playerID;
        // Every score in scope, best first; ranks count within the scope, ties by the earlier date.
        Statement ranked(database, "SELECT s.player, s.value, s.date FROM scores s JOIN players p ON p.id = s.player"
                                   " WHERE s.leaderboard = ? AND s.date >= ?"
                                   " AND (? = 0 OR p.is_friend = 1 OR p.is_local = 1)"
                                   " ORDER BY s.value DESC, s.date ASC, s.player ASC");
        ranked.Bind(query.leaderboardID).Bind(since).Bind(static_cast<std::int64_t>(friendsOnly ? 1 : 0));
        // Only answers whether a player was asked for: repeats fall away, and the scores come back
        // in order of rank, not in the order of playerIDs.
        const std::set<std::string> wanted(query.playerIDs.begin(), query.playerIDs.end());
        const std::int64_t first = query.rangeStart;
        // Both ends are inclusive: start 11 with length 10 gives ranks 11 to 20, and a length of
        // 500 counts as 100. The 64-bit sum cannot overflow: start 2147483647 with length 100 ends
        // at 2147483746.
        const std::int64_t last = first + std::min(query.rangeLength, kMaxRangeLength) - 1;
        std::int32_t rank = 0;
        int status;
        // Goes through all rows, also past the range, because the local player may rank below it
        // and the total is needed for maxRange.
        while ((status = ranked.Step()) == SQLITE_ROW)
        {
            ++rank;
            const std::int64_t value = ranked.Int(1);
            Score score{query.leaderboardID, value, ranked.Int(2), std::to_string(value), ranked.Text(0), rank};
            // Copied before the score may be moved into the list below, and set whether or not it
            // lies in the range.
            if (score.playerID == localID)
                result.localPlayerScore = score;
            const bool inRange = wanted.empty() ? rank >= first && rank <= last : wanted.count(score.playerID) != 0;
            if (inRange)
                result.scores.push_back(std::move(score));
        }
        if (status != SQLITE_DONE)
            error = DatabaseError(database);
        // How many scores are in scope, not how many are returned.
        result.maxRange = static_cast<std::uint32_t>(rank);
        Statement title(database, "SELECT title FROM leaderboards WHERE id = ?");
        title.Bind(query.leaderboardID);
        // A leaderboard without a title goes by its identifier; this also applies when the lookup
        // fails, which is not reported as an error.
        result.title = title.Step() == SQLITE_ROW ? title.Text(0) : query.leaderboardID;
        completion(std::move(result), error);
    });
}

// Needs no sign-in. A description with the same identifier is replaced as a whole, and the
// completion may be empty.
void LocalGameKit::AddAchievementDescription(AchievementDescription description, Completion completion)
{
    using namespace LocalGameKitDetail;
    Post([this, description = std::move(description), completion = std::move(completion)] {
        std::string error;
        if (sqlite3* database = Database(&error))
        {
            Statement store(database, "INSERT OR REPLACE INTO achievement_descriptions"
                                      " (id, title, achieved, unachieved, hidden, points) VALUES (?, ?, ?, ?, ?, ?)");
            store.Bind(description.identifier).Bind(description.title).Bind(description.achievedDescription);
            store.Bind(description.unachievedDescription).Bind(static_cast<std::int64_t>(description.hidden ? 1 : 0));
            if (!store.Bind(static_cast<std::int64_t>(description.maximumPoints)).Run())
                error = DatabaseError(database);
        }
        if (completion)
            completion(error);
    });
}

// Replaces an earlier title. The leaderboard needs no entry here before scores are reported to it.
void LocalGameKit::SetLeaderboardTitle(std::string leaderboardID, std::string title, Completion completion)
{
    using namespace LocalGameKitDetail;
    Post(
        [this, leaderboardID = std::move(leaderboardID), title = std::move(title), completion = std::move(completion)] {
            std::string error;
            if (sqlite3* database = Database(&error))
            {
                Statement store(database, "INSERT OR REPLACE INTO leaderboards (id, title) VALUES (?, ?)");
                if (!store.Bind(leaderboardID).Bind(title).Run())
                    error = DatabaseError(database);
            }
            if (completion)
                completion(error);
        });
}

// Writes is_local as 0, so it cannot bring in a second local player. A row with the same ID is
// replaced, alias and friend flag included.
void LocalGameKit::AddPlayer(Player player, Completion completion)
{
    using namespace LocalGameKitDetail;
    Post([this, player = std::move(player), completion = std::move(completion)] {
        std::string error;
        if (sqlite3* database = Database(&error))
        {
            Statement store(database,
                            "INSERT OR REPLACE INTO players (id, alias, is_local, is_friend) VALUES (?, ?, 0, ?)");
            if (!store.Bind(player.playerID)
                     .Bind(player.alias)
                     .Bind(static_cast<std::int64_t>(player.isFriend ? 1 : 0))
                     .Run())
                error = DatabaseError(database);
        }
        if (completion)
            completion(error);
    });
}

namespace LocalGameKitDetail
{
// Guards the three variables below.
std::mutex s_KitMutex;
GameKit* s_Kit = nullptr;
// Tells "not decided yet" from "decided that there is no kit", as s_Kit is null in both cases.
bool s_Decided = false;
// Set only for a kit made here; one installed through SetGameKit belongs to its caller.
std::unique_ptr<LocalGameKit> s_OwnedKit;
} // namespace LocalGameKitDetail

GameKit* GetGameKit()
{
    using namespace LocalGameKitDetail;
    std::lock_guard<std::mutex> lock(s_KitMutex);
    if (!s_Decided)
    {
        s_Decided = true;
        const std::optional<UserDefaults::Value> enabled = UserDefaults::Standard().ValueForKey("OrvexGameKitEnabled");
        // Only a number equal to 0 switches the kit off: a missing value or one of another kind
        // leaves it on.
        const bool off = enabled && enabled->kind == UserDefaults::Value::kNumber && enabled->integer == 0;
        if (!off)
        {
            // Made under the lock, so two threads asking first cannot make two kits. The database
            // is opened later by the worker, so this does not wait for the file.
            s_OwnedKit = std::make_unique<LocalGameKit>(LocalGameKit::DefaultDatabasePath());
            s_Kit = s_OwnedKit.get();
        }
    }
    return s_Kit;
}

// A kit already made stays alive, so pointers given out earlier remain usable.
void SetGameKit(GameKit* kit)
{
    using namespace LocalGameKitDetail;
    std::lock_guard<std::mutex> lock(s_KitMutex);
    s_Kit = kit;
    s_Decided = true;
}

void ResetGameKit()
{
    using namespace LocalGameKitDetail;
    // Declared outside the locked block so that the kit is destroyed after the lock is released.
    // Its destructor runs the remaining tasks, and a completion that calls GetGameKit would
    // otherwise deadlock. Pointers to that kit are invalid afterwards.
    std::unique_ptr<LocalGameKit> owned;
    {
        std::lock_guard<std::mutex> lock(s_KitMutex);
        owned = std::move(s_OwnedKit);
        s_Kit = nullptr;
        s_Decided = false;
    }
}
} // namespace GameKit
