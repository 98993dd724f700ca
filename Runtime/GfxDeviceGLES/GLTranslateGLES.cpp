/*
 * Turns the engine's small integer codes for states, stages, targets and formats into GL values.
 * The static lookups read constant tables and work at any time, while the member lookups depend on
 * the device and give useful values only after Build. Formats take two steps: an engine format
 * maps to a row number, optionally moved to its sRGB twin, and the row holds what GL needs to
 * create and fill a texture. Build refills the tables of its object on each call, but the values
 * shared by the whole process are fixed by the first call. Row numbers are written out in several
 * tables here, so moving a row means changing them together.
 */
#include "Runtime/GfxDeviceGLES/GLTranslateGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>
#include <iterator>

namespace GLTranslateDetail
{
// Marks a code that has no GL counterpart. The lookups return it like any other value, so it is
// for the caller to keep it from reaching GL.
const GLenum kUnsupported = kGLUnsupported;

// Both ends of the range, 0 and 8, mean that the test passes for any value.
const GLenum kCompareFunctions[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                     GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// Codes 3 and 4 stop at the largest value and at 0, while 6 and 7 wrap around.
const GLenum kStencilOperations[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

// The order is the engine's and does not group related factors: 4 is one minus destination colour,
// while 6 is one minus source colour.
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

// ShaderStageFromGL searches this table in the other direction, so each GL value may stand here
// only once.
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

// Attachment n stands at index n + 3, so attachment 0 is 3 and attachment 7 is 10. Index 2 is the
// back buffer of the default framebuffer.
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

// The first index tells whether the texture has mipmaps, the second is the filter. Filter 1 reads
// linearly from the nearest level, and filter 2 also blends between two levels, which has no
// meaning without mipmaps.
const GLenum kMinFilters[2][3] = {{GL_NEAREST, GL_LINEAR, kUnsupported},
                                  {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}};
// Magnification reads the base level only, so filter 2 comes down to the same as 1.
const GLenum kMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};

const GLenum kWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};

// The index is a plain code and not a set of bits: 3 stands for colour and depth together, and no
// code covers stencil with another buffer.
const GLbitfield kCopyMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                  GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};

// Indexed by the engine's capability number, so the order has to follow that numbering. A list
// that is too short would still compile and leave zeros at the end, which GL rejects as
// capabilities.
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

// One bit per engine barrier number; a caller that needs several barriers combines the results.
const GLbitfield kMemoryBarriers[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,       GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,      GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT,  GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};

// Each entry names the stored channel that the shader reads as red, green, blue and alpha, in that
// order. Layout 5 exchanges red and blue and fixes alpha at one; layout 7 reads the red channel as
// alpha and the rest as zero. The layout field of the format rows uses the same numbers.
const GLint kSwizzles[9][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},   {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},   {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE},
};

// Several usages share one hint: 1, 5 and 8 to 10 all become GL_DYNAMIC_DRAW.
const GLenum kUsageHints[11] = {GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY,
                                GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW,
                                GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};

// The row that holds a row's sRGB twin; rows without one map to themselves.
struct SRGBRowMap
{
    UInt8 rows[kGLFormatRowCount];

    constexpr SRGBRowMap() : rows()
    {
        // The identity comes first and the twins overwrite it. Rows without an sRGB form, such as
        // ATC (47, 48) and EAC (57 to 60), keep their own number.
        for (int i = 0; i < kGLFormatRowCount; ++i)
            rows[i] = UInt8(i);
        // No twin is itself the start of a pair, so looking up an sRGB row gives the same row: 49
        // gives 50, and 50 gives 50.
        const int twins[][2] = {{1, 2},   {3, 4},   {5, 6},   {7, 8},   {9, 10},  {33, 34}, {35, 36}, {37, 38},
                                {39, 40}, {41, 42}, {43, 44}, {45, 46}, {49, 50}, {51, 52}, {53, 54}, {55, 56},
                                {61, 62}, {63, 64}, {65, 66}, {67, 68}, {69, 70}, {71, 72}};
        for (const auto& twin : twins)
            rows[twin[0]] = UInt8(twin[1]);
    }
};
// Worked out at compile time, so it can be used before any constructor has run.
constexpr SRGBRowMap kSRGBRows;

