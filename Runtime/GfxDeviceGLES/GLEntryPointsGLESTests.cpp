/*
 * Checks how the table of GL entry points is filled: which names are asked for, in which order,
 * and which fallback ends up in a slot. Most tests run on a fake driver whose exported names and
 * extensions the test chooses, load the table through the wrapper and compare its slots with the
 * addresses the fake hands out. The fake also keeps a list of the names asked for, so a test can
 * prove that a lookup did not happen. The last two tests use a real context and the plain lookup
 * function instead.
 */
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/FakeGLDriver.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

namespace GLEntryPointsTestsDetail
{
// Every extension whose presence lets LoadEntryPoints look up more names.
const std::vector<std::string> kFallbackExtensions = {"GL_OES_texture_3D",
                                                      "GL_OES_vertex_array_object",
                                                      "GL_EXT_disjoint_timer_query",
                                                      "GL_EXT_draw_buffers",
                                                      "GL_NV_draw_buffers",
                                                      "GL_NV_read_buffer",
                                                      "GL_NV_framebuffer_blit",
                                                      "GL_EXT_discard_framebuffer",
                                                      "GL_EXT_map_buffer_range",
                                                      "GL_OES_map_buffer",
                                                      "GL_OES_get_program_binary",
                                                      "GL_OES_draw_elements_base_vertex",
                                                      "GL_EXT_draw_elements_base_vertex",
                                                      "GL_ARB_sparse_texture",
                                                      "GL_EXT_sparse_texture",
                                                      "GL_EXT_texture_storage",
                                                      "GL_KHR_blend_equation_advanced",
                                                      "GL_NV_blend_equation_advanced"};

class GLEntryPointsFake : public ::testing::Test
{
protected:
    // Loads the table at the level as an implementation that exports only the query functions
    // and the given names would.
    void Load(int level, std::set<std::string> names)
    {
        // The wrapper reads strings, single extension names and the extension count through these
        // three, so without them it could not learn which extension fallbacks apply.
        names.insert({"glGetString", "glGetStringi", "glGetIntegerv"});
        driver.exportAll = false;
        // The set is replaced, so names exported for an earlier Load do not carry over. The list
        // of looked-up names is not touched here: a test that checks for absent names after a
        // second Load clears it first.
        driver.exported = names;
        // GetExtensionsString chooses how to read the extensions by this level, so it has to agree
        // with the level passed to LoadEntryPoints.
        GetGraphicsCaps().gles.apiLevel = level;
        gl.LoadEntryPoints(level);
    }

    void* Slot(int slot) const { return GetGLEntryPoint(gl.gl, slot); }
    // True once the name was asked for, whether or not the driver had it.
    bool LookedUp(const std::string& name) const
    {
        return std::find(driver.lookedUp.begin(), driver.lookedUp.end(), name) != driver.lookedUp.end();
    }

    // Members are destroyed in reverse order, so the wrapper goes first, while the fake driver and
    // the capabilities still exist.
    ScopedGraphicsCaps caps;
    FakeGLDriver driver;
    GLWrapperGLES gl;
};
} // namespace GLEntryPointsTestsDetail
using GLEntryPointsTestsDetail::GLEntryPointsFake;

TEST(GLEntryPointsGLES, TheTableHasTheCoreNamesFirstInTheirOrderThenTheSlotsOnlyFallbacksFill)
{
    // Slots 0 to 191 are the core names and slots 192 to 208 the 17 that only fallbacks fill.
    // Adding or removing a table entry changes these counts, and the edge names below show on
    // which side of the border it landed.
    EXPECT_EQ(192, kGLCoreEntryPointCount);
    EXPECT_EQ(209, int(kGLEntryPointCount));
    EXPECT_STREQ("glActiveTexture", kGLEntryPointNames[0]);
    EXPECT_STREQ("glClearBufferSubData", kGLEntryPointNames[kGLCoreEntryPointCount - 1]);
    EXPECT_EQ(kGLCoreEntryPointCount, int(kGLSlot_glBufferStorage));
    GLEntryPointsGLES table = {};
    // Any function address would do, as it is never called through the table. Writing by slot
    // number and reading by member name proves that the numbering and the struct follow the same
    // order.
    SetGLEntryPoint(table, kGLSlot_glClear, reinterpret_cast<void*>(&SetGLEntryPoint));
    EXPECT_EQ(reinterpret_cast<void*>(&SetGLEntryPoint), reinterpret_cast<void*>(table.glClear));
}

