#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/Skinning.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/neon/VectorKernels.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/PlayerSettings.h"
#include "Runtime/Objects/Testing/AnimatorStandIns.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace SkinningTestsDetail
{
// Deterministic values in [-2, 2).
float Value(UInt32& state)
{
    // The state is taken by reference, so successive calls walk through one sequence. The unsigned
    // arithmetic wraps, which is well defined.
    state = state * 1664525U + 1013904223U;
    // The shift leaves 24 bits, which a float holds exactly. A value of 2^23 becomes 0.5, then 2,
    // then 0; the largest one ends just below 2.
    return float(state >> 8) / float(1U << 24) * 4.0F - 2.0F;
}

// The seed is a copy, so the same arguments give the same matrices. All sixteen elements are
// arbitrary, which makes these no rigid transforms; the comparison only needs both paths to read
// the same numbers.
std::vector<float> Matrices(int count, UInt32 seed)
{
    std::vector<float> m(16 * size_t(count));
    for (float& value : m)
        value = Value(seed);
    return m;
}

std::vector<UInt8> Vertices(UInt32 stride, UInt32 count, UInt32 seed)
{
    std::vector<UInt8> bytes(size_t(stride) * count);
    // Fills whole floats only; up to three bytes left over at the end would stay zero.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        const float value = Value(seed);
        std::memcpy(&bytes[i], &value, 4);
    }
    return bytes;
}

// Influence records of the given width for count vertices over boneCount bones.
std::vector<UInt8> Influences(int bones, UInt32 count, int boneCount)
{
    std::vector<UInt8> bytes;
    for (UInt32 i = 0; i < count; ++i)
    {
        if (bones == 1)
        {
            // Wraps around the bones: with five bones, vertices 5 and 6 use bones 0 and 1 again.
            const SInt32 index = SInt32(i % UInt32(boneCount));
            bytes.insert(bytes.end(), reinterpret_cast<const UInt8*>(&index),
                         reinterpret_cast<const UInt8*>(&index) + 4);
            continue;
        }
        // The weights sum to one but differ: 0.625 and 0.375 for two bones, 0.375, 0.125, 0.25 and
        // 0.25 for four. Equal weights would hide a mix-up between the first two.
        std::vector<float> weights(size_t(bones), 1.0F / float(bones));
        weights[0] += 0.125F;
        weights[1] -= 0.125F;
        std::vector<SInt32> indices;
        // Neighbouring bones, wrapped: vertex 6 with four influences over five bones gets 1, 2, 3
        // and 4.
        for (int k = 0; k < bones; ++k)
            indices.push_back(SInt32((i + UInt32(k)) % UInt32(boneCount)));
        const UInt8* w = reinterpret_cast<const UInt8*>(weights.data());
        const UInt8* b = reinterpret_cast<const UInt8*>(indices.data());
        // Weights go before indices, the order in which BlendMatrix reads a record.
        bytes.insert(bytes.end(), w, w + 4 * bones);
        bytes.insert(bytes.end(), b, b + 4 * bones);
    }
    return bytes;
}

// Ties the job system to a scope, so it is also shut down when a failed ASSERT leaves the test
// early. Tests declare it first, so that it is destroyed after their renderers.
class JobSystemScope
{
public:
    JobSystemScope() { CreateJobSystem(); }
    ~JobSystemScope() { DestroyJobSystem(); }
};
} // namespace SkinningTestsDetail

TEST(Skinning, PortableVariantsMatchTheVectorKernelsAndWriteNothingPastTheLastVertex)
{
    using namespace SkinningTestsDetail;
    const int boneCounts[3] = {1, 2, 4};
    const UInt32 strides[3] = {12, 24, 40};
    // One vertex goes through the last-vertex path alone.
    const UInt32 vertexCounts[3] = {1, 2, 7};
    const std::vector<float> matrices = Matrices(5, 11);
    for (int bones : boneCounts)
    {
        for (int layout = 0; layout < 3; ++layout)
        {
            for (UInt32 count : vertexCounts)
            {
                SCOPED_TRACE(testing::Message()
                             << bones << " bones, layout " << layout << ", " << count << " vertices");
                const UInt32 stride = strides[layout];
                // The seed depends on the count and the layout, so combinations work on different
                // data: one vertex in layout 2 uses seed 9.
                const std::vector<UInt8> source = Vertices(stride, count, 7 * count + UInt32(layout));
                const std::vector<UInt8> influences = Influences(bones, count, 5);
                // The kernel table has its rows in the order one, two and four bones, and its
                // columns by layout.
                const int row = bones == 1 ? 0 : bones == 2 ? 1 : 2;
                std::vector<UInt8> expected(source.size());
                VectorKernelsReference::SkinKernels[row][layout](
                    matrices.data(), source.data(), source.data() + source.size(), influences.data(), expected.data());
                // Exactly the vertices' bytes (the sanitizers see a write past them), then a guard.
                std::unique_ptr<UInt8[]> portable(new UInt8[source.size()]);
                // The results are stored 16 bytes at a time, so a 16-byte guard catches a store
                // that begins inside the last vertex and runs over its end.
                std::vector<UInt8> guarded(source.size() + 16, 0xCD);
                SkinVerticesPortable(bones, matrices.data(), source.data(), portable.get(), stride, count,
                                     influences.data(), layout >= 1, 12, layout == 2, 24);
                SkinVerticesPortable(bones, matrices.data(), source.data(), guarded.data(), stride, count,
                                     influences.data(), layout >= 1, 12, layout == 2, 24);
                // Compares bytes rather than floats, so a difference in the last bit or in the
                // sign of a zero fails as well.
                EXPECT_EQ(0, std::memcmp(expected.data(), portable.get(), expected.size()));
                EXPECT_EQ(0, std::memcmp(expected.data(), guarded.data(), expected.size()));
                EXPECT_EQ(std::vector<UInt8>(16, 0xCD), std::vector<UInt8>(guarded.end() - 16, guarded.end()));

                std::vector<UInt8> dispatched(source.size());
                // The strides 12, 24 and 40 with offsets 12 and 24 are exactly the packed layouts,
                // so the kernel has to be the one that ran.
                EXPECT_TRUE(SkinVertices(bones, matrices.data(), source.data(), dispatched.data(), stride, count,
                                         influences.data(), layout >= 1, 12, layout == 2, 24));
                EXPECT_EQ(expected, dispatched);
            }
        }
    }
}