// Engine texture format -> row; formats not listed have row 0.
struct TextureFormatMap
{
    UInt8 rows[kTextureFormatMapCount];

    constexpr TextureFormatMap() : rows()
    {
        // Each pair is an engine format and its row. Formats may share a row: 6 and 20 both give
        // 25, and 48 and 54 both give 61. Where a row has an sRGB twin, the plain one stands here,
        // since TextureFormatRow moves to the twin when asked. Codes without a pair keep the 0
        // from the initialiser.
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

// Code 1 is the 16-bit depth row and code 2 the row for depth with stencil; code 0 asks for no
// depth buffer and gives the empty row.
const UInt8 kDepthBufferFormatRows[kDepthBufferFormatMapCount] = {0, 29, 30};

// The process keeps the framebuffer targets, vertex component types and label kinds of the first
// build: objects created with them stay valid whatever a later build decides.
bool s_FirstBuildDone = false;
// Index 0 is the target for drawing and index 1 the one for reading.
GLenum s_FramebufferTargets[2] = {GL_FRAMEBUFFER, GL_FRAMEBUFFER};
// Only the half-float entry depends on the device; Build replaces it for ES 2.
GLenum s_VertexComponentTypes[kChannelFormatCount] = {GL_FLOAT, GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE,
                                                      GL_UNSIGNED_INT};
// Holds zeros until the first Build.
GLenum s_ObjectLabelKinds[kGLObjectLabelKindCount] = {};

// Only the BGRA rows ask for this, because desktop GL stores such data under the internal format
// GL_RGBA8.
bool IsDesktopLevel(int level)
{
    return level >= 6 && level <= 13;
}
} // namespace GLTranslateDetail

// Until Build runs, the format rows are empty and each target lookup yields kGLUnsupported.
GLTranslateGLES::GLTranslateGLES()
    : m_Formats(), m_TextureFormatRows(), m_RenderTextureFormatRows(), m_DepthBufferFormatRows()
{
    for (GLenum& target : m_TextureTargets)
        target = kGLUnsupported;
    for (GLenum& target : m_BufferTargets)
        target = kGLUnsupported;
}

// This and the other plain table lookups use the argument as an index without checking it, so it
// has to lie in the range of its table, here 0 to 8.
GLenum GLTranslateGLES::CompareFunction(int function)
{
    return GLTranslateDetail::kCompareFunctions[function];
}

GLenum GLTranslateGLES::StencilOperation(int operation)
{
    return GLTranslateDetail::kStencilOperations[operation];
}

// Accepts 0 to 10.
GLenum GLTranslateGLES::BlendFactor(int factor)
{
    return GLTranslateDetail::kBlendFactors[factor];
}

// Accepts 0 to 35, but 5 to 20 give kGLUnsupported.
GLenum GLTranslateGLES::BlendEquation(int equation)
{
    return GLTranslateDetail::kBlendEquations[equation];
}

GLenum GLTranslateGLES::ShaderStage(int stage)
{
    return GLTranslateDetail::kShaderStages[stage];
}

// The reverse of ShaderStage. A GL value outside the six stages yields kGLUnsupported as an int,
// so a caller has to compare with that before using the result as an index.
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

// Code 2 gives kGLUnsupported, so quads have to be turned into triangles before this is asked.
GLenum GLTranslateGLES::Topology(int topology)
{
    return GLTranslateDetail::kTopologies[topology];
}

GLenum GLTranslateGLES::ColorBuffer(int buffer)
{
    return GLTranslateDetail::kColorBuffers[buffer];
}

// Filter 2 may be combined only with hasMipmaps true; without mipmaps the table has no value for
// it.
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

// The pointer leads into a constant table of four entries per layout, so it stays valid and must
// not be freed.
const GLint* GLTranslateGLES::Swizzle(int channelLayout)
{
    return GLTranslateDetail::kSwizzles[channelLayout];
}

GLenum GLTranslateGLES::UsageHint(int usage)
{
    return GLTranslateDetail::kUsageHints[usage];
}

// Takes and returns a row number, not an engine format.
int GLTranslateGLES::SRGBRow(int row)
{
    return GLTranslateDetail::kSRGBRows.rows[row];
}

// Can run again for a new device. The members are then rebuilt from the new capabilities, while
// the two blocks guarded by s_FirstBuildDone are skipped and leave the process-wide values alone.
void GLTranslateGLES::Build(const GraphicsCaps& caps, int apiLevel)
{
    using namespace GLTranslateDetail;
    const GraphicsCapsGLES& gles = caps.gles;

    // The sizes are those of the members, so the constant tables must have at least as many
    // entries.
    std::memcpy(m_TextureFormatRows, kTextureFormatRows.rows, sizeof(m_TextureFormatRows));
    std::memcpy(m_RenderTextureFormatRows, kRenderTextureFormatRows, sizeof(m_RenderTextureFormatRows));
    std::memcpy(m_DepthBufferFormatRows, kDepthBufferFormatRows, sizeof(m_DepthBufferFormatRows));

    // Clears what an earlier Build left, so that dimensions not set below count as unsupported.
    for (GLenum& target : m_TextureTargets)
        target = kGLUnsupported;
    // The index is the engine's dimension code: 2 for 2D, 3 for 3D and 4 for cube maps.
    m_TextureTargets[2] = GL_TEXTURE_2D;
    m_TextureTargets[3] = caps.has3DTextures ? GLenum(GL_TEXTURE_3D) : GLenum(kGLUnsupported);
    m_TextureTargets[4] = GL_TEXTURE_CUBE_MAP;

    BuildFormatTable(caps, apiLevel);

    if (!s_FirstBuildDone)
    {
        // ES 2 has half-float vertices only through an extension, whose constant has a different
        // value from the core one, so the two cannot be exchanged.
        s_VertexComponentTypes[kChannelFormatFloat16] = apiLevel == 1 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    }

    // In the order of the engine's buffer target numbers. All are filled in whatever the device
    // supports, so a valid entry does not mean that the target can be used.
    const GLenum bufferTargets[kGLBufferTargetCount] = {
        GL_ELEMENT_ARRAY_BUFFER,  GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER,        GL_COPY_READ_BUFFER,
        GL_PIXEL_PACK_BUFFER,     GL_PIXEL_UNPACK_BUFFER,  GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
        GL_PARAMETER_BUFFER_ARB,  GL_QUERY_BUFFER,         GL_UNIFORM_BUFFER,           GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
    std::memcpy(m_BufferTargets, bufferTargets, sizeof(m_BufferTargets));

    if (!s_FirstBuildDone)
    {
        // KHR_debug labels objects by the core names, while the older EXT extension has names of
        // its own for the first six kinds. From transform feedback on, both use the same
        // constants.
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

        // With only the single GL_FRAMEBUFFER target, drawing and reading share it, so binding one
        // also replaces the other.
        const bool separateTargets = GLenum(gles.drawFramebufferTarget) == GL_DRAW_FRAMEBUFFER;
        s_FramebufferTargets[0] = separateTargets ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
        s_FramebufferTargets[1] = separateTargets ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
        // Set last, because both guarded blocks of this first call have to see it false.
        s_FirstBuildDone = true;
    }
}

namespace GLTranslateDetail
{
// What the rows of the format table depend on.
struct FormatCaps
{
    // A reference into the caller's capabilities, so the struct must not outlive them;
    // BuildFormatTable keeps it only for the length of its own call.
    const GraphicsCapsGLES& gles;
    bool es20;
    bool desktop;
    bool storage;
    bool sized;  // sized internal formats (texture storage needs them; ES 2 has them only with it)
    UInt32 S;    // the storage flag of the rows texture storage creates
    GLenum rgb8; // the RGB and RGBA internal formats, sized where the device takes them
    GLenum rgba8;
};

// The index is the row number that the format maps refer to. The layout is an index into
// kSwizzles, and compressed rows pass 0 for format and type because the compressed upload calls
// take neither.
void SetRow(GLFormatRowGLES* f, int index, GLenum internalFormat, GLenum format, GLenum type, UInt32 flags, int layout,
            int bytes)
{
    f[index] = GLFormatRowGLES{internalFormat, format, type, flags, layout, bytes};
}

// RGB, RGBA, BGR, BGRA and ARGB bytes, each plain and sRGB, and the alpha-only row.
void SetByteColorRows(GLFormatRowGLES* f, const FormatCaps& c)
{
    const GraphicsCapsGLES& gles = c.gles;
    const UInt32 S = c.S;
    // Without sRGB support the sRGB rows are the plain ones.
    const GLenum srgbInternal = gles.hasSRGB ? (c.sized ? GL_SRGB8 : GL_SRGB_EXT) : c.rgb8;
    // With sized formats only the internal format says sRGB and the data is described as plain
    // RGB. Without them, on ES 2, both must be the same sRGB constant: row 2 is then GL_SRGB_EXT
    // twice, but GL_SRGB8 with GL_RGB where sized formats exist.
    const GLenum srgbFormat = gles.hasSRGB && !c.sized ? GL_SRGB_EXT : GL_RGB;
    const GLenum srgbaInternal = gles.hasSRGB ? (c.sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT) : c.rgba8;
    const GLenum srgbaFormat = gles.hasSRGB && !c.sized ? GL_SRGB_ALPHA_EXT : GL_RGBA;

    SetRow(f, 1, c.rgb8, GL_RGB, GL_UNSIGNED_BYTE, S, 3, 3);
    SetRow(f, 2, srgbInternal, srgbFormat, GL_UNSIGNED_BYTE, S, 3, 3);
    SetRow(f, 3, c.rgba8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4, 4);
    SetRow(f, 4, srgbaInternal, srgbaFormat, GL_UNSIGNED_BYTE, S, 4, 4);
    // Rows 5 and 6 hold BGR bytes that GL is told are RGB; layout 5 exchanges red and blue when
    // the texture is read.
    SetRow(f, 5, c.rgb8, GL_RGB, GL_UNSIGNED_BYTE, S, 5, 3);
    SetRow(f, 6, srgbInternal, srgbFormat, GL_UNSIGNED_BYTE, S, 5, 3);

    // BGRA: through the BGRA8888 extensions the data goes in as it is; otherwise as RGBA with a
    // swizzle (layout 6) doing the exchange.
    if (gles.bgraSupport == 1)
    {
        // Three ways to name the same data: desktop GL knows BGRA only as a pixel format over
        // GL_RGBA8, texture storage needs the sized GL_BGRA8_EXT, and plain ES takes the unsized
        // name for both internal format and format.
        const GLenum bgraInternal = c.desktop   ? GLenum(GL_RGBA8)
                                    : c.storage ? GLenum(GL_BGRA8_EXT)
                                                : GLenum(GL_BGRA_EXT);
        SetRow(f, 7, bgraInternal, GL_BGRA_EXT, GL_UNSIGNED_BYTE, S, 6, 4);
        SetRow(f, 8, srgbaInternal, GL_BGRA_EXT, GL_UNSIGNED_BYTE, S, 6, 4);
    }
    else
    {
        SetRow(f, 7, c.rgba8, GL_RGBA, GL_UNSIGNED_BYTE, S, 6, 4);
        SetRow(f, 8, srgbaInternal, GL_RGBA, GL_UNSIGNED_BYTE, S, 6, 4);
    }

    SetRow(f, 9, c.rgba8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4);
    SetRow(f, 10, c.sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4);

    // Here the alpha bytes live in a red-only texture, and layout 7 brings them back as alpha.
    const bool swizzle = gles.bgraSupport == 2;
    // This row decides about texture storage by itself. With bgraSupport 0 it lacks the flag even
    // where its neighbours have it, so CreateTextureStorage and UploadTextureLevel take the
    // glTexImage2D path for it.
    const UInt32 alphaFlags = !c.es20 && c.storage && gles.bgraSupport != 0 ? UInt32(kGLFormatStorage) : 0;
    SetRow(f, 13, swizzle ? GL_R8 : GL_ALPHA, swizzle ? GL_RED : GL_ALPHA, GL_UNSIGNED_BYTE, alphaFlags, 7, 1);
}

// The uncompressed rows that are the same on every device but for the storage flag and the
// half-float rows' type, which ES 2 names through its extension (0 in the table).
struct FixedRow
{
    // Written out because the rows have gaps: 13, 29 and 30 depend on the device and are set
    // elsewhere.
    int index;
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    UInt32 flags;
    int layout;
    int bytes;
};
// Rows 17 and 18 are the same GL format and differ only in layout, 18 having red and blue
// exchanged. Bytes are per pixel: row 25 has four floats, so 16. The storage flag is missing here
// because SetFixedRows adds it.
constexpr FixedRow kFixedRows[] = {
    {11, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 0, 4, 4},
    {12, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 0, 1, 1},
    {14, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 0, 7, 2},
    {15, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0, 3, 2},
    {16, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 0, 4, 2},
    {17, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 4, 2},
    {18, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 6, 2},
    {19, GL_R16F, GL_RED, 0, kGLFormatHalf, 1, 2},
    {20, GL_RG16F, GL_RG, 0, kGLFormatHalf, 2, 4},
    {21, GL_RGBA16F, GL_RGBA, 0, kGLFormatHalf, 4, 8},
    {22, GL_R32F, GL_RED, GL_FLOAT, kGLFormatFloat, 1, 4},
    {23, GL_RG32F, GL_RG, GL_FLOAT, kGLFormatFloat, 2, 8},
    {24, GL_RGB32F, GL_RGB, GL_FLOAT, kGLFormatFloat, 3, 12},
    {25, GL_RGBA32F, GL_RGBA, GL_FLOAT, kGLFormatFloat, 4, 16},
    {26, GL_R32I, GL_RED_INTEGER, GL_INT, kGLFormatInteger, 1, 4},
    {27, GL_RG32I, GL_RG_INTEGER, GL_INT, kGLFormatInteger, 2, 8},
    {28, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, kGLFormatInteger, 4, 16},
    {31, GL_STENCIL_INDEX8, 0, 0, kGLFormatStencil, 4, 1},
    {32, GL_COVERAGE_COMPONENT4_NV, 0, 0, 0, 4, 0},
};

void SetFixedRows(GLFormatRowGLES* f, const FormatCaps& c)
{
    // The extension's constant and the core one differ in value, so ES 2 would reject the core
    // name as a pixel type.
    const GLenum half = c.es20 ? GLenum(GL_HALF_FLOAT_OES) : GLenum(GL_HALF_FLOAT);
    // Row 21 on an ES 3 device with texture storage comes out as GL_RGBA16F, GL_RGBA,
    // GL_HALF_FLOAT with the storage and half flags, layout 4 and 8 bytes.
    for (const FixedRow& row : kFixedRows)
        SetRow(f, row.index, row.internalFormat, row.format, (row.flags & kGLFormatHalf) != 0 ? half : row.type,
               c.S | row.flags, row.layout, row.bytes);
}

void SetDepthRows(GLFormatRowGLES* f, const FormatCaps& c)
{
    const GraphicsCapsGLES& gles = c.gles;
    const UInt32 S = c.S;
    // The nonlinear variant also has 16 bits but spreads its precision differently over the depth
    // range; it is used wherever the device has it.
    const GLenum depth16 =
        gles.hasDepthNonlinear ? GLenum(GL_DEPTH_COMPONENT16_NONLINEAR_NV) : GLenum(GL_DEPTH_COMPONENT16);
    SetRow(f, 29, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth, 4, 2);
    // Row 30 takes the best format there is: packed 24-bit depth with 8-bit stencil, then 24-bit
    // depth alone, then the 16-bit format of row 29. The pixel type has to change along with the
    // format.
    if (gles.hasPackedDepthStencil)
        SetRow(f, 30, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
               S | kGLFormatDepth | kGLFormatStencil, 4, 3);
    else
        SetRow(f, 30, gles.hasDepth24 ? GLenum(GL_DEPTH_COMPONENT24) : depth16, GL_DEPTH_COMPONENT,
               gles.hasDepth24 ? GLenum(GL_UNSIGNED_INT) : GLenum(GL_UNSIGNED_SHORT),
               S | kGLFormatDepth | kGLFormatStencil, 4, 3);
}

// A compressed format and its sRGB twin, which stand in consecutive rows.
struct CompressedPair
{
    GLenum plain;
    GLenum srgb;
    int layout;
    int bytes;
};
// The order fixes the row numbers. DXT5 is pair 2, so it goes to row 33 + 2 * 2 = 37 and its twin
// to 38, which is where kTextureFormatRows and kSRGBRows look for them.
constexpr CompressedPair kS3TCPairs[] = {
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 3, 8},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 4, 16},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 4, 16},
};
// This order gives rows 39, 41, 43 and 45 for the plain formats. SmallestMipSize in
// GLTexturesGLES.cpp tells 2 from 4 bits per pixel by these numbers, so a new order has to be
// carried over there.
constexpr CompressedPair kPVRTCPairs[] = {
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 3, 32},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 3, 32},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 4, 32},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 4, 32},
};
// Each ASTC block takes 16 bytes whatever its footprint; larger footprints only spread them over
// more pixels. The 8x8 pair is number 3 and lands in rows 67 and 68.
constexpr CompressedPair kASTCPairs[] = {
    {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 4, 16},
    {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 4, 16},
    {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 4, 16},
    {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 4, 16},
    {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 4, 16},
    {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 4, 16},
};

