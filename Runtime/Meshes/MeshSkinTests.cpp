#include "Runtime/Meshes/BlendShapeData.h"
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace MeshSkinTestsDetail
{
BoneWeights4 Influence(float w0, float w1, float w2, float w3, SInt32 b0, SInt32 b1, SInt32 b2, SInt32 b3)
{
    return BoneWeights4{{w0, w1, w2, w3}, {b0, b1, b2, b3}};
}

// A vertex of position, normal and tangent: 40 bytes.
struct BlendVertex
{
    Vector3f position;
    Vector3f normal;
    Vector4f tangent;
};

// One channel "smile" with frames at the full weights given; frame k moves vertex 1 by (k + 1, 0, 0)
// and its normal and tangent by (0, k + 1, 0).
BlendShapeData SmileChannel(std::vector<float> fullWeights)
{
    BlendShapeData shapes;
    for (size_t k = 0; k < fullWeights.size(); ++k)
    {
        const float step = float(k + 1);
        shapes.vertices.push_back(
            BlendShapeVertex{Vector3f(step, 0, 0), Vector3f(0, step, 0), Vector3f(0, step, 0), 1});
        shapes.shapes.push_back(MeshBlendShape{UInt32(k), 1, true, true});
        shapes.fullWeights.push_back(fullWeights[k]);
    }
    shapes.channels.push_back(
        MeshBlendShapeChannel{ConstantString("smile", kMemString), 0x5EED, 0, SInt32(fullWeights.size())});
    return shapes;
}
} // namespace MeshSkinTestsDetail

TEST(MeshSkin, BoneIndicesAreCheckedAgainstTheBoneCountAndTheLargestIsCached)
{
    using namespace MeshSkinTestsDetail;
    MeshPtr mesh = NewTestMesh();
    SetQuadGeometry(*mesh);
    BoneWeights4 weights[4] = {Influence(1, 0, 0, 0, 0, 5, 2, 0), Influence(1, 0, 0, 0, 1, 0, 0, 0),
                               Influence(1, 0, 0, 0, 0, 0, 0, 0), Influence(1, 0, 0, 0, 3, 0, 0, 0)};
    mesh->SetBoneWeights(weights, 4);
    EXPECT_FALSE(mesh->ValidateBoneInfluences(5));
    EXPECT_EQ(5, mesh->GetMaxBoneIndexCache());
    EXPECT_TRUE(mesh->ValidateBoneInfluences(6));

    // A negative index makes the skin invalid until the bone weights change.
    weights[3].boneIndex[2] = -1;
    mesh->SetBoneWeights(weights, 4);
    EXPECT_FALSE(mesh->ValidateBoneInfluences(100));
    EXPECT_EQ(-2, mesh->GetMaxBoneIndexCache());
    EXPECT_FALSE(mesh->ValidateBoneInfluences(100));
    weights[3].boneIndex[2] = 4;
    mesh->SetBoneWeights(weights, 4);
    EXPECT_TRUE(mesh->ValidateBoneInfluences(6));

    LogCapture log;
    log.ExpectError("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.");
    mesh->SetBoneWeights(weights, 3);
    EXPECT_EQ(4u, mesh->GetBoneWeights().size());
}

TEST(MeshSkin, TwoAndOneBoneFormsAreBuiltOnceAndClearedWhenTheSkinChangesLength)
{
    using namespace MeshSkinTestsDetail;
    ScopedMeshDevice gfx;
    MeshPtr mesh = NewTestMesh();
    SetQuadGeometry(*mesh);
    const BoneWeights4 weights[4] = {Influence(0.6F, 0.2F, 0.2F, 0, 3, 7, 1, 0), Influence(1, 0, 0, 0, 2, 0, 0, 0),
                                     Influence(0.5F, 0.5F, 0, 0, 1, 2, 0, 0), Influence(1, 0, 0, 0, 0, 0, 0, 0)};
    EXPECT_EQ(nullptr, mesh->GetSkinInfluences(4));
    mesh->SetBoneWeights(weights, 4);
    const BoneWeights2* two = static_cast<const BoneWeights2*>(mesh->GetSkinInfluences(2));
    ASSERT_NE(nullptr, two);
    EXPECT_FLOAT_EQ(0.75F, two[0].weight[0]);
    EXPECT_FLOAT_EQ(0.25F, two[0].weight[1]);
    EXPECT_EQ(7, two[0].boneIndex[1]);
    EXPECT_EQ(two, mesh->GetSkinInfluences(2));
    const BoneWeights1* one = static_cast<const BoneWeights1*>(mesh->GetSkinInfluences(1));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(2, one[1].boneIndex);
    EXPECT_EQ(nullptr, mesh->GetSkinInfluences(3));

    // The device buffers of the influences: 32, 16 and 4 bytes per vertex, made once.
    GfxBuffer* four = mesh->GetSkinInfluenceBuffer(4);
    ASSERT_NE(nullptr, four);
    EXPECT_EQ(four, mesh->GetSkinInfluenceBuffer(4));
    EXPECT_EQ(128u, BufferRecordingDevice::Bytes(four).size());
    EXPECT_EQ(64u, BufferRecordingDevice::Bytes(mesh->GetSkinInfluenceBuffer(2)).size());
    EXPECT_EQ(16u, BufferRecordingDevice::Bytes(mesh->GetSkinInfluenceBuffer(1)).size());
    EXPECT_TRUE(mesh->ValidateBoneInfluences(8));

    // Growing the vertices grows the skin; the derived forms of the old length go.
    const Vector3f six[6] = {};
    const int deletedBefore = gfx.device.deletedCount;
    mesh->SetVertices(six, 6);
    EXPECT_EQ(6u, mesh->GetBoneWeights().size());
    EXPECT_TRUE(mesh->GetSharedMeshData().skin2Cache.empty());
    EXPECT_TRUE(mesh->GetSharedMeshData().skin1Cache.empty());
    EXPECT_EQ(-1, mesh->GetMaxBoneIndexCache());
    EXPECT_EQ(deletedBefore + 3, gfx.device.deletedCount);
    EXPECT_EQ(0, mesh->GetBoneWeights()[5].boneIndex[0]);
    EXPECT_EQ(6u * 16, BufferRecordingDevice::Bytes(mesh->GetSkinInfluenceBuffer(2)).size());
}

