#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GI/Testing/GIDataFuzzing.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

// Every seed of the fuzz target is a whole, valid file of its kind; each cut short is refused.
TEST(GIDataFuzzSeeds, SeedsReadAndTheirPrefixesAreRefused)
{
    const char* const seeds[] = {"iws", "vis", "rsc", "caw", "rgb", "ecm", "rpc", "pos"};
    for (const char* seed : seeds)
    {
        std::ifstream file(std::string(ORVEX_GI_DATA_SEEDS) + "/" + seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1u) << seed;
        EXPECT_TRUE(GIDataFuzzing::RunGIDataFuzzInput(bytes.data(), bytes.size())) << seed;
        LogCapture log;
        log.AllowAnyErrors();
        for (size_t length = 1; length < bytes.size(); ++length)
            EXPECT_FALSE(GIDataFuzzing::RunGIDataFuzzInput(bytes.data(), length)) << seed << " " << length;
    }
}