// The pairs from row `first` on; without sRGB support the twin is the plain format.
template<size_t N>
void SetCompressedPairs(GLFormatRowGLES* f, int first, const CompressedPair (&pairs)[N], bool srgb, UInt32 flags)
{
    // Pair i fills rows first + 2i and first + 2i + 1, so N pairs take 2N rows in one run: the
    // four PVRTC pairs from 39 on end at 46.
    for (size_t i = 0; i < N; ++i)
    {
        const CompressedPair& pair = pairs[i];
        SetRow(f, first + 2 * int(i), pair.plain, 0, 0, flags, pair.layout, pair.bytes);
        // The twin row is filled even without sRGB support, so a lookup for sRGB still finds a
        // usable format, though its colours are then not decoded.
        SetRow(f, first + 2 * int(i) + 1, srgb ? pair.srgb : pair.plain, 0, 0, flags, pair.layout, pair.bytes);
    }
}

// ETC2 and EAC, from row 51 on.
struct CompressedRow
{
    GLenum format;
    int layout;
    int bytes;
};
// Entry i goes to row 51 + i. The first six alternate between plain and sRGB, as kSRGBRows expects
// (55 is RGBA8 and 56 its twin); the four EAC entries in rows 57 to 60 stand alone.
constexpr CompressedRow kETC2Rows[] = {
    {GL_COMPRESSED_RGB8_ETC2, 3, 8},
    {GL_COMPRESSED_SRGB8_ETC2, 3, 8},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 4, 8},
    {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 4, 8},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, 4, 16},
    {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 4, 16},
    {GL_COMPRESSED_R11_EAC, 1, 8},
    {GL_COMPRESSED_SIGNED_R11_EAC, 1, 8},
    {GL_COMPRESSED_RG11_EAC, 2, 16},
    {GL_COMPRESSED_SIGNED_RG11_EAC, 2, 16},
};

