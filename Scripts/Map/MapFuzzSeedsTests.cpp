// The seeds of the map's fuzz targets, each replayed through its target's input (one input must
// never abort): a seed that starts to fail shows here, in the ordinary test run.
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Scripts/Map/Testing/MapFuzzing.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace MapFuzzSeedsTests
{
// Runs during static initialisation, since GoogleTest wants its environments registered before the
// tests start.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

class MapFuzzSeeds : public TextureTest
{
protected:
    // The body runs once the members exist, and the destructor's body runs before they go, so the
    // services pointer never outlives m_Destruction.
    MapFuzzSeeds() { SetIPlayerSceneServices(&m_Destruction); }
    ~MapFuzzSeeds() override { SetIPlayerSceneServices(nullptr); }

    // Every seed of the folder through the input; the count of seeds replayed.
    static int Replay(const std::string& folder, const std::function<void(const std::vector<std::uint8_t>&)>& input)
    {
        // Counted so that the caller can tell a replay from a folder that held nothing. A missing
        // folder makes the directory iterator throw, which fails the test too.
        int replayed = 0;
        for (const std::filesystem::directory_entry& entry :
             std::filesystem::directory_iterator(std::string(ORVEX_MAP_FUZZ_SEEDS) + "/" + folder))
        {
            // Names the seed's file in a failure reported while its input runs.
            SCOPED_TRACE(entry.path().string());
            // Binary mode keeps the bytes as stored; text mode may translate line ends on some
            // platforms.
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
            input(bytes);
            ++replayed;
        }
        return replayed;
    }

    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
    MapFuzzing::DestroyingSceneServices m_Destruction;
    TestTemporaryFolder m_Folder;
};

TEST_F(MapFuzzSeeds, EverySeedRunsThroughItsTarget)
{
    const std::string scratch = m_Folder.Path("");
    // The number is a floor: 2 or more seeds pass, so a new seed needs no edit here, while a lost
    // one can fail the test.
    EXPECT_LE(2, Replay("fuzz_tile_cache_index_seeds", [&](const std::vector<std::uint8_t>& bytes) {
                  MapFuzzing::RunTileCacheIndexFuzzInput(bytes.data(), bytes.size(), scratch);
              }));
    EXPECT_LE(4, Replay("fuzz_tile_shape_seeds", [](const std::vector<std::uint8_t>& bytes) {
                  MapFuzzing::RunTileShapeFuzzInput(bytes.data(), bytes.size());
              }));
    EXPECT_LE(2, Replay("Layers/fuzz_wms_capabilities_seeds", [](const std::vector<std::uint8_t>& bytes) {
                  MapFuzzing::RunServiceDocumentFuzzInput(bytes.data(), bytes.size());
              }));
    // Declared after the first three replays, so the allowance for logged errors covers the
    // MBTiles seeds alone.
    LogCapture capture;
    capture.AllowAnyErrors();
    EXPECT_LE(3, Replay("Layers/fuzz_mbtiles_seeds", [&](const std::vector<std::uint8_t>& bytes) {
                  MapFuzzing::RunMBTilesFuzzInput(bytes.data(), bytes.size(), scratch);
              }));
}
} // namespace MapFuzzSeedsTests
