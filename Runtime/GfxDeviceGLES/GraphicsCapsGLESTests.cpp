/*
 * Checks the capability detection from two sides. One group runs it against a scripted driver,
 * where a test picks the strings, integers and extensions; the other starts the whole wrapper on a
 * live context and compares the record with what that driver answers. Both groups write the same
 * global record, so a reference taken after one detection shows the results of the next, and
 * several tests rely on that. What the detection prints is captured into a string, because the
 * driver names and the extension list are checked as text. Plain tests cover the functions that
 * need no driver.
 */
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/GfxDeviceGLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/FakeGLDriver.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace GraphicsCapsGLESTestsDetail
{
// Detection against a stand-in driver: strings, integers and extensions as the test sets them.
class GraphicsCapsGLESFake : public ::testing::Test
{
protected:
    // Takes the level by reference because detection may lower it; the caller reads the created
    // level back from its own variable.
    GraphicsCaps& DetectLevel(int& level)
    {
        // The record starts with the requested level. Detection writes the created one over it,
        // which the desktop test checks.
        GetGraphicsCaps().gles.apiLevel = level;
        gl.LoadEntryPoints(level);
        // Opened after the entry points are loaded, so the text holds what detection prints and
        // nothing earlier. It has to stay alive until the text is copied out below.
        LogCapture log;
        SetPrintGLExtensionList(m_PrintExtensions);
        DetectGLESCaps(gl, GetGraphicsCaps(), level);
        // The switch outlives this call. Init in the driver fixture does not set it and would
        // otherwise inherit the value from here.
        SetPrintGLExtensionList(false);
        console = log.ConsoleText();
        return GetGraphicsCaps();
    }
    // For tests that have no use for the created level: the parameter is a copy, so a lowered
    // level ends with the call.
    GraphicsCaps& Detect(int level) { return DetectLevel(level); }
    bool m_PrintExtensions = false;

    ScopedGraphicsCaps saved;
    // Declared before the wrapper, so it is built first and destroyed last; the wrapper is gone
    // before the driver it was loaded with.
    FakeGLDriver driver;
    GLWrapperGLES gl;
    std::string console;
};

// Asks GL directly instead of going through the wrapper's extension test, so the names still come
// back when the command line makes that test answer no. The indexed query needs a context of ES
// 3.0 or later.
std::vector<std::string> DriverExtensions(GLWrapperGLES& gl)
{
    std::vector<std::string> names;
    // Starts at 0 because a failing GL query leaves its output untouched; the result is then an
    // empty list.
    GLint count = 0;
    gl.gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        names.emplace_back(reinterpret_cast<const char*>(gl.gl.glGetStringi(GL_EXTENSIONS, GLuint(i))));
    return names;
}
} // namespace GraphicsCapsGLESTestsDetail
using GraphicsCapsGLESTestsDetail::GraphicsCapsGLESFake;

TEST(GraphicsCapsGLES, VersionStringsGiveTheESNumberTheDriverTextAndTheAPIText)
{
    struct Case
    {
        const char* version;
        int es;
        const char* driver;
        const char* api;
    };
    // In the third row the runs of blanks between the leading words are skipped, while the double
    // blank inside the driver text survives and the API text stays exactly as given. The "4.1
    // NVIDIA 340.1" row shows that text after the number counts as driver text only behind an
    // "OpenGL ES" prefix.
    const Case cases[] = {
        {"OpenGL ES 2.0 Vendor Build 1.2", 2, "Vendor Build 1.2", "OpenGL ES 2.0 Vendor Build 1.2"},
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, "Mesa 22.3.6", "OpenGL ES 3.2 Mesa 22.3.6"},
        {"OpenGL  ES   3.1   driver  with blanks", 3, "driver  with blanks", "OpenGL  ES   3.1   driver  with blanks"},
        {"OpenGL ES 3.0", 3, "n/a", "OpenGL ES 3.0"},
        {"4.1 NVIDIA 340.1", 0, "n/a", "OpenGL 4.1 NVIDIA 340.1"},
        {"OpenGL 4.5 core", 0, "n/a", "OpenGL 4.5 core"},
        {"", 0, "n/a", "OpenGL "},
    };
    for (const Case& c : cases)
    {
        const GLVersionStringParts parts = ParseGLVersionString(c.version);
        EXPECT_EQ(c.es, parts.glesVersionNumber) << c.version;
        EXPECT_EQ(c.driver, parts.driverVersion) << c.version;
        EXPECT_EQ(c.api, parts.apiVersion) << c.version;
    }
}

