/*
 * Checks the translation from engine values to GL against literal expected values. A Device starts
 * from one capability set, a test changes what it needs, and Build returns a new translator, so
 * the member tables of one case do not reach the next. Framebuffer targets, vertex component types
 * and label kinds are the exception: the first Build in the process fixes them, so what a test
 * sees there can depend on which tests ran before it. Row numbers in the expectations are
 * positions in the format table, so moving a row means renumbering them here as well.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLTranslateGLES.h"

#include <gtest/gtest.h>

namespace GLTranslateTestsDetail
{
// A translation built for an ES 3 device with texture storage, sRGB and every row feature, and
// with whatever the case changes.
struct Device
{
    GraphicsCaps caps;
    // API level handed to Build: 2 selects ES 3, and the ES 2.0 cases set 1.
    int level = 2;

    Device()
    {
        caps.has3DTextures = true;
        caps.gles.hasTextureStorage = true;
        caps.gles.hasSRGB = true;
        // The cases below use three values: 2 uploads BGRA as RGBA and reorders it by texture
        // swizzle, 1 uses the BGRA8888 extension, and 0 has neither. The value also decides how
        // alpha-only textures are stored.
        caps.gles.bgraSupport = 2;
        caps.gles.hasPackedDepthStencil = true;
        // Takes effect in row 30 only once packed depth-stencil is switched off, since the packed
        // format is preferred when both are present.
        caps.gles.hasDepth24 = true;
    }

    // Reads the capabilities as they are at the call, so a test can build, change a capability and
    // build again from the same Device.
    GLTranslateGLES Build() const
    {
        GLTranslateGLES translate;
        translate.Build(caps, level);
        return translate;
    }
};

// Arguments follow the member order of the row. Internal format, format and type are all GLenum,
// so swapping them compiles and shows up only as a failed comparison. Compressed rows pass 0 for
// format and type.
GLFormatRowGLES Row(GLenum internalFormat, GLenum format, GLenum type, UInt32 flags, int layout, int bytes)
{
    return GLFormatRowGLES{internalFormat, format, type, flags, layout, bytes};
}
} // namespace GLTranslateTestsDetail
using GLTranslateTestsDetail::Device;
using GLTranslateTestsDetail::Row;

TEST(GLTranslateGLES, UnsupportedValuesAreTheMarkerAndA3DTargetNeedsSupport)
{
    Device device;
    EXPECT_EQ(GLenum(GL_TEXTURE_3D), device.Build().TextureTarget(3));
    device.caps.has3DTextures = false;
    const GLTranslateGLES translate = device.Build();
    EXPECT_EQ(0xBEEFBEEFu, translate.TextureTarget(3));
    EXPECT_EQ(GLenum(GL_TEXTURE_2D), translate.TextureTarget(2));
    EXPECT_EQ(GLenum(GL_TEXTURE_CUBE_MAP), translate.TextureTarget(4));
    EXPECT_EQ(0xBEEFBEEFu, GLTranslateGLES::Topology(2)) << "quads";
    EXPECT_EQ(0xBEEFBEEFu, GLTranslateGLES::BlendEquation(5)) << "logical operations";
    // Trilinear filtering blends between mip levels, so without mipmaps it has no GL value.
    // Callers have to lower the filter first; the magnification lookup does accept trilinear and
    // returns GL_LINEAR.
    EXPECT_EQ(0xBEEFBEEFu, GLTranslateGLES::MinFilter(kGLFilterTrilinear, false));
    EXPECT_EQ(0xBEEFBEEFu, GLTranslateGLES::ColorBuffer(1));
    // The function returns int, so the marker arrives as the negative number -1091584273. A check
    // against kGLShaderStageCount alone would let it through.
    EXPECT_EQ(int(0xBEEFBEEF), GLTranslateGLES::ShaderStageFromGL(GL_TEXTURE_2D));
}

TEST(GLTranslateGLES, ConstantTablesTranslateTheirEngineValues)
{
    EXPECT_EQ(GLenum(GL_ALWAYS), GLTranslateGLES::CompareFunction(0));
    EXPECT_EQ(GLenum(GL_LEQUAL), GLTranslateGLES::CompareFunction(4));
    EXPECT_EQ(GLenum(GL_DECR_WRAP), GLTranslateGLES::StencilOperation(7));
    EXPECT_EQ(GLenum(GL_ONE_MINUS_SRC_ALPHA), GLTranslateGLES::BlendFactor(10));
    EXPECT_EQ(GLenum(GL_MULTIPLY_KHR), GLTranslateGLES::BlendEquation(21));
    EXPECT_EQ(GLenum(GL_HSL_LUMINOSITY_KHR), GLTranslateGLES::BlendEquation(35));
    // Each stage must survive the trip to GL and back, which fails if two stages share a GL value
    // or the reverse lookup omits one.
    for (int stage = 0; stage < kGLShaderStageCount; ++stage)
        EXPECT_EQ(stage, GLTranslateGLES::ShaderStageFromGL(GLTranslateGLES::ShaderStage(stage)));
    EXPECT_STREQ("fragment evaluation shader", GLTranslateGLES::ShaderStageName(kGLShaderStageFragment));
    // The buffer index is not the attachment number: index 10 is attachment 7, and index 1 above
    // has no GL value at all.
    EXPECT_EQ(GLenum(GL_COLOR_ATTACHMENT7), GLTranslateGLES::ColorBuffer(10));
    EXPECT_EQ(GLenum(GL_LINEAR_MIPMAP_LINEAR), GLTranslateGLES::MinFilter(kGLFilterTrilinear, true));
    EXPECT_EQ(GLenum(GL_LINEAR), GLTranslateGLES::MagFilter(kGLFilterTrilinear));
    EXPECT_EQ(GLbitfield(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT), GLTranslateGLES::CopyMask(3));
    // The last capability, index 26 of 27, so an entry dropped from the table or added before it
    // shows up here.
    EXPECT_EQ(GLenum(GL_PROGRAM_POINT_SIZE), GLTranslateGLES::Capability(kGLCapProgramPointSize));
    EXPECT_EQ(GLbitfield(GL_SHADER_STORAGE_BARRIER_BIT), GLTranslateGLES::MemoryBarrierBit(12));
    EXPECT_EQ(GLenum(GL_STATIC_COPY), GLTranslateGLES::UsageHint(3));
    // The result points at four values without a length, one source for each of R, G, B and A.
    // Layout 7 reads alpha from the red channel and zero for the colours, which matches alpha
    // textures stored as GL_R8.
    const GLint* alpha = GLTranslateGLES::Swizzle(7);
    EXPECT_EQ((std::vector<GLint>{GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}), std::vector<GLint>(alpha, alpha + 4));
    const GLint* argb = GLTranslateGLES::Swizzle(8);
    EXPECT_EQ((std::vector<GLint>{GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE}), std::vector<GLint>(argb, argb + 4));
}

TEST(GLTranslateGLES, FormatRowsFollowTheDeviceCapabilities)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*change)(Device&);
        int row;
        GLFormatRowGLES expected;
    };
    // Immutable storage takes only sized internal formats. That is why the GL_ALPHA row lacks this
    // flag even on a device with texture storage.
    const UInt32 S = kGLFormatStorage;
    // Capabilities change what a row holds, never its number. Row 13, for example, is GL_R8 with
    // layout 7 when swizzle is available and unsized GL_ALPHA without it. A twin row whose sRGB
    // format is unsupported repeats the linear format, so callers can ask for the twin without
    // testing support. Half floats at ES 2.0 need GL_HALF_FLOAT_OES, whose value differs from the
    // core GL_HALF_FLOAT.
    const Case cases[] = {
        {"ES 2.0 without texture storage: plain RGBA",
         [](Device& d) { d.level = 1, d.caps.gles.hasTextureStorage = false, d.caps.gles.hasSRGB = false; }, 3,
         Row(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0, 4, 4)},
        {"and its sRGB twin without sRGB support is the same",
         [](Device& d) { d.level = 1, d.caps.gles.hasTextureStorage = false, d.caps.gles.hasSRGB = false; }, 4,
         Row(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0, 4, 4)},
        {"sRGB RGBA, sized", [](Device&) {}, 4, Row(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4, 4)},
        {"sRGB at ES 2.0 without storage is unsized",
         [](Device& d) { d.level = 1, d.caps.gles.hasTextureStorage = false; }, 2,
         Row(GL_SRGB_EXT, GL_SRGB_EXT, GL_UNSIGNED_BYTE, 0, 3, 3)},
        {"alpha with texture swizzle samples red into alpha", [](Device&) {}, 13,
         Row(GL_R8, GL_RED, GL_UNSIGNED_BYTE, S, 7, 1)},
        {"alpha without swizzle", [](Device& d) { d.caps.gles.bgraSupport = 0; }, 13,
         Row(GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0, 7, 1)},
        {"BGRA through the BGRA8888 extension with storage", [](Device& d) { d.caps.gles.bgraSupport = 1; }, 7,
         Row(GL_BGRA8_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, S, 6, 4)},
        {"BGRA with swizzle goes in as RGBA", [](Device&) {}, 7, Row(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 6, 4)},
        {"sRGB BGRA keeps the sRGB RGBA internal format", [](Device& d) { d.caps.gles.bgraSupport = 1; }, 8,
         Row(GL_SRGB8_ALPHA8, GL_BGRA_EXT, GL_UNSIGNED_BYTE, S, 6, 4)},
        {"half floats at ES 2.0", [](Device& d) { d.level = 1; }, 21,
         Row(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT_OES, S | kGLFormatHalf, 4, 8)},
        {"24-bit depth without packed depth-stencil", [](Device& d) { d.caps.gles.hasPackedDepthStencil = false; }, 30,
         Row(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, S | kGLFormatDepth | kGLFormatStencil, 4, 3)},
        {"packed depth-stencil", [](Device&) {}, 30,
         Row(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, S | kGLFormatDepth | kGLFormatStencil, 4, 3)},
        {"16-bit depth when nothing better",
         [](Device& d) { d.caps.gles.hasPackedDepthStencil = false, d.caps.gles.hasDepth24 = false; }, 30,
         Row(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth | kGLFormatStencil, 4, 3)},
        {"non-linear 16-bit depth", [](Device& d) { d.caps.gles.hasDepthNonlinear = true; }, 29,
         Row(GL_DEPTH_COMPONENT16_NONLINEAR_NV, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth, 4, 2)},
        {"sRGB S3TC twin repeats the linear format without support", [](Device&) {}, 34,
         Row(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, S | kGLFormatCompressed, 3, 8)},
        {"sRGB S3TC twin with support", [](Device& d) { d.caps.gles.hasSRGBCompressedFormats = true; }, 34,
         Row(GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 0, 0, S | kGLFormatCompressed, 3, 8)},
        {"ETC1 at ES 2.0", [](Device& d) { d.level = 1; }, 50,
         Row(GL_ETC1_RGB8_OES, 0, 0, S | kGLFormatCompressed | kGLFormatMinSize4, 3, 16)},
        {"ETC2 sRGB at ES 3", [](Device&) {}, 50,
         Row(GL_COMPRESSED_SRGB8_ETC2, 0, 0, S | kGLFormatCompressed | kGLFormatMinSize4, 3, 16)},
        {"the last ASTC twin", [](Device&) {}, 72,
         Row(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 0, 0, S | kGLFormatCompressed, 4, 16)},
    };
    for (const Case& c : cases)
    {
        // A new Device for each case keeps one case's changes out of the next.
        Device device;
        c.change(device);
        // Compares the whole row, so a wrong flag, layout or byte count fails as well as a wrong
        // GL value.
        EXPECT_EQ(c.expected, device.Build().GetFormat(c.row)) << c.what;
    }
}

TEST(GLTranslateGLES, EngineFormatsMapToTheirRowsAndTheSRGBFlagToTheTwin)
{
    const GLTranslateGLES translate = Device().Build();
    EXPECT_EQ(61, translate.TextureFormatRow(48, false));
    EXPECT_EQ(translate.TextureFormatRow(48, false), translate.TextureFormatRow(54, false)) << "ASTC variants";
    // Format 54 shares row 61 with 48, and 59 lies five formats further on: 61 + 5 * 2 = 71, two
    // rows per format because each linear row is paired with an sRGB twin.
    EXPECT_EQ(71, translate.TextureFormatRow(59, false));
    EXPECT_EQ(62, translate.TextureFormatRow(48, true));
    // Row 0 is also the answer for an unlisted format, so a result of 0 does not prove that a
    // format was found.
    EXPECT_EQ(0, translate.TextureFormatRow(21, false)) << "unlisted";
    EXPECT_EQ(13, translate.TextureFormatRow(1, true)) << "no twin: the row itself";
    EXPECT_EQ(3, translate.RenderTextureFormatRow(0, false));
    EXPECT_EQ(4, translate.RenderTextureFormatRow(0, true));
    EXPECT_EQ(0, translate.RenderTextureFormatRow(7, false)) << "device default, resolved before the lookup";
    EXPECT_EQ(7, translate.RenderTextureFormatRow(20, false));
    EXPECT_EQ(0, translate.DepthBufferFormatRow(0));
    EXPECT_EQ(30, translate.DepthBufferFormatRow(2));
    // Taking the twin twice must equal taking it once: row 3 gives 4, and 4 stays 4. Asking for
    // sRGB on a row that is already sRGB is therefore harmless.
    for (int row = 0; row < kGLFormatRowCount; ++row)
        EXPECT_EQ(GLTranslateGLES::SRGBRow(row), GLTranslateGLES::SRGBRow(GLTranslateGLES::SRGBRow(row))) << row;
}

TEST(GLTranslateGLES, InternalFormatsFindTheirRowsAndRowFlagsAnswerTheQueries)
{
    const GLTranslateGLES translate = Device().Build();
    // The reverse lookup knows more than the values in the built table: on this device row 13
    // holds GL_R8, yet GL_ALPHA8 still finds it. In the same way GL_DEPTH_COMPONENT24 finds row
    // 30, which holds GL_DEPTH24_STENCIL8 here.
    EXPECT_EQ(13, translate.FormatFromInternalFormat(GL_ALPHA8));
    EXPECT_EQ(14, translate.FormatFromInternalFormat(GL_ALPHA16));
    EXPECT_EQ(29, translate.FormatFromInternalFormat(GL_DEPTH_COMPONENT16_NONLINEAR_NV));
    EXPECT_EQ(30, translate.FormatFromInternalFormat(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(1, translate.FormatFromInternalFormat(GL_RGB8)) << "the first row with it";
    EXPECT_EQ(25, translate.FormatFromInternalFormat(GL_RGBA32F));
    // Row 3 is also the ordinary RGBA row, so a caller cannot tell an unknown format from RGBA by
    // the result.
    EXPECT_EQ(3, translate.FormatFromInternalFormat(0x1234)) << "unknown";
    EXPECT_TRUE(translate.FormatHasStencil(30));
    EXPECT_FALSE(translate.FormatHasStencil(31)) << "stencil alone is not a depth-stencil format";
    EXPECT_TRUE(translate.FormatIsFloat(19));
    EXPECT_TRUE(translate.FormatIsFloat(22));
    EXPECT_FALSE(translate.FormatIsFloat(26));
    EXPECT_TRUE(translate.FormatIsInteger(26));
}

TEST(GLTranslateGLES, ProcessWideTargetsKeepTheValuesOfTheFirstBuild)
{
    Device first;
    const GLTranslateGLES firstBuild = first.Build();
    // Taken from a build rather than written as literals, because an earlier test in the same
    // process may already have fixed these values.
    const GLenum draw = firstBuild.FramebufferTarget(0);
    const GLenum half = firstBuild.VertexComponentType(kChannelFormatFloat16);
    const GLenum label = firstBuild.ObjectLabelKind(kGLLabelBuffer);

    Device other;
    // The level and the two capabilities below differ from the first device, so tables filled
    // again by this build could give other values.
    other.level = 1;
    other.caps.gles.drawFramebufferTarget = GL_DRAW_FRAMEBUFFER;
    other.caps.gles.debugOutputKHR = true;
    const GLTranslateGLES otherBuild = other.Build();
    EXPECT_EQ(draw, otherBuild.FramebufferTarget(0));
    EXPECT_EQ(half, otherBuild.VertexComponentType(kChannelFormatFloat16));
    EXPECT_EQ(label, otherBuild.ObjectLabelKind(kGLLabelBuffer));
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER), otherBuild.ObjectLabelKind(kGLLabelFramebuffer));
    // Buffer targets are a member table, filled by each Build for its own object.
    EXPECT_EQ(GLenum(GL_ATOMIC_COUNTER_BUFFER), otherBuild.BufferTarget(kGLBufferAtomicCounter));
}

TEST(GLTranslateGLES, StateDescriptionsTranslateOnceWithTheirEquationFlags)
{
    struct Case
    {
        UInt8 colorOp, alphaOp, flags;
    };
    // The flags combine both equations: 3 and 4 are min or max and give 1, 21 and 35 are advanced
    // and give 2. The pair {4, 35} therefore gives 1 | 2 = 3, and {0, 4} shows that the alpha
    // equation counts on its own.
    const Case cases[] = {{0, 0, 0}, {3, 0, 1}, {0, 4, 1}, {21, 0, 2}, {4, 35, 3}};
    for (const Case& c : cases)
    {
        GfxBlendState state;
        // The factors stay the same in every case, which shows that the equations do not affect
        // their translation.
        state.srcBlend = 5;
        state.dstBlend = 10;
        state.blendOp = c.colorOp;
        state.blendOpAlpha = c.alphaOp;
        DeviceBlendStateGLES blend;
        TranslateBlendState(state, blend);
        EXPECT_EQ(c.flags, blend.equationFlags) << int(c.colorOp) << ' ' << int(c.alphaOp);
        EXPECT_EQ(GLenum(GL_SRC_ALPHA), blend.srcColor);
        EXPECT_EQ(GLenum(GL_ONE_MINUS_SRC_ALPHA), blend.dstColor);
    }
    GfxStencilState state;
    // Front and back are given different fields, so mixing up the two faces would show. The
    // GL_KEEP and back GL_ALWAYS expectations rest on the defaults of GfxStencilState, as those
    // fields are left unset.
    state.stencilFuncFront = 3;
    state.stencilPassOpFront = 2;
    state.stencilZFailOpBack = 6;
    DeviceStencilStateGLES stencil;
    TranslateStencilState(state, stencil);
    EXPECT_EQ(GLenum(GL_EQUAL), stencil.frontFunction);
    EXPECT_EQ(GLenum(GL_REPLACE), stencil.frontPass);
    EXPECT_EQ(GLenum(GL_KEEP), stencil.frontFail);
    EXPECT_EQ(GLenum(GL_ALWAYS), stencil.backFunction);
    EXPECT_EQ(GLenum(GL_INCR_WRAP), stencil.backDepthFail);
}
