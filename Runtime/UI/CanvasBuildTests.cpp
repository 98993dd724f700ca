/*
 * Checks the stages of a canvas build one at a time, then all of them together. Instructions are
 * first marked with their live materials, then turned into elements, and hand-made geometry
 * records are written into plain byte vectors. The last test runs the whole job chain over
 * thousands of instructions and repeats the same steps by hand in one range, expecting equal
 * groups, draw calls and bounds. Meshes and materials are real objects, which must outlive the
 * builds that refer to them.
 */
#include "Runtime/UI/CanvasBuild.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include "Runtime/UI/CanvasBatching.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace CanvasBuildTests
{
// A namespace-scope constant, so the environment is registered during static initialisation,
// before the test runner starts and any test can produce an object.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Marking works from an instance ID alone, so a TextAsset does for a material here. The caller
// destroys the object.
Object* NewMaterialStandIn()
{
    return Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault);
}

// A quad mesh (positions only, or with the given colours) whose shared data the test holds.
struct QuadData
{
    // Takes a reference to the mesh's shared data only after vertices, colours and triangles are
    // set, so what the records read is the finished quad.
    explicit QuadData(const ColorRGBA32* colors = nullptr)
    {
        mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(corners, 4);
        if (colors != nullptr)
            mesh->SetColors32(colors, 4);
        // Two triangles share the diagonal from corner 0 to corner 2. This gives the four vertices
        // and six indices that Record() states.
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetTriangles(indices, 6, 0);
        data = mesh->AcquireSharedMeshData();
    }
    ~QuadData()
    {
        // Gives back the reference taken in the constructor, before the mesh itself goes.
        ThreadSharedObject::Release(data, kMemVertexData);
        DestroySingleObject(mesh);
    }
    Mesh* mesh = nullptr;
    SharedMeshData* data = nullptr;
};

// Describes the whole quad as one record, starting at vertex 0 and index byte 0. The empty braces
// zero the fields not set here, and active has to be set because only active records are written.
CanvasGeometryRecord Record(SharedMeshData* data, const Matrix4x4f& matrix, const ColorRGBA& factor,
                            UInt32 drawCallFirstVertex)
{
    CanvasGeometryRecord record{};
    record.meshData = data;
    record.firstVertex = 0;
    record.vertexCount = 4;
    record.firstIndexByte = 0;
    record.indexCount = 6;
    record.matrix = matrix;
    record.color = factor;
    record.drawCallFirstVertex = drawCallFirstVertex;
    record.active = 1;
    return record;
}

// Reads an attribute at vertex x stride + offset; vertex 5 at offset 24 starts at byte 5 x 60 + 24
// = 324. Copying the bytes avoids reading a T through a byte pointer that may not be aligned for
// it.
template<typename T>
T Read(const std::vector<UInt8>& vertices, UInt32 vertex, UInt32 offset)
{
    T value;
    std::memcpy(&value, vertices.data() + vertex * kCanvasVertexStride + offset, sizeof(T));
    return value;
}
} // namespace CanvasBuildTests

// Whether a material is live is decided on the main thread when the build is scheduled; filling
// on a worker reads only that record, so an object created or destroyed meanwhile cannot race.
TEST(CanvasBuild, MaterialLivenessIsDecidedBeforeTheFill)
{
    Object* live = CanvasBuildTests::NewMaterialStandIn();
    Object* gone = CanvasBuildTests::NewMaterialStandIn();
    // The ID is taken while the object still exists; afterwards there is nothing left to ask.
    const SInt32 goneID = gone->GetInstanceID();
    DestroySingleObject(gone);

    CanvasInstruction instruction;
    instruction.count = 3;
    instruction.materialIDs[0] = live->GetInstanceID();
    instruction.materialIDs[1] = goneID;
    instruction.materialIDs[2] = 0;
    for (int k = 0; k < 3; ++k)
    {
        instruction.subMeshes[k].indexCount = 6;
        instruction.subMeshes[k].vertexCount = 4;
    }
    // Both rects hold minimum x, y and then the maximum negated, or the reverse: A is (0, 0, -10,
    // -10) and B is (10, 10, 0, 0) for a square from 0 to 10. It has an area, so culling empty
    // rects cannot be what hides an element in this test.
    instruction.rectA[0] = instruction.rectA[1] = 0.0F;
    instruction.rectB[0] = instruction.rectB[1] = 10.0F;
    instruction.rectA[2] = instruction.rectA[3] = -10.0F;
    instruction.rectB[2] = instruction.rectB[3] = 0.0F;

    // Not yet marked: nothing is taken for live.
    CanvasElement element;
    FillCanvasElement(element, instruction, 0, true);
    EXPECT_EQ(0, element.visible);

    MarkLiveCanvasMaterials(&instruction, 1);
    // Bit k belongs to material k. The destroyed object's ID and ID 0 leave bits 1 and 2 clear, so
    // just bit 0 remains.
    EXPECT_EQ(0x1, instruction.liveMaterials);
    struct Case
    {
        int subMesh;
        UInt8 visible;
    };
    // One live material, one destroyed, one with ID 0, and sub-mesh 5, which lies beyond the
    // instruction's count of 3.
    for (Case c : {Case{0, 1}, Case{1, 0}, Case{2, 0}, Case{5, 0}})
    {
        FillCanvasElement(element, instruction, c.subMesh, true);
        EXPECT_EQ(c.visible, element.visible) << "sub-mesh " << c.subMesh;
    }

    // Destroyed after marking: the fill keeps what the main thread decided for this build.
    DestroySingleObject(live);
    FillCanvasElement(element, instruction, 0, true);
    EXPECT_EQ(1, element.visible);
    // Marking works the mask out afresh instead of adding to it, so the bit set earlier is
    // cleared.
    MarkLiveCanvasMaterials(&instruction, 1);
    EXPECT_EQ(0, instruction.liveMaterials);
}

