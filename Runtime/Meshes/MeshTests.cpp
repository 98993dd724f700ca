/*
 * Exercises Mesh through its public setters and checks what the getters, the log and the notified
 * users report afterwards. Meshes here are built by NewTestMesh, often filled by SetQuadGeometry,
 * changed, and then compared with worked-out values. Calls that must be refused run under a
 * LogCapture naming the exact message, and the old state is checked to have survived. The
 * notification test hangs recording components and a listener on a mesh; their handlers append to
 * one process-wide list, so it has to be cleared before each step whose deliveries are compared.
 */
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The initialiser runs during static initialisation, before main, so the environment is in place
// before the first test starts.
const ::testing::Environment* const s_MeshTestEnvironment = ObjectModelTestEnvironment::AddOnce();

namespace MeshTestsDetail
{
// One bit per shader channel. The masks are joined with | and compared with the whole of
// GetChannelMask, so an unexpected extra channel fails a test as surely as a missing one.
const UInt32 kPosition = 1U << kShaderChannelVertex;
const UInt32 kNormal = 1U << kShaderChannelNormal;
const UInt32 kColor = 1U << kShaderChannelColor;
const UInt32 kUV0 = 1U << kShaderChannelTexCoord0;
const UInt32 kTangent = 1U << kShaderChannelTangent;

// Carries the class ID of MeshFilter because the handlers below are registered for that class; a
// component of an unrelated class would not reach them.
typedef RecordingComponent<ClassID(MeshFilter)> MeshUserComponent;

// The mesh messages the users received, as "<user>:<message>".
std::vector<std::string>& Deliveries()
{
    // Lives until the process ends, so entries from one test would show up in the next if nobody
    // cleared them.
    static std::vector<std::string> deliveries;
    return deliveries;
}

// The signature is that of a message handler. The receiver's instance ID goes in front of the
// message name, so that two users hearing the same message can be told apart.
void RecordMeshMessage(Object* receiver, int messageID, MessageData&)
{
    Deliveries().push_back(std::to_string(receiver->GetInstanceID()) + ":" +
                           GetMessageRegistry()->GetMessageName(messageID));
}

// A user that unlinks itself when it hears of a change.
ListNode<Object>* s_SelfUnlinkingNode = nullptr;
void UnlinkOnMessage(Object* receiver, int messageID, MessageData& data)
{
    // Recorded before the node is unlinked, so the delivery counts even though the receiver leaves
    // the list during it.
    RecordMeshMessage(receiver, messageID, data);
    if (s_SelfUnlinkingNode != nullptr)
        s_SelfUnlinkingNode->RemoveFromList();
}

// Collects in order what the mesh tells its listeners. Listeners are called directly through these
// overrides and need no message registry, unlike the users.
struct RecordingListener : MeshListener
{
    void MeshDeleted(Mesh&) override { events.push_back("deleted"); }
    void MeshBoundsChanged(Mesh&) override { events.push_back("bounds"); }
    std::vector<std::string> events;
};

// GetVertices writes into memory of the caller, so the vector is sized to the vertex count first.
std::vector<Vector3f> Positions(const Mesh& mesh)
{
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    mesh.GetVertices(positions.data());
    return positions;
}

// gtest builds a new fixture for each test, so a test starts with an empty delivery list and with
// the handlers registered for just as long as the fixture lives.
struct MeshMessages : ::testing::Test
{
    MeshMessages() { Deliveries().clear(); }

    ScopedMessageRegistry messages{[] {
        RegisterMessageHandler(ClassID(MeshFilter), kOnDidModifyMesh, &RecordMeshMessage, 0);
        RegisterMessageHandler(ClassID(MeshFilter), kOnDidModifyMeshBounds, &RecordMeshMessage, 0);
        RegisterMessageHandler(ClassID(MeshFilter), kOnDidModifyMeshDelete, &RecordMeshMessage, ClassID(Mesh));
    }};
};
} // namespace MeshTestsDetail
using MeshTestsDetail::MeshMessages;