TEST_F(GLEntryPointsFake, EveryLevelAndExtensionTogetherLookUp262DistinctNamesAndTheCoreNamesFirst)
{
    driver.extensions = GLEntryPointsTestsDetail::kFallbackExtensions;
    // Nothing is exported but the queries, so every fallback is tried.
    Load(1, {});
    // The list keeps the order of the lookups, so entry n has to be the name of core slot n. One
    // extra lookup in front would shift every later entry.
    for (int slot = 0; slot < kGLCoreEntryPointCount; ++slot)
        ASSERT_EQ(kGLEntryPointNames[slot], driver.lookedUp[size_t(slot)]);
    // A set, because the three loads ask for many of the same names and each may count only once.
    std::set<std::string> names(driver.lookedUp.begin(), driver.lookedUp.end());
    // The second choice of each either-or pair is looked up only without the first.
    driver.extensions = {"GL_NV_draw_buffers", "GL_EXT_draw_elements_base_vertex", "GL_EXT_sparse_texture",
                         "GL_NV_blend_equation_advanced"};
    Load(1, {});
    names.insert(driver.lookedUp.begin(), driver.lookedUp.end());
    // A third load at another level, with the second extension list still in place, so that names
    // which depend on the level are counted as well.
    Load(6, {});
    names.insert(driver.lookedUp.begin(), driver.lookedUp.end());
    EXPECT_EQ(262u, names.size());
}

TEST_F(GLEntryPointsFake, TheEXTMultisampleStorageReplacesTheCoreOneAndTheFirstFoundFallbackWins)
{
    Load(2, {"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleEXT",
             "glFramebufferTexture2DMultisampleIMG", "glBufferStorage", "glBufferStorageEXT", "glQueryCounterNV",
             "glPatchParameteriEXT"});
    // Both names are exported, yet the EXT address has to win: this slot is overwritten although
    // the core name was found. glBufferStorage below follows the opposite rule and keeps its first
    // find.
    EXPECT_EQ(driver.AddressOf("glRenderbufferStorageMultisampleEXT"), Slot(kGLSlot_glRenderbufferStorageMultisample));
    EXPECT_EQ(driver.AddressOf("glFramebufferTexture2DMultisampleIMG"),
              Slot(kGLSlot_glFramebufferTexture2DMultisample));
    EXPECT_EQ(driver.AddressOf("glBufferStorage"), Slot(kGLSlot_glBufferStorage));
    EXPECT_FALSE(LookedUp("glBufferStorageEXT")) << "a filled slot is not looked up again";
    EXPECT_EQ(driver.AddressOf("glQueryCounterNV"), Slot(kGLSlot_glQueryCounter));
    EXPECT_EQ(driver.AddressOf("glPatchParameteriEXT"), Slot(kGLSlot_glPatchParameteri));
    // Names the implementation lacks leave their slots empty.
    EXPECT_EQ(nullptr, Slot(kGLSlot_glClear));
    EXPECT_EQ(nullptr, Slot(kGLSlot_glResolveMultisampleFramebuffer));
}

TEST_F(GLEntryPointsFake, DebugEntriesComeFromKHRNamesAtESLevelsAndPlainNamesOnDesktopWithARBFallbacks)
{
    Load(3, {"glDebugMessageControlKHR", "glObjectLabelKHR", "glDebugMessageCallbackARB"});
    // The callback is exported only under its ARB name, so its slot shows that the second choice
    // is reached, while these two are filled by the first.
    EXPECT_EQ(driver.AddressOf("glDebugMessageControlKHR"), Slot(kGLSlot_glDebugMessageControl));
    EXPECT_EQ(driver.AddressOf("glObjectLabelKHR"), Slot(kGLSlot_glObjectLabel));
    EXPECT_EQ(driver.AddressOf("glDebugMessageCallbackARB"), Slot(kGLSlot_glDebugMessageCallback));
    EXPECT_EQ(nullptr, Slot(kGLSlot_glDebugMessageInsert));
    // A slot's name is not always a name that is looked up: at this level the plain spelling is
    // never asked for.
    EXPECT_FALSE(LookedUp("glDebugMessageControl"));

    // Otherwise the KHR name asked for by the first load would still be listed and fail the last
    // check.
    driver.lookedUp.clear();
    Load(8, {"glDebugMessageControl", "glDebugMessageInsertARB", "glPushDebugGroup"});
    EXPECT_EQ(driver.AddressOf("glDebugMessageControl"), Slot(kGLSlot_glDebugMessageControl));
    EXPECT_EQ(driver.AddressOf("glDebugMessageInsertARB"), Slot(kGLSlot_glDebugMessageInsert));
    EXPECT_EQ(driver.AddressOf("glPushDebugGroup"), Slot(kGLSlot_glPushDebugGroup));
    EXPECT_FALSE(LookedUp("glDebugMessageControlKHR"));
}

