/*
 * Implements what all device back ends share: a default body for each optional operation, and the
 * state that drawing code reads back through the base class. Most defaults do nothing or give a
 * neutral answer, while the working ones forward to another virtual operation, so a back end that
 * overrides the target also changes the forwarding call. Set-up happens in the constructor and
 * ResetBaseState. Teardown has two stages: a back end's destructor releases GPU objects while its
 * own operations can still be called, then the base destructor syncs jobs and frees what remains.
 * Texture, compute buffer and device numbers come from process-wide atomic counters.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateGeometry.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace GfxDeviceDetail
{
// Ids are never reused; any thread may ask for one.
std::atomic<SInt32> s_TextureIDCounter{0};
// Counted apart from textures, so a compute buffer and a texture can carry the same number; an ID
// means something only together with its kind.
std::atomic<UInt32> s_ComputeBufferIDCounter{0};
std::atomic<UInt32> s_DeviceSerialCounter{0};
}

GfxDevice::GfxDevice()
    : m_GeometryJobFences(kMemDynamicArray), m_GeometryJobs(kMemGfxDevice), m_SecondFenceList(kMemDynamicArray)
{
    // fetch_add returns the old value, so the first device gets 1 and 0 can stand for "no device"
    // in a cache that compares serial numbers.
    m_SerialNumber = GfxDeviceDetail::s_DeviceSerialCounter.fetch_add(1) + 1;
    m_BuiltinParamValues.SetDefaults();
    m_Batching = DynamicBatchingState();
    m_Renderer = kGfxRendererNull;
    m_DeviceSetting6 = 0;
    m_BackendConstant = 0;
    m_BackBufferColorSurface = nullptr;
    m_BackBufferDepthSurface = nullptr;
    ResetBaseState();
    // Left null because CreateDynamicVBO is an operation of the back end, whose part of the object
    // does not exist yet; GetDynamicVBO makes the object on first use.
    m_DynamicVBO = nullptr;
    m_DefaultVertexStreams[0] = m_DefaultVertexStreams[1] = nullptr;
    m_DefaultVertexStreamCounts[0] = m_DefaultVertexStreamCounts[1] = 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The stream receives a device that is still under construction. A virtual call made through
    // it at this point would not reach the back end's override.
    m_Immediate = ORVEX_NEW(ImmediateGeometry, kMemGfxDevice)(*this, caps.immediateUsesDynamicVBO,
                                                              caps.alternateVertexInputNumbering);
}

GfxDevice::~GfxDevice()
{
    // Jobs must finish first: they may still be writing into mapped buffers or into chunks of the
    // dynamic VBO, which the next line deletes.
    SyncAllGeometryJobs();
    ReleaseDynamicVBO();
    // Back ends release their geometry while their buffer operations still exist; whatever is
    // left goes without the device's help.
    ORVEX_DELETE(m_Immediate, kMemGfxDevice);
    m_Immediate = nullptr;
    for (List<GfxBuffer>& list : m_BufferLists)
        list.Clear();
}

// Leaves alone whatever owns memory or GPU objects: the dynamic VBO, the immediate stream, the
// default vertex streams, the buffer lists and the back-buffer descriptors. A back end can
// therefore call it on a live device without leaking them.
void GfxDevice::ResetBaseState()
{
    m_Stats.ResetFrame();
    m_SavedStats.ResetFrame();
    m_GlobalDepthBias = 0.0F;
    m_GlobalSlopeDepthBias = 0.0F;
    m_ActiveDisplay = -1;
    m_InsideFrame = false;
    m_IsRecording = false;
    m_InvertProjectionMatrix = false;
    m_InvertCulling = false;
    m_ForceCullMode = -1;
    m_StencilRef = 0;
    for (Plane& plane : m_FrustumPlanes)
        plane = Plane(0.0F, 0.0F, 0.0F, 0.0F);
    for (BuiltinMatrixParamBinding& binding : m_EmptyMatrixBindings)
        binding = BuiltinMatrixParamBinding();
    // Each stage points at the shared empty array rather than at null, so code that walks a
    // stage's bindings needs no null check before a program is bound.
    for (const BuiltinMatrixParamBinding*& bindings : m_StageMatrixBindings)
        bindings = m_EmptyMatrixBindings;
}

void GfxDevice::SetFrustumPlanes(const Plane planes[6])
{
    for (int i = 0; i < 6; ++i)
        m_FrustumPlanes[i] = planes[i];
}

// Stores the pointer, not a copy, so the array has to outlive its use by the stage. Null selects
// the empty bindings, which is how a stage is unbound while GetBuiltinMatrixBindings keeps
// returning a usable array.
void GfxDevice::SetBuiltinMatrixBindings(ShaderType stage, const BuiltinMatrixParamBinding* bindings)
{
    m_StageMatrixBindings[stage] = bindings != nullptr ? bindings : m_EmptyMatrixBindings;
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return *m_DynamicVBO;
}

// The pointer is cleared so that the device stays usable: the next GetDynamicVBO creates a new
// object, as recovery from a lost context needs. References obtained earlier from GetDynamicVBO
// dangle after this call.
void GfxDevice::ReleaseDynamicVBO()
{
    ORVEX_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
}

// Has to run from the back end's destructor, not from the base one: by then DeleteBuffer would
// resolve to the empty base body and the buffers would not be released.
void GfxDevice::ReleaseDeviceGeometry()
{
    if (m_Immediate != nullptr)
    {
        m_Immediate->ReleaseBuffers();
        ORVEX_DELETE(m_Immediate, kMemGfxDevice);
        // The base destructor deletes m_Immediate as well, so null here prevents a second delete;
        // InvalidateState also tests for it.
        m_Immediate = nullptr;
    }
    for (int i = 0; i < 2; ++i)
    {
        if (m_DefaultVertexStreams[i] != nullptr)
            DeleteBuffer(m_DefaultVertexStreams[i]);
        // Pointer and count are cleared together, so a stream never claims vertices that its
        // buffer no longer holds.
        m_DefaultVertexStreams[i] = nullptr;
        m_DefaultVertexStreamCounts[i] = 0;
    }
}

// --- Lifetime, state reset and plug-in brackets --------------------------------------------------

void GfxDevice::InvalidateState()
{
    // Only the culling overrides and the current immediate vertex are dropped here. Stencil
    // reference, depth biases and the projection flip keep their values, so a caller that needs
    // those reset must set them itself.
    m_InvertCulling = false;
    m_ForceCullMode = -1;
    if (m_Immediate != nullptr)
        m_Immediate->ResetCurrentVertex();
}

void GfxDevice::BeforePluginRender()
{
    // Called virtually, so a back end that overrides InvalidateState to forget its cached API
    // state gets that on both sides of plug-in code without overriding the two brackets.
    InvalidateState();
}

void GfxDevice::AfterPluginRender()
{
    InvalidateState();
}

int GfxDevice::GetApiLevel()
{
    return 0;
}

void GfxDevice::SetDeviceSetting6(int value)
{
    m_DeviceSetting6 = value;
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The negations below are a toggle, not an assignment. Without this early return, a second
    // call with the same value would turn the matrix back while the flag still said it was
    // inverted.
    if (m_InvertProjectionMatrix == enable)
        return;
    m_InvertProjectionMatrix = enable;
    // Shaders read the flip from this component, so it must change together with the matrix: -1
    // while inverted, 1 otherwise.
    m_BuiltinParamValues.GetVector(kShaderVecProjectionParams).x = enable ? -1.0F : 1.0F;
    float* projection = m_BuiltinParamValues.GetMatrix(kShaderMatProj);
    projection[5] = -projection[5];
    projection[13] = -projection[13];
}

void GfxDevice::BlendBarrier() {}

void GfxDevice::SetStencilRef(int stencilRef)
{
    m_StencilRef = stencilRef;
}

// --- Matrices ------------------------------------------------------------------------------------

void GfxDevice::SetWorldMatrixAndType(const float matrix[16], int transformType)
{
    SetWorldMatrix(matrix);
    // Bit 2 of the type marks a transform that mirrors geometry and so reverses its winding. Type
    // 5 (binary 101) turns negative-scale culling on, type 3 (binary 011) turns it off; the other
    // bits are not looked at here.
    SetNegativeScaleCulling((transformType & 4) != 0);
}

void CalculateDeviceProjection(Matrix4x4f& matrix, bool usesOpenGLTextureCoords, bool invertY)
{
    // Returns before the flip as well, so invertY has no effect with OpenGL texture coordinates.
    if (usesOpenGLTextureCoords)
        return;
    if (invertY)
    {
        // Elements 1, 5, 9 and 13 are the Y row of a column-major matrix. Negating the whole row
        // negates clip-space Y for any input, off-centre projections included.
        matrix[1] = -matrix[1];
        matrix[5] = -matrix[5];
        matrix[9] = -matrix[9];
        matrix[13] = -matrix[13];
    }
    // Replaces the Z row by half of Z plus half of W. A point on the near plane has z = -w and
    // gets 0; one on the far plane has z = w and gets w, which is 1 after the divide. The W row is
    // only read, so the order of the columns does not matter.
    for (int column = 0; column < 4; ++column)
        matrix[4 * column + 2] = 0.5F * matrix[4 * column + 2] + 0.5F * matrix[4 * column + 3];
}

void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLTextureCoords, bool invertY)
{
    CalculateDeviceProjection(matrix, usesOpenGLTextureCoords, invertY);
}

void GfxDevice::SetLODFade(float fade)
{
    // Rounds down to sixteenths and caps the result at 15/16, so there are 16 steps from 0 to 15
    // for fades in [0, 1]. A fade of 0.53 gives floor(8.48) / 16 = 0.5; a fade of 1 would give
    // 16/16 and is held at 0.9375. The exact fade goes along in x.
    const float quantized = std::min(std::floor(16.0F * fade) / 16.0F, 15.0F / 16.0F);
    m_BuiltinParamValues.GetVector(kShaderVecLODFade) = Vector4f(fade, quantized, 0.0F, 0.0F);
}

void GfxDevice::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    // The base treats a shared sheet like a copied one; only a back end that can keep a reference
    // to the sheet has reason to override this.
    SetShaderPropertiesCopied(properties);
}

// --- GPU programs --------------------------------------------------------------------------------

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const char* source, size_t sourceLength,
                                        GpuProgramOutput& output)
{
    return CreateGpuProgramForType(programType, source, sourceLength, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    // Frees under kMemGfxDevice, so programs must have been allocated with that label, those of
    // CreateGpuProgramForType included.
    ORVEX_DELETE(program, kMemGfxDevice);
}

void GfxDevice::RegisterConstantBuffer(int nameID, int size) {}

void GfxThreadableDevice::SetShadersMainThread(const ShaderPassPrograms& programs,
                                               const ShaderPropertySheet& properties,
                                               const GpuProgramParameters* const* parameters)
{
    // Reports an error and binds nothing: the device keeps whatever programs it had.
    // SetShadersThreadable is the route that works on these devices.
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// --- Buffers, batching statistics, shared data ---------------------------------------------------

GfxBuffer* GfxDevice::CreateIndexBuffer()
{
    return nullptr;
}

GfxBuffer* GfxDevice::CreateVertexBuffer()
{
    return nullptr;
}

void GfxDevice::UpdateBuffer(GfxBuffer* buffer, int usageMode, int updateMode, size_t size, const void* data,
                             UInt32 flags)
{
}

// Null means nothing was mapped, so a caller must test the result before writing through it.
void* GfxDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    return nullptr;
}

void GfxDevice::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) {}

void GfxDevice::DeleteBuffer(GfxBuffer* buffer) {}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return nullptr;
}

void GfxDevice::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                            const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                            const VertexInputBindings* bindings)
{
}

// One call stands for one batch, and drawCalls is the number of draws merged into it. Merging 5
// draws adds 1 to the batches and 5 to the batched draw calls; the difference, 4, is what batching
// saved.
void GfxDevice::AddStaticBatchStats(int triangles, int vertices, int drawCalls)
{
    GfxDeviceFrameCounters& c = m_Stats.counters;
    c.staticBatches += 1;
    c.staticBatchedDrawCalls += drawCalls;
    c.staticBatchedTriangles += triangles;
    c.staticBatchedVertices += vertices;
}

void GfxDevice::AddDynamicBatchStats(int triangles, int vertices, int drawCalls)
{
    GfxDeviceFrameCounters& c = m_Stats.counters;
    c.dynamicBatches += 1;
    c.dynamicBatchedDrawCalls += drawCalls;
    c.dynamicBatchedTriangles += triangles;
    c.dynamicBatchedVertices += vertices;
}

void GfxDevice::AddSetPassCall()
{
    m_Stats.counters.setPassCalls += 1;
}

// This and the next two release functions differ only in the memory label. The label has to match
// the one the object was allocated with, so they are not interchangeable.
void GfxDevice::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    ThreadSharedObject::Release(data, kMemVertexData);
}

void GfxDevice::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    ThreadSharedObject::Release(data, kMemTexture);
}

void GfxDevice::ReleaseAsyncCommandArg(GfxDeviceAsyncCommandArg* arg)
{
    ThreadSharedObject::Release(arg, kMemTempJobAlloc);
}

// Null tells callers that there is no skinning on the GPU; the pose-buffer operations that follow
// are then empty.
GpuSkinPoseBuffer* GfxDevice::CreateGPUSkinPoseBuffer()
{
    return nullptr;
}

void GfxDevice::DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer) {}

void GfxDevice::UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount) {}

void GfxDevice::SkinOnGPU(GfxBuffer* sourceVertices, UInt32 sourceStride, GfxBuffer* skinStream,
                          GpuSkinPoseBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex,
                          UInt32 channelMask, bool flush)
{
}

// --- Render targets and surfaces -----------------------------------------------------------------

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                        int depth, int dimension, int format, UInt32 createFlags)
{
    RenderSurfaceHandle handle;
    RenderSurfaceBase* surface = AllocRenderSurface(true);
    if (surface == nullptr)
        return handle;
    // The platform call gets just the surface and the format, so the description has to be
    // complete before it runs.
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->depth = depth;
    surface->samples = samples;
    surface->flags = createFlags;
    surface->dim = dimension;
    surface->backBuffer = 0;
    // A platform failure does not give an invalid handle. The surface is still returned, marked
    // with kSurfaceCreateNeverUsed, and the caller still has to destroy it.
    if (!CreateColorSurfacePlatform(surface, format))
        surface->flags |= kSurfaceCreateNeverUsed;
    handle.object = surface;
    return handle;
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int dimension, int depthFormat, UInt32 createFlags)
{
    RenderSurfaceHandle handle;
    RenderSurfaceBase* surface = AllocRenderSurface(false);
    if (surface == nullptr)
        return handle;
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    // A depth surface is always one slice deep, which is why this function takes no depth
    // parameter.
    surface->depth = 1;
    surface->samples = samples;
    surface->flags = createFlags;
    surface->dim = dimension;
    surface->backBuffer = 0;
    if (!CreateDepthSurfacePlatform(surface, depthFormat))
        surface->flags |= kSurfaceCreateNeverUsed;
    handle.object = surface;
    return handle;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // Back-buffer descriptors belong to the device, so a request to destroy one is ignored and the
    // caller's handle stays as it was.
    if (!surface.IsValid() || surface.object->backBuffer != 0)
        return;
    // The platform part goes first because it reads its API objects from the structure that the
    // next call frees.
    DestroyRenderSurfacePlatform(surface.object);
    DeallocRenderSurface(surface.object);
    // Clears only the handle passed in; other copies of it still point at freed memory and must
    // not be used.
    surface.object = nullptr;
}

void GfxDevice::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) {}

void GfxDevice::ResetCurrentTargetContentFlags() {}

void GfxDevice::ResetSurfaceContentFlag(RenderSurfaceBase* surface) {}

int GfxDevice::GetCurrentTargetWidth()
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface.IsValid() ? surface.object->width : 0;
}

int GfxDevice::GetCurrentTargetHeight()
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface.IsValid() ? surface.object->height : 0;
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface()
{
    return RenderSurfaceHandle{m_BackBufferColorSurface};
}

RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface()
{
    return RenderSurfaceHandle{m_BackBufferDepthSurface};
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The two descriptors are allocated once and then overwritten in place, so handles from
    // GetBackBufferColorSurface stay valid and show the new contents after a change. A null
    // argument leaves that descriptor's contents unchanged.
    if (m_BackBufferColorSurface == nullptr)
        m_BackBufferColorSurface = AllocRenderSurface(true);
    if (m_BackBufferDepthSurface == nullptr)
        m_BackBufferDepthSurface = AllocRenderSurface(false);
    if (color != nullptr && m_BackBufferColorSurface != nullptr)
    {
        CopyRenderSurfaceDesc(m_BackBufferColorSurface, color);
        // Must follow the copy, which overwrites the whole structure including this mark.
        // DestroyRenderSurface relies on it to spare the device's own surfaces.
        m_BackBufferColorSurface->backBuffer = 1;
    }
    if (depth != nullptr && m_BackBufferDepthSurface != nullptr)
    {
        CopyRenderSurfaceDesc(m_BackBufferDepthSurface, depth);
        m_BackBufferDepthSurface->backBuffer = 1;
    }
}

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool color)
{
    const size_t size = RenderSurfaceStructSize(color);
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(ORVEX_MALLOC_ALIGNED(kMemGfxDevice, size, 16));
    // Zeroing covers the back end's fields too, because the size comes from
    // RenderSurfaceStructSize and can exceed the base structure.
    std::memset(static_cast<void*>(surface), 0, size);
    surface->samples = 1;
    // CopyRenderSurfaceDesc picks the number of bytes to copy by this field, so it has to be right
    // from the start.
    surface->colorSurface = color ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    ORVEX_FREE(kMemGfxDevice, surface);
}

void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // The size follows the source's kind, so the destination must have been allocated for the same
    // kind: colour onto colour, depth onto depth.
    std::memcpy(static_cast<void*>(destination), source, RenderSurfaceStructSize(source->colorSurface != 0));
}

bool GfxDevice::IsRenderTextureSizeSupported(int width, int height)
{
    const int maximum = GetGraphicsCaps().maxRenderBufferSize;
    // The limit is inclusive and applies to each side separately: with a maximum of 4096, 4096 x
    // 4096 passes and 4097 x 16 does not.
    return width <= maximum && height <= maximum;
}

// --- Textures ------------------------------------------------------------------------------------

TextureID GfxDevice::CreateTextureID()
{
    return CreateTextureIDWithoutDevice();
}

TextureID CreateTextureIDWithoutDevice()
{
    // Relaxed order is enough, since only the uniqueness of the number matters and no other data
    // is published through it. The first ID is 1, which leaves 0 free to mean "no texture".
    return GfxDeviceDetail::s_TextureIDCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GfxDevice::FreeTextureID(TextureID texture) {}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension)
{
    TextureIdMapInsert(texture, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMapRemove(texture);
}

GfxSparseTileSize GfxDevice::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                                 int colorSpace)
{
    // The tile is 1 by 1 rather than 0 by 0, so dividing a texture's size by it remains defined.
    return GfxSparseTileSize{1, 1};
}

void GfxDevice::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const UInt8* data,
                                        int dataSize)
{
}

// --- Frame, presentation, validity, threads ------------------------------------------------------

void GfxDevice::PresentFrame(int value)
{
    PresentToScreen();
}

void GfxDevice::DynamicVBOFrameUpdate(int frame)
{
    // Keeps the low 16 bits, so the number wraps: frame 65535 is followed by 0, then 1. Creates
    // the dynamic VBO if it does not exist yet.
    GetDynamicVBO().StartFrame(static_cast<UInt16>(frame & 0xFFFF));
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

void GfxDevice::PlatformHook123(int value) {}

// The three fence operations belong together: the base hands out 0 and waits for nothing. A back
// end with real fences has to override all of them.
UInt32 GfxDevice::InsertCPUFence()
{
    return 0;
}

UInt32 GfxDevice::GetNextCPUFence()
{
    return 0;
}

void GfxDevice::WaitOnCPUFence(UInt32 fence) {}

void GfxDevice::AcquireThreadOwnership() {}

void GfxDevice::ReleaseThreadOwnership() {}

// --- Read-back, draw preparation, statistics -----------------------------------------------------

void GfxDevice::ReservedNoOp142(int value) {}

void GfxDevice::ApplyBackBufferSurfaces(int value) {}

void GfxDevice::ResetFrameStats()
{
    // Clears the counters only; accumulated render time and a running measurement are not touched.
    m_Stats.counters = GfxDeviceFrameCounters();
    m_Stats.resources = GfxDeviceResourceCounters();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.renderStartTime = GetRealtimeSeconds();
    m_Stats.timing = true;
}

void GfxDevice::EndFrameStats()
{
    m_Stats.timing = false;
    // Adds to the total, so several begin/end pairs sum up: 2 ms and 3 ms give 5 ms. Pairs must
    // not nest, as a second begin overwrites the start time. The subtraction precedes the cast, so
    // float precision is spent on the short interval and not on the time since start.
    m_Stats.renderTime += static_cast<float>(GetRealtimeSeconds() - m_Stats.renderStartTime);
}

// With RestoreStats, brackets rendering that should not show in the statistics. There is one saved
// set, so a second save before the restore replaces the first.
void GfxDevice::SaveStats()
{
    m_SavedStats.CopyCountersFrom(m_Stats);
}

void GfxDevice::RestoreStats()
{
    m_Stats.CopyCountersFrom(m_SavedStats);
}

void GfxDevice::SynchronizeStats() {}

// --- Miscellaneous -------------------------------------------------------------------------------

void GfxDevice::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    m_GlobalDepthBias = depthBias;
    m_GlobalSlopeDepthBias = slopeDepthBias;
}

void GfxDevice::SetTextureName(TextureID texture, const char* name) {}

void GfxDevice::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) {}

void GfxDevice::SetBufferName(GfxBuffer* buffer, const char* name) {}

void GfxDevice::SetGpuProgramName(GpuProgram* program, const char* name) {}

void GfxDevice::FlushCommands() {}

int GfxDevice::GetDefaultRTFormat()
{
    return 0;
}

int GfxDevice::GetDefaultHDRRTFormat()
{
    return 2;
}

void* GfxDevice::GetNativeGfxDevice()
{
    return nullptr;
}

intptr_t GfxDevice::GetNativeTexturePointer(TextureID texture)
{
    return 0;
}

void GfxDevice::InsertPluginEvent(int eventID)
{
    const CallbackArray<int>& callbacks = GetNativePluginRenderEventCallbacks();
    for (UInt32 i = 0; i < callbacks.GetCount(); ++i)
    {
        // Each callback gets its own bracket, so state that one plug-in changed is invalidated
        // before the next one runs.
        BeforePluginRender();
        callbacks[i](eventID);
        AfterPluginRender();
    }
}

void GfxDevice::InsertPluginEventAndCallback(GfxPluginRenderEventFunc* callback, int eventID)
{
    // The brackets run even for a null callback, so the cached state is dropped in that case too.
    BeforePluginRender();
    if (callback != nullptr)
        callback(eventID);
    AfterPluginRender();
}

// --- Compute and procedural draws (implemented by back ends with compute) ------------------------

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    // Numbers are handed out even where compute is not supported; an ID alone does not show that a
    // buffer exists behind it.
    return GfxDeviceDetail::s_ComputeBufferIDCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GfxDevice::FreeComputeBufferID(ComputeBufferID buffer) {}
void GfxDevice::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) {}
void GfxDevice::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) {}
void GfxDevice::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, UInt32 destinationOffset) {}
void GfxDevice::SetRandomWriteTargetTexture(int index, TextureID texture) {}
void GfxDevice::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) {}
void GfxDevice::ClearRandomWriteTargets() {}
bool GfxDevice::HasActiveRandomWriteTargets()
{
    return false;
}
ComputeProgramHandle GfxDevice::CreateComputeProgram(const UInt8* code, size_t codeSize)
{
    // A default handle stands for "no program".
    return ComputeProgramHandle();
}
void GfxDevice::DestroyComputeProgram(ComputeProgramHandle& program) {}
void GfxDevice::ResolveComputeProgramResources(ComputeProgramHandle program, int kernelIndex, void* constantBuffers,
                                               void* uniforms, void* resources)
{
}
void GfxDevice::CreateComputeConstantBuffers(int count, const UInt32* sizes, ComputeBufferID* outBuffers) {}
void GfxDevice::DestroyComputeConstantBuffers(int count, const ComputeBufferID* buffers) {}
void GfxDevice::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, UInt32 flags) {}
void GfxDevice::DestroyComputeBuffer(ComputeBufferID buffer) {}
void GfxDevice::SetComputeUniform(ComputeProgramHandle program, int nameID, const void* data, size_t size) {}
void GfxDevice::UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, UInt32 dirtyMask,
                                             size_t dataSize, const UInt8* data, const UInt32* sizes,
                                             const UInt32* offsets, const int* bindPoints)
{
}
void GfxDevice::UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureBindPoints,
                                       const UInt32* samplers, int inputBufferCount,
                                       const ComputeBufferID* inputBuffers, const int* inputBindPoints,
                                       const int* inputCounters, int outputBufferCount,
                                       const ComputeBufferID* outputBuffers, const int* outputBindPoints,
                                       const int* outputCounters)
{
}
void GfxDevice::SetComputeSetting182(const UInt32* values) {}
void GfxDevice::DispatchComputeProgram(ComputeProgramHandle program, int x, int y, int z) {}
void GfxDevice::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) {}
void GfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argumentsBuffer,
                                         UInt32 argumentsOffset)
{
}

// --- Stereo, displays and keys (no stereo module in this build) ----------------------------------

void GfxDevice::SetStereoTarget(int eye) {}
void GfxDevice::ForwardToStereoModuleA(int value) {}
void GfxDevice::ForwardToStereoModuleB(int value) {}
void GfxDevice::ForwardToStereoModuleC(int value) {}
bool GfxDevice::ReservedTrue190()
{
    return true;
}
int GfxDevice::GetDeviceKey191()
{
    return 0;
}
bool GfxDevice::ReservedFalse192()
{
    return false;
}

int GfxDevice::SetActiveDisplay(int displayIndex)
{
    // Does not touch m_ActiveDisplay, so GetActiveDisplayIndex goes on returning the -1 that
    // ResetBaseState stored.
    return 0;
}

// --- Asynchronous work ---------------------------------------------------------------------------

void GfxDevice::AsyncResourceUpload(int timeSliceMS, int bufferSizeMB)
{
    GetAsyncUploadManager().TimeSlicedUpdate(*this, timeSliceMS, bufferSizeMB);
}

bool GfxDevice::SyncAsyncResourceUpload(int ignored, AsyncUploadRequest* request, UInt32 generation, int bufferSizeMB)
{
    AsyncUploadManager& manager = GetAsyncUploadManager();
    // The calling thread performs the uploads itself, in slices of 2 ms, until the request is
    // done; a finished request returns at once. There is no time limit, so the result is always
    // true.
    while (!AsyncUploadManager::IsRequestDone(request, generation))
        manager.TimeSlicedUpdate(*this, 2, bufferSizeMB);
    return true;
}

void GfxDevice::CopyBuiltinShaderParams(const GfxDevice& other)
{
    // A bytewise copy, so BuiltinShaderParamValues must not gain members that own memory or point
    // into the object. The flag m_InvertProjectionMatrix lies outside it and is not copied along.
    std::memcpy(static_cast<void*>(&m_BuiltinParamValues), &other.m_BuiltinParamValues, sizeof(m_BuiltinParamValues));
}

void GfxDevice::ExecuteAsync(GfxAsyncCommandFunc* command, GfxDeviceAsyncCommandArg* arg, JobFence& fence)
{
    // The command may read what the jobs behind this fence produce, so they must finish first.
    if (!fence.IsEmpty())
        SyncFence(fence);
    // In the base the command runs on the calling thread and has returned when ExecuteAsync does.
    // The argument's reference is not released here.
    command(arg);
}