// Fills the rows for all compression families, whether the device can read them or not. A filled
// row is therefore no proof of support.
void SetCompressedRows(GLFormatRowGLES* f, const FormatCaps& c)
{
    const UInt32 compressed = c.S | kGLFormatCompressed;
    // S3TC; the sRGB twins exist only with sRGB S3TC support. (No renderer of this system has the
    // quirk that keeps S3TC away from texture storage.)
    SetCompressedPairs(f, 33, kS3TCPairs, c.gles.hasSRGBCompressedFormats, compressed);
    // PVRTC has an sRGB extension of its own, hence a capability separate from that of S3TC.
    SetCompressedPairs(f, 39, kPVRTCPairs, c.gles.hasPVRTCSRGB, compressed);
    SetRow(f, 47, GL_ATC_RGB_AMD, 0, 0, compressed, 3, 8);
    SetRow(f, 48, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, compressed, 4, 16);

    // ETC: ES 2 has ETC1 only, for both of the ETC rows.
    const UInt32 etc = compressed | kGLFormatMinSize4;
    // The minimum-size flag added here is what makes CreateTextureStorage end the mip chain at 4x4
    // for these formats.
    SetRow(f, 49, c.es20 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2, 0, 0, etc, 3, 16);
    SetRow(f, 50, c.es20 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2, 0, 0, etc, 3, 16);
    for (size_t i = 0; i < std::size(kETC2Rows); ++i)
        SetRow(f, 51 + int(i), kETC2Rows[i].format, 0, 0, etc, kETC2Rows[i].layout, kETC2Rows[i].bytes);

    // No capability is asked, because the ASTC extension defines the plain and sRGB formats
    // together.
    SetCompressedPairs(f, 61, kASTCPairs, true, compressed);
}
} // namespace GLTranslateDetail

