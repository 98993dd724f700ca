#pragma once
// The hot per-matrix and per-vertex loops: 4x4 matrix copy, transpose and products, the vertex
// transforms of dynamic batching and sprite batching, and CPU skinning. Matrices are 16 floats,
// column-major. Every product is rounded before it is added (no fused multiply-add), so the vector
// kernels (NEON intrinsics, through SIMDe where the processor has no NEON) and the scalar
// reference kernels give the same bits. Kernels allocate nothing, never read past the end of their
// inputs and write exactly the packed destination size.

#include "Runtime/Core/Kernel/BaseTypes.h"

// --- Matrices -------------------------------------------------------------------------------------
void CopyMatrix4x4NEON(const float* source, float* destination);
void TransposeMatrix4x4NEON(const float* source, float* destination);
// destination := a x b; destination overlaps neither.
void MultiplyMatrices4x4NEON(const float* a, const float* b, float* destination);
void MultiplyMatrixArray4x4NEON(const float* a, const float* b, float* destination, size_t count);
// destination[i] := base x (a[i] x b[i]); destination may be a (each element is read first).
void MultiplyMatrixArrayWithBase4x4NEON(const float* base, const float* a, const float* b, float* destination,
                                        size_t count);

// --- Dynamic-batching vertex transforms ----------------------------------------------------------
// (source begin, source end, extra-attribute source or null, matrix, destination, source stride,
// tangent source). Per vertex: position (3 floats) at the source, group B and C also the normal
// right after it, k extra bytes copied from the extra source, group C a 4-float tangent.
// Destination: p' (12), [n' (12)], extra (k), [t' (16)].
typedef void (*BatchVertexTransformFunc)(const UInt8* sourceBegin, const UInt8* sourceEnd, const UInt8* extraSource,
                                         const float* matrix, UInt8* destination, size_t stride,
                                         const UInt8* tangentSource);
enum
{
    kBatchTransformGroupA = 0,  // positions; index k/4
    kBatchTransformGroupB = 6,  // positions and normals; 6 + k/4
    kBatchTransformGroupC = 12, // positions, normals, tangents; 12 + k/4
    kBatchTransformKernelCount = 18,
};
extern const BatchVertexTransformFunc* const BatchVertexTransformKernels;

// --- Sprite vertex builders ------------------------------------------------------------------------
// Source vertices of 20 bytes: position (3 floats), uv (2 floats). Destination p' (12), [normal =
// -col2 (12)], colour (4), uv (8), [tangent = (col0, -1) (16)]: strides 24, 36, 52.
void TransformPositionsNEON(const UInt8* sourceBegin, const UInt8* sourceEnd, const float* matrix, UInt8* destination,
                            UInt32 color);
void TransformPositionsNormalsNEON(const UInt8* sourceBegin, const UInt8* sourceEnd, const float* matrix,
                                   UInt8* destination, UInt32 color);
void TransformPositionsNormalsTangentsNEON(const UInt8* sourceBegin, const UInt8* sourceEnd, const float* matrix,
                                           UInt8* destination, UInt32 color);
// Picks the builder by the flags; sourceBytes = vertex count x 20.
void TransformVerticesNEON(UInt8* destination, const float* matrix, size_t sourceBytes, const UInt8* source,
                           UInt32 color, bool normals, bool tangents);

// --- Skinning -------------------------------------------------------------------------------------
// (skin matrices, source begin, source end, bone influences, destination). Influences: 1 bone an
// int32 index; 2 bones weights then indices (16 bytes); 4 bones four weights, four indices (32).
// Vertices P (12 bytes), PN (24), PNT (40); the tangent's w is copied.
typedef void (*SkinKernelFunc)(const float* matrices, const UInt8* sourceBegin, const UInt8* sourceEnd,
                               const void* influences, UInt8* destination);
void SkinVertices1BonePNEON(const float*, const UInt8*, const UInt8*, const void*, UInt8*);
void SkinVertices1BonePNNEON(const float*, const UInt8*, const UInt8*, const void*, UInt8*);
void SkinVertices1BonePNTNEON(const float*, const UInt8*, const UInt8*, const void*, UInt8*);
void SkinVertices2BonesPNEON(const float*, const UInt8*, const UInt8*, const void*, UInt8*);
void SkinVertices2BonesPNNEON(const float*, const UInt8*, const UInt8*, const void*, UInt8*);
void SkinVertices2BonesPNTNEON(const float*, const UInt8*, const UInt8*, const void*, UInt8*);
void SkinVertices4BonesPNEON(const float*, const UInt8*, const UInt8*, const void*, UInt8*);
void SkinVertices4BonesPNNEON(const float*, const UInt8*, const UInt8*, const void*, UInt8*);
void SkinVertices4BonesPNTNEON(const float*, const UInt8*, const UInt8*, const void*, UInt8*);

// The skinning job's choice: bones 4, 2 or 1 (others skin nothing); tangents without normals are
// not handled (false); normals and tangents PNT, no normals P, else PN.
bool SkinMeshNEON(int bonesPerVertex, bool normals, bool tangents, const float* matrices, const UInt8* sourceBegin,
                  size_t stride, size_t vertexCount, const void* influences, UInt8* destination);

// --- Scalar reference: the documented formulas, one float at a time, sharing no code with the
// kernels (the tests compare both bit for bit) ----------------------------------------------------
namespace VectorKernelsReference
{
void CopyMatrix4x4(const float* source, float* destination);
void TransposeMatrix4x4(const float* source, float* destination);
void MultiplyMatrices4x4(const float* a, const float* b, float* destination);
void MultiplyMatrixArray4x4(const float* a, const float* b, float* destination, size_t count);
void MultiplyMatrixArrayWithBase4x4(const float* base, const float* a, const float* b, float* destination,
                                    size_t count);
extern const BatchVertexTransformFunc* const BatchVertexTransformKernels;
void TransformPositions(const UInt8*, const UInt8*, const float*, UInt8*, UInt32);
void TransformPositionsNormals(const UInt8*, const UInt8*, const float*, UInt8*, UInt32);
void TransformPositionsNormalsTangents(const UInt8*, const UInt8*, const float*, UInt8*, UInt32);
// Indexed [bones 1, 2, 4 -> 0, 1, 2][P, PN, PNT].
extern const SkinKernelFunc (*const SkinKernels)[3];
}

// The vector kernels in the same order as the reference's table.
extern const SkinKernelFunc (*const SkinKernelsNEON)[3];
