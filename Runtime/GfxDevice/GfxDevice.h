#pragma once
// The one interface through which drawing code reaches the GPU. Callers get the current device
// with GetGfxDevice (GfxDeviceSetup.h) and call its operations; they never talk to the graphics
// API themselves. The operations are listed once, in slot order, in GfxDeviceOperations.def.
//
// Optional operations have base bodies that do nothing and answer null, 0 or false; callers treat
// those answers as "unsupported" and skip the feature. The base class also keeps the state every
// back end shares: the built-in shader values, statistics, immediate-mode stream, dynamic batching,
// geometry jobs and the buffer lists.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Memory/VersionedIndexPool.h"
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"

#include <cstdint>

class DynamicVBO;
class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
class ImmediateGeometry;
class RasterView;
class ShaderPropertySheet;
class ShaderSubProgram;
struct AsyncUploadRequest;
struct DynamicBatchSource;
struct GpuProgramOutput;
// A device's bone matrices of one skinned renderer for skinning on the GPU.
struct GpuSkinPoseBuffer
{
    virtual int GetBoneCount() const = 0;
    virtual ~GpuSkinPoseBuffer() = default;
};
struct ShaderPassPrograms;

// Reference-counted argument of an asynchronous render command (shadow maps, depth and
// replacement passes derive from it).
class GfxDeviceAsyncCommandArg : public ThreadSharedObject
{};

typedef void GfxAsyncCommandFunc(GfxDeviceAsyncCommandArg* arg);
typedef void GfxPluginRenderEventFunc(int eventID);

// The operation numbers, in slot order after the two destructors.
enum GfxDeviceOp
{
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) kGfxDeviceOp_##Name,
#include "Runtime/GfxDevice/GfxDeviceOperations.def"
    kGfxDeviceOpCount
};
static_assert(kGfxDeviceOpCount == 197, "the device has 199 virtual slots: two destructors and 197 operations");

// The record of an open dynamic batch.
struct DynamicBatchingState
{
    UInt64 startTicks;
    VertexInputBindings bindings;
    UInt32 channelMask;
    UInt32 stride;
    VertexDeclaration* declaration;
    UInt32 expectedVertexCount;
    UInt32 indexCapacity;
    UInt32 verticesWritten;
    UInt32 indicesWritten;
    UInt32 meshesBatched;
    GfxPrimitiveType topology;
    DynamicVBOChunkHandle chunk;
    UInt8* vertexCursor;
    UInt16* indexCursor;
    bool open;
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

#define GFX_DEVICE_DECLARE_BASE(Return, Name, Params) virtual Return Name Params;
#define GFX_DEVICE_DECLARE_PURE(Return, Name, Params) virtual Return Name Params = 0;
#define GFX_DEVICE_DECLARE_PURE_NULL(Return, Name, Params) virtual Return Name Params = 0;
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) GFX_DEVICE_DECLARE_##Kind(Return, Name, Params)
#include "Runtime/GfxDevice/GfxDeviceOperations.def"
#undef GFX_DEVICE_DECLARE_BASE
#undef GFX_DEVICE_DECLARE_PURE
#undef GFX_DEVICE_DECLARE_PURE_NULL

    // --- Non-virtual helpers -------------------------------------------------------------------
    // The cached dynamic VBO, created with CreateDynamicVBO on first use.
    DynamicVBO& GetDynamicVBO();
    // Deletes the cached dynamic VBO (back-end destructors, context-loss recovery).
    void ReleaseDynamicVBO();
    // Destroys the immediate-mode stream and both default vertex streams (back-end destructors).
    void ReleaseDeviceGeometry();

    GfxDeviceRenderer GetRenderer() const
    {
        return m_Renderer;
    }
    // Unique per device object of the process: caches of device objects kept outside the device
    // (vertex declarations of vertex formats) know by it whether they came from this device.
    UInt32 GetSerialNumber() const
    {
        return m_SerialNumber;
    }
    bool IsThreadable() const
    {
        return m_IsThreadable;
    }
    bool IsRecording() const
    {
        return m_IsRecording;
    }
    bool IsInsideFrame() const
    {
        return m_InsideFrame;
    }
    bool GetInvertProjectionMatrix() const
    {
        return m_InvertProjectionMatrix;
    }
    bool GetInvertCulling() const
    {
        return m_InvertCulling;
    }
    int GetForceCullMode() const
    {
        return m_ForceCullMode;
    }
    int GetStencilRef() const
    {
        return m_StencilRef;
    }
    float GetGlobalDepthBias() const
    {
        return m_GlobalDepthBias;
    }
    float GetGlobalSlopeDepthBias() const
    {
        return m_GlobalSlopeDepthBias;
    }
    int GetActiveDisplayIndex() const
    {
        return m_ActiveDisplay;
    }

    BuiltinShaderParamValues& GetBuiltinParamValues()
    {
        return m_BuiltinParamValues;
    }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const
    {
        return m_BuiltinParamValues;
    }
    // The view frustum's planes (left, right, bottom, top, near, far, facing inwards) of the device's
    // projection and view, as the rendering code last stored them; all zero until it does.
    const Plane* GetFrustumPlanes() const
    {
        return m_FrustumPlanes;
    }
    void SetFrustumPlanes(const Plane planes[6]);
    GfxDeviceStats& GetFrameStats()
    {
        return m_Stats;
    }
    const GfxDeviceStats& GetFrameStats() const
    {
        return m_Stats;
    }
    const GfxDeviceStats& GetSavedStats() const
    {
        return m_SavedStats;
    }

    // The per-draw matrix bindings of the program bound to a stage (the device's empty bindings
    // while none is).
    const BuiltinMatrixParamBinding* GetBuiltinMatrixBindings(ShaderType stage) const
    {
        return m_StageMatrixBindings[stage];
    }
    void SetBuiltinMatrixBindings(ShaderType stage, const BuiltinMatrixParamBinding* bindings);

    // The lists every created buffer is linked into, by kind (RegisterGfxBuffer).
    List<GfxBuffer>& GetBufferList(GfxBufferKind kind)
    {
        return m_BufferLists[kind];
    }
    GfxBuffer*& DefaultVertexStreamBuffer(int stream)
    {
        return m_DefaultVertexStreams[stream];
    }
    UInt32& DefaultVertexStreamCount(int stream)
    {
        return m_DefaultVertexStreamCounts[stream];
    }
    ImmediateGeometry* GetImmediateGeometry() const
    {
        return m_Immediate;
    }
    const DynamicBatchingState& GetDynamicBatchingState() const
    {
        return m_Batching;
    }

    // The bytes render textures hold on the device, as they count themselves in and out.
    SInt64 GetRenderTextureBytes() const
    {
        return m_RenderTextureBytes;
    }
    void AddRenderTextureBytes(SInt64 bytes)
    {
        m_RenderTextureBytes += bytes;
    }
    // Copies of the screen into render textures so far.
    UInt32 GetGrabCount() const
    {
        return m_GrabCount;
    }
    void CountGrab()
    {
        ++m_GrabCount;
    }

    // Fences handed out to geometry jobs: callers allocate one versioned index per job.
    VersionedIndexPool m_GeometryJobFences;
    // Waits for the geometry job of the slot (a fence's index) and finishes its writes, whichever
    // pool handed the fence out: the threaded device's worker syncs the jobs its client's fences name.
    void SyncGeometryJobSlot(UInt32 slotIndex);