TEST(GraphicsCapsGLES, VideoMemoryIsAQuarterOfThePhysicalMemoryRoundedUpToAPowerOfTwo)
{
    EXPECT_EQ(128, VideoMemoryForPhysicalMemory(512));
    // 600 goes up to 1024, and a quarter of that is 256. Rounding to the nearest power would give
    // 512 and so 128. 1024 is already a power of two and stays, which leads to the same 256.
    EXPECT_EQ(256, VideoMemoryForPhysicalMemory(600));
    EXPECT_EQ(256, VideoMemoryForPhysicalMemory(1024));
    EXPECT_EQ(0, VideoMemoryForPhysicalMemory(0));
}

TEST_F(GraphicsCapsGLESFake, DesktopLevelsAreLoweredToWhatTheContextOffers)
{
    struct Case
    {
        int requested, major, minor, created;
    };
    // A 3.3 context offers level 7, so a request for 9 comes down to 7; 4.1 offers 9, so 12
    // becomes 9. A request below the offer is not raised: 6 on a 4.5 context stays 6. Versions off
    // the usual path are covered too: 3.1 ends at the lowest desktop level, 6, and 5.0 still
    // grants 8.
    const Case cases[] = {{9, 3, 3, 7}, {12, 4, 1, 9}, {6, 4, 5, 6}, {13, 3, 1, 6}, {8, 5, 0, 8}};
    for (const Case& c : cases)
    {
        driver.integers[GL_MAJOR_VERSION] = c.major;
        driver.integers[GL_MINOR_VERSION] = c.minor;
        int level = c.requested;
        DetectLevel(level);
        EXPECT_EQ(c.created, level) << c.requested << " on " << c.major << '.' << c.minor;
        // The created level is handed out twice, through the reference and in the record, and the
        // two must agree.
        EXPECT_EQ(c.created, GetGraphicsCaps().gles.apiLevel);
    }
}

TEST_F(GraphicsCapsGLESFake, AnES20ContextIsNeverAskedForItsVersionNumbers)
{
    // A marker value: if detection asked for it, 9 would turn up as the major version.
    // GL_MAJOR_VERSION is not a valid query before ES 3.0, so at level 1 the 2.0 has to follow
    // from the level itself.
    driver.integers[GL_MAJOR_VERSION] = 9;
    const GraphicsCaps& caps = Detect(1);
    EXPECT_EQ(2, caps.gles.glMajorVersion);
    EXPECT_EQ(0, caps.gles.glMinorVersion);
    EXPECT_EQ(30, caps.shaderLevel);
    EXPECT_TRUE(caps.isES2);
    EXPECT_EQ(1, caps.gles.rendererTagCount);
    EXPECT_STREQ("gles ", caps.gles.rendererTags[0]);
}