TEST(CanvasBuild, GeometryWritesSixtyByteVerticesWithDefaultsAndRebasedIndices)
{
    using namespace CanvasBuildTests;
    QuadData plain;
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(0, 0) = 2.0F;
    matrix.Get(1, 1) = 2.0F;
    matrix.Get(2, 2) = 2.0F;
    matrix.Get(0, 3) = 5.0F;
    // Two records in two draw calls: the second's indices count from its draw call's first vertex.
    const CanvasGeometryRecord records[2] = {Record(plain.data, matrix, ColorRGBA(1, 1, 1, 1), 0),
                                             Record(plain.data, Matrix4x4f::identity, ColorRGBA(2, 1, -1, 0.5F), 4)};
    // Room for both quads: the first record fills vertices 0 to 3 and the second 4 to 7, so vertex
    // 5 below carries the second record's factor. Its alpha of 0.5 gives 127.5, which is rounded
    // up to 128.
    std::vector<UInt8> vertices(8 * kCanvasVertexStride);
    std::vector<UInt16> indices(12);
    WriteCanvasGeometry(records, 2, vertices.data(), indices.data(), false);

    // Corner 2 is (1, 1, 0); scaled by 2 and moved by 5 along x it lands at (2 + 5, 2, 0).
    EXPECT_EQ(Vector3f(7, 2, 0), Read<Vector3f>(vertices, 2, 0));
    // No normal, colour or tangent channel: the normal matrix (scale removed) times (0, 0, -1),
    // white, (1, 0, 0, -1).
    EXPECT_EQ(Vector3f(0, 0, -1), Read<Vector3f>(vertices, 2, 12));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), Read<ColorRGBA32>(vertices, 2, 24));
    EXPECT_EQ(Vector2f(0, 0), Read<Vector2f>(vertices, 2, 28));
    EXPECT_EQ(Vector4f(1, 0, 0, -1), Read<Vector4f>(vertices, 2, 44));
    // A factor above 1 saturates, a negative one gives 0.
    EXPECT_EQ(ColorRGBA32(255, 255, 0, 128), Read<ColorRGBA32>(vertices, 5, 24));
    // The second quad's vertices sit at 4 to 7, but its draw call also starts at vertex 4, so its
    // indices run from 0 again. Had both records shared one draw call from vertex 0, they would
    // read 4, 5, 6, 4, 6, 7.
    const std::vector<UInt16> expected = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3};
    EXPECT_EQ(expected, indices);
}

TEST(CanvasBuild, LinearColorSpaceLinearisesVertexColoursButNeverAlpha)
{
    using namespace CanvasBuildTests;
    // Green and alpha hold the same byte, so the output shows which of them was converted: green
    // drops to 1 while alpha stays 10. Red tests the curved part and 255 the upper end, which maps
    // to itself.
    const ColorRGBA32 colors[4] = {ColorRGBA32(188, 10, 255, 10), ColorRGBA32(188, 10, 255, 10),
                                   ColorRGBA32(188, 10, 255, 10), ColorRGBA32(188, 10, 255, 10)};
    QuadData colored(colors);
    const CanvasGeometryRecord record = Record(colored.data, Matrix4x4f::identity, ColorRGBA(1, 1, 1, 1), 0);
    std::vector<UInt8> vertices(4 * kCanvasVertexStride);
    std::vector<UInt16> indices(6);
    WriteCanvasGeometry(&record, 1, vertices.data(), indices.data(), true);
    EXPECT_NEAR(0.503F, CanvasGammaToLinear(188 / 255.0F), 0.001F);
    // 10 / 255 is about 0.039, just under the 0.04045 where the sRGB curve stops being a straight
    // line, so the result is a plain division. Times 255 it is about 0.77, which rounds to the
    // green byte 1 expected below.
    EXPECT_FLOAT_EQ(10 / 255.0F / 12.92F, CanvasGammaToLinear(10 / 255.0F));
    const ColorRGBA32 written = Read<ColorRGBA32>(vertices, 0, 24);
    EXPECT_EQ(UInt8(CanvasGammaToLinear(188 / 255.0F) * 255.0F + 0.5F), written.r);
    EXPECT_EQ(1, written.g);
    EXPECT_EQ(255, written.b);
    EXPECT_EQ(10, written.a);
}

