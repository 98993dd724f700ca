/*
 * Implements a graphics device and its dynamic VBO in ordinary memory, so callers can run their
 * usual path and inspect the outcome. Setters store state that the getters return, and buffers are
 * byte arrays that are mapped by handing out a pointer. State objects are made once for each
 * distinct description and kept until the device is destroyed. Dynamic chunks share one vertex
 * block and one index block, and draws of them are only counted and recorded.
 */
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

// --- Dynamic VBO in memory -----------------------------------------------------------------------

void NullDynamicVBO::StartFrame(UInt16 previousFrame)
{
    DynamicVBO::StartFrame(previousFrame);
    m_Records.StartFrame(previousFrame);
}

// Each chunk gets the same block, so its vertices can be read after release until the next
// allocation. Growing the block may move it, which ends the use of earlier pointers. The contents
// are undefined until the caller writes them.
void* NullDynamicVBO::AllocateVertexSpace(UInt32 bytes, const DynamicVBOChunkHandle& chunk)
{
    m_Vertices.resize_uninitialized(bytes);
    return m_Vertices.data();
}

void* NullDynamicVBO::AllocateIndexSpace(UInt32 bytes, const DynamicVBOChunkHandle& chunk)
{
    // The array counts two-byte elements while the request is in bytes: 12 bytes become 6 indices.
    m_Indices.resize_uninitialized(bytes / 2);
    return m_Indices.data();
}

void NullDynamicVBO::DrawChunkRanges(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings,
                                     UInt32 channelMask, VertexDeclaration* declaration, DrawBuffersRange* ranges,
                                     int rangeCount, UInt32 stride)
{
    // Copies the ranges, so they stay readable after the caller's array is gone. Only the latest
    // draw's ranges are kept, while the counter runs on.
    m_LastRanges.assign(ranges, ranges + rangeCount);
    ++m_DrawCount;
}

// Overwrites the counts instead of adding to them, so they describe the last committed chunk.
void NullDynamicVBO::CommitChunk(const DynamicVBOChunkHandle& chunk, UInt32 vertexCount, UInt32 indexCount)
{
    m_ReleasedVertices = vertexCount;
    m_ReleasedIndices = indexCount;
}

// --- Device --------------------------------------------------------------------------------------

GfxDeviceNull::GfxDeviceNull()
    : m_Viewport{0, 0, 0, 0}, m_Scissor{0, 0, 0, 0}, m_ScissorEnabled(false), m_SRGBWrite(false), m_Wireframe(false)
{
    m_Renderer = kGfxRendererNull;
    // All matrices start as identity, so the getters return usable values before anything is set,
    // and the world-view matrix already matches its two factors.
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_WorldView.SetIdentity();
    // A colour count of zero makes GetActiveRenderColorSurface return an empty handle for each
    // index until targets are set.
    std::memset(&m_Targets, 0, sizeof(m_Targets));
}

// Geometry jobs are finished first, because they may still be using memory that the next steps
// release. The teardown belongs in this destructor: once it has ended, virtual calls such as
// DeleteBuffer no longer reach this class's versions.
GfxDeviceNull::~GfxDeviceNull()
{
    SyncAllGeometryJobs();
    ReleaseDeviceGeometry();
    ReleaseDynamicVBO();
    RenderSurfaceHandle color = GetBackBufferColorSurface();
    RenderSurfaceHandle depth = GetBackBufferDepthSurface();
    if (color.IsValid())
        DeallocRenderSurface(color.object);
    if (depth.IsValid())
        DeallocRenderSurface(depth.object);
    // Cleared so that code running later, the base destructor included, does not find the freed
    // surfaces.
    m_BackBufferColorSurface = nullptr;
    m_BackBufferDepthSurface = nullptr;
    // A generic lambda, since the four maps hold different state types. The maps store raw
    // pointers, so each object is deleted before the map is cleared; state pointers handed out
    // earlier end here.
    auto freeStates = [](auto& cache) {
        for (auto& entry : cache)
            ORVEX_DELETE(entry.second, kMemGfxDevice);
        cache.clear();
    };
    freeStates(m_BlendStates);
    freeStates(m_DepthStates);
    freeStates(m_StencilStates);
    freeStates(m_RasterStates);
}

// Returns the same object for the same description, so two equal requests share one pointer. The
// cache owns the objects, and callers must not delete them.
template<typename Object, typename Description>
Object* GfxDeviceNull::FindOrCreateState(std::map<std::string, Object*>& cache, const Description& description)
{
    // The key is the raw bytes of the description, padding included. Passing the length keeps zero
    // bytes inside the key from ending it early.
    std::string key(reinterpret_cast<const char*>(&description), sizeof(description));
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    Object* state = ORVEX_NEW(Object, kMemGfxDevice)();
    state->sourceState = description;
    // The key is moved only here, after the lookup has finished with it.
    cache.emplace(std::move(key), state);
    return state;
}

