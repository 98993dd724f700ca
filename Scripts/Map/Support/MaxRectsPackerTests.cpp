/*
 * Runs the packer through its public calls: single inserts, a batch, a release and the occupancy
 * figure. The full-bin and batch tests repeat their checks for each scoring rule with a new
 * packer, since the rules may choose different positions but must keep the same guarantees. Checks
 * on the batch therefore look at bounds, overlap and totals, not at exact positions.
 */
#include "Scripts/Map/Support/MaxRectsPacker.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"

#include <gtest/gtest.h>

namespace MaxRectsPackerTests
{
// Initialised at namespace scope so that the environment is added before the tests run.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Rect;
using OrvexSlippyMap::FreeRectChoice;
using OrvexSlippyMap::MaxRectsPacker;
using OrvexSlippyMap::RectSize;

// The loops below cover just the rules listed here, so a new rule needs an entry to be tested.
constexpr FreeRectChoice kRules[] = {FreeRectChoice::BestShortSideFit, FreeRectChoice::BestLongSideFit,
                                     FreeRectChoice::BestAreaFit, FreeRectChoice::BottomLeftRule,
                                     FreeRectChoice::ContactPointRule};

// Strict comparisons let neighbours share an edge: spans 0 to 50 and 50 to 100 do not overlap.
bool Overlap(const Rect& a, const Rect& b)
{
    return a.m_XMin < b.m_XMin + b.m_Width && b.m_XMin < a.m_XMin + a.m_Width && a.m_YMin < b.m_YMin + b.m_Height &&
           b.m_YMin < a.m_YMin + a.m_Height;
}

TEST(MaxRectsPacker, AFullBinTakesNothingMoreUnderEveryRule)
{
    for (FreeRectChoice rule : kRules)
    {
        MaxRectsPacker* packer = MaxRectsPacker::New(64, 32, true);
        EXPECT_EQ(0.0f, packer->Occupancy());
        const Rect whole = packer->Insert(64, 32, rule);
        EXPECT_EQ(64.0f, whole.m_Width);
        EXPECT_EQ(32.0f, whole.m_Height);
        EXPECT_EQ(1.0f, packer->Occupancy());
        // The first insert used up the only free rectangle and left no pieces, so even a 1 by 1
        // has nowhere to go.
        EXPECT_EQ(0.0f, packer->Insert(1, 1, rule).m_Height) << static_cast<int>(rule);
        // Releasing it makes the space available again.
        packer->Release(whole);
        EXPECT_EQ(0.0f, packer->Occupancy());
        EXPECT_EQ(32.0f, packer->Insert(64, 32, rule).m_Height);
    }
}

TEST(MaxRectsPacker, ALongRectangleFitsANarrowBinOnlyTurned)
{
    MaxRectsPacker* upright = MaxRectsPacker::New(5, 20, false);
    // Upright, the width of 10 exceeds the bin's 5; turned, it becomes 1 by 10 and fits.
    EXPECT_EQ(0.0f, upright->Insert(10, 1, FreeRectChoice::BestShortSideFit).m_Height);
    MaxRectsPacker* turning = MaxRectsPacker::New(5, 20, true);
    const Rect placed = turning->Insert(10, 1, FreeRectChoice::BestShortSideFit);
    EXPECT_EQ(1.0f, placed.m_Width);
    EXPECT_EQ(10.0f, placed.m_Height);
}

TEST(MaxRectsPacker, ABatchPlacesWhatFitsWithoutOverlapAndKeepsTheRest)
{
    for (FreeRectChoice rule : kRules)
    {
        MaxRectsPacker* packer = MaxRectsPacker::New(100, 100, false);
        Kestro::ListRef<RectSize> sizes = Kestro::ListRef<RectSize>::New();
        // The five sizes that could fit alone cover 3 * 2500 + 2100 + 2000 = 11600, more than the
        // bin's 10000, so not all of them can be placed.
        for (RectSize size : {RectSize{50, 50}, RectSize{50, 50}, RectSize{30, 70}, RectSize{100, 20}, RectSize{50, 50},
                              RectSize{120, 5}})
            sizes.Add(size);
        Kestro::ListRef<Rect> placed = Kestro::ListRef<Rect>::New();
        placed.Add(Rect{1, 1, 1, 1}); // cleared first
        packer->InsertAll(sizes, placed, rule);

        // The 120-wide one never fits; whatever else stays did not fit either.
        ASSERT_GE(sizes.Count(), 1) << static_cast<int>(rule);
        // Each of the six sizes ends up in exactly one list.
        EXPECT_EQ(6, sizes.Count() + placed.Count());
        std::int64_t area = 0;
        for (std::int32_t i = 0; i < placed.Count(); ++i)
        {
            const Rect a = placed.GetAt(i);
            EXPECT_GE(a.m_XMin, 0.0f);
            EXPECT_GE(a.m_YMin, 0.0f);
            EXPECT_LE(a.m_XMin + a.m_Width, 100.0f);
            EXPECT_LE(a.m_YMin + a.m_Height, 100.0f);
            area += static_cast<std::int64_t>(a.m_Width * a.m_Height);
            for (std::int32_t j = i + 1; j < placed.Count(); ++j)
                EXPECT_FALSE(Overlap(a, placed.GetAt(j))) << static_cast<int>(rule) << ": " << i << " and " << j;
        }
        EXPECT_FLOAT_EQ(area / 10000.0f, packer->Occupancy());
        // A failed insert changes nothing, so every leftover is tried against the same final bin.
        for (RectSize left : sizes)
            EXPECT_EQ(0.0f, packer->Insert(left.width, left.height, rule).m_Height) << static_cast<int>(rule);
    }
}

TEST(MaxRectsPacker, TheContactRulePrefersTheCornerAgainstPlacedRectangles)
{
    MaxRectsPacker* packer = MaxRectsPacker::New(10, 10, false);
    // Fills x from 0 to 4 over the full height, leaving one free rectangle, 6 by 10 at (4, 0).
    packer->Insert(4, 10, FreeRectChoice::BottomLeftRule);
    const Rect next = packer->Insert(3, 3, FreeRectChoice::ContactPointRule);
    // Against the first rectangle and a bin edge: touching on two sides.
    EXPECT_EQ(4.0f, next.m_XMin);
    // At (4, 0) the node scores 3 along the bin's edge and 3 along the first rectangle. The upper
    // corner, y = 10 - 3 = 7, would touch just as much, so either is accepted.
    EXPECT_TRUE(next.m_YMin == 0.0f || next.m_YMin == 7.0f);
}
} // namespace MaxRectsPackerTests