// Pins the starting state the other tests build on: sub-mesh 0 exists from the start, so
// SetTriangles can target it without a call to ResizeSubMeshes.
TEST(Mesh, ANewMeshIsReadableDirtyAndHasOneEmptyTriangleSubMesh)
{
    using namespace MeshTestsDetail;
    MeshPtr mesh = NewTestMesh();
    EXPECT_TRUE(mesh->IsReadable());
    EXPECT_TRUE(mesh->IsVerticesDirty());
    EXPECT_TRUE(mesh->IsIndicesDirty());
    // -1 stands for no cached largest bone index. It differs from -2, which the cache holds after
    // a negative bone index was found.
    EXPECT_EQ(-1, mesh->GetMaxBoneIndexCache());
    ASSERT_EQ(1u, mesh->CountSubMeshes());
    EXPECT_EQ(kPrimitiveTriangles, mesh->GetSubMesh(0).topology);
    EXPECT_EQ(0u, mesh->GetSubMesh(0).indexCount);
    EXPECT_EQ(AABB(Vector3f::zero, Vector3f::zero), mesh->GetLocalAABB());
    EXPECT_STREQ("Mesh", mesh->GetClassName());
}

TEST(Mesh, VertexCountLimitsAreEnforcedWithTheirMessages)
{
    using namespace MeshTestsDetail;
    MeshPtr mesh = NewTestMesh("limits");
    // One vertex more than the limit, so the same array serves for the largest accepted count and
    // the smallest refused one.
    std::vector<Vector3f> many(65001, Vector3f(1, 2, 3));
    mesh->SetVertices(many.data(), 65000);
    EXPECT_EQ(65000u, mesh->GetVertexCount());
    {
        LogCapture log;
        log.ExpectError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        mesh->SetVertices(many.data(), 65001);
    }
    // The refused call leaves the earlier 65000 vertices in place; it does not cut the array to
    // the limit.
    EXPECT_EQ(65000u, mesh->GetVertexCount());

    // Triangles reference vertex 3: three positions are too few, four or five are enough.
    const Vector3f four[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Going down from 65000 to 4 vertices is allowed here because no index refers to a vertex yet.
    mesh->SetVertices(four, 4);
    const UInt32 triangle[3] = {0, 1, 3};
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0));
    {
        LogCapture log;
        log.ExpectError("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced "
                        "by the triangles array.");
        mesh->SetVertices(four, 3);
    }
    EXPECT_EQ(4u, mesh->GetVertexCount());
    // m_Extent is half the size of the box: the unit square has extent (0.5, 0.5, 0), doubled here
    // to (1, 1, 0).
    EXPECT_EQ(Vector3f(1, 1, 0), mesh->GetLocalAABB().m_Extent * 2.0F);
}

