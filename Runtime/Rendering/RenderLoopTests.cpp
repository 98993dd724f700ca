/*
 * Checks sorting, pass selection, probe packing, batching, camera shader values, render re-entry,
 * path steps and target slots of the render loop. Tests that need a device install a recording one
 * and then read back the values written to it or a log of draws filled by fake renderers and fake
 * steps. Several tests replace process-wide hooks (camera render steps, path and shadow steps, the
 * build settings slot, the job system) with objects of their own. Such a test must put the hook
 * back before it ends, because later tests run in the same process and the hooked objects are
 * often locals. Most inputs are small tables whose expected results can be worked out by hand.
 */
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/ParallelSort.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderPaths.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace RenderLoopTestsDetail
{
// Set during static initialisation, so the call has been made before a test body runs; the pointer
// itself is not read here.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Records what the batcher hands it.
class CountingRenderer : public TestBoxRenderer
{
public:
    // The type goes straight to the base class, so a test can give neighbouring renderers
    // different types and watch a run split.
    CountingRenderer(bool batchable, RendererType type) : TestBoxRenderer(Vector3f::zero, 0, type), batchable(batchable)
    {
    }
    bool CanBeBatched() const override { return batchable; }
    // A renderer drawn on its own leaves "subset r2" in the log, which tells it apart from a batch
    // that holds one renderer.
    void RenderSubset(int subset, const VertexInputBindings*) override { log->push_back("subset " + Name()); }
    // Writes one entry for the whole batch with its members in draw order, for instance "batch r0
    // r1", plus " (unbatched)" when the batcher passes false for the permission. The downcast
    // holds because the tests queue nothing but CountingRenderer objects.
    void RenderBatch(const BatchInstance* instances, int count, const VertexInputBindings*, bool allowed) override
    {
        std::string entry = "batch";
        for (int i = 0; i < count; ++i)
            entry += " " + static_cast<CountingRenderer*>(instances[i].renderer)->Name();
        log->push_back(entry + (allowed ? "" : " (unbatched)"));
    }
    std::string Name() const { return name; }
    // Writes the base class's lightmap fields directly, so no lightmap asset is needed to give a
    // renderer its own scale and offset.
    void SetLightmap(UInt16 index, const Vector4f& scaleOffset)
    {
        m_LightmapIndex = index;
        m_LightmapTilingOffset = scaleOffset;
    }

    bool batchable;
    std::string name;
    // Not owned, and dereferenced without a check when drawing, so it has to be set before the
    // first draw; the fixture's Add does that.
    std::vector<std::string>* log = nullptr;
};

// Objects ordered by a comparator: the indices of the objects in sorted order.
template<typename Less>
std::vector<int> SortedOrder(const std::vector<RenderObject>& objects, Less less)
{
    std::vector<ForwardPassItem> items(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // The object index is all that identifies an item after sorting, so it is what the result
        // lists.
        items[i].object = int(i);
        // All items carry the same pass bits, so the order comes from the objects' data and not
        // from the pass.
        items[i].packed = ForwardPassItem::kFirstPass;
    }
    // std::sort does not keep equal items in their input order, so a case must not hold two
    // objects that tie under either comparator, or its expected order would not be fixed.
    std::sort(items.begin(), items.end(),
              [&](const ForwardPassItem& a, const ForwardPassItem& b) { return less(objects.data(), a, b, false); });
    std::vector<int> order;
    for (const ForwardPassItem& item : items)
        order.push_back(item.object);
    return order;
}

// Builds an object from just the fields the comparators are tested on. The queue is narrowed to 16
// signed bits, so it must stay at or below 32767.
RenderObject Drawn(int queue, float distance, SInt16 priority = 0, UInt32 sortingValue = 0)
{
    RenderObject object;
    object.renderQueue = SInt16(queue);
    object.distance = distance;
    object.sortPriority = priority;
    object.sortingValue = sortingValue;
    return object;
}
} // namespace RenderLoopTestsDetail

