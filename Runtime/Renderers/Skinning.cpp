/*
 * Deforms the vertices of one mesh stream on the CPU as the body of a job, through blend shapes
 * and then bone matrices. AllocateSkinJob puts the record, its matrices and its weights in a
 * single block; the caller fills it, and DeformSkinnedMesh waits for the bone matrices, chooses
 * between copying, shapes, bones or both, and gives the block back through FreeSkinJob. Bone
 * skinning tries the vector kernel first and falls back to the templates here, which the tests
 * hold to the same bytes, so the order of rounding and adding in them matters.
 */
#include "Runtime/Renderers/Skinning.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/neon/VectorKernels.h"
#include "Runtime/Meshes/BlendShapeData.h"
#include "Runtime/Meshes/SharedMeshData.h"

#include <cstring>
#include <new>

namespace SkinningDetail
{
// Divides instead of masking, so any alignment above zero works: 70 at 64 gives 133 / 64 = 2,
// hence 128, while 128 stays 128.
size_t AlignUp(size_t size, size_t alignment)
{
    return (size + alignment - 1) / alignment * alignment;
}

// Copies the bytes because a vertex attribute need not lie at a float's alignment, and reading it
// through a cast pointer would break the aliasing rules.
float LoadFloat(const UInt8* p)
{
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

void StoreFloat(UInt8* p, float value)
{
    std::memcpy(p, &value, 4);
}

// The vertex's skin matrix: the weighted sum of its bones' matrices (one bone: the matrix itself).
// Each product is rounded before it is added, in the order the vector kernels add.
template<int Bones>
void BlendMatrix(const float* matrices, const UInt8* record, float* out)
{
    if (Bones == 1)
    {
        // A one-bone record is a bare 4-byte index with no weight. The code below must not be
        // reached for it, since it reads two weights and two indices.
        SInt32 index;
        std::memcpy(&index, record, 4);
        std::memcpy(out, matrices + 16 * index, 16 * sizeof(float));
        return;
    }
    float weights[4];
    SInt32 indices[4];
    // The weights lie before the indices: bytes 0-7 and 8-15 of a two-bone record, bytes 0-15 and
    // 16-31 of a four-bone one.
    std::memcpy(weights, record, 4 * Bones);
    std::memcpy(indices, record + 4 * Bones, 4 * Bones);
    for (int e = 0; e < 16; ++e)
    {
        const float first = matrices[16 * indices[0] + e] * weights[0];
        const float second = matrices[16 * indices[1] + e] * weights[1];
        float sum = first + second;
        for (int k = 2; k < Bones; ++k)
        {
            const float term = matrices[16 * indices[k] + e] * weights[k];
            sum = sum + term;
        }
        out[e] = sum;
    }
}

// Writes the 3-component result and the source's fourth float: 16 bytes.
void StoreResult(UInt8* out, const UInt8* source, float x, float y, float z)
{
    // When a normal directly follows the position, this is the source normal's x. It lands where
    // the normal's own result is written next, so the order of the calls in SkinOneVertex hides
    // it.
    const UInt8* fourth = source + 12;
    UInt8 bytes[16];
    std::memcpy(bytes, &x, 4);
    std::memcpy(bytes + 4, &y, 4);
    std::memcpy(bytes + 8, &z, 4);
    std::memcpy(bytes + 12, fourth, 4);
    std::memcpy(out, bytes, 16);
}

void TransformPoint(const float* m, const UInt8* in, UInt8* out)
{
    const float x = LoadFloat(in), y = LoadFloat(in + 4), z = LoadFloat(in + 8);
    // The matrix is stored by columns, with the translation in elements 12 to 14. The bottom row
    // is not read, so there is no division by w.
    const float rx = ((m[0] * x + m[4] * y) + m[8] * z) + m[12];
    const float ry = ((m[1] * x + m[5] * y) + m[9] * z) + m[13];
    const float rz = ((m[2] * x + m[6] * y) + m[10] * z) + m[14];
    StoreResult(out, in, rx, ry, rz);
}

// Leaves out the translation, which must not move a normal or tangent. The result is not
// normalised, so a scale in the matrix changes its length.
void TransformDirection(const float* m, const UInt8* in, UInt8* out)
{
    const float x = LoadFloat(in), y = LoadFloat(in + 4), z = LoadFloat(in + 8);
    const float rx = (m[0] * x + m[4] * y) + m[8] * z;
    const float ry = (m[1] * x + m[5] * y) + m[9] * z;
    const float rz = (m[2] * x + m[6] * y) + m[10] * z;
    StoreResult(out, in, rx, ry, rz);
}

// One vertex. The results are written as 16 bytes each in position, normal, tangent order, so a
// later result overwrites the spill of an earlier one; the last one may spill past the vertex,
// which the caller allows for.
template<int Bones>
void SkinOneVertex(const float* matrices, const UInt8* in, UInt8* out, const UInt8* record, bool hasNormals,
                   UInt32 normalOffset, bool hasTangents, UInt32 tangentOffset)
{
    float m[16];
    BlendMatrix<Bones>(matrices, record, m);
    TransformPoint(m, in, out);
    if (hasNormals)
        TransformDirection(m, in + normalOffset, out + normalOffset);
    if (hasTangents)
        TransformDirection(m, in + tangentOffset, out + tangentOffset); // w is the source's
}

template<int Bones>
void SkinPortable(const float* matrices, const UInt8* source, UInt8* destination, UInt32 stride, UInt32 count,
                  const void* influences, bool hasNormals, UInt32 normalOffset, bool hasTangents, UInt32 tangentOffset)
{
    if (count == 0)
        return;
    const UInt8* records = static_cast<const UInt8*>(influences);
    // One index; two weights and two indices; four weights and four indices. These widths must
    // agree with the reads in BlendMatrix.
    const size_t recordBytes = Bones == 1 ? 4 : Bones == 2 ? 16 : 32;
    // Every vertex but the last straight between the buffers: a spill lands in the next vertex,
    // which is written after it.
    for (UInt32 i = 0; i + 1 < count; ++i)
    {
        SkinOneVertex<Bones>(matrices, source + size_t(i) * stride, destination + size_t(i) * stride,
                             records + i * recordBytes, hasNormals, normalOffset, hasTangents, tangentOffset);
    }
    // The last vertex through local copies with room for the spill, so that nothing is read or
    // written past either buffer's end.
    enum
    {
        kSpill = 16,
        kLocalBytes = 256 + kSpill
    };
    alignas(16) UInt8 in[kLocalBytes] = {};
    alignas(16) UInt8 out[kLocalBytes] = {};
    const size_t last = size_t(count - 1);
    if (stride + kSpill > kLocalBytes)
        return; // strides of stream 0 are at most 255 bytes
    // Only the stride's bytes go in and come out. For a 12-byte vertex the fourth float is read
    // from the zeroed tail, and its copy in the output is dropped.
    std::memcpy(in, source + last * stride, stride);
    SkinOneVertex<Bones>(matrices, in, out, records + last * recordBytes, hasNormals, normalOffset, hasTangents,
                         tangentOffset);
    std::memcpy(destination + last * stride, out, stride);
}

// The vector kernels' vertex sizes for P, PN and PNT.
UInt32 PackedStride(bool hasNormals, bool hasTangents)
{
    // The sizes are 12, 12 + 12 and 12 + 12 + 16. Tangents without normals also answer 40, so
    // SkinVertices has to test for the normals itself.
    return hasTangents ? 40 : hasNormals ? 24 : 12;
}
} // namespace SkinningDetail

SkinJob* AllocateSkinJob(int boneCount, int shapeWeightCount)
{
    using namespace SkinningDetail;
    const size_t recordBytes = AlignUp(sizeof(SkinJob), 64);
    // The single matrix reserved when both counts are zero is the one the cloth branch of
    // DeformSkinnedMesh reads. With weights but no bones nothing is reserved, and boneMatrices
    // then points at the weights, so it must not be written.
    const size_t matrixCount = boneCount > 0 || shapeWeightCount > 0 ? size_t(boneCount) : 1;
    const size_t matrixBytes = AlignUp(matrixCount * sizeof(Matrix4x4f), 16);
    const size_t weightBytes = size_t(shapeWeightCount) * sizeof(float);
    UInt8* block =
        static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, recordBytes + matrixBytes + weightBytes, 64));
    // The empty parentheses zero the fields before construction, so whatever a caller leaves unset
    // is null, zero or false.
    SkinJob* job = new (block) SkinJob();
    job->boneMatrices = reinterpret_cast<Matrix4x4f*>(block + recordBytes);
    job->shapeWeights = shapeWeightCount > 0 ? reinterpret_cast<float*>(block + recordBytes + matrixBytes) : nullptr;
    // shapeWeightCount stays zero although room was reserved; the caller sets it along with the
    // weights, otherwise the shapes are skipped.
    job->boneCount = boneCount;
    job->freeAfterRun = true;
    return job;
}