TEST_F(GraphicsCapsGLESFake, RendererFamiliesSetTheirFlagsAndEveryDeviceCountsAsPowerVR)
{
    driver.renderer = "Adreno (TM) 330";
    GraphicsCaps& caps = Detect(1);
    EXPECT_TRUE(caps.gles.isAdreno);
    EXPECT_TRUE(caps.gles.adrenoQuirk);
    // At level 1 this depends on the renderer name: on here, off for the PowerVR name further
    // down.
    EXPECT_TRUE(caps.gles.highpFragmentDefault);
    EXPECT_TRUE(caps.gles.isPowerVR);
    EXPECT_TRUE(caps.gles.tiledGpuQuirk);

    driver.renderer = "PowerVR SGX 543";
    // The second detection writes into the record that caps already refers to, so it must also
    // clear what the first one set; isAdreno was true a moment ago.
    Detect(1);
    EXPECT_TRUE(caps.gles.isPowerVR);
    EXPECT_FALSE(caps.gles.isAdreno);
    EXPECT_FALSE(caps.gles.highpFragmentDefault);

    driver.renderer = "Mali-T760";
    // Renderer and vendor are matched separately, so this mixed pair sets the flags of both
    // families in one run.
    driver.vendor = "NVIDIA Corporation";
    Detect(2);
    EXPECT_TRUE(caps.gles.isMali);
    EXPECT_TRUE(caps.gles.maliQuirk);
    EXPECT_TRUE(caps.gles.isNvidia);
    EXPECT_TRUE(caps.gles.useUniformBuffers);
    EXPECT_TRUE(caps.gles.highpFragmentDefault) << "ES 3 levels always";
}

TEST_F(GraphicsCapsGLESFake, LimitsAreCappedWhateverTheDriverReports)
{
    // Nearly every value lies above its cap: 64 attributes come down to 11, 192 texture units to
    // 32, 96 uniform buffer bindings to 64, 40 storage bindings to 24, 16 atomic counter bindings
    // to 8 and 12 attachments to 8. The 8 samples pass unchanged.
    driver.integers = {{GL_MAX_VERTEX_ATTRIBS, 64},
                       {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 192},
                       {GL_MAX_UNIFORM_BUFFER_BINDINGS, 96},
                       {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 40},
                       {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 16},
                       {GL_MAX_COLOR_ATTACHMENTS, 12},
                       {GL_MAX_SAMPLES, 8},
                       {GL_MAX_VERTEX_UNIFORM_VECTORS, 256}};
    const GraphicsCaps& caps = Detect(3);
    EXPECT_EQ(11, caps.gles.maxVertexAttribs);
    EXPECT_EQ(32, caps.maxTextureUnits);
    EXPECT_EQ(32, caps.maxTextureImageUnits);
    EXPECT_EQ(32, caps.maxTextureCoords);
    EXPECT_EQ(64, caps.gles.maxUniformBufferBindings);
    EXPECT_EQ(24, caps.gles.maxShaderStorageBufferBindings);
    EXPECT_EQ(8, caps.gles.maxAtomicCounterBufferBindings);
    EXPECT_EQ(8, caps.maxRenderTargets);
    EXPECT_EQ(8, caps.gles.maxSamples);

    // Assigning a new map drops all the limits scripted above. An attachment count of 0 must still
    // leave one render target, and 256 uniform vectors of four components each make 1024
    // components.
    driver.integers = {{GL_MAX_COLOR_ATTACHMENTS, 0}, {GL_MAX_VERTEX_UNIFORM_VECTORS, 256}};
    Detect(1);
    EXPECT_EQ(1, caps.maxRenderTargets) << "no draw buffers at ES 2.0 without the extensions";
    EXPECT_EQ(1024, caps.gles.maxVertexUniformComponents);
}

TEST_F(GraphicsCapsGLESFake, AMultisampleQueryAnsweringZeroSwitchesMultisamplingOff)
{
    driver.integers[GL_MAX_SAMPLES] = 0;
    const GraphicsCaps& caps = Detect(2);
    EXPECT_FALSE(caps.hasMSAARenderBuffers);
    EXPECT_FALSE(caps.hasMultisampledRenderToTexture);
    // The maximum ends at 1, not 0, so it can serve as the upper bound of a clamp without yielding
    // a surface of zero samples.
    EXPECT_EQ(1, caps.gles.maxSamples);
}

TEST_F(GraphicsCapsGLESFake, A565BackBufferRendersIntoFormat4OnEveryLevelButDesktop)
{
    // The major version is there for the last detection, at level 6, where a desktop context is
    // asked for its version. The colour bits stay the same for all four runs, so the level alone
    // makes the difference.
    driver.integers = {{GL_RED_BITS, 5}, {GL_GREEN_BITS, 6}, {GL_BLUE_BITS, 5}, {GL_MAJOR_VERSION, 4}};
    for (int level : {1, 2, 4})
        EXPECT_EQ(4, Detect(level).gles.defaultRenderTextureFormat) << level;
    EXPECT_EQ(0, Detect(6).gles.defaultRenderTextureFormat);
}