TEST_F(MeshMessages, SettingPositionsRecomputesTheBoundsOnlyWhenTheVertexCountChanges)
{
    using namespace MeshTestsDetail;
    MeshPtr mesh = NewTestMesh();
    MeshUserComponent* user = MeshUserComponent::Create("user");
    ListNode<Object> node(user);
    // The mesh links to the user through this node, which the test keeps on its stack. Whether the
    // user is still registered is therefore read from node.IsInList().
    mesh->AddUser(node);
    const std::string id = std::to_string(user->GetInstanceID());
    RecordingListener listener;
    mesh->AddListener(listener);

    const Vector3f four[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(four, 4);
    // The count goes from 0 to 4, so the bounds are recomputed. The order is part of the check:
    // the mesh message comes before the bounds message.
    EXPECT_EQ((std::vector<std::string>{id + ":OnDidModifyMesh", id + ":OnDidModifyMeshBounds"}), Deliveries());
    // Listeners hear of the new bounds but get no event for the vertex change itself.
    EXPECT_EQ(std::vector<std::string>{"bounds"}, listener.events);

    // The same count with new values: the scripts recompute the bounds themselves.
    Deliveries().clear();
    // The first four points span 0 to 4 in x and y, and the fifth adds z = 9. Passing 4 and then 5
    // of them separates new values from a new count.
    const Vector3f moved[5] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 9}};
    mesh->SetVertices(moved, 4);
    EXPECT_EQ(std::vector<std::string>{id + ":OnDidModifyMesh"}, Deliveries());
    // Still the centre of the old unit square, although the vertices now reach to 4; a caller who
    // keeps the count has to refresh the box.
    EXPECT_EQ(Vector3f(0.5F, 0.5F, 0), mesh->GetLocalAABB().m_Center);

    Deliveries().clear();
    mesh->SetVertices(moved, 5);
    EXPECT_EQ((std::vector<std::string>{id + ":OnDidModifyMesh", id + ":OnDidModifyMeshBounds"}), Deliveries());
    // The five points span (0, 0, 0) to (4, 4, 9), so centre and extent are both (2, 2, 4.5).
    EXPECT_EQ(Vector3f(2, 2, 4.5F), mesh->GetLocalAABB().m_Center);
    EXPECT_EQ(Vector3f(2, 2, 4.5F), mesh->GetLocalAABB().m_Extent);

    // A user may unlink itself while it is told; the users after it still hear.
    MeshUserComponent* second = MeshUserComponent::Create("second");
    ListNode<Object> secondNode(second);
    mesh->AddUser(secondNode);
    Deliveries().clear();
    {
        ScopedMessageRegistry unlinking(
            [] { RegisterMessageHandler(ClassID(MeshFilter), kOnDidModifyMesh, &UnlinkOnMessage, 0); });
        // Only the first user's node is named, yet the handler runs for both users, so it also
        // calls RemoveFromList on a node that has already left the list.
        s_SelfUnlinkingNode = &node;
        mesh->MarkChanged(kPosition, false);
        // Reset so that the global does not keep pointing at a node on this test's stack.
        s_SelfUnlinkingNode = nullptr;
    }
    EXPECT_EQ(2u, Deliveries().size());
    EXPECT_FALSE(node.IsInList());

    // Destruction tells the remaining users and the listeners, and unlinks them.
    Deliveries().clear();
    // The listener still holds the bounds events from the steps above; without this the comparison
    // after the destruction would fail.
    listener.events.clear();
    // Destroys the mesh while one user and the listener are still linked. The first user unlinked
    // itself earlier and must hear nothing now.
    mesh.reset();
    EXPECT_EQ(std::vector<std::string>{std::to_string(second->GetInstanceID()) + ":OnDidModifyMeshDelete"},
              Deliveries());
    EXPECT_EQ(std::vector<std::string>{"deleted"}, listener.events);
    EXPECT_FALSE(secondNode.IsInList());
    EXPECT_FALSE(listener.GetListenerNode().IsInList());
    // The mesh does not own its users, so the test destroys the components itself, after their
    // nodes have left the list.
    DestroySingleObject(user);
    DestroySingleObject(second);
}

