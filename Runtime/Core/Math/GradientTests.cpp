/*
 * Checks the default gradient with its memory layout, and the repair of key counts that
 * FixUpAfterRead performs on colour and alpha independently.
 */
#include "Runtime/Core/Math/Gradient.h"

#include <gtest/gtest.h>

#include <cstddef>

TEST(Gradient, DefaultAndLayout)
{
    alignas(Gradient) unsigned char memory[sizeof(Gradient)];
    // Filling the memory first shows that construction itself writes the unused keys and times to
    // zero, rather than finding them so.
    for (unsigned char& byte : memory)
        byte = 0xCD;
    Gradient::Construct(memory);
    const Gradient& g = *reinterpret_cast<Gradient*>(memory);
    EXPECT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(2, g.m_NumAlphaKeys);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), g.m_Keys[0]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), g.m_Keys[1]);
    for (int i = 2; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), g.m_Keys[i]);
        EXPECT_EQ(0, g.m_ColorTime[i]);
        EXPECT_EQ(0, g.m_AlphaTime[i]);
    }
    EXPECT_EQ(65535, g.m_ColorTime[1]);
    EXPECT_EQ(65535, g.m_AlphaTime[1]);

    // Eight keys of 4 bytes end at 32, and each array of eight 16-bit times adds 16, giving 48 and
    // 64 before the two count bytes.
    EXPECT_EQ(32u, offsetof(Gradient, m_ColorTime));
    EXPECT_EQ(48u, offsetof(Gradient, m_AlphaTime));
    EXPECT_EQ(64u, offsetof(Gradient, m_NumColorKeys));
    EXPECT_EQ(65u, offsetof(Gradient, m_NumAlphaKeys));
}

TEST(Gradient, ReadFixUpRepairsKeyCounts)
{
    struct Case
    {
        UInt8 colorKeys, alphaKeys;
        UInt8 expectedColorKeys, expectedAlphaKeys;
    };
    // The rows cover one kind missing while the other is valid, counts left alone, and counts
    // above 8 cut down to 8.
    const Case cases[] = {{0, 1, 2, 2}, {1, 0, 2, 2}, {3, 1, 3, 2}, {5, 8, 5, 8}, {9, 255, 8, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.colorKeys) << " " << int(c.alphaKeys));
        Gradient g;
        g.m_Keys[0] = ColorRGBA32(10, 20, 30, 40);
        g.m_Keys[1] = ColorRGBA32(1, 2, 3, 4);
        g.m_ColorTime[0] = g.m_AlphaTime[0] = 500;
        g.m_ColorTime[1] = g.m_AlphaTime[1] = 600;
        g.m_NumColorKeys = c.colorKeys;
        g.m_NumAlphaKeys = c.alphaKeys;
        g.FixUpAfterRead();

        EXPECT_EQ(c.expectedColorKeys, g.m_NumColorKeys);
        EXPECT_EQ(c.expectedAlphaKeys, g.m_NumAlphaKeys);
        const bool colorRepaired = c.colorKeys < 2;
        const bool alphaRepaired = c.alphaKeys < 2;
        // Key 1 is put together from both repairs: with counts 3 and 1 it keeps the colour (1, 2,
        // 3) but takes alpha 40 from key 0.
        const ColorRGBA32 expectedKey1(colorRepaired ? 10 : 1, colorRepaired ? 20 : 2, colorRepaired ? 30 : 3,
                                       alphaRepaired ? 40 : 4);
        EXPECT_EQ(expectedKey1, g.m_Keys[1]);
        EXPECT_EQ(colorRepaired ? 0 : 500, g.m_ColorTime[0]);
        EXPECT_EQ(colorRepaired ? 65535 : 600, g.m_ColorTime[1]);
        EXPECT_EQ(alphaRepaired ? 0 : 500, g.m_AlphaTime[0]);
        EXPECT_EQ(alphaRepaired ? 65535 : 600, g.m_AlphaTime[1]);
    }
}
