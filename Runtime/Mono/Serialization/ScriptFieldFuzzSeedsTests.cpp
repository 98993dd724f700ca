// The seeds of the script-field fuzz target, replayed through every backend: each reads, writes,
// describes and remaps without a fault (the sanitized runs of ./dev test watch for one).
#include "Runtime/Mono/Testing/ScriptFieldFuzzing.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ScriptFieldFuzzSeedsTests
{
TEST(ScriptFieldFuzzSeeds, EverySeedRunsThroughEveryBackend)
{
    MonoTest::ScopedMonoManager manager{"OrvexEngine.dll", ScriptFieldFuzz::kImage};
    int seeds = 0;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(ORVEX_SCRIPT_FIELD_FUZZ_SEEDS))
    {
        std::string bytes;
        ASSERT_TRUE(ReadStringFromFile(&bytes, entry.path().string())) << entry.path();
        // Damaged seeds make the readers report what they dropped.
        LogCapture log;
        ScriptFieldFuzz::RunScriptFieldFuzzInput(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size());
        for (const LogCapture::Entry& logged : log.Entries())
            log.ExpectError(logged.message);
        ++seeds;
    }
    EXPECT_GE(seeds, 4);
}
} // namespace ScriptFieldFuzzSeedsTests