// The four setters write separate rows that together cover 1 to 72, so their order does not
// matter, and a repeated Build leaves none of these rows from the device before.
void GLTranslateGLES::BuildFormatTable(const GraphicsCaps& caps, int apiLevel)
{
    using namespace GLTranslateDetail;
    const GraphicsCapsGLES& gles = caps.gles;
    const bool es20 = apiLevel == 1;
    const bool storage = gles.hasTextureStorage;
    // ES 2 without texture storage is the one case that needs unsized names, GL_RGB instead of
    // GL_RGB8.
    const bool sized = storage || !es20;
    const FormatCaps c{gles,
                       es20,
                       IsDesktopLevel(apiLevel),
                       storage,
                       sized,
                       storage ? UInt32(kGLFormatStorage) : 0,
                       sized ? GLenum(GL_RGB8) : GLenum(GL_RGB),
                       sized ? GLenum(GL_RGBA8) : GLenum(GL_RGBA)};
    // Row 0 is the answer for formats that have no row, so it has to stay empty.
    m_Formats[0] = GLFormatRowGLES{};
    SetByteColorRows(m_Formats, c);
    SetFixedRows(m_Formats, c);
    SetDepthRows(m_Formats, c);
    SetCompressedRows(m_Formats, c);
}

// Codes other than 2, 3 and 4 yield kGLUnsupported, and so does 3 on a device without 3D textures.
GLenum GLTranslateGLES::TextureTarget(int dimension) const
{
    return m_TextureTargets[dimension];
}