void FreeSkinJob(SkinJob* job)
{
    if (job == nullptr)
        return;
    // The bone job may still be writing matrices into this very block, so the wait has to come
    // before the memory goes.
    if (!job->boneJobFence.IsEmpty())
        SyncFence(job->boneJobFence);
    if (job->sharedData != nullptr)
        ThreadSharedObject::Release(job->sharedData, kMemVertexData);
    // The record was built by placement new, so its destructor is called by hand before the block
    // is freed.
    job->~SkinJob();
    ORVEX_FREE(kMemTempJobAlloc, job);
}

void SkinVerticesPortable(int bonesPerVertex, const float* matrices, const UInt8* source, UInt8* destination,
                          UInt32 stride, UInt32 vertexCount, const void* influences, bool hasNormals,
                          UInt32 normalOffset, bool hasTangents, UInt32 tangentOffset)
{
    using namespace SkinningDetail;
    // Any other count, such as 3, leaves the destination untouched.
    switch (bonesPerVertex)
    {
        case 1:
            SkinPortable<1>(matrices, source, destination, stride, vertexCount, influences, hasNormals, normalOffset,
                            hasTangents, tangentOffset);
            break;
        case 2:
            SkinPortable<2>(matrices, source, destination, stride, vertexCount, influences, hasNormals, normalOffset,
                            hasTangents, tangentOffset);
            break;
        case 4:
            SkinPortable<4>(matrices, source, destination, stride, vertexCount, influences, hasNormals, normalOffset,
                            hasTangents, tangentOffset);
            break;
        default: break;
    }
}

