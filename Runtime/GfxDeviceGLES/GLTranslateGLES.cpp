#include "Runtime/GfxDeviceGLES/GLTranslateGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

namespace GLTranslateDetail
{
const GLenum kUnsupported = kGLUnsupported;

const GLenum kCompareFunctions[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                     GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

const GLenum kStencilOperations[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

const GLenum kBlendFactors[11] = {GL_ZERO,
                                  GL_ONE,
                                  GL_DST_COLOR,
                                  GL_SRC_COLOR,
                                  GL_ONE_MINUS_DST_COLOR,
                                  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_COLOR,
                                  GL_DST_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA,
                                  GL_SRC_ALPHA_SATURATE,
                                  GL_ONE_MINUS_SRC_ALPHA};

// 0-4 the plain equations, 5-20 the logical operations (none in GL ES), 21-35 the advanced ones.
const GLenum kBlendEquations[36] = {GL_FUNC_ADD,
                                    GL_FUNC_SUBTRACT,
                                    GL_FUNC_REVERSE_SUBTRACT,
                                    GL_MIN,
                                    GL_MAX,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    kUnsupported,
                                    GL_MULTIPLY_KHR,
                                    GL_SCREEN_KHR,
                                    GL_OVERLAY_KHR,
                                    GL_DARKEN_KHR,
                                    GL_LIGHTEN_KHR,
                                    GL_COLORDODGE_KHR,
                                    GL_COLORBURN_KHR,
                                    GL_HARDLIGHT_KHR,
                                    GL_SOFTLIGHT_KHR,
                                    GL_DIFFERENCE_KHR,
                                    GL_EXCLUSION_KHR,
                                    GL_HSL_HUE_KHR,
                                    GL_HSL_SATURATION_KHR,
                                    GL_HSL_COLOR_KHR,
                                    GL_HSL_LUMINOSITY_KHR};

const GLenum kShaderStages[kGLShaderStageCount] = {GL_VERTEX_SHADER,          GL_TESS_CONTROL_SHADER,
                                                   GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER,
                                                   GL_FRAGMENT_SHADER,        GL_COMPUTE_SHADER};

const char* const kShaderStageNames[kGLShaderStageCount] = {
    "vertex shader",
    "tessellation control shader",
    "tessellation evaluation shader",
    "geometry evaluation shader",
    "fragment evaluation shader",
    "compute evaluation shader",
};

// Quads (2) have no GL topology; the device draws them through an index buffer.
const GLenum kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kUnsupported, GL_LINES, GL_LINE_STRIP, GL_POINTS};

const GLenum kColorBuffers[11] = {GL_NONE,
                                  kUnsupported,
                                  GL_BACK,
                                  GL_COLOR_ATTACHMENT0,
                                  GL_COLOR_ATTACHMENT1,
                                  GL_COLOR_ATTACHMENT2,
                                  GL_COLOR_ATTACHMENT3,
                                  GL_COLOR_ATTACHMENT4,
                                  GL_COLOR_ATTACHMENT5,
                                  GL_COLOR_ATTACHMENT6,
                                  GL_COLOR_ATTACHMENT7};

const GLenum kMinFilters[2][3] = {{GL_NEAREST, GL_LINEAR, kUnsupported},
                                  {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}};
const GLenum kMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};

const GLenum kWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};

const GLbitfield kCopyMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                  GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};

