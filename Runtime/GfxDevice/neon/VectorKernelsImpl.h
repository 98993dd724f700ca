/*
 * Computes matrix products, batch and sprite vertex transforms and skinning as templates over M,
 * which supplies a four-float vector V with its loads, stores, Mul and Add. A matrix is held as
 * four columns, so a transform is a sum of columns scaled by a vertex's floats. Vertex layout and
 * bone count are template arguments, and two tables list the instantiations for callers to index.
 * Keep each transform's order of additions: float addition is not associative, so another order
 * can change the last bits.
 */
#pragma once
// The vector kernels' bodies, written over a lane-math policy (SimdLanes, VectorKernelsNEON.cpp, the
// only file that includes this header). Every product is rounded before it is added, in the order
// VectorKernelsReference.cpp documents; that reference is written separately, so the tests compare
// two independent computations.

#include "Runtime/GfxDevice/neon/VectorKernels.h"

#include <cstring>

namespace VectorKernelsImpl
{
// Copies bytes instead of casting the pointer, so the influences need no particular alignment.
template<typename T>
inline T LoadUnaligned(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// A column-major matrix as four vectors; c[3], floats 12 to 15, is the translation in the point
// transforms.
template<typename M>
struct Columns
{
    typename M::V c[4];

    static Columns Load(const float* matrix)
    {
        Columns columns;
        for (int j = 0; j < 4; ++j)
            columns.c[j] = M::Load4(matrix + 4 * j);
        return columns;
    }
};

// a x b, column by column: ((a0 bx + a1 by) + a2 bz) + a3 bw.
template<typename M>
inline void MultiplyMatrix(const float* a, const float* b, float* destination)
{
    const Columns<M> left = Columns<M>::Load(a);
    // Held back until all four columns are computed, so no store can change a or b while they are
    // still being read.
    typename M::V result[4];
    for (int j = 0; j < 4; ++j)
    {
        const float* column = b + 4 * j;
        result[j] = M::Add(
            M::Add(M::Add(M::Mul(left.c[0], column[0]), M::Mul(left.c[1], column[1])), M::Mul(left.c[2], column[2])),
            M::Mul(left.c[3], column[3]));
    }
    for (int j = 0; j < 4; ++j)
        M::Store4(destination + 4 * j, result[j]);
}

template<typename M>
void MultiplyMatrixArray(const float* a, const float* b, float* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrix<M>(a + 16 * i, b + 16 * i, destination + 16 * i);
}

template<typename M>
void MultiplyMatrixArrayWithBase(const float* base, const float* a, const float* b, float* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // With the inner product in a local, a[i] and b[i] are fully read before destination[i] is
        // written, which is what lets destination be a.
        float product[16];
        MultiplyMatrix<M>(a + 16 * i, b + 16 * i, product);
        MultiplyMatrix<M>(base, product, destination + 16 * i);
    }
}

inline void TransposeMatrix(const float* source, float* destination)
{
    // Built aside, so a matrix can be transposed onto itself. Row 0, column 1 is source[4] and
    // lands in result[1].
    float result[16];
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            result[column + 4 * row] = source[row + 4 * column];
    }
    std::memcpy(destination, result, sizeof(result));
}

// Directions: (c0 x + c1 y) + c2 z.
template<typename M>
inline typename M::V TransformDirection(const Columns<M>& m, const float* v)
{
    return M::Add(M::Add(M::Mul(m.c[0], v[0]), M::Mul(m.c[1], v[1])), M::Mul(m.c[2], v[2]));
}

