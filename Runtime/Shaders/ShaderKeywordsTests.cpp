#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

TEST(ShaderKeywords, BuiltinKeywordsHaveTheirFixedIndices)
{
    struct Case
    {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"SPOT", kKeywordSpot},
        {"SHADOWS_DEPTH", kKeywordShadowsDepth},
        {"SHADOWS_SCREEN", 7},
        {"SHADOWS_CUBE", kKeywordShadowsCube},
        {"LIGHTMAP_ON", kKeywordLightmapOn},
        {"_EMISSION", kKeywordEmission},
        {"ORVEX_HDR_ON", kKeywordHDROn},
        {"ETC1_EXTERNAL_ALPHA", 31},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.index, ShaderKeywordIndexFor(c.name)) << c.name;
        EXPECT_STREQ(c.name, ShaderKeywordNameFor(c.index));
    }
    // The shadow-receiver mask is exactly the three shadow keywords.
    ShaderKeywordSet shadows;
    shadows.Enable(kKeywordShadowsDepth);
    shadows.Enable(kKeywordShadowsScreen);
    shadows.Enable(kKeywordShadowsCube);
    EXPECT_EQ(kShadowReceiverKeywordMask, shadows.GetWord(0));

    EXPECT_STREQ("", ShaderKeywordNameFor(-1));
    EXPECT_STREQ("", ShaderKeywordNameFor(kMaxShaderKeywords));
}

TEST(ShaderKeywords, SetsReadAndWriteTheirSpaceSeparatedForm)
{
    ShaderKeywordSet set;
    set.SetFromString("SHADOWS_DEPTH  DIRECTIONAL ");
    EXPECT_EQ(2, set.Count());
    EXPECT_TRUE(set.IsEnabled(kKeywordShadowsDepth));
    EXPECT_TRUE(set.IsEnabled(kKeywordDirectional));
    // Names sort by their bytes, whatever their indices: upper case before lower case.
    EXPECT_EQ("DIRECTIONAL SHADOWS_DEPTH", set.ToString());
    set.SetFromString("kw_lower KW_UPPER _EMISSION");
    EXPECT_EQ("KW_UPPER _EMISSION kw_lower", set.ToString());

    // Reading clears what was there; empty texts give empty sets.
    ShaderKeywordSet copy;
    copy.SetFromString(set.ToString().c_str());
    EXPECT_EQ(set, copy);
    copy.SetFromString("   ");
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ("", copy.ToString());

    // Word-wise operations across the word boundary.
    ShaderKeywordSet high;
    high.Enable(31);
    high.Enable(32);
    high.Enable(127);
    EXPECT_EQ(3, high.Count());
    EXPECT_EQ(0x80000000U, high.GetWord(0));
    EXPECT_EQ(1U, high.GetWord(1));
    EXPECT_EQ(0x80000000U, high.GetWord(3));
    ShaderKeywordSet low;
    low.Enable(31);
    EXPECT_EQ(low, high & low);
    EXPECT_EQ(2, high.Without(low).Count());
    EXPECT_EQ(high, high | low);
    high.Disable(32);
    EXPECT_FALSE(high.IsEnabled(32));
    high.Enable(kNoShaderKeyword); // no index: nothing happens
    EXPECT_EQ(2, high.Count());
}

// The registry holds at most 128 keywords; a new keyword past them has no index, so no keyword
// that does have one is switched on in its place.
TEST(ShaderKeywords, PastTheLimitANewKeywordIsIgnoredAndTheRegisteredOnesAreListed)
{
    DestroyShaderKeywordRegistry();
    RegisterBuiltinShaderKeywords();
    ClearLogOnceMessages();
    std::vector<std::string> names;
    for (int i = 0; i < kBuiltinShaderKeywordCount; ++i)
        names.emplace_back(ShaderKeywordNameFor(i));
    for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "KW_%03d", i);
        EXPECT_EQ(i, ShaderKeywordIndexFor(name));
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string expected = "Maximum number (128) of shader keywords exceeded, keyword KW_EXTRA will be ignored.\n"
                           "You will have to delete some shaders or make them use less keywords.\n"
                           "Keywords used in project now:";
    for (const std::string& name : names)
        expected += " " + name;

    {
        LogCapture log;
        log.ExpectError(expected);
        EXPECT_EQ(kNoShaderKeyword, ShaderKeywordIndexFor("KW_EXTRA"));
        // Once per text: the same keyword again is not logged again.
        EXPECT_EQ(kNoShaderKeyword, ShaderKeywordIndexFor("KW_EXTRA"));
        // A material's keyword text with the extra keyword keeps only the registered one; the
        // 128th keyword (bit 127) stays off and never reaches the stored text.
        ShaderKeywordSet set;
        set.SetFromString("KW_EXTRA SPOT");
        EXPECT_EQ(1, set.Count());
        EXPECT_FALSE(set.IsEnabled(kMaxShaderKeywords - 1));
        EXPECT_EQ("SPOT", set.ToString());
    }
    EXPECT_EQ(kMaxShaderKeywords, GetShaderKeywordCount());
    EXPECT_EQ(kMaxShaderKeywords - 1, ShaderKeywordIndexFor("KW_127"));

    DestroyShaderKeywordRegistry();
    RegisterBuiltinShaderKeywords();
    EXPECT_EQ(kBuiltinShaderKeywordCount, GetShaderKeywordCount());
}
