// The threaded client's buffers and render targets.
#include "Runtime/GfxDeviceThreaded/GfxDeviceClientDetail.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceThreaded/ThreadedDynamicVBO.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <algorithm>

// --- Buffers -------------------------------------------------------------------------------------

GfxBuffer* GfxDeviceClient::CreateBuffer(GfxBufferKind kind)
{
    ThreadedBuffer* buffer = ORVEX_NEW(ThreadedBuffer, kMemGfxThread)(kind);
    RegisterGfxBuffer(*this, buffer);
    if (m_Threaded && m_Serialize)
    {
        // The worker stores the real buffer in the client's; nothing waits for it. The buffer
        // outlives a list being recorded: its creation goes to the main stream.
        StreamRingBuffer* stream = m_Writer.GetStream();
        const bool recording = m_Writer.IsRecording();
        m_Writer.SetStream(&m_MainStream, false);
        m_Writer.ExpectReply(&buffer->real, false);
        if (kind == kGfxBufferIndex)
            m_Writer.CreateIndexBuffer();
        else
            m_Writer.CreateVertexBuffer();
        m_Writer.Submit();
        m_Writer.SetStream(stream, recording);
    }
    else if (m_RealDevice != nullptr)
        buffer->real = kind == kGfxBufferIndex ? m_RealDevice->CreateIndexBuffer() : m_RealDevice->CreateVertexBuffer();
    return buffer;
}

GfxBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    return CreateBuffer(kGfxBufferIndex);
}

GfxBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    return CreateBuffer(kGfxBufferVertex);
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int usageMode, int updateMode, size_t size, const void* data,
                                   UInt32 flags)
{
    if (ThreadedBuffer* proxy = dynamic_cast<ThreadedBuffer*>(buffer))
    {
        proxy->usageMode = usageMode;
        proxy->updateMode = updateMode;
        proxy->size = size;
    }
    GFX_CLIENT_PASS(UpdateBuffer, COPY)(buffer, usageMode, updateMode, size, data, flags);
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    ThreadedBuffer* proxy = dynamic_cast<ThreadedBuffer*>(buffer);
    if (proxy == nullptr || !m_Serialize)
        return GFX_CLIENT_PASS(BeginBufferWrite, SYNC)(buffer, offset, size);
    // Offset and size 0: the whole buffer.
    const size_t bytes = offset == 0 && size == 0 ? proxy->size : size;
    if (proxy->staging != nullptr || bytes == 0 || bytes > UInt32(-1) || offset > UInt32(-1))
        return nullptr;
    proxy->staging = ORVEX_MALLOC_ALIGNED(kMemGfxThread, bytes, 32);
    proxy->stagingOffset = UInt32(offset);
    proxy->stagingSize = UInt32(bytes);
    return proxy->staging;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    ThreadedBuffer* proxy = dynamic_cast<ThreadedBuffer*>(buffer);
    if (proxy == nullptr || proxy->staging == nullptr)
    {
        GFX_CLIENT_PASS(EndBufferWrite, ASYNC)(buffer, bytesWritten);
        return;
    }
    const UInt32 count = UInt32(std::min<size_t>(bytesWritten, proxy->stagingSize));
    if (count != 0)
    {
        if (m_Serialize)
            m_Writer.WriteStagedBufferWrite(proxy, proxy->stagingOffset, count, proxy->size, proxy->staging);
        else if (m_RealDevice != nullptr && proxy->real != nullptr)
        {
            // The calling thread took the real device since the write began.
            if (void* mapped = m_RealDevice->BeginBufferWrite(proxy->real, proxy->stagingOffset, count))
            {
                std::memcpy(mapped, proxy->staging, count);
                m_RealDevice->EndBufferWrite(proxy->real, count);
            }
        }
    }
    ORVEX_FREE(kMemGfxThread, proxy->staging);
    proxy->staging = nullptr;
    proxy->stagingOffset = 0;
    proxy->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    ThreadedBuffer* proxy = dynamic_cast<ThreadedBuffer*>(buffer);
    if (proxy == nullptr)
    {
        // A buffer of the real device's own.
        GFX_CLIENT_PASS(DeleteBuffer, ASYNC)(buffer);
        return;
    }
    UnregisterGfxBuffer(proxy);
    ORVEX_FREE(kMemGfxThread, proxy->staging);
    proxy->staging = nullptr;
    if (Records<kGfxDeviceOp_DeleteBuffer>())
    {
        // The worker deletes the real buffer and the client's; a list that did so could not play
        // again.
        if (m_RecordingDepth > 0)
            m_NotReplayable = true;
        m_Writer.DeleteBuffer(proxy);
        m_Writer.Submit();
        return;
    }
    if (m_RealDevice != nullptr && proxy->real != nullptr)
        m_RealDevice->DeleteBuffer(proxy->real);
    ORVEX_DELETE(proxy, kMemGfxThread);
}

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc* job, const GeometryJobRecord* records, int count)
{
    if (Records<kGfxDeviceOp_ScheduleGeometryJobs>())
    {
        // The worker takes the real buffers of the records' buffers.
        m_Writer.ScheduleGeometryJobs(job, records, count);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    dynamic_array<GeometryJobRecord> resolved(records, records + std::max(count, 0), kMemTempAlloc);
    for (GeometryJobRecord& record : resolved)
    {
        record.vertexBuffer = ResolveClientObject(record.vertexBuffer);
        record.indexBuffer = ResolveClientObject(record.indexBuffer);
    }
    m_RealDevice->ScheduleGeometryJobs(job, resolved.data(), count);
}

GpuSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* poseBuffer = ORVEX_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    if (Records<kGfxDeviceOp_CreateGPUSkinPoseBuffer>())
    {
        StreamRingBuffer* stream = m_Writer.GetStream();
        const bool recording = m_Writer.IsRecording();
        m_Writer.SetStream(&m_MainStream, false);
        m_Writer.ExpectReply(&poseBuffer->real, false);
        m_Writer.CreateGPUSkinPoseBuffer();
        m_Writer.Submit();
        m_Writer.SetStream(stream, recording);
    }
    else if (m_RealDevice != nullptr)
        poseBuffer->real = m_RealDevice->CreateGPUSkinPoseBuffer();
    return poseBuffer;
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount)
{
    if (ThreadedGPUSkinPoseBuffer* proxy = dynamic_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer))
        proxy->boneCount = boneCount;
    GFX_CLIENT_PASS(UpdateSkinPoseBuffer, COPY)(poseBuffer, boneMatrices, boneCount);
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer)
{
    ThreadedGPUSkinPoseBuffer* proxy = dynamic_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (proxy == nullptr || Records<kGfxDeviceOp_DeleteGPUSkinPoseBuffer>())
    {
        // The worker deletes the real pose buffer and the client's, once.
        if (m_RecordingDepth > 0 && proxy != nullptr && m_Serialize)
            m_NotReplayable = true;
        GFX_CLIENT_PASS(DeleteGPUSkinPoseBuffer, ASYNC)(poseBuffer);
        if (m_Threaded)
            m_Writer.Submit();
        return;
    }
    if (m_RealDevice != nullptr && proxy->real != nullptr)
        m_RealDevice->DeleteGPUSkinPoseBuffer(proxy->real);
    ORVEX_DELETE(proxy, kMemGfxThread);
}