// Writes one packed vertex per source step: group C with 8 extra bytes gives 12 + 12 + 8 + 16 =
// 48. The extra and tangent pointers advance by the same stride as the positions, which must be
// above zero. Normals go through the matrix itself and are not renormalised.
template<typename M, int Group, int ExtraBytes>
void BatchTransform(const UInt8* sourceBegin, const UInt8* sourceEnd, const UInt8* extraSource, const float* matrix,
                    UInt8* destination, size_t stride, const UInt8* tangentSource)
{
    const Columns<M> m = Columns<M>::Load(matrix);
    for (const UInt8* source = sourceBegin; source < sourceEnd; source += stride)
    {
        float position[3];
        // Reads exactly 12 bytes; a four-float load could run past the end of the last vertex.
        std::memcpy(position, source, sizeof(position));
        // Points: ((c3 + c0 x) + c1 y) + c2 z.
        M::Store3(reinterpret_cast<float*>(destination),
                  M::Add(M::Add(M::Add(m.c[3], M::Mul(m.c[0], position[0])), M::Mul(m.c[1], position[1])),
                         M::Mul(m.c[2], position[2])));
        destination += 12;
        if (Group != kBatchTransformGroupA)
        {
            float normal[3];
            std::memcpy(normal, source + 12, sizeof(normal));
            M::Store3(reinterpret_cast<float*>(destination), TransformDirection<M>(m, normal));
            destination += 12;
        }
        if (ExtraBytes > 0)
        {
            // A null source leaves these bytes unwritten, but the field keeps its room so later
            // offsets hold.
            if (extraSource != nullptr)
                std::memcpy(destination, extraSource, ExtraBytes);
            destination += ExtraBytes;
        }
        if (Group == kBatchTransformGroupC)
        {
            float tangent[4];
            std::memcpy(tangent, tangentSource, sizeof(tangent));
            M::Store3(reinterpret_cast<float*>(destination), TransformDirection<M>(m, tangent));
            // w is copied, not transformed, into the four bytes Store3 left alone.
            std::memcpy(destination + 12, &tangent[3], sizeof(float));
            destination += 16;
        }
        if (extraSource != nullptr)
            extraSource += stride;
        if (tangentSource != nullptr)
            tangentSource += stride;
    }
}

// The 18 kernels in table order: group A, B, C, each by extra bytes 0 to 20.
template<typename M>
constexpr BatchVertexTransformFunc kBatchKernels[kBatchTransformKernelCount] = {
    &BatchTransform<M, kBatchTransformGroupA, 0>,  &BatchTransform<M, kBatchTransformGroupA, 4>,
    &BatchTransform<M, kBatchTransformGroupA, 8>,  &BatchTransform<M, kBatchTransformGroupA, 12>,
    &BatchTransform<M, kBatchTransformGroupA, 16>, &BatchTransform<M, kBatchTransformGroupA, 20>,
    &BatchTransform<M, kBatchTransformGroupB, 0>,  &BatchTransform<M, kBatchTransformGroupB, 4>,
    &BatchTransform<M, kBatchTransformGroupB, 8>,  &BatchTransform<M, kBatchTransformGroupB, 12>,
    &BatchTransform<M, kBatchTransformGroupB, 16>, &BatchTransform<M, kBatchTransformGroupB, 20>,
    &BatchTransform<M, kBatchTransformGroupC, 0>,  &BatchTransform<M, kBatchTransformGroupC, 4>,
    &BatchTransform<M, kBatchTransformGroupC, 8>,  &BatchTransform<M, kBatchTransformGroupC, 12>,
    &BatchTransform<M, kBatchTransformGroupC, 16>, &BatchTransform<M, kBatchTransformGroupC, 20>};

// Sprite vertices: points as (c3 + c0 x) + (c1 y + c2 z); the normal and tangent are constants of
// the matrix.
template<typename M, bool Normals, bool Tangents>
void SpriteTransform(const UInt8* sourceBegin, const UInt8* sourceEnd, const float* matrix, UInt8* destination,
                     UInt32 color)
{
    const Columns<M> m = Columns<M>::Load(matrix);
    // Constants of the matrix, scale included, so they are computed once: a third column (1, 2, 2)
    // gives the normal (-1, -2, -2).
    const float normal[3] = {-matrix[8], -matrix[9], -matrix[10]};
    const float tangent[4] = {matrix[0], matrix[1], matrix[2], -1.0F};
    for (const UInt8* source = sourceBegin; source < sourceEnd; source += 20)
    {
        float p[5];
        std::memcpy(p, source, sizeof(p));
        M::Store3(reinterpret_cast<float*>(destination),
                  M::Add(M::Add(m.c[3], M::Mul(m.c[0], p[0])), M::Add(M::Mul(m.c[1], p[1]), M::Mul(m.c[2], p[2]))));
        destination += 12;
        if (Normals)
        {
            std::memcpy(destination, normal, 12);
            destination += 12;
        }
        std::memcpy(destination, &color, 4);
        // With normals and tangents, colour sits at byte 24, uv at 28 and the tangent at 36,
        // ending at 52.
        std::memcpy(destination + 4, p + 3, 8);
        destination += 12;
        if (Tangents)
        {
            std::memcpy(destination, tangent, 16);
            destination += 16;
        }
    }
}

