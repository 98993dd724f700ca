/*
 * Compresses small meshes and hand-built stored arrays, then checks the packed integers and the
 * mesh that Decompress rebuilds from them. Two tests go the full way from a mesh through
 * CompressedMesh to a second mesh. One fills the stored arrays by hand to reach forms the round
 * trips do not produce, and the last damages a valid CompressedMesh in one place per case. Bit
 * counts come from the compression level, so the tolerances of the round trips belong to the level
 * a test picks.
 */
#include "Runtime/Meshes/CompressedMesh.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace CompressedMeshTestsDetail
{
// UnpackInts writes into memory the caller provides, so the vector is sized from the item count
// first.
template<typename T>
std::vector<UInt32> Unpacked(const T& packed)
{
    std::vector<UInt32> values(packed.GetItemCount());
    packed.UnpackInts(values.data());
    return values;
}

MeshPtr MeshOfPositions(const std::vector<Vector3f>& positions)
{
    MeshPtr mesh = NewTestMesh("compressed");
    mesh->SetVertices(positions.data(), UInt32(positions.size()));
    return mesh;
}

// A stored vector whose byte array is shorter than its items need, as a damaged file has it.
struct TruncatedIntVector : PackedIntVector
{
    explicit TruncatedIntVector(const PackedIntVector& from) : PackedIntVector(from)
    {
        // Needs at least one byte, since size() - 1 of an empty array would wrap. The copied item
        // count stays, so count and bytes no longer agree. The type adds no members: assigning it
        // to a PackedIntVector copies the base part, shortened bytes included.
        m_Data.resize(m_Data.size() - 1);
    }
};
} // namespace CompressedMeshTestsDetail

