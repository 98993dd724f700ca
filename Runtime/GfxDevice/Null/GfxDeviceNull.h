#pragma once
// The device every build has: it renders nothing but keeps the state a real device keeps
// (matrices, viewport, scissor, render targets, state objects, buffers in memory, a dynamic VBO in
// memory), so engine code runs headless and tests can watch what reaches a device. Every
// operation of the device list is implemented: the ones a back end must provide come from the
// list itself and answer 0, false or null.

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <map>
#include <string>

template<typename R>
inline R GfxNullResult()
{
    if constexpr (!std::is_void_v<R>)
        return R();
}

// A buffer of the null device: its bytes in memory.
class NullGfxBuffer : public GfxBuffer
{
public:
    explicit NullGfxBuffer(GfxBufferKind kind) : GfxBuffer(kind), data(kMemGfxDevice) {}

    dynamic_array<UInt8> data;
    int usage = 0;
    bool mapped = false;
};

// A declaration of the null device: the layout it was made for.
class NullVertexDeclaration : public VertexDeclaration
{
public:
    explicit NullVertexDeclaration(const VertexChannelsLayout& layout) : layout(layout) {}

    VertexChannelsLayout layout;
};

// The null device's dynamic VBO: the chunk bookkeeping of the base over memory, one chunk at a
// time (a new chunk reuses the memory of the previous one).
class NullDynamicVBO : public DynamicVBO
{
public:
    NullDynamicVBO() : m_Vertices(kMemGfxDevice), m_Indices(kMemGfxDevice) {}

    DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& chunk, bool create) override
    {
        return m_Records.Get(chunk, create);
    }
    void StartFrame(UInt16 previousFrame) override;

    // What the last committed chunk held.
    UInt32 GetReleasedVertexCount() const { return m_ReleasedVertices; }
    UInt32 GetReleasedIndexCount() const { return m_ReleasedIndices; }
    const UInt8* GetVertexData() const { return m_Vertices.data(); }
    const UInt16* GetIndexData() const { return m_Indices.data(); }
    int GetDrawCount() const { return m_DrawCount; }
    // The ranges of the last draw.
    const dynamic_array<DrawBuffersRange>& GetLastDrawRanges() const { return m_LastRanges; }

protected:
    void* AllocateVertexSpace(UInt32 bytes, const DynamicVBOChunkHandle& chunk) override;
    void* AllocateIndexSpace(UInt32 bytes, const DynamicVBOChunkHandle& chunk) override;
    void DrawChunkRanges(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings, UInt32 channelMask,
                         VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount,
                         UInt32 stride) override;
    void CommitChunk(const DynamicVBOChunkHandle& chunk, UInt32 vertexCount, UInt32 indexCount) override;

private:
    DynamicVBOChunkRecords m_Records;
    dynamic_array<UInt8> m_Vertices;
    dynamic_array<UInt16> m_Indices;
    dynamic_array<DrawBuffersRange> m_LastRanges{kMemGfxDevice};
    UInt32 m_ReleasedVertices = 0;
    UInt32 m_ReleasedIndices = 0;
    int m_DrawCount = 0;
};

class GfxDeviceNull : public GfxThreadableDevice
{
public:
    GfxDeviceNull();
    ~GfxDeviceNull() override;

#define GFX_NULL_DECLARE_BASE(Return, Name, Params)
#define GFX_NULL_DECLARE_PURE(Return, Name, Params) \
    Return Name Params override                     \
    {                                               \
        return GfxNullResult<Return>();             \
    }
#define GFX_NULL_DECLARE_PURE_NULL(Return, Name, Params) Return Name Params override;
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) GFX_NULL_DECLARE_##Kind(Return, Name, Params)
#include "Runtime/GfxDevice/GfxDeviceOperations.def"
#undef GFX_NULL_DECLARE_BASE
#undef GFX_NULL_DECLARE_PURE
#undef GFX_NULL_DECLARE_PURE_NULL

    // Buffers and declarations live in memory.
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int updateMode, size_t size, const void* data,
                      UInt32 flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;

    void SetShadersThreadable(const ShaderPassPrograms& programs, const GpuProgramParameters* const* parameters,
                              const ShaderPropertySheet& properties) override
    {
    }

    size_t GetLiveTextureCount() const
    {
        return m_Textures.size();
    }

private:
    class DeclarationCache : public VertexDeclarationCache
    {
    public:
        ~DeclarationCache() override { Clear(); }

    protected:
        VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
        void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
    };

    template<typename Object, typename Description>
    Object* FindOrCreateState(std::map<std::string, Object*>& cache, const Description& description);

    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    Matrix4x4f m_DeviceProjection;
    Matrix4x4f m_WorldView;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled;
    bool m_SRGBWrite;
    bool m_Wireframe;
    RenderTargetSetup m_Targets;
    std::map<std::string, DeviceBlendState*> m_BlendStates;
    std::map<std::string, DeviceDepthState*> m_DepthStates;
    std::map<std::string, DeviceStencilState*> m_StencilStates;
    std::map<std::string, DeviceRasterState*> m_RasterStates;
    std::map<TextureID, int> m_Textures;
    DeclarationCache m_Declarations;
};

// Registers the null device as the back end of a renderer kind (headless runs and tests).
GfxDevice* CreateNullGfxDevice(GfxDeviceRenderer renderer, UInt32 flags);
