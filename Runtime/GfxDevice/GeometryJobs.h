#pragma once
// Records of the device's geometry jobs: job-system workers fill mapped buffer ranges or
// dynamic-VBO chunks that the device maps before scheduling and unmaps when the caller
// synchronises on the job's fence.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Written by the device before the job runs. A pointer is null when the job has no data of that
// kind or the mapping failed. Sizes are bytes for mapped buffers, counts for chunks.
struct GeometryJobOutput
{
    void* vertexData;
    void* indexData;
    UInt32 vertexSize;
    UInt32 indexSize;
};

// Filled by the caller, one per job. The fence comes from the device's geometry-job fence pool;
// its low 24 bits select the job's slot.
struct GeometryJobRecord
{
    UInt32 fence;
    GeometryJobOutput* output;
    JobFence dependency;
    UInt32 vertexStride;
    UInt32 vertexCount;
    UInt32 indexCount;
    GfxBuffer* vertexBuffer;
    UInt32 vertexOffset;
    UInt32 vertexBytes;
    GfxBuffer* indexBuffer;
    UInt32 indexOffset;
    UInt32 indexBytes;
};

// A geometry job: a job-system job whose user data is its GeometryJobOutput.
typedef JobFunc GeometryJobFunc;

// One slot of the device's job table.
struct GeometryJobSlot
{
    GfxBuffer* mappedVertexBuffer = nullptr;
    GfxBuffer* mappedIndexBuffer = nullptr;
    UInt32 mappedVertexBytes = 0;
    UInt32 mappedIndexBytes = 0;
    JobFence fence;
    UInt32 chunkVertexCount = 0;
    UInt32 chunkIndexCount = 0;
};
