/*
 * Runs the texture functions against a GL driver and checks three kinds of result: pixels read
 * back through a framebuffer, GL calls counted by GLCallCounter, and console text held by
 * LogCapture. A typical test makes a device, takes a new texture ID, gets its record with a GL
 * texture, uploads bytes and compares the returned byte count or the pixels. Expected errors are
 * registered with the log before the call that raises them. Several tests edit the global graphics
 * caps between MakeDevice and the upload, to imitate a device with fewer formats or smaller
 * limits. The sparse test swaps driver entry points for the stubs below, whose recordings live in
 * namespace-level vectors that it empties before use.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestDevice.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"
#include "Runtime/Textures/CompressedTextureDecoding.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace TexturesGLESTestsDetail
{
typedef std::vector<UInt8> Bytes;

// Adds the two helpers the tests share: one reads a level back from the driver, the other makes
// repeatable input bytes.
class TexturesOnDriver : public GLESDeviceTest
{
protected:
    // The RGBA bytes of a level (of a cube face when face >= 0), read through a framebuffer.
    Bytes ReadTexture(GLuint texture, int level, int width, int height, int face = -1)
    {
        // OpenGL ES has no glGetTexImage, so the level is attached to a temporary framebuffer and
        // read with glReadPixels. The caller passes the size of the part to read, which may be
        // smaller than the level: the cube test reads just the first 16 texels of a 256-wide face.
        GLWrapperGLES& gl = *m_Wrapper;
        GLuint framebuffer = gl.CreateFramebuffer();
        gl.BindFramebuffer(0, framebuffer);
        // The six cube face targets are consecutive GL constants starting at positive X, so face 2
        // is positive Y and face 5 is negative Z.
        const GLenum target = face >= 0 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GLenum(GL_TEXTURE_2D);
        gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, level);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gl.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
        // Four bytes per pixel keep each row a multiple of 4, so GL's default pack alignment adds
        // no padding and the buffer is exactly full. A texture without alpha reads back with alpha
        // 255.
        Bytes pixels(size_t(width) * size_t(height) * 4);
        gl.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.DeleteFramebuffer(framebuffer, 0);
        return pixels;
    }

    Bytes RandomBytes(size_t count, unsigned seed)
    {
        // The generator's output for a seed is fixed by the C++ standard, so a failure repeats
        // with the same bytes. Varied bytes also reveal a level or face taken from the wrong
        // offset, which a constant fill would hide.
        std::mt19937 random(seed);
        Bytes bytes(count);
        for (UInt8& byte : bytes)
            byte = UInt8(random());
        return bytes;
    }
};

// Arguments the last sub-image upload received.
struct SubImageCall
{
    // The same struct holds page commitments, where a negative level marks a release.
    GLint level, x, y;
    GLsizei width, height;
};
// Lives as long as the process, so a test must clear it before counting entries.
std::vector<SubImageCall> s_SubImages;
PFNGLTEXSUBIMAGE2DPROC s_RealTexSubImage2D = nullptr;
// Notes the rectangle and then passes the call on, so the driver still receives the upload. The
// real entry point must be stored before this one is installed, or the call would go through a
// null pointer.
void GL_APIENTRY RecordTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                     GLenum format, GLenum type, const void* pixels)
{
    s_SubImages.push_back(SubImageCall{level, x, y, width, height});
    s_RealTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

// A driver that tiles sparse textures in pages of 256 x 256 with two sparse levels.
std::vector<SubImageCall> s_Commits;
// Answers whatever is asked with 256, so page width and page height come out alike. It writes a
// single value and ignores the count.
void GL_APIENTRY PageSize256(GLenum, GLenum, GLenum, GLsizei, GLint* value)
{
    *value = 256;
}
PFNGLGETTEXPARAMETERIVPROC s_RealGetTexParameteriv = nullptr;
// Changes the answer to one query and forwards the rest to the driver, so ordinary texture
// parameters keep their true values.
void GL_APIENTRY TwoSparseLevels(GLenum target, GLenum name, GLint* value)
{
    if (name == GL_NUM_SPARSE_LEVELS_ARB)
        *value = 2;
    else
        s_RealGetTexParameteriv(target, name, value);
}
// Records without calling the driver. A release is stored as -1 - level, so releasing level 0
// gives -1 and releasing level 1 gives -2; plain negation could not tell a release of level 0 from
// a commit of it.
void GL_APIENTRY RecordCommitment(GLenum, GLint level, GLint x, GLint y, GLint, GLsizei width, GLsizei height, GLsizei,
                                  GLboolean commit)
{
    s_Commits.push_back(SubImageCall{commit ? level : -1 - level, x, y, width, height});
}
// Swallows each glTexParameteri call while installed, so no parameter set that way reaches the
// texture in that time.
void GL_APIENTRY IgnoreTexParameteri(GLenum, GLenum, GLint) {}
} // namespace TexturesGLESTestsDetail
using TexturesGLESTestsDetail::Bytes;
using TexturesGLESTestsDetail::TexturesOnDriver;

// Checks the choice of upload format by itself, without uploading anything: each case adjusts the
// caps and asks UploadFormatFor.
TEST_F(TexturesOnDriver, EachStoredFormatIsUploadedAsTheFormatTheDeviceTakes)
{
    MakeDevice();
    GraphicsCaps& caps = GetGraphicsCaps();
    // A full copy, because the cases write into the global caps and one case's change must not
    // decide the next one's answer.
    const GraphicsCaps saved = caps;
    struct Case
    {
        TextureFormat format;
        std::function<void(GraphicsCaps&)> device;
        TextureFormat expected;
    };
    // Where a format has several rows, they walk through its fallbacks. ARGBFloat stays as it is
    // when entry 6 is set, becomes RGBAFloat with the driver's own caps, and drops to RGBA32 once
    // entry 20 is cleared. Alpha8 is widened to RGBA32 only in the row that sets both desktop GL
    // and BGRA support.
    const Case cases[] = {
        {kTexFormatDXT5, [](GraphicsCaps& c) { c.supportsTextureFormat[kTexFormatDXT5] = false; }, kTexFormatRGBA32},
        {kTexFormatDXT5, [](GraphicsCaps& c) { c.supportsTextureFormat[kTexFormatDXT5] = true; }, kTexFormatDXT5},
        {kTexFormatPVRTC_RGB4, [](GraphicsCaps&) {}, kTexFormatRGBA32}, // no PVRTC on this driver
        {kTexFormatETC2_RGBA8, [](GraphicsCaps&) {}, kTexFormatETC2_RGBA8},
        {kTexFormatAlpha8, [](GraphicsCaps& c) { c.gles.isDesktopGL = true, c.gles.bgraSupport = 1; },
         kTexFormatRGBA32},
        {kTexFormatAlpha8, [](GraphicsCaps&) {}, kTexFormatAlpha8},
        {kTexFormatARGB4444, [](GraphicsCaps&) {}, kTexFormatRGBA4444},
        {kTexFormatARGB32, [](GraphicsCaps&) {}, kTexFormatRGBA32},
        {kTexFormatARGBFloat, [](GraphicsCaps& c) { c.supportsTextureFormat[6] = true; }, kTexFormatARGBFloat},
        {kTexFormatARGBFloat, [](GraphicsCaps&) {}, kTexFormatRGBAFloat},
        {kTexFormatARGBFloat, [](GraphicsCaps& c) { c.supportsTextureFormat[20] = false; }, kTexFormatRGBA32},
        {kTexFormatBGR24, [](GraphicsCaps&) {}, kTexFormatRGB24},
        {kTexFormatBGRA32, [](GraphicsCaps&) {}, kTexFormatBGRA32},
        {kTexFormatBGRA32, [](GraphicsCaps& c) { c.supportsTextureFormat[14] = false; }, kTexFormatRGBA32},
        {kTexFormatRGB24, [](GraphicsCaps&) {}, kTexFormatRGB24},
        {kTexFormatRGB565, [](GraphicsCaps&) {}, kTexFormatRGB565},
    };
    for (const Case& c : cases)
    {
        caps = saved;
        c.device(caps);
        EXPECT_EQ(c.expected, UploadFormatFor(c.format)) << "format " << c.format;
    }
}

// Covers both outcomes of the CPU path. With ETC2 the pixels must equal what the decoder gives for
// the same bytes; with DXT5, which has no decoder here, they must be the placeholder and a second
// warning must follow the first.
TEST_F(TexturesOnDriver, CompressedLevelsTheDeviceCannotSampleAreDecodedOrReplacedByThePlaceholder)
{
    GLESTestDevice& device = MakeDevice();
    GLWrapperGLES& gl = device.GL();
    struct Case
    {
        TextureFormat format;
        const char* warning;
        bool decodable;
    };
    const Case cases[] = {
        {kTexFormatDXT5, "WARNING: DXT texture format is not supported, decompressing texture\n", false},
        {kTexFormatETC2_RGB, "WARNING: ETC2 texture format is not supported, decompressing texture\n", true},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().supportsTextureFormat[c.format] = false;
        // Sized by the compressed format: an 8 x 8 level is four 4 x 4 blocks, which is 64 bytes
        // for DXT5 and 32 for ETC2_RGB.
        const Bytes data = RandomBytes(ComputeImageByteSize(8, 8, c.format), unsigned(c.format));
        // A new texture for each case, since storage made with glTexStorage2D is immutable and
        // cannot be allocated again.
        const TextureRecordGLES* record = GetOrCreateTextureGLES(device.NewTextureID(), 2);
        LogCapture log;
        const size_t uploaded = UploadTextureGLES(device.State(), record->texture, 2, c.format, data.data(),
                                                  data.size(), 0, 8, 8, 1, 1, 0, 0);
        // The count is in the uploaded format, so both cases give 256 bytes although their inputs
        // differ in size. The placeholder counts as uploaded too.
        EXPECT_EQ(8u * 8u * 4u, uploaded) << "uploaded as RGBA32";
        Bytes expected(8 * 8 * 4);
        if (c.decodable)
        {
            // ASSERT rather than EXPECT: if the decoder failed here there would be nothing valid
            // to compare the texture with.
            ASSERT_TRUE(DecompressNativeTextureFormat(c.format, 8, 8, data.data(), data.size(), 8, 8, expected.data()));
            EXPECT_EQ(c.warning, log.ConsoleText());
        }
        else
        {
            // Repeats the four placeholder bytes over all 64 texels.
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = kUndecodableTexturePlaceholder[i % 4];
            EXPECT_EQ(std::string(c.warning) +
                          "WARNING: Compressed texture format (12) could not be decompressed, uploading a placeholder "
                          "colour instead\n",
                      log.ConsoleText());
        }
        EXPECT_EQ(expected, ReadTexture(record->texture, 0, 8, 8)) << "format " << c.format;
        (void)gl;
    }
}

// Follows the layout of cube data: face i starts at i x faceStride and holds its own full mip
// chain. For 256 x 256 RGBA32 with 9 levels, a chain is 87381 texels or 349524 bytes.
TEST_F(TexturesOnDriver, ACubeOf256With9LevelsUploads6FacesOf9LevelsDownTo1x1)
{
    GLESTestDevice& device = MakeDevice();
    const size_t faceBytes = SumMipChainBytes(256, 256, kTexFormatRGBA32, 9);
    const Bytes data = RandomBytes(faceBytes * 6, 3);
    const TextureRecordGLES* record = GetOrCreateTextureGLES(device.NewTextureID(), 4);
    size_t uploaded = 0;
    {
        GLCallCounter calls(device.GL().gl);
        uploaded = UploadTextureGLES(device.State(), record->texture, 4, kTexFormatRGBA32, data.data(), data.size(),
                                     faceBytes, 256, 256, 1, 9, 0, 0);
        // Six faces of nine levels make 54 uploads, while a single glTexStorage2D call allocates
        // storage for all of them.
        EXPECT_EQ(54, calls.Count(kGLSlot_glTexSubImage2D));
        EXPECT_EQ(1, calls.Count(kGLSlot_glTexStorage2D));
    }
    EXPECT_EQ(faceBytes * 6, uploaded);
    // The last four bytes of the data are the 1 x 1 level 8 of face 5, so this texel is right only
    // if every earlier level and face was stepped over by the right amount.
    const UInt8* lastOfFace5 = data.data() + faceBytes * 6 - 4;
    EXPECT_EQ(Bytes(lastOfFace5, lastOfFace5 + 4), ReadTexture(record->texture, 8, 1, 1, 5));
    // Two strides in lies level 0 of face 2; its first 16 texels are compared with a 16 x 1 read.
    const UInt8* firstOfFace2 = data.data() + faceBytes * 2;
    EXPECT_EQ(Bytes(firstOfFace2, firstOfFace2 + 16 * 4), Bytes(ReadTexture(record->texture, 0, 16, 1, 2)));
}

// Compares the pixels after conversion, with texel values chosen so that swapped channels show up.
TEST_F(TexturesOnDriver, FormatsTheDeviceCannotTakeAreConvertedBeforeTheyAreSent)
{
    GLESTestDevice& device = MakeDevice();
    struct Case
    {
        TextureFormat format;
        Bytes texels;   // 2 x 1
        Bytes expected; // RGBA as read back
    };
    // ARGB4444 is a little-endian 16-bit value: bytes 0x34, 0xF2 form 0xF234, so A is F, R is 2, G
    // is 3 and B is 4. Widening repeats the nibble, giving 0x22, 0x33, 0x44 and 0xFF in RGBA
    // order.
    const Case cases[] = {
        // ARGB4444 is sent as RGBA4444: each nibble widened to a byte.
        {kTexFormatARGB4444, {0x34, 0xF2, 0x8F, 0x1A}, {0x22, 0x33, 0x44, 0xFF, 0xAA, 0x88, 0xFF, 0x11}},
        // BGR24 is sent as RGB24.
        {kTexFormatBGR24, {10, 20, 30, 40, 50, 60}, {30, 20, 10, 255, 60, 50, 40, 255}},
        {kTexFormatARGB32, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 1, 6, 7, 8, 5}},
    };
    for (const Case& c : cases)
    {
        const TextureRecordGLES* record = GetOrCreateTextureGLES(device.NewTextureID(), 2);
        UploadTextureGLES(device.State(), record->texture, 2, c.format, c.texels.data(), c.texels.size(), 0, 2, 1, 1, 1,
                          0, 0);
        EXPECT_EQ(c.expected, ReadTexture(record->texture, 0, 2, 1)) << "format " << c.format;
    }
}

// Level 0 takes 16 x 16 x 4 = 1024 of the 1034 bytes. The 10 left over cannot fill the 256 bytes
// of level 1, so the upload stops there, reports the shortage and returns only what it sent.
TEST_F(TexturesOnDriver, LevelsTheDataDoesNotHoldAreNotUploaded)
{
    GLESTestDevice& device = MakeDevice();
    const Bytes data = RandomBytes(16 * 16 * 4 + 10, 5);
    const TextureRecordGLES* record = GetOrCreateTextureGLES(device.NewTextureID(), 2);
    LogCapture log;
    log.ExpectError("Texture data of 1034 bytes is too short for a 16x16 texture of format 4 with 5 mip levels; the "
                    "levels it does not hold were not uploaded.");
    GLCallCounter calls(device.GL().gl);
    EXPECT_EQ(16u * 16u * 4u, UploadTextureGLES(device.State(), record->texture, 2, kTexFormatRGBA32, data.data(),
                                                data.size(), 0, 16, 16, 1, 5, 0, 0));
    EXPECT_EQ(1, calls.Count(kGLSlot_glTexSubImage2D));
}

// Two rules in one test: a bad format or size ends the call before any GL work, and a mip count
// beyond the full chain is cut to it.
TEST_F(TexturesOnDriver, UnknownFormatsAndImpossibleSizesAreRefusedAndChainsStopAt1x1)
{
    GLESTestDevice& device = MakeDevice();
    const TextureRecordGLES* record = GetOrCreateTextureGLES(device.NewTextureID(), 2);
    const Bytes data(64);
    struct Case
    {
        TextureFormat format;
        int width;
    };
    // One past the device's limit, the smallest width that must be refused whatever driver runs
    // the test.
    const int tooWide = GetGraphicsCaps().maxTextureSize + 1;
    for (const Case& c :
         {Case{0, 2}, Case{-3, 2}, Case{62, 2}, Case{1000, 2}, Case{21, 2}, Case{4, tooWide}, Case{4, 0}})
    {
        LogCapture log;
        log.ExpectError(FormatString("Cannot upload a texture of format %d and size %dx2.", c.format, c.width));
        // Counting starts after the GL texture was made, so a total of zero means the refused
        // upload did not even bind it.
        GLCallCounter calls(device.GL().gl);
        EXPECT_EQ(0u, UploadTextureGLES(device.State(), record->texture, 2, c.format, data.data(), data.size(), 0,
                                        c.width, 2, 1, 1, 0, 0));
        EXPECT_EQ(0, calls.Total());
    }
    // The Alpha8 chain of 8 x 8 is 64 + 16 + 4 + 1 = 85 bytes. Of the 40 levels asked for, only
    // the four from 8 x 8 down to 1 x 1 exist.
    const Bytes chain(64 + 16 + 4 + 1);
    GLCallCounter calls(device.GL().gl);
    EXPECT_EQ(chain.size(), UploadTextureGLES(device.State(), record->texture, 2, kTexFormatAlpha8, chain.data(),
                                              chain.size(), 0, 8, 8, 1, 40, 0, 0));
    EXPECT_EQ(4, calls.Count(kGLSlot_glTexSubImage2D));
}

// The first level of every face must fit in the data before storage is allocated. Otherwise a few
// bytes with a large announced size could make the driver reserve gigabytes.
TEST_F(TexturesOnDriver, SizesTheDataDoesNotHoldAreRefusedBeforeAnythingIsAllocated)
{
    GLESTestDevice& device = MakeDevice();
    struct Case
    {
        int dimension;
        TextureFormat format;
        int width, height, depth;
        size_t faceStride;
        size_t dataSize;
    };
    // Most rows are one byte short: 2 x 2 x 2 RGBA32 needs 32 bytes, 4 x 4 RGB24 needs 48, 8 x 8
    // ETC2_RGB needs 32 and the cube needs 96. The last row tests overflow: with a 64-bit size_t,
    // four strides are 2^64 - 4, so adding a 16-byte face wraps to 12, which would seem to fit in
    // 64 bytes.
    const Case cases[] = {
        {3, kTexFormatRGBA32, 1024, 1024, 1024, 0, 64}, // 4 GB announced by 64 bytes
        {3, kTexFormatARGB32, 1024, 1024, 1024, 0, 64}, // the same through a conversion
        {3, kTexFormatRGBA32, 2, 2, 2, 0, 31},
        {2, kTexFormatRGB24, 4, 4, 1, 0, 47},
        {2, kTexFormatETC2_RGB, 8, 8, 1, 0, 31},
        {4, kTexFormatRGBA32, 2, 2, 1, 16, 16 * 5 + 15}, // the sixth face is cut short
        {4, kTexFormatRGBA32, 2, 2, 1, ~size_t(0) / 4, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dimension " << c.dimension << ", format " << c.format << ", " << c.dataSize
                                        << " bytes");
        const TextureRecordGLES* record = GetOrCreateTextureGLES(device.NewTextureID(), c.dimension);
        LogCapture log;
        log.ExpectError(FormatString("Texture data of %zu bytes does not hold the first level of a %dx%dx%d texture "
                                     "of format %d; nothing was uploaded.",
                                     c.dataSize, c.width, c.height, c.depth, c.format));
        // Created after the record, so making the GL texture is not counted and zero calls proves
        // that nothing was allocated.
        GLCallCounter calls(device.GL().gl);
        const Bytes bytes(c.dataSize, 1);
        EXPECT_EQ(0u, UploadTextureGLES(device.State(), record->texture, c.dimension, c.format, bytes.data(),
                                        bytes.size(), c.faceStride, c.width, c.height, c.depth, 1, 0, 0));
        EXPECT_EQ(0, calls.Total());
    }
}

// Sets the two limits to different values so that using the wrong one changes a result: 4 x 4 x 12
// passes only under the volume limit, and a 2D 16 x 16 fails only under the 2D limit.
TEST_F(TexturesOnDriver, VolumeTexturesKeepToTheDevicesVolumeLimitOnEverySide)
{
    GLESTestDevice& device = MakeDevice();
    GraphicsCaps& caps = GetGraphicsCaps();
    // Has to come before the limit is overwritten below, which would hide a value the device never
    // filled in.
    ASSERT_GT(caps.max3DTextureSize, 0) << "read from the driver";
    caps.maxTextureSize = 8;
    caps.max3DTextureSize = 16;
    struct Case
    {
        int dimension, width, height, depth;
        bool uploads;
    };
    const Case cases[] = {
        {3, 4, 4, 12, true}, // deeper than the 2D limit, within the volume limit
        {3, 16, 16, 16, true}, {3, 32, 4, 4, false},
        {3, 4, 4, 17, false},  {2, 16, 16, 1, false}, // 2D keeps the 2D limit
        {2, 8, 8, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dimension << "D " << c.width << "x" << c.height << "x" << c.depth);
        // Holds exactly the announced texels, so a refusal can only come from the size limits and
        // not from short data.
        const Bytes texels(size_t(c.width) * size_t(c.height) * size_t(c.depth) * 4, 3);
        const TextureRecordGLES* record = GetOrCreateTextureGLES(device.NewTextureID(), c.dimension);
        LogCapture log;
        // The two kinds word the error differently: a volume's message includes the depth, a 2D
        // texture's does not.
        if (!c.uploads && c.dimension == 3)
            log.ExpectError(
                FormatString("Cannot upload a texture of format 4 and size %dx%dx%d.", c.width, c.height, c.depth));
        else if (!c.uploads)
            log.ExpectError(FormatString("Cannot upload a texture of format 4 and size %dx%d.", c.width, c.height));
        const size_t uploaded = UploadTextureGLES(device.State(), record->texture, c.dimension, kTexFormatRGBA32,
                                                  texels.data(), texels.size(), 0, c.width, c.height, c.depth, 1, 0, 0);
        EXPECT_EQ(c.uploads ? texels.size() : 0u, uploaded);
        // glGetError also clears the flag it returns, so an error is reported in the case that
        // caused it.
        EXPECT_EQ(GLenum(GL_NO_ERROR), device.GL().gl.glGetError());
    }
}

// Stored sizes follow the pixel count, but GL wants whole 4 x 4 blocks. A 6 x 6 ETC2_RGB image is
// stored in 18 bytes, yet covers 2 x 2 blocks of 8 bytes, so 32 bytes are sent.
TEST_F(TexturesOnDriver, BlockFormatsReachGLAsWholeBlocksAndVolumesOfThemAreDecoded)
{
    GLESTestDevice& device = MakeDevice();
    struct Case
    {
        int dimension;
        TextureFormat format;
        int width, height, depth;
        size_t uploaded; // in the format GL takes
    };
    const Case cases[] = {
        {2, kTexFormatETC2_RGB, 6, 6, 1, 32},   // 18 stored bytes, four blocks for GL
        {2, kTexFormatETC2_RGBA8, 8, 6, 1, 64}, // 48 stored bytes
        {2, kTexFormatEAC_R, 4, 4, 1, 8},
        {3, kTexFormatETC2_RGB, 4, 4, 2, 4 * 4 * 2 * 4}, // no compressed volumes in GL: RGBA32
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dimension << "D format " << c.format << " " << c.width << "x" << c.height);
        // Allocated at the stored size, not the block size, so the upload gets no spare bytes to
        // fill up the blocks from.
        const Bytes data = RandomBytes(ComputeImageByteSize(c.width, c.height, c.format) * size_t(c.depth), 9);
        const TextureRecordGLES* record = GetOrCreateTextureGLES(device.NewTextureID(), c.dimension);
        LogCapture log;
        EXPECT_EQ(c.uploaded, UploadTextureGLES(device.State(), record->texture, c.dimension, c.format, data.data(),
                                                data.size(), 0, c.width, c.height, c.depth, 1, 0, 0));
        EXPECT_EQ(GLenum(GL_NO_ERROR), device.GL().gl.glGetError());
    }
}

// Sub-image uploads go through the same conversion and decoding as whole levels, into a texture
// whose storage an earlier upload created.
TEST_F(TexturesOnDriver, ARegionIsConvertedOrDecodedLikeAWholeLevel)
{
    GLESTestDevice& device = MakeDevice();
    const TextureRecordGLES* record = GetOrCreateTextureGLES(device.NewTextureID(), 2);
    // All zero, alpha included, so the texels around the region show whether the update wrote
    // outside it.
    const Bytes black(4 * 4 * 4, 0);
    UploadTextureGLES(device.State(), record->texture, 2, kTexFormatRGBA32, black.data(), black.size(), 0, 4, 4, 1, 1,
                      0, 0);
    // Two ARGB texels for the 2 x 1 region at (1, 2): 255, 10, 20, 30 must arrive as 10, 20, 30,
    // 255.
    const Bytes argb = {255, 10, 20, 30, 128, 40, 50, 60};
    UploadTextureSubImageGLES(device.State(), record->texture, kTexFormatARGB32, argb.data(), argb.size(), 0, 1, 2, 2,
                              1, 0);
    const Bytes row2 = ReadTexture(record->texture, 0, 4, 4);
    const Bytes expectedRow2 = {0, 0, 0, 0, 10, 20, 30, 255, 40, 50, 60, 128, 0, 0, 0, 0};
    // Rows are 16 bytes, so row 2 is bytes 32 to 47. Its first and last texels must still be zero.
    EXPECT_EQ(expectedRow2, Bytes(row2.begin() + 2 * 16, row2.begin() + 3 * 16));

    // A compressed region the device cannot sample is decoded; without a decoder it becomes the
    // placeholder, never unwritten memory.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT1] = false;
    // One DXT1 block of 8 bytes covers the whole 4 x 4 level.
    const Bytes dxt(8, 0x55);
    LogCapture log;
    UploadTextureSubImageGLES(device.State(), record->texture, kTexFormatDXT1, dxt.data(), dxt.size(), 0, 0, 0, 4, 4,
                              0);
    EXPECT_EQ("WARNING: Compressed texture format (10) could not be decompressed, uploading a placeholder colour "
              "instead\n",
              log.ConsoleText());
    const Bytes all = ReadTexture(record->texture, 0, 4, 4);
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(kUndecodableTexturePlaceholder[i % 4], all[i]) << i;

    // A 2 x 1 RGBA32 region needs 8 bytes, so 7 is one too few.
    log.ExpectError("Texture data of 7 bytes is too short for a 2x1 region of format 4.");
    UploadTextureSubImageGLES(device.State(), record->texture, kTexFormatRGBA32, argb.data(), 7, 0, 0, 0, 2, 1, 0);
}

TEST_F(TexturesOnDriver, DeletingATextureResetsEveryDeviceUnitItWasBoundOn)
{
    GLESTestDevice& device = MakeDevice();
    DeviceStateGLES& state = device.State();
    GLWrapperGLES& gl = device.GL();
    const TextureID id = device.NewTextureID();
    const TextureRecordGLES* record = GetOrCreateTextureGLES(id, 2);
    // Copied now because the deletion below frees the record, after which the pointer must not be
    // used.
    const GLuint name = record->texture;
    BindTextureIDGLES(state, 0, id);
    BindTextureIDGLES(state, 3, id);
    DeleteTextureGLES(state, id);
    EXPECT_EQ(nullptr, FindTextureGLES(id));
    // A bind that matches the unit's record is skipped as a repeat, so a record still holding the
    // deleted name would stop a later texture with that name from being bound.
    EXPECT_EQ(kGLUnsetName, state.GetTextureUnit(0).texture);
    EXPECT_EQ(kGLUnsetName, state.GetTextureUnit(3).texture);
    EXPECT_EQ(0u, gl.GetBoundTexture(3));

    // A driver may give the next texture the same name: binding it must reach GL.
    const TextureID next = device.NewTextureID();
    TextureRecordGLES* again = GetOrCreateTextureRecordGLES(next);
    // Puts the old name into the new record by hand, so the reuse does not depend on how the
    // driver hands out names.
    again->texture = name;
    GLCallCounter calls(gl.gl);
    BindTextureIDGLES(state, 3, next);
    EXPECT_EQ(1, calls.Count(kGLSlot_glBindTexture));
}

// Binding is a lookup that never adds a record: an unknown ID unbinds the unit and remains
// unknown.
TEST_F(TexturesOnDriver, AnIDWithoutARecordBindsTexture0AndNoIDBelow1HasARecord)
{
    GLESTestDevice& device = MakeDevice();
    const TextureID id = device.NewTextureID();
    GLuint other = device.GL().CreateTexture(2, 3, 1, 4, 4, 1);
    // Unit 2 gets a texture first, so that reading 0 afterwards shows a real change and not the
    // unit's initial state.
    device.State().BindTexture(other, 2, 2, kSamplerNone);
    BindTextureIDGLES(device.State(), 2, id);
    EXPECT_EQ(0, device.GL().GetInteger(GL_TEXTURE_BINDING_2D));
    EXPECT_EQ(nullptr, FindTextureGLES(id));
    EXPECT_EQ(nullptr, GetOrCreateTextureRecordGLES(0));
    EXPECT_EQ(nullptr, GetOrCreateTextureRecordGLES(-1));
    EXPECT_EQ(nullptr, GetOrCreateTextureGLES(-2, 2));
    device.GL().DeleteTexture(other);
}

// Samplers are created on first use and then shared: two units asking for the same kind lead to
// one GL object.
TEST_F(TexturesOnDriver, BuiltInSamplersAreMadeOnceAndKind4BindsNone)
{
    GLESTestDevice& device = MakeDevice();
    DeviceStateGLES& state = device.State();
    GLWrapperGLES& gl = device.GL();
    GLCallCounter calls(gl.gl);
    state.BindTexture(0, 2, 1, kSamplerBilinearClamp);
    state.BindTexture(0, 2, 4, kSamplerBilinearClamp);
    EXPECT_EQ(1, calls.Created(GLCallCounter::kSampler));
    EXPECT_EQ(GLint(state.GetSampler(kSamplerBilinearClamp)), gl.GetInteger(GL_SAMPLER_BINDING));
    // Going back to no sampler has to send sampler 0 to GL, because a bound sampler object
    // overrides the texture's own parameters.
    state.BindTexture(0, 2, 4, kSamplerNone);
    EXPECT_EQ(0, gl.GetInteger(GL_SAMPLER_BINDING));
    calls.Reset();
    state.BindTexture(0, 2, 4, kSamplerNone);
    EXPECT_EQ(0, calls.Total()) << "the device record repeats";
    state.DeleteSamplers();
    EXPECT_EQ(0, calls.LiveObjects());
}

TEST_F(TexturesOnDriver, TextureParametersFollowFilterWrapAndComparison)
{
    GLESTestDevice& device = MakeDevice();
    GLWrapperGLES& gl = device.GL();
    GLuint texture = gl.CreateTexture(2, 3, 3, 4, 4, 1);
    gl.BindTexture(texture, 2);
    auto parameter = [&](GLenum name) {
        GLint value = 0;
        gl.gl.glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    };
    // The third argument is the wrap mode, 1 for clamp and 0 for repeat. The seventh controls
    // depth comparison: 0 turns it on, 1 turns it off and 2 leaves it alone. The calls below run
    // in an order that makes each change visible.
    gl.SetTextureParams(2, kGLFilterTrilinear, 1, 0, 0.0F, true, 0, 2);
    EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, parameter(GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GL_LINEAR, parameter(GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, parameter(GL_TEXTURE_WRAP_S));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, parameter(GL_TEXTURE_WRAP_R));
    EXPECT_EQ(GL_COMPARE_REF_TO_TEXTURE, parameter(GL_TEXTURE_COMPARE_MODE));
    EXPECT_EQ(GL_LEQUAL, parameter(GL_TEXTURE_COMPARE_FUNC));
    // Comparison is still on from the previous call, which is what lets the value 2 be told apart
    // from 1.
    gl.SetTextureParams(2, kGLFilterPoint, 0, 0, 0.0F, false, 2, 2);
    EXPECT_EQ(GL_NEAREST, parameter(GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GL_REPEAT, parameter(GL_TEXTURE_WRAP_T));
    EXPECT_EQ(GL_COMPARE_REF_TO_TEXTURE, parameter(GL_TEXTURE_COMPARE_MODE)) << "2 leaves comparison as it is";
    gl.SetTextureParams(2, kGLFilterPoint, 0, 0, 0.0F, false, 1, 2);
    EXPECT_EQ(GL_NONE, parameter(GL_TEXTURE_COMPARE_MODE));
    gl.DeleteTexture(texture);
}

// Replaces the sparse entry points with stubs so that the tile arithmetic can be checked on a
// driver without sparse support. Pages are 256 x 256 and levels 0 and 1 are sparse.
TEST_F(TexturesOnDriver, SparseTexturesNeedWholeTilesAndTileUploadsStopAtTheLevelsEdge)
{
    using namespace TexturesGLESTestsDetail;
    GLESTestDevice& device = MakeDevice();
    GLWrapperGLES& gl = device.GL();
    ScopedGLEntryPoint pageSize(gl.gl.glGetInternalformativ, PageSize256);
    // Saved before the stub goes in; read afterwards, it would be the stub itself, which would
    // then call itself without end.
    s_RealGetTexParameteriv = gl.gl.glGetTexParameteriv;
    ScopedGLEntryPoint levels(gl.gl.glGetTexParameteriv, TwoSparseLevels);
    ScopedGLEntryPoint commit(gl.gl.glTexPageCommitment, RecordCommitment);
    // This driver has no sparse textures: it would reject the parameter.
    ScopedGLEntryPoint sparseParameter(gl.gl.glTexParameteri, IgnoreTexParameteri);
    s_RealTexSubImage2D = gl.gl.glTexSubImage2D;
    ScopedGLEntryPoint subImage(gl.gl.glTexSubImage2D, RecordTexSubImage2D);
    s_Commits.clear();
    s_SubImages.clear();

    const TextureID uneven = device.NewTextureID();
    GfxSparseTileSize tile = {};
    {
        LogCapture log;
        log.ExpectError("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                        "256x256; trying to create texture of size 1000x1000");
        GLCallCounter calls(gl.gl);
        // 1000 lies between 3 x 256 = 768 and 4 x 256 = 1024, so it is not a whole number of tiles
        // and is refused before any storage is made.
        EXPECT_FALSE(CreateSparseTextureGLES(device.State(), tile, uneven, 1000, 1000, kTexFormatRGBA32, 10, 0));
        EXPECT_EQ(0, calls.Count(kGLSlot_glTexStorage2D));
    }
    EXPECT_EQ(1, tile.width);
    // False means there was no entry to remove, so the failed creation left nothing behind.
    EXPECT_FALSE(ForgetSparseTexture(uneven));

    const TextureID sparse = device.NewTextureID();
    ASSERT_TRUE(CreateSparseTextureGLES(device.State(), tile, sparse, 512, 512, kTexFormatRGBA32, 10, 0));
    EXPECT_EQ(256, tile.width);
    EXPECT_EQ(256, tile.height);
    // Of the ten levels, 512 and 256 are sparse. Level 2, at 128 x 128, is where the tail starts,
    // and it is committed during creation.
    ASSERT_EQ(1u, s_Commits.size()) << "the mip tail below the sparse levels, at once";
    EXPECT_EQ(2, s_Commits[0].level);
    EXPECT_EQ(128, s_Commits[0].width);

    const Bytes tileData(256 * 256 * 4, 9);
    UploadSparseTileGLES(device.State(), sparse, 1, 1, 0, tileData.data(), tileData.size());
    // Level 2 belongs to the tail that is already committed, so this uploads without a commitment.
    // That is why three commits are expected below and not four: the tail, the tile on level 0 and
    // the release.
    UploadSparseTileGLES(device.State(), sparse, 0, 0, 2, tileData.data(), tileData.size());
    UploadSparseTileGLES(device.State(), sparse, 1, 0, 1, nullptr, 0);
    ASSERT_EQ(3u, s_Commits.size());
    EXPECT_EQ(0, s_Commits[1].level);
    EXPECT_EQ(256, s_Commits[1].x);
    EXPECT_EQ(256, s_Commits[1].y);
    EXPECT_EQ(-1 - 1, s_Commits[2].level) << "no data releases the page";
    ASSERT_EQ(2u, s_SubImages.size());
    EXPECT_EQ(256, s_SubImages[0].width);
    EXPECT_EQ(2, s_SubImages[1].level);
    // The tile is cut to the level, 128 instead of 256, although the data passed in would fill a
    // full tile.
    EXPECT_EQ(128, s_SubImages[1].width) << "the level is smaller than a tile";
    EXPECT_EQ(128, s_SubImages[1].height);

    // True because an entry existed. From here on the ID is treated as an ordinary texture and
    // tile uploads for it are ignored.
    EXPECT_TRUE(ForgetSparseTexture(sparse));
    s_SubImages.clear();
    UploadSparseTileGLES(device.State(), sparse, 0, 0, 0, tileData.data(), tileData.size());
    EXPECT_TRUE(s_SubImages.empty()) << "no longer sparse";
}