// Read straight from the influence bytes, so field order and the 16-byte size are the input
// format.
struct TwoBoneInfluence
{
    float weight[2];
    SInt32 index[2];
};

struct FourBoneInfluence
{
    float weight[4];
    SInt32 index[4];
};

enum SkinLayout
{
    kSkinP = 0,
    kSkinPN = 1,
    kSkinPNT = 2,
};

// Blends a vertex's bone matrices first, then transforms position, normal and tangent with the one
// result. Source and destination vertices are both packed, and the influences run alongside, one
// record per vertex. Any Bones value but 1 and 2 takes the four-bone branch.
template<typename M, int Bones, int Layout>
void Skin(const float* matrices, const UInt8* sourceBegin, const UInt8* sourceEnd, const void* influences,
          UInt8* destination)
{
    const size_t vertexBytes = Layout == kSkinP ? 12 : Layout == kSkinPN ? 24 : 40;
    const UInt8* influence = static_cast<const UInt8*>(influences);
    for (const UInt8* source = sourceBegin; source < sourceEnd; source += vertexBytes)
    {
        Columns<M> b;
        if (Bones == 1)
        {
            // The index counts matrices of 16 floats, so index 2 starts at float 32; it must lie
            // within the array.
            b = Columns<M>::Load(matrices + 16 * LoadUnaligned<SInt32>(influence));
            influence += 4;
        }
        else if (Bones == 2)
        {
            const TwoBoneInfluence w = LoadUnaligned<TwoBoneInfluence>(influence);
            const Columns<M> m0 = Columns<M>::Load(matrices + 16 * w.index[0]);
            const Columns<M> m1 = Columns<M>::Load(matrices + 16 * w.index[1]);
            // Weights are used as given: 0.5 and 0.25 on two equal matrices yield that matrix
            // times 0.75. A bone of weight 0 is still loaded, so its index must be valid too.
            for (int c = 0; c < 4; ++c)
                b.c[c] = M::Add(M::Mul(m0.c[c], w.weight[0]), M::Mul(m1.c[c], w.weight[1]));
            influence += sizeof(TwoBoneInfluence);
        }
        else
        {
            const FourBoneInfluence w = LoadUnaligned<FourBoneInfluence>(influence);
            const Columns<M> m0 = Columns<M>::Load(matrices + 16 * w.index[0]);
            const Columns<M> m1 = Columns<M>::Load(matrices + 16 * w.index[1]);
            const Columns<M> m2 = Columns<M>::Load(matrices + 16 * w.index[2]);
            const Columns<M> m3 = Columns<M>::Load(matrices + 16 * w.index[3]);
            for (int c = 0; c < 4; ++c)
                b.c[c] = M::Add(M::Add(M::Add(M::Mul(m0.c[c], w.weight[0]), M::Mul(m1.c[c], w.weight[1])),
                                       M::Mul(m2.c[c], w.weight[2])),
                                M::Mul(m3.c[c], w.weight[3]));
            influence += sizeof(FourBoneInfluence);
        }

        // Sized for the largest layout; the smaller ones leave the tail unset, and the branches
        // below skip it.
        float v[10];
        std::memcpy(v, source, vertexBytes);
        float* out = reinterpret_cast<float*>(destination);
        // Points: ((b0 x + b1 y) + b2 z) + b3.
        M::Store3(out, M::Add(TransformDirection<M>(b, v), b.c[3]));
        // Directions leave out b.c[3], so translation does not affect them.
        if (Layout != kSkinP)
            M::Store3(out + 3, TransformDirection<M>(b, v + 3));
        if (Layout == kSkinPNT)
        {
            M::Store3(out + 6, TransformDirection<M>(b, v + 6));
            out[9] = v[9];
        }
        destination += vertexBytes;
    }
}

// Rows stand for 1, 2 and 4 bones, so [2][1] is the four-bone kernel with normals but no tangents.
template<typename M>
constexpr SkinKernelFunc kSkinKernels[3][3] = {{&Skin<M, 1, kSkinP>, &Skin<M, 1, kSkinPN>, &Skin<M, 1, kSkinPNT>},
                                               {&Skin<M, 2, kSkinP>, &Skin<M, 2, kSkinPN>, &Skin<M, 2, kSkinPNT>},
                                               {&Skin<M, 4, kSkinP>, &Skin<M, 4, kSkinPN>, &Skin<M, 4, kSkinPNT>}};
}
