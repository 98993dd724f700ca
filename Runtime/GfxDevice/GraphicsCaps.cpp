/*
 * Builds the default capability record, derives the high-end flag from it and turns a too-old
 * driver version into a message for the user. The back end writes into the shared record first;
 * the derived flag is a snapshot, so it has to be computed after those writes. The requirement
 * check changes nothing: it compares the version and API level in the record it is given, and an
 * empty string means that the requirement is met.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Platform/Posix/SystemQueries.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <cstring>

// A scalar field missing from this list would start with an indeterminate value, so a new one must
// be added here or set in the body, as the three sample masks are. The empty parentheses zero
// whole arrays and the OpenGL section.
GraphicsCaps::GraphicsCaps()
    : vendorID(0), rendererID(0), shaderLevel(20), substituteChannelMask(4), videoMemoryMB(16.0F),
      usesOpenGLTextureCoords(false), usesLoadStoreActions(false), reserved0(0), maxAnisotropy(1), maxTextureUnits(8),
      maxTextureImageUnits(1), maxTextureCoords(1), maxTextureSize(256), maxCubeMapSize(64), max3DTextureSize(0),
      maxRenderBufferSize(128), maxRenderTargets(1), isES3OrLater(false), hasAnisotropicFilter(false),
      hasMipLodBias(false), hasMipMaxLevel(false), hasStereo(false), hasMSAARenderBuffers(false),
      hasMultisampledRenderToTexture(false), hasBlendFlag0(false), hasBlendFlag1(false), hasBlendFlag2(false),
      hasBlendSubtract(false), hasBlendMinMax(false), hasBlendFlag3(false), hasAdvancedBlend(false),
      hasAdvancedBlendCoherent(false), hasS3TC(false), hasFlagDefaultOn(true), hasTimerQuery(false),
      hasFlagTimer1(false), supportsTextureFormat(), supportsRenderTextureFormat(), supportsRandomWrite(),
      perFormatData(), isES(false), hasNativeQuads(false), has3DTextures(false), npotSupport(0), npotSupportCopy(0),
      npotRestrictedExcludesCompressed(0), hasFlagA(false), hasComputeShaders(false), hasInstancing(false),
      hasFlagB(true), hasRenderToTexture(false), hasFlagC(false), hasRandomWrite3D(false), hasFlagD(false),
      hasShadowSamplersCopy(true), hasFlagE(true), hasStencil(false), hasDepthTextures(false),
      hasDepthStencilTextures(false), hasShadowSamplers(false), shadowFlags(), isDesktopGLLevel(true),
      hasTransformFeedback(false), hasHalfVertexFormat(false), reserved2(0), immediateUsesDynamicVBO(true),
      alternateVertexInputNumbering(false), derivedHighEnd(false), passTagFlag(false), hasSparseTextures(false),
      isES2(false), reserved3(0), reserved4(0), flagF(false), flagG(false), hasRenderToCubemap(false),
      hasRenderTo3D(false), hasRenderTextureMips(false), renderTextureMipsExcludeCube(false),
      renderTextureMipsExclude3D(false), canSampleDepthBuffers(false), clearHonorsViewport(false),
      hasDeferredLighting(false), hasDeferredShading(false), updateDynamicFontsOnCPU(false), gles()
{
    // 1U << 1 is 2, so only bit 1 is set: one sample per pixel. Support for four samples would add
    // bit 4, value 16.
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        renderTextureSampleMask[i] = renderTextureSampleMaskSRGB[i] = 1U << 1;
    for (UInt32& mask : depthBufferSampleMask)
        mask = 1U << 1;
    // The bound is inclusive: the 22 formats 0 to 21 are on, and 22 to 63 keep the false from the
    // initializer list.
    for (int i = 0; i <= 21; ++i)
        supportsTextureFormat[i] = true;
    supportsRenderTextureFormat[7] = true;
    supportsRenderTextureFormat[9] = true;
    // Replaces the zeros from the initializer list, so each byte reads 255 until it is filled in.
    std::memset(perFormatData, 0xFF, sizeof(perFormatData));
}

void GraphicsCaps::ComputeDerivedFlags()
{
    ComputeDerivedFlags(GetPhysicalMemoryMB());
}

// Taking the memory size as an argument makes the result independent of the machine. Call it again
// after changing any field it reads, since nothing else here updates the flag.
void GraphicsCaps::ComputeDerivedFlags(int physicalMemoryMB)
{
    // Zero means unknown and must be let through explicitly, as it would fail the 450 MB
    // comparison: 449 fails, 450 and 0 pass.
    derivedHighEnd = shaderLevel >= 30 && hasRenderToTexture && supportsRenderTextureFormat[1] && hasStencil &&
                     shadowFlags[3] && (physicalMemoryMB >= 450 || physicalMemoryMB == 0);
    // Cleared on every call, whatever the high-end result, so a value set earlier does not
    // survive.
    passTagFlag = false;
}

GraphicsCaps& GetGraphicsCaps()
{
    // Constructed on the first call, so code running during static initialization can use it too.
    // Callers get a reference to the one record, and a write through it is seen by all of them
    // without any locking.
    static GraphicsCaps s_Caps;
    return s_Caps;
}

int GetPhysicalMemoryMB()
{
    return static_cast<int>(QueryPhysicalMemoryMB());
}

std::string CheckGraphicsRequirements(const GraphicsCaps& caps, int renderer)
{
    const int major = caps.gles.glMajorVersion;
    const int minor = caps.gles.glMinorVersion;
    // Folds the version into one number, 3.1 becoming 31, which keeps the order right as long as
    // the minor number is a single digit.
    const int version = 10 * major + minor;
    const int level = caps.gles.apiLevel;
    const char* gpu = caps.rendererString.c_str();
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        // 3.0 gives 30 and is refused, 3.1 gives 31 and passes.
        if ((level == 3 || level == 4) && version <= 30)
            return FormatString(
                "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu, major,
                minor);
        if (level == 1 && version < 20)
            return FormatString(
                "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu, major,
                minor);
        // Must come before the next test: a version of 0 is also below 30 and would otherwise be
        // reported as "OpenGL 0.0".
        if (level == 2 && version == 0)
            return FormatString("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu);
        if (level == 2 && version < 30)
            return FormatString(
                "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu, major,
                minor);
    }
    else if (renderer == kGfxRendererOpenGLCore && version <= 30)
    {
        return FormatString("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu,
                            major, minor);
    }
    // Also reached by renderers without a version rule, such as Metal, and by OpenGL ES renderers
    // whose level is not 1 to 4.
    return std::string();
}

void CheckGraphicsRequirements(std::string& outMessage, const GraphicsCaps& caps)
{
    GfxDevice* device = GetGfxDevice();
    // Without a device the message is empty, the same as a pass, so the answer only means
    // something once a device exists. Earlier text in the output is overwritten either way.
    outMessage = device != nullptr ? CheckGraphicsRequirements(caps, GetGfxDevice()->GetRenderer()) : std::string();
}