// Runs each case on a fresh quad mesh and checks three things together: the return value, the
// message and the indices held afterwards.
TEST(Mesh, SetIndicesRefusesWhatItCannotStoreAndAcceptsQuadsOfFour)
{
    using namespace MeshTestsDetail;
    struct Case
    {
        const char* label;
        std::vector<UInt32> indices;
        // Tells a null pointer from an empty array; the call then passes null with a count of 3,
        // so the refusal is due to the pointer and not to a count of zero.
        bool nullIndices;
        UInt32 subMesh;
        MeshTopology topology;
        // Null when the call has to succeed. The same field also decides the expected return value
        // and which indices must be found.
        const char* error;
    };
    // The first two cases pass the same four indices: 4 is no multiple of 3, so triangles refuse
    // them, while they make one whole quad. In the last case the highest valid index is 3, as the
    // quad has four vertices.
    const Case cases[] = {
        {"four triangle indices",
         {0, 1, 2, 3},
         false,
         0,
         kPrimitiveTriangles,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"one quad", {0, 1, 2, 3}, false, 0, kPrimitiveQuads, nullptr},
        {"no array", {}, true, 0, kPrimitiveTriangles, "failed setting triangles. triangles is NULL"},
        {"sub-mesh 1 of 1",
         {0, 1, 2},
         false,
         1,
         kPrimitiveTriangles,
         "Failed setting triangles. Submesh index is out of bounds."},
        {"vertex 4 of 4",
         {0, 1, 4},
         false,
         0,
         kPrimitiveTriangles,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, "
         "VertexCount: 4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        MeshPtr mesh = NewTestMesh();
        SetQuadGeometry(*mesh);
        // Taken before the call, because a refused call must leave sub-mesh 0 as it was, even when
        // it named another sub-mesh.
        const std::vector<UInt32> before = IndicesOf(*mesh, 0);
        LogCapture log;
        if (c.error != nullptr)
            log.ExpectError(c.error);
        const bool stored = mesh->SetTriangles(c.nullIndices ? nullptr : c.indices.data(),
                                               c.nullIndices ? 3 : UInt32(c.indices.size()), c.subMesh, c.topology);
        EXPECT_EQ(c.error == nullptr, stored);
        EXPECT_EQ(c.error == nullptr ? c.indices : before, IndicesOf(*mesh, 0));
    }
}

TEST(Mesh, ResizingOneSubMeshMovesTheLaterOnesAndKeepsTheirIndices)
{
    using namespace MeshTestsDetail;
    MeshPtr mesh = NewTestMesh();
    std::vector<Vector3f> positions(10);
    // Coordinates i, i squared and -i differ from vertex to vertex, so a box computed over the
    // wrong vertices gives other numbers.
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = Vector3f(float(i), float(i * i), -float(i));
    mesh->SetVertices(positions.data(), 10);
    // The sub-meshes have to exist before they are filled, since SetTriangles refuses a sub-mesh
    // index beyond the list.
    mesh->ResizeSubMeshes(3, false);
    const std::vector<UInt32> first = {0, 1, 2, 2, 1, 3}, second = {4, 5, 6}, third = {7, 8, 9, 9, 8, 7, 7, 9, 8};
    mesh->SetTriangles(first.data(), 6, 0);
    mesh->SetTriangles(second.data(), 3, 1);
    mesh->SetTriangles(third.data(), 9, 2);
    // Offsets are in bytes and an index takes two: the 6 + 3 indices before this sub-mesh fill 18
    // bytes.
    EXPECT_EQ(18u, mesh->GetSubMesh(2).firstByte);

    // Sub-mesh 1 grows from 3 to 6 indices. It still starts at byte 12, and the one behind it
    // moves from 18 to 12 + 12 = 24.
    const std::vector<UInt32> longer = {4, 5, 6, 6, 5, 4};
    ASSERT_TRUE(mesh->SetTriangles(longer.data(), 6, 1));
    EXPECT_EQ(12u, mesh->GetSubMesh(1).firstByte);
    EXPECT_EQ(24u, mesh->GetSubMesh(2).firstByte);
    EXPECT_EQ(first, IndicesOf(*mesh, 0));
    EXPECT_EQ(longer, IndicesOf(*mesh, 1));
    EXPECT_EQ(third, IndicesOf(*mesh, 2));
    // 6 + 6 + 9 indices at two bytes each, with no gap left by the move.
    EXPECT_EQ(42u, mesh->GetIndexBuffer().size());

    // The vertex range and box of a sub-mesh come from the vertices its indices use.
    const SubMesh& last = mesh->GetSubMesh(2);
    // The third list uses vertices 7, 8 and 9. Their x runs from 7 to 9, y from 49 to 81 and z
    // from -9 to -7, which gives centre (8, 65, -8) and extent (1, 16, 1).
    EXPECT_EQ(7u, last.firstVertex);
    EXPECT_EQ(3u, last.vertexCount);
    EXPECT_EQ(Vector3f(8, 65, -8), last.localAABB.m_Center);
    EXPECT_EQ(Vector3f(1, 16, 1), last.localAABB.m_Extent);

    // Shrinking the list cuts the index buffer where the first dropped sub-mesh began.
    mesh->ResizeSubMeshes(2, false);
    // 24 is the first byte of the dropped sub-mesh; the 12 bytes of each remaining one stay.
    EXPECT_EQ(24u, mesh->GetIndexBuffer().size());
    {
        LogCapture log;
        log.ExpectError("Failed getting indices. Submesh index is out of bounds.");
        EXPECT_TRUE(IndicesOf(*mesh, 2).empty());
    }
}

// The cases share one mesh and run in order, so each expected mask builds on the cases before it.
// Reordering or removing a case changes what the later ones must expect.
TEST(Mesh, AttributeSettersCheckTheCountAndRemoveTheirChannelWithoutData)
{
    using namespace MeshTestsDetail;
    MeshPtr mesh = NewTestMesh();
    SetQuadGeometry(*mesh);
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // Twelve floats are enough for the largest read here, four vertices of three components.
    const float uvs[12] = {};
    struct Case
    {
        const char* label;
        // A plain function pointer, which only lambdas without captures convert to; that is why
        // the arrays come in as parameters.
        void (*set)(Mesh& mesh, const Vector3f* normals, const float* uvs);
        const char* error;
        UInt32 channelsAfter;
    };
    // Three normals are refused and the four set before remain, while a null pointer removes the
    // channel even with a matching count. UV sets count from 0, so set 2 is called uv3 in its
    // message. Set 4 adds no channel and logs nothing.
    const Case cases[] = {
        {"normals", [](Mesh& m, const Vector3f* n, const float*) { m.SetNormals(n, 4); }, nullptr,
         kPosition | kUV0 | kNormal},
        {"three normals", [](Mesh& m, const Vector3f* n, const float*) { m.SetNormals(n, 3); },
         "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         kPosition | kUV0 | kNormal},
        {"no normals", [](Mesh& m, const Vector3f*, const float*) { m.SetNormals(nullptr, 4); }, nullptr,
         kPosition | kUV0},
        {"third uv set, wrong count", [](Mesh& m, const Vector3f*, const float* u) { m.SetUVChannel(2, u, 3, 2); },
         "Mesh.uv3 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         kPosition | kUV0},
        {"fifth uv set", [](Mesh& m, const Vector3f*, const float* u) { m.SetUVChannel(4, u, 2, 4); }, nullptr,
         kPosition | kUV0},
        {"three-component uv", [](Mesh& m, const Vector3f*, const float* u) { m.SetUVChannel(1, u, 3, 4); }, nullptr,
         kPosition | kUV0 | (1U << kShaderChannelTexCoord1)},
        {"tangents, wrong count",
         [](Mesh& m, const Vector3f*, const float*) {
             const Vector4f tangents[1] = {};
             m.SetTangents(tangents, 1);
         },
         "Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         kPosition | kUV0 | (1U << kShaderChannelTexCoord1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LogCapture log;
        if (c.error != nullptr)
            log.ExpectError(c.error);
        c.set(*mesh, normals, uvs);
        EXPECT_EQ(c.channelsAfter, mesh->GetChannelMask());
    }
    // The three components are stored as given, not cut to two, and the refused tangents after
    // them left the channel alone.
    EXPECT_EQ(3, mesh->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension);
}

TEST(Mesh, GrowingAMeshGivesNewVerticesWhiteColoursAndZeroNormals)
{
    using namespace MeshTestsDetail;
    MeshPtr mesh = NewTestMesh();
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const ColorRGBA32 colors[2] = {ColorRGBA32(10, 20, 30, 40), ColorRGBA32(50, 60, 70, 80)};
    const Vector3f normals[2] = {{0, 1, 0}, {0, 1, 0}};
    // Colours and normals are set while the mesh has two vertices, so vertices 2 and 3 get theirs
    // only from the growth to four.
    mesh->SetVertices(positions, 2);
    mesh->SetColors32(colors, 2);
    mesh->SetNormals(normals, 2);
    mesh->SetVertices(positions, 4);

    ColorRGBA32 readColors[4];
    Vector3f readNormals[4];
    mesh->GetColors32(readColors);
    mesh->GetNormals(readNormals);
    // Vertex 1 keeps its colour through the growth. The four bytes compared are one whole
    // ColorRGBA32.
    EXPECT_EQ(0, std::memcmp(&colors[1], &readColors[1], 4));
    const ColorRGBA32 white(0xFF, 0xFF, 0xFF, 0xFF);
    EXPECT_EQ(0, std::memcmp(&white, &readColors[2], 4));
    EXPECT_EQ(0, std::memcmp(&white, &readColors[3], 4));
    EXPECT_EQ(Vector3f(0, 1, 0), readNormals[1]);
    EXPECT_EQ(Vector3f::zero, readNormals[3]);
    EXPECT_EQ(Vector3f(1, 1, 0), Positions(*mesh)[2]);

    // Colours read as floats convert from the stored bytes.
    ColorRGBA asFloats[4];
    mesh->GetColors(asFloats);
    // A byte maps to its value divided by 255, so the stored 20 reads as about 0.078 and the 255
    // of a new white vertex as exactly 1.
    EXPECT_FLOAT_EQ(20.0F / 255.0F, asFloats[0].g);
    EXPECT_FLOAT_EQ(1.0F, asFloats[3].a);
}

TEST(Mesh, ClearKeepsTheBoundsAndOptionallyTheChannels)
{
    using namespace MeshTestsDetail;
    for (bool keepLayout : {true, false})
    {
        SCOPED_TRACE(keepLayout ? "keep layout" : "drop layout");
        MeshPtr mesh = NewTestMesh();
        SetQuadGeometry(*mesh);
        // A second sub-mesh is added so that the count of one after Clear shows a reset to the
        // starting state.
        mesh->ResizeSubMeshes(2, false);
        const AABB bounds = mesh->GetLocalAABB();
        mesh->Clear(keepLayout);
        EXPECT_EQ(0u, mesh->GetVertexCount());
        // With the layout kept the mesh has no vertices but still declares its position and UV
        // channels.
        EXPECT_EQ(keepLayout ? kPosition | kUV0 : 0u, mesh->GetChannelMask());
        ASSERT_EQ(1u, mesh->CountSubMeshes());
        EXPECT_EQ(0u, mesh->GetSubMesh(0).indexCount);
        EXPECT_TRUE(mesh->GetIndexBuffer().empty());
        // Clear leaves the box of the old quad on a mesh that is now empty; RecalculateBounds is
        // what sets it to zero.
        EXPECT_EQ(bounds, mesh->GetLocalAABB());
    }
}

TEST(Mesh, BlendShapeOffsetsEnlargeTheMeshBoundsButNotTheSubMeshBoxes)
{
    using namespace MeshTestsDetail;
    MeshPtr mesh = NewTestMesh();
    SetQuadGeometry(*mesh);
    BlendShapeData& shapes = mesh->GetWritableBlendShapes();
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 2), Vector3f::zero, Vector3f::zero, 2});
    // A record naming a vertex the mesh does not have is left out.
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, -50), Vector3f::zero, Vector3f::zero, 9});
    // The shape covers records 0 and 1, so the record for vertex 9 lies inside its run and can be
    // left out only by comparing its vertex index with the vertex count.
    shapes.shapes.push_back(MeshBlendShape{0, 2, false, false});
    shapes.channels.push_back(MeshBlendShapeChannel{ConstantString("lift", kMemString), 7, 0, 1});
    shapes.fullWeights.push_back(100.0F);
    mesh->RecalculateBounds();
    // Vertex 2 moves from (1, 1, 0) to (1, 1, 2), so z spans 0 to 2, giving centre 1 and extent 1.
    // Had the record for vertex 9 counted, the box would have been far larger.
    EXPECT_EQ(Vector3f(0.5F, 0.5F, 1), mesh->GetLocalAABB().m_Center);
    EXPECT_EQ(Vector3f(0.5F, 0.5F, 1), mesh->GetLocalAABB().m_Extent);
    EXPECT_EQ(Vector3f(0.5F, 0.5F, 0), mesh->GetSubMesh(0).localAABB.m_Center);
    EXPECT_EQ(0, shapes.FindChannel("lift"));
    // Channel names are compared with regard to case, and -1 means not found.
    EXPECT_EQ(-1, shapes.FindChannel("Lift"));

    MeshPtr empty = NewTestMesh();
    // Starts from a box that is not zero, so the zero box below must come from the recalculation.
    empty->SetLocalAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    empty->RecalculateBounds();
    EXPECT_EQ(AABB(Vector3f::zero, Vector3f::zero), empty->GetLocalAABB());
}

