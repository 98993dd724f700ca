/*
 * Checks the device state that needs no real graphics API: the built-in shader parameter block,
 * projection conversion, statistics, render surfaces and shared state objects. Most tests drive a
 * GfxDeviceNull through its setters and read the result back from the parameter block or the
 * counters. Whole blocks are compared byte by byte, so a change to an unrelated value also fails.
 */
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

namespace GfxDeviceTestsDetail
{
Vector4f Vector(const GfxDevice& device, int index)
{
    return device.GetBuiltinParamValues().GetVector(index);
}
}

TEST(GfxDevice, SetLODFadeQuantizesTheSecondComponentInSixteenthsUpTo15Over16)
{
    struct Case
    {
        float fade;
        float quantized;
    };
    // The second component is the fade in whole sixteenths, rounded down and limited to 15: 0.99 x
    // 16 = 15.84 gives 15/16 = 0.9375, 0.03 x 16 = 0.48 gives 0, and 1.0 would give 16 but is held
    // at 15.
    const Case cases[] = {{1.0F, 0.9375F}, {0.5F, 0.5F}, {0.03F, 0.0F}, {0.99F, 0.9375F}, {0.0625F, 0.0625F}};
    GfxDeviceNull device;
    for (const Case& c : cases)
    {
        device.SetLODFade(c.fade);
        const Vector4f v = GfxDeviceTestsDetail::Vector(device, kShaderVecLODFade);
        EXPECT_EQ(c.fade, v.x) << c.fade;
        EXPECT_EQ(c.quantized, v.y) << c.fade;
        EXPECT_EQ(0.0F, v.z);
        EXPECT_EQ(0.0F, v.w);
    }
}

TEST(GfxDevice, InvertProjectionFlipsTheBlockAndTogglingTwiceRestoresItExactly)
{
    GfxDeviceNull device;
    float projection[16];
    for (int i = 0; i < 16; ++i)
        projection[i] = 0.1F * static_cast<float>(i + 1);
    device.SetProjectionMatrix(projection);
    BuiltinShaderParamValues before;
    // Copied as raw bytes because memcmp also compares any padding, which an assignment need not
    // preserve.
    std::memcpy(static_cast<void*>(&before), &device.GetBuiltinParamValues(), sizeof(before));

    device.SetInvertProjectionMatrix(false); // already stored: nothing changes
    EXPECT_EQ(0, std::memcmp(&before, &device.GetBuiltinParamValues(), sizeof(before)));

    device.SetInvertProjectionMatrix(true);
    const float* inverted = device.GetBuiltinParamValues().GetMatrix(kShaderMatProj);
    // Elements 5 and 13 change sign, while element 1 of the same row is expected to stay as it
    // was.
    EXPECT_EQ(-projection[5], inverted[5]);
    EXPECT_EQ(-projection[13], inverted[13]);
    EXPECT_EQ(projection[1], inverted[1]);
    EXPECT_EQ(-1.0F, GfxDeviceTestsDetail::Vector(device, kShaderVecProjectionParams).x);

    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(1.0F, GfxDeviceTestsDetail::Vector(device, kShaderVecProjectionParams).x);
    // Switching the inversion off stores 1 here, whatever the block held before the first toggle,
    // so the saved copy gets the same value before the comparison.
    before.vectors[kShaderVecProjectionParams].x = 1.0F;
    EXPECT_EQ(0, std::memcmp(&before, &device.GetBuiltinParamValues(), sizeof(before)));
}

TEST(GfxDevice, DeviceProjectionRemapsDepthAndFlipsYOnlyWhenAsked)
{
    Matrix4x4f source;
    for (int i = 0; i < 16; ++i)
        source[i] = static_cast<float>(i + 1);

    Matrix4x4f unchanged = source;
    // With the second argument true the matrix stays as it is, even though the flip is asked for
    // too.
    CalculateDeviceProjection(unchanged, true, true);
    EXPECT_EQ(0, std::memcmp(source.m_Data, unchanged.m_Data, 64));

    Matrix4x4f depthOnly = source;
    CalculateDeviceProjection(depthOnly, false, false);
    for (int i = 0; i < 16; ++i)
    {
        // Elements 2, 6, 10 and 14 form the z row, and the next element of each column is its w.
        // The new z is half of z plus half of w, which maps depth from -w..w to 0..w; element 2
        // becomes 0.5 x 3 + 0.5 x 4 = 3.5.
        const float expected = i % 4 == 2 ? 0.5F * source[i] + 0.5F * source[i + 1] : source[i];
        EXPECT_EQ(expected, depthOnly[i]) << i;
    }

    Matrix4x4f flipped = source;
    CalculateDeviceProjection(flipped, false, true);
    for (int i : {1, 5, 9, 13})
        EXPECT_EQ(-source[i], flipped[i]) << i;
}

TEST(GfxDevice, ScreenParamsKeepNegativeArgumentsAndCountZeroSamplesAsOne)
{
    GfxDeviceStats stats;
    EXPECT_EQ(49152, stats.screenBytes);
    // The back buffer's figure comes before the front buffer's: -1 keeps the back at 4, 2 replaces
    // the front, and -5 keeps the depth at 4.
    stats.SetScreenParams(100, 50, -1, 2, -5, 0);
    EXPECT_EQ(4, stats.backBufferBPP);
    EXPECT_EQ(2, stats.frontBufferBPP);
    EXPECT_EQ(4, stats.depthBPP);
    EXPECT_EQ(100 * 50 * (2 + 1 * (4 + 4)), stats.screenBytes);
    stats.SetScreenParams(10, 10, 4, 4, 4, 4);
    // Samples multiply the back and depth bytes but not the front: 100 x (4 + 4 x 8) = 3600.
    EXPECT_EQ(10 * 10 * (4 + 4 * 8), stats.screenBytes);
}

