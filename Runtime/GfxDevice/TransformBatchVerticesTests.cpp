#include "Runtime/GfxDevice/TransformBatchVertices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace TransformBatchVerticesTestsDetail
{
std::vector<float> Floats(const UInt8* bytes, size_t count)
{
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes, count * sizeof(float));
    return values;
}

// Two source vertices of 48 bytes: position at 0, a 4-byte word at 12, normal at 16, tangent at
// 28, 4 spare bytes. The word marks the colour the extra block starts with.
struct SourceVertex
{
    float position[3];
    UInt8 color[4];
    float normal[3];
    float tangent[4];
    UInt8 more[4];
};
static_assert(sizeof(SourceVertex) == 48, "packed");

const SourceVertex kSource[2] = {
    {{1, 2, 3}, {10, 20, 30, 40}, {0, 1, 0}, {0, 0, 1, -1}, {1, 2, 3, 4}},
    {{-4, 5, -6}, {50, 60, 70, 80}, {1, 0, 0}, {0, 1, 0, 1}, {5, 6, 7, 8}},
};

const UInt8* Source()
{
    return reinterpret_cast<const UInt8*>(kSource);
}
}

TEST(TransformVerticesStrided, WritesThePackedVertexItsChannelsAndFlagsAskFor)
{
    using namespace TransformBatchVerticesTestsDetail;
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        int normalOffset;
        int tangentOffset;
        size_t extraBytes; // of the block at byte 12 of each vertex
        UInt32 flags;
        size_t vertexBytes;
        // The first vertex's output as floats; NaN marks bytes compared separately below.
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"position and colour", -1, -1, 4, 0, 16, {1, 2, 3, kNaN}},
        {"filled normal", -1, -1, 0, kTransformFillNormal, 24, {1, 2, 3, 0, 0, 1}},
        {"filled tangent", -1, -1, 0, kTransformFillTangent, 28, {1, 2, 3, 1, 0, 0, 1}},
        {"filled colour and uv, then the extra word",
         -1,
         -1,
         4,
         kTransformFillColor | kTransformFillTexCoord0,
         28,
         {1, 2, 3, kNaN, 0, 0, kNaN}},
        {"6 extra bytes copy one word", -1, -1, 6, 0, 16, {1, 2, 3, kNaN}},
        {"normal and tangent from the source", 16, 28, 0, 0, 40, {1, 2, 3, 0, 1, 0, 0, 0, 1, -1}},
        {"fills of channels the source has are ignored",
         16,
         28,
         0,
         kTransformFillNormal | kTransformFillTangent,
         40,
         {1, 2, 3, 0, 1, 0, 0, 0, 1, -1}},
    };
    for (const Case& c : cases)
    {
        std::vector<UInt8> out(2 * c.vertexBytes + 8, 0xCD);
        const size_t written =
            TransformVerticesStrided(out.data(), Matrix4x4f::identity, 2, Source(), c.normalOffset, c.tangentOffset, 48,
                                     c.extraBytes > 0 ? Source() + 12 : nullptr, 48, c.extraBytes, c.flags);
        EXPECT_EQ(c.vertexBytes, written) << c.what;
        const std::vector<float> values = Floats(out.data(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            if (c.expected[i] == c.expected[i])
            {
                EXPECT_EQ(c.expected[i], values[i]) << c.what << " float " << i;
            }
        }
        // The second vertex follows at once, and nothing is written after it.
        EXPECT_EQ(-4.0F, Floats(out.data() + c.vertexBytes, 1)[0]) << c.what;
        EXPECT_EQ(0xCD, out[2 * c.vertexBytes]) << c.what;
    }

    // The colour words: copied unchanged, or filled white before the copied one.
    std::vector<UInt8> out(2 * 28);
    TransformVerticesStrided(out.data(), Matrix4x4f::identity, 2, Source(), -1, -1, 48, Source() + 12, 48, 6,
                             kTransformFillColor | kTransformFillTexCoord0);
    const UInt8 white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(white, out.data() + 12, 4));
    EXPECT_EQ(0, std::memcmp(kSource[0].color, out.data() + 24, 4));
    EXPECT_EQ(0, std::memcmp(kSource[1].color, out.data() + 28 + 24, 4));
}