TEST(Skinning, LayoutsTheKernelsDoNotKnowTakeThePortablePath)
{
    using namespace SkinningTestsDetail;
    // Bone 0 moves by (1, 2, 3) and turns a quarter about z: (x, y, z) -> (-y, x, z).
    float bone[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    struct Case
    {
        const char* name;
        UInt32 stride;
        bool normals;
        UInt32 normalOffset;
        bool tangents;
        UInt32 tangentOffset;
    };
    // Each row misses the packed stride: 28 against 40, 16 against 12, and 32 against 24.
    const Case cases[] = {
        {"tangents without normals", 28, false, 0, true, 12},
        {"positions with a colour after them", 16, false, 0, false, 0},
        {"normals after a gap", 32, true, 16, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<UInt8> source(c.stride * 2, 0);
        const float position[3] = {1, 0, 0};
        // The fourth component is -1 so that a w that was transformed, zeroed or set to one would
        // show.
        const float direction[4] = {0, 1, 0, -1};
        for (int v = 0; v < 2; ++v)
        {
            std::memcpy(&source[v * c.stride], position, 12);
            if (c.normals)
                std::memcpy(&source[v * c.stride + c.normalOffset], direction, 12);
            if (c.tangents)
                std::memcpy(&source[v * c.stride + c.tangentOffset], direction, 16);
        }
        // All weight is on bone 0, so one, two and four influences must lead to the same result.
        const BoneWeights4 weights[2] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
        for (int bones : {1, 2, 4})
        {
            std::vector<UInt8> destination(source.size(), 0);
            BoneWeights2 two[2] = {{{1, 0}, {0, 0}}, {{1, 0}, {0, 0}}};
            BoneWeights1 one[2] = {{0}, {0}};
            // The pointer has to match the record width for the bone count: 32, 16 or 4 bytes a
            // vertex. The void pointer gives the compiler nothing to check.
            const void* influences = bones == 4   ? static_cast<const void*>(weights)
                                     : bones == 2 ? static_cast<const void*>(two)
                                                  : static_cast<const void*>(one);
            EXPECT_FALSE(SkinVertices(bones, bone, source.data(), destination.data(), c.stride, 2, influences,
                                      c.normals, c.normalOffset, c.tangents, c.tangentOffset));
            for (int v = 0; v < 2; ++v)
            {
                const UInt8* out = &destination[v * c.stride];
                float p[3];
                std::memcpy(p, out, 12);
                // The quarter turn takes (1, 0, 0) to (0, 1, 0), and adding (1, 2, 3) gives (1, 3,
                // 3).
                EXPECT_EQ(1.0F, p[0]);
                EXPECT_EQ(3.0F, p[1]);
                EXPECT_EQ(3.0F, p[2]);
                // Zero stands for no direction at all, as in the colour row; the position occupies
                // that offset, so no direction can start there.
                const UInt32 directionOffset = c.normals ? c.normalOffset : c.tangents ? c.tangentOffset : 0;
                if (directionOffset != 0)
                {
                    float d[4];
                    // A normal has three floats, so d[3] is filled, and may be read, only for
                    // tangents.
                    std::memcpy(d, out + directionOffset, c.tangents ? 16 : 12);
                    // The direction (0, 1, 0) turns into (-1, 0, 0). The bone's (1, 2, 3) must not
                    // be added here.
                    EXPECT_EQ(-1.0F, d[0]);
                    EXPECT_EQ(0.0F, d[1]);
                    if (c.tangents)
                    {
                        EXPECT_EQ(-1.0F, d[3]); // w is kept
                    }
                }
            }
        }
    }
}

TEST(Skinning, JobAddsBlendShapesBeforeTheBonesAndFreesItself)
{
    // Vertex 1 of two moves by (2, 0, 0) at full weight, then bone 0 moves everything by (0, 5, 0).
    BlendShapeData shapes;
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(2, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1});
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.fullWeights.push_back(100.0F);
    shapes.channels.push_back(MeshBlendShapeChannel{ConstantString("grow", kMemString), 1, 0, 1});

    const float source[6] = {0, 0, 0, 1, 1, 1};
    float destination[6] = {};
    const BoneWeights1 influences[2] = {{0}, {0}};
    struct Case
    {
        bool bones;
        float expected[6];
    };
    // Vertex 1 starts at (1, 1, 1); the shape takes it to (3, 1, 1) and the bone to (3, 6, 1).
    // Vertex 0 has no shape entry and only follows the bone.
    const Case cases[] = {{true, {0, 5, 0, 3, 6, 1}}, {false, {0, 0, 0, 3, 1, 1}}};
    for (const Case& c : cases)
    {
        // A new record for each round, because running the job frees it. Without bones the block
        // has no matrix room, which is why the matrix is written only in the branch below.
        SkinJob* job = AllocateSkinJob(c.bones ? 1 : 0, 1);
        ASSERT_EQ(0U, reinterpret_cast<uintptr_t>(job) % 64);
        job->source = reinterpret_cast<const UInt8*>(source);
        job->destination = reinterpret_cast<UInt8*>(destination);
        job->sourceStride = job->destinationStride = 12;
        job->vertexCount = 2;
        // Without this branch the influences stay null and the bone count zero, so the job copies
        // the blended vertices straight to the destination.
        if (c.bones)
        {
            job->bonesPerVertex = 1;
            job->influences = influences;
            Matrix4x4f move = Matrix4x4f::identity;
            // Element 13 is the y translation that TransformPoint adds.
            move.m_Data[13] = 5;
            job->boneMatrices[0] = move;
        }
        // Equal to the full weight given above, so the shape's offset applies whole.
        job->shapeWeights[0] = 100.0F;
        job->shapeWeightCount = 1;
        job->shapes = &shapes;
        DeformSkinnedMesh(job, 0); // frees the job
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(c.expected[i], destination[i]) << (c.bones ? "bones " : "shapes only ") << i;
    }
    shapes.Clear();
}

namespace SkinningTestsDetail
{
// A mesh of one point per position, with normals, skinned to its bind poses; the renderer's bones
// are game objects.
class SkinnedRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mesh = NewTestMesh("skinned");
        bone = NewTestGameObject("bone");
        owner = NewTestGameObject("owner");
    }
    void TearDown() override
    {
        DestroyTestHierarchy(bone);
        DestroyTestHierarchy(owner);
    }

    void SetGeometry(const std::vector<Vector3f>& positions, int bindPoseCount,
                     const std::vector<BoneWeights4>& weights)
    {
        mesh->SetVertices(positions.data(), UInt32(positions.size()));
        // Every vertex gets the normal (0, 0, 1), which makes a vertex 24 bytes: position at 0,
        // normal at 12. The buffer sizes expected further down rest on this.
        std::vector<Vector3f> normals(positions.size(), Vector3f(0, 0, 1));
        mesh->SetNormals(normals.data(), int(normals.size()));
        std::vector<UInt32> indices;
        // Each vertex is a point of its own, so the index list simply counts up.
        for (UInt32 i = 0; i < positions.size(); ++i)
            indices.push_back(i);
        mesh->SetTriangles(indices.data(), UInt32(indices.size()), 0, kPrimitivePoints);
        // Identity bind poses add nothing to a bone's matrix, so expected positions follow from
        // the transforms alone. A count of zero makes a mesh without bind poses.
        std::vector<Matrix4x4f> poses(size_t(bindPoseCount), Matrix4x4f::identity);
        mesh->SetBindPoses(poses.data(), UInt32(poses.size()));
        mesh->SetBoneWeights(weights.data(), UInt32(weights.size()));
    }

    MeshPtr mesh;
    Orvex::GameObject* bone = nullptr;
    Orvex::GameObject* owner = nullptr;
};
} // namespace SkinningTestsDetail

