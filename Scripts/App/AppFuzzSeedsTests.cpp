// The seeds of the application's fuzz targets, each replayed through its target's input (one
// input must never abort): a seed that starts to fail shows here, in the ordinary test run.
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/App/Testing/AppFuzzing.h"
#include "Scripts/App/Testing/AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace AppFuzzSeedsTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

// Every seed of the folder through the input; the count of seeds replayed.
int Replay(const std::string& folder, void (*input)(const std::uint8_t*, std::size_t))
{
    int replayed = 0;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(std::string(ORVEX_APP_FUZZ_SEEDS) + "/" + folder))
    {
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        input(bytes.data(), bytes.size());
        ++replayed;
    }
    return replayed;
}

// In the application's test frame, as the other tests of the program: the seeds read the platform,
// the settings and the position through the same stand-ins, and leave nothing behind for the tests
// after them.
class AppFuzzSeeds : public AppFrameTest
{};

TEST_F(AppFuzzSeeds, EverySeedRunsThroughItsTarget)
{
    EXPECT_LE(4, Replay("fuzz_place_list_seeds", &AppFuzzing::RunPlaceListFuzzInput));
    EXPECT_LE(4, Replay("fuzz_ip_locator_seeds", &AppFuzzing::RunIpLocatorFuzzInput));
    EXPECT_LE(2, Replay("fuzz_app_settings_seeds", &AppFuzzing::RunAppSettingsFuzzInput));
    // The settings seeds leave their values behind: the tests after this one read the defaults.
    OrvexApp::AppSettings::Reset();
}
} // namespace AppFuzzSeedsTests
