#pragma once
// The vertex transforms of dynamic batching: small meshes are transformed into world space on the
// CPU and written into one shared vertex buffer in the batch's layout.
//
// TransformVerticesStrided writes a packed vertex per source vertex:
//   position   3 floats: M (x, y, z, 1)
//   normal     3 floats: N n (no renormalisation; N = M's 3x3, or its inverse transpose with
//              kTransformNormalsInverseTranspose), when the source has normals, or N's third
//              column when kTransformFillNormal asks for one
//   colour     4 bytes 0xFF, with kTransformFillColor
//   uv         2 zero floats, with kTransformFillTexCoord0
//   extra      the first extraBytes / 4 words of the extra block, copied unchanged
//   tangent    4 floats: M's 3x3 applied to (x, y, z), w copied, when the source has tangents, or
//              (M's first column, 1) when kTransformFillTangent asks for one
// The common cases (no fills, an extra block in the positions' stream of at most 23 bytes, normals
// right after positions) run the vector kernels (neon/VectorKernels.h); the scalar loops give the
// same bits.
//
// A device's DynamicBatchMesh writes a mesh through WriteDynamicBatchVertices, channel by channel
// from the mesh's own layout into the batch's.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum TransformVertexFlags : UInt32
{
    kTransformFillNormal = 0x01,
    kTransformFillColor = 0x02,
    kTransformFillTexCoord0 = 0x04,
    kTransformFillTangent = 0x08,
    kTransformNormalsInverseTranspose = 0x10,
    kTransformFillMask = 0x0F,
};

// normalOffset and tangentOffset: bytes from a vertex's position to its normal and tangent (same
// stream), negative when the source has none. extra may be null (no extra field). Returns the bytes
// written per vertex.
size_t TransformVerticesStrided(UInt8* destination, const Matrix4x4f& matrix, size_t vertexCount,
                                const UInt8* positions, int normalOffset, int tangentOffset, size_t stride,
                                const UInt8* extra, size_t extraStride, size_t extraBytes, UInt32 flags);

// Where one mesh's vertices lie for dynamic batching: its channel layout (stream, offset in the
// stream, format, dimension), and per stream the address of vertex 0 and the stride.
struct DynamicBatchSource
{
    VertexChannelsLayout channels;
    const UInt8* streams[kMaxVertexStreams];
    UInt32 strides[kMaxVertexStreams];
    UInt32 vertexCount;
};

// The layout of a batch of the channels of the mask, all in stream 0 in channel order: position
// and normal 3 floats, tangent 4 floats, every other channel in the source's format, or in its
// default format when the source lacks it. Returns the stride, 0 when the source has no position
// of at least 3 floats, a normal or tangent it has is not of 3 or 4 floats, or a stride would
// exceed 255 bytes.
UInt32 BuildDynamicBatchLayout(UInt32 channelMask, const VertexChannelsLayout& source, VertexChannelsLayout& batch);

// Writes vertices [firstVertex, firstVertex + vertexCount) of the source in the batch layout (from
// BuildDynamicBatchLayout, stride bytes per vertex): positions, normals and tangents transformed,
// other channels copied, channels the source lacks filled (normal N (0, 0, 1), white colour, zero
// texture coordinates, tangent (M (1, 0, 0), 1)). flags: kTransformNormalsInverseTranspose.
void WriteDynamicBatchVertices(UInt8* destination, const VertexChannelsLayout& batch, UInt32 stride,
                               const Matrix4x4f& matrix, const DynamicBatchSource& source, UInt32 firstVertex,
                               UInt32 vertexCount, UInt32 flags);
