#pragma once
// What the graphics hardware and API can do: one process-wide record with conservative defaults
// from program start, filled once by the device back end during its creation, read-only after.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

enum
{
    kTextureFormatCount = 64,
    kRenderTextureFormatCount = 32
};

// The OpenGL section, filled by the OpenGL ES back end's capability detection and read only by
// the OpenGL ES layer (the requirement check and program-type support read the API level and the
// versions too). All zero until a device fills it.
struct GraphicsCapsGLES
{
    int apiLevel;         // 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 with extensions, 6-13 desktop
    int forceClamped;     // 1 with "-force-clamped": only what the level guarantees
    int maxVertexAttribs; // at most 11
    int maxSamples;       // 1 without multisampling
    int hasVertexTextures;
    int maxUniformBufferBindings;       // at most 64
    int maxTransformFeedbackBuffers;    // 0: no transform feedback
    int maxShaderStorageBufferBindings; // at most 24
    int maxAtomicCounterBufferBindings; // at most 8
    int maxUniformBlockSize;
    int maxVertexUniformComponents;
    int glesVersionNumber; // major number of an "OpenGL ES" version string, else 0
    const char* rendererTags[10];
    int rendererTagCount;
    int defaultRenderTextureFormat;
    int bufferUpdateTarget; // 2 copy-write target, 1 array target
    bool isPowerVR, isMali, isAdreno, isTegra, isIntel, isAMD, isVivante, isNvidia;
    bool adrenoQuirk, tiledGpuQuirk;
    bool hasSRGB, hasSRGBDecode, hasSRGBCompressedFormats, hasPVRTCSRGB;
    bool acceptsES20ProgramsOnDesktop, hasES3Compatibility, hasES31Compatibility;
    bool hasGeometryShaders, hasTessellation;
    bool hasUniformBuffers, hasBufferStorage, useUniformBuffers;
    bool hasDebugOutput, debugOutputEnabled, debugOutputKHR;
    bool hasDebugLabels;
    bool hasFramebufferBlit, hasMSAAResolve;
    int drawFramebufferTarget; // GL_DRAW_FRAMEBUFFER when draw and read targets are separate
    bool hasSRGBWriteControl, hasMSAABlitScaled, hasInvalidateFramebuffer, hasDrawBuffers, desktopES2CompatQuirk,
        hasDepth24;
    int bgraSupport; // 0 none, 1 BGRA8888 texture format, 2 texture swizzle
    bool hasTextureStorage, isNotDesktop, hasHalfFloatLinearFilter, hasFloatLinearFilter, isNotES,
        hasTextureMultisample, hasTextureBaseLevel, forceDesktopState, hasES2TextureStorage, hasSamplerObjects;
    bool hasMapBuffer, hasMapBufferRange, hasQueryBufferObject, hasCopyBuffer, hasIndirectParameters,
        hasClearBufferObject, useDynamicVBOChunks, useVertexArrayObjects;
    bool hasDrawIndirect, hasMultiDrawIndirect, hasDrawBaseVertex;
    bool hasPackedDepthStencil, hasStencilTexturing, hasFenceSync, isES3OrDesktop, amdDesktop45Quirk;
    bool highpFragmentDefault, hasShaderTextureLod;
    bool vivanteQuirk, maliQuirk, isDesktopGL, hasClearDepthf, hasDisjointTimerQuery, hasImplementationColorRead,
        hasInternalFormatQuery, hasDirectStateAccess, hasDepthNonlinear, hasCoverageSample, alwaysTrueGLES;
    int glMajorVersion;
    int glMinorVersion;
};