const GLenum kCapabilities[kGLCapabilityCount] = {GL_BLEND,
                                                  GL_COLOR_LOGIC_OP,
                                                  GL_CULL_FACE,
                                                  GL_DEBUG_OUTPUT,
                                                  GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                                  GL_DEPTH_CLAMP,
                                                  GL_DEPTH_TEST,
                                                  GL_DITHER,
                                                  GL_FRAMEBUFFER_SRGB,
                                                  GL_LINE_SMOOTH,
                                                  GL_MULTISAMPLE,
                                                  GL_POLYGON_OFFSET_FILL,
                                                  GL_POLYGON_OFFSET_LINE,
                                                  GL_POLYGON_OFFSET_POINT,
                                                  GL_POLYGON_SMOOTH,
                                                  GL_PRIMITIVE_RESTART,
                                                  GL_PRIMITIVE_RESTART_FIXED_INDEX,
                                                  GL_RASTERIZER_DISCARD,
                                                  GL_SAMPLE_ALPHA_TO_COVERAGE,
                                                  GL_SAMPLE_ALPHA_TO_ONE,
                                                  GL_SAMPLE_COVERAGE,
                                                  GL_SAMPLE_SHADING,
                                                  GL_SAMPLE_MASK,
                                                  GL_SCISSOR_TEST,
                                                  GL_STENCIL_TEST,
                                                  GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                                  GL_PROGRAM_POINT_SIZE};

const GLbitfield kMemoryBarriers[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,       GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,      GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT,  GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};

const GLint kSwizzles[9][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},   {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},   {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE},
};

const GLenum kUsageHints[11] = {GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY,
                                GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW,
                                GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};

// The row that holds a row's sRGB twin; rows without one map to themselves.
struct SRGBRowMap
{
    UInt8 rows[kGLFormatRowCount];

    constexpr SRGBRowMap() : rows()
    {
        for (int i = 0; i < kGLFormatRowCount; ++i)
            rows[i] = UInt8(i);
        const int twins[][2] = {{1, 2},   {3, 4},   {5, 6},   {7, 8},   {9, 10},  {33, 34}, {35, 36}, {37, 38},
                                {39, 40}, {41, 42}, {43, 44}, {45, 46}, {49, 50}, {51, 52}, {53, 54}, {55, 56},
                                {61, 62}, {63, 64}, {65, 66}, {67, 68}, {69, 70}, {71, 72}};
        for (const auto& twin : twins)
            rows[twin[0]] = UInt8(twin[1]);
    }
};
constexpr SRGBRowMap kSRGBRows;

// Engine texture format -> row; formats not listed have row 0.
struct TextureFormatMap
{
    UInt8 rows[kTextureFormatMapCount];

    constexpr TextureFormatMap() : rows()
    {
        const int pairs[][2] = {{1, 13},  {2, 18},  {3, 1},   {4, 3},   {5, 9},   {6, 25},  {7, 15},  {8, 5},
                                {9, 14},  {10, 33}, {11, 35}, {12, 37}, {13, 17}, {14, 7},  {15, 19}, {16, 20},
                                {17, 21}, {18, 22}, {19, 23}, {20, 25}, {23, 24}, {30, 39}, {31, 43}, {32, 41},
                                {33, 45}, {34, 49}, {35, 47}, {36, 48}, {41, 57}, {42, 58}, {43, 59}, {44, 60},
                                {45, 51}, {46, 53}, {47, 55}, {48, 61}, {54, 61}, {49, 63}, {55, 63}, {50, 65},
                                {56, 65}, {51, 67}, {57, 67}, {52, 69}, {58, 69}, {53, 71}, {59, 71}};
        for (const auto& pair : pairs)
            rows[pair[0]] = UInt8(pair[1]);
    }
};
constexpr TextureFormatMap kTextureFormatRows;

// Render-texture format -> row. The depth-only and device-default formats (1, 3, 7, 9, 10) are
// resolved by callers before the lookup and give row 0; format 21 has no row.
const UInt8 kRenderTextureFormatRows[kRenderTextureFormatMapCount] = {3,  0,  21, 0,  15, 17, 16, 0,  11, 0, 0,
                                                                      25, 23, 20, 22, 19, 12, 28, 27, 26, 7, 0};

const UInt8 kDepthBufferFormatRows[kDepthBufferFormatMapCount] = {0, 29, 30};

// The process keeps the framebuffer targets, vertex component types and label kinds of the first
// build: objects created with them stay valid whatever a later build decides.
bool s_FirstBuildDone = false;
GLenum s_FramebufferTargets[2] = {GL_FRAMEBUFFER, GL_FRAMEBUFFER};
GLenum s_VertexComponentTypes[kChannelFormatCount] = {GL_FLOAT, GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE,
                                                      GL_UNSIGNED_INT};
