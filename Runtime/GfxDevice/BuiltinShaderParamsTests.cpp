/*
 * Checks the lookup tables of built-in shader parameters in both directions: a name must lead to
 * its index, and an index or property ID must match the expected name and table. The last test
 * ties those indices to byte offsets in BuiltinShaderParamValues and reads the values a newly made
 * null device holds. The expected numbers are literals, so reordering a table or the value block
 * shows up here as a failure.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

TEST(BuiltinShaderParams, NamesAndAliasesFindTheirTableIndex)
{
    struct Case
    {
        const char* name;
        bool (*find)(const char*, int*);
        int index;
    };
    // Rows with the same finder and index pair a name with its alias. Numbered names sit side by
    // side: shadow matrix 0 is at 5, so shadow matrix 3 is at 5 + 3 = 8.
    const Case cases[] = {
        {"glstate_light2_position", &BuiltinShaderParams::FindVector, 10},
        {"orvex_LightPosition2", &BuiltinShaderParams::FindVector, 10},
        {"glstate_light3_spotDirection", &BuiltinShaderParams::FindVector, 19},
        {"glstate_light0_attenuation", &BuiltinShaderParams::FindVector, 24},
        {"orvex_LODFade", &BuiltinShaderParams::FindVector, 60},
        {"orvex_BillboardCameraParams", &BuiltinShaderParams::FindVector, 117},
        {"orvex_World2Shadow0", &BuiltinShaderParams::FindMatrix, 5},
        {"_World2Shadow", &BuiltinShaderParams::FindMatrix, 5},
        {"orvex_World2Shadow3", &BuiltinShaderParams::FindMatrix, 8},
        {"orvex_CameraInvProjection", &BuiltinShaderParams::FindMatrix, 16},
        {"grey", &BuiltinShaderParams::FindTexture, 4},
        {"_PlanarReflectionTex2", &BuiltinShaderParams::FindTexture, 23},
        {"glstate_matrix_mvp", &BuiltinShaderParams::FindPerDrawMatrix, 0},
        {"glstate_matrix_invtrans_modelview0", &BuiltinShaderParams::FindPerDrawMatrix, 5},
    };
    for (const Case& c : cases)
    {
        // Starts at -1, which no row expects, so a finder that returns true without writing the
        // index still fails.
        int index = -1;
        EXPECT_TRUE(c.find(c.name, &index)) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
    }
}

TEST(BuiltinShaderParams, PerDrawMatricesAreOnlyPerDrawAndUnknownNamesAreNothing)
{
    // orvex_lodfade differs from the known orvex_LODFade in case alone, so its miss shows that
    // matching is case-sensitive.
    for (const char* name : {"glstate_matrix_mvp", "_MainTex", "", "orvex_lodfade"})
    {
        EXPECT_FALSE(BuiltinShaderParams::FindVector(name, nullptr)) << name;
        EXPECT_FALSE(BuiltinShaderParams::FindMatrix(name, nullptr)) << name;
        EXPECT_FALSE(BuiltinShaderParams::FindTexture(name, nullptr)) << name;
        EXPECT_EQ(-1, BuiltinShaderParams::FindBuiltinPropertyID(name)) << name;
    }
    EXPECT_FALSE(BuiltinShaderParams::FindPerDrawMatrix("_Object2World0", nullptr));
}

TEST(BuiltinShaderParams, PropertyIDsCarryTheTableInTheTopBitsAndNamesNeverAliases)
{
    // The top two bits are 01 for a vector, 10 for a matrix and 11 for a texture; vector 10 gives
    // 0x4000000A. Matrix and texture IDs have bit 31 set, so as ints they are negative.
    EXPECT_EQ(static_cast<int>(10 | 0x40000000U),
              BuiltinShaderParams::FindBuiltinPropertyID("glstate_light2_position"));
    EXPECT_EQ(static_cast<int>(5 | 0x80000000U), BuiltinShaderParams::FindBuiltinPropertyID("orvex_World2Shadow"));
    EXPECT_EQ(static_cast<int>(7 | 0xC0000000U), BuiltinShaderParams::FindBuiltinPropertyID("bump"));
    EXPECT_STREQ("orvex_LightPosition2", BuiltinShaderParams::VectorName(10));
    EXPECT_STREQ("_World2Shadow", BuiltinShaderParams::MatrixName(5));
    EXPECT_STREQ("white", BuiltinShaderParams::TextureName(0));
    EXPECT_STREQ("_World2Object", BuiltinShaderParams::PerDrawMatrixName(3));
    // The last vector found above is at 117, so 118 is the first index past the table.
    EXPECT_EQ(nullptr, BuiltinShaderParams::VectorName(118));
}

TEST(BuiltinShaderParams, TheValueBlockLayoutAndAFreshDevicesDefaults)
{
    EXPECT_EQ(960U, offsetof(BuiltinShaderParamValues, vectors) + kShaderVecLODFade * sizeof(Vector4f));
    EXPECT_EQ(608U, offsetof(BuiltinShaderParamValues, vectors) + kShaderVecProjectionParams * sizeof(Vector4f));
    // 118 vectors of 16 bytes end at 1888; one 64-byte matrix further is 1952, and 17 matrices
    // further is 2976, where the textures begin.
    EXPECT_EQ(1952U, offsetof(BuiltinShaderParamValues, matrices) + kShaderMatProj * 64);
    EXPECT_EQ(2976U, offsetof(BuiltinShaderParamValues, textures));

    GfxDeviceNull device;
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    int light3 = 0;
    ASSERT_TRUE(BuiltinShaderParams::FindVector("orvex_LightPosition3", &light3));
    const Vector4f& position = values.GetVector(light3);
    EXPECT_EQ(1.0F, position.x);
    EXPECT_EQ(0.0F, position.y);
    EXPECT_EQ(0.0F, position.z);
    EXPECT_EQ(0.0F, position.w);
    const Vector4f& projection = values.GetVector(kShaderVecProjectionParams);
    EXPECT_EQ(0.0F, projection.x + projection.y + projection.z + projection.w);
    for (const TexturePropertyValue& texture : values.textures)
    {
        EXPECT_EQ(0, texture.textureID);
        EXPECT_EQ(5, texture.requiredDimension);
        EXPECT_EQ(-1, texture.reserved);
    }
}