TEST(BlendShapeData, AChannelWeightMixesTheFramesAroundIt)
{
    using namespace MeshSkinTestsDetail;
    struct Case
    {
        float weight;
        float positionX; // of vertex 1, which frames 0 and 1 move by 1 and 2
    };
    // Frames at full weights 50 and 100.
    const Case cases[] = {
        {75.0F, 1.5F},   // frame 0 at 0.5, frame 1 at 0.5
        {25.0F, 0.5F},   // frame 0 at 0.5 only
        {150.0F, 2.0F},  // the last frame at 1; the first one's negative share is skipped
        {100.0F, 2.0F},  // exactly the last frame
        {0.0001F, 0.0F}, // too small to apply
        {-30.0F, 0.0F},  // negative weights apply nothing
    };
    const BlendShapeData shapes = SmileChannel({50.0F, 100.0F});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        BlendVertex source[2] = {{Vector3f(9, 9, 9), Vector3f(0, 0, 1), Vector4f(1, 0, 0, -1)},
                                 {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector4f(1, 0, 0, -1)}};
        BlendVertex out[2];
        shapes.Apply(source, 2, sizeof(BlendVertex), 12, 24, true, true, &c.weight, 1, out);
        EXPECT_EQ(0, std::memcmp(&source[0], &out[0], sizeof(BlendVertex)));
        EXPECT_FLOAT_EQ(c.positionX, out[1].position.x);
        EXPECT_FLOAT_EQ(c.positionX, out[1].normal.y);
        EXPECT_FLOAT_EQ(c.positionX, out[1].tangent.y);
        EXPECT_EQ(-1.0F, out[1].tangent.w);
    }
}

TEST(BlendShapeData, OffsetsOnlyReachWhatTheDestinationAndTheFrameHave)
{
    using namespace MeshSkinTestsDetail;
    BlendShapeData shapes = SmileChannel({100.0F});
    const float full = 100.0F;
    BlendVertex source[2] = {};
    BlendVertex out[2];

    // Without tangents in the destination the tangent slot is left as it was.
    shapes.Apply(source, 2, sizeof(BlendVertex), 12, 24, true, false, &full, 1, out);
    EXPECT_EQ(1.0F, out[1].position.x);
    EXPECT_EQ(1.0F, out[1].normal.y);
    EXPECT_EQ(0.0F, out[1].tangent.y);

    // A frame without normals moves positions only.
    shapes.shapes[0].hasNormals = false;
    shapes.Apply(source, 2, sizeof(BlendVertex), 12, 24, true, true, &full, 1, out);
    EXPECT_EQ(1.0F, out[1].position.x);
    EXPECT_EQ(0.0F, out[1].normal.y);
    EXPECT_EQ(0.0F, out[1].tangent.y);

    // Stored data that points outside the vertices or the frames moves nothing.
    struct Damage
    {
        const char* label;
        void (*damage)(BlendShapeData& shapes);
    };
    const Damage damages[] = {
        {"vertex beyond the mesh", [](BlendShapeData& s) { s.vertices[0].index = 2; }},
        {"run beyond the offsets", [](BlendShapeData& s) { s.shapes[0].vertexCount = 5; }},
        {"frames beyond the list", [](BlendShapeData& s) { s.channels[0].frameCount = 3; }},
        {"negative first frame", [](BlendShapeData& s) { s.channels[0].frameIndex = -1; }},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.label);
        BlendShapeData damaged = SmileChannel({100.0F});
        d.damage(damaged);
        damaged.Apply(source, 2, sizeof(BlendVertex), 12, 24, true, true, &full, 1, out);
        EXPECT_EQ(0, std::memcmp(source, out, sizeof(source)));
    }

    shapes.Clear();
    EXPECT_FALSE(shapes.HasShapes());
    EXPECT_EQ(-1, shapes.FindChannel("smile"));
}
