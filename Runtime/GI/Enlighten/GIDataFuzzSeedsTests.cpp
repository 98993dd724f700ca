#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GI/Testing/GIDataFuzzing.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

// Every seed of the fuzz target is a whole, valid file of its kind, or a scene solved into its
// atlas; each cut short is refused. The scene whose block leaves its atlas reaches the atlas step
// and is refused there.
TEST(GIDataFuzzSeeds, SeedsReadAndTheirPrefixesAreRefused)
{
    const char* const seeds[] = {"iws", "vis", "rsc", "caw", "rgb", "ecm", "rpc", "pos", "scene", "scene-outside"};
    for (const char* seed : seeds)
    {
        std::ifstream file(std::string(ORVEX_GI_DATA_SEEDS) + "/" + seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1u) << seed;
        LogCapture log;
        log.AllowAnyErrors();
        EXPECT_TRUE(GIDataFuzzing::RunGIDataFuzzInput(bytes.data(), bytes.size())) << seed;
        bool refused = false;
        for (const LogCapture::Entry& entry : log.Entries())
            refused = refused || entry.message.find("does not fit its atlas") != std::string::npos;
        EXPECT_EQ(std::string(seed) == "scene-outside", refused) << seed;
        for (size_t length = 1; length < bytes.size(); ++length)
            EXPECT_FALSE(GIDataFuzzing::RunGIDataFuzzInput(bytes.data(), length)) << seed << " " << length;
    }
}
