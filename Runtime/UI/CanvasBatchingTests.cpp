/*
 * Checks how canvas elements receive a draw depth, a sort order, draw groups, draw calls and
 * shader properties, using hand-made quads as input. Depths runs the depth step by itself, while
 * Build chains sorting and batching as the real build does and turns the groups into a short
 * string that cases can compare. Tests that look into the batch state pair their Built with a
 * ReleasedState, which releases the state at scope exit. The extreme-value test runs through a
 * child process, because a failure there may show as an endless sort or huge memory use instead of
 * a wrong value.
 */
#include "Runtime/UI/CanvasBatching.h"

#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/TestSupport/BoundedChildTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace CanvasBatchingTests
{
// A flat quad element over the rectangle with the material and texture, 4 vertices, 6 indices.
CanvasElement Quad(float minX, float minY, float maxX, float maxY, SInt32 material = 1, SInt32 texture = 0)
{
    CanvasElement element;
    element.materialID = material;
    element.textureID = texture;
    element.subMesh.vertexCount = 4;
    element.subMesh.indexCount = 6;
    element.canvasBounds = MinMaxAABB(Vector3f(minX, minY, 0), Vector3f(maxX, maxY, 0));
    // The maximum sides are stored negated, so one kind of comparison serves all four lanes.
    // Quad(0, 0, 10, 10) gives {0, 0, -10, -10} and {10, 10, 0, 0}. Two rectangles overlap when
    // the first's rectA is below the second's rectB in all four lanes; touching edges compare
    // equal and so do not overlap.
    const float a[4] = {minX, minY, -maxX, -maxY};
    const float b[4] = {maxX, maxY, -minX, -minY};
    std::copy(a, a + 4, element.rectA);
    std::copy(b, b + 4, element.rectB);
    // Set by hand because these quads do not pass through FillCanvasElement, which decides
    // visibility in a real build.
    element.visible = 1;
    return element;
}

// Element indices follow array positions, as the fill step numbers them.
void Number(std::vector<CanvasElement>& elements)
{
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i].elementIndex = SInt32(i);
}

// Returns the depths in array order. One grid lives across the whole loop, so the depth of an
// element can depend on those handled before it. The caller's elements are numbered in place,
// hence the non-const reference.
std::vector<SInt32> Depths(std::vector<CanvasElement>& elements, SInt32 cellSize = 10)
{
    Number(elements);
    CanvasDepthGrid grid;
    std::vector<SInt32> depths;
    for (const CanvasElement& element : elements)
        depths.push_back(ComputeElementDepth(grid, element, elements.data(), cellSize));
    return depths;
}

// The sorted order as element indices, and the batches as "g<material>:<vertices>,<vertices> ..."
// ("n" for a nested group).
struct Built
{
    std::vector<SInt32> order;
    std::string batches;
    // Sized to the number of elements, so a nested canvas has a record here too, though an
    // inactive one.
    std::vector<CanvasGeometryRecord> records;
    CanvasBatchState state;
};

// Takes the elements by value, so numbering them leaves the caller's list alone. Results are
// appended to the order and the batch string, so a Built serves for one call.
void Build(std::vector<CanvasElement> elements, Built& built, SInt32 cellSize = 10, float tintAlpha = 1.0F)
{
    Number(elements);
    std::vector<CanvasElement> sorted(elements.size());
    SortCanvasElements(elements.data(), UInt32(elements.size()), sorted.data(), cellSize);
    for (const CanvasElement& element : sorted)
        built.order.push_back(element.elementIndex);
    built.records.resize(elements.size());
    built.state.ResetForBuild();
    // The three ones are the red, green and blue of the tint; the sorted array, not the input
    // array, is what gets batched.
    BuildCanvasBatches(built.state, sorted.data(), built.records.data(), UInt32(sorted.size()), 1, 1, 1, tintAlpha);
    for (const CanvasDrawGroup& group : built.state.drawGroups)
    {
        if (!built.batches.empty())
            built.batches += " ";
        if (group.nestedCanvas)
        {
            built.batches += "n";
            continue;
        }
        built.batches += "g" + std::to_string(group.materialID) + ":";
        for (UInt32 c = 0; c < group.drawCallCount; ++c)
        {
            // The draw calls of all groups lie in one array; a group names its share by a first
            // index and a count. Two calls of 4 vertices in a group of material 1 read "g1:4,4".
            built.batches +=
                (c > 0 ? "," : "") + std::to_string(built.state.drawCalls[group.firstDrawCall + c].range.vertexCount);
        }
    }
}

