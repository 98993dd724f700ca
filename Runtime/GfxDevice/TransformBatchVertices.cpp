#include "Runtime/GfxDevice/TransformBatchVertices.h"

#include "Runtime/GfxDevice/neon/VectorKernels.h"

#include <cstring>

void TransformBatchVertices(UInt8* destination, const float* matrix, size_t vertexCount, const UInt8* source,
                            int normalOffset, int tangentOffset, size_t stride, const UInt8* extraSource,
                            size_t extraStride, size_t extraBytes, UInt32 transformFlags)
{
    if (vertexCount == 0)
        return;
    const bool normals = normalOffset >= 0;
    const bool tangents = tangentOffset >= 0;
    const bool kernelLayout = (normals ? normalOffset == 12 : true);
    if (extraBytes <= 23 && extraBytes % 4 == 0 && (extraSource == nullptr || extraStride == stride) &&
        transformFlags == 0 && kernelLayout && !(tangents && !normals))
    {
        const int group = tangents ? kBatchTransformGroupC : normals ? kBatchTransformGroupB : kBatchTransformGroupA;
        BatchVertexTransformKernels[group + static_cast<int>(extraBytes / 4)](
            source, source + vertexCount * stride, extraSource, matrix, destination, stride,
            tangents ? source + tangentOffset : nullptr);
        return;
    }

    // Portable loop: the kernels' arithmetic for any layout.
    for (size_t i = 0; i < vertexCount; ++i)
    {
        const UInt8* vertex = source + i * stride;
        float p[3];
        std::memcpy(p, vertex, sizeof(p));
        float out[3];
        for (int r = 0; r < 3; ++r)
            out[r] = ((matrix[12 + r] + matrix[r] * p[0]) + matrix[4 + r] * p[1]) + matrix[8 + r] * p[2];
        std::memcpy(destination, out, 12);
        destination += 12;
        if (normals)
        {
            float n[3];
            std::memcpy(n, vertex + normalOffset, sizeof(n));
            for (int r = 0; r < 3; ++r)
                out[r] = (matrix[r] * n[0] + matrix[4 + r] * n[1]) + matrix[8 + r] * n[2];
            std::memcpy(destination, out, 12);
            destination += 12;
        }
        if (extraBytes > 0)
        {
            if (extraSource != nullptr)
                std::memcpy(destination, extraSource + i * extraStride, extraBytes);
            destination += extraBytes;
        }
        if (tangents)
        {
            float t[4];
            std::memcpy(t, vertex + tangentOffset, sizeof(t));
            for (int r = 0; r < 3; ++r)
                out[r] = (matrix[r] * t[0] + matrix[4 + r] * t[1]) + matrix[8 + r] * t[2];
            std::memcpy(destination, out, 12);
            std::memcpy(destination + 12, &t[3], 4);
            destination += 16;
        }
    }
}