TEST_F(GLEntryPointsFake, ExtensionFallbacksNeedTheirExtensionAndNoExtensionsTakesNone)
{
    // The set includes glBindVertexArrayOES although its extension is left out of the list below:
    // an exported name alone must not fill a slot.
    const std::set<std::string> suffixed = {"glTexImage3DOES",
                                            "glBindVertexArrayOES",
                                            "glDrawBuffersNV",
                                            "glDiscardFramebufferEXT",
                                            "glBlendBarrierKHR",
                                            "glTexPageCommitmentEXT",
                                            "glDrawElementsBaseVertexEXT",
                                            "glMapBufferOES"};
    driver.extensions = {"GL_OES_texture_3D",          "GL_NV_draw_buffers",
                         "GL_EXT_discard_framebuffer", "GL_KHR_blend_equation_advanced",
                         "GL_EXT_sparse_texture",      "GL_EXT_draw_elements_base_vertex",
                         "GL_OES_map_buffer"};
    Load(1, suffixed);
    EXPECT_EQ(driver.AddressOf("glTexImage3DOES"), Slot(kGLSlot_glTexImage3D));
    EXPECT_EQ(nullptr, Slot(kGLSlot_glBindVertexArray)) << "GL_OES_vertex_array_object is absent";
    EXPECT_EQ(driver.AddressOf("glDrawBuffersNV"), Slot(kGLSlot_glDrawBuffers));
    EXPECT_EQ(driver.AddressOf("glDiscardFramebufferEXT"), Slot(kGLSlot_glInvalidateFramebuffer));
    EXPECT_EQ(driver.AddressOf("glBlendBarrierKHR"), Slot(kGLSlot_glBlendBarrier));
    EXPECT_EQ(driver.AddressOf("glTexPageCommitmentEXT"), Slot(kGLSlot_glTexPageCommitment));
    EXPECT_EQ(driver.AddressOf("glDrawElementsBaseVertexEXT"), Slot(kGLSlot_glDrawElementsBaseVertex));
    EXPECT_EQ(driver.AddressOf("glMapBufferOES"), Slot(kGLSlot_glMapBuffer));

    // The driver keeps the same extensions and exports, so the option alone accounts for the
    // different result.
    ScopedCommandLine line({"-no-extensions"});
    driver.lookedUp.clear();
    Load(1, suffixed);
    for (const std::string& name : suffixed)
        EXPECT_FALSE(LookedUp(name)) << name;
    // Slots past the core names have to be empty even where the load above had filled them, so a
    // reload may not leave old addresses behind.
    for (int slot = kGLCoreEntryPointCount; slot < kGLEntryPointCount; ++slot)
        EXPECT_EQ(nullptr, Slot(slot)) << kGLEntryPointNames[slot];
}

