/*
 * Runs the NEON kernels and the scalar reference on the same seeded input and compares the output
 * bytes, so a change in rounding fails just as a wrong result does. Agreement alone would not show
 * that both are right, so other tests use small inputs with results worked out by hand, such as
 * identities, translations and half weights. The last test picks numbers whose sum depends on the
 * order of the additions. The tests share a few helpers but no state: each builds its own buffers.
 */
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "Runtime/GfxDevice/neon/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace VectorKernelsTestsDetail
{
// Values that expose rounding: long mantissas, mixed magnitudes, negative zero, subnormals.
std::vector<float> AwkwardFloats(size_t count, unsigned seed)
{
    // A fixed seed repeats the same values on each run of a build, so a failure can be reproduced.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> mantissa(-1.0F, 1.0F);
    std::uniform_int_distribution<int> exponent(-20, 20);
    std::vector<float> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = std::ldexp(mantissa(random), exponent(random));
    // The four fixed values need four slots; shorter vectors keep their random content.
    if (count > 3)
    {
        values[0] = -0.0F;
        values[1] = std::numeric_limits<float>::denorm_min();
        values[2] = 1.0F / 3.0F;
        values[3] = 16777217.0F;
    }
    return values;
}

// Stricter than comparing floats: -0 and +0 differ here, while two NaNs with the same bits are
// equal.
bool SameBits(const void* a, const void* b, size_t bytes)
{
    return std::memcmp(a, b, bytes) == 0;
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

TEST(VectorKernels, MatrixKernelsEqualTheScalarReferenceBitForBit)
{
    using namespace VectorKernelsTestsDetail;
    // An odd count, so a kernel that took matrices in pairs would also have to handle the one left
    // over.
    const size_t count = 9;
    const std::vector<float> a = AwkwardFloats(16 * count, 1);
    const std::vector<float> b = AwkwardFloats(16 * count, 2);
    const std::vector<float> base = AwkwardFloats(16, 3);
    std::vector<float> fast(16 * count), reference(16 * count);

    MultiplyMatrices4x4NEON(a.data(), b.data(), fast.data());
    VectorKernelsReference::MultiplyMatrices4x4(a.data(), b.data(), reference.data());
    // 64 bytes are the 16 floats of one matrix; the rest of both buffers is not written yet.
    EXPECT_TRUE(SameBits(fast.data(), reference.data(), 64));

    MultiplyMatrixArray4x4NEON(a.data(), b.data(), fast.data(), count);
    VectorKernelsReference::MultiplyMatrixArray4x4(a.data(), b.data(), reference.data(), count);
    EXPECT_TRUE(SameBits(fast.data(), reference.data(), 64 * count));

    // In place, as the skinning set-up calls it.
    std::vector<float> inPlaceFast = a, inPlaceReference = a;
    // inPlaceFast is both the a array and the destination. Every column of a product needs the
    // whole of a[i], so a kernel that stored its first column before reading all of a[i] would
    // spoil the other three.
    MultiplyMatrixArrayWithBase4x4NEON(base.data(), inPlaceFast.data(), b.data(), inPlaceFast.data(), count);
    VectorKernelsReference::MultiplyMatrixArrayWithBase4x4(base.data(), inPlaceReference.data(), b.data(),
                                                           inPlaceReference.data(), count);
    EXPECT_TRUE(SameBits(inPlaceFast.data(), inPlaceReference.data(), 64 * count));

    TransposeMatrix4x4NEON(a.data(), fast.data());
    VectorKernelsReference::TransposeMatrix4x4(a.data(), reference.data());
    EXPECT_TRUE(SameBits(fast.data(), reference.data(), 64));
    CopyMatrix4x4NEON(a.data(), fast.data());
    // A copy is compared with its input directly, which needs no reference.
    EXPECT_TRUE(SameBits(fast.data(), a.data(), 64));
}

TEST(VectorKernels, MatrixKernelsCompute)
{
    using namespace VectorKernelsTestsDetail;
    float m[16];
    // Sixteen different small integers: products with the identity are exact, and any element out
    // of place shows.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    float out[16];
    MultiplyMatrices4x4NEON(m, kIdentity, out);
    EXPECT_TRUE(SameBits(out, m, 64));
    MultiplyMatrices4x4NEON(kIdentity, m, out);
    EXPECT_TRUE(SameBits(out, m, 64));
    TransposeMatrix4x4NEON(kIdentity, out);
    EXPECT_TRUE(SameBits(out, kIdentity, 64));
    float translate[16];
    std::memcpy(translate, kIdentity, 64);
    // Elements 12 to 14 are rows 0 to 2 of column 3, the translation. Transposing moves row r of
    // column 3 to index 3 + 4 r, hence 3, 7 and 11 below.
    translate[12] = 5;
    translate[13] = 6;
    translate[14] = 7;
    TransposeMatrix4x4NEON(translate, out);
    EXPECT_EQ(5.0F, out[3]);
    EXPECT_EQ(6.0F, out[7]);
    EXPECT_EQ(7.0F, out[11]);
    // Index 12 held 5 before the transpose, so a plain copy would fail here.
    EXPECT_EQ(0.0F, out[12]);
}

TEST(VectorKernels, EveryBatchingKernelEqualsTheReferenceAndWritesOnlyItsVertices)
{
    using namespace VectorKernelsTestsDetail;
    const size_t stride = 64; // room for position, normal, 20 extra bytes and a tangent
    const size_t vertices = 7;
    const std::vector<float> source = AwkwardFloats(stride / 4 * vertices, 4);
    const std::vector<float> matrix = AwkwardFloats(16, 5);
    const UInt8* begin = reinterpret_cast<const UInt8*>(source.data());
    for (int kernel = 0; kernel < kBatchTransformKernelCount; ++kernel)
    {
        // The table index splits into group and extra size. Kernel 9 is group 1 with 12 extra
        // bytes and writes 12 + 12 + 12 = 36 bytes a vertex, 252 for the seven.
        const int group = kernel / 6;
        const size_t extra = static_cast<size_t>(kernel % 6) * 4;
        const size_t outStride = 12 + (group >= 1 ? 12 : 0) + extra + (group == 2 ? 16 : 0);
        // The 16 spare bytes at the end hold 0xCD as a guard against writes past the last vertex.
        std::vector<UInt8> fast(outStride * vertices + 16, 0xCD), reference(outStride * vertices + 16, 0xCD);
        // The extra bytes start behind position and normal at 24 and end at 44 at most, clear of
        // the tangent at 48. Streams a kernel does not use are passed as null.
        const UInt8* extraSource = extra > 0 ? begin + 24 : nullptr;
        const UInt8* tangent = group == 2 ? begin + 48 : nullptr;
        BatchVertexTransformKernels[kernel](begin, begin + stride * vertices, extraSource, matrix.data(), fast.data(),
                                            stride, tangent);
        VectorKernelsReference::BatchVertexTransformKernels[kernel](begin, begin + stride * vertices, extraSource,
                                                                    matrix.data(), reference.data(), stride, tangent);
        EXPECT_TRUE(SameBits(fast.data(), reference.data(), fast.size())) << "kernel " << kernel;
        // The comparison above covers the guard too, but it would pass if kernel and reference
        // both overran with the same bytes, so the guard is checked against its fill value.
        for (size_t i = outStride * vertices; i < fast.size(); ++i)
            ASSERT_EQ(0xCD, fast[i]) << "kernel " << kernel << " wrote past its vertices";
    }
}

TEST(VectorKernels, BatchingKernelsComputePositionsDirectionsAndKeepExtras)
{
    using namespace VectorKernelsTestsDetail;
    // Group A with 4 extra bytes on a stride of 24 whose colour sits at offset 12.
    struct Vertex
    {
        float position[3];
        UInt8 color[4];
        float padding[2];
    };
    Vertex vertex = {{1, 2, 3}, {10, 20, 30, 40}, {0, 0}};
    float translate[16];
    std::memcpy(translate, kIdentity, 64);
    translate[12] = 100;
    UInt8 out[16];
    const UInt8* source = reinterpret_cast<const UInt8*>(&vertex);
    // One vertex: its size serves as the length of the range and as the stride. The entry after
    // the first of group A carries 4 extra bytes, which gives 12 + 4 = 16 bytes of output.
    BatchVertexTransformKernels[kBatchTransformGroupA + 1](source, source + sizeof(vertex), source + 12, translate, out,
                                                           sizeof(vertex), nullptr);
    float position[3];
    std::memcpy(position, out, 12);
    // x is 1 + 100 = 101, while y keeps its value since only x is translated.
    EXPECT_EQ(101.0F, position[0]);
    EXPECT_EQ(2.0F, position[1]);
    EXPECT_EQ(0, std::memcmp(out + 12, vertex.color, 4));

    // Group C keeps the tangent's w.
    const float pnt[10] = {0, 0, 0, 0, 1, 0, 1, 0, 0, -1};
    // Position, normal and tangent with no extra bytes: 12 + 12 + 16 = 40, with the tangent at 24.
    UInt8 outC[40];
    const UInt8* pntSource = reinterpret_cast<const UInt8*>(pnt);
    BatchVertexTransformKernels[kBatchTransformGroupC](pntSource, pntSource + 40, nullptr, translate, outC, 40,
                                                       pntSource + 24);
    float tangent[4];
    std::memcpy(tangent, outC + 24, 16);
    // The matrix still moves x by 100; a tangent treated as a point would give 101 here.
    EXPECT_EQ(1.0F, tangent[0]);
    EXPECT_EQ(-1.0F, tangent[3]);
}

TEST(VectorKernels, SpriteKernelsEqualTheReferenceAndDeriveNormalAndTangentFromTheMatrix)
{
    using namespace VectorKernelsTestsDetail;
    const size_t vertices = 5;
    // Five floats a vertex, three of position and two of uv, make the 20-byte source stride.
    const std::vector<float> source = AwkwardFloats(5 * vertices, 6);
    const std::vector<float> matrix = AwkwardFloats(16, 7);
    const UInt8* begin = reinterpret_cast<const UInt8*>(source.data());
    const UInt8* end = begin + 20 * vertices;
    struct Kernel
    {
        void (*fast)(const UInt8*, const UInt8*, const float*, UInt8*, UInt32);
        void (*reference)(const UInt8*, const UInt8*, const float*, UInt8*, UInt32);
        // Bytes written for each vertex; the source stride is 20 for all three kernels.
        size_t stride;
    };
    const Kernel kernels[] = {
        {&TransformPositionsNEON, &VectorKernelsReference::TransformPositions, 24},
        {&TransformPositionsNormalsNEON, &VectorKernelsReference::TransformPositionsNormals, 36},
        {&TransformPositionsNormalsTangentsNEON, &VectorKernelsReference::TransformPositionsNormalsTangents, 52}};
    for (const Kernel& k : kernels)
    {
        std::vector<UInt8> fast(k.stride * vertices), reference(k.stride * vertices);
        // The four colour bytes all differ, so a swapped byte order would show.
        k.fast(begin, end, matrix.data(), fast.data(), 0x11223344U);
        k.reference(begin, end, matrix.data(), reference.data(), 0x11223344U);
        EXPECT_TRUE(SameBits(fast.data(), reference.data(), fast.size())) << k.stride;
    }

    const float one[5] = {1, 2, 3, 0.25F, 0.75F};
    UInt8 out[52];
    // With normal and tangent both on, the 52 bytes hold position at 0, normal at 12, colour at
    // 24, uv at 28 and tangent at 36.
    TransformVerticesNEON(out, kIdentity, 20, reinterpret_cast<const UInt8*>(one), 0xFF00FF00U, true, true);
    float normal[3], tangent[4], uv[2];
    UInt32 color;
    std::memcpy(normal, out + 12, 12);
    std::memcpy(&color, out + 24, 4);
    std::memcpy(uv, out + 28, 8);
    std::memcpy(tangent, out + 36, 16);
    // Negating the identity's third column gives -0 for x. EXPECT_EQ compares values, so it
    // accepts that as 0, which a comparison of bits would not.
    EXPECT_EQ(0.0F, normal[0]);
    EXPECT_EQ(-1.0F, normal[2]);
    EXPECT_EQ(0xFF00FF00U, color);
    EXPECT_EQ(0.75F, uv[1]);
    EXPECT_EQ(1.0F, tangent[0]);
    EXPECT_EQ(-1.0F, tangent[3]);
}

TEST(VectorKernels, SkinningKernelsEqualTheReference)
{
    using namespace VectorKernelsTestsDetail;
    const int bones = 6;
    const size_t vertices = 5;
    const std::vector<float> matrices = AwkwardFloats(16 * bones, 8);
    // Ten floats a vertex suit the largest layout, 40 bytes; the smaller layouts read the start of
    // the same buffer as tighter vertices.
    const std::vector<float> source = AwkwardFloats(10 * vertices, 9);
    std::vector<UInt8> influences(32 * vertices);
    std::mt19937 random(10);
    for (size_t v = 0; v < vertices; ++v)
    {
        // Layouts for 1, 2 and 4 bones share the buffer; each reads its own record size.
        for (int k = 0; k < 8; ++k)
        {
            const SInt32 index = static_cast<SInt32>(random() % bones);
            // The weights come out as 0.25, 0.375, 0.5 and 0.625, a sum of 1.75. They need not add
            // up to 1, because both sides use them as given.
            const float weight = 0.25F + 0.125F * static_cast<float>(k);
            // Slots 0 to 3 take weights and 4 to 7 indices, the four-bone record. The cast gives
            // both branches of the conditional one pointer type.
            std::memcpy(&influences[32 * v + 4 * k], k < 4 ? static_cast<const void*>(&weight) : &index, 4);
        }
    }
    // Rewrite the 1- and 2-bone records as valid ones at their own record sizes.
    std::vector<UInt8> oneBone(4 * vertices), twoBones(16 * vertices);
    for (size_t v = 0; v < vertices; ++v)
    {
        const SInt32 index = static_cast<SInt32>(v % bones);
        std::memcpy(&oneBone[4 * v], &index, 4);
        // Neither 0.3 nor 0.7 is exact in binary, so the products round and a fused multiply-add
        // could change the result.
        const float weights[2] = {0.3F, 0.7F};
        // Neighbouring bones: with 5 vertices and 6 bones the pairs run from (0, 1) to (4, 5), all
        // within the matrix array.
        const SInt32 indices[2] = {index, static_cast<SInt32>((v + 1) % bones)};
        std::memcpy(&twoBones[16 * v], weights, 8);
        std::memcpy(&twoBones[16 * v + 8], indices, 8);
    }
    // In the order of the table rows, 1, 2 and 4 bones, since b picks both the record buffer and
    // the kernel.
    const UInt8* records[3] = {oneBone.data(), twoBones.data(), influences.data()};
    const size_t vertexBytes[3] = {12, 24, 40};
    const UInt8* begin = reinterpret_cast<const UInt8*>(source.data());
    for (int b = 0; b < 3; ++b)
    {
        for (int layout = 0; layout < 3; ++layout)
        {
            std::vector<UInt8> fast(vertexBytes[layout] * vertices), reference(vertexBytes[layout] * vertices);
            SkinKernelsNEON[b][layout](matrices.data(), begin, begin + vertexBytes[layout] * vertices, records[b],
                                       fast.data());
            VectorKernelsReference::SkinKernels[b][layout](
                matrices.data(), begin, begin + vertexBytes[layout] * vertices, records[b], reference.data());
            EXPECT_TRUE(SameBits(fast.data(), reference.data(), fast.size()))
                << "bones row " << b << " layout " << layout;
        }
    }
}

TEST(VectorKernels, SkinningBlendsBonesByTheirWeights)
{
    using namespace VectorKernelsTestsDetail;
    float matrices[32];
    std::memcpy(matrices, kIdentity, 64);
    std::memcpy(matrices + 16, kIdentity, 64);
    matrices[12] = 2.0F;      // bone 0 moves by (2, 0, 0)
    matrices[16 + 13] = 2.0F; // bone 1 by (0, 2, 0)
    struct TwoBones
    {
        float weight[2];
        SInt32 index[2];
    };
    const TwoBones halves = {{0.5F, 0.5F}, {0, 1}};
    const float pn[6] = {0, 0, 0, 0, 0, 1};
    float out[6];
    SkinVertices2BonesPNNEON(matrices, reinterpret_cast<const UInt8*>(pn), reinterpret_cast<const UInt8*>(pn + 6),
                             &halves, reinterpret_cast<UInt8*>(out));
    // Half of each translation: 2 * 0.5 + 0 * 0.5 = 1 in x, and the same in y from bone 1. The
    // rotation part blends back to the identity.
    EXPECT_EQ(1.0F, out[0]);
    EXPECT_EQ(1.0F, out[1]);
    EXPECT_EQ(0.0F, out[2]);
    // The normal (0, 0, 1) comes through unchanged, as the blended diagonal is 0.5 + 0.5 = 1.
    EXPECT_EQ(1.0F, out[5]);

    // Weights that do not sum to 1 scale the result.
    float identities[32];
    std::memcpy(identities, kIdentity, 64);
    std::memcpy(identities + 16, kIdentity, 64);
    const TwoBones doubled = {{1.0F, 1.0F}, {0, 1}};
    const float point[6] = {1, 2, 3, 0, 1, 0};
    SkinVertices2BonesPNNEON(identities, reinterpret_cast<const UInt8*>(point),
                             reinterpret_cast<const UInt8*>(point + 6), &doubled, reinterpret_cast<UInt8*>(out));
    // The blended diagonal is 1 + 1 = 2, so the point (1, 2, 3) becomes (2, 4, 6) and the normal
    // (0, 1, 0) becomes (0, 2, 0): neither weights nor directions are normalised.
    EXPECT_EQ(2.0F, out[0]);
    EXPECT_EQ(6.0F, out[2]);
    EXPECT_EQ(2.0F, out[4]);

    // The job's choice: tangents without normals are not skinned here.
    UInt8 scratch[40];
    // The return value is the whole check; scratch is not looked at afterwards.
    EXPECT_FALSE(
        SkinMeshNEON(2, false, true, identities, reinterpret_cast<const UInt8*>(point), 24, 1, &doubled, scratch));
}

TEST(VectorKernels, TransformBatchVerticesPortableLoopMatchesTheKernels)
{
    using namespace VectorKernelsTestsDetail;
    // Position at 0, normal at 12, extra bytes at 24 and tangent at 32 fill the 48 bytes. The
    // output has the same 12 + 12 + 8 + 16 layout.
    const size_t stride = 48;
    const size_t vertices = 4;
    const std::vector<float> source = AwkwardFloats(stride / 4 * vertices, 11);
    const std::vector<float> matrix = AwkwardFloats(16, 12);
    const UInt8* begin = reinterpret_cast<const UInt8*>(source.data());
    // Normals, 8 extra bytes, tangents at 32: the kernel path; a transform flag forces the loop.
    std::vector<UInt8> kernel(48 * vertices), portable(48 * vertices);
    Matrix4x4f m;
    std::memcpy(m.GetPtr(), matrix.data(), 64);
    TransformVerticesStrided(kernel.data(), m, vertices, begin, 12, 32, stride, begin + 24, stride, 8, 0);
    // The same extra bytes packed in an array of their own (another stride) take the loops.
    std::vector<UInt8> packedExtra(8 * vertices);
    for (size_t v = 0; v < vertices; ++v)
        std::memcpy(&packedExtra[8 * v], begin + v * stride + 24, 8);
    // Only the place and stride of the extra bytes differ from the first call, their content does
    // not, so the two outputs must be equal.
    TransformVerticesStrided(portable.data(), m, vertices, begin, 12, 32, stride, packedExtra.data(), 8, 8, 0);
    EXPECT_TRUE(SameBits(kernel.data(), portable.data(), kernel.size()));
}

TEST(VectorKernels, KernelsAndReferenceAddInTheDocumentedOrder)
{
    using namespace VectorKernelsTestsDetail;
    // Row 0 of the matrix holds 1e8, -1e8, 1, 1 and the point is (1, 1, 1): 1 + 1e8 rounds to 1e8
    // in single precision, so each order of the additions gives its own x.
    float m[16];
    std::memcpy(m, kIdentity, sizeof(m));
    // Elements 0, 4, 8 and 12 are row 0, one from each column. Floats near 1e8 are 8 apart, which
    // is why adding 1 has no effect there.
    m[0] = 1e8F;
    m[4] = -1e8F;
    m[8] = 1.0F;
    m[12] = 1.0F;
    const float vertex[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}; // position, normal, tangent
    const UInt8* source = reinterpret_cast<const UInt8*>(vertex);
    struct Case
    {
        const char* what;
        float fast;
        float reference;
        float expected;
    };
    UInt8 out[64], referenceOut[64];
    // Reads the x component that starts at byte offset at.
    auto x = [](const UInt8* bytes, size_t at) {
        float value;
        std::memcpy(&value, bytes + at, sizeof(value));
        return value;
    };
    std::vector<Case> cases;

    // Batching: points ((c3 + c0 x) + c1 y) + c2 z = 1, directions (c0 x + c1 y) + c2 z = 1.
    BatchVertexTransformKernels[kBatchTransformGroupC](source, source + 40, nullptr, m, out, 40, source + 24);
    VectorKernelsReference::BatchVertexTransformKernels[kBatchTransformGroupC](source, source + 40, nullptr, m,
                                                                               referenceOut, 40, source + 24);
    // Step by step, 1 + 1e8 gives 1e8, minus 1e8 gives 0, plus 1 gives 1. The translation is lost
    // in the first addition.
    cases.push_back({"batching point", x(out, 0), x(referenceOut, 0), 1.0F});
    cases.push_back({"batching normal", x(out, 12), x(referenceOut, 12), 1.0F});
    cases.push_back({"batching tangent", x(out, 24), x(referenceOut, 24), 1.0F});

    // Sprites: (c3 + c0 x) + (c1 y + c2 z) = 1e8 + -1e8 = 0.
    TransformPositionsNEON(source, source + 20, m, out, 0);
    VectorKernelsReference::TransformPositions(source, source + 20, m, referenceOut, 0);
    cases.push_back({"sprite point", x(out, 0), x(referenceOut, 0), 0.0F});

    // Skinning one bone: ((b0 x + b1 y) + b2 z) + b3 = 2.
    const SInt32 bone = 0;
    SkinKernelsNEON[0][2](m, source, source + 40, &bone, out);
    VectorKernelsReference::SkinKernels[0][2](m, source, source + 40, &bone, referenceOut);
    // 1e8 - 1e8 = 0 comes first here, so both 1s survive and give 2. The normal below has no
    // translation and stops at 1.
    cases.push_back({"skinned point", x(out, 0), x(referenceOut, 0), 2.0F});
    cases.push_back({"skinned normal", x(out, 12), x(referenceOut, 12), 1.0F});

    // Matrix product, column (1, 1, 1, 1): ((a0 + a1) + a2) + a3 = 2.
    const float ones[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    float product[16], referenceProduct[16];
    MultiplyMatrices4x4NEON(m, ones, product);
    VectorKernelsReference::MultiplyMatrices4x4(m, ones, referenceProduct);
    // Element 0 is row 0 of the first column, the only row with the large values.
    cases.push_back({"matrix product", product[0], referenceProduct[0], 2.0F});

    for (const Case& c : cases)
    {
        // The reference is checked against the hand-worked value too, so an order that is wrong on
        // both sides cannot pass as agreement.
        EXPECT_EQ(c.expected, c.reference) << c.what;
        EXPECT_EQ(c.expected, c.fast) << c.what;
    }
}