using SkinnedRendererTest = SkinningTestsDetail::SkinnedRendererTest;

TEST_F(SkinnedRendererTest, BoneIndexBeyondTheBindPosesIsRefusedWithoutAJob)
{
    // Three bind poses allow the indices 0 to 2. Vertex 1 names bone 3 with half its weight, one
    // past the end.
    SetGeometry({{0, 0, 0}, {1, 0, 0}}, 3, {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5F, 0.5F, 0, 0}, {2, 3, 0, 0}}});
    SkinnedMeshRenderer renderer;
    renderer.SetMesh(mesh.get());
    // The list has as many entries as there are bind poses, so the error comes from the influences
    // and not from the number of bones.
    Transform* bones[3] = {bone->QueryTransform(), nullptr, nullptr};
    renderer.SetBones(bones, 3);
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    {
        LogCapture log;
        log.ExpectError("Bone influences do not match bones.");
        // No job system exists in this test, in line with the expectation that the renderer is
        // refused before a job is made.
        UpdateSkinnedMeshes(false, &skinned);
        EXPECT_EQ(1U, log.Entries().size());
    }
    EXPECT_TRUE(skinned.empty());
    // The refusal also has to come before a vertex buffer is created.
    EXPECT_EQ(nullptr, renderer.GetVertexBuffer());
}