protected:
    // Resets the base state (statistics, biases, flags, cull mode, bindings): the constructor's
    // last step, and what a back end calls when it starts afresh.
    void ResetBaseState();

    BuiltinShaderParamValues m_BuiltinParamValues;
    Plane m_FrustumPlanes[6];
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame;
    bool m_IsRecording;
    bool m_IsThreadable;
    int m_ActiveDisplay;
    GfxBuffer* m_DefaultVertexStreams[2];
    UInt32 m_DefaultVertexStreamCounts[2]; // vertices the default streams hold
    const BuiltinMatrixParamBinding* m_StageMatrixBindings[kShaderTypeCount];
    BuiltinMatrixParamBinding m_EmptyMatrixBindings[kShaderMatPerDrawCount];
    float m_GlobalDepthBias;
    float m_GlobalSlopeDepthBias;
    int m_StencilRef;
    bool m_InvertProjectionMatrix;
    bool m_InvertCulling;
    int m_ForceCullMode;
    GfxDeviceRenderer m_Renderer;
    int m_DeviceSetting6;
    int m_BackendConstant;
    RenderSurfaceBase* m_BackBufferColorSurface;
    RenderSurfaceBase* m_BackBufferDepthSurface;
    ImmediateGeometry* m_Immediate;
    dynamic_array<GeometryJobSlot> m_GeometryJobs;
    DynamicVBOChunkHandle m_GeometryJobChunk;
    dynamic_array<UInt32> m_SecondFenceList;
    DynamicVBO* m_DynamicVBO;
    List<GfxBuffer> m_BufferLists[2];
    DynamicBatchingState m_Batching;
    UInt32 m_SerialNumber;
    SInt64 m_RenderTextureBytes = 0;
    UInt32 m_GrabCount = 0;
};

// A device whose programs the shader system binds through SetShadersThreadable (the OpenGL ES,
// Metal and null devices).
class GfxThreadableDevice : public GfxDevice
{
public:
    GfxThreadableDevice() { m_IsThreadable = true; }

    // Programs of a threadable device are bound through SetShadersThreadable only.
    void SetShadersMainThread(const ShaderPassPrograms& programs, const ShaderPropertySheet& properties,
                              const GpuProgramParameters* const* parameters) override;

    virtual void OnDeviceCreated(bool callingFromWorkerThread) {}
    virtual void SetShadersThreadable(const ShaderPassPrograms& programs, const GpuProgramParameters* const* parameters,
                                      const ShaderPropertySheet& properties) = 0;
};

// The next texture ID of the counter the base device hands out; texture objects made before any
// device exists (headless runs, tools) take theirs here, so IDs never repeat.
TextureID CreateTextureIDWithoutDevice();

// The matrix a device uses for the API: with OpenGL texture coordinates unchanged; otherwise Y is
// flipped when asked (elements 1, 5, 9, 13 negated) and depth is remapped from [-1, 1] to [0, 1].
void CalculateDeviceProjection(Matrix4x4f& matrix, bool usesOpenGLTextureCoords, bool invertY);