// Takes 0 for drawing or 1 for reading. Like the vertex component types and label kinds, the
// result comes from the first Build in the process, not from this object.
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

// Format 34 gives row 49, and with sRGB row 50. Format 41 gives row 57 either way, as that row has
// no twin; asking for sRGB there is ignored without notice.
int GLTranslateGLES::TextureFormatRow(int textureFormat, bool sRGB) const
{
    const int row = m_TextureFormatRows[textureFormat];
    return sRGB ? SRGBRow(row) : row;
}

// Format 0 gives row 3, or 4 with sRGB; format 2 gives the half-float row 21 in both cases.
int GLTranslateGLES::RenderTextureFormatRow(int renderTextureFormat, bool sRGB) const
{
    const int row = m_RenderTextureFormatRows[renderTextureFormat];
    return sRGB ? SRGBRow(row) : row;
}

int GLTranslateGLES::DepthBufferFormatRow(int depthFormat) const
{
    return m_DepthBufferFormatRows[depthFormat];
}

// Finds a row for a texture known only by its GL internal format.
int GLTranslateGLES::FormatFromInternalFormat(GLenum internalFormat) const
{
    // These are settled by hand because their rows vary with the device. Row 13 may hold GL_R8
    // instead of an alpha format, and rows 29 and 30 hold only one of the possible depth formats,
    // so a search could miss them.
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
    // The first match wins where rows share an internal format: GL_RGBA4 gives 17 and not 18, and
    // GL_RGBA8 gives 3 before the BGRA and ARGB rows. The search starts at 1 to pass over the
    // empty row.
    for (int row = 1; row < kGLFormatRowCount; ++row)
    {
        if (m_Formats[row].internalFormat == internalFormat)
            return row;
    }
    // An unknown format is taken for 8-bit RGBA. The caller cannot tell this from a real match.
    return 3;
}