TEST(GfxDevice, StatisticsResetSaveAndRestore)
{
    GfxDeviceNull device;
    device.AddSetPassCall();
    // The arguments are triangles, vertices and draw calls, in that order; each call counts as one
    // batch.
    device.AddStaticBatchStats(10, 30, 2);
    device.AddDynamicBatchStats(4, 8, 3);
    device.SaveStats();
    device.ResetFrameStats();
    EXPECT_EQ(0U, device.GetFrameStats().counters.setPassCalls);
    device.RestoreStats();
    // Bound after RestoreStats, so the checks see the saved counters and not the zeros of the
    // reset.
    const GfxDeviceFrameCounters& c = device.GetFrameStats().counters;
    EXPECT_EQ(1U, c.setPassCalls);
    EXPECT_EQ(1U, c.staticBatches);
    EXPECT_EQ(2U, c.staticBatchedDrawCalls);
    EXPECT_EQ(10U, c.staticBatchedTriangles);
    EXPECT_EQ(30U, c.staticBatchedVertices);
    EXPECT_EQ(1U, c.dynamicBatches);
    EXPECT_EQ(3U, c.dynamicBatchedDrawCalls);
}

TEST(GfxDevice, RenderTextureSizeIsSupportedUpToTheCapabilityInEitherDimension)
{
    GfxDeviceNull device;
    const int maximum = GetGraphicsCaps().maxRenderBufferSize;
    // The maximum itself is still allowed; one more in either dimension is refused.
    EXPECT_TRUE(device.IsRenderTextureSizeSupported(maximum, maximum));
    EXPECT_FALSE(device.IsRenderTextureSizeSupported(maximum + 1, maximum));
    EXPECT_FALSE(device.IsRenderTextureSizeSupported(maximum, maximum + 1));
}

TEST(GfxDevice, RenderSurfacesAreCreatedAndDestroyedButNeverTheBackBuffer)
{
    GfxDeviceNull device;
    RenderSurfaceHandle empty;
    // Destroying an empty handle does nothing.
    device.DestroyRenderSurface(empty);
    EXPECT_FALSE(empty.IsValid());

    RenderSurfaceHandle color = device.CreateRenderColorSurface(7, 64, 32, 1, 1, 2, 0, kSurfaceCreateMipmap);
    ASSERT_TRUE(color.IsValid());
    EXPECT_EQ(7, color.object->textureID);
    EXPECT_EQ(64, color.object->width);
    EXPECT_EQ(1, color.object->colorSurface);
    EXPECT_EQ(kSurfaceCreateMipmap, color.object->flags);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(8, 64, 32, 1, 2, 0, 0);
    EXPECT_EQ(1, depth.object->depth);
    EXPECT_EQ(0, depth.object->colorSurface);

    device.SetBackBufferColorDepthSurface(color.object, depth.object);
    RenderSurfaceHandle backBuffer = device.GetBackBufferColorSurface();
    ASSERT_TRUE(backBuffer.IsValid());
    EXPECT_EQ(1, backBuffer.object->backBuffer);
    // Destroying clears the caller's handle, so a handle that is still valid shows that the back
    // buffer was refused. The two ordinary surfaces below do lose theirs.
    device.DestroyRenderSurface(backBuffer);
    EXPECT_TRUE(backBuffer.IsValid());

    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    EXPECT_FALSE(color.IsValid());
    EXPECT_FALSE(depth.IsValid());
}

TEST(GfxDevice, StateObjectsAreSharedForEqualDescriptions)
{
    GfxDeviceNull device;
    GfxBlendState blend;
    DeviceBlendState* first = device.CreateBlendState(blend);
    EXPECT_EQ(first, device.CreateBlendState(blend));
    // One differing field is enough to get another object, since the objects are shared by the
    // whole description.
    blend.srcBlend = 5;
    EXPECT_NE(first, device.CreateBlendState(blend));
    GfxRasterState raster;
    EXPECT_EQ(device.CreateRasterState(raster), device.CreateRasterState(raster));
}

TEST(GfxDevice, InvalidateStateClearsCullingOverridesAndThreadableDevicesRefuseMainThreadShaders)
{
    LogCapture log;
    GfxDeviceNull device;
    device.SetInvertCulling(true);
    device.SetForceCullMode(1);
    // Both overrides are set first, so the values below come from the reset; -1 means that no cull
    // mode is forced.
    device.InvalidateState();
    EXPECT_FALSE(device.GetInvertCulling());
    EXPECT_EQ(-1, device.GetForceCullMode());

    log.ExpectError("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
    // The records are only passed on, never read, on this path.
    alignas(16) unsigned char unusedRecord[16] = {};
    const GpuProgramParameters* parameters[1] = {nullptr};
    device.SetShadersMainThread(*reinterpret_cast<const ShaderPassPrograms*>(unusedRecord),
                                *reinterpret_cast<const ShaderPropertySheet*>(unusedRecord), parameters);
}

TEST(GfxDevice, CopyBuiltinShaderParamsCopiesTheWholeBlock)
{
    GfxDeviceNull a;
    GfxDeviceNull b;
    a.SetLODFade(0.5F);
    // Written straight into the block so that the comparison covers the texture entries as well as
    // the vectors.
    a.GetBuiltinParamValues().textures[3].textureID = 42;
    b.CopyBuiltinShaderParams(a);
    EXPECT_EQ(0, std::memcmp(&a.GetBuiltinParamValues(), &b.GetBuiltinParamValues(), sizeof(BuiltinShaderParamValues)));
}