TEST_F(SkinnedRendererTest, FrameSkinsOneVertexIntoTheRenderersVertexBuffer)
{
    SkinningTestsDetail::JobSystemScope jobs;
    SetGeometry({{1, 0, 0}}, 1, {{{1, 0, 0, 0}, {0, 0, 0, 0}}});
    bone->QueryTransform()->SetPosition(Vector3f(0, 2, 0));
    owner->QueryTransform()->SetPosition(Vector3f(10, 0, 0));
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    // With all weight on the only bone, the four quality settings must give the same vertex.
    for (int quality : {0, 1, 2, 4})
    {
        SCOPED_TRACE(quality);
        SkinnedMeshRenderer renderer;
        renderer.SetMesh(mesh.get());
        renderer.SetTransform(owner->QueryTransform());
        renderer.SetQuality(quality);
        Transform* bones[1] = {bone->QueryTransform()};
        renderer.SetBones(bones, 1);
        dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
        UpdateSkinnedMeshes(false, &skinned);
        ASSERT_EQ(1U, skinned.size());
        // The vertex may still be on its way from a worker, so the buffer is read only after this.
        renderer.SyncGeometryJob();
        ASSERT_NE(nullptr, renderer.GetVertexBuffer());
        const dynamic_array<UInt8>& bytes = device.BufferBytes(renderer.GetVertexBuffer());
        // One vertex: 12 bytes of position and 12 of normal.
        ASSERT_EQ(24U, bytes.size());
        float vertex[6];
        std::memcpy(vertex, bytes.data(), 24);
        // In the renderer's space: the bone's offset minus the renderer's.
        const float expected[6] = {1 - 10, 2, 0, 0, 0, 1};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(expected[i], vertex[i]) << i;
        // The cloth pass leaves renderers without cloth alone.
        UpdateSkinnedMeshes(true, &skinned);
        // The list held one renderer before the call, so this also shows that the pass empties the
        // list it is given.
        EXPECT_TRUE(skinned.empty());
    }
}

TEST_F(SkinnedRendererTest, TrailingIdleShapeWeightsAreDroppedAndOutOfRangeChannelsRefused)
{
    // Neither bind poses nor weights, so the job can contain blend shapes only.
    SetGeometry({{0, 0, 0}}, 0, {});
    BlendShapeData& shapes = mesh->GetWritableBlendShapes();
    for (int i = 0; i < 4; ++i)
        shapes.channels.push_back(MeshBlendShapeChannel{ConstantString("c", kMemString), UInt32(i), 0, 0});
    SkinnedMeshRenderer renderer;
    renderer.SetMesh(mesh.get());
    renderer.SetBlendShapeWeight(0, 0.5F);
    renderer.SetBlendShapeWeight(2, 0.75F);
    // Small enough to count as idle. Being the last channel, it should be cut off rather than
    // passed on.
    renderer.SetBlendShapeWeight(3, 0.0001F);
    {
        LogCapture log;
        log.ExpectError("Array index (4) is out of bounds (size=4)");
        renderer.SetBlendShapeWeight(4, 1.0F);
    }
    // The refused index 4 must not have made the list grow.
    ASSERT_EQ(4U, renderer.GetBlendShapeWeights().size());
    SkinJob* job = renderer.PrepareSkinJob(0);
    ASSERT_NE(nullptr, job);
    // The last weight that counts is at index 2, so three remain. Index 1 was never set, but it
    // stays so that later weights keep their channel's position.
    ASSERT_EQ(3U, job->shapeWeightCount);
    EXPECT_EQ(0.0F, job->shapeWeights[1]); // a zero in the middle is kept
    EXPECT_EQ(0.75F, job->shapeWeights[2]);
    EXPECT_EQ(0, job->boneCount);
    // The job is never run here, so freeAfterRun does not come into play and the test has to free
    // the record itself.
    FreeSkinJob(job);
    shapes.Clear();
}

namespace SkinningTestsDetail
{
// Stands in for a renderer whose cloth takes over the skinned vertices. Positions are copied out
// in the callback, so the test does not rely on the pointers afterwards, and they are appended, so
// a second delivery would show up as extra entries.
class ClothRecordingRenderer : public SkinnedMeshRenderer
{
public:
    void OnClothSkinned(const UInt8* positions, const UInt8* normals, UInt32 stride, UInt32 vertexCount) override
    {
        for (UInt32 i = 0; i < vertexCount; ++i)
        {
            Vector3f p;
            std::memcpy(&p, positions + size_t(i) * stride, 12);
            received.push_back(p);
        }
        // The normals must come from the same interleaved vertices, 12 bytes after the positions,
        // and not from a separate array.
        receivedNormals = normals != nullptr && normals == positions + 12;
    }
    std::vector<Vector3f> received;
    bool receivedNormals = false;
};
} // namespace SkinningTestsDetail

