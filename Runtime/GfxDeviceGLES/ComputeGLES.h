#pragma once
// Compute on the OpenGL ES device: compute programs, compute buffers with their counters, and the
// values a compute program's uniforms are set from.

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

#include <utility>
#include <vector>

class DataBufferGLES;

// Barrier kinds, by their GL bit (GLTranslateGLES::MemoryBarrierBit).
enum MemoryBarrierKindGLES : int
{
    kBarrierVertexAttribArray = 0,
    kBarrierElementArray,
    kBarrierUniform,
    kBarrierTextureFetch,
    kBarrierShaderImageAccess,
    kBarrierCommand,
    kBarrierPixelBuffer,
    kBarrierTextureUpdate,
    kBarrierBufferUpdate,
    kBarrierFramebuffer,
    kBarrierTransformFeedback,
    kBarrierAtomicCounter,
    kBarrierShaderStorage,
    kBarrierKindCount
};

// The GL bit masks of the kinds the next operation may issue.
enum : GLbitfield
{
    kBarrierDrawSet = 0x3C2F,
    kBarrierIndirectDrawSet = 0x3C6F,
    kBarrierDispatchSet = 0x382C,
};

// Compute buffer flags.
enum
{
    kComputeBufferAppend = 1 << 1,
    kComputeBufferCounter = 1 << 2,
    kComputeBufferIndirectArguments = 1 << 8,
};

struct ComputeBufferGLES
{
    DataBufferGLES* data = nullptr;
    size_t count = 0;
    size_t stride = 0;
    UInt32 flags = 0;
    UInt64 writeGeneration = 0;
    DataBufferGLES* counter = nullptr;
    int counterBinding = -1;
    int counterOffset = 0;
    int slot = -1;
    UInt64 counterGeneration = 0;
};

// What a compute program handle points at: the GL program and its parameters as GL laid them out.
struct ComputeProgramGLES
{
    GLuint program = 0;
    GpuProgramParameters parameters;
};

// A uniform of a compute program: type 0 float, 1 int, other unsigned int.
struct ComputeUniformParamGLES
{
    int type;
    GLint location;
    int arraySize;
    int rows;
    int columns;
};

// --- What a compute kernel's parameters are, as GfxDevice::ResolveComputeProgramResources
// reports them (its constant-buffer, uniform and resource arguments point at these) -----------------

// A uniform: type 0 float, 1 int, 2 unsigned int; location, or offset inside a block.
struct ComputeUniformGLES
{
    int nameID;
    int type;
    int location;
    int arraySize;
    int rows;
    int columns;
};

struct ComputeConstantBufferGLES
{
    int nameID;
    int size;
    std::vector<ComputeUniformGLES> members;
};

// Entries of five words: {name, -1, binding point or unit, ...}; storage-buffer entries keep their
// binding point in the low 16 bits of the third word and their name in the second in update mode.
struct ComputeResourceEntryGLES
{
    int words[5];
};

struct ComputeKernelResourcesGLES
{
    enum Mode
    {
        kBuild = 0,
        kUpdate = 1
    };
    int mode = kBuild;
    std::vector<ComputeResourceEntryGLES> constantBufferBindings;
    std::vector<ComputeResourceEntryGLES> storageBuffers;
    std::vector<std::pair<int, int>> storageBufferKinds; // {kind, binding point}, one per storage buffer
    std::vector<ComputeResourceEntryGLES> textures;      // {name, -1, unit, sampler unit, sampler kind}
    std::vector<ComputeResourceEntryGLES> images;        // {name, -1, image unit}
};