// Releases the batch state on leaving the scope, also when a failed ASSERT returns early. It holds
// a reference, so it must be declared after the Built it refers to: it is then destroyed first.
struct ReleasedState
{
    ~ReleasedState() { ReleaseCanvasBatchState(state); }
    CanvasBatchState& state;
};

// The sheet is read by property index, so the name is first looked up within the vector group.
Vector4f VectorOf(const ShaderPropertySheet& sheet, int nameID)
{
    return sheet.GetVector(sheet.FindPropertyIndex(nameID, kPropertyGroupVector));
}

// The reader below is installed as a bare function address and receives nothing but an output
// pointer, so the wanted colour space reaches it through this static.
bool s_Linear = false;
bool ReadColorSpace(SInt32* space)
{
    *space = s_Linear ? kLinearColorSpace : kGammaColorSpace;
    return true;
}
bool AllowColorSpace()
{
    return true;
}
} // namespace CanvasBatchingTests

using CanvasBatchingTests::Quad;

TEST(CanvasBatching, DepthsFollowOverlapsAndBatchability)
{
    using CanvasBatchingTests::Depths;
    struct Case
    {
        const char* name;
        std::vector<CanvasElement> elements;
        std::vector<SInt32> depths;
    };
    // Cells are 10 units wide here. In "on top of the higher of two" the third quad matches the
    // first, but the second lies between them at depth 1, so it gets 2. In "batchable with the
    // highest only" it matches that second quad and shares its depth 1. In "across cells" the wide
    // quad spans columns 0 to 3 and the small one lies in column 3 alone, so the wide one must be
    // found from a cell other than its first.
    std::vector<Case> cases = {
        {"apart, same material", {Quad(0, 0, 10, 10), Quad(20, 0, 30, 10)}, {0, 0}},
        {"overlapping, same material", {Quad(0, 0, 10, 10), Quad(5, 5, 15, 15)}, {0, 0}},
        {"overlapping, other material", {Quad(0, 0, 10, 10), Quad(5, 5, 15, 15, 2)}, {0, 1}},
        {"overlapping, other texture", {Quad(0, 0, 10, 10), Quad(5, 5, 15, 15, 1, 7)}, {0, 1}},
        {"touching edges, other material", {Quad(0, 0, 10, 10), Quad(10, 0, 20, 10, 2)}, {0, 0}},
        {"on top of the higher of two", {Quad(0, 0, 10, 10), Quad(0, 0, 10, 10, 2), Quad(0, 0, 10, 10)}, {0, 1, 2}},
        {"batchable with the highest only",
         {Quad(0, 0, 10, 10), Quad(0, 0, 10, 10, 2), Quad(0, 0, 10, 10, 2)},
         {0, 1, 1}},
        {"across cells", {Quad(0, 0, 35, 5), Quad(31, 0, 32, 1, 2)}, {0, 1}},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.depths, Depths(c.elements));
    }
}

