/*
 * Tests the mesh builder through its public calls and by reading m_Indices directly. The fixture
 * makes vertices whose x is their number, so a position read back tells which vertex it was. The
 * cases cover quads, default channels, streams in both directions, the mesh round trip with its
 * vertex limit, and calls after Dispose.
 */
#include "Scripts/UI/Core/VertexHelper.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace VertexHelperTests
{
// Initialised at namespace scope, so the environment is registered before the tests start running.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Color32;
using OrvexEngine::Mesh;
using OrvexEngine::UIVertex;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using OrvexEngine::Vector4;
using OrvexEngine::UI::VertexHelper;

constexpr Color32 kRed{255, 0, 0, 255};

// The class of what the call raised, or null.
template<typename Call>
Kestro::Class* Raised(Call&& call)
{
    // The raise becomes a return value, so a test can carry on and check the state the failed call
    // left behind.
    Kestro::Exception* exception = Kestro::CatchExceptions(call);
    return exception != nullptr ? exception->GetClass() : nullptr;
}

class VertexHelpers : public UIFrameTest
{
protected:
    // Vertex i sits at (i, 0, 0).
    static UIVertex Vertex(float i)
    {
        // Starting from the shared record gives each vertex the default normal, which the mesh
        // round trip checks later.
        UIVertex vertex = VertexHelper::s_SimpleVertex;
        vertex.position = Vector3{i, 0, 0};
        return vertex;
    }
    static Kestro::ArrayRef<UIVertex> Quad(float first)
    {
        // Quad(4) holds vertices at x = 4, 5, 6 and 7, matching their indices when four vertices
        // are already in the builder.
        Kestro::ArrayRef<UIVertex> quad = Kestro::ArrayRef<UIVertex>::New(4);
        for (int i = 0; i < 4; ++i)
            quad.SetAt(i, Vertex(first + static_cast<float>(i)));
        return quad;
    }
    static std::vector<std::int32_t> Indices(VertexHelper* helper)
    {
        std::vector<std::int32_t> indices;
        for (std::int32_t i = 0; i < helper->m_Indices.Count(); ++i)
            indices.push_back(helper->m_Indices.GetAt(i));
        return indices;
    }
};

TEST_F(VertexHelpers, QuadsAppendVerticesAndTwoTrianglesEach)
{
    VertexHelper* helper = VertexHelper::New();
    helper->AddUIVertexQuad(Quad(0));
    helper->AddUIVertexQuad(Quad(4));
    EXPECT_EQ(8, helper->get_currentVertCount());
    // The second quad's indices are the first's plus 4, the vertex count when it was added.
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}), Indices(helper));
    UIVertex read{};
    helper->PopulateUIVertex(read, 6);
    EXPECT_EQ(6.0F, read.position.x);

    // A short array: the vertices it has are added, no triangle is.
    Kestro::ArrayRef<UIVertex> shortQuad = Kestro::ArrayRef<UIVertex>::New(3);
    EXPECT_EQ(Kestro::ClassOf<Kestro::IndexOutOfRangeException*>(),
              Raised([&] { helper->AddUIVertexQuad(shortQuad); }));
    // Eight vertices plus the three that were read before the raise make 11, while the indices
    // stay at two quads of six.
    EXPECT_EQ(11, helper->get_currentVertCount());
    EXPECT_EQ(12, helper->get_currentIndexCount());
}

TEST_F(VertexHelpers, TheShortAddVertTakesTheDefaultNormalTangentAndSecondUV)
{
    VertexHelper* helper = VertexHelper::New();
    helper->AddVert(Vector3{1, 2, 3}, kRed, Vector2{0.5F, 0.25F});
    UIVertex read{};
    helper->PopulateUIVertex(read, 0);
    EXPECT_EQ(-1.0F, read.normal.z);
    EXPECT_EQ(0.0F, read.normal.x);
    EXPECT_EQ(1.0F, read.tangent.x);
    EXPECT_EQ(-1.0F, read.tangent.w);
    EXPECT_EQ(0.0F, read.uv1.x);
    EXPECT_EQ(0.0F, read.uv1.y);
    EXPECT_EQ(0.25F, read.uv0.y);
    EXPECT_EQ(kRed.r, read.color.r);
    EXPECT_EQ(kRed.g, read.color.g);

    read.position = Vector3{9, 9, 9};
    // Reading into a fresh record afterwards shows that the write reached the builder and not just
    // the local copy.
    helper->SetUIVertex(read, 0);
    UIVertex again{};
    helper->PopulateUIVertex(again, 0);
    EXPECT_EQ(9.0F, again.position.y);
}

