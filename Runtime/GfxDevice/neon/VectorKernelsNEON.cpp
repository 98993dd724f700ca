// The vector kernels: NEON intrinsics, native on ARM and through SIMDe elsewhere. Products and
// sums are separate instructions (vmulq + vaddq, never vmlaq or vfmaq, which SIMDe may turn into
// a fused multiply-add), and this library is built with -ffp-contract=off, so the results equal
// the scalar reference's bit for bit.
#include "Runtime/GfxDevice/neon/VectorKernelsImpl.h"

#include <simde/arm/neon.h>

namespace VectorKernelsImpl
{
// The lane policy the kernel templates take as M: each V is one register of four floats. Mul
// spreads its scalar over all four lanes, so a whole matrix column is scaled at once.
struct SimdLanes
{
    typedef simde_float32x4_t V;

    static V Load4(const float* p) { return simde_vld1q_f32(p); }
    static V Mul(V a, float s) { return simde_vmulq_f32(a, simde_vdupq_n_f32(s)); }
    static V Add(V a, V b) { return simde_vaddq_f32(a, b); }
    static void Store3(float* p, V v)
    {
        // Lanes 0 and 1 go out together, then lane 2: 12 bytes in all. A four-lane store would
        // write 4 bytes too many, past the destination's end when the last vertex ends with this
        // field.
        simde_vst1_f32(p, simde_vget_low_f32(v));
        simde_vst1q_lane_f32(p + 2, v, 2);
    }
    static void Store4(float* p, V v) { simde_vst1q_f32(p, v); }
};
}

using VectorKernelsImpl::SimdLanes;

void CopyMatrix4x4NEON(const float* source, float* destination)
{
    // All four columns are loaded before the first store, so overlapping source and destination
    // still copy correctly.
    const simde_float32x4_t c0 = simde_vld1q_f32(source);
    const simde_float32x4_t c1 = simde_vld1q_f32(source + 4);
    const simde_float32x4_t c2 = simde_vld1q_f32(source + 8);
    const simde_float32x4_t c3 = simde_vld1q_f32(source + 12);
    simde_vst1q_f32(destination, c0);
    simde_vst1q_f32(destination + 4, c1);
    simde_vst1q_f32(destination + 8, c2);
    simde_vst1q_f32(destination + 12, c3);
}

void TransposeMatrix4x4NEON(const float* source, float* destination)
{
    // The de-interleaving load gathers every fourth float: val[0] holds floats 0, 4, 8 and 12,
    // which is row 0 of the source and becomes column 0 of the result. The source is fully read
    // before any store, so transposing in place works.
    const simde_float32x4x4_t rows = simde_vld4q_f32(source);
    simde_vst1q_f32(destination, rows.val[0]);
    simde_vst1q_f32(destination + 4, rows.val[1]);
    simde_vst1q_f32(destination + 8, rows.val[2]);
    simde_vst1q_f32(destination + 12, rows.val[3]);
}

void MultiplyMatrices4x4NEON(const float* a, const float* b, float* destination)
{
    VectorKernelsImpl::MultiplyMatrix<SimdLanes>(a, b, destination);
}

void MultiplyMatrixArray4x4NEON(const float* a, const float* b, float* destination, size_t count)
{
    VectorKernelsImpl::MultiplyMatrixArray<SimdLanes>(a, b, destination, count);
}

void MultiplyMatrixArrayWithBase4x4NEON(const float* base, const float* a, const float* b, float* destination,
                                        size_t count)
{
    VectorKernelsImpl::MultiplyMatrixArrayWithBase<SimdLanes>(base, a, b, destination, count);
}

// Positions and normals with 8 extra bytes, for example, are entry 6 + 8 / 4 = 8.
const BatchVertexTransformFunc* const BatchVertexTransformKernels = VectorKernelsImpl::kBatchKernels<SimdLanes>;

// This builder and the next two share one loop and differ only in the template flags that add the
// normal and tangent.
void TransformPositionsNEON(const UInt8* begin, const UInt8* end, const float* matrix, UInt8* destination, UInt32 color)
{
    VectorKernelsImpl::SpriteTransform<SimdLanes, false, false>(begin, end, matrix, destination, color);
}