TEST_F(GraphicsCapsGLESFake, AnEmptyExtensionListIsReportedAndCountsAsNoExtension)
{
    m_PrintExtensions = true;
    // No extension has been scripted yet, so this run has to report the failure and still finish.
    Detect(2);
    EXPECT_NE(std::string::npos, console.find("glGetString(GL_EXTENSIONS) - failure")) << console;
    driver.extensions = {"GL_EXT_texture_sRGB_decode"};
    Detect(2);
    // The captured text is replaced on each detection, so the message of the first run cannot show
    // up here.
    EXPECT_EQ(std::string::npos, console.find("failure")) << console;
    // The line break right behind the name shows that the list ends without a trailing blank.
    EXPECT_NE(std::string::npos, console.find("GL_EXT_texture_sRGB_decode\n")) << console;
}

TEST_F(GraphicsCapsGLESFake, ExtensionsAreCountedUnlessTheListIsAskedFor)
{
    driver.extensions = {"GL_EXT_texture_sRGB_decode", "GL_OES_rgb8_rgba8"};
    Detect(2);
    const size_t count = console.find("Extensions: ");
    ASSERT_NE(std::string::npos, count) << console;
    // "Extensions: " is 12 characters long, so the search starts right behind it. The first
    // character that is not a digit must be the blank that opens the hint, which leaves room for
    // nothing but digits in between.
    EXPECT_EQ(console.find(" (-verbose lists them)\n"), console.find_first_not_of("0123456789", count + 12)) << console;
    EXPECT_EQ(std::string::npos, console.find("GL_OES_rgb8_rgba8")) << console;
}

TEST_F(GraphicsCapsGLESFake, ALongExtensionListIsPrintedInLinesOfWholeNames)
{
    m_PrintExtensions = true;
    // The names are 28 to 30 characters long, close to 6000 in total, so they cannot fit into one
    // line of 1023 characters.
    for (int i = 0; i < 200; ++i)
        driver.extensions.push_back("GL_VENDOR_extension_number_" + std::to_string(i));
    Detect(2);
    // The blank at the end of the pattern also shows that names on one line are separated by
    // blanks.
    const size_t start = console.find("GL_VENDOR_extension_number_0 ");
    ASSERT_NE(std::string::npos, start);
    size_t lines = 0;
    // Walks from the first name to the end of the console, one line per round. Each line must pass
    // the checks, so the test also requires that detection prints nothing after the list.
    for (size_t begin = start; begin < console.size();)
    {
        const size_t end = console.find('\n', begin);
        ASSERT_NE(std::string::npos, end);
        const std::string line = console.substr(begin, end - begin);
        EXPECT_LE(line.size(), 1023u);
        // Position 0 means that the line begins with a whole name. A name cut at the line limit
        // would leave its tail at the start of the next line.
        EXPECT_EQ(0u, line.find("GL_VENDOR_extension_number_")) << line;
        ++lines;
        begin = end + 1;
    }
    EXPECT_GT(lines, 1u);
}

// Runs detection through the wrapper's own Init on a real context and keeps the wrapper, so that a
// test can put the same questions to the driver and compare the answers with the record.
class GraphicsCapsGLESOnDriver : public GLESContextTest
{
protected:
    // Initialises a wrapper at the level and keeps what the detection printed.
    GraphicsCaps& Init(int level)
    {
        LogCapture log;
        // Each call replaces the wrapper, which lets a test start at several levels in turn. A
        // reference to the previous *m_Wrapper is dead afterwards, while references to the
        // graphics record stay valid and show the new values.
        m_Wrapper = std::make_unique<GLWrapperGLES>();
        m_ApiLevel = level;
        // Passed as a variable because Init may change the level; tests read the outcome from
        // m_ApiLevel.
        m_Wrapper->Init(m_ApiLevel);
        console = log.ConsoleText();
        return GetGraphicsCaps();
    }