// Sorts each set of objects with both comparators. With distances -100, -1 and -10, the opaque
// order is near to far (1, 2, 0) and the transparent order far to near (0, 2, 1). The later rows
// set a stronger key against a weaker one to prove which is compared first.
TEST(RenderLoopSorting, OpaqueAndTransparentOrders)
{
    using namespace RenderLoopTestsDetail;
    // Distances are minus the squared distance: -1 is near, -100 far.
    struct Case
    {
        const char* name;
        std::vector<RenderObject> objects;
        // Both expected lists hold indices into the case's objects, first drawn first.
        std::vector<int> opaque;
        std::vector<int> transparent;
    } cases[] = {
        {"by distance", {Drawn(2000, -100), Drawn(2000, -1), Drawn(2000, -10)}, {1, 2, 0}, {0, 2, 1}},
        {"queue before distance", {Drawn(2001, -1), Drawn(2000, -100)}, {1, 0}, {1, 0}},
        {"sorting value before queue", {Drawn(1000, -1, 0, 2), Drawn(3000, -1, 0, 1)}, {1, 0}, {1, 0}},
        // Opaque: the higher priority first; transparent: the lower first.
        {"sort priority", {Drawn(2000, -5, 1), Drawn(2000, -5, 7)}, {1, 0}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.opaque, SortedOrder(c.objects, &ForwardOpaqueLess));
        EXPECT_EQ(c.transparent, SortedOrder(c.objects, &ForwardTransparentLess));
    }
}

// The key sorts ascending and decides first; the priority only breaks ties, higher first. So key 4
// with priority 1 comes before key 5 with priority 9, and that before key 5 with priority 1.
TEST(RenderLoopSorting, ReplacementItemsWithEqualKeysPutTheHigherSortPriorityFirst)
{
    ReplacementSortItem low;
    low.sortKey = 5;
    low.sortPriority = 1;
    ReplacementSortItem high = low;
    high.sortPriority = 9;
    ReplacementSortItem lowerKey = low;
    lowerKey.sortKey = 4;
    std::vector<ReplacementSortItem> items = {low, high, lowerKey};
    std::sort(items.begin(), items.end(), &ReplacementSortLess);
    EXPECT_EQ(4U, items[0].sortKey);
    EXPECT_EQ(9, items[1].sortPriority);
    EXPECT_EQ(1, items[2].sortPriority);
}

// Pins the pass choice as a truth table. Without vertex lighting, the additive pass depends on
// there being pixel lights and the vertex pass is left out. With vertex lighting, the base pass is
// left out, and one of the three vertex modes is picked by whether the object is lightmapped and
// whether the lightmap is RGBM.
TEST(RenderLoopForwardPasses, WhichPassesAreDrawn)
{
    struct Case
    {
        int lightMode;
        bool lightmapped, rgbm, vertexLit, pixelLights;
        bool drawn;
    } cases[] = {
        {kLightModeAlways, false, false, false, false, true},
        {kLightModeForwardBase, false, false, false, false, true},
        {kLightModeForwardAdd, false, false, false, false, false},
        {kLightModeForwardAdd, false, false, false, true, true},
        {kLightModeVertex, false, false, false, false, false},
        {kLightModeAlways, false, false, true, false, true},
        {kLightModeVertex, false, false, true, false, true},
        {kLightModeVertex, true, false, true, false, false},
        {kLightModeVertexLM, true, false, true, false, true},
        {kLightModeVertexLM, true, true, true, false, false},
        {kLightModeVertexLMRGBM, true, true, true, false, true},
        {kLightModeForwardBase, false, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.lightMode << " lightmapped " << c.lightmapped << " rgbm "
                                        << c.rgbm << " vertex lit " << c.vertexLit);
        EXPECT_EQ(c.drawn,
                  IsForwardPassUsed(false, false, c.lightMode, c.lightmapped, c.rgbm, c.vertexLit, c.pixelLights));
    }
    // A pass that needs soft vegetation is drawn only with it on.
    EXPECT_FALSE(IsForwardPassUsed(false, true, kLightModeAlways, false, false, false, false));
    // Only the first argument differs from the check before it, so that flag alone turns the pass
    // on.
    EXPECT_TRUE(IsForwardPassUsed(true, true, kLightModeAlways, false, false, false, false));
}