TEST(CanvasBatching, SortingAndBatchingCutGroupsAndCalls)
{
    using CanvasBatchingTests::Build;
    using CanvasBatchingTests::Built;
    CanvasElement tilted = Quad(0, 0, 10, 10);
    tilted.flat = 0;
    // Material 0 would hide an ordinary element in FillCanvasElement; a nested canvas is exempt
    // from that test.
    CanvasElement nested = Quad(0, 0, 10, 10, 0);
    nested.nestedCanvas = 1;
    // Two of these need 70000 vertices, more than a 16-bit index can address, so they must become
    // two draw calls even though everything else matches.
    CanvasElement big = Quad(0, 0, 10, 10);
    big.subMesh.vertexCount = 35000;
    CanvasElement clipped = Quad(0, 0, 10, 10);
    clipped.clipEnabled = 1;
    const float clip[4] = {1, 2, 3, 4};
    std::copy(clip, clip + 4, clipped.clipRect);
    CanvasElement nearlySame = clipped;
    // Floats near 3 are about 2.4e-7 apart, so the sum lands two steps up, a difference of about
    // 4.8e-7 that stays under the 1e-6 tolerance.
    nearlySame.clipRect[2] += 5e-7F;
    CanvasElement different = clipped;
    // Floats near 4 are about 4.8e-7 apart, so this moves four steps, about 1.9e-6, and exceeds
    // the tolerance.
    different.clipRect[3] += 2e-6F;
    CanvasElement otherAtFar = Quad(100, 100, 110, 110, 2);

    struct Case
    {
        const char* name;
        std::vector<CanvasElement> elements;
        std::vector<SInt32> order;
        std::string batches;
    };
    // A material change starts a new group, while a different clip rectangle or too many vertices
    // starts a new call inside the same group. In the nested case both quads share a material, yet
    // the nested canvas between them keeps them from merging.
    std::vector<Case> cases = {
        {"apart, equal material and texture", {Quad(0, 0, 10, 10), Quad(20, 0, 30, 10)}, {0, 1}, "g1:8"},
        // The overlapping element of the lower material goes one depth up, after the far one.
        {"overlap with another material",
         {Quad(0, 0, 10, 10, 2), Quad(5, 5, 15, 15, 1), Quad(50, 0, 60, 10, 2)},
         {0, 2, 1},
         "g2:8 g1:4"},
        // Flat elements after a tilted one never sort before it, even with a lower material and
        // no overlap; the draw call after it takes what matches.
        {"tilted element", {Quad(0, 0, 10, 10, 2), tilted, Quad(50, 50, 60, 60, 1)}, {0, 1, 2}, "g2:4 g1:8"},
        {"70000 vertices", {big, big}, {0, 1}, "g1:35000,35000"},
        {"clip rectangles within 1e-6", {clipped, nearlySame}, {0, 1}, "g1:8"},
        {"clip rectangles beyond 1e-6", {clipped, different}, {0, 1}, "g1:4,4"},
        {"nested canvas", {Quad(0, 0, 10, 10), nested, Quad(0, 0, 10, 10)}, {0, 1, 2}, "g1:4 n g1:4"},
        {"material groups stay apart", {Quad(0, 0, 10, 10, 1), otherAtFar}, {0, 1}, "g1:4 g2:4"},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh Built per case, since Build appends to its results.
        Built built;
        CanvasBatchingTests::ReleasedState release{built.state};
        Build(c.elements, built);
        EXPECT_EQ(c.order, built.order);
        EXPECT_EQ(c.batches, built.batches);
    }

    // The nested canvas leaves an inactive geometry record between two active ones; draw-call
    // vertices count on across calls.
    Built built;
    CanvasBatchingTests::ReleasedState release{built.state};
    Build({Quad(0, 0, 10, 10), nested, Quad(0, 0, 10, 10)}, built);
    // Stops the test here on a wrong size, because the lines below index the records directly.
    ASSERT_EQ(3u, built.records.size());
    EXPECT_EQ((std::vector<int>{1, 0, 1}),
              (std::vector<int>{built.records[0].active, built.records[1].active, built.records[2].active}));
    EXPECT_EQ(4u, built.records[2].drawCallFirstVertex);
    // The second call's indices count from its first vertex, which is the draw's base vertex.
    EXPECT_EQ(4u, built.state.drawCalls[1].range.baseVertex);
    EXPECT_EQ(0u, built.state.drawCalls[1].range.firstVertex);
    // The first call holds 6 indices of 2 bytes, so the second starts at byte 12.
    EXPECT_EQ(12u, built.state.drawCalls[1].range.firstIndexByte);
}

