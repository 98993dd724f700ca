#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

TEST(FastPropertyName, DynamicIDsCountUpInFirstRequestOrderAndUnknownIDsReadAsNoninit)
{
    const int first = FastPropertyName::AssignID("_FastPropertyNameTests_First");
    EXPECT_EQ(first + 1, FastPropertyName::AssignID("_FastPropertyNameTests_Second"));
    EXPECT_EQ(first, FastPropertyName::AssignID("_FastPropertyNameTests_First"));
    EXPECT_EQ(first + 2, FastPropertyName::AssignID("_FastPropertyNameTests_Third"));
    // Built-in names take no dynamic id.
    FastPropertyName::AssignID("_Time");
    EXPECT_EQ(first + 3, FastPropertyName::AssignID("_FastPropertyNameTests_Fourth"));

    EXPECT_STREQ("<noninit>", FastPropertyName::NameOf(first + 4)); // not handed out yet
    EXPECT_STREQ("<noninit>", FastPropertyName::NameOf(0x40000000 | 5000));
    EXPECT_STREQ("_FastPropertyNameTests_Third", FastPropertyName::NameOf(first + 2));
}

TEST(FastPropertyName, BuiltinNamesAskedForBeforeStartUpKeepTheirTableIDs)
{
    CleanupFastPropertyNames();
    // No registry and no device tables now: the registry comes into being for the request.
    EXPECT_EQ(static_cast<int>(70 | 0x40000000U), FastPropertyName::AssignID("_Time"));
    EXPECT_EQ(0, FastPropertyName::AssignID("_FastPropertyNameTests_AfterReset"));
    InitializeFastPropertyNames();
    EXPECT_EQ(0, FastPropertyName::AssignID("_FastPropertyNameTests_AfterReset"));
    EXPECT_EQ(FastPropertyName::AssignID("_BumpMap"), AssignShaderPropertyNameID("_BumpMap"));
}

TEST(FastPropertyName, TheDeviceLayerInternsThroughIt)
{
    EXPECT_EQ(FastPropertyName("_BumpMap").GetID(), AssignShaderPropertyNameID("_BumpMap"));
    EXPECT_STREQ("_BumpMap", ShaderPropertyNameOf(AssignShaderPropertyNameID("_BumpMap")));
}

TEST(FastPropertyName, NameHashesFindTheirNamesAndTiesGoToTheLaterName)
{
    // The hash is the CRC-32 of the name cut to 28 bits.
    const UInt32 crc = CRC32End(CRC32Update(CRC32Begin(), "_MainTex", 8));
    EXPECT_EQ(crc & 0x0FFFFFFFU, FastPropertyName::NameHash("_MainTex"));

    // Only registered names are found: a built-in one too, once it was asked for.
    const int mainTex = FastPropertyName::AssignID("_MainTex");
    EXPECT_EQ(mainTex, FastPropertyName::FindByNameHash(FastPropertyName::NameHash("_MainTex")));
    ASSERT_EQ(static_cast<int>(70 | 0x40000000U), FastPropertyName::AssignID("_Time"));
    EXPECT_EQ(static_cast<int>(70 | 0x40000000U),
              FastPropertyName::FindByNameHash(FastPropertyName::NameHash("_Time")));
    EXPECT_EQ(-1, FastPropertyName::FindByNameHash(FastPropertyName::NameHash("_FastPropertyNameTests_NeverAssigned")));

    // Two names with one hash: the later name in byte order wins, whichever was assigned first.
    const std::string earlier = "_Tie3985819";
    const std::string later = "_Tie4420602";
    ASSERT_EQ(FastPropertyName::NameHash(earlier.c_str()), FastPropertyName::NameHash(later.c_str()));
    const int laterID = FastPropertyName::AssignID(later.c_str());
    FastPropertyName::AssignID(earlier.c_str());
    EXPECT_EQ(laterID, FastPropertyName::FindByNameHash(FastPropertyName::NameHash(earlier.c_str())));
}