// Fills a probe with recognisable numbers and checks where each lands in the shader vectors, since
// a swapped coefficient would otherwise show only as slightly wrong lighting.
TEST(RenderLoopProbes, SHCoefficientsArePackedIntoTheSevenVectors)
{
    SphericalHarmonicsL2 probe;
    // The tens digit is the channel and the units digit the coefficient: red holds 0 to 8, green
    // 10 to 18, blue 20 to 28. A value in the wrong place therefore names its own origin.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            probe.m_Coefficients[c * 9 + k] = float(c * 10 + k);
    ShaderPropertySheet sheet(kMemTempAlloc);
    SetObjectSHParams(sheet, probe);
    auto vector = [&](const char* name) {
        // Looks the vector up by name, as a vector property, so the test also fixes the names
        // under which the coefficients are published.
        return sheet.GetVector(sheet.FindPropertyIndex(FastPropertyName::AssignID(name), kPropertyGroupVector));
    };
    // SHA = (c3, c1, c2, c0 - c6), SHB = (c4, c5, 3 c6, c7), SHC = the three c8 and 1.
    EXPECT_EQ(Vector4f(3, 1, 2, -6), vector("orvex_SHAr"));
    // For green, c0 - c6 is 10 - 16 = -6; the channel offset cancels out, which is why the last
    // component is the same in all three SHA vectors.
    EXPECT_EQ(Vector4f(13, 11, 12, -6), vector("orvex_SHAg"));
    EXPECT_EQ(Vector4f(23, 21, 22, -6), vector("orvex_SHAb"));
    EXPECT_EQ(Vector4f(4, 5, 18, 7), vector("orvex_SHBr"));
    // The third component is tripled: 3 * 26 = 78 for blue, as 3 * 6 = 18 for red.
    EXPECT_EQ(Vector4f(24, 25, 78, 27), vector("orvex_SHBb"));
    EXPECT_EQ(Vector4f(8, 18, 28, 1), vector("orvex_SHC"));
}

// Holds a recording device, made current for the length of a test, and renderers that all write to
// one log, so a test can compare the order of draws across renderers.
class RenderLoopBatching : public ::testing::Test
{
protected:
    RenderLoopTestsDetail::CountingRenderer& Add(const char* name, bool batchable, RendererType type = kRendererMesh)
    {
        // Each renderer has its own heap allocation, so references returned earlier stay valid
        // when the vector grows.
        m_Renderers.emplace_back(new RenderLoopTestsDetail::CountingRenderer(batchable, type));
        m_Renderers.back()->name = name;
        m_Renderers.back()->log = &log;
        return *m_Renderers.back();
    }

    void Draw(BatchRenderer& batcher, RenderLoopTestsDetail::CountingRenderer& renderer)
    {
        // Each draw passes the same bindings object, so the bindings never differ between two
        // queued draws.
        batcher.Add(renderer, renderer.GetTransformInfo(), 0, &m_Channels);
    }

    RecordingGfxDevice m_Device;
    // Declared after the device, so it is constructed after it and destroyed before it; the device
    // outlives its time as the current one.
    ScopedCurrentGfxDevice m_Current{&m_Device};
    VertexInputBindings m_Channels{};
    std::vector<std::unique_ptr<RenderLoopTestsDetail::CountingRenderer>> m_Renderers;
    // The renderers keep a pointer to this vector, so a test empties it with clear() between cases
    // and does not replace it.
    std::vector<std::string> log;
};

