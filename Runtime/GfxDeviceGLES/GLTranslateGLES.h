#pragma once
// Translation of the engine's enumerations into GL values. Most tables are constant; the texture
// format table and a few target tables are built once from the device's capabilities, so that
// the rest of the layer never tests capabilities to choose a format. A value with no GL
// equivalent is kGLUnsupported (0xBEEFBEEF); capability detection keeps callers from passing it.
// Lookups are plain indexes: callers pass valid values.
//
//   const GLFormatRowGLES& row = translate.GetFormat(translate.TextureFormatRow(format, sRGB));
//   gl.glTexStorage2D(GL_TEXTURE_2D, mips, row.internalFormat, width, height);

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

struct GraphicsCaps;

// Flags of a format row.
enum GLFormatFlagsGLES : UInt32
{
    kGLFormatCompressed = 1 << 0,
    kGLFormatMinSize4 = 1 << 1, // block formats whose mip levels never go below 4 texels
    kGLFormatStorage = 1 << 2,  // created with immutable texture storage
    kGLFormatDepth = 1 << 3,
    kGLFormatStencil = 1 << 4,
    kGLFormatFloat = 1 << 5,
    kGLFormatHalf = 1 << 6,
    kGLFormatInteger = 1 << 7,
};

// One GL texture format: what texture creation, uploads and render targets pass to GL.
struct GLFormatRowGLES
{
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    UInt32 flags;
    int channelLayout; // swizzle index: 0 none, 1 R, 2 RG, 3 RGB, 4 RGBA, 5 BGR, 6 BGRA, 7 alpha, 8 ARGB
    int bytes;         // per pixel, per block for compressed rows

    bool operator==(const GLFormatRowGLES& o) const
    {
        return internalFormat == o.internalFormat && format == o.format && type == o.type && flags == o.flags &&
               channelLayout == o.channelLayout && bytes == o.bytes;
    }
};

enum
{
    kGLFormatRowCount = 73,
    kTextureFormatMapCount = 62,
    kRenderTextureFormatMapCount = 22,
    kDepthBufferFormatMapCount = 3,
};

// Shader stages of the GL layer (not the device's ShaderType).
enum GLShaderStageGLES : int
{
    kGLShaderStageVertex = 0,
    kGLShaderStageTessControl = 1,
    kGLShaderStageTessEvaluation = 2,
    kGLShaderStageGeometry = 3,
    kGLShaderStageFragment = 4,
    kGLShaderStageCompute = 5,
    kGLShaderStageCount = 6,
};

// Capabilities switched with glEnable and glDisable, by their index in the capability table.
enum GLCapabilityGLES : int
{
    kGLCapBlend = 0,
    kGLCapColorLogicOp,
    kGLCapCullFace,
    kGLCapDebugOutput,
    kGLCapDebugOutputSynchronous,
    kGLCapDepthClamp,
    kGLCapDepthTest,
    kGLCapDither,
    kGLCapFramebufferSRGB,
    kGLCapLineSmooth,
    kGLCapMultisample,
    kGLCapPolygonOffsetFill,
    kGLCapPolygonOffsetLine,
    kGLCapPolygonOffsetPoint,
    kGLCapPolygonSmooth,
    kGLCapPrimitiveRestart,
    kGLCapPrimitiveRestartFixedIndex,
    kGLCapRasterizerDiscard,
    kGLCapSampleAlphaToCoverage,
    kGLCapSampleAlphaToOne,
    kGLCapSampleCoverage,
    kGLCapSampleShading,
    kGLCapSampleMask,
    kGLCapScissorTest,
    kGLCapStencilTest,
    kGLCapTextureCubeMapSeamless,
    kGLCapProgramPointSize,
    kGLCapabilityCount
};

// Buffer targets by index; the first ten are the generic targets whose bindings are cached.
enum GLBufferTargetGLES : int
{
    kGLBufferElementArray = 0,
    kGLBufferArray,
    kGLBufferCopyWrite,
    kGLBufferCopyRead,
    kGLBufferPixelPack,
    kGLBufferPixelUnpack,
    kGLBufferDispatchIndirect,
    kGLBufferDrawIndirect,
    kGLBufferIndirectParameters,
    kGLBufferQuery,
    kGLBufferUniform,
    kGLBufferTransformFeedback,
    kGLBufferShaderStorage,
    kGLBufferAtomicCounter,
    kGLBufferTargetCount,
    kGLGenericBufferTargetCount = kGLBufferUniform
};