TEST_F(SkinnedRendererTest, ClothPassHandsTheSkinnedVerticesToTheClothAndUploadsThemAfterwards)
{
    SkinningTestsDetail::JobSystemScope jobs;
    SetGeometry({{1, 0, 0}, {0, 1, 0}}, 1, {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}});
    bone->QueryTransform()->SetPosition(Vector3f(0, 0, 4));
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    SkinningTestsDetail::ClothRecordingRenderer renderer;
    renderer.SetMesh(mesh.get());
    renderer.SetTransform(owner->QueryTransform());
    renderer.SetHasCloth(true);
    Transform* bones[1] = {bone->QueryTransform()};
    renderer.SetBones(bones, 1);

    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    UpdateSkinnedMeshes(false, &skinned);
    EXPECT_TRUE(skinned.empty()); // renderers with cloth wait for the cloth pass
    UpdateSkinnedMeshes(true, &skinned);
    ASSERT_EQ(1U, skinned.size());
    // Both points are moved by the bone's (0, 0, 4). There is no sync before this, so the cloth
    // pass has to have finished the skinning by the time it returns.
    EXPECT_EQ((std::vector<Vector3f>{{1, 0, 4}, {0, 1, 4}}), renderer.received);
    EXPECT_TRUE(renderer.receivedNormals);
    // Two vertices of 24 bytes, kept on the CPU until the upload below.
    ASSERT_EQ(48U, renderer.GetCPUVertices().size());

    UploadClothVertices(skinned.data(), int(skinned.size()));
    const dynamic_array<UInt8>& uploaded = device.BufferBytes(renderer.GetVertexBuffer());
    ASSERT_EQ(48U, uploaded.size());
    // The device must receive exactly the bytes that the renderer kept.
    EXPECT_EQ(0, std::memcmp(uploaded.data(), renderer.GetCPUVertices().data(), 48));
}

namespace SkinningTestsDetail
{
// A device that can skin: it hands out pose buffers when asked to and records the skinning calls.
class SkinningGfxDevice : public RecordingGfxDevice
{
public:
    struct SkinCall
    {
        GfxBuffer* source;
        GfxBuffer* influences;
        GpuSkinPoseBuffer* pose;
        GfxBuffer* destination;
        int vertexCount;
        int bonesPerVertex;
        bool flush;
    };

    GpuSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        if (!handsOutPoseBuffers)
            return nullptr;
        ++liveBuffers;
        // The address serves only as a distinct handle and is never read through. The count is
        // raised first, so two live buffers get slots 1 and 2; the modulo keeps the index inside
        // the array.
        return reinterpret_cast<GpuSkinPoseBuffer*>(&poseStorage[liveBuffers % 4]);
    }
    // Null is accepted and not counted, so a renderer that was refused a buffer does not upset the
    // balance.
    void DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer) override
    {
        if (poseBuffer != nullptr)
            --liveBuffers;
    }
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount) override
    {
        // Copies the matrices, so the test can look at them after the caller's array is gone.
        poses.emplace_back(boneMatrices, boneMatrices + boneCount);
    }
    // Only notes the arguments. The destination is left unwritten, so tests of this path check the
    // calls and not the vertex values.
    void SkinOnGPU(GfxBuffer* sourceVertices, UInt32, GfxBuffer* skinStream, GpuSkinPoseBuffer* poseBuffer,
                   GfxBuffer* destination, int vertexCount, int bonesPerVertex, UInt32, bool flush) override
    {
        skins.push_back({sourceVertices, skinStream, poseBuffer, destination, vertexCount, bonesPerVertex, flush});
    }

    bool handsOutPoseBuffers = true;
    int liveBuffers = 0;
    int poseStorage[4] = {};
    std::vector<std::vector<Matrix4x4f>> poses;
    std::vector<SkinCall> skins;
};

// Publishes player settings for the scope when there are none yet.
class ScopedPlayerSettings
{
public:
    // Existing settings are left in place, and m_Created stays null to tell the destructor that
    // there is nothing to remove.
    ScopedPlayerSettings()
    {
        if (GetPlayerSettingsIfExists() != nullptr)
            return;
        m_Created = Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerInTable(PlayerSettings::kManagerTableSlot, m_Created);
    }
    ~ScopedPlayerSettings()
    {
        // Switched off in both cases, so a later test that shares the settings does not start with
        // device skinning on.
        GetPlayerSettings().SetGpuSkinning(false);
        if (m_Created == nullptr)
            return;
        // The table entry is cleared before the object is destroyed, so the table never points at
        // a dead object.
        SetManagerInTable(PlayerSettings::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Created);
    }

private:
    Object* m_Created = nullptr;
};
} // namespace SkinningTestsDetail

