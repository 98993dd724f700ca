#pragma once
// Per-frame counters of a device: draws, batching, set-pass calls and render time, plus the
// screen figures the statistics report shows.

#include "Runtime/Core/Kernel/BaseTypes.h"

// Counters that GfxDevice::ResetFrameStats clears.
struct GfxDeviceFrameCounters
{
    // Filled by the back ends' draw paths and target switches.
    UInt32 renderTargetChanges;
    UInt32 vertexBufferUploads;
    UInt32 vertexBufferUploadBytes;
    UInt32 indexBufferUploads;
    UInt32 indexBufferUploadBytes;
    UInt32 batches; // draw calls of one mesh count one batch
    UInt32 drawCalls;
    UInt32 primitives;
    UInt32 primitivesSecond; // the same count, kept for the statistics report's second column
    UInt32 vertices;

    UInt32 dynamicBatches;
    UInt32 dynamicBatchedDrawCalls;
    UInt32 dynamicBatchedTriangles;
    UInt32 dynamicBatchedVertices;
    UInt32 staticBatches;
    UInt32 staticBatchedDrawCalls;
    UInt32 staticBatchedTriangles;
    UInt32 staticBatchedVertices;
    UInt32 setPassCalls;
    UInt32 skinnedMeshes;   // meshes skinned on the device
    UInt32 skinnedVertices; // and their vertices
    UInt64 dynamicBatchingTicks;
    UInt32 further[7]; // the last five are cleared by ResetPartial too
};

struct GfxDeviceResourceCounters
{
    UInt32 values[16];
};

class GfxDeviceStats
{
public:
    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;

    // Stores the size; each of the next four only when 0 or more; then screen bytes =
    // width x height x (front + max(samples, 1) x (back + depth)).
    virtual void SetScreenParams(int width, int height, int backBufferBPP, int frontBufferBPP, int depthBPP,
                                 int samples);
    virtual void ReservedNoOp() {}

    void ResetFrame();   // both counter groups
    void ResetPartial(); // the last five further counters and the render time
    void CopyCountersFrom(const GfxDeviceStats& other);

    GfxDeviceFrameCounters counters;
    int screenWidth;
    int screenHeight;
    int frontBufferBPP;
    int backBufferBPP;
    int depthBPP;
    int antiAliasingSamples;
    int screenBytes;
    GfxDeviceResourceCounters resources;
    double renderStartTime;
    float renderTime;
    float workerTime;
    bool timing;
};
