#pragma once
// The skinning job: one record per skinned renderer and frame that deforms stream 0 of a mesh
// (position, normal, tangent) into a destination: blend shapes first, then the weighted bone
// matrices of every vertex.
//
//   SkinJob* job = AllocateSkinJob(boneCount, shapeWeightCount);   // record, matrices and weights
//   ... fill it ...
//   DeformSkinnedMesh(job, 0);                                     // frees it when freeAfterRun
//
// A job runs on a worker or inside the device's geometry-job system, which hands it the mapped
// destination through `output` (the record's first member, so the job's user data is the record).

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GeometryJobs.h"

class BlendShapeData;
class GfxBuffer;
class SharedMeshData;

struct SkinJob
{
    // Filled by the geometry-job system; its vertexData (the mapped destination) overrides
    // `destination` when set.
    GeometryJobOutput output;

    int bonesPerVertex; // 1, 2 or 4
    const void* influences;
    int boneCount;

    const UInt8* source;
    UInt8* destination;
    UInt32 sourceStride;
    UInt32 destinationStride;
    UInt32 normalOffset;
    UInt32 tangentOffset;
    bool hasNormals;
    bool hasTangents;
    UInt32 vertexCount;

    Matrix4x4f* boneMatrices; // boneCount matrices, in the same allocation
    float* shapeWeights;      // in the same allocation
    UInt32 shapeWeightCount;
    const BlendShapeData* shapes;
    // Cloth without bones: the first matrix (the renderer's rotation and scale) moves the positions.
    bool clothMatrix;

    JobFence boneJobFence;
    bool freeAfterRun;
    bool deviceSkinning;
    GfxBuffer* deviceInfluenceBuffer;
    SharedMeshData* sharedData; // a reference held until the record is freed
};

// One 64-byte-aligned block under kMemTempJobAlloc: the record, room for the bone matrices, then
// room for the shape weights (room for one matrix when there are neither).
SkinJob* AllocateSkinJob(int boneCount, int shapeWeightCount);
// Waits for the bone-matrix job, releases the mesh data and frees the block.
void FreeSkinJob(SkinJob* job);
// The job body; userData is the SkinJob.
void DeformSkinnedMesh(void* userData, UInt32 index);

// The portable variants, one for every bones-per-vertex and layout (position; position and normal;
// position, normal and tangent at any offsets of a stride): the same result as the vector kernels.
// Source and destination must not overlap.
void SkinVerticesPortable(int bonesPerVertex, const float* matrices, const UInt8* source, UInt8* destination,
                          UInt32 stride, UInt32 vertexCount, const void* influences, bool hasNormals,
                          UInt32 normalOffset, bool hasTangents, UInt32 tangentOffset);
// Skins with the vector kernel of the layout when the vertices are packed as the kernels expect
// (position at 0, normal at 12, tangent at 24 and nothing else in the stride), else with the
// portable variant. Answers whether the vector kernel ran.
bool SkinVertices(int bonesPerVertex, const float* matrices, const UInt8* source, UInt8* destination, UInt32 stride,
                  UInt32 vertexCount, const void* influences, bool hasNormals, UInt32 normalOffset, bool hasTangents,
                  UInt32 tangentOffset);