TEST_F(SkinnedRendererTest, DeviceSkinsOnlyWhenSettingDeviceAndPoseBufferAllowAndNoShapeIsActive)
{
    using namespace SkinningTestsDetail;
    JobSystemScope jobs;
    ScopedPlayerSettings settings;
    ScopedGraphicsCaps savedCaps;
    SetGeometry({{1, 0, 0}, {0, 1, 0}}, 1, {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}});
    BlendShapeData& shapes = mesh->GetWritableBlendShapes();
    shapes.channels.push_back(MeshBlendShapeChannel{ConstantString("idle", kMemString), 0, 0, 0});
    bone->QueryTransform()->SetPosition(Vector3f(0, 3, 0));
    struct Case
    {
        const char* name;
        bool setting;
        bool transformFeedback;
        bool poseBuffers;
        float shapeWeight;
        bool onDevice;
    };
    // The first row allows everything. Each row that falls back to the CPU changes a single
    // condition, so a failure names the check that broke; the tiny weight must not count as a
    // change.
    const Case cases[] = {
        {"all allow", true, true, true, 0.0F, true},
        {"an idle shape weight is dropped", true, true, true, 0.0001F, true},
        {"player setting off", false, true, true, 0.0F, false},
        {"device without transform feedback", true, false, true, 0.0F, false},
        {"device hands out no pose buffer", true, true, false, 0.0F, false},
        {"an active blend shape", true, true, true, 0.5F, false},
    };
    SkinningGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    mesh->UploadMeshData();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetPlayerSettings().SetGpuSkinning(c.setting);
        GetGraphicsCaps().hasTransformFeedback = c.transformFeedback;
        device.handsOutPoseBuffers = c.poseBuffers;
        // The device lives through all the rows, so its records and frame counters are cleared for
        // each one.
        device.skins.clear();
        device.poses.clear();
        device.GetFrameStats().ResetFrame();
        {
            // Two renderers: the device runs its batch with the last one.
            SkinnedMeshRenderer first;
            SkinnedMeshRenderer second;
            Transform* bones[1] = {bone->QueryTransform()};
            for (SkinnedMeshRenderer* renderer : {&first, &second})
            {
                renderer->SetMesh(mesh.get());
                renderer->SetTransform(owner->QueryTransform());
                // Two bones per vertex: the recorded call and the influence buffer are checked
                // against this number.
                renderer->SetQuality(2);
                renderer->SetBones(bones, 1);
                renderer->SetBlendShapeWeight(0, c.shapeWeight);
            }
            dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
            UpdateSkinnedMeshes(false, &skinned);
            EXPECT_EQ(2U, skinned.size());
            // Both renderers are synced before any record or buffer is looked at.
            first.SyncGeometryJob();
            second.SyncGeometryJob();
            const GfxDeviceFrameCounters& counters = device.GetFrameStats().counters;
            if (c.onDevice)
            {
                ASSERT_EQ(2U, device.skins.size());
                ASSERT_EQ(2U, device.poses.size());
                // Only the second call may ask for the flush; a flush on the first would split the
                // batch.
                EXPECT_EQ((std::vector<bool>{false, true}),
                          (std::vector<bool>{device.skins[0].flush, device.skins[1].flush}));
                const SkinnedMeshRenderer* renderers[2] = {&first, &second};
                for (int i = 0; i < 2; ++i)
                {
                    const SkinningGfxDevice::SkinCall& call = device.skins[size_t(i)];
                    EXPECT_EQ(renderers[i]->GetPoseBuffer(), call.pose);
                    EXPECT_EQ(renderers[i]->GetVertexBuffer(), call.destination);
                    EXPECT_EQ(mesh->GetSkinInfluenceBuffer(2), call.influences);
                    EXPECT_NE(nullptr, call.source);
                    EXPECT_EQ(2, call.vertexCount);
                    EXPECT_EQ(2, call.bonesPerVertex);
                    // One bone, so one matrix in each pose.
                    ASSERT_EQ(1U, device.poses[size_t(i)].size());
                    EXPECT_EQ(3.0F, device.poses[size_t(i)][0].m_Data[13]); // the bone's offset
                }
                EXPECT_EQ(2U, counters.skinnedMeshes);
                // Two renderers with two vertices each.
                EXPECT_EQ(4U, counters.skinnedVertices);
                // The CPU wrote nothing into the device-written buffer.
                EXPECT_EQ(48U, device.BufferBytes(first.GetVertexBuffer()).size());
                // Each renderer holds one pose buffer while it lives.
                EXPECT_EQ(2, device.liveBuffers);
            }
            else
            {
                EXPECT_TRUE(device.skins.empty());
                EXPECT_EQ(0U, counters.skinnedMeshes);
                // The CPU job skinned the vertices into the buffer.
                const dynamic_array<UInt8>& bytes = device.BufferBytes(first.GetVertexBuffer());
                ASSERT_EQ(48U, bytes.size());
                float position[3];
                std::memcpy(position, bytes.data(), 12);
                // Vertex 0 starts at y = 0 and the bone adds 3. The test adds no shape vertices,
                // so the row with an active weight ends at the same place.
                EXPECT_EQ(3.0F, position[1]);
            }
        }
        // Checked outside the inner block, because the renderers give up their buffers when they
        // are destroyed at its end.
        EXPECT_EQ(0, device.liveBuffers); // the renderers gave their pose buffers back
    }
    shapes.Clear();
}

namespace SkinningTestsDetail
{
// An animation module with one skeleton: name hashes map to skeleton indices, and its bone-matrix
// job moves each bone by (skeleton index, root index, 0).
class SkeletonAnimation : public IAnimation
{
public:
    struct Registration
    {
        Orvex::Component* animator;
        AnimatorEventCallback* callback;
        void* userData;
    };