GLenum s_ObjectLabelKinds[kGLObjectLabelKindCount] = {};

bool IsDesktopLevel(int level)
{
    return level >= 6 && level <= 13;
}
} // namespace GLTranslateDetail

GLTranslateGLES::GLTranslateGLES()
    : m_Formats(), m_TextureFormatRows(), m_RenderTextureFormatRows(), m_DepthBufferFormatRows()
{
    for (GLenum& target : m_TextureTargets)
        target = kGLUnsupported;
    for (GLenum& target : m_BufferTargets)
        target = kGLUnsupported;
}

GLenum GLTranslateGLES::CompareFunction(int function)
{
    return GLTranslateDetail::kCompareFunctions[function];
}

GLenum GLTranslateGLES::StencilOperation(int operation)
{
    return GLTranslateDetail::kStencilOperations[operation];
}

GLenum GLTranslateGLES::BlendFactor(int factor)
{
    return GLTranslateDetail::kBlendFactors[factor];
}

GLenum GLTranslateGLES::BlendEquation(int equation)
{
    return GLTranslateDetail::kBlendEquations[equation];
}

GLenum GLTranslateGLES::ShaderStage(int stage)
{
    return GLTranslateDetail::kShaderStages[stage];
}

int GLTranslateGLES::ShaderStageFromGL(GLenum glStage)
{
    for (int stage = 0; stage < kGLShaderStageCount; ++stage)
    {
        if (GLTranslateDetail::kShaderStages[stage] == glStage)
            return stage;
    }
    return int(kGLUnsupported);
}

const char* GLTranslateGLES::ShaderStageName(int stage)
{
    return GLTranslateDetail::kShaderStageNames[stage];
}

GLenum GLTranslateGLES::Topology(int topology)
{
    return GLTranslateDetail::kTopologies[topology];
}

GLenum GLTranslateGLES::ColorBuffer(int buffer)
{
    return GLTranslateDetail::kColorBuffers[buffer];
}

GLenum GLTranslateGLES::MinFilter(int filter, bool hasMipmaps)
{
    return GLTranslateDetail::kMinFilters[hasMipmaps ? 1 : 0][filter];
}

GLenum GLTranslateGLES::MagFilter(int filter)
{
    return GLTranslateDetail::kMagFilters[filter];
}

GLenum GLTranslateGLES::WrapMode(int wrap)
{
    return GLTranslateDetail::kWrapModes[wrap];
}

GLbitfield GLTranslateGLES::CopyMask(int mask)
{
    return GLTranslateDetail::kCopyMasks[mask];
}

GLenum GLTranslateGLES::Capability(int capability)
{
    return GLTranslateDetail::kCapabilities[capability];
}

GLbitfield GLTranslateGLES::MemoryBarrierBit(int barrier)
{
    return GLTranslateDetail::kMemoryBarriers[barrier];
}

const GLint* GLTranslateGLES::Swizzle(int channelLayout)
{
    return GLTranslateDetail::kSwizzles[channelLayout];
}

GLenum GLTranslateGLES::UsageHint(int usage)
{
    return GLTranslateDetail::kUsageHints[usage];
}

int GLTranslateGLES::SRGBRow(int row)
{
    return GLTranslateDetail::kSRGBRows.rows[row];
}

