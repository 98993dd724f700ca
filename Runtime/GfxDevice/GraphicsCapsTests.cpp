/*
 * Pins down the default record, the requirement messages and the high-end flag. Each test fills
 * local records instead of the shared one, so no device is needed and the order of the tests does
 * not matter.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

TEST(GraphicsCaps, AFreshRecordHasConservativeDefaults)
{
    const GraphicsCaps caps;
    EXPECT_EQ(128, caps.maxRenderBufferSize);
    EXPECT_EQ(256, caps.maxTextureSize);
    EXPECT_EQ(64, caps.maxCubeMapSize);
    EXPECT_EQ(20, caps.shaderLevel);
    EXPECT_EQ(16.0F, caps.videoMemoryMB);
    // 21 and 22 lie on either side of the last format that is on by default.
    EXPECT_TRUE(caps.supportsTextureFormat[21]);
    EXPECT_FALSE(caps.supportsTextureFormat[22]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.immediateUsesDynamicVBO);
    // The last of the 188 bytes, which shows that the fill covers the whole array.
    EXPECT_EQ(0xFF, caps.perFormatData[187]);
}

TEST(GraphicsCaps, RequirementMessagesByRendererApiLevelAndDriverVersion)
{
    struct Case
    {
        int renderer, level, major, minor;
        const char* message;
    };
    // Rows sit on both sides of the ES limits: for level 3, 3.0 is refused and 3.1 passes. Version
    // 0.0 at level 2 has its own message. The null renderer row has level 3 and version 1.0, which
    // an OpenGL ES renderer would refuse, so its empty message comes from the renderer kind alone.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 3, 3, 0,
         "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 4, 3, 0,
         "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 3, 3, 1, ""},
        {kGfxRendererOpenGLES3x, 2, 0, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 2, 2, 0,
         "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxRendererOpenGLES3x, 2, 3, 2, ""},
        {kGfxRendererOpenGLES20, 1, 1, 1,
         "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {kGfxRendererOpenGLES20, 1, 2, 0, ""},
        {kGfxRendererOpenGLCore, 6, 3, 0,
         "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLCore, 6, 3, 2, ""},
        {kGfxRendererMetal, 0, 0, 0, ""},
        {kGfxRendererNull, 3, 1, 0, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.rendererString = "Test GPU";
        caps.gles.apiLevel = c.level;
        caps.gles.glMajorVersion = c.major;
        caps.gles.glMinorVersion = c.minor;
        // The returned std::string is compared by content, so the wording and the inserted GPU
        // name must match exactly.
        EXPECT_EQ(c.message, CheckGraphicsRequirements(caps, c.renderer))
            << c.renderer << " level " << c.level << " " << c.major << "." << c.minor;
    }
}

TEST(GraphicsCaps, TheHighEndFlagNeedsEveryFeatureAndEnoughOrUnknownMemory)
{
    GraphicsCaps caps;
    caps.shaderLevel = 30;
    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[1] = true;
    caps.hasStencil = true;
    caps.shadowFlags[3] = true;
    // Set once before the loop: the first pass shows that it is cleared, the later ones that it
    // stays so.
    caps.passTagFlag = true;
    struct Case
    {
        int memoryMB;
        bool highEnd;
    };
    // 449 and 450 straddle the limit; 0 stands for an unknown size and counts as enough.
    for (const Case& c : {Case{400, false}, Case{449, false}, Case{450, true}, Case{0, true}, Case{4096, true}})
    {
        caps.ComputeDerivedFlags(c.memoryMB);
        EXPECT_EQ(c.highEnd, caps.derivedHighEnd) << c.memoryMB;
        EXPECT_FALSE(caps.passTagFlag);
    }
    // Memory 0 passes its own check and the other features remain set, so only the absent stencil
    // can turn the flag off. It was true after the last pass, which also shows that a new call
    // resets it.
    caps.hasStencil = false;
    caps.ComputeDerivedFlags(0);
    EXPECT_FALSE(caps.derivedHighEnd);
}