DeviceBlendState* GfxDeviceNull::CreateBlendState(const GfxBlendState& state)
{
    return FindOrCreateState<DeviceBlendState>(m_BlendStates, state);
}

DeviceDepthState* GfxDeviceNull::CreateDepthState(const GfxDepthState& state)
{
    return FindOrCreateState<DeviceDepthState>(m_DepthStates, state);
}

DeviceStencilState* GfxDeviceNull::CreateStencilState(const GfxStencilState& state)
{
    return FindOrCreateState<DeviceStencilState>(m_StencilStates, state);
}

DeviceRasterState* GfxDeviceNull::CreateRasterState(const GfxRasterState& state)
{
    return FindOrCreateState<DeviceRasterState>(m_RasterStates, state);
}

void GfxDeviceNull::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
}
bool GfxDeviceNull::GetSRGBWrite()
{
    return m_SRGBWrite;
}
void GfxDeviceNull::SetInvertCulling(bool invert)
{
    m_InvertCulling = invert;
}
void GfxDeviceNull::SetForceCullMode(int cullMode)
{
    m_ForceCullMode = cullMode;
}
void GfxDeviceNull::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
}
bool GfxDeviceNull::GetWireframe()
{
    return m_Wireframe;
}

void GfxDeviceNull::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World.m_Data, matrix, sizeof(m_World.m_Data));
    // World-view is view times world, and both setters recompute it, so they can be called in
    // either order and the getter just returns the stored product.
    MultiplyMatrices4x4(m_View, m_World, m_WorldView);
}

void GfxDeviceNull::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View.m_Data, matrix, sizeof(m_View.m_Data));
    MultiplyMatrices4x4(m_View, m_World, m_WorldView);
    // The built-in shader value needs its own copy of the view matrix: 16 floats, 64 bytes.
    std::memcpy(m_BuiltinParamValues.GetMatrix(kShaderMatView), matrix, 64);
}

void GfxDeviceNull::SetProjectionMatrix(const float matrix[16])
{
    std::memcpy(m_Projection.m_Data, matrix, sizeof(m_Projection.m_Data));
    // The adjustment below changes its argument in place, so it works on a copy and
    // GetProjectionMatrix still returns what the caller set.
    m_DeviceProjection = m_Projection;
    CalculateDeviceProjectionMatrix(m_DeviceProjection, GetGraphicsCaps().usesOpenGLTextureCoords,
                                    m_InvertProjectionMatrix);
    // Takes the matrix as given, not the adjusted device projection.
    std::memcpy(m_BuiltinParamValues.GetMatrix(kShaderMatProj), matrix, 64);
}

const float* GfxDeviceNull::GetWorldViewMatrix()
{
    return m_WorldView.GetPtr();
}
const float* GfxDeviceNull::GetWorldMatrix()
{
    return m_World.GetPtr();
}
const float* GfxDeviceNull::GetViewMatrix()
{
    return m_View.GetPtr();
}
const float* GfxDeviceNull::GetProjectionMatrix()
{
    return m_Projection.GetPtr();
}
const float* GfxDeviceNull::GetDeviceProjectionMatrix()
{
    return m_DeviceProjection.GetPtr();
}

void GfxDeviceNull::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
}
void GfxDeviceNull::GetViewport(RectInt& outRect)
{
    outRect = m_Viewport;
}

void GfxDeviceNull::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    // Setting a rectangle also switches the scissor on; there is no separate call for that here.
    m_ScissorEnabled = true;
}

void GfxDeviceNull::DisableScissor()
{
    // The rectangle itself is kept, so GetScissorRect still returns the last one.
    m_ScissorEnabled = false;
}
bool GfxDeviceNull::IsScissorEnabled()
{
    return m_ScissorEnabled;
}
void GfxDeviceNull::GetScissorRect(RectInt& outRect)
{
    outRect = m_Scissor;
}

void GfxDeviceNull::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Copies the setup but not the surfaces it points to, so those must stay alive while they are
    // set.
    m_Targets = setup;
}

RenderSurfaceHandle GfxDeviceNull::GetActiveRenderColorSurface(int index)
{
    // An index outside the active count gives an empty handle: with two colour targets, index 2
    // yields null.
    return RenderSurfaceHandle{index >= 0 && index < m_Targets.colorCount ? m_Targets.color[index] : nullptr};
}

RenderSurfaceHandle GfxDeviceNull::GetActiveRenderDepthSurface()
{
    return RenderSurfaceHandle{m_Targets.depth};
}
int GfxDeviceNull::GetActiveRenderTargetCount()
{
    return m_Targets.colorCount;
}
size_t GfxDeviceNull::RenderSurfaceStructSize(bool color)
{
    // Colour and depth surfaces need no fields beyond the base struct, so the size is the same for
    // both.
    return sizeof(RenderSurfaceBase);
}
bool GfxDeviceNull::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    return true;
}
bool GfxDeviceNull::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    return true;
}