TEST(CompressedMesh, BoneWeightsTravelIn31StepsWithTheLastWeightImplied)
{
    using namespace CompressedMeshTestsDetail;
    MeshPtr mesh = MeshOfPositions({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // The three vertices end in different ways: the first reaches the full sum after two stored
    // weights, the third after one, and the second not within three, which leaves its fourth
    // weight implied.
    const BoneWeights4 weights[3] = {
        {{0.5F, 0.5F, 0, 0}, {1, 2, 0, 0}},
        {{0.25F, 0.25F, 0.25F, 0.25F}, {1, 2, 3, 4}},
        {{1, 0, 0, 0}, {5, 0, 0, 0}},
    };
    mesh->SetBoneWeights(weights, 3);
    CompressedMesh compressed;
    compressed.Compress(*mesh, GetMeshCompressionSettings(1));
    // 15 + 15 leaves 1, added to the last weight; four equal weights store three and the fourth bone.
    EXPECT_EQ((std::vector<UInt32>{15, 16, 7, 7, 7, 31}), Unpacked(compressed.m_Weights));
    // One bone per stored weight, plus one for the implied fourth: 2 + 4 + 1 = 7 entries. Neither
    // array marks where a vertex ends; the running sum reaching 31, or the third weight, does.
    EXPECT_EQ((std::vector<UInt32>{1, 2, 1, 2, 3, 4, 5}), Unpacked(compressed.m_BoneIndices));

    MeshPtr decoded = NewTestMesh("decoded");
    compressed.Decompress(*decoded);
    ASSERT_EQ(3u, decoded->GetBoneWeights().size());
    const BoneWeights4* skin = decoded->GetBoneWeights().data();
    // 0.25 * 31 is 7.75 and is stored as 7, so the implied weight is 31 - 21 = 10. The weights of
    // a vertex still add up to one, with the last one carrying the rounding loss of the others.
    const BoneWeights4 expected[3] = {
        {{15.0F / 31.0F, 16.0F / 31.0F, 0, 0}, {1, 2, 0, 0}},
        {{7.0F / 31.0F, 7.0F / 31.0F, 7.0F / 31.0F, 10.0F / 31.0F}, {1, 2, 3, 4}},
        {{1, 0, 0, 0}, {5, 0, 0, 0}},
    };
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        for (int l = 0; l < 4; ++l)
        {
            EXPECT_FLOAT_EQ(expected[v].weight[l], skin[v].weight[l]);
            EXPECT_EQ(expected[v].boneIndex[l], skin[v].boneIndex[l]);
        }
    }
}

TEST(CompressedMesh, AMeshComesBackWithinThePrecisionOfItsLevel)
{
    using namespace CompressedMeshTestsDetail;
    MeshPtr mesh = MeshOfPositions({{-1, 0, 2}, {3, 1, 2}, {1, 5, -4}});
    const Vector3f normals[3] = {{0, 0, 1}, {0.6F, 0, -0.8F}, {0, 1, 0}};
    const Vector4f tangents[3] = {{1, 0, 0, 1}, {0, 0.6F, 0.8F, -1}, {0, 0, -1, 1}};
    const ColorRGBA32 colors[3] = {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 128, 64, 32),
                                   ColorRGBA32(10, 200, 30, 0)};
    const Vector2f uv0[3] = {{0, 0}, {0.5F, 0.25F}, {1, 1}};
    const float uv1[9] = {0, 0, 0, 2, 4, 6, 8, 8, 8};
    mesh->SetNormals(normals, 3);
    mesh->SetTangents(tangents, 3);
    mesh->SetColors32(colors, 3);
    mesh->SetUVs(0, uv0, 3);
    mesh->SetUVChannel(1, uv1, 3, 3);
    const UInt32 indices[3] = {2, 1, 0};
    mesh->SetTriangles(indices, 3, 0);

    CompressedMesh compressed;
    compressed.Compress(*mesh, GetMeshCompressionSettings(2));
    // One hex digit per channel with uv0 in the lowest: 5 for two components, 6 for three.
    EXPECT_EQ(0x65u, compressed.m_UVInfo); // uv0: 2 components, uv1: 3
    EXPECT_EQ(16, compressed.m_Vertices.GetBitSize());
    // Three vertices of three components give 9 position items; the texture coordinates give 3 * 2
    // + 3 * 3 = 15.
    EXPECT_EQ(9u, compressed.m_Vertices.GetItemCount());
    EXPECT_EQ(15u, compressed.m_UV.GetItemCount());
    // A sign is 1 for z above zero. The third normal has z = 0 and so stores 0, like the negative
    // one.
    EXPECT_EQ((std::vector<UInt32>{1, 0, 0}), Unpacked(compressed.m_NormalSigns));
    // Two signs per tangent, z then w: (0, 1) gives 0, 1; (0.8, -1) gives 1, 0; (-1, 1) gives 0,
    // 1.
    EXPECT_EQ((std::vector<UInt32>{0, 1, 1, 0, 0, 1}), Unpacked(compressed.m_TangentSigns));
    EXPECT_TRUE(compressed.IsValid());

    MeshPtr decoded = NewTestMesh("decoded");
    compressed.Decompress(*decoded);
    EXPECT_EQ(mesh->GetChannelMask(), decoded->GetChannelMask());
    EXPECT_EQ(3, decoded->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension);
    EXPECT_EQ(kChannelFormatColor, decoded->GetVertexData().GetChannel(kShaderChannelColor).format);
    EXPECT_EQ(IndicesOf(*mesh, 0), std::vector<UInt32>({2, 1, 0}));
    EXPECT_EQ(mesh->GetIndexBuffer().size(), decoded->GetIndexBuffer().size());
    // Six bytes are the three 16-bit indices. The sizes are compared first, so the comparison
    // stays inside both buffers.
    EXPECT_EQ(0, std::memcmp(mesh->GetIndexBuffer().data(), decoded->GetIndexBuffer().data(), 6));

    Vector3f positions[3], decodedNormals[3];
    decoded->GetVertices(positions);
    decoded->GetNormals(decodedNormals);
    Vector4f decodedTangents[3];
    decoded->GetTangents(decodedTangents);
    ColorRGBA32 decodedColors[3];
    decoded->GetColors32(decodedColors);
    float decodedUV1[9];
    decoded->GetUVs(1, 3, decodedUV1);
    const Vector3f sourcePositions[3] = {{-1, 0, 2}, {3, 1, 2}, {1, 5, -4}};
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        // Even one range over all components, from -4 to 5, has steps of 9 / 65535, about 0.00014,
        // at 16 bits. The tolerance leaves room above that.
        EXPECT_TRUE(CompareApproximately(sourcePositions[v], positions[v], 1e-3F));
        EXPECT_TRUE(CompareApproximately(normals[v], decodedNormals[v], 0.02F));
        EXPECT_NEAR(tangents[v].z, decodedTangents[v].z, 0.02F);
        // w travels as a sign alone and comes back exactly, unlike z, which is rebuilt and carries
        // rounding.
        EXPECT_EQ(tangents[v].w, decodedTangents[v].w);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR((&colors[v].r)[c], (&decodedColors[v].r)[c], 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(uv1[3 * v + k], decodedUV1[3 * v + k], 0.01F);
    }
}