TEST(TransformVerticesStrided, NormalsAreNotRenormalisedAndTheInverseTransposeUndoesScale)
{
    using namespace TransformBatchVerticesTestsDetail;
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    UInt8 out[2 * 40];
    TransformVerticesStrided(out, scale, 2, Source(), 16, 28, 48, nullptr, 0, 0, 0);
    EXPECT_EQ((std::vector<float>{2, 4, 6, 0, 2, 0, 0, 0, 2, -1}), Floats(out, 10));
    TransformVerticesStrided(out, scale, 2, Source(), 16, 28, 48, nullptr, 0, 0, kTransformNormalsInverseTranspose);
    // Only the normal is halved; the tangent is transformed by the matrix itself.
    EXPECT_EQ((std::vector<float>{2, 4, 6, 0, 0.5F, 0, 0, 0, 2, -1}), Floats(out, 10));
    // A filled normal is the third column of the normals' matrix.
    TransformVerticesStrided(out, scale, 1, Source(), -1, -1, 48, nullptr, 0, 0,
                             kTransformFillNormal | kTransformNormalsInverseTranspose);
    EXPECT_EQ((std::vector<float>{2, 4, 6, 0, 0, 0.5F}), Floats(out, 6));
}

TEST(TransformVerticesStrided, ANormalThatDoesNotFollowItsPositionIsReadWhereItIs)
{
    using namespace TransformBatchVerticesTestsDetail;
    // No fills, no extra block: the kernels would take this, but they read normals at byte 12.
    UInt8 out[2 * 24];
    EXPECT_EQ(24U, TransformVerticesStrided(out, Matrix4x4f::identity, 2, Source(), 16, -1, 48, nullptr, 0, 0, 0));
    EXPECT_EQ((std::vector<float>{1, 2, 3, 0, 1, 0, -4, 5, -6, 1, 0, 0}), Floats(out, 12));
}

TEST(TransformVerticesStrided, VectorKernelsAndLoopsGiveTheSameBitsForEveryKernelLayout)
{
    using namespace TransformBatchVerticesTestsDetail;
    // A matrix with long mantissas, and a 64-byte source vertex: position, normal at 12, extra
    // bytes at 24, tangent at 44.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = 0.1F * static_cast<float>(i) - 0.77F / static_cast<float>(i + 3);
    const size_t stride = 64;
    const size_t count = 5;
    std::vector<UInt8> source(stride * count);
    for (size_t i = 0; i < source.size() / 4; ++i)
    {
        const float value = 1.0F / static_cast<float>(i + 7) - 0.3F * static_cast<float>(i % 5);
        std::memcpy(&source[4 * i], &value, 4);
    }
    for (int normals = 0; normals < 2; ++normals)
    {
        for (int tangents = 0; tangents <= normals; ++tangents)
        {
            for (size_t extra = 0; extra <= 20; extra += 4)
            {
                std::vector<UInt8> packedExtra(extra * count + 1);
                for (size_t v = 0; v < count; ++v)
                    std::memcpy(&packedExtra[extra * v], &source[v * stride + 24], extra);
                std::vector<UInt8> kernel(64 * count), loop(64 * count);
                const int n = normals ? 12 : -1;
                const int t = tangents ? 44 : -1;
                const size_t a = TransformVerticesStrided(kernel.data(), m, count, source.data(), n, t, stride,
                                                          source.data() + 24, stride, extra, 0);
                // The same bytes through another extra stride take the loops.
                const size_t b = TransformVerticesStrided(loop.data(), m, count, source.data(), n, t, stride,
                                                          packedExtra.data(), extra, extra, 0);
                ASSERT_EQ(a, b);
                EXPECT_EQ(0, std::memcmp(kernel.data(), loop.data(), a * count))
                    << "normals " << normals << " tangents " << tangents << " extra " << extra;
            }
        }
    }
}