struct GraphicsCaps
{
    GraphicsCaps();

    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string apiVersionString;
    std::string driverVersionString;
    int vendorID;
    int rendererID;
    int shaderLevel;
    UInt32 substituteChannelMask;
    float videoMemoryMB;
    bool usesOpenGLTextureCoords;
    bool usesLoadStoreActions;
    int reserved0;
    int maxAnisotropy;
    int maxTextureUnits;
    int maxTextureImageUnits;
    int maxTextureCoords;
    int maxTextureSize;
    int maxCubeMapSize;
    // Each side of a volume texture; 0 where the device has none (or did not say).
    int max3DTextureSize;
    int maxRenderBufferSize;
    int maxRenderTargets;
    bool isES3OrLater;
    bool hasAnisotropicFilter;
    bool hasMipLodBias;
    bool hasMipMaxLevel;
    bool hasStereo;
    bool hasMSAARenderBuffers;
    bool hasMultisampledRenderToTexture;
    bool hasBlendFlag0;
    bool hasBlendFlag1;
    bool hasBlendFlag2;
    bool hasBlendSubtract;
    bool hasBlendMinMax;
    bool hasBlendFlag3;
    bool hasAdvancedBlend;
    bool hasAdvancedBlendCoherent;
    bool hasS3TC;
    bool hasFlagDefaultOn;
    bool hasTimerQuery;
    bool hasFlagTimer1;
    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool supportsRandomWrite[kRenderTextureFormatCount];
    UInt8 perFormatData[188];
    bool isES;
    bool hasNativeQuads;
    bool has3DTextures;
    int npotSupport; // 0 none, 1 restricted, 2 full
    int npotSupportCopy;
    int npotRestrictedExcludesCompressed; // restricted NPOT support does not cover block-compressed formats
    bool hasFlagA;
    bool hasComputeShaders;
    bool hasInstancing;
    bool hasFlagB;
    bool hasRenderToTexture;
    bool hasFlagC;
    bool hasRandomWrite3D;
    bool hasFlagD;
    bool hasShadowSamplersCopy;
    bool hasFlagE;
    bool hasStencil;
    bool hasDepthTextures;
    bool hasDepthStencilTextures;
    bool hasShadowSamplers;
    bool shadowFlags[4];
    bool isDesktopGLLevel;
    bool hasTransformFeedback;
    bool hasHalfVertexFormat;
    int reserved2;
    bool immediateUsesDynamicVBO;
    bool alternateVertexInputNumbering;
    bool derivedHighEnd;
    bool passTagFlag;
    bool hasSparseTextures;
    bool isES2;
    int reserved3;
    int reserved4;
    bool flagF;
    bool flagG;

    // Render textures beyond plain two-dimensional colour targets (render textures at all:
    // hasRenderToTexture; their largest side: maxRenderBufferSize; their non-power-of-two level:
    // npotSupportCopy; multisampling: hasMSAARenderBuffers, resolved by the device itself when
    // hasMultisampledRenderToTexture). A sample mask has bit n set when n samples per pixel work;
    // bit 1 alone means no multisampling.
    bool hasRenderToCubemap;
    bool hasRenderTo3D;
    bool hasRenderTextureMips;
    bool renderTextureMipsExcludeCube;
    bool renderTextureMipsExclude3D;
    // Depth surfaces can be sampled as textures.
    bool canSampleDepthBuffers;
    UInt32 renderTextureSampleMask[kRenderTextureFormatCount];
    UInt32 renderTextureSampleMaskSRGB[kRenderTextureFormatCount];
    UInt32 depthBufferSampleMask[3];
    // Clear touches only the viewport (else it clears the whole target).
    bool clearHonorsViewport;
    // The deferred render paths (2 deferred lighting, 3 deferred shading) can run; cameras that ask
    // for one the device lacks render forward. Off on this platform's devices.
    bool hasDeferredLighting;
    bool hasDeferredShading;

    // Dynamic fonts update their glyph texture through its CPU pixels and one whole-texture apply per
    // request instead of sub-rectangle uploads (for devices whose sub-uploads are costly).
    bool updateDynamicFontsOnCPU;
    GraphicsCapsGLES gles;

    // After the device exists: the derived high-end flag (shader level 30+, render to texture,
    // render-texture format 1, stencil, the fourth shadow flag, and physical memory at least
    // 450 MB or unknown (0)); clears the pass-tag flag.
    void ComputeDerivedFlags();
    void ComputeDerivedFlags(int physicalMemoryMB);
};

GraphicsCaps& GetGraphicsCaps();

// Physical memory in megabytes, 0 when unknown.
int GetPhysicalMemoryMB();

// Empty when the device of the renderer kind meets the minimum API version; otherwise the message
// the player prints after "PlayerInitEngineGraphics: GPU not supported; ".
std::string CheckGraphicsRequirements(const GraphicsCaps& caps, int renderer);
// The same for the current device's renderer.
void CheckGraphicsRequirements(std::string& outMessage, const GraphicsCaps& caps);
