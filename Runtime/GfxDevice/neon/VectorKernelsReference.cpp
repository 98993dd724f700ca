#include "Runtime/GfxDevice/neon/VectorKernelsImpl.h"

namespace VectorKernelsImpl
{
// One float at a time.
struct ScalarLanes
{
    struct V
    {
        float f[4];
    };

    static V Load4(const float* p)
    {
        V v;
        std::memcpy(v.f, p, sizeof(v.f));
        return v;
    }
    static V Mul(const V& a, float s) { return V{{a.f[0] * s, a.f[1] * s, a.f[2] * s, a.f[3] * s}}; }
    static V Add(const V& a, const V& b)
    {
        return V{{a.f[0] + b.f[0], a.f[1] + b.f[1], a.f[2] + b.f[2], a.f[3] + b.f[3]}};
    }
    static void Store3(float* p, const V& v) { std::memcpy(p, v.f, 3 * sizeof(float)); }
    static void Store4(float* p, const V& v) { std::memcpy(p, v.f, 4 * sizeof(float)); }
};
}

namespace VectorKernelsReference
{
using VectorKernelsImpl::ScalarLanes;

void CopyMatrix4x4(const float* source, float* destination)
{
    std::memmove(destination, source, 16 * sizeof(float));
}

void TransposeMatrix4x4(const float* source, float* destination)
{
    VectorKernelsImpl::TransposeMatrix(source, destination);
}

void MultiplyMatrices4x4(const float* a, const float* b, float* destination)
{
    VectorKernelsImpl::MultiplyMatrix<ScalarLanes>(a, b, destination);
}

void MultiplyMatrixArray4x4(const float* a, const float* b, float* destination, size_t count)
{
    VectorKernelsImpl::MultiplyMatrixArray<ScalarLanes>(a, b, destination, count);
}

void MultiplyMatrixArrayWithBase4x4(const float* base, const float* a, const float* b, float* destination, size_t count)
{
    VectorKernelsImpl::MultiplyMatrixArrayWithBase<ScalarLanes>(base, a, b, destination, count);
}

const BatchVertexTransformFunc* const BatchVertexTransformKernels = VectorKernelsImpl::kBatchKernels<ScalarLanes>;

void TransformPositions(const UInt8* begin, const UInt8* end, const float* matrix, UInt8* destination, UInt32 color)
{
    VectorKernelsImpl::SpriteTransform<ScalarLanes, false, false>(begin, end, matrix, destination, color);
}

void TransformPositionsNormals(const UInt8* begin, const UInt8* end, const float* matrix, UInt8* destination,
                               UInt32 color)
{
    VectorKernelsImpl::SpriteTransform<ScalarLanes, true, false>(begin, end, matrix, destination, color);
}

void TransformPositionsNormalsTangents(const UInt8* begin, const UInt8* end, const float* matrix, UInt8* destination,
                                       UInt32 color)
{
    VectorKernelsImpl::SpriteTransform<ScalarLanes, true, true>(begin, end, matrix, destination, color);
}

const SkinKernelFunc (*const SkinKernels)[3] = VectorKernelsImpl::kSkinKernels<ScalarLanes>;
}
