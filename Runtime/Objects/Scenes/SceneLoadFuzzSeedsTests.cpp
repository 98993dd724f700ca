// The seeds of the scene-load fuzz target (fuzz_scene_load_seeds: the project's first scene as
// built, damaged copies of it, and inputs the fuzzer found) load and go again without a fault, as
// the fuzz target runs them. A seed whose load does not end (a hang the fuzzer found) ends the
// program with the seed's name instead of stalling the run.
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Testing/SceneLoadFuzzing.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace SceneLoadFuzzSeedsTests
{
// Far longer than any seed's load takes under the sanitizers: one that takes this long hangs.
constexpr std::chrono::seconds kHangLimit(60);

// Aborts the program unless it is destroyed within the limit.
class HangWatch
{
public:
    HangWatch(const std::string& what, std::chrono::seconds limit)
        : m_Thread([this, what, limit] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              if (!m_Ended.wait_for(lock, limit, [this] { return m_Done; }))
              {
                  std::fprintf(stderr, "%s did not end within %lld seconds: it hangs.\n", what.c_str(),
                               (long long)limit.count());
                  std::abort();
              }
          })
    {
    }
    ~HangWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Ended.notify_one();
        m_Thread.join();
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Ended;
    bool m_Done = false;
    std::thread m_Thread;
};
} // namespace SceneLoadFuzzSeedsTests

TEST(SceneLoadFuzzSeeds, EverySeedLoadsAndGoesAgainWithinItsTimeLimit)
{
    using namespace SceneLoadFuzzSeedsTests;
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_SCENE_LOAD_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    // As the fuzz target does: the files live in memory.
    GetFileSystem().GetMemoryFileSystem();
    const std::string folder = "mem:/scene-load-seeds";
    const ManagerTable previousTable = GetManagerTable();
    InitializeManagerTableClassIDs();
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The damaged seeds log errors by the dozen; what matters here is that they end.
        LogCapture log;
        log.AllowAnyErrors();
        size_t seen = 0;
        {
            HangWatch watch("The load of the seed " + seed.filename().string(), kHangLimit);
            seen = RunSceneLoadFuzzInput(bytes.data(), bytes.size(), folder);
        }
        // The intact scene has its game objects.
        if (seed.filename() == "project-scene")
        {
            EXPECT_GT(seen, 0u);
        }
        // Nothing is left behind.
        EXPECT_FALSE(IsFileCreated(folder + "/level0"));
    }
    ReleasePreloadManager();
    GetManagerTable() = previousTable;
}