void GfxDeviceClient::DestroySubProgram(ShaderSubProgram* subProgram)
{
    if (!(m_Threaded && m_Serialize) || subProgram == nullptr)
    {
        GFX_CLIENT_PASS(DestroySubProgram, ASYNC)(subProgram);
        return;
    }
    NoteRecorded<kGfxDeviceOp_DestroySubProgram>();
    // The caller frees the sub-program as soon as this returns; of what it owns, records written
    // before name only its parameters (its device program goes through DestroyGpuProgram, in
    // order): the worker frees them once it is past those records, and no one waits.
    m_Writer.WriteClientSubProgramDestruction(subProgram, subProgram->ReleaseParameters());
    m_Writer.Submit();
}

void GfxDeviceClient::WaitForWorker()
{
    if (m_Worker == nullptr || !m_Threaded)
        return;
    // The fence goes to the main stream also while a list is recorded: only that one plays now.
    StreamRingBuffer* stream = m_Writer.GetStream();
    const bool recording = m_Writer.IsRecording();
    m_Writer.SetStream(&m_MainStream, false);
    const UInt32 fence = InsertCPUFence();
    m_Writer.SetStream(stream, recording);
    WaitOnCPUFence(fence);
}

// Geometry-job fences come from the client's pool: one already synchronised is not passed on, and
// the worker (or the real device) is given the fence's slot, which its own pool never handed out.
void GfxDeviceClient::SyncGeometryJob(UInt32 fence)
{
    if (!m_GeometryJobFences.IsValid(fence))
        return;
    m_GeometryJobFences.Release(fence);
    const UInt32 slot = fence & VersionedIndexPool::kIndexMask;
    if (Records<kGfxDeviceOp_SyncGeometryJob>())
    {
        m_Writer.SyncGeometryJob(slot);
        // Callers free what the job read once the sync returns: the worker must be past it.
        WaitForWorker();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SyncGeometryJobSlot(slot);
}

void GfxDeviceClient::SyncAllGeometryJobs()
{
    m_GeometryJobFences.ReleaseAll();
    GFX_CLIENT_PASS(SyncAllGeometryJobs, ASYNC)();
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    ThreadedVertexDeclaration* declaration =
        static_cast<ThreadedVertexDeclaration*>(m_Declarations.GetVertexDeclaration(layout));
    if (declaration->requested)
        return declaration;
    declaration->requested = true;
    if (m_Threaded)
    {
        // The worker stores the real declaration in the client's; nothing waits for it. A list being
        // recorded does not hold the request: the declaration outlives the list.
        StreamRingBuffer* stream = m_Writer.GetStream();
        const bool recording = m_Writer.IsRecording();
        m_Writer.SetStream(&m_MainStream, false);
        m_Writer.ExpectReply(&declaration->real, false);
        m_Writer.GetVertexDeclaration(layout);
        m_Writer.Submit();
        m_Writer.SetStream(stream, recording);
    }
    else if (m_RealDevice != nullptr)
        declaration->real = m_RealDevice->GetVertexDeclaration(layout);
    return declaration;
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const VertexInputBindings* bindings)
{
    if (!Records<kGfxDeviceOp_DrawBuffers>() && m_RealDevice != nullptr)
    {
        // The real buffers of the streams' buffers.
        dynamic_array<VertexStreamSource> resolved(streams, streams + std::max(streamCount, 0), kMemTempAlloc);
        for (VertexStreamSource& stream : resolved)
            stream.buffer = ResolveClientObject(stream.buffer);
        m_RealDevice->DrawBuffers(ResolveClientObject(indexBuffer), resolved.data(), streamCount, ranges, rangeCount,
                                  ResolveClientObject(declaration), bindings);
        return;
    }
    GFX_CLIENT_PASS(DrawBuffers, COPY)(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, bindings);
    if (m_Threaded)
        m_Writer.Submit();
}

// --- Render targets --------------------------------------------------------------------------------

RenderSurfaceBase* GfxDeviceClient::ClientRecordOf(RenderSurfaceBase* surface)
{
    if (surface == nullptr || m_OwnSurfaces.count(surface) != 0)
        return surface;
    ClientRenderSurface*& adopted = m_AdoptedSurfaces[surface];
    if (adopted == nullptr)
    {
        // The real record is the one handed over (written once: the worker reads it).
        adopted = ORVEX_NEW_ALIGNED(ClientRenderSurface, kMemGfxDevice, 16)();
        adopted->self.object = adopted;
        adopted->real = surface;
    }
    // The caller's description as it is now.
    static_cast<RenderSurfaceBase&>(*adopted) = *surface;
    return adopted;
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& given)
{
    RenderTargetSetup setup = given;
    for (RenderSurfaceBase*& color : setup.color)
        color = ClientRecordOf(color);
    setup.depth = ClientRecordOf(setup.depth);
    const int count = std::max(0, std::min(setup.colorCount, int(kMaxSupportedRenderTargets)));
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveCount = count;
    RenderSurfaceBase* color = m_ActiveColor[0];
    if (color != nullptr && color->backBuffer == 0 && setup.depth != nullptr &&
        (setup.depth->width != color->width || setup.depth->height != color->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Serialize)
    {
        m_Writer.SetRenderTargets(setup);
        m_Writer.Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetRenderTargets(ResolveClientSetup(setup));
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int depth, int dimension, int format, UInt32 createFlags)
{
    return GfxDevice::CreateRenderColorSurface(texture, width, height, samples, depth, dimension, format, createFlags);
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int dimension, int depthFormat, UInt32 createFlags)
{
    return GfxDevice::CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat, createFlags);
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    GfxDevice::DestroyRenderSurface(surface);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    RenderSurfaceHandle handle;
    if (index >= 0 && index < kMaxSupportedRenderTargets)
        handle.object = m_ActiveColor[index];
    return handle;
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderDepthSurface()
{
    RenderSurfaceHandle handle;
    handle.object = m_ActiveDepth;
    return handle;
}

int GfxDeviceClient::GetActiveRenderTargetCount()
{
    return m_ActiveCount;
}

int GfxDeviceClient::GetCurrentTargetWidth()
{
    RenderSurfaceBase* color = m_ActiveColor[0] != nullptr ? m_ActiveColor[0] : m_BackBufferColorSurface;
    if (color == nullptr)
        return 0;
    // A description without a size (a back buffer the shell never described): the real record's,
    // read only while the worker does not own it.
    if (color->width == 0 && !m_Serialize && RealSurfaceOf(color) != nullptr)
        return RealSurfaceOf(color)->width;
    return color->width;
}

int GfxDeviceClient::GetCurrentTargetHeight()
{
    RenderSurfaceBase* color = m_ActiveColor[0] != nullptr ? m_ActiveColor[0] : m_BackBufferColorSurface;
    if (color == nullptr)
        return 0;
    if (color->height == 0 && !m_Serialize && RealSurfaceOf(color) != nullptr)
        return RealSurfaceOf(color)->height;
    return color->height;
}

RenderSurfaceHandle GfxDeviceClient::GetBackBufferColorSurface()
{
    return GfxDevice::GetBackBufferColorSurface();
}

RenderSurfaceHandle GfxDeviceClient::GetBackBufferDepthSurface()
{
    return GfxDevice::GetBackBufferDepthSurface();
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The shell hands over the real device's records: they are passed on as they are.
    if (m_Serialize)
    {
        // The descriptions are read before the worker takes the records over.
        SetBackBufferRecords(color, depth, nullptr, nullptr);
        m_Writer.SetBackBufferColorDepthSurface(color, depth);
        // The worker stores the real device's back-buffer records in the client's; nothing waits.
        m_Writer.ExpectReply(&AsClientSurface(m_BackBufferColorSurface)->real, false);
        m_Writer.GetBackBufferColorSurface();
        m_Writer.ExpectReply(&AsClientSurface(m_BackBufferDepthSurface)->real, false);
        m_Writer.GetBackBufferDepthSurface();
        m_Writer.Submit();
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->SetBackBufferColorDepthSurface(color, depth);
        SetBackBufferRecords(color, depth, m_RealDevice->GetBackBufferColorSurface().object,
                             m_RealDevice->GetBackBufferDepthSurface().object);
    }
}

void GfxDeviceClient::EnsureBackBufferRecords()
{
    if (m_BackBufferColorSurface == nullptr)
    {
        ClientRenderSurface* record = NewClientSurface(true);
        record->backBuffer = 1;
        m_BackBufferColorSurface = record;
    }
    if (m_BackBufferDepthSurface == nullptr)
    {
        ClientRenderSurface* record = NewClientSurface(false);
        record->backBuffer = 1;
        m_BackBufferDepthSurface = record;
    }
}

void GfxDeviceClient::SetBackBufferRecords(const RenderSurfaceBase* color, const RenderSurfaceBase* depth,
                                           RenderSurfaceBase* realColor, RenderSurfaceBase* realDepth)
{
    EnsureBackBufferRecords();
    ClientRenderSurface* colorRecord = AsClientSurface(m_BackBufferColorSurface);
    ClientRenderSurface* depthRecord = AsClientSurface(m_BackBufferDepthSurface);
    if (color != nullptr)
        static_cast<RenderSurfaceBase&>(*colorRecord) = *color;
    if (depth != nullptr)
        static_cast<RenderSurfaceBase&>(*depthRecord) = *depth;
    colorRecord->colorSurface = 1;
    colorRecord->backBuffer = 1;
    depthRecord->colorSurface = 0;
    depthRecord->backBuffer = 1;
    if (realColor != nullptr)
        colorRecord->real = realColor;
    if (realDepth != nullptr)
        depthRecord->real = realDepth;
}

ClientRenderSurface* GfxDeviceClient::NewClientSurface(bool color)
{
    ClientRenderSurface* surface = ORVEX_NEW_ALIGNED(ClientRenderSurface, kMemGfxDevice, 16)();
    surface->samples = 1;
    surface->dim = kTexDim2D;
    surface->colorSurface = color ? 1 : 0;
    surface->self.object = surface;
    m_OwnSurfaces.insert(surface);
    return surface;
}

size_t GfxDeviceClient::RenderSurfaceStructSize(bool color)
{
    (void)color;
    return sizeof(ClientRenderSurface);
}

template<typename Write>
void GfxDeviceClient::WriteToMainStream(Write write)
{
    // Surfaces outlive a list being recorded: what makes and frees them goes to the main stream.
    StreamRingBuffer* stream = m_Writer.GetStream();
    const bool recording = m_Writer.IsRecording();
    m_Writer.SetStream(&m_MainStream, false);
    write();
    m_Writer.Submit();
    m_Writer.SetStream(stream, recording);
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color)
{
    ClientRenderSurface* surface = NewClientSurface(color);
    if (m_Threaded && m_Serialize)
    {
        // The worker stores the real record in the client's; nothing waits for it.
        WriteToMainStream([&] {
            m_Writer.ExpectReply(&surface->real, false);
            m_Writer.AllocRenderSurface(color);
        });
    }
    else if (m_RealDevice != nullptr)
        surface->real = m_RealDevice->AllocRenderSurface(color);
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    ClientRenderSurface* record = AsClientSurface(surface);
    if (record == m_BackBufferColorSurface || record == m_BackBufferDepthSurface)
        return;
    for (RenderSurfaceBase*& active : m_ActiveColor)
    {
        if (active == surface)
            active = nullptr;
    }
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    m_OwnSurfaces.erase(surface);
    if (m_Threaded && m_Serialize)
    {
        // The worker deallocates the real record and frees the client's after every record
        // written before that names it: in a list being recorded, which then plays only once.
        if (m_RecordingDepth > 0)
        {
            m_NotReplayable = true;
            m_Writer.DeallocRenderSurface(surface);
            return;
        }
        WriteToMainStream([&] { m_Writer.DeallocRenderSurface(surface); });
        return;
    }
    if (m_RealDevice != nullptr && record->real != nullptr)
        m_RealDevice->DeallocRenderSurface(record->real);
    ORVEX_DELETE(record, kMemGfxDevice);
}

bool GfxDeviceClient::CreateSurfacePlatform(RenderSurfaceBase* surface, int format, bool color)
{
    if (surface == nullptr)
        return false;
    ClientRenderSurface* record = AsClientSurface(surface);
    record->format = format;
    if (m_Threaded && m_Serialize)
    {
        // Answered at once: a failure shows later in the real description only.
        WriteToMainStream([&] {
            m_Writer.WriteClientSurfaceCreation(
                color ? kGfxCmd_CreateColorSurfacePlatform : kGfxCmd_CreateDepthSurfacePlatform, surface, format);
        });
        return true;
    }
    if (m_RealDevice == nullptr || record->real == nullptr)
        return false;
    std::memcpy(static_cast<void*>(record->real), static_cast<const RenderSurfaceBase*>(record),
                sizeof(RenderSurfaceBase));
    return color ? m_RealDevice->CreateColorSurfacePlatform(record->real, format)
                 : m_RealDevice->CreateDepthSurfacePlatform(record->real, format);
}

bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    return CreateSurfacePlatform(surface, format, true);
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    return CreateSurfacePlatform(surface, depthFormat, false);
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // Everything of the client's record but the real record and the handle naming it.
    ClientRenderSurface* to = AsClientSurface(destination);
    RenderSurfaceBase* real = to->real;
    *to = *AsClientSurface(source);
    to->real = real;
    to->self.object = to;
    if (m_Serialize)
        m_Writer.CopyRenderSurfaceDesc(destination, source);
    else if (m_RealDevice != nullptr && real != nullptr && RealSurfaceOf(source) != nullptr)
        m_RealDevice->CopyRenderSurfaceDesc(real, RealSurfaceOf(source));
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (!surface.IsValid())
        return;
    ClientRenderSurface* record = AsClientSurface(surface.object);
    record->contentFlag = 0;
    if (m_Serialize)
        m_Writer.DiscardContents(record->self); // no answer: the record names the client's handle
    else if (m_RealDevice != nullptr && record->real != nullptr)
    {
        RenderSurfaceHandle real{record->real};
        m_RealDevice->DiscardContents(real);
    }
}

void GfxDeviceClient::ResetSurfaceContentFlag(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        AsClientSurface(surface)->contentFlag = 0;
}

bool GfxDeviceClient::IsRenderTextureSizeSupported(int width, int height)
{
    return m_RealDevice != nullptr && m_RealDevice->IsRenderTextureSizeSupported(width, height);
}

TextureID GfxDeviceClient::CreateTextureID()
{
    return GfxDevice::CreateTextureID();
}

void GfxDeviceClient::FreeTextureID(TextureID texture)
{
    GfxDevice::FreeTextureID(texture);
}