// Queues renderers in order and checks how the runs come out. In the second case r0 and r1 wait as
// a run; r2 cannot be batched, so they are drawn first and r2 right after. r3 then forms a run of
// one, which goes through the single-subset call and not through a batch.
TEST_F(RenderLoopBatching, RunsSplitAtUnbatchableRenderersAndTypeChanges)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<bool, RendererType>> renderers; // batchable, type
        std::vector<std::string> expected;
    } cases[] = {
        {"two batchable", {{true, kRendererMesh}, {true, kRendererMesh}}, {"batch r0 r1"}},
        {"unbatchable flushes and draws at once",
         {{true, kRendererMesh}, {true, kRendererMesh}, {false, kRendererMesh}, {true, kRendererMesh}},
         {"batch r0 r1", "subset r2", "subset r3"}},
        {"type change splits",
         {{true, kRendererMesh}, {true, kRendererMesh}, {true, kRendererSprite}, {true, kRendererSprite}},
         {"batch r0 r1", "batch r2 r3"}},
    };
    // One name for each position, so a case can hold at most four renderers.
    static const char* const kNames[] = {"r0", "r1", "r2", "r3"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so draws of the previous case would otherwise count towards
        // this one.
        log.clear();
        BatchRenderer batcher;
        for (size_t i = 0; i < c.renderers.size(); ++i)
            Draw(batcher, Add(kNames[i], c.renderers[i].first, c.renderers[i].second));
        // The last run is still queued when the loop ends, as nothing after it forces it out.
        batcher.Flush();
        EXPECT_EQ(c.expected, log);
        EXPECT_EQ(0, batcher.GetPendingCount());
    }
}

// Follows one shader vector through a series of renderers. Queued draws rely on the value that was
// current when they were queued, so a change has to draw them before the new value is written,
// while an unchanged value must not break up a batch.
TEST_F(RenderLoopBatching, LightmapScaleAndOffsetAreWrittenOnChangeAfterFlushingWhatWasQueued)
{
    int staticIndex = -1;
    // An assertion and not an expectation, because the reads below use this index.
    ASSERT_TRUE(BuiltinShaderParams::FindVector("orvex_LightmapST", &staticIndex));
    const Vector4f defaults(1, 1, 0, 0);
    const Vector4f half(0.5F, 0.5F, 0.25F, 0.0F);
    RenderLoopTestsDetail::CountingRenderer& plain = Add("plain", true);
    RenderLoopTestsDetail::CountingRenderer& mapped = Add("mapped", true);
    mapped.SetLightmap(3, half);
    RenderLoopTestsDetail::CountingRenderer& sameMap = Add("same", true);
    // The lightmap index differs from the one on "mapped" (4 against 3) but the scale and offset
    // are equal, so the step that uses it shows that the vector decides, not the index.
    sameMap.SetLightmap(4, half);
    struct Step
    {
        RenderLoopTestsDetail::CountingRenderer* renderer;
        int batchGroup;
        Vector4f expected;
        size_t logged; // draws made by the time the values are written
    };
    BatchRenderer batcher;
    LightmapSTState state(batcher, nullptr);
    // The defaults are already in place once the state object exists, before a renderer has been
    // seen.
    EXPECT_EQ(defaults, m_Device.GetBuiltinParamValues().GetVector(staticIndex));
    const Step steps[] = {
        {&plain, 0, defaults, 0},  // the defaults are current: nothing flushed
        {&mapped, 0, half, 1},     // a change flushes the queued plain draw first
        {&sameMap, 0, half, 1},    // the same values: nothing flushed
        {&mapped, 7, defaults, 2}, // a batch group uses the defaults
        {&plain, 0, defaults, 2},
    };
    log.clear();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.renderer->Name());
        // The state is set before the draw is queued. The log size checked below thus counts
        // earlier draws and not this step's own. At the fourth step "mapped" and "same" leave as
        // one batch, which takes the count from 1 to 2.
        state.SetForRenderer(*step.renderer, step.batchGroup);
        EXPECT_EQ(step.expected, m_Device.GetBuiltinParamValues().GetVector(staticIndex));
        EXPECT_EQ(step.logged, log.size());
        Draw(batcher, *step.renderer);
    }
    // Draws what the last two steps left in the queue while the renderers and the device still
    // exist.
    batcher.Flush();
}

// Runs the same two draws with the setting on and off. They are grouped both times; what changes
// is the permission flag passed to RenderBatch, which the log shows as a suffix.
TEST_F(RenderLoopBatching, TheBuildSettingsDecideTheDynamicBatchingPermission)
{
    BuildSettings* settings =
        static_cast<BuildSettings*>(Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault));
    // The settings are reached through the manager table and not passed to the batcher, so the
    // object has to be in its slot before the first draw.
    SetManagerInTable(BuildSettings::kManagerTableSlot, settings);
    for (bool enabled : {true, false})
    {
        settings->SetEnableDynamicBatching(enabled);
        log.clear();
        // Built after the setting is written, so it sees the new value however early it reads it.
        BatchRenderer batcher;
        Draw(batcher, Add("a", true));
        Draw(batcher, Add("b", true));
        batcher.Flush();
        EXPECT_EQ(std::vector<std::string>{enabled ? "batch a b" : "batch a b (unbatched)"}, log);
    }
    // The slot is emptied before the object is destroyed, so the table never points to a dead
    // object.
    SetManagerInTable(BuildSettings::kManagerTableSlot, nullptr);
    DestroySingleObject(settings);
}