    // Stops at the first unknown hash. Indices found before it have already been written, so the
    // output means something only when the answer is true.
    bool GetSkeletonIndices(Orvex::Component&, const UInt32* hashes, int count, UInt16* outIndices) override
    {
        for (int i = 0; i < count; ++i)
        {
            const auto found = skeleton.find(hashes[i]);
            if (found == skeleton.end())
                return false;
            outIndices[i] = found->second;
        }
        return true;
    }
    BoneMatrixJobFunc* GetBoneMatrixJobFunc() override { return hasJob ? &FillMatrices : nullptr; }
    void RegisterAnimatorEvent(Orvex::Component& animator, AnimatorEventCallback* callback, void* userData) override
    {
        registrations.push_back({&animator, callback, userData});
    }
    void UnregisterAnimatorEvent(Orvex::Component& animator, AnimatorEventCallback* callback, void* userData) override
    {
        // Animator, callback and user data must all match, and one entry is removed per call.
        // Returning at once matters, as the erase invalidates the reference and shifts the rest.
        for (size_t i = 0; i < registrations.size(); ++i)
        {
            const Registration& r = registrations[i];
            if (r.animator == &animator && r.callback == callback && r.userData == userData)
            {
                registrations.erase(registrations.begin() + long(i));
                return;
            }
        }
    }
    void Report(int kind)
    {
        // Works on a copy because a callback may unregister itself, which erases from the list;
        // walking the list itself would then use invalid iterators.
        const std::vector<Registration> listeners = registrations;
        for (const Registration& r : listeners)
            r.callback(r.userData, kind);
    }

    static void FillMatrices(void* data, UInt32)
    {
        const SkinBoneMatrixJobData& job = *static_cast<SkinBoneMatrixJobData*>(data);
        for (int i = 0; i < job.boneCount; ++i)
        {
            job.outMatrices[i] = Matrix4x4f::identity;
            // Writes the x and y translation, so a result shows which indices the job received:
            // skeleton index 1 under root 7 moves by (1, 7, 0).
            job.outMatrices[i].m_Data[12] = float(job.skeletonIndices[i]);
            job.outMatrices[i].m_Data[13] = float(job.rootIndex);
        }
    }

    std::map<UInt32, UInt16> skeleton;
    bool hasJob = true;
    std::vector<Registration> registrations;
};

class ScopedAnimationModule
{
public:
    // The previous module is read before the new one is published, as initialisers run before the
    // body. Null is a valid argument and publishes no module.
    explicit ScopedAnimationModule(IAnimation* module) : m_Previous(GetIAnimation()) { SetIAnimation(module); }
    ~ScopedAnimationModule() { SetIAnimation(m_Previous); }

private:
    IAnimation* m_Previous;
};

// rig (with the animator) / hips / body (the renderer's); two bones named 11 and 22.
class SkeletonBindingTest : public SkinnedRendererTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since SetGeometry below needs the mesh it creates.
        SkinnedRendererTest::SetUp();
        rig = NewTestGameObject("rig");
        hips = NewTestGameObject("hips");
        body = NewTestGameObject("body");
        hips->QueryTransform()->SetParent(rig->QueryTransform(), Transform::kLinksOnly);
        body->QueryTransform()->SetParent(hips->QueryTransform(), Transform::kLinksOnly);
        animator = static_cast<Orvex::Component*>(Object::Produce(95, 0, kMemBaseObject, kCreateObjectDefault));
        animator->InitializeDefaults();
        rig->AddComponentInternal(*animator);
        // Vertex 0 follows bone 0 and vertex 1 follows bone 1, so a swapped pair of skeleton
        // indices would be visible.
        SetGeometry({{1, 0, 0}, {0, 1, 0}}, 2, {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}});
        // One hash for each of the two bind poses; a different number is refused, as the first row
        // of the refusal test shows.
        const UInt32 names[2] = {11U, 22U};
        mesh->GetBoneNameHashes().assign(names, names + 2);
        module.skeleton = {{11U, 1}, {22U, 2}, {0x16b54fbdU, 7}}; // the last: "hips/body"
    }
    void TearDown() override
    {
        DestroyTestHierarchy(rig);
        SkinnedRendererTest::TearDown();
    }

    Orvex::GameObject* rig = nullptr;
    Orvex::GameObject* hips = nullptr;
    Orvex::GameObject* body = nullptr;
    Orvex::Component* animator = nullptr;
    SkeletonAnimation module;
};
} // namespace SkinningTestsDetail

using SkeletonBindingTest = SkinningTestsDetail::SkeletonBindingTest;