TEST_F(GLEntryPointsFake, AtES20ANameCountsOnlyAsAWholeBlankSeparatedName)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool present;
    };
    // Doubled and trailing blanks must not hide a name. The empty name needs its own case because
    // a plain text search finds an empty string at position 0 of any text.
    const Case cases[] = {
        // The name first appears as the start of a longer one, then on its own.
        {"GL_OES_texture_3D_extra GL_OES_texture_3D", "GL_OES_texture_3D", true},
        {"GL_OES_texture_3D_extra", "GL_OES_texture_3D", false},
        {"GL_EXT_foo GL_EXT_bar", "GL_EXT_bar", true},
        {"GL_EXT_foo  GL_EXT_bar ", "GL_EXT_bar", true},
        {"XGL_EXT_bar", "GL_EXT_bar", false},
        {"GL_EXT_foo", "GL_EXT", false},
        {"", "GL_EXT_foo", false},
        {"GL_EXT_foo", "", false},
    };
    Load(1, {});
    driver.useExtensionString = true;
    // The string changes after the load, so HasExtension has to read it anew for each case instead
    // of answering from a list kept since loading.
    for (const Case& c : cases)
    {
        driver.extensionString = c.list;
        EXPECT_EQ(c.present, gl.HasExtension(c.name)) << '"' << c.list << "\" " << c.name;
    }
}

TEST_F(GLEntryPointsFake, ExtensionsStringAtES3LevelsIsEachNameAfterABlank)
{
    driver.extensions = {"A", "B"};
    Load(3, {});
    // The names are joined one by one with a blank in front of each, which is why the text starts
    // with one.
    EXPECT_EQ(" A B", gl.GetExtensionsString());
    EXPECT_TRUE(gl.HasExtension("B"));
    EXPECT_FALSE(gl.HasExtension("C"));
    driver.useExtensionString = true;
    driver.extensionString = "X Y";
    // Only the level changes, without a reload. The driver's single string is now returned as it
    // is, with no blank added in front.
    GetGraphicsCaps().gles.apiLevel = 1;
    EXPECT_EQ("X Y", gl.GetExtensionsString());
}

TEST_F(GLEntryPointsFake, SubmitFlushesOrFinishesAndOtherModesDoNothing)
{
    Load(2, {"glFlush", "glFinish"});
    // The fake's entries must not be called: count through a table of entries that do nothing.
    gl.gl.glFlush = [] {};
    gl.gl.glFinish = [] {};
    // Built after the two replacements: an entry stored later would take the place of the one that
    // counts.
    GLCallCounter calls(gl.gl);
    // The modes that do nothing go first, so that the total can be compared with zero before any
    // call is expected.
    gl.Submit(2);
    gl.Submit(-1);
    EXPECT_EQ(0, calls.Total());
    gl.Submit(0);
    gl.Submit(1);
    EXPECT_EQ((std::vector<std::string>{"glFlush", "glFinish"}), calls.Names());
}

class GLEntryPointsOnDriver : public GLESContextTest
{};

TEST_F(GLEntryPointsOnDriver, EveryCoreNameAndTheDriversExtensionFallbacksResolve)
{
    GLWrapperGLES& gl = InitWrapper(4, false);
    // A filled slot shows that the lookup knows the name, not that the driver supports the
    // function.
    for (int slot = 0; slot < kGLCoreEntryPointCount; ++slot)
        EXPECT_NE(nullptr, GetGLEntryPoint(gl.gl, slot)) << kGLEntryPointNames[slot];
    EXPECT_NE(nullptr, gl.gl.glBlendBarrier);
    EXPECT_NE(nullptr, gl.gl.glDebugMessageControl);
    EXPECT_EQ(&gl, GetCurrentGLWrapper());
    // The text read through the wrapper has to be the same one that initialisation stored in the
    // capabilities.
    const std::string renderer = gl.GetString(1);
    EXPECT_FALSE(renderer.empty());
    EXPECT_EQ(renderer, GetGraphicsCaps().rendererString);
}

TEST(GLEntryPointsGLES, ConcurrentLookupsAllFindTheSameEntry)
{
    std::vector<void*> found(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and the vector keeps its size, so no lock is
    // needed. The results are read after the joins.
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&found, i] { found[i] = ResolveGLEntryPoint("glGetString"); });
    for (std::thread& thread : threads)
        thread.join();
    std::string whyNot;
    // Asked only after the threads have run. If this test is the first to look up a name, the
    // threads thus race for the lookup that opens libEGL.
    if (!GLESTestContext::IsDisplayAvailable(whyNot))
        GTEST_SKIP() << "OpenGL ES tests skipped: " << whyNot;
    EXPECT_NE(nullptr, found[0]);
    for (void* entry : found)
        EXPECT_EQ(found[0], entry);
}