    std::string console;
};

TEST_F(GraphicsCapsGLESOnDriver, TheDriverIsNamedOnTheConsoleAndTheVersionsComeFromTheContext)
{
    // Switched on just for this Init, since the check for GL_KHR_debug needs the names and not
    // their number.
    SetPrintGLExtensionList(true);
    const GraphicsCaps& caps = Init(4);
    SetPrintGLExtensionList(false);
    GLWrapperGLES& gl = *m_Wrapper;
    EXPECT_NE(std::string::npos, caps.rendererString.find("llvmpipe")) << caps.rendererString;
    // Position 0 requires these lines to be the first output, in this order and with nothing
    // between them.
    EXPECT_EQ(0u, console.find("Renderer: " + caps.rendererString + "\nVendor:   " + caps.vendorString +
                               "\nVersion:  OpenGL ES 3.2 Mesa "))
        << console;
    EXPECT_NE(std::string::npos, console.find("\nGLES:     3\n")) << console;
    EXPECT_NE(std::string::npos, console.find("GL_KHR_debug")) << "the extension list follows";

    // Splitting the version string loses nothing: the prefix and the driver text put together give
    // the whole string again.
    EXPECT_EQ(caps.versionString, "OpenGL ES 3.2 " + caps.driverVersionString);
    EXPECT_EQ(0u, caps.driverVersionString.find("Mesa "));
    EXPECT_EQ(caps.versionString, caps.apiVersionString);
    EXPECT_EQ(3, caps.gles.glesVersionNumber);
    EXPECT_EQ(gl.GetInteger(GL_MAJOR_VERSION), caps.gles.glMajorVersion);
    EXPECT_EQ(gl.GetInteger(GL_MINOR_VERSION), caps.gles.glMinorVersion);
    EXPECT_EQ(3, caps.gles.glMajorVersion);
    EXPECT_EQ(2, caps.gles.glMinorVersion);
    EXPECT_EQ(4, m_ApiLevel);
    EXPECT_EQ(50, caps.shaderLevel);
    EXPECT_TRUE(caps.hasComputeShaders);
    EXPECT_EQ(std::string(), CheckGraphicsRequirements(caps, kGfxRendererOpenGLES3x));
    // Compares addresses: the accessor must hand out the section inside the global record, not a
    // copy that could go stale.
    EXPECT_EQ(&caps.gles, GetGraphicsCapsGLES());
}

TEST_F(GraphicsCapsGLESOnDriver, LimitsAreTheDriversCappedAtTheEnginesMaxima)
{
    const GraphicsCaps& caps = Init(4);
    GLWrapperGLES& gl = *m_Wrapper;
    EXPECT_EQ(std::min(gl.GetInteger(GL_MAX_VERTEX_ATTRIBS), 11), caps.gles.maxVertexAttribs);
    EXPECT_EQ(std::min(gl.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32), caps.maxTextureUnits);
    EXPECT_EQ(std::min(gl.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64), caps.gles.maxUniformBufferBindings);
    EXPECT_EQ(std::min(gl.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24),
              caps.gles.maxShaderStorageBufferBindings);
    EXPECT_EQ(std::min(gl.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8),
              caps.gles.maxAtomicCounterBufferBindings);
    // This limit is also held from below, since at least one render target must remain whatever
    // the driver answers.
    EXPECT_EQ(std::clamp(gl.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 8), caps.maxRenderTargets);
    EXPECT_EQ(gl.GetInteger(GL_MAX_TEXTURE_SIZE), caps.maxTextureSize);
    EXPECT_EQ(gl.GetInteger(GL_MAX_RENDERBUFFER_SIZE), caps.maxRenderBufferSize);
    EXPECT_EQ(gl.GetInteger(GL_MAX_SAMPLES), caps.gles.maxSamples);
    // The driver reports more than the engine uses: the caps are what hold here.
    EXPECT_EQ(11, caps.gles.maxVertexAttribs);
    EXPECT_EQ(32, caps.maxTextureUnits);
}