bool SkinVertices(int bonesPerVertex, const float* matrices, const UInt8* source, UInt8* destination, UInt32 stride,
                  UInt32 vertexCount, const void* influences, bool hasNormals, UInt32 normalOffset, bool hasTangents,
                  UInt32 tangentOffset)
{
    using namespace SkinningDetail;
    // The kernels step by the packed vertex size and read the normal and tangent at fixed places.
    const bool packed = stride == PackedStride(hasNormals, hasTangents) && (!hasNormals || normalOffset == 12) &&
                        (!hasTangents || (hasNormals && tangentOffset == 24));
    // The kernel can also decline by answering false, and the portable variant then does the whole
    // range.
    if (packed && SkinMeshNEON(bonesPerVertex, hasNormals, hasTangents, matrices, source, stride, vertexCount,
                               influences, destination))
        return true;
    SkinVerticesPortable(bonesPerVertex, matrices, source, destination, stride, vertexCount, influences, hasNormals,
                         normalOffset, hasTangents, tangentOffset);
    return false;
}

void DeformSkinnedMesh(void* userData, UInt32)
{
    SkinJob* job = static_cast<SkinJob*>(userData);
    if (job->output.vertexData != nullptr)
        job->destination = static_cast<UInt8*>(job->output.vertexData);
    // The matrices may be read only after this wait, both for the bones and for the cloth matrix.
    if (!job->boneJobFence.IsEmpty())
        SyncFence(job->boneJobFence);

    if (job->destination != nullptr)
    {
        // The whole-buffer copies and the skinning step through the destination by the source's
        // stride, so both strides have to be equal.
        const size_t bytes = size_t(job->vertexCount) * job->sourceStride;
        const bool bones = job->boneCount > 0 && job->influences != nullptr;
        const bool shapes = job->shapeWeightCount > 0 && job->shapes != nullptr;
        UInt8* blended = nullptr;
        const UInt8* source = job->source;
        if (!bones && !shapes)
        {
            // Copies whole vertices first, so normals and tangents arrive unchanged and the cloth
            // loop only has to replace the positions.
            std::memcpy(job->destination, job->source, bytes);
            if (job->clothMatrix)
            {
                // Cloth without bones: positions by the rotation-and-scale matrix.
                const float* m = job->boneMatrices->GetPtr();
                for (UInt32 i = 0; i < job->vertexCount; ++i)
                {
                    UInt8* p = job->destination + size_t(i) * job->destinationStride;
                    const UInt8* q = job->source + size_t(i) * job->sourceStride;
                    using namespace SkinningDetail;
                    const float x = LoadFloat(q), y = LoadFloat(q + 4), z = LoadFloat(q + 8);
                    StoreFloat(p, (m[0] * x + m[4] * y) + m[8] * z);
                    StoreFloat(p + 4, (m[1] * x + m[5] * y) + m[9] * z);
                    StoreFloat(p + 8, (m[2] * x + m[6] * y) + m[10] * z);
                }
            }
        }
        else
        {
            if (shapes)
            {
                // The blended vertices need a buffer of their own because skinning reads them
                // while writing the destination, and the two must not overlap. An empty mesh still
                // asks for one byte.
                blended = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes > 0 ? bytes : 1, 16));
                job->shapes->Apply(job->source, job->vertexCount, job->sourceStride, job->normalOffset,
                                   job->tangentOffset, job->hasNormals, job->hasTangents, job->shapeWeights,
                                   job->shapeWeightCount, blended);
                source = blended;
                if (!bones)
                    std::memcpy(job->destination, blended, bytes);
            }
            if (bones)
            {
                SkinVertices(job->bonesPerVertex, job->boneMatrices->GetPtr(), source, job->destination,
                             job->sourceStride, job->vertexCount, job->influences, job->hasNormals, job->normalOffset,
                             job->hasTangents, job->tangentOffset);
            }
        }
        if (blended != nullptr)
            ORVEX_FREE(kMemTempAlloc, blended);
    }
    // Runs even when there was no destination, so the record is not leaked. A caller must not
    // touch the job afterwards unless it cleared freeAfterRun, which AllocateSkinJob sets.
    if (job->freeAfterRun)
        FreeSkinJob(job);
}