// Object kinds of debug labels.
enum GLObjectLabelKindGLES : int
{
    kGLLabelBuffer = 0,
    kGLLabelShader,
    kGLLabelProgram,
    kGLLabelVertexArray,
    kGLLabelQuery,
    kGLLabelProgramPipeline,
    kGLLabelTransformFeedback,
    kGLLabelSampler,
    kGLLabelTexture,
    kGLLabelRenderbuffer,
    kGLLabelFramebuffer,
    kGLObjectLabelKindCount
};

// Texture filters of the engine: point, bilinear, trilinear.
enum
{
    kGLFilterPoint = 0,
    kGLFilterBilinear = 1,
    kGLFilterTrilinear = 2
};

class GLTranslateGLES
{
public:
    GLTranslateGLES();

    // Fills the built tables, in this order: engine format maps, texture targets, the format
    // table, vertex component types, buffer targets, object-label kinds, framebuffer targets.
    // The framebuffer targets, vertex component types and label kinds keep, for the life of the
    // process, the values of the first build.
    void Build(const GraphicsCaps& caps, int apiLevel);
    void BuildFormatTable(const GraphicsCaps& caps, int apiLevel);

    // Constant tables.
    static GLenum CompareFunction(int function);
    static GLenum StencilOperation(int operation);
    static GLenum BlendFactor(int factor);
    static GLenum BlendEquation(int equation);
    static GLenum ShaderStage(int stage);
    static int ShaderStageFromGL(GLenum glStage); // kGLUnsupported for an unknown value
    static const char* ShaderStageName(int stage);
    static GLenum Topology(int topology);
    static GLenum ColorBuffer(int buffer);
    static GLenum MinFilter(int filter, bool hasMipmaps);
    static GLenum MagFilter(int filter);
    static GLenum WrapMode(int wrap);
    static GLbitfield CopyMask(int mask);
    static GLenum Capability(int capability);
    static GLbitfield MemoryBarrierBit(int barrier);
    static const GLint* Swizzle(int channelLayout); // four sources: R, G, B, A
    static GLenum UsageHint(int usage);
    static int SRGBRow(int row);

    // Built tables.
    GLenum TextureTarget(int dimension) const;
    GLenum FramebufferTarget(int which) const; // 0 draw, 1 read
    GLenum VertexComponentType(int type) const;
    GLenum BufferTarget(int target) const;
    GLenum ObjectLabelKind(int kind) const;
    const GLFormatRowGLES& GetFormat(int row) const { return m_Formats[row]; }
    int TextureFormatRow(int textureFormat, bool sRGB) const;
    int RenderTextureFormatRow(int renderTextureFormat, bool sRGB) const;
    int DepthBufferFormatRow(int depthFormat) const;

    // The row holding the GL internal format; row 3 for one not in the table.
    int FormatFromInternalFormat(GLenum internalFormat) const;
    bool FormatHasStencil(int row) const;
    bool FormatIsFloat(int row) const;
    bool FormatIsInteger(int row) const;

private:
    GLFormatRowGLES m_Formats[kGLFormatRowCount];
    UInt8 m_TextureFormatRows[kTextureFormatMapCount];
    UInt8 m_RenderTextureFormatRows[kRenderTextureFormatMapCount];
    UInt8 m_DepthBufferFormatRows[kDepthBufferFormatMapCount];
    GLenum m_TextureTargets[6];
    GLenum m_BufferTargets[kGLBufferTargetCount];
};

// Blend and stencil state objects of the OpenGL ES device: the description with its GL values,
// translated once when the device creates the object.
struct DeviceBlendStateGLES : DeviceBlendState
{
    GLenum srcColor, dstColor, srcAlpha, dstAlpha;
    GLenum colorEquation, alphaEquation;
    UInt8 equationFlags; // 1 min or max, 2 advanced, 3 both
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    GLenum frontFunction;
    GLenum frontFail, frontDepthFail, frontPass;
    GLenum backFunction;
    GLenum backFail, backDepthFail, backPass;
};

void TranslateBlendState(const GfxBlendState& state, DeviceBlendStateGLES& out);
void TranslateStencilState(const GfxStencilState& state, DeviceStencilStateGLES& out);