TEST_F(GraphicsCapsGLESOnDriver, NoExtensionsMakesEveryExtensionTestFalse)
{
    // Has to be in place before Init, and lasts to the end of the test, so it covers the second
    // Init at level 1 as well.
    ScopedCommandLine line({"-no-extensions"});
    const GraphicsCaps& caps = Init(4);
    GLWrapperGLES& gl = *m_Wrapper;
    const std::vector<std::string> extensions = GraphicsCapsGLESTestsDetail::DriverExtensions(gl);
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_GT(extensions.size(), 50u);
    for (const std::string& name : extensions)
        EXPECT_FALSE(gl.HasExtension(name.c_str())) << name;
    EXPECT_FALSE(caps.gles.hasDebugLabels);
    EXPECT_FALSE(caps.gles.hasSRGBDecode);
    EXPECT_FALSE(caps.hasAnisotropicFilter);
    EXPECT_FALSE(caps.hasS3TC);
    EXPECT_FALSE(caps.supportsTextureFormat[10]);
    EXPECT_FALSE(caps.gles.hasGeometryShaders);
    EXPECT_FALSE(caps.supportsTextureFormat[48]) << "ASTC is an extension";
    EXPECT_TRUE(caps.hasComputeShaders) << "the level guarantees it";
    EXPECT_TRUE(caps.supportsTextureFormat[45]) << "ETC2 comes with ES 3";

    // At ES 2.0 even the basics are extensions.
    Init(1);
    EXPECT_FALSE(caps.has3DTextures);
    EXPECT_FALSE(caps.hasDepthTextures);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[1]);
    // 1 stands for limited support; full support is 2, the value the clamped test expects at level
    // 2.
    EXPECT_EQ(1, caps.npotSupport);
    EXPECT_EQ(1, caps.npotSupportCopy);
    EXPECT_FALSE(caps.hasInstancing);
}

TEST_F(GraphicsCapsGLESOnDriver, ForceClampedAtLevel2KeepsOnlyWhatTheLevelGuarantees)
{
    struct Feature
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. The record is
        // handed in at the call, so one table serves the runs with and without the switch.
        bool (*read)(const GraphicsCaps&);
    };
    // Present on this driver through extensions only.
    const Feature extensionOnly[] = {
        {"draw base vertex", [](const GraphicsCaps& c) { return c.gles.hasDrawBaseVertex; }},
        {"sRGB decode", [](const GraphicsCaps& c) { return c.gles.hasSRGBDecode; }},
        {"anisotropy", [](const GraphicsCaps& c) { return c.maxAnisotropy > 1; }},
        {"advanced blend", [](const GraphicsCaps& c) { return c.hasAdvancedBlend; }},
        {"coherent advanced blend", [](const GraphicsCaps& c) { return c.hasAdvancedBlendCoherent; }},
        {"geometry shaders", [](const GraphicsCaps& c) { return c.gles.hasGeometryShaders; }},
        {"tessellation", [](const GraphicsCaps& c) { return c.gles.hasTessellation; }},
        {"ASTC", [](const GraphicsCaps& c) { return c.supportsTextureFormat[48]; }},
        {"DXT1", [](const GraphicsCaps& c) { return c.supportsTextureFormat[10]; }},
        {"S3TC", [](const GraphicsCaps& c) { return c.hasS3TC; }},
        {"buffer storage", [](const GraphicsCaps& c) { return c.gles.hasBufferStorage; }},
        {"disjoint timer", [](const GraphicsCaps& c) { return c.gles.hasDisjointTimerQuery; }},
        {"sRGB write control", [](const GraphicsCaps& c) { return c.gles.hasSRGBWriteControl; }},
    };
    // Guaranteed by OpenGL ES 3.0.
    const Feature guaranteed[] = {
        {"instancing", [](const GraphicsCaps& c) { return c.hasInstancing; }},
        {"sRGB", [](const GraphicsCaps& c) { return c.gles.hasSRGB; }},
        {"uniform buffers", [](const GraphicsCaps& c) { return c.gles.hasUniformBuffers; }},
        {"MSAA render buffers", [](const GraphicsCaps& c) { return c.hasMSAARenderBuffers; }},
        {"ETC2", [](const GraphicsCaps& c) { return c.supportsTextureFormat[45] && c.supportsTextureFormat[47]; }},
        {"texture storage", [](const GraphicsCaps& c) { return c.gles.hasTextureStorage; }},
        {"sampler objects", [](const GraphicsCaps& c) { return c.gles.hasSamplerObjects; }},
        {"framebuffer blit", [](const GraphicsCaps& c) { return c.gles.hasFramebufferBlit; }},
        {"full NPOT", [](const GraphicsCaps& c) { return c.npotSupport == 2; }},
        {"full NPOT render textures", [](const GraphicsCaps& c) { return c.npotSupportCopy == 2; }},
        {"float render textures", [](const GraphicsCaps& c) { return c.supportsRenderTextureFormat[11]; }},
    };

    const GraphicsCaps& caps = Init(2);
    // Shows first that this driver has every one of these features; otherwise the false answers
    // under the switch could simply mean that they were absent.
    for (const Feature& f : extensionOnly)
        EXPECT_TRUE(f.read(caps)) << f.name << " is on without the switch";
    {
        ScopedCommandLine line({"-force-clamped"});
        Init(2);
        EXPECT_EQ(1, caps.gles.forceClamped);
        for (const Feature& f : extensionOnly)
            EXPECT_FALSE(f.read(caps)) << f.name;
        for (const Feature& f : guaranteed)
            EXPECT_TRUE(f.read(caps)) << f.name;
        EXPECT_EQ(1, caps.maxAnisotropy);

        // The extended ES 3.1 level still looks up its own feature set when clamped.
        Init(4);
        EXPECT_TRUE(caps.gles.hasGeometryShaders);
        EXPECT_TRUE(caps.gles.hasTessellation);
        EXPECT_TRUE(caps.hasAdvancedBlend);
        EXPECT_TRUE(caps.supportsTextureFormat[48]);
        // Even at this level the coherent variant stays off under the switch, although plain
        // advanced blending is on.
        EXPECT_FALSE(caps.hasAdvancedBlendCoherent);
    }
}