// Sets up a camera with easily computed planes and viewport and checks the four vectors derived
// from them.
TEST(CameraShaderProps, ProjectionZBufferAndScreenParameters)
{
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    TestScreen screen(640, 480);
    TestCameras cameras;
    Camera& camera = cameras.Add("Camera");
    // The left half of a 640 by 480 screen, so the pixel rect is 320 by 480.
    camera.SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 0.5F, 1.0F));
    camera.SetNear(0.5F);
    camera.SetFar(200.0F);
    CameraRenderingParams params;
    params.worldToCamera = camera.GetWorldToCameraMatrix();
    params.projection = camera.GetProjectionMatrix();
    // Handed over separately from the camera; the world space position is expected to be this one.
    params.position = Vector3f(1, 2, 3);
    SetCameraShaderProps(camera, device, params);

    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const float n = 0.5F;
    const float f = 200.0F;
    EXPECT_EQ(Vector4f(1, 2, 3, 0), values.GetVector(kShaderVecWorldSpaceCameraPos));
    // The first component is a sign that follows the device's projection flip; the rest are near,
    // far and 1 / far, here 0.5, 200 and 0.005.
    EXPECT_EQ(Vector4f(device.GetInvertProjectionMatrix() ? -1.0F : 1.0F, n, f, 1.0F / f),
              values.GetVector(kShaderVecProjectionParams));
    // With far / near = 400 this is (-399, 400, -1.995, 2); the third component is the first
    // divided by far, and the last is 1 / near.
    EXPECT_EQ(Vector4f(1.0F - f / n, f / n, (1.0F - f / n) / f, 1.0F / n), values.GetVector(kShaderVecZBufferParams));
    // The pixel rect: half of the screen's width.
    EXPECT_EQ(Vector4f(320, 480, 1.0F + 1.0F / 320, 1.0F + 1.0F / 480), values.GetVector(kShaderVecScreenParams));
}

// Renders a camera whose steps call Render on it again and checks that the inner call is dropped
// with a warning while the outer one completes.
TEST(CameraRenderGuard, RenderingACameraFromItsOwnRenderIsRefusedWithAWarning)
{
    // Steps that render the camera again from inside its render, as an "OnPostRender" could.
    struct ReentrantSteps : ICameraRenderSteps
    {
        void Cull(Camera&, CullResults&) override {}
        void Render(Camera& camera, CullResults& results, ShaderPassContext& context, int flags) override
        {
            // Counted before the nested call, so if that call were let through the count would
            // reach 2 and the recursion would still stop there.
            ++renders;
            if (renders == 1)
                camera.Render(results, context, flags);
        }
        int renders = 0;
    } steps;
    // The hook keeps a pointer to a local object, so it is reset below before that object goes out
    // of scope.
    SetCameraRenderSteps(&steps);
    TestCameras cameras;
    Camera& camera = cameras.Add("Camera");
    LogCapture log;
    CullResults results;
    // Rendering refuses results that were not culled.
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    // The steps were not reached at all, so the count starts from zero for the real render.
    EXPECT_EQ(0, steps.renders);
    camera.Cull(results);
    ASSERT_TRUE(results.isValid);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    SetCameraRenderSteps(nullptr);
    EXPECT_EQ(1, steps.renders);
    // The mark that refuses nested renders has to be taken off when the outer render ends, or the
    // camera could not render again.
    EXPECT_FALSE(camera.IsRendering());
    // Looks through all captured entries for the exact text and type, since other messages may
    // have been logged as well.
    bool warned = false;
    for (const LogCapture::Entry& entry : log.Entries())
        warned = warned || (entry.type == LogType_Warning &&
                            entry.message == "Attempting to render from a camera that is currently rendering. Create a "
                                             "copy of the camera (Camera.CopyFrom) if you wish to do this.");
    EXPECT_TRUE(warned);
}

