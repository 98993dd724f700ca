// The scalar reference the vector kernels are compared with, bit for bit. It is written from the
// kernels' documented formulas alone, one float at a time, and shares no code with the kernels, so
// that a kernel adding in another order (or fusing a multiply-add) differs from it:
//   matrix product, column j:  ((a0 bj.x + a1 bj.y) + a2 bj.z) + a3 bj.w
//   batching points:           ((c3 + c0 x) + c1 y) + c2 z
//   batching directions:       (c0 x + c1 y) + c2 z
//   sprite points:             (c3 + c0 x) + (c1 y + c2 z)
//   skinning blend:            ((m0 w0 + m1 w1) + m2 w2) + m3 w3, element by element
//   skinned points:            ((b0 x + b1 y) + b2 z) + b3; directions (b0 x + b1 y) + b2 z
// where a, c and m are matrix columns (a[r + 4 j] is row r of column j), bj column j of the right
// matrix, and b the blended bone matrix.
#include "Runtime/GfxDevice/neon/VectorKernels.h"

#include <cstring>

namespace VectorKernelsReferenceDetail
{
// Goes through memcpy because the streams are plain byte pointers: a float may sit at any address,
// and reading it through a cast pointer could break the alignment and aliasing rules.
float Load(const UInt8* p)
{
    float value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

void Store(UInt8* p, float value)
{
    std::memcpy(p, &value, sizeof(value));
}

// Writes each vertex as position, normal (group 1 and up), extraBytes of raw data, then tangent
// (group 2), so group 2 with 8 extra bytes fills 12 + 12 + 8 + 16 = 48 bytes. The normal is read
// at offset 12 of the vertex, while extra and tangent have pointers of their own; all three
// streams step by the one stride. The range must be a multiple of stride, because the loop starts
// a full vertex whenever v is below end.
void BatchReference(int group, size_t extraBytes, const UInt8* begin, const UInt8* end, const UInt8* extra,
                    const float* m, UInt8* out, size_t stride, const UInt8* tangent)
{
    for (const UInt8* v = begin; v < end; v += stride)
    {
        const float x = Load(v), y = Load(v + 4), z = Load(v + 8);
        for (int r = 0; r < 3; ++r)
            Store(out + 4 * r, ((m[12 + r] + m[r] * x) + m[4 + r] * y) + m[8 + r] * z);
        out += 12;
        if (group >= 1)
        {
            const float nx = Load(v + 12), ny = Load(v + 16), nz = Load(v + 20);
            // Directions leave out column 3, so a translation does not change them. Nothing is
            // normalised: a scaling matrix scales the normal too.
            for (int r = 0; r < 3; ++r)
                Store(out + 4 * r, (m[r] * nx + m[4 + r] * ny) + m[8 + r] * nz);
            out += 12;
        }
        if (extraBytes != 0)
        {
            // With a null source the bytes are skipped, not cleared; out still moves on, so the
            // tangent keeps its offset.
            if (extra != nullptr)
                std::memcpy(out, extra, extraBytes);
            out += extraBytes;
        }
        if (group == 2)
        {
            const float tx = Load(tangent), ty = Load(tangent + 4), tz = Load(tangent + 8);
            for (int r = 0; r < 3; ++r)
                Store(out + 4 * r, (m[r] * tx + m[4 + r] * ty) + m[8 + r] * tz);
            // The tangent's w is copied as bits and takes no part in the transform.
            std::memcpy(out + 12, tangent + 12, 4);
            out += 16;
        }
        // A null stream stays null, so the check before the copy holds for the later vertices as
        // well.
        if (extra != nullptr)
            extra += stride;
        if (tangent != nullptr)
            tangent += stride;
    }
}

// Fixes group and byte count at compile time, which gives the shared loop the plain function
// pointer type the table needs.
template<int Group, int ExtraBytes>
void Batch(const UInt8* begin, const UInt8* end, const UInt8* extra, const float* m, UInt8* out, size_t stride,
           const UInt8* tangent)
{
    BatchReference(Group, ExtraBytes, begin, end, extra, m, out, stride, tangent);
}

// The index is 6 * group + extraBytes / 4, so entry 9 is Batch<1, 12>. The tests work out group
// and size from the index in the same way, and the order has to match the kernels' own table.
const BatchVertexTransformFunc kBatch[kBatchTransformKernelCount] = {
    &Batch<0, 0>, &Batch<0, 4>, &Batch<0, 8>, &Batch<0, 12>, &Batch<0, 16>, &Batch<0, 20>,
    &Batch<1, 0>, &Batch<1, 4>, &Batch<1, 8>, &Batch<1, 12>, &Batch<1, 16>, &Batch<1, 20>,
    &Batch<2, 0>, &Batch<2, 4>, &Batch<2, 8>, &Batch<2, 12>, &Batch<2, 16>, &Batch<2, 20>,
};

// A source vertex is 20 bytes, a position and 8 bytes of uv. The output is position, normal if
// asked for, colour, uv, then tangent if asked for: 24, 36 or 52 bytes in the three public forms.
void SpriteReference(bool normals, bool tangents, const UInt8* begin, const UInt8* end, const float* m, UInt8* out,
                     UInt32 color)
{
    for (const UInt8* v = begin; v < end; v += 20)
    {
        const float x = Load(v), y = Load(v + 4), z = Load(v + 8);
        for (int r = 0; r < 3; ++r)
            Store(out + 4 * r, (m[12 + r] + m[r] * x) + (m[4 + r] * y + m[8 + r] * z));
        out += 12;
        if (normals)
        {
            // The normal is the third matrix column negated, the same for every vertex and not
            // normalised. The identity gives (-0, -0, -1).
            for (int r = 0; r < 3; ++r)
                Store(out + 4 * r, -m[8 + r]);
            out += 12;
        }
        std::memcpy(out, &color, 4);
        std::memcpy(out + 4, v + 12, 8);
        out += 12;
        if (tangents)
        {
            // The tangent is the first matrix column as it stands, with w fixed at -1.
            for (int r = 0; r < 3; ++r)
                Store(out + 4 * r, m[r]);
            Store(out + 12, -1.0F);
            out += 16;
        }
    }
}

// layout 0 P, 1 PN, 2 PNT.
void SkinReference(int bones, int layout, const float* matrices, const UInt8* begin, const UInt8* end,
                   const void* influences, UInt8* out)
{
    const size_t vertexBytes = layout == 0 ? 12 : layout == 1 ? 24 : 40;
    const UInt8* record = static_cast<const UInt8*>(influences);
    // One bone needs just a 4-byte index and has no weight. Otherwise all weights come first and
    // then all indices: 8 + 8 = 16 bytes for two bones, 16 + 16 = 32 for four.
    const size_t recordBytes = bones == 1 ? 4 : bones == 2 ? 16 : 32;
    for (const UInt8* v = begin; v < end; v += vertexBytes, out += vertexBytes, record += recordBytes)
    {
        float b[16];
        if (bones == 1)
        {
            SInt32 index;
            std::memcpy(&index, record, 4);
            std::memcpy(b, matrices + 16 * index, sizeof(b));
        }
        else
        {
            float weights[4];
            SInt32 indices[4];
            std::memcpy(weights, record, 4 * bones);
            std::memcpy(indices, record + 4 * bones, 4 * bones);
            for (int e = 0; e < 16; ++e)
            {
                // The sum starts from the first two products, not from 0: adding 0 first would
                // turn a sum of negative zeros into +0 and change the bits.
                float sum = matrices[16 * indices[0] + e] * weights[0] + matrices[16 * indices[1] + e] * weights[1];
                for (int k = 2; k < bones; ++k)
                    sum = sum + matrices[16 * indices[k] + e] * weights[k];
                b[e] = sum;
            }
        }
        const float x = Load(v), y = Load(v + 4), z = Load(v + 8);
        for (int r = 0; r < 3; ++r)
            Store(out + 4 * r, ((b[r] * x + b[4 + r] * y) + b[8 + r] * z) + b[12 + r]);
        // The layout number is also the number of directions: none for 0, the normal at byte 12
        // for 1, and the tangent at byte 24 as well for 2.
        for (int direction = 1; direction <= layout; ++direction)
        {
            const UInt8* d = v + 12 * direction;
            const float dx = Load(d), dy = Load(d + 4), dz = Load(d + 8);
            for (int r = 0; r < 3; ++r)
                Store(out + 12 * direction + 4 * r, (b[r] * dx + b[4 + r] * dy) + b[8 + r] * dz);
        }
        if (layout == 2)
            std::memcpy(out + 36, v + 36, 4);
    }
}

template<int Bones, int Layout>
void Skin(const float* matrices, const UInt8* begin, const UInt8* end, const void* influences, UInt8* out)
{
    SkinReference(Bones, Layout, matrices, begin, end, influences, out);
}

// Rows stand for 1, 2 and 4 bones, so the four-bone functions are in row 2; columns are the
// layout.
const SkinKernelFunc kSkin[3][3] = {{&Skin<1, 0>, &Skin<1, 1>, &Skin<1, 2>},
                                    {&Skin<2, 0>, &Skin<2, 1>, &Skin<2, 2>},
                                    {&Skin<4, 0>, &Skin<4, 1>, &Skin<4, 2>}};
}

namespace VectorKernelsReference
{
void CopyMatrix4x4(const float* source, float* destination)
{
    // memmove allows source and destination to be the same matrix or to overlap.
    std::memmove(destination, source, 16 * sizeof(float));
}

void TransposeMatrix4x4(const float* source, float* destination)
{
    // Built in a local array so that destination may be source; writing directly would overwrite
    // elements still to be read.
    float result[16];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            result[c + 4 * r] = source[r + 4 * c];
    }
    std::memcpy(destination, result, sizeof(result));
}

void MultiplyMatrices4x4(const float* a, const float* b, float* destination)
{
    // The local result lets destination be a or b, since both are read to the end before the copy.
    float result[16];
    for (int j = 0; j < 4; ++j)
    {
        const float* column = b + 4 * j;
        for (int r = 0; r < 4; ++r)
            result[r + 4 * j] =
                ((a[r] * column[0] + a[4 + r] * column[1]) + a[8 + r] * column[2]) + a[12 + r] * column[3];
    }
    std::memcpy(destination, result, sizeof(result));
}

void MultiplyMatrixArray4x4(const float* a, const float* b, float* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4(a + 16 * i, b + 16 * i, destination + 16 * i);
}

// Computes base * (a[i] * b[i]), in that grouping, as the other one would round differently. Slot
// i is written only after a[i] and b[i] are read, so destination may be the a or the b array
// itself.
void MultiplyMatrixArrayWithBase4x4(const float* base, const float* a, const float* b, float* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        float product[16];
        MultiplyMatrices4x4(a + 16 * i, b + 16 * i, product);
        MultiplyMatrices4x4(base, product, destination + 16 * i);
    }
}

const BatchVertexTransformFunc* const BatchVertexTransformKernels = VectorKernelsReferenceDetail::kBatch;

void TransformPositions(const UInt8* begin, const UInt8* end, const float* matrix, UInt8* destination, UInt32 color)
{
    VectorKernelsReferenceDetail::SpriteReference(false, false, begin, end, matrix, destination, color);
}

void TransformPositionsNormals(const UInt8* begin, const UInt8* end, const float* matrix, UInt8* destination,
                               UInt32 color)
{
    VectorKernelsReferenceDetail::SpriteReference(true, false, begin, end, matrix, destination, color);
}

void TransformPositionsNormalsTangents(const UInt8* begin, const UInt8* end, const float* matrix, UInt8* destination,
                                       UInt32 color)
{
    VectorKernelsReferenceDetail::SpriteReference(true, true, begin, end, matrix, destination, color);
}

const SkinKernelFunc (*const SkinKernels)[3] = VectorKernelsReferenceDetail::kSkin;
}