void GLTranslateGLES::Build(const GraphicsCaps& caps, int apiLevel)
{
    using namespace GLTranslateDetail;
    const GraphicsCapsGLES& gles = caps.gles;

    std::memcpy(m_TextureFormatRows, kTextureFormatRows.rows, sizeof(m_TextureFormatRows));
    std::memcpy(m_RenderTextureFormatRows, kRenderTextureFormatRows, sizeof(m_RenderTextureFormatRows));
    std::memcpy(m_DepthBufferFormatRows, kDepthBufferFormatRows, sizeof(m_DepthBufferFormatRows));

    for (GLenum& target : m_TextureTargets)
        target = kGLUnsupported;
    m_TextureTargets[2] = GL_TEXTURE_2D;
    m_TextureTargets[3] = caps.has3DTextures ? GLenum(GL_TEXTURE_3D) : GLenum(kGLUnsupported);
    m_TextureTargets[4] = GL_TEXTURE_CUBE_MAP;

    BuildFormatTable(caps, apiLevel);

    if (!s_FirstBuildDone)
    {
        s_VertexComponentTypes[kChannelFormatFloat16] = apiLevel == 1 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    }

    const GLenum bufferTargets[kGLBufferTargetCount] = {
        GL_ELEMENT_ARRAY_BUFFER,  GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER,        GL_COPY_READ_BUFFER,
        GL_PIXEL_PACK_BUFFER,     GL_PIXEL_UNPACK_BUFFER,  GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
        GL_PARAMETER_BUFFER_ARB,  GL_QUERY_BUFFER,         GL_UNIFORM_BUFFER,           GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
    std::memcpy(m_BufferTargets, bufferTargets, sizeof(m_BufferTargets));

    if (!s_FirstBuildDone)
    {
        const bool khr = gles.debugOutputKHR;
        const GLenum labels[kGLObjectLabelKindCount] = {
            khr ? GLenum(GL_BUFFER) : GLenum(GL_BUFFER_OBJECT_EXT),
            khr ? GLenum(GL_SHADER) : GLenum(GL_SHADER_OBJECT_EXT),
            khr ? GLenum(GL_PROGRAM) : GLenum(GL_PROGRAM_OBJECT_EXT),
            khr ? GLenum(GL_VERTEX_ARRAY) : GLenum(GL_VERTEX_ARRAY_OBJECT_EXT),
            khr ? GLenum(GL_QUERY) : GLenum(GL_QUERY_OBJECT_EXT),
            khr ? GLenum(GL_PROGRAM_PIPELINE) : GLenum(GL_PROGRAM_PIPELINE_OBJECT_EXT),
            GL_TRANSFORM_FEEDBACK,
            GL_SAMPLER,
            GL_TEXTURE,
            GL_RENDERBUFFER,
            GL_FRAMEBUFFER};
        std::memcpy(s_ObjectLabelKinds, labels, sizeof(labels));

        const bool separateTargets = GLenum(gles.drawFramebufferTarget) == GL_DRAW_FRAMEBUFFER;
        s_FramebufferTargets[0] = separateTargets ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
        s_FramebufferTargets[1] = separateTargets ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
        s_FirstBuildDone = true;
    }
}

void GLTranslateGLES::BuildFormatTable(const GraphicsCaps& caps, int apiLevel)
{
    using namespace GLTranslateDetail;
    const GraphicsCapsGLES& gles = caps.gles;
    const bool es20 = apiLevel == 1;
    const bool desktop = IsDesktopLevel(apiLevel);
    const bool storage = gles.hasTextureStorage;
    const bool sized = storage || !es20;
    const UInt32 S = storage ? UInt32(kGLFormatStorage) : 0;
    const GLenum half = es20 ? GLenum(GL_HALF_FLOAT_OES) : GLenum(GL_HALF_FLOAT);

    GLFormatRowGLES* f = m_Formats;
    auto row = [f](int index, GLenum internalFormat, GLenum format, GLenum type, UInt32 flags, int layout, int bytes) {
        f[index] = GLFormatRowGLES{internalFormat, format, type, flags, layout, bytes};
    };

    f[0] = GLFormatRowGLES{};

    // sRGB RGB and RGBA, and the plain RGBA row 4 falls back to.
    GLenum srgbInternal, srgbFormat, srgbaInternal, srgbaFormat;
    if (gles.hasSRGB)
    {
        srgbInternal = sized ? GL_SRGB8 : GL_SRGB_EXT;
        srgbFormat = sized ? GL_RGB : GL_SRGB_EXT;
        srgbaInternal = sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT;
        srgbaFormat = sized ? GL_RGBA : GL_SRGB_ALPHA_EXT;
    }
    else
    {
        srgbInternal = sized ? GL_RGB8 : GL_RGB;
        srgbFormat = GL_RGB;
        srgbaInternal = sized ? GL_RGBA8 : GL_RGBA;
        srgbaFormat = GL_RGBA;
    }
    const GLenum rgb8 = sized ? GL_RGB8 : GL_RGB;
    const GLenum rgba8 = sized ? GL_RGBA8 : GL_RGBA;

    row(1, rgb8, GL_RGB, GL_UNSIGNED_BYTE, S, 3, 3);
    row(2, srgbInternal, srgbFormat, GL_UNSIGNED_BYTE, S, 3, 3);
    row(3, rgba8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4, 4);
    row(4, srgbaInternal, srgbaFormat, GL_UNSIGNED_BYTE, S, 4, 4);
    row(5, rgb8, GL_RGB, GL_UNSIGNED_BYTE, S, 5, 3);
    row(6, srgbInternal, srgbFormat, GL_UNSIGNED_BYTE, S, 5, 3);

    // BGRA: through the BGRA8888 extensions the data goes in as it is; otherwise as RGBA with a
    // swizzle (layout 6) doing the exchange.
    if (gles.bgraSupport == 1)
    {
        const GLenum bgraInternal = desktop ? GLenum(GL_RGBA8) : storage ? GLenum(GL_BGRA8_EXT) : GLenum(GL_BGRA_EXT);
        row(7, bgraInternal, GL_BGRA_EXT, GL_UNSIGNED_BYTE, S, 6, 4);
        row(8, srgbaInternal, GL_BGRA_EXT, GL_UNSIGNED_BYTE, S, 6, 4);
    }
    else
    {
        row(7, rgba8, GL_RGBA, GL_UNSIGNED_BYTE, S, 6, 4);
        row(8, srgbaInternal, GL_RGBA, GL_UNSIGNED_BYTE, S, 6, 4);
    }

    row(9, rgba8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4);
    row(10, sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4);
    row(11, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4);
    row(12, GL_R8, GL_RED, GL_UNSIGNED_BYTE, S, 1, 1);
    {
        const bool swizzle = gles.bgraSupport == 2;
        const UInt32 alphaFlags = !es20 && storage && gles.bgraSupport != 0 ? UInt32(kGLFormatStorage) : 0;
        row(13, swizzle ? GL_R8 : GL_ALPHA, swizzle ? GL_RED : GL_ALPHA, GL_UNSIGNED_BYTE, alphaFlags, 7, 1);
    }
    row(14, GL_R16, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2);
    row(15, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2);
    row(16, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2);
    row(17, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2);
    row(18, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2);
    row(19, GL_R16F, GL_RED, half, S | kGLFormatHalf, 1, 2);
    row(20, GL_RG16F, GL_RG, half, S | kGLFormatHalf, 2, 4);
    row(21, GL_RGBA16F, GL_RGBA, half, S | kGLFormatHalf, 4, 8);
    row(22, GL_R32F, GL_RED, GL_FLOAT, S | kGLFormatFloat, 1, 4);
    row(23, GL_RG32F, GL_RG, GL_FLOAT, S | kGLFormatFloat, 2, 8);
    row(24, GL_RGB32F, GL_RGB, GL_FLOAT, S | kGLFormatFloat, 3, 12);
    row(25, GL_RGBA32F, GL_RGBA, GL_FLOAT, S | kGLFormatFloat, 4, 16);
    row(26, GL_R32I, GL_RED_INTEGER, GL_INT, S | kGLFormatInteger, 1, 4);
    row(27, GL_RG32I, GL_RG_INTEGER, GL_INT, S | kGLFormatInteger, 2, 8);
    row(28, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S | kGLFormatInteger, 4, 16);

    const GLenum depth16 =
        gles.hasDepthNonlinear ? GLenum(GL_DEPTH_COMPONENT16_NONLINEAR_NV) : GLenum(GL_DEPTH_COMPONENT16);
    row(29, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth, 4, 2);
    if (gles.hasPackedDepthStencil)
        row(30, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, S | kGLFormatDepth | kGLFormatStencil, 4,
            3);
    else
        row(30, gles.hasDepth24 ? GLenum(GL_DEPTH_COMPONENT24) : depth16, GL_DEPTH_COMPONENT,
            gles.hasDepth24 ? GLenum(GL_UNSIGNED_INT) : GLenum(GL_UNSIGNED_SHORT),
            S | kGLFormatDepth | kGLFormatStencil, 4, 3);
    row(31, GL_STENCIL_INDEX8, 0, 0, S | kGLFormatStencil, 4, 1);
    row(32, GL_COVERAGE_COMPONENT4_NV, 0, 0, S, 4, 0);

    // S3TC; the sRGB twins exist only with sRGB S3TC support. (No renderer of this system has the
    // quirk that keeps S3TC away from texture storage.)
    const UInt32 compressed = S | kGLFormatCompressed;
    const bool srgbS3TC = gles.hasSRGBCompressedFormats;
    row(33, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, compressed, 3, 8);
    row(34, srgbS3TC ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, compressed, 3, 8);
    row(35, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, compressed, 4, 16);
    row(36, srgbS3TC ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, compressed, 4,
        16);
    row(37, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, compressed, 4, 16);
    row(38, srgbS3TC ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, compressed, 4,
        16);

    const bool srgbPVRTC = gles.hasPVRTCSRGB;
    row(39, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, compressed, 3, 32);
    row(40, srgbPVRTC ? GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, compressed, 3,
        32);
    row(41, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, compressed, 3, 32);
    row(42, srgbPVRTC ? GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, compressed, 3,
        32);
    row(43, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, compressed, 4, 32);
    row(44, srgbPVRTC ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0,
        compressed, 4, 32);
    row(45, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, compressed, 4, 32);
    row(46, srgbPVRTC ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0,
        compressed, 4, 32);

    row(47, GL_ATC_RGB_AMD, 0, 0, compressed, 3, 8);
    row(48, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, compressed, 4, 16);

    const UInt32 etc = compressed | kGLFormatMinSize4;
    row(49, es20 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2, 0, 0, etc, 3, 16);
    row(50, es20 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2, 0, 0, etc, 3, 16);
    row(51, GL_COMPRESSED_RGB8_ETC2, 0, 0, etc, 3, 8);
    row(52, GL_COMPRESSED_SRGB8_ETC2, 0, 0, etc, 3, 8);
    row(53, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, etc, 4, 8);
    row(54, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, etc, 4, 8);
    row(55, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, etc, 4, 16);
    row(56, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, etc, 4, 16);
    row(57, GL_COMPRESSED_R11_EAC, 0, 0, etc, 1, 8);
    row(58, GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, etc, 1, 8);
    row(59, GL_COMPRESSED_RG11_EAC, 0, 0, etc, 2, 16);
    row(60, GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, etc, 2, 16);

    const GLenum astc[6][2] = {
        {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR},
        {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR},
        {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR},
        {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR},
        {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR},
        {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR},
    };
    for (int i = 0; i < 6; ++i)
    {
        row(61 + 2 * i, astc[i][0], 0, 0, compressed, 4, 16);
        row(62 + 2 * i, astc[i][1], 0, 0, compressed, 4, 16);
    }
}

GLenum GLTranslateGLES::TextureTarget(int dimension) const
{
    return m_TextureTargets[dimension];
}

GLenum GLTranslateGLES::FramebufferTarget(int which) const
{
    return GLTranslateDetail::s_FramebufferTargets[which];
}

GLenum GLTranslateGLES::VertexComponentType(int type) const
{
    return GLTranslateDetail::s_VertexComponentTypes[type];
}

GLenum GLTranslateGLES::BufferTarget(int target) const
{
    return m_BufferTargets[target];
}

GLenum GLTranslateGLES::ObjectLabelKind(int kind) const
{
    return GLTranslateDetail::s_ObjectLabelKinds[kind];
}

int GLTranslateGLES::TextureFormatRow(int textureFormat, bool sRGB) const
{
    const int row = m_TextureFormatRows[textureFormat];
    return sRGB ? SRGBRow(row) : row;
}

int GLTranslateGLES::RenderTextureFormatRow(int renderTextureFormat, bool sRGB) const
{
    const int row = m_RenderTextureFormatRows[renderTextureFormat];
    return sRGB ? SRGBRow(row) : row;
}

int GLTranslateGLES::DepthBufferFormatRow(int depthFormat) const
{
    return m_DepthBufferFormatRows[depthFormat];
}

int GLTranslateGLES::FormatFromInternalFormat(GLenum internalFormat) const
{
    switch (internalFormat)
    {
        case GL_ALPHA:
        case GL_ALPHA8: return 13;
        case GL_ALPHA16: return 14;
        case GL_DEPTH_COMPONENT16:
        case GL_DEPTH_COMPONENT16_NONLINEAR_NV: return 29;
        case GL_DEPTH_COMPONENT24:
        case GL_DEPTH24_STENCIL8: return 30;
        default: break;
    }
    for (int row = 1; row < kGLFormatRowCount; ++row)
    {
        if (m_Formats[row].internalFormat == internalFormat)
            return row;
    }
    return 3;
}

bool GLTranslateGLES::FormatHasStencil(int row) const
{
    const UInt32 both = kGLFormatDepth | kGLFormatStencil;
    return (m_Formats[row].flags & both) == both;
}

bool GLTranslateGLES::FormatIsFloat(int row) const
{
    return (m_Formats[row].flags & (kGLFormatFloat | kGLFormatHalf)) != 0;
}

bool GLTranslateGLES::FormatIsInteger(int row) const
{
    return (m_Formats[row].flags & kGLFormatInteger) != 0;
}

void TranslateBlendState(const GfxBlendState& state, DeviceBlendStateGLES& out)
{
    out.sourceState = state;
    out.srcColor = GLTranslateGLES::BlendFactor(state.srcBlend);
    out.dstColor = GLTranslateGLES::BlendFactor(state.dstBlend);
    out.srcAlpha = GLTranslateGLES::BlendFactor(state.srcBlendAlpha);
    out.dstAlpha = GLTranslateGLES::BlendFactor(state.dstBlendAlpha);
    out.colorEquation = GLTranslateGLES::BlendEquation(state.blendOp);
    out.alphaEquation = GLTranslateGLES::BlendEquation(state.blendOpAlpha);
    auto isMinMax = [](int op) { return op == 3 || op == 4; };
    auto isAdvanced = [](int op) { return op >= 21 && op <= 35; };
    out.equationFlags = UInt8((isMinMax(state.blendOp) || isMinMax(state.blendOpAlpha) ? 1 : 0) |
                              (isAdvanced(state.blendOp) || isAdvanced(state.blendOpAlpha) ? 2 : 0));
}

void TranslateStencilState(const GfxStencilState& state, DeviceStencilStateGLES& out)
{
    out.sourceState = state;
    out.frontFunction = GLTranslateGLES::CompareFunction(state.stencilFuncFront);
    out.frontFail = GLTranslateGLES::StencilOperation(state.stencilFailOpFront);
    out.frontDepthFail = GLTranslateGLES::StencilOperation(state.stencilZFailOpFront);
    out.frontPass = GLTranslateGLES::StencilOperation(state.stencilPassOpFront);
    out.backFunction = GLTranslateGLES::CompareFunction(state.stencilFuncBack);
    out.backFail = GLTranslateGLES::StencilOperation(state.stencilFailOpBack);
    out.backDepthFail = GLTranslateGLES::StencilOperation(state.stencilZFailOpBack);
    out.backPass = GLTranslateGLES::StencilOperation(state.stencilPassOpBack);
}
