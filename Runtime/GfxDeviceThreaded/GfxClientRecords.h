#pragma once
// The state objects the threaded device's client hands its callers in place of the real device's:
// each keeps the description it was made for and, once the worker (or the client, while it calls
// the real device itself) has made it, the real device's object. Records that name them are
// resolved to the real objects when they are performed, never when they are written.

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ClientDeviceBlendState : DeviceBlendState
{
    DeviceBlendState* real = nullptr;
};
struct ClientDeviceDepthState : DeviceDepthState
{
    DeviceDepthState* real = nullptr;
};
struct ClientDeviceStencilState : DeviceStencilState
{
    DeviceStencilState* real = nullptr;
};
struct ClientDeviceRasterState : DeviceRasterState
{
    DeviceRasterState* real = nullptr;
};

// The declaration the client hands out for a channel layout at once; the worker stores the real
// device's declaration in it when it performs the request. Requested: the request was written (or
// answered by the real device), so that a layout is asked for once.
class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    VertexDeclaration* real = nullptr;
    bool requested = false;
};

// The client's declarations, one per distinct layout, kept until the client goes.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout&) override
    {
        return ORVEX_NEW(ThreadedVertexDeclaration, kMemGfxThread)();
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        ORVEX_DELETE(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
    }
};

// The buffer the client hands out at once for an index or vertex buffer; the worker stores the real
// device's buffer in it when it performs the creation, and deletes both when it performs the
// deletion. Usage, update mode and size are the last the client was given.
class ThreadedBuffer : public GfxBuffer
{
public:
    explicit ThreadedBuffer(GfxBufferKind kind) : GfxBuffer(kind) {}

    GfxBuffer* real = nullptr;
    int usageMode = 0;
    int updateMode = 0;
    size_t size = 0;
    // A write begun while the client records: the caller fills the staging block, and ending the
    // write copies it into the stream.
    void* staging = nullptr;
    UInt32 stagingOffset = 0;
    UInt32 stagingSize = 0;
};

// The pose buffer the client hands out at once for skinning on the GPU; the worker stores the real
// one in it, and deletes both when it performs the deletion. The bone count is the last update's.
struct ThreadedGPUSkinPoseBuffer : GpuSkinPoseBuffer
{
    int GetBoneCount() const override { return boneCount; }

    int boneCount = 0;
    GpuSkinPoseBuffer* real = nullptr;
};

// The render-surface record the client hands out at once: the description as the client set it
// (sizes, samples, flags and kind are answered from here without the worker), the real device's
// record, which the worker stores when it performs the allocation, and the content flag of the
// client's frame statistics. The worker frees it when it performs the deallocation. Behind the
// client every surface of the client's operations is one of these, the two back-buffer records
// included (their real records are the real device's back-buffer records).
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real = nullptr;
    UInt32 reserved = 0;
    UInt32 contentFlag = 0;
    // The colour or depth format of the last creation (-1 before one).
    int format = -1;
    // A handle naming this record, for records that take a handle by reference (the record
    // lives until the worker deallocates it, after every record naming it).
    RenderSurfaceHandle self;
};

inline ClientRenderSurface* AsClientSurface(const RenderSurfaceBase* surface)
{
    return static_cast<ClientRenderSurface*>(const_cast<RenderSurfaceBase*>(surface));
}
inline RenderSurfaceBase* RealSurfaceOf(const RenderSurfaceBase* surface)
{
    return surface != nullptr ? AsClientSurface(surface)->real : nullptr;
}

// A render-target setup naming the real records of the client's surfaces.
inline RenderTargetSetup ResolveClientSetup(const RenderTargetSetup& setup)
{
    RenderTargetSetup resolved = setup;
    for (RenderSurfaceBase*& color : resolved.color)
        color = RealSurfaceOf(color);
    resolved.depth = RealSurfaceOf(resolved.depth);
    return resolved;
}

// The real object behind a client object; every other value is itself.
template<typename T>
inline T&& ResolveClientObject(T&& value)
{
    return static_cast<T&&>(value);
}
inline const DeviceBlendState* ResolveClientObject(const DeviceBlendState* state)
{
    return state != nullptr ? static_cast<const ClientDeviceBlendState*>(state)->real : nullptr;
}
inline const DeviceDepthState* ResolveClientObject(const DeviceDepthState* state)
{
    return state != nullptr ? static_cast<const ClientDeviceDepthState*>(state)->real : nullptr;
}
inline const DeviceStencilState* ResolveClientObject(const DeviceStencilState* state)
{
    return state != nullptr ? static_cast<const ClientDeviceStencilState*>(state)->real : nullptr;
}
inline const DeviceRasterState* ResolveClientObject(const DeviceRasterState* state)
{
    return state != nullptr ? static_cast<const ClientDeviceRasterState*>(state)->real : nullptr;
}
// A declaration of the client stands for the real one; one the caller took from the real device
// itself (a mesh format bound to the real device) is passed on as it is.
inline VertexDeclaration* ResolveClientObject(VertexDeclaration* declaration)
{
    if (ThreadedVertexDeclaration* proxy = dynamic_cast<ThreadedVertexDeclaration*>(declaration))
        return proxy->real;
    return declaration;
}
inline GfxBuffer* ResolveClientObject(GfxBuffer* buffer)
{
    if (ThreadedBuffer* proxy = dynamic_cast<ThreadedBuffer*>(buffer))
        return proxy->real;
    return buffer;
}
inline GpuSkinPoseBuffer* ResolveClientObject(GpuSkinPoseBuffer* poseBuffer)
{
    if (ThreadedGPUSkinPoseBuffer* proxy = dynamic_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer))
        return proxy->real;
    return poseBuffer;
}
inline RenderSurfaceBase* ResolveClientObject(RenderSurfaceBase* surface)
{
    return RealSurfaceOf(surface);
}
inline RenderSurfaceHandle ResolveClientObject(RenderSurfaceHandle surface)
{
    return RenderSurfaceHandle{RealSurfaceOf(surface.object)};
}
