#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

TEST(FastPropertyName, BuiltinNamesKeepTheirEncodedIDsAndOthersAreInterned)
{
    EXPECT_EQ(static_cast<int>(10 | 0x40000000U), FastPropertyName("glstate_light2_position").GetID());
    EXPECT_EQ(static_cast<int>(5 | 0x80000000U), FastPropertyName("orvex_World2Shadow0").GetID());
    EXPECT_TRUE(FastPropertyName("white").IsBuiltin());

    const FastPropertyName mainTex("_MainTex");
    EXPECT_FALSE(mainTex.IsBuiltin());
    EXPECT_EQ(mainTex, FastPropertyName("_MainTex"));
    EXPECT_NE(mainTex.GetID(), FastPropertyName("_Color").GetID());
    EXPECT_STREQ("_MainTex", mainTex.GetName());
    // An alias prints as its table's own name.
    EXPECT_STREQ("orvex_LightPosition2", FastPropertyName("glstate_light2_position").GetName());
    EXPECT_STREQ("<noninit>", FastPropertyName().GetName());
}

TEST(FastPropertyName, TheDeviceLayerInternsThroughIt)
{
    EXPECT_EQ(FastPropertyName("_BumpMap").GetID(), AssignShaderPropertyNameID("_BumpMap"));
    EXPECT_STREQ("_BumpMap", ShaderPropertyNameOf(AssignShaderPropertyNameID("_BumpMap")));
}
