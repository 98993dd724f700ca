/*
 * Checks that skinning on the GPU gives the same vertices as the CPU kernels, first as numbers and
 * then as pictures. Two tests without a device pin the choice of matrix method and the generated
 * shader text. The device tests share one path: build a mesh with influences and bone matrices,
 * skin it through SkinMeshNEON and again through UpdateSkinPoseBuffer followed by SkinOnGPU, then
 * compare. One test lowers the global graphics caps to force a method, which is why the fixture
 * saves and restores them.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/neon/VectorKernels.h"
#include "Runtime/GfxDeviceGLES/DrawBufferGLES.h"
#include "Runtime/GfxDeviceGLES/GLTranslateGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/TransformFeedbackSkinningGLES.h"
#include "Runtime/Meshes/BoneWeights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace TransformFeedbackSkinningGLESTestsDetail
{
class TransformFeedbackSkinning : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        // The copy is taken after the base set-up, so it includes what that step put into the
        // caps, and before the test body can create a device or lower a limit.
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GfxDeviceGLESTest::TearDown();
        // Restored last, so that changes made to the caps during the base tear-down are undone
        // too.
        GetGraphicsCaps() = m_SavedCaps;
    }

    GraphicsCaps m_SavedCaps;
};

// A rotation about z by the angle, a scale and a translation, different per bone.
std::vector<Matrix4x4f> BoneMatrices(int count, float phase)
{
    std::vector<Matrix4x4f> bones(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // Bone 7 at phase 0 turns by 2.59 radians, scales by 1.1 (7 % 5 is 2) and moves by (0.7,
        // -0.2, 0.3). Neighbouring bones differ in angle and translation, so a wrong bone index
        // shows up in the skinned position.
        const float angle = phase + 0.37F * float(i);
        const float scale = 1.0F + 0.05F * float(i % 5);
        Matrix4x4f& m = bones[size_t(i)];
        m.SetIdentity();
        m.Get(0, 0) = std::cos(angle) * scale;
        m.Get(0, 1) = -std::sin(angle) * scale;
        m.Get(1, 0) = std::sin(angle) * scale;
        m.Get(1, 1) = std::cos(angle) * scale;
        // z gets the same factor as x and y, so a single bone scales uniformly: directions change
        // in length but keep the angles between them.
        m.Get(2, 2) = scale;
        m.Get(0, 3) = 0.1F * float(i);
        m.Get(1, 3) = -0.2F * float(i % 3);
        m.Get(2, 3) = 0.3F;
    }
    return bones;
}

// Vertices of position, normal and tangent (40 bytes), and influences of the bones per vertex.
struct SkinMesh
{
    std::vector<float> vertices;
    std::vector<UInt8> influences;
};

// boneCount must be above zero, since it divides every index below. Any bonesPerVertex other than
// 4 or 2 yields the single-index layout.
SkinMesh MakeMesh(int vertexCount, int bonesPerVertex, int boneCount)
{
    SkinMesh mesh;
    for (int v = 0; v < vertexCount; ++v)
    {
        const float f = float(v);
        const float n[3] = {std::sin(f), std::cos(f), 0.5F};
        // sin² + cos² + 0.25 is 1.25 at every vertex, so the length is about 1.118 and the
        // divisions below never meet a zero.
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // The tangent (n1, -n0, 0) is perpendicular to the normal, as n0 * n1 - n1 * n0 is 0. Its
        // length is about 0.894 rather than 1, and its w alternates between 1 and -1 so that a
        // lost sign is noticed.
        const float values[10] = {
            0.1F * f,      1.0F - 0.05F * f, 0.02F * f * f / 10.0F, n[0] / length, n[1] / length,
            n[2] / length, n[1] / length,    -n[0] / length,        0.0F,          v % 2 == 0 ? 1.0F : -1.0F};
        mesh.vertices.insert(mesh.vertices.end(), values, values + 10);
        if (bonesPerVertex == 4)
        {
            // With 13 bones, vertex 12 gets bones 12, 2, 4 and 0: the remainders keep the indices
            // in range, and the weights add up to 1. The struct's bytes are appended unchanged, so
            // the CPU kernel and the GPU stream read one and the same layout.
            BoneWeights4 w = {{0.4F, 0.3F, 0.2F, 0.1F}, {v % boneCount, (v + 3) % boneCount, (v + 5) % boneCount, 0}};
            const UInt8* bytes = reinterpret_cast<const UInt8*>(&w);
            mesh.influences.insert(mesh.influences.end(), bytes, bytes + sizeof(w));
        }
        else if (bonesPerVertex == 2)
        {
            // Steps of 7 reach all 13 bones within 13 vertices, because 7 and 13 share no factor.
            // Vertex 2 gets bones 1 and 3.
            BoneWeights2 w = {{0.75F, 0.25F}, {(v * 7) % boneCount, (v + 1) % boneCount}};
            const UInt8* bytes = reinterpret_cast<const UInt8*>(&w);
            mesh.influences.insert(mesh.influences.end(), bytes, bytes + sizeof(w));
        }
        else
        {
            BoneWeights1 w = {(v * 5) % boneCount};
            const UInt8* bytes = reinterpret_cast<const UInt8*>(&w);
            mesh.influences.insert(mesh.influences.end(), bytes, bytes + sizeof(w));
        }
    }
    return mesh;
}

// Takes the size in floats of 4 bytes. Mapping for reading without the unsynchronised flag makes
// GL complete earlier writes to the buffer first, so captured vertices are finished when they are
// copied. If the mapping fails, the returned vector stays filled with zeros.
std::vector<float> ReadBuffer(GfxDeviceGLES& device, GfxBuffer* buffer, size_t floats)
{
    GLWrapperGLES& gl = device.GetGL();
    std::vector<float> values(floats);
    const GLenum target = gl.BindBuffer(GetGLBufferName(buffer), kGLBufferCopyRead);
    const void* mapped = gl.gl.glMapBufferRange(target, 0, GLsizeiptr(floats * 4), GL_MAP_READ_BIT);
    if (mapped != nullptr)
        std::memcpy(values.data(), mapped, floats * 4);
    gl.gl.glUnmapBuffer(target);
    return values;
}
} // namespace TransformFeedbackSkinningGLESTestsDetail
using namespace TransformFeedbackSkinningGLESTestsDetail;

TEST(TransformFeedbackSkinningGLESMethods, TheBoneCountChoosesHowTheMatricesReachTheProgram)
{
    // (13 + 7) & ~7 is 16, while 8 becomes 15 & ~7 and stays 8. Zero stays zero, so an empty pose
    // is not padded to eight bones.
    EXPECT_EQ(16, SkinBoneCount(13));
    EXPECT_EQ(8, SkinBoneCount(8));
    EXPECT_EQ(0, SkinBoneCount(0));
    GraphicsCaps caps = {};
    caps.gles.maxVertexUniformComponents = 1024;
    caps.gles.useUniformBuffers = true;
    caps.gles.maxUniformBlockSize = 16384;
    caps.maxTextureSize = 4096;
    struct Case
    {
        int bones;
        bool uniformBuffers;
        int kind;
    };
    // The expected kinds fit 12 floats, or 48 bytes, per bone. 80 bones take 960 of the 1024
    // uniform components, 88 would take 1056; 336 bones take 16128 of the 16384 block bytes, 344
    // would take 16512. The last case repeats 88 bones with uniform blocks off, which leaves the
    // texture.
    const Case cases[] = {
        {16, true, kTFMethodUniform},        {80, true, kTFMethodUniform},  {88, true, kTFMethodUniformBuffer},
        {336, true, kTFMethodUniformBuffer}, {344, true, kTFMethodTexture}, {88, false, kTFMethodTexture},
    };
    for (const Case& c : cases)
    {
        caps.gles.useUniformBuffers = c.uniformBuffers;
        EXPECT_EQ(c.kind, ChooseTFMethodKind(caps, c.bones)) << c.bones << " bones";
    }
}

TEST(TransformFeedbackSkinningGLESMethods, APositionOnlyMaskCapturesAndReadsThePositionAlone)
{
    const std::vector<const char*> position = SkinningCapturedVaryings(kSkinChannelPosition);
    // ASSERT ends the test on a wrong count, because the element read that follows would run past
    // the vector.
    ASSERT_EQ(1U, position.size());
    EXPECT_STREQ("out_pos", position[0]);
    // The order is part of the contract: captured vertices are packed as position, normal,
    // tangent, and the device tests compare and draw them with that layout.
    const std::vector<const char*> all =
        SkinningCapturedVaryings(kSkinChannelPosition | kSkinChannelNormal | kSkinChannelTangent);
    ASSERT_EQ(3U, all.size());
    EXPECT_STREQ("out_normal", all[1]);
    EXPECT_STREQ("out_tangent", all[2]);
    const std::string source = SkinningVertexShaderSource(true, 16, 2, kSkinChannelPosition, kTFMethodUniform);
    // A masked-out channel must not be declared as an input, since a position-only source has a
    // stride of 12 bytes and holds no normal or tangent to read.
    EXPECT_EQ(std::string::npos, source.find("in_normal"));
    EXPECT_EQ(std::string::npos, source.find("in_tangent"));
    EXPECT_NE(std::string::npos, source.find("const int max_bone_count = 16;\nconst highp float"));
    EXPECT_NE(std::string::npos, source.find("layout(location=4) in ivec2 in_boneIndices;\n"));
}

TEST_F(TransformFeedbackSkinning, TheSkinnedBufferEqualsTheCPUKernelsForEveryMethodAndInfluenceCount)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    ASSERT_TRUE(GetGraphicsCaps().hasTransformFeedback);
    struct Case
    {
        int method;
        int bonesPerVertex;
        UInt32 mask;
    };
    const UInt32 kAll = kSkinChannelPosition | kSkinChannelNormal | kSkinChannelTangent;
    const Case cases[] = {
        {kTFMethodUniform, 4, kAll},
        {kTFMethodUniform, 2, kSkinChannelPosition | kSkinChannelNormal},
        {kTFMethodUniform, 1, kSkinChannelPosition},
        {kTFMethodUniformBuffer, 4, kAll},
        {kTFMethodTexture, 2, kAll},
        {kTFMethodTexture, 1, kAll},
    };
    const int kVertices = 37;
    const int kMatrices = 13;
    // Taken once the device exists and put back at the start of every case, so limits lowered for
    // one case do not carry over into the next.
    const GraphicsCaps saved = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        GetGraphicsCaps() = saved;
        // The 13 matrices round up to 16 bones, which need 16 * 12 = 192 uniform components, so a
        // limit of 40 rules uniforms out. Uniform buffers are the next choice, hence the texture
        // case has to switch them off as well.
        if (c.method != kTFMethodUniform)
            GetGraphicsCaps().gles.maxVertexUniformComponents = 40;
        if (c.method == kTFMethodTexture)
            GetGraphicsCaps().gles.useUniformBuffers = false;
        const bool normals = (c.mask & kSkinChannelNormal) != 0;
        const bool tangents = (c.mask & kSkinChannelTangent) != 0;
        // 10 floats with all channels, 6 without the tangent, 3 for the position alone. Times 4
        // this is the stride of both the source and the skinned vertices.
        const int outFloats = 3 + (normals ? 3 : 0) + (tangents ? 4 : 0);

        // The source packed as the capture writes it: position, then normal, then tangent.
        const SkinMesh mesh = MakeMesh(kVertices, c.bonesPerVertex, kMatrices);
        std::vector<float> source;
        for (int v = 0; v < kVertices; ++v)
        {
            const float* from = &mesh.vertices[size_t(v) * 10];
            source.insert(source.end(), from, from + 3);
            if (normals)
                source.insert(source.end(), from + 3, from + 6);
            if (tangents)
                source.insert(source.end(), from + 6, from + 10);
        }
        const std::vector<Matrix4x4f> bones = BoneMatrices(kMatrices, 0.3F);
        std::vector<float> expected(source.size());
        // The kernels supply the reference. They write the same packed layout as the capture, so
        // the two results can be compared float by float.
        ASSERT_TRUE(SkinMeshNEON(c.bonesPerVertex, normals, tangents, bones[0].GetPtr(),
                                 reinterpret_cast<const UInt8*>(source.data()), size_t(outFloats) * 4, kVertices,
                                 mesh.influences.data(), reinterpret_cast<UInt8*>(expected.data())));

        GfxBuffer* vertices = device.CreateVertexBuffer();
        GfxBuffer* stream = device.CreateVertexBuffer();
        GfxBuffer* skinned = device.CreateVertexBuffer();
        device.UpdateBuffer(vertices, 0, 0, source.size() * 4, source.data(), 0);
        device.UpdateBuffer(stream, 0, 0, mesh.influences.size(), mesh.influences.data(), 0);
        device.UpdateBuffer(skinned, 1, 0, source.size() * 4, nullptr, 0);
        GpuSkinPoseBuffer* pose = device.CreateGPUSkinPoseBuffer();
        ASSERT_NE(nullptr, pose);
        // The matrices go in before the bone count and method are examined: the pose buffer's
        // members start as a count of 0 and a null method.
        device.UpdateSkinPoseBuffer(pose, bones.data(), kMatrices);
        EXPECT_EQ(16, pose->GetBoneCount());
        // Confirms that the adjusted caps led to the intended method; otherwise the case could
        // pass while exercising a different path.
        ASSERT_EQ(c.method, static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->method->GetKind());
        device.SkinOnGPU(vertices, UInt32(outFloats) * 4, stream, pose, skinned, kVertices, c.bonesPerVertex, c.mask,
                         true);
        // The flush argument was true, so the queued job must have run before the buffer is read
        // back.
        EXPECT_EQ(0U, device.GetTransformFeedbackSkinning().GetPendingJobCount());

        const std::vector<float> actual = ReadBuffer(device, skinned, source.size());
        for (int v = 0; v < kVertices; ++v)
        {
            const float* want = &expected[size_t(v) * size_t(outFloats)];
            const float* got = &actual[size_t(v) * size_t(outFloats)];
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(want[i], got[i], 1e-4F)
                    << "method " << c.method << " bones " << c.bonesPerVertex << " vertex " << v << " position " << i;
            // The program normalises directions; the kernels leave their length.
            for (int part = 0; part < (normals ? 1 : 0) + (tangents ? 1 : 0); ++part)
            {
                // With normals present, part 0 is the normal at floats 3 to 5 and part 1 the
                // tangent's xyz at 6 to 8. The tangent's w is left out here because it is a sign,
                // not a direction.
                const float* w = want + 3 + part * 3;
                const float* g = got + 3 + part * 3;
                const float length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
                for (int i = 0; i < 3; ++i)
                    ASSERT_NEAR(w[i] / length, g[i], 1e-4F) << "method " << c.method << " vertex " << v;
            }
            if (tangents)
            {
                // Compared exactly: the sign must pass through both paths unblended, so 1 or -1
                // has to arrive unchanged.
                ASSERT_EQ(want[outFloats - 1], got[outFloats - 1]) << "tangent sign, vertex " << v;
            }
        }
        device.DeleteGPUSkinPoseBuffer(pose);
        device.DeleteBuffer(vertices);
        device.DeleteBuffer(stream);
        device.DeleteBuffer(skinned);
    }
}

namespace TransformFeedbackSkinningGLESTestsDetail
{
// Colours each fragment by its normalised normal.
const char* const kNormalProgram = "#version 300 es\n"
                                   "#ifdef VERTEX\n"
                                   "in vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
                                   "out vec3 n;\n"
                                   "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; n = in_NORMAL0; }\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "precision highp float;\nin vec3 n;\nout vec4 o;\n"
                                   "void main() { o = vec4(normalize(n) * 0.5 + 0.5, 1.0); }\n"
                                   "#endif\n";
} // namespace TransformFeedbackSkinningGLESTestsDetail

TEST_F(TransformFeedbackSkinning, ASixtyBoneMeshSkinnedOnTheGPUDrawsAsTheCPUSkinnedOneInThreePoses)
{
    // One pose buffer and one destination buffer serve all three poses, so the test also covers
    // replacing the matrices and overwriting earlier results.
    GfxDeviceGLES& device = MakeGLESDevice();
    const int kSize = 96;
    ColoredQuadsScene scene(device, kSize, kNormalProgram);
    const int kGrid = 24;
    const int kBones = 60;
    // A grid over [-0.6, 0.6] with tilted normals; each vertex follows the four bones nearest along x.
    std::vector<float> source;
    std::vector<BoneWeights4> influences;
    for (int j = 0; j < kGrid; ++j)
    {
        for (int i = 0; i < kGrid; ++i)
        {
            // Dividing by kGrid - 1 makes column 0 land on -0.6 and column 23 on 0.6.
            const float x = -0.6F + 1.2F * float(i) / float(kGrid - 1);
            const float y = -0.6F + 1.2F * float(j) / float(kGrid - 1);
            const float values[10] = {x, y, 0.0F, 0.3F * x, 0.2F * y, 1.0F, 1.0F, 0.0F, 0.0F, 1.0F};
            source.insert(source.end(), values, values + 10);
            // Column 23 would give 23 * 60 / 24 = 57, and its fourth bone would be 60, one past
            // the end. The cap at 56 keeps the last group at bones 56 to 59.
            const int bone = std::min(kBones - 4, (i * kBones) / kGrid);
            influences.push_back(BoneWeights4{{0.5F, 0.25F, 0.15F, 0.1F}, {bone, bone + 1, bone + 2, bone + 3}});
        }
    }
    std::vector<UInt16> indices;
    for (int j = 0; j + 1 < kGrid; ++j)
    {
        for (int i = 0; i + 1 < kGrid; ++i)
        {
            // The highest index is 24 * 24 - 1 = 575, well within 16 bits. Each cell yields two
            // triangles that share the diagonal from a to a + kGrid + 1.
            const UInt16 a = UInt16(j * kGrid + i);
            const UInt16 quad[6] = {a, UInt16(a + 1),         UInt16(a + kGrid + 1),
                                    a, UInt16(a + kGrid + 1), UInt16(a + kGrid)};
            indices.insert(indices.end(), quad, quad + 6);
        }
    }
    GfxBuffer* vertices = device.CreateVertexBuffer();
    GfxBuffer* stream = device.CreateVertexBuffer();
    GfxBuffer* gpuSkinned = device.CreateVertexBuffer();
    GfxBuffer* cpuSkinned = device.CreateVertexBuffer();
    GfxBuffer* indexBuffer = device.CreateIndexBuffer();
    device.UpdateBuffer(vertices, 0, 0, source.size() * 4, source.data(), 0);
    device.UpdateBuffer(stream, 0, 0, influences.size() * sizeof(BoneWeights4), influences.data(), 0);
    device.UpdateBuffer(gpuSkinned, 1, 0, source.size() * 4, nullptr, 0);
    device.UpdateBuffer(indexBuffer, 0, 0, indices.size() * 2, indices.data(), 0);
    VertexChannelsLayout layout = {};
    // Offsets 0, 12 and 24 with 3, 3 and 4 floats fill the 40-byte stride. This is also the order
    // of the captured outputs, so one declaration serves both skinned buffers.
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelTangent] = ChannelInfo{0, 24, kChannelFormatFloat, 4};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    GpuSkinPoseBuffer* pose = device.CreateGPUSkinPoseBuffer();
    const UInt32 kAll = kSkinChannelPosition | kSkinChannelNormal | kSkinChannelTangent;

    auto draw = [&](GfxBuffer* buffer) {
        scene.Bind();
        const float s = float(kSize) / 2.0F;
        // Column-major, with the translation in the last four values: x and y become 48 * v + 48,
        // so the unskinned grid spans 19.2 to 76.8 of the 96 pixels.
        const float world[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, s, s, 0, 1};
        scene.SetMatrices(world);
        const VertexStreamSource streams = {buffer, 40};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, UInt32(indices.size()), 0, 0, UInt32(kGrid * kGrid), 1};
        device.DrawBuffers(indexBuffer, &streams, 1, &range, 1, declaration, scene.output.m_ChannelBindings);
        return scene.ReadTarget();
    };
    for (int poseIndex = 0; poseIndex < 3; ++poseIndex)
    {
        const std::vector<Matrix4x4f> bones = BoneMatrices(kBones, 0.4F * float(poseIndex));
        std::vector<float> skinned(source.size());
        ASSERT_TRUE(SkinMeshNEON(4, true, true, bones[0].GetPtr(), reinterpret_cast<const UInt8*>(source.data()), 40,
                                 size_t(kGrid * kGrid), influences.data(), reinterpret_cast<UInt8*>(skinned.data())));
        device.UpdateBuffer(cpuSkinned, 1, 0, skinned.size() * 4, skinned.data(), 0);
        device.UpdateSkinPoseBuffer(pose, bones.data(), kBones);
        // The flush matters here: the job has to run before the draw below reads gpuSkinned.
        device.SkinOnGPU(vertices, 40, stream, pose, gpuSkinned, kGrid * kGrid, 4, kAll, true);

        // The kernels leave normals at their scaled length while the skinning program normalises
        // them. The fragment shader normalises again, so the difference does not reach the
        // colours.
        const std::vector<UInt8> expected = draw(cpuSkinned);
        const std::vector<UInt8> actual = draw(gpuSkinned);
        // The mesh covers a good part of the picture.
        int covered = 0;
        for (size_t p = 0; p < expected.size(); p += 4)
            covered += std::memcmp(&expected[p], ColoredQuadsScene::kClearColor, 4) != 0 ? 1 : 0;
        // More than 1152 of the 9216 pixels must differ from the clear colour; without this, two
        // blank pictures would count as a match.
        EXPECT_GT(covered, kSize * kSize / 8) << "pose " << poseIndex;
        EXPECT_TRUE(ImagesMatch(actual, expected, kSize, kSize, ImageTolerance{2, 0.002},
                                "transform-feedback-skinning-pose-" + std::to_string(poseIndex)));
    }
    device.DeleteGPUSkinPoseBuffer(pose);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(stream);
    device.DeleteBuffer(gpuSkinned);
    device.DeleteBuffer(cpuSkinned);
    device.DeleteBuffer(indexBuffer);
}