namespace RenderLoopTestsDetail
{
// Orders by key only, so records of equal keys may end in any order between themselves; the test
// compares keys.
struct KeyOrder
{
    bool operator()(const std::pair<int, int>& a, const std::pair<int, int>& b) const { return a.first < b.first; }
};

// Makes the same records on every run. The second member is the original position and so unique,
// which lets the test notice a record that was lost or copied twice even when many keys are equal.
std::vector<std::pair<int, int>> Pattern(const char* name, int count)
{
    std::vector<std::pair<int, int>> records;
    // A fixed seed with unsigned arithmetic that wraps at 32 bits, so a failing "random" case can
    // be repeated exactly.
    UInt32 seed = 12345;
    for (int i = 0; i < count; ++i)
    {
        seed = seed * 1664525U + 1013904223U;
        // Random keys lie between 0 and 999, so 20000 records are full of duplicates. "organ pipe"
        // climbs and then falls: a count of 6 gives 0, 1, 2, 3, 2, 1.
        int key = 0;
        if (std::string(name) == "random")
            key = int(seed >> 8) % 1000;
        else if (std::string(name) == "ascending")
            key = i;
        else if (std::string(name) == "descending")
            key = count - i;
        else if (std::string(name) == "organ pipe")
            key = i < count / 2 ? i : count - i;
        records.emplace_back(key, i); // "equal": every key 0
    }
    return records;
}
} // namespace RenderLoopTestsDetail

// Sorts each pattern at each size, first without a job system and then with one, and compares the
// result with a standard sort. Keys are compared first; the full records are compared afterwards
// as sets.
TEST(RenderLoopSorting, TheParallelSortOrdersLikeASequentialSortWithAndWithoutJobs)
{
    using namespace RenderLoopTestsDetail;
    for (bool jobs : {false, true})
    {
        // The first round must run with no job system at all, so it is created here and destroyed
        // at the end of the second round.
        if (jobs)
            CreateJobSystem();
        for (const char* pattern : {"random", "ascending", "descending", "organ pipe", "equal"})
        {
            // By the slot rule checked at the end of this test, counts up to 32 get no job slot,
            // 65 to 67 get one, and 1000 and 20000 get the most, four.
            for (int count : {0, 1, 2, 31, 32, 65, 66, 67, 1000, 20000})
            {
                SCOPED_TRACE(testing::Message() << pattern << ", " << count << " records, jobs " << jobs);
                std::vector<std::pair<int, int>> records = Pattern(pattern, count);
                std::vector<std::pair<int, int>> expected = records;
                std::stable_sort(expected.begin(), expected.end(), KeyOrder());
                ParallelSort<std::pair<int, int>, KeyOrder> sort(records.data(), count, KeyOrder());
                sort.Schedule();
                // The sort works in place on the records, so they may be read only after Wait
                // returns.
                sort.Wait();
                std::vector<int> keys;
                std::vector<int> expectedKeys;
                for (size_t i = 0; i < records.size(); ++i)
                {
                    keys.push_back(records[i].first);
                    expectedKeys.push_back(expected[i].first);
                }
                EXPECT_EQ(expectedKeys, keys);
                // Nothing lost or doubled.
                std::sort(records.begin(), records.end());
                // The default order of pairs compares key and original position, so both lists
                // take a single fixed order and can be compared whole.
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(expected, records);
                if (jobs && count == 20000 && std::string(pattern) == "random")
                {
                    // Makes sure that the round with jobs does hand out work; correct order alone
                    // would also come from a purely sequential run.
                    EXPECT_GT(sort.GetSlotsUsed(), 0);
                }
            }
        }
        if (jobs)
            DestroyJobSystem();
    }
    // Job slots: floor(log2 n) - 5, from 0 to 4.
    const std::pair<int, int> slots[] = {{0, 0}, {63, 0}, {64, 1}, {127, 1}, {128, 2}, {1023, 4}, {1 << 20, 4}};
    // For 1023 records, floor(log2 n) is 9 and 9 - 5 = 4; for 1 << 20 it would be 15 and is capped
    // at 4. 63 records give 5 - 5 = 0, and an empty input gives 0 too.
    for (const std::pair<int, int>& c : slots)
    {
        EXPECT_EQ(c.second, ParallelSortSlotCount(c.first)) << c.first << " records";
    }
}