TEST(Mesh, EditsCopyGeometryThatOthersStillHold)
{
    using namespace MeshTestsDetail;
    MeshPtr mesh = NewTestMesh();
    SetQuadGeometry(*mesh);
    // Takes a reference of its own on the geometry. While it is held, an edit must go to a copy.
    SharedMeshData* snapshot = mesh->AcquireSharedMeshData();
    const Vector3f moved[4] = {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}};
    mesh->SetVertices(moved, 4);
    EXPECT_NE(snapshot, &mesh->GetSharedMeshData());
    Vector3f held[4];
    // The view wraps the held array, so CopyVertexChannels writes the snapshot's positions
    // straight into it.
    VertexData view;
    view.WrapSingleChannel(held, 4, kShaderChannelVertex, kChannelFormatFloat, 3);
    CopyVertexChannels(4, kPosition, snapshot->vertexData, view);
    EXPECT_EQ(Vector3f(1, 1, 0), held[2]);
    EXPECT_EQ(Vector3f(6, 1, 0), Positions(*mesh)[2]);
    EXPECT_EQ(6u, snapshot->GetIndexCount());
    // Gives back the reference taken by AcquireSharedMeshData; without this call the old geometry
    // would stay alive.
    ThreadSharedObject::Release(snapshot, kMemVertexData);

    // Without other holders the mesh edits its geometry in place.
    const SharedMeshData* own = &mesh->GetSharedMeshData();
    mesh->SetVertices(moved, 4);
    EXPECT_EQ(own, &mesh->GetSharedMeshData());
}