void TransformPositionsNormalsNEON(const UInt8* begin, const UInt8* end, const float* matrix, UInt8* destination,
                                   UInt32 color)
{
    VectorKernelsImpl::SpriteTransform<SimdLanes, true, false>(begin, end, matrix, destination, color);
}

void TransformPositionsNormalsTangentsNEON(const UInt8* begin, const UInt8* end, const float* matrix,
                                           UInt8* destination, UInt32 color)
{
    VectorKernelsImpl::SpriteTransform<SimdLanes, true, true>(begin, end, matrix, destination, color);
}

void TransformVerticesNEON(UInt8* destination, const float* matrix, size_t sourceBytes, const UInt8* source,
                           UInt32 color, bool normals, bool tangents)
{
    // sourceBytes must be a multiple of 20, because the loop starts a vertex anywhere before the
    // end: 50 bytes would read three vertices, up to byte 60.
    const UInt8* end = source + sourceBytes;
    // Tangents are written only together with normals; asked for alone, they are left out and the
    // positions-only builder runs.
    if (normals && tangents)
        TransformPositionsNormalsTangentsNEON(source, end, matrix, destination, color);
    else if (normals)
        TransformPositionsNormalsNEON(source, end, matrix, destination, color);
    else
        TransformPositionsNEON(source, end, matrix, destination, color);
}

// The named kernels are the table's entries.
const SkinKernelFunc (*const SkinKernelsNEON)[3] = VectorKernelsImpl::kSkinKernels<SimdLanes>;

// The wrappers from here on pass their arguments straight to a table entry, bone row first and
// layout second, so a call by name and one through SkinMeshNEON reach the same code.
void SkinVertices1BonePNEON(const float* m, const UInt8* b, const UInt8* e, const void* w, UInt8* d)
{
    SkinKernelsNEON[0][0](m, b, e, w, d);
}
void SkinVertices1BonePNNEON(const float* m, const UInt8* b, const UInt8* e, const void* w, UInt8* d)
{
    SkinKernelsNEON[0][1](m, b, e, w, d);
}
void SkinVertices1BonePNTNEON(const float* m, const UInt8* b, const UInt8* e, const void* w, UInt8* d)
{
    SkinKernelsNEON[0][2](m, b, e, w, d);
}
void SkinVertices2BonesPNEON(const float* m, const UInt8* b, const UInt8* e, const void* w, UInt8* d)
{
    SkinKernelsNEON[1][0](m, b, e, w, d);
}
void SkinVertices2BonesPNNEON(const float* m, const UInt8* b, const UInt8* e, const void* w, UInt8* d)
{
    SkinKernelsNEON[1][1](m, b, e, w, d);
}
void SkinVertices2BonesPNTNEON(const float* m, const UInt8* b, const UInt8* e, const void* w, UInt8* d)
{
    SkinKernelsNEON[1][2](m, b, e, w, d);
}
// Row 2 is four bones: the row is a position in the table, not a bone count.
void SkinVertices4BonesPNEON(const float* m, const UInt8* b, const UInt8* e, const void* w, UInt8* d)
{
    SkinKernelsNEON[2][0](m, b, e, w, d);
}
void SkinVertices4BonesPNNEON(const float* m, const UInt8* b, const UInt8* e, const void* w, UInt8* d)
{
    SkinKernelsNEON[2][1](m, b, e, w, d);
}
void SkinVertices4BonesPNTNEON(const float* m, const UInt8* b, const UInt8* e, const void* w, UInt8* d)
{
    SkinKernelsNEON[2][2](m, b, e, w, d);
}

bool SkinMeshNEON(int bonesPerVertex, bool normals, bool tangents, const float* matrices, const UInt8* sourceBegin,
                  size_t stride, size_t vertexCount, const void* influences, UInt8* destination)
{
    const int row = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    // Tested before the tangent check, so an unsupported bone count returns true with the
    // destination untouched, even for tangents without normals.
    if (row < 0)
        return true; // nothing to skin
    // The one case that returns false; nothing has been written by then, so a caller can still
    // take another path.
    if (tangents && !normals)
        return false;
    // Tangents imply normals by now, so three layouts remain, numbered as in SkinLayout.
    const int layout = normals && tangents ? 2 : !normals ? 0 : 1;
    SkinKernelsNEON[row][layout](matrices, sourceBegin, sourceBegin + stride * vertexCount, influences, destination);
    return true;
}
