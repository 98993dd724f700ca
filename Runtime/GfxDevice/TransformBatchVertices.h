#pragma once
// The vertex transform of dynamic batching: positions (and normals, tangents) by a matrix, extra
// attributes (colour, texture coordinates) copied unchanged, written packed as position, normal,
// extra bytes, tangent. Uses a batching kernel when the layout allows it, else a portable loop
// with the same arithmetic.

#include "Runtime/Core/Kernel/BaseTypes.h"

// normalOffset and tangentOffset are byte offsets in the source vertex, -1 when absent. The extra
// attributes are extraBytes bytes at extraSource, advancing by extraStride.
void TransformBatchVertices(UInt8* destination, const float* matrix, size_t vertexCount, const UInt8* source,
                            int normalOffset, int tangentOffset, size_t stride, const UInt8* extraSource,
                            size_t extraStride, size_t extraBytes, UInt32 transformFlags);