bool GLTranslateGLES::FormatHasStencil(int row) const
{
    // Asks for both flags, so the stencil-only row 31 gives false.
    const UInt32 both = kGLFormatDepth | kGLFormatStencil;
    return (m_Formats[row].flags & both) == both;
}

bool GLTranslateGLES::FormatIsFloat(int row) const
{
    // Covers half and full floats, rows 19 to 25.
    return (m_Formats[row].flags & (kGLFormatFloat | kGLFormatHalf)) != 0;
}

bool GLTranslateGLES::FormatIsInteger(int row) const
{
    // True for rows 26 to 28. Integer textures can be neither filtered nor blended in GL.
    return (m_Formats[row].flags & kGLFormatInteger) != 0;
}

void TranslateBlendState(const GfxBlendState& state, DeviceBlendStateGLES& out)
{
    // The untranslated state is kept beside the GL values, so it can still be read from the
    // translated one.
    out.sourceState = state;
    out.srcColor = GLTranslateGLES::BlendFactor(state.srcBlend);
    out.dstColor = GLTranslateGLES::BlendFactor(state.dstBlend);
    out.srcAlpha = GLTranslateGLES::BlendFactor(state.srcBlendAlpha);
    out.dstAlpha = GLTranslateGLES::BlendFactor(state.dstBlendAlpha);
    out.colorEquation = GLTranslateGLES::BlendEquation(state.blendOp);
    out.alphaEquation = GLTranslateGLES::BlendEquation(state.blendOpAlpha);
    auto isMinMax = [](int op) { return op == 3 || op == 4; };
    auto isAdvanced = [](int op) { return op >= 21 && op <= 35; };
    // Bit 1 marks MIN or MAX, for which GL ignores the blend factors, and bit 2 an advanced
    // equation. Either the colour or the alpha operation is enough: operations 3 and 21 together
    // give 3, and two plain additions give 0. The ranges in the lambdas repeat the index ranges of
    // kBlendEquations and have to change with it.
    out.equationFlags = UInt8((isMinMax(state.blendOp) || isMinMax(state.blendOpAlpha) ? 1 : 0) |
                              (isAdvanced(state.blendOp) || isAdvanced(state.blendOpAlpha) ? 2 : 0));
}

// Translates the front and back faces separately, since GL can hold different stencil settings for
// each. The codes must be valid for both faces, as both are looked up whether or not they will be
// used.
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
