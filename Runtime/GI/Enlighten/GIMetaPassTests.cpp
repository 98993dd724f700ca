/*
 * Checks the meta pass helpers mostly as plain calls on numbers: which materials a mode draws,
 * which control vectors it sets and which skybox pass serves a cube face. The last two tests go
 * through engine state instead, one swapping the current graphics device and the other producing a
 * real object and looking it up by instance ID.
 */
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/GI/Enlighten/GIMetaPassRendering.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace GIMetaPassTestsDetail
{
// Initialised at namespace scope, so the environment is added before the first test runs.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();
}

TEST(GIMetaPass, EmissionDrawsOnlyEmissiveMaterialsOfTheAskedKind)
{
    const struct
    {
        // Bit 4 of lightmapFlags blocks emission but not albedo: mode 1 draws 1 and refuses 1 | 4,
        // while mode 0 draws 4. Bit 2 counts only when the pass flags are 6.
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
    // The second argument is the mode: 0 sets x, 1 sets y.
    EXPECT_EQ(Vector4f(1, 0, 0, 0), GetMetaFragmentControl(kGIMetaAlbedo, 0));
    EXPECT_EQ(Vector4f(0, 1, 0, 0), GetMetaFragmentControl(kGIMetaRealtimeEmission, 1));
}

TEST(GIMetaPass, ASixPassSkyboxDrawsEachFacesPass)
{
    // The pass number is not the face number: face 0 takes pass 2 and face 5 takes pass 1. With a
    // single pass the answer is -1.
    EXPECT_EQ(2, GetSkyboxPassForFace(0, 6));
    EXPECT_EQ(1, GetSkyboxPassForFace(5, 6));
    EXPECT_EQ(4, GetSkyboxPassForFace(2, 6));
    EXPECT_EQ(-1, GetSkyboxPassForFace(0, 1));
}

TEST(GIMetaPass, AlbedoNeedsARealGraphicsDevice)
{
    const AlbedoRendererRecord record = {0, Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)};
    UInt8 image[4 * 4 * 4] = {};
    GfxDeviceNull nullDevice;
    // The casts give both list elements one type, without which the loop's initializer list could
    // not be deduced.
    for (GfxDevice* device : {static_cast<GfxDevice*>(nullptr), static_cast<GfxDevice*>(&nullDevice)})
    {
        ScopedCurrentGfxDevice current(device);
        LogCapture log;
        log.ExpectError("Error: Global Illumination requires a graphics device to render albedo.");
        EXPECT_FALSE(RenderAlbedo(4, 4, &record, 1, image, 0, 0, kGIMetaAlbedo, 1, nullptr));
    }
}

TEST(GIMetaPass, RendererAndLightLookupsAnswerOnlyLoadedObjectsOfTheirClass)
{
    EXPECT_EQ(nullptr, FindObjectByInstanceID(0));
    EXPECT_EQ(nullptr, FindObjectByInstanceID(0x7ffffff0));
    Object* material = Object::Produce(ClassID(Material), 0, kMemBaseObject, kCreateObjectDefault);
    // The same live ID is found by the general lookup and refused by the three restricted ones, so
    // their null comes from the class and not from a missing object.
    EXPECT_EQ(material, FindObjectByInstanceID(material->GetInstanceID()));
    EXPECT_EQ(nullptr, FindMeshRendererByInstanceID(material->GetInstanceID()));
    EXPECT_EQ(nullptr, FindLightByInstanceID(material->GetInstanceID()));
    EXPECT_EQ(nullptr, FindTerrainByInstanceID(material->GetInstanceID()));
    DestroySingleObject(material);
}