TEST(Mesh, CopyTransformedMovesPositionsAndTurnsNormalsAndTangents)
{
    using namespace MeshTestsDetail;
    MeshPtr source = NewTestMesh("source");
    SetQuadGeometry(*source);
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}};
    const Vector4f tangents[4] = {{1, 0, 0, -1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}};
    const ColorRGBA32 colors[4] = {ColorRGBA32(1, 2, 3, 4), {}, {}, ColorRGBA32(9, 8, 7, 6)};
    source->SetNormals(normals, 4);
    source->SetTangents(tangents, 4);
    source->SetColors32(colors, 4);

    // x' = 2x + 10, y' = 2x + y: normals follow the inverse transpose and are normalised.
    Matrix4x4f matrix = Matrix4x4f::identity;
    // Scales x by 2, adds 2x to y and moves x by 10. Being neither a rotation nor a uniform scale,
    // it tells the treatment of normals from that of tangents.
    matrix.Get(0, 0) = 2.0F;
    matrix.Get(1, 0) = 2.0F;
    matrix.Get(0, 3) = 10.0F;
    MeshPtr copy = NewTestMesh("copy");
    copy->CopyTransformed(*source, matrix);

    // Vertex 1 at (1, 0, 0) gives x = 2 + 10 and y = 2.
    EXPECT_EQ(Vector3f(12, 2, 0), Positions(*copy)[1]);
    Vector3f turned[4];
    copy->GetNormals(turned);
    EXPECT_EQ(Vector3f(0, 0, 1), turned[0]);
    // The inverse transpose takes the normal (0, 1, 0) to (-1, 1, 0), which normalises to about
    // (-0.707, 0.707, 0). The matrix itself would have left it unchanged.
    EXPECT_NEAR(-0.7071068F, turned[2].x, 1e-6F);
    EXPECT_NEAR(0.7071068F, turned[2].y, 1e-6F);
    // A normal of zero length stays zero; it has no direction to normalise.
    EXPECT_EQ(Vector3f::zero, turned[3]);
    Vector4f turnedTangents[4];
    copy->GetTangents(turnedTangents);
    // Tangents go through the matrix itself: (1, 0, 0) becomes (2, 2, 0) and is normalised. The
    // sign in w is carried over unchanged.
    EXPECT_NEAR(0.7071068F, turnedTangents[0].x, 1e-6F);
    EXPECT_NEAR(0.7071068F, turnedTangents[0].y, 1e-6F);
    EXPECT_EQ(-1.0F, turnedTangents[0].w);
    ColorRGBA32 copiedColors[4];
    copy->GetColors32(copiedColors);
    EXPECT_EQ(0, std::memcmp(colors, copiedColors, sizeof(colors)));
    EXPECT_EQ(IndicesOf(*source, 0), IndicesOf(*copy, 0));
    // The local box is expected to equal that of the source, although the positions were
    // transformed.
    EXPECT_EQ(source->GetLocalAABB(), copy->GetLocalAABB());

    // A mesh transformed onto itself reads its own old positions.
    copy->CopyTransformed(*copy, matrix);
    // From (12, 2, 0) follow x = 2 * 12 + 10 = 34 and y = 2 * 12 + 2 = 26. Using the new x for y
    // would give 70.
    EXPECT_EQ(Vector3f(34, 26, 0), Positions(*copy)[1]);
}