TEST(CompressedMesh, StoredFormsWithoutUVInfoAndWithWideColoursDecode)
{
    using namespace CompressedMeshTestsDetail;
    // Two vertices, texture coordinates for two channels (8 items) and no channel description.
    CompressedMesh stored;
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    // The arguments after the values are the floats per row, the bytes from row to row, the number
    // of rows and the bits per item: here two vertices of three floats.
    stored.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
    // Without a description, 8 items over 2 vertices mean two channels of two components. The
    // values lie channel by channel: the first four belong to uv0, the last four to uv1.
    const float uvs[8] = {0, 0, 1, 1, 0.5F, 0.5F, 0.25F, 0.25F};
    stored.m_UV.PackFloats(uvs, 8, 0, 1, 16, true);
    // One colour component above 1 makes the whole channel float.
    const float colors[8] = {0, 0.5F, 1, 1, 1.2F, 0, 0, 1};
    stored.m_FloatColors.PackFloats(colors, 4, 16, 2, 12, false);
    // (0.8, 0.8) is no unit direction: it comes back flattened and normalised; sign 0 turns z down.
    const float normals[4] = {0.8F, 0.8F, 0.0F, 0.6F};
    stored.m_Normals.PackFloats(normals, 2, 8, 2, 8, false);
    const UInt32 signs[2] = {1, 0};
    stored.m_NormalSigns.PackInts(signs, 2);

    MeshPtr mesh = NewTestMesh();
    stored.Decompress(*mesh);
    const UInt32 uvChannels = (1U << kShaderChannelTexCoord0) | (1U << kShaderChannelTexCoord1);
    EXPECT_EQ(uvChannels, mesh->GetChannelMask() & uvChannels);
    Vector2f secondUV[2];
    mesh->GetUVs(1, 2, &secondUV[0].x);
    EXPECT_NEAR(0.5F, secondUV[0].x, 1e-4F);
    EXPECT_NEAR(0.25F, secondUV[1].y, 1e-4F);
    EXPECT_EQ(kChannelFormatFloat, mesh->GetVertexData().GetChannel(kShaderChannelColor).format);
    ColorRGBA readColors[2];
    mesh->GetColors(readColors);
    // At 12 bits the range 0 to 1.2 has steps of about 0.0003, well inside the tolerance.
    EXPECT_NEAR(1.2F, readColors[1].r, 1e-3F);
    Vector3f readNormals[2];
    mesh->GetNormals(readNormals);
    // 0.64 + 0.64 = 1.28 is above 1, so nothing is left for z: it becomes 0 and x is 0.8 /
    // sqrt(1.28) = 0.7071. The second normal has z = sqrt(1 - 0.36) = 0.8, made negative by its
    // sign.
    EXPECT_NEAR(0.7071068F, readNormals[0].x, 0.01F);
    EXPECT_NEAR(0.7071068F, readNormals[0].y, 0.01F);
    EXPECT_EQ(0.0F, readNormals[0].z);
    EXPECT_NEAR(-0.8F, readNormals[1].z, 0.01F);
}

TEST(CompressedMesh, InconsistentStoredArraysAreRefusedAndTheMeshKeptAsItWas)
{
    using namespace CompressedMeshTestsDetail;
    MeshPtr source = MeshOfPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    source->SetNormals(normals, 3);
    const UInt32 indices[3] = {0, 1, 2};
    source->SetTriangles(indices, 3, 0);
    CompressedMesh good;
    good.Compress(*source, GetMeshCompressionSettings(3));
    // Checked before the damage, so a refusal below comes from the one array a case changes.
    ASSERT_TRUE(good.IsValid());

    struct Case
    {
        const char* label;
        // The lambdas capture nothing, so they convert to a plain function pointer.
        void (*damage)(CompressedMesh& mesh);
    };
    const Case cases[] = {
        {"positions not a multiple of 3",
         [](CompressedMesh& m) {
             const float values[4] = {0, 1, 2, 3};
             m.m_Vertices.PackFloats(values, 4, 0, 1, 8, false);
         }},
        {"normal signs for another count",
         [](CompressedMesh& m) {
             const UInt32 signs[2] = {1, 1};
             m.m_NormalSigns.PackInts(signs, 2);
         }},
        {"colours for another count",
         [](CompressedMesh& m) {
             const float values[4] = {0, 0, 0, 1};
             m.m_FloatColors.PackFloats(values, 4, 16, 1, 8, false);
         }},
        {"indices with too few bytes", [](CompressedMesh& m) { m.m_Triangles = TruncatedIntVector(m.m_Triangles); }},
        {"more than three weights per vertex",
         [](CompressedMesh& m) {
             // Three vertices store at most 3 * 3 = 9 weights, so ten cannot belong to them.
             const UInt32 weights[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
             m.m_Weights.PackInts(weights, 10);
         }},
        // Equal values take no bytes, so only the vertex count bounds them.
        {"more vertices than 16-bit indices reach",
         [](CompressedMesh& m) {
             const std::vector<float> same(3 * 70000, 1.0F);
             m.m_Vertices.PackFloats(same.data(), 3, 12, 70000, 16, false);
         }},
        {"indices of no bits beyond any mesh",
         [](CompressedMesh& m) {
             const std::vector<UInt32> zeros(4 * 65536 + 1, 0);
             m.m_Triangles.PackInts(zeros.data(), zeros.size());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A fresh copy per case keeps the damage of one from reaching the next.
        CompressedMesh damaged = good;
        c.damage(damaged);
        EXPECT_FALSE(damaged.IsValid());
        // The target differs from the source in vertex count and has no indices, so a partly
        // applied mesh would show in either check.
        MeshPtr target = MeshOfPositions({{5, 5, 5}});
        LogCapture log;
        log.ExpectError("Corrupt compressed mesh");
        damaged.Decompress(*target);
        EXPECT_EQ(1u, target->GetVertexCount());
        EXPECT_TRUE(target->GetIndexBuffer().empty());
    }
}
