#include "Runtime/GI/Enlighten/GIMetaPass.h"

#include <gtest/gtest.h>

TEST(GIMetaPass, EmissionDrawsOnlyEmissiveMaterialsOfTheAskedKind)
{
    const struct
    {
        int mode, flags;
        UInt32 lightmapFlags;
        bool drawn;
    } cases[] = {
        {0, kGIMetaAlbedo, 4, true},
        {1, kGIMetaRealtimeEmission, 1, true},
        {1, kGIMetaRealtimeEmission, 1 | 4, false},
        {1, kGIMetaRealtimeEmission, 2, false},
        {1, 6, 2, true},
        {1, 6, 2 | 4, false},
        {1, kGIMetaRealtimeEmission, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.drawn, IsDrawnInMetaMode(c.mode, c.flags, c.lightmapFlags))
            << c.mode << " " << c.flags << " " << c.lightmapFlags;
    EXPECT_EQ(Vector4f(0, 1, 0, 0), GetMetaVertexControl(kGIMetaAlbedo));
    EXPECT_EQ(Vector4f(1, 0, 0, 0), GetMetaVertexControl(kGIMetaAlternativeVertexControl));
    EXPECT_EQ(Vector4f(1, 0, 0, 0), GetMetaFragmentControl(kGIMetaAlbedo, 0));
    EXPECT_EQ(Vector4f(0, 1, 0, 0), GetMetaFragmentControl(kGIMetaRealtimeEmission, 1));
}

TEST(GIMetaPass, ASixPassSkyboxDrawsEachFacesPass)
{
    EXPECT_EQ(2, GetSkyboxPassForFace(0, 6));
    EXPECT_EQ(1, GetSkyboxPassForFace(5, 6));
    EXPECT_EQ(4, GetSkyboxPassForFace(2, 6));
    EXPECT_EQ(-1, GetSkyboxPassForFace(0, 1));
}