TEST(Mesh, AnInstantiatedMeshBelongsToItsOwnerAndIsMadeOnce)
{
    using namespace MeshTestsDetail;
    MeshPtr shared = NewTestMesh("Tile");
    SetQuadGeometry(*shared);
    MeshUserComponent* owner = MeshUserComponent::Create("filter");
    // The shared mesh belongs to no such owner, so the call makes a copy. Passing that copy back
    // with the same owner returns it as it is, without a second copy.
    Mesh* instance = Mesh::GetInstantiatedMesh(shared.get(), *owner);
    ASSERT_NE(shared.get(), instance);
    EXPECT_STREQ("Tile Instance", instance->GetName());
    EXPECT_EQ(owner->GetInstanceID(), instance->GetInstanceOwnerID());
    EXPECT_EQ(Positions(*shared), Positions(*instance));
    EXPECT_NE(0u, instance->GetMeshIndex());
    EXPECT_EQ(instance, Mesh::GetInstantiatedMesh(instance, *owner));

    // Without a mesh the owner gets a new, empty one.
    Mesh* made = Mesh::GetInstantiatedMesh(nullptr, *owner);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(0u, made->GetVertexCount());
    EXPECT_EQ(owner->GetInstanceID(), made->GetInstanceOwnerID());
    // Both instances are held by raw pointers, so they are destroyed by hand, while the shared
    // mesh goes with its MeshPtr.
    DestroySingleObject(instance);
    DestroySingleObject(made);
    DestroySingleObject(owner);
}