TEST(CanvasBatching, DrawCallsCarryTextureClipAndColourProperties)
{
    using CanvasBatchingTests::VectorOf;
    const CanvasDrawCallPropertyIDs& ids = GetCanvasDrawCallPropertyIDs();
    // The two elements differ in material, so they end up in two draw calls: the first with
    // clipping and an alpha-only texture, the second with neither.
    CanvasElement clipped = Quad(0, 0, 10, 10, 1, 5);
    clipped.clipEnabled = 1;
    const float clip[4] = {1, 2, 3, 4};
    std::copy(clip, clip + 4, clipped.clipRect);
    clipped.alphaOnlyTexture = 1;
    const float info[4] = {0.25F, 0.5F, 4, 2};
    std::copy(info, info + 4, clipped.textureInfo);
    CanvasElement plain = Quad(20, 0, 30, 10, 2, 0);
    // The final alpha is the element's 0.8 times the inherited 0.5, which is the 0.4 expected in
    // both colour spaces.
    plain.color = ColorRGBA(0.5F, 0.5F, 0.5F, 0.8F);
    plain.inheritedAlpha = 0.5F;

    for (bool linear : {false, true})
    {
        SCOPED_TRACE(linear ? "linear" : "gamma");
        // The static and both readers must be in place before Build, which looks up the active
        // colour space while it computes the record colours.
        CanvasBatchingTests::s_Linear = linear;
        SetGraphicsColorSpaceCapabilityReader(&CanvasBatchingTests::AllowColorSpace);
        SetPlayerSettingsColorSpaceReader(&CanvasBatchingTests::ReadColorSpace);
        CanvasBatchingTests::Built built;
        CanvasBatchingTests::ReleasedState release{built.state};
        CanvasBatchingTests::Build({clipped, plain}, built);
        // Taken out right after the build and before the first ASSERT, so an early return cannot
        // leave these readers installed for other tests.
        SetPlayerSettingsColorSpaceReader(nullptr);
        SetGraphicsColorSpaceCapabilityReader(nullptr);
        ASSERT_EQ(2u, built.state.usedDrawCalls);

        const ShaderPropertySheet& first = *built.state.drawCalls[0].properties;
        // The element's clip rectangle is position and size, the shader's is two corners: {1, 2,
        // 3, 4} becomes (1, 2, 1 + 3, 2 + 4).
        EXPECT_EQ(Vector4f(1, 2, 4, 6), VectorOf(first, ids.clipRect));
        EXPECT_EQ(1.0F, first.GetFloat(first.FindPropertyIndex(ids.useClipRect, kPropertyGroupFloat)));
        EXPECT_EQ(Vector4f(1, 1, 1, 0), VectorOf(first, ids.textureSampleAdd));
        const TexturePropertyRecord* texture =
            first.GetTextureRecord(first.FindPropertyIndex(ids.mainTex, kPropertyGroupTexture));
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(5, texture->textureID);

        const ShaderPropertySheet& second = *built.state.drawCalls[1].properties;
        const float infinity = std::numeric_limits<float>::infinity();
        // An unclipped call still gets a clip rectangle, an infinite one that holds every finite
        // point, together with a use flag of 0.
        EXPECT_EQ(Vector4f(-infinity, -infinity, infinity, infinity), VectorOf(second, ids.clipRect));
        EXPECT_EQ(0.0F, second.GetFloat(second.FindPropertyIndex(ids.useClipRect, kPropertyGroupFloat)));
        EXPECT_EQ(Vector4f(0, 0, 0, 0), VectorOf(second, ids.textureSampleAdd));
        const TexturePropertyRecord* none =
            second.GetTextureRecord(second.FindPropertyIndex(ids.mainTex, kPropertyGroupTexture));
        // The texture property exists even without a texture and then carries ID 0, so the pointer
        // must not be null.
        ASSERT_NE(nullptr, none);
        EXPECT_EQ(0, none->textureID);
        EXPECT_EQ(Vector4f(1, 1, 1, 1), second.GetVector(second.FindPropertyIndex(
                                            FastPropertyName::AssignID("_MainTex_TexelSize"), kPropertyGroupVector)));

        // 0.5 grey: about 0.214 in linear space; alpha is never converted.
        const CanvasGeometryRecord& record = built.records[1];
        EXPECT_NEAR(linear ? 0.214F : 0.5F, record.color.r, 1e-3F);
        EXPECT_NEAR(record.color.r, record.color.b, 1e-6F);
        EXPECT_FLOAT_EQ(0.4F, record.color.a);
    }
}

TEST(CanvasBatching, TheGridCellIsNeverBelowOne)
{
    CanvasSortSettings settings;
    settings.bucketSize = 0.1F;
    settings.minCellSize = 0;
    // A 1 x 1 world-space canvas with 1 unit of content gives 0 from both terms.
    EXPECT_EQ(1, ComputeCanvasSortCellSize(settings, Vector3f(0, 0, 0), Vector3f(1, 1, 0)));
    // Minimum above maximum, as for bounds around nothing: the extent is negative infinity and the
    // result must still be 1.
    EXPECT_EQ(1, ComputeCanvasSortCellSize(settings, Vector3f::infinity, -Vector3f::infinity));
    // The longer side decides: 500 * 0.1 gives 50, where the side of 20 would give 2. Below, a
    // minimum of 120 overrides that 50.
    EXPECT_EQ(50, ComputeCanvasSortCellSize(settings, Vector3f(0, 0, 0), Vector3f(500, 20, 0)));
    settings.minCellSize = 120;
    EXPECT_EQ(120, ComputeCanvasSortCellSize(settings, Vector3f(0, 0, 0), Vector3f(500, 20, 0)));

    // A zero cell size handed to the sort is taken as 1, and content without a number covers no
    // cell: both still sort.
    std::vector<CanvasElement> elements = {Quad(0, 0, 0.5F, 0.5F), Quad(0.2F, 0.2F, 0.7F, 0.7F, 2),
                                           Quad(std::nanf(""), 0, 1, 1, 3)};
    CanvasBatchingTests::Number(elements);
    std::vector<CanvasElement> sorted(elements.size());
    SortCanvasElements(elements.data(), UInt32(elements.size()), sorted.data(), 0);
    // Element 1 overlaps element 0 with another material and goes to depth 1. The element with the
    // NaN side stays at depth 0 and follows element 0 there by its higher material, giving 0, 2,
    // 1.
    EXPECT_EQ(0, sorted[0].elementIndex);
    EXPECT_EQ(2, sorted[1].elementIndex);
    EXPECT_EQ(1, sorted[2].elementIndex);
}

