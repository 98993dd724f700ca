#include "Runtime/Core/Modules/ActiveColorSpace.h"

#include <gtest/gtest.h>

namespace ActiveColorSpaceTestsDetail
{
SInt32 s_ProjectColorSpace = kLinearColorSpace;
bool s_CapabilityFlag = false;

bool ReadPlayerSettings(SInt32* colorSpace)
{
    *colorSpace = s_ProjectColorSpace;
    return true;
}

bool ReadCapability()
{
    return s_CapabilityFlag;
}

// Leaves the process without readers, as before the player settings and the device exist.
struct ColorSpaceReaders
{
    ~ColorSpaceReaders()
    {
        SetPlayerSettingsColorSpaceReader(nullptr);
        SetGraphicsColorSpaceCapabilityReader(nullptr);
    }
};
} // namespace ActiveColorSpaceTestsDetail

TEST(ActiveColorSpace, UninitializedUntilThePlayerSettingsExist)
{
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());
    EXPECT_EQ(kUninitializedColorSpace, GetCachedActiveColorSpace());
}

TEST(ActiveColorSpace, ProjectColorSpaceTakesEffectOnlyWhenTheDeviceAllowsIt)
{
    using namespace ActiveColorSpaceTestsDetail;
    ColorSpaceReaders restore;
    SetPlayerSettingsColorSpaceReader(&ReadPlayerSettings);

    struct Case
    {
        SInt32 project;
        bool capabilityReader;
        bool capabilityFlag;
        SInt32 expected;
    };
    const Case cases[] = {
        {kLinearColorSpace, false, false, kGammaColorSpace}, // no graphics device yet
        {kLinearColorSpace, true, false, kGammaColorSpace},
        {kLinearColorSpace, true, true, kLinearColorSpace},
        {kGammaColorSpace, true, true, kGammaColorSpace},
    };
    for (const Case& c : cases)
    {
        s_ProjectColorSpace = c.project;
        s_CapabilityFlag = c.capabilityFlag;
        SetGraphicsColorSpaceCapabilityReader(c.capabilityReader ? &ReadCapability : nullptr);
        EXPECT_EQ(c.expected, GetActiveColorSpace()) << c.project << " " << c.capabilityFlag;
        EXPECT_EQ(c.expected, GetCachedActiveColorSpace());
    }

    // The cache answers the last computed value until it is computed again.
    s_ProjectColorSpace = kGammaColorSpace;
    s_CapabilityFlag = true;
    SetGraphicsColorSpaceCapabilityReader(&ReadCapability);
    s_ProjectColorSpace = kLinearColorSpace;
    EXPECT_EQ(kGammaColorSpace, GetCachedActiveColorSpace());
    EXPECT_EQ(kLinearColorSpace, GetActiveColorSpace());

    // Settings that go away take their cached value with them.
    SetPlayerSettingsColorSpaceReader(nullptr);
    EXPECT_EQ(kUninitializedColorSpace, GetCachedActiveColorSpace());
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());
}
