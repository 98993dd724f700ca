// libFuzzer target: the bytes as the game services' database file (a scratch file per input), opened
// as the local kit opens it and asked every question the kit answers from it (the local player, its
// friends and other players, achievements and their descriptions, leaderboard scores), then given a
// score and an achievement to store. Every request is answered once; a damaged file, or one whose
// tables have another shape, is set aside and made anew. Seeds: the folder
// fuzz_gamekit_database_seeds beside this file (made with Python's sqlite3 module over the kit's
// schema). Run with
//   ./dev fuzz fuzz_gamekit_database 600
#include "Platform/GameKit/LocalGameKit.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace FuzzGameKitDatabaseDetail
{
[[noreturn]] void Fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::abort();
}

// A folder of the process's own under the temporary folder, removed when the run ends.
const std::string& ScratchFolder()
{
    static const std::string s_Folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/orvex-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            Fault("no temporary folder");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return pattern;
    }();
    return s_Folder;
}

// Counts the answers of the requests of one input.
struct Answers
{
    int expected = 0;
    int received = 0;
    template<typename... Values>
    auto Take()
    {
        ++expected;
        return [this](Values...) { ++received; };
    }
};
} // namespace FuzzGameKitDatabaseDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A damaged file is reported on every run.
    SetPrintConsoleOverride(&FuzzTargetSupport::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzGameKitDatabaseDetail;
    using namespace GameKit;
    const std::string path = ScratchFolder() + "/GameKit.sqlite";
    // Another program's clean-up of old temporary folders may have taken the folder away.
    std::error_code ignored;
    std::filesystem::create_directories(ScratchFolder(), ignored);
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!file)
            Fault("could not write " + path);
    }
    Answers answers;
    {
        LocalGameKit kit(path);
        kit.AuthenticateLocalPlayer(answers.Take<const std::string&>());
        kit.LoadFriends(answers.Take<std::vector<Player>, const std::string&>());
        kit.LoadPlayers({"G:local", "G:2", "nobody"}, answers.Take<std::vector<Player>, const std::string&>());
        kit.LoadAchievementDescriptions(answers.Take<std::vector<AchievementDescription>, const std::string&>());
        kit.LoadAchievements(answers.Take<std::vector<Achievement>, const std::string&>());
        LeaderboardQuery query;
        query.leaderboardID = "board";
        ++answers.expected;
        kit.LoadScores(query, [&answers, &query](LeaderboardResult result, const std::string&) {
            ++answers.received;
            if (result.scores.size() > size_t(query.rangeLength))
                Fault("more scores than the range asked for");
        });
        LeaderboardQuery players = query;
        players.playerIDs = {"G:local", "G:3"};
        kit.LoadScores(players, answers.Take<LeaderboardResult, const std::string&>());
        kit.ReportScore("board", 7, answers.Take<const std::string&>());
        kit.ReportAchievement("first", 50.0, answers.Take<const std::string&>());
        kit.WaitUntilIdle();
        if (answers.received != answers.expected)
            Fault("a request was not answered exactly once");
    }
    for (const char* suffix : {"", ".damaged", ".foreign", "-journal", "-wal", "-shm"})
        std::filesystem::remove(path + suffix, ignored);
    return 0;
}