TEST_F(VertexHelpers, StreamsReplaceVerticesAndTheirIndicesAsDocumented)
{
    VertexHelper* helper = VertexHelper::New();
    helper->AddUIVertexQuad(Quad(0));
    Kestro::ListRef<UIVertex> stream = Kestro::ListRef<UIVertex>::New();
    for (int i = 0; i < 3; ++i)
        stream.Add(Vertex(10.0F + static_cast<float>(i)));
    Kestro::ListRef<std::int32_t> indices = Kestro::ListRef<std::int32_t>::New();
    indices.Add(0);
    indices.Add(2);
    indices.Add(1);

    // Vertices replaced, indices appended to the old ones.
    helper->AddUIVertexStream(stream, indices);
    // The count falls from four to three, yet the quad's six indices stay in front of the new 0,
    // 2, 1.
    EXPECT_EQ(3, helper->get_currentVertCount());
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 2, 3, 0, 0, 2, 1}), Indices(helper));

    // A triangle stream of six replaces both, the indices becoming 0 to 5.
    for (int i = 3; i < 6; ++i)
        stream.Add(Vertex(10.0F + static_cast<float>(i)));
    helper->AddUIVertexTriangleStream(stream);
    EXPECT_EQ(6, helper->get_currentVertCount());
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}), Indices(helper));

    // A quad read back as a stream: one vertex per index.
    helper->Clear();
    helper->AddUIVertexQuad(Quad(0));
    Kestro::ListRef<UIVertex> out = Kestro::ListRef<UIVertex>::New();
    helper->GetUIVertexStream(out);
    ASSERT_EQ(6, out.Count());
    // The quad's indices are 0, 1, 2, 2, 3, 0, so records 2 and 3 are both vertex 2 and record 5
    // is vertex 0 again.
    EXPECT_EQ(2.0F, out.GetAt(2).position.x);
    EXPECT_EQ(2.0F, out.GetAt(3).position.x);
    EXPECT_EQ(0.0F, out.GetAt(5).position.x);
}

TEST_F(VertexHelpers, FillMeshTakesUpTo64999VerticesAndEmptiesTheMeshBeyond)
{
    Mesh* mesh = Mesh::New();
    VertexHelper* helper = VertexHelper::New();
    helper->AddUIVertexQuad(Quad(0));
    helper->FillMesh(mesh);
    EXPECT_EQ(4, mesh->get_vertices().Length());
    EXPECT_EQ(6, mesh->GetIndices(0).Length());

    // Read back into a second builder: the same channels.
    VertexHelper* copy = VertexHelper::NewFromMesh(mesh);
    EXPECT_EQ(4, copy->get_currentVertCount());
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 2, 3, 0}), Indices(copy));
    UIVertex read{};
    // The last vertex is read, so the channels must have come back in order and at full length.
    copy->PopulateUIVertex(read, 3);
    EXPECT_EQ(3.0F, read.position.x);
    EXPECT_EQ(-1.0F, read.normal.z);

    struct Case
    {
        std::int32_t vertices;
        bool accepted;
    };
    // The two cases sit on either side of kMaxVertices. The accepted one runs first and leaves
    // 64,999 vertices in the mesh, so the zero expected after the refusal shows that the failed
    // fill emptied it.
    for (Case test : {Case{64999, true}, Case{65000, false}})
    {
        helper->Clear();
        // Only the number of vertices matters here; the remainder just keeps x between 0 and 99,
        // and no triangles are added.
        for (std::int32_t i = 0; i < test.vertices; ++i)
            helper->AddVert(Vector3{static_cast<float>(i % 100), 0, 0}, kRed, Vector2{0, 0});
        if (test.accepted)
        {
            helper->FillMesh(mesh);
            EXPECT_EQ(test.vertices, mesh->get_vertices().Length());
        }
        else
        {
            EXPECT_EQ(Kestro::ClassOf<Kestro::ArgumentException*>(), Raised([&] { helper->FillMesh(mesh); }));
            EXPECT_EQ(0, mesh->get_vertices().Length());
        }
    }
    OrvexEngine::Object::DestroyImmediate(mesh);
}

TEST_F(VertexHelpers, DisposedBuildersRaiseOnEveryCall)
{
    VertexHelper* helper = VertexHelper::New();
    helper->Dispose();
    // The first check pins the exact class raised; the two after it ask only that something was
    // raised. AddTriangle is worth its own check, as it writes only to m_Indices while the guard
    // looks at m_Positions.
    EXPECT_EQ(Kestro::ClassOf<Kestro::NullReferenceException*>(), Raised([&] { helper->get_currentVertCount(); }));
    EXPECT_NE(nullptr, Raised([&] { helper->AddTriangle(0, 1, 2); }));
    EXPECT_NE(nullptr, Raised([&] { helper->Clear(); }));
}
} // namespace VertexHelperTests