TEST_F(GraphicsCapsGLESOnDriver, RenderTextureProbesLeaveFramebuffer0BoundAndNoGLObjectBehind)
{
    GraphicsCaps& caps = Init(4);
    GLWrapperGLES& gl = *m_Wrapper;
    // Init has already filled these fields. Clearing them makes sure that a true found below was
    // written by the call under test.
    std::fill(std::begin(caps.supportsRenderTextureFormat), std::end(caps.supportsRenderTextureFormat), false);
    {
        // Counting begins after Init, so objects the wrapper made for itself are left out.
        GLCallCounter calls(gl.gl);
        DetectRenderTextureFormats(gl, caps);
        // With one texture and one framebuffer per probe, 13 formats are probed. 17 are expected
        // to be on below, so at least four of them are settled by rule, without asking the driver.
        EXPECT_EQ(13, calls.Created(GLCallCounter::kTexture));
        EXPECT_EQ(13, calls.Created(GLCallCounter::kFramebuffer));
        EXPECT_EQ(0, calls.LiveObjects());

        // A format without a GL row fails its probe and leaves nothing either.
        EXPECT_FALSE(ProbeRenderTextureFormat(gl, 1));
        EXPECT_EQ(0, calls.LiveObjects());
    }
    // Both the driver and the wrapper are asked for the binding, since a difference between them
    // would mislead later binds.
    EXPECT_EQ(0, gl.GetInteger(GL_FRAMEBUFFER_BINDING));
    EXPECT_EQ(0u, gl.GetFramebufferBinding(0));
    EXPECT_EQ(0, gl.GetInteger(GL_TEXTURE_BINDING_2D));

    for (int format : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        EXPECT_TRUE(caps.supportsRenderTextureFormat[format]) << format;
    EXPECT_FALSE(caps.supportsRenderTextureFormat[10]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[7]) << "the device defaults are left alone";
}