// Renders a camera twice, once after moving it and once at rest, with steps that draw nothing, so
// that just the bookkeeping around a render is tested.
TEST(CameraRenderGuard, ARenderMeasuresTheCamerasVelocityAndTellsTheBeforeRenderListeners)
{
    struct NoSteps : ICameraRenderSteps
    {
        void Cull(Camera&, CullResults&) override {}
        void Render(Camera&, CullResults&, ShaderPassContext&, int) override {}
    } steps;
    SetCameraRenderSteps(&steps);
    // Static, so the lambda below can use it without capturing anything and can still be passed as
    // a plain function.
    static std::vector<Camera*> s_Told;
    // Keeps its content between runs of the test in one process, so it starts by being emptied.
    s_Told.clear();
    const auto tell = [](Camera& camera) { s_Told.push_back(&camera); };
    GetGlobalCallbacks().beforeCameraRender.Register(tell);
    TestCameras cameras;
    Camera& camera = cameras.Add("Camera");
    // No time manager: the displacement counts as one second's.
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(1.0F, 2.0F, 3.0F));
    CullResults results;
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    // A move of (1, 2, 3) over one second gives that same velocity.
    EXPECT_EQ(Vector3f(1.0F, 2.0F, 3.0F), camera.GetVelocity());
    EXPECT_EQ(std::vector<Camera*>{&camera}, s_Told);
    // Standing still: no velocity.
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    EXPECT_EQ(Vector3f(0.0F, 0.0F, 0.0F), camera.GetVelocity());
    // Needs the same function as the registration, which is why the lambda has a name.
    GetGlobalCallbacks().beforeCameraRender.Unregister(tell);
    SetCameraRenderSteps(nullptr);
}

namespace RenderLoopTestsDetail
{
// What the recording path and shadow passes saw, in order.
std::vector<std::string> s_PathCalls;

void RecordOpaque(RenderLoop& loop, ShaderPassContext&)
{
    // Logs the queue range the loop has set at the moment of the call, so the entry shows both the
    // order of the steps and what each would draw.
    s_PathCalls.push_back("opaque " + std::to_string(loop.GetFirstQueue()) + "-" + std::to_string(loop.GetLastQueue()));
}

void RecordTransparent(RenderLoop& loop, ShaderPassContext&)
{
    s_PathCalls.push_back("transparent " + std::to_string(loop.GetFirstQueue()) + "-" +
                          std::to_string(loop.GetLastQueue()));
}

void RecordShadows(RenderLoop& loop, ShaderPassContext&)
{
    // Logs the path as its number, which is the value passed to Run.
    s_PathCalls.push_back("shadows " + std::to_string(loop.GetRenderingPath()));
}
} // namespace RenderLoopTestsDetail

