/*
 * Pins the generator's seeding and first draw to exact numbers, and checks that the global
 * generator is one shared object.
 */
#include "Runtime/Core/Random/Rand.h"

#include <gtest/gtest.h>

TEST(Rand, SeedsAndFirstDraws)
{
    struct Case
    {
        UInt32 seed;
        UInt32 state[4];
        UInt32 firstDraw;
    };
    // For seed 0, x is 0, so the draw is w ^ (w >> 19): 1900727103 ^ 3625 = 1900725526.
    const Case cases[] = {
        {0, {0, 1, 1812433254u, 1900727103u}, 1900725526u},
        {1, {1, 1812433254u, 1900727103u, 3690981084u}, 3690984874u},
    };
    for (const Case& c : cases)
    {
        Rand random(c.seed);
        EXPECT_EQ(c.state[0], random.x);
        EXPECT_EQ(c.state[1], random.y);
        EXPECT_EQ(c.state[2], random.z);
        EXPECT_EQ(c.state[3], random.w);
        EXPECT_EQ(c.firstDraw, random.Get()) << "seed " << c.seed;
        // The state shifts down one word per draw.
        EXPECT_EQ(c.state[1], random.x);
        EXPECT_EQ(c.firstDraw, random.w);
    }
}

TEST(Rand, GlobalGeneratorAdvancesInPlace)
{
    Rand& global = GetGlobalRandom();
    // The copy predicts the next draw without advancing the global state.
    Rand copy = global;
    UInt32 expected = copy.Get();
    EXPECT_EQ(expected, global.Get());
    EXPECT_EQ(&global, &GetGlobalRandom());
}