TEST_F(SkeletonBindingTest, RendererWithoutBonesIsPosedByTheAnimatorAboveItUntilTheAnimatorGoes)
{
    SkinningTestsDetail::JobSystemScope jobs;
    SkinningTestsDetail::ScopedAnimationModule published(&module);
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    // Declared after the module scope and the device, so it is destroyed while both are still in
    // place and can unregister from the module.
    SkinnedMeshRenderer renderer;
    renderer.SetMesh(mesh.get());
    renderer.SetTransform(body->QueryTransform());
    renderer.SetQuality(1);
    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    UpdateSkinnedMeshes(false, &skinned);
    ASSERT_EQ(1U, skinned.size());
    ASSERT_TRUE(renderer.IsBoundToSkeleton());
    EXPECT_EQ(animator, renderer.GetSkeletonAnimator());
    EXPECT_EQ(7, renderer.GetRootSkeletonIndex()); // by the hash of the path from the animator
    // The hashes 11 and 22 were looked up in the mesh's bone order.
    EXPECT_EQ((std::vector<UInt16>{1, 2}),
              std::vector<UInt16>(renderer.GetSkeletonIndices().begin(), renderer.GetSkeletonIndices().end()));
    renderer.SyncGeometryJob();
    const dynamic_array<UInt8>& bytes = device.BufferBytes(renderer.GetVertexBuffer());
    ASSERT_EQ(48U, bytes.size());
    float first[3];
    float second[3];
    std::memcpy(first, bytes.data(), 12);
    std::memcpy(second, bytes.data() + 24, 12);
    // The point (1, 0, 0) is moved by (1, 7, 0), from skeleton index 1 and root 7.
    EXPECT_EQ((std::vector<float>{2, 7, 0}), std::vector<float>(first, first + 3));
    // The point (0, 1, 0) is moved by (2, 7, 0), from skeleton index 2 and the same root.
    EXPECT_EQ((std::vector<float>{2, 8, 0}), std::vector<float>(second, second + 3));

    // A root bone name on the mesh wins over the path; on the animator's own object the root is 0.
    mesh->SetRootBoneNameHash(22);
    // Binding again by hand is what picks up the new root name; here 22 maps to skeleton index 2.
    renderer.BindToSkeleton();
    EXPECT_EQ(2, renderer.GetRootSkeletonIndex());
    EXPECT_EQ(1U, module.registrations.size()); // rebinding replaced the registration
    renderer.SetTransform(rig->QueryTransform());
    renderer.BindToSkeleton();
    EXPECT_EQ(0, renderer.GetRootSkeletonIndex());

    // An event of another kind must not end the binding.
    module.Report(1);
    EXPECT_TRUE(renderer.IsBoundToSkeleton());
    module.Report(kAnimatorEventGoingAway);
    EXPECT_FALSE(renderer.IsBoundToSkeleton());
    EXPECT_EQ(nullptr, renderer.GetSkeletonAnimator());
    // The renderer unregistered from inside the callback, which is the case that Report copies its
    // list for.
    EXPECT_TRUE(module.registrations.empty());
}

TEST_F(SkeletonBindingTest, RefusedBindingLeavesTheVerticesUnskinnedAndAMissingMatrixJobSkipsTheRenderer)
{
    SkinningTestsDetail::JobSystemScope jobs;
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    struct Case
    {
        const char* name;
        std::vector<UInt32> hashes;
        bool published;
        bool hasJob;
        bool underAnimator;
        bool knowsPath;
        const char* error;
        bool bound; // the binding stands, but no job is made
    };
    // Only a mismatch between names and bind poses is logged. The other refusals are silent, and
    // the last row differs in that the binding holds and only the job cannot be made.
    const Case cases[] = {
        {"names and bind poses differ", {11}, true, true, true, true, "Bones do not match bindpose.", false},
        {"no animation module", {11, 22}, false, true, true, true, nullptr, false},
        {"no animator above the renderer", {11, 22}, true, true, false, true, nullptr, false},
        {"the root path is not in the skeleton", {11, 22}, true, true, true, false, nullptr, false},
        {"a bone name is not in the skeleton", {11, 99}, true, true, true, true, nullptr, false},
        {"the module has no bone-matrix job", {11, 22}, true, false, true, true, nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mesh->GetBoneNameHashes().assign(c.hashes.begin(), c.hashes.end());
        module.hasJob = c.hasJob;
        // Built anew in each round, so the root path added for one row does not reach the row that
        // must not know it.
        module.skeleton = {{11U, 1}, {22U, 2}};
        if (c.knowsPath)
            module.skeleton[0x16b54fbdU] = 7;
        SkinningTestsDetail::ScopedAnimationModule published(c.published ? &module : nullptr);
        SkinnedMeshRenderer renderer;
        renderer.SetMesh(mesh.get());
        // The owner object is outside the rig, so no animator is found above it.
        renderer.SetTransform(c.underAnimator ? body->QueryTransform() : owner->QueryTransform());
        dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
        {
            LogCapture log;
            if (c.error != nullptr)
                log.ExpectError(c.error);
            UpdateSkinnedMeshes(false, &skinned);
            // Checks the number of entries for the silent rows too, so an unexpected message
            // fails.
            EXPECT_EQ(c.error != nullptr ? 1U : 0U, log.Entries().size());
        }
        EXPECT_EQ(c.bound, renderer.IsBoundToSkeleton());
        if (c.bound)
        {
            // Copying the vertices unposed would be wrong for a bound renderer, so it is expected
            // to be left out altogether.
            EXPECT_TRUE(skinned.empty()); // bound, but nothing can fill the matrices
            continue;
        }
        // Unbound: the vertices are copied as they are.
        ASSERT_EQ(1U, skinned.size());
        renderer.SyncGeometryJob();
        float position[3];
        std::memcpy(position, device.BufferBytes(renderer.GetVertexBuffer()).data(), 12);
        EXPECT_EQ((std::vector<float>{1, 0, 0}), std::vector<float>(position, position + 3));
    }
    // The last row ends with a bound renderer, so its destruction must have removed the
    // registration.
    EXPECT_TRUE(module.registrations.empty()); // every renderer let go of its animator
}