bool GfxDeviceNull::UploadTexture2D(TextureID texture, int dimension, const UInt8* data, size_t dataSize, int width,
                                    int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                    int colorSpace)
{
    // Only the dimension is remembered for the texture; the pixels are not read or kept. Uploading
    // to the same ID again replaces the entry.
    m_Textures[texture] = dimension;
    return true;
}

bool GfxDeviceNull::UploadTextureCube(TextureID texture, const UInt8* data, size_t dataSize, size_t faceDataSize,
                                      int size, int format, int mipCount, UInt32 uploadFlags, int colorSpace)
{
    // There is no dimension parameter for cubes, so a fixed value goes into the same map.
    m_Textures[texture] = 4;
    return true;
}

void GfxDeviceNull::DeleteTexture(TextureID texture)
{
    // Erasing an ID that was not uploaded does nothing.
    m_Textures.erase(texture);
}

bool GfxDeviceNull::IsDeviceUsable()
{
    return true;
}
void GfxDeviceNull::BeginFrame()
{
    m_InsideFrame = true;
}
void GfxDeviceNull::EndFrame()
{
    m_InsideFrame = false;
}
bool GfxDeviceNull::IsValidState()
{
    return true;
}

DynamicVBO* GfxDeviceNull::CreateDynamicVBO()
{
    return ORVEX_NEW(NullDynamicVBO, kMemGfxDevice)();
}

// Registration is undone by DeleteBuffer, so a buffer made here has to be released through it.
// UpdateBuffer later gives the buffer its size.
GfxBuffer* GfxDeviceNull::CreateIndexBuffer()
{
    GfxBuffer* buffer = ORVEX_NEW(NullGfxBuffer, kMemGfxDevice)(kGfxBufferIndex);
    RegisterGfxBuffer(*this, buffer);
    return buffer;
}

GfxBuffer* GfxDeviceNull::CreateVertexBuffer()
{
    GfxBuffer* buffer = ORVEX_NEW(NullGfxBuffer, kMemGfxDevice)(kGfxBufferVertex);
    RegisterGfxBuffer(*this, buffer);
    return buffer;
}

void GfxDeviceNull::UpdateBuffer(GfxBuffer* buffer, int usageMode, int updateMode, size_t size, const void* data,
                                 UInt32 flags)
{
    NullGfxBuffer* memory = static_cast<NullGfxBuffer*>(buffer);
    if (memory == nullptr)
        return;
    memory->usage = usageMode;
    // With null data this only sets the size, which is how the immediate-mode stream reserves its
    // buffer. Resizing can move the memory, so a pointer from BeginBufferWrite must not be in use.
    memory->data.resize(size, 0);
    if (data != nullptr && size > 0)
        std::memcpy(memory->data.data(), data, size);
}

void* GfxDeviceNull::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    NullGfxBuffer* memory = static_cast<NullGfxBuffer*>(buffer);
    // A buffer can be mapped once at a time; a second request gets null until EndBufferWrite.
    if (memory == nullptr || memory->mapped)
        return nullptr;
    // Zero offset with zero size means the whole buffer.
    if (offset == 0 && size == 0)
        size = memory->data.size();
    // Testing the offset first keeps the subtraction from wrapping, and offset + size, which could
    // overflow, is not computed. In a buffer of 100 bytes, offset 90 with size 20 fails because 20
    // > 10.
    if (offset > memory->data.size() || size > memory->data.size() - offset)
        return nullptr;
    memory->mapped = true;
    return memory->data.data() + offset;
}

// The writes went straight into the buffer's memory, so there is nothing to copy and the byte
// count is not needed.
void GfxDeviceNull::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        static_cast<NullGfxBuffer*>(buffer)->mapped = false;
}

void GfxDeviceNull::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unregistered while the object still exists, so the registry does not keep a pointer to freed
    // memory.
    UnregisterGfxBuffer(buffer);
    ORVEX_DELETE(buffer, kMemGfxDevice);
}

VertexDeclaration* GfxDeviceNull::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_Declarations.GetVertexDeclaration(layout);
}

// Supplies the creation step for the declaration cache; DestroyVertexDeclaration is its
// counterpart and deletes under the same memory label.
VertexDeclaration* GfxDeviceNull::DeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    return ORVEX_NEW(NullVertexDeclaration, kMemGfxDevice)(layout);
}

void GfxDeviceNull::DeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    ORVEX_DELETE(declaration, kMemGfxDevice);
}

// Neither argument affects the result. The caller receives a newly allocated device.
GfxDevice* CreateNullGfxDevice(GfxDeviceRenderer renderer, UInt32 flags)
{
    return ORVEX_NEW(GfxDeviceNull, kMemGfxDevice)();
}

void GfxDeviceNull::SetShadersMainThread(const ShaderPassPrograms& programs, const ShaderPropertySheet& properties,
                                         const GpuProgramParameters* const* parameters)
{
    // The qualified name selects the base version; without it the function would call itself
    // without end.
    GfxThreadableDevice::SetShadersMainThread(programs, properties, parameters);
}