// A path draws through the steps registered for it (each of the four has its own); a path without
// steps of its own draws as the forward path does; the lighting's shadow passes run before the
// opaque list.
TEST(RenderPaths, TheLoopRunsTheCamerasPathThroughItsRegisteredSteps)
{
    using namespace RenderLoopTestsDetail;
    EXPECT_STREQ("Forward", GetRenderPathSteps(kCameraRenderPathForward).name);
    EXPECT_STREQ("Vertex Lit", GetRenderPathSteps(kCameraRenderPathVertexLit).name);
    EXPECT_STREQ("Deferred Lighting", GetRenderPathSteps(kCameraRenderPathDeferredLighting).name);
    EXPECT_STREQ("Deferred Shading", GetRenderPathSteps(kCameraRenderPathDeferredShading).name);
    // Values just outside the four paths fall back to the forward steps; comparing addresses
    // proves that it is the very same entry.
    for (int path : {-1, 4})
        EXPECT_EQ(&GetRenderPathSteps(kCameraRenderPathForward), &GetRenderPathSteps(path)) << path;

    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    TestCameras cameras;
    Camera& camera = cameras.Add("Camera");
    CullResults results;
    camera.Cull(results);
    ASSERT_TRUE(results.isValid);
    const RenderPathSteps recording = {"Recording", &RecordOpaque, &RecordTransparent};
    const ShadowPassSteps shadows = {&RecordShadows};
    // Remembers the entry in place, so that it can be registered again at the end.
    const RenderPathSteps& deferredShading = GetRenderPathSteps(kCameraRenderPathDeferredShading);
    // The table is given a pointer to a local, as is the shadow hook on the next line; both are
    // taken out again right after the run.
    RegisterRenderPathSteps(kCameraRenderPathDeferredShading, &recording);
    SetShadowPassSteps(&shadows);
    s_PathCalls.clear();
    RenderLoop loop(camera);
    loop.Run(kCameraRenderPathDeferredShading, results, GetShaderPassContext());
    SetShadowPassSteps(nullptr);
    RegisterRenderPathSteps(kCameraRenderPathDeferredShading, nullptr);
    // The shadow passes come first, with path 3, and the two queue ranges meet at 2501 and
    // together span 0 to 5000.
    EXPECT_EQ((std::vector<std::string>{"shadows 3", "opaque 0-2501", "transparent 2501-5000"}), s_PathCalls);
    // Without steps of its own a path draws as the forward path does.
    EXPECT_EQ(&GetRenderPathSteps(kCameraRenderPathForward), &GetRenderPathSteps(kCameraRenderPathDeferredShading));
    // Done after the fallback check, which needs the slot without steps; later tests find the path
    // as it was.
    RegisterRenderPathSteps(kCameraRenderPathDeferredShading, &deferredShading);
}

// The targets a loop publishes: stored by slot, slot 1 answering the device's current colour target,
// indices outside the fifteen answering nothing; released, they go back to the temporary pool.
TEST(RenderLoopTargetSlots, SlotsHoldTheirTargetsUntilTheTemporariesAreReleased)
{
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    // The pool is shared by the process, so it is destroyed at the end only if this test created
    // it.
    const bool ownPool = GetTempBufferPool() == nullptr;
    if (ownPool)
        CreateTempBufferPool();
    TestCameras cameras;
    Camera& camera = cameras.Add("Camera");
    RenderLoop loop(camera);
    RenderTexture* published = GetTempBufferPool()->GetTempBuffer(16, 16, 0, kRTFormatARGB32, 0, 0, 1);
    ASSERT_NE(nullptr, published);
    loop.SetTargetSlot(3, published);
    // The slot count is one past the last valid index, and -1 is one before the first; both writes
    // must be ignored.
    loop.SetTargetSlot(RenderLoop::kTargetSlotCount, published);
    loop.SetTargetSlot(-1, published);
    // One texture now sits in slots 3 and 7, so the release has to cope with a target that is held
    // more than once.
    loop.SetTargetSlot(7, published);
    EXPECT_EQ(published, loop.GetTargetSlot(3));
    EXPECT_EQ(nullptr, loop.GetTargetSlot(4));
    EXPECT_EQ(nullptr, loop.GetTargetSlot(RenderLoop::kTargetSlotCount));
    EXPECT_EQ(nullptr, loop.GetTargetSlot(-1));
    loop.SetTargetSlot(1, published);
    // Slot 1 has just been given the published texture, yet a read answers with the device's
    // current target.
    EXPECT_EQ(RenderTexture::GetCurrentTarget(), loop.GetTargetSlot(1));

    loop.ReleaseTemporaries();
    EXPECT_EQ(nullptr, loop.GetTargetSlot(3));
    // Back in the pool: the next request of the same description gets it again.
    RenderTexture* again = GetTempBufferPool()->GetTempBuffer(16, 16, 0, kRTFormatARGB32, 0, 0, 1);
    EXPECT_EQ(published, again);
    // Taken from the pool a second time, so it is handed back before the pool may be destroyed.
    GetTempBufferPool()->ReleaseTempBuffer(again);
    if (ownPool)
        DestroyTempBufferPool();
}