// Extreme numbers as element coordinates and as the sorting bucket: each sort ends (infinite sides
// used to make an element cover 2^30 x 2^30 cells; a tiny or negative bucket one-unit cells over
// full-screen elements), every element comes out once, and overlaps across infinite sides still
// order the elements.
TEST(CanvasBatching, DISABLED_ExtremeValuesChild)
{
    // Limits the whole process, so this test is meant for the child process; the DISABLED_ prefix
    // keeps it out of a normal run.
    BoundChildAddressSpace();
    const float inf = std::numeric_limits<float>::infinity();
    // 2147483648 is one more than the largest SInt32, so it cannot be converted to a cell number
    // directly.
    const float values[] = {0.0F, -0.0F, -3.0F, 1e-30F, 1e30F, 2147483648.0F, std::nanf(""), inf, -inf};
    for (float value : values)
    {
        // Every element has its own material, so no two can batch and an overlap has to raise the
        // depth. That makes the order of the first three full-screen quads certain.
        std::vector<CanvasElement> elements = {
            Quad(0, 0, 1920, 1080, 1),      Quad(0, 0, 1920, 1080, 2),           Quad(0, 0, 1920, 1080, 3),
            Quad(value, 0, 100, 100, 4),    Quad(0, value, 100, 100, 5),         Quad(-100, -100, value, 50, 6),
            Quad(-100, -100, 50, value, 7), Quad(value, value, value, value, 8), Quad(-inf, -inf, inf, inf, 9),
            Quad(10, 10, 20, 20, 10),
        };
        CanvasBatchingTests::Number(elements);
        MinMaxAABB bounds;
        for (const CanvasElement& element : elements)
            bounds.Encapsulate(element.canvasBounds);
        CanvasSortSettings settings;
        settings.bucketSize = value;
        settings.minCellSize = 0;
        const SInt32 cellSize = ComputeCanvasSortCellSize(settings, bounds.m_Min, bounds.m_Max);
        EXPECT_GE(cellSize, 1) << value;
        std::vector<CanvasElement> sorted(elements.size());
        SortCanvasElements(elements.data(), UInt32(elements.size()), sorted.data(), cellSize);
        // The inverse of the sorted order, with -1 for an element not seen. Both arrays have the
        // same length, so an element that came out twice would leave another at -1.
        std::vector<int> position(elements.size(), -1);
        for (size_t i = 0; i < sorted.size(); ++i)
            position[size_t(sorted[i].elementIndex)] = int(i);
        for (size_t i = 0; i < position.size(); ++i)
            EXPECT_NE(-1, position[i]) << value << ": element " << i << " is missing";
        EXPECT_LT(position[0], position[1]) << value;
        EXPECT_LT(position[1], position[2]) << value;
        // The unbounded element overlaps what came before it and what follows it.
        EXPECT_LT(position[2], position[8]) << value;
        EXPECT_LT(position[8], position[9]) << value;
    }
}

TEST(CanvasBatching, ExtremeValuesFinishInBoundedTimeAndMemory)
{
    // The string must match the suite and test name above, prefix included, or the child would not
    // run that test.
    EXPECT_TRUE(PassesInBoundedChild("CanvasBatching.DISABLED_ExtremeValuesChild", 120));
}

TEST(CanvasBatching, ALargerCellForFarContentKeepsTheDepths)
{
    // Content spanning far more cells than the grid holds is sorted on larger cells: the same order
    // as on small cells.
    std::vector<CanvasElement> elements = {Quad(0, 0, 10, 10, 1), Quad(5, 5, 15, 15, 2), Quad(100000, 0, 100010, 10, 1),
                                           Quad(100005, 5, 100015, 15, 1), Quad(8, 8, 100008, 9, 3)};
    const std::vector<SInt32> fine = CanvasBatchingTests::Depths(elements, 10);
    CanvasBatchingTests::Built built;
    CanvasBatchingTests::Build(elements, built, 10);
    EXPECT_EQ((std::vector<SInt32>{0, 2, 3, 1, 4}), built.order);
    EXPECT_EQ((std::vector<SInt32>{0, 1, 0, 0, 2}), fine);
}