TEST(CanvasBuild, JobsOverSeveralRangesEqualOneSequentialBuild)
{
    using namespace CanvasBuildTests;
    // A job system that is already running is used and left running; one is destroyed at the end
    // only if this test created it.
    const bool ownJobs = GetJobQueue() == nullptr;
    if (ownJobs)
        CreateJobSystem();
    QuadData quad;
    Object* material = NewMaterialStandIn();
    Object* second = NewMaterialStandIn();
    // 3000 instructions in a grid, two materials taking turns in rows, some hidden.
    std::vector<CanvasInstruction> instructions(3000);
    // Sixty columns by fifty rows at a pitch of 12, with squares 10 wide, so neighbours leave a
    // gap of 2. Instruction 61, for example, sits at (12, 12) in row 1 and takes the second
    // material.
    for (size_t n = 0; n < instructions.size(); ++n)
    {
        CanvasInstruction& instruction = instructions[n];
        const float x = float(n % 60) * 12.0F;
        const float y = float(n / 60) * 12.0F;
        instruction.count = 1;
        instruction.materialIDs[0] = ((n / 60) % 2 == 0 ? material : second)->GetInstanceID();
        instruction.subMeshes[0] = quad.data->subMeshes[0];
        instruction.meshData = quad.data;
        instruction.matrix.SetTranslate(Vector3f(x, y, 0));
        instruction.canvasBounds = MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + 10, y + 10, 0));
        const float a[4] = {x, y, -(x + 10), -(y + 10)};
        const float b[4] = {x + 10, y + 10, -x, -y};
        std::copy(a, a + 4, instruction.rectA);
        std::copy(b, b + 4, instruction.rectB);
        // Hides instructions 3, 10, 17 and so on, 429 of the 3000, so the jobs have gaps to close
        // when they combine their ranges.
        instruction.culled = n % 7 == 3 ? 1 : 0;
    }
    CanvasSortSettings settings;
    CanvasBatchState jobs;
    // The totals count the hidden instructions too, so they are upper bounds on what gets drawn.
    ScheduleCanvasBuild(jobs, UInt32(instructions.size()), instructions.data(), 0.5F, 4 * 3000, 6 * 3000, settings);
    // Until this returns, jobs may still be reading the instructions, and the groups, draw calls
    // and bounds are not valid.
    SyncFence(jobs.batchFence);

    // The same by hand in one range.
    std::vector<CanvasElement> elements;
    MinMaxAABB bounds;
    for (const CanvasInstruction& instruction : instructions)
    {
        CanvasElement element;
        FillCanvasElement(element, instruction, 0, true);
        if (!element.visible)
            continue;
        // Indices are dense over the visible elements: instruction 3 is dropped, so instruction 4
        // gets index 3. The bounds likewise grow by visible elements alone, because the sort's
        // cell size is derived from them.
        element.elementIndex = SInt32(elements.size());
        bounds.Encapsulate(element.canvasBounds);
        elements.push_back(element);
    }
    std::vector<CanvasElement> sorted(elements.size());
    SortCanvasElements(elements.data(), UInt32(elements.size()), sorted.data(),
                       ComputeCanvasSortCellSize(settings, bounds.m_Min, bounds.m_Max));
    std::vector<CanvasGeometryRecord> records(elements.size());
    CanvasBatchState single;
    // The scheduled build turns alpha 0.5 into the byte 128, so the same rounded value is passed
    // here instead of 0.5.
    BuildCanvasBatches(single, sorted.data(), records.data(), UInt32(sorted.size()), 1, 1, 1, 128 / 255.0F);

    ASSERT_EQ(single.drawGroups.size(), jobs.drawGroups.size());
    // Stops the test on a mismatch, because the loop below indexes both lists with one count.
    ASSERT_EQ(single.usedDrawCalls, jobs.usedDrawCalls);
    for (UInt32 i = 0; i < single.usedDrawCalls; ++i)
    {
        EXPECT_EQ(single.drawCalls[i].range.baseVertex, jobs.drawCalls[i].range.baseVertex) << i;
        EXPECT_EQ(single.drawCalls[i].range.indexCount, jobs.drawCalls[i].range.indexCount) << i;
    }
    EXPECT_EQ(single.bounds.m_Min, jobs.bounds.m_Min);
    EXPECT_EQ(single.bounds.m_Max, jobs.bounds.m_Max);
    // Alpha 0 schedules nothing: no groups, empty bounds.
    ScheduleCanvasBuild(jobs, 0, instructions.data(), 0.0F, 4 * 3000, 6 * 3000, settings);
    EXPECT_TRUE(jobs.drawGroups.empty());
    EXPECT_EQ(0, ComputeCanvasTintAlpha(0.0F));
    // 0.5 x 255 + 0.5 is exactly 128, so the floor keeps it.
    EXPECT_EQ(128, ComputeCanvasTintAlpha(0.5F));

    ReleaseCanvasBatchState(jobs);
    ReleaseCanvasBatchState(single);
    DestroySingleObject(material);
    DestroySingleObject(second);
    if (ownJobs)
        DestroyJobSystem();
}
