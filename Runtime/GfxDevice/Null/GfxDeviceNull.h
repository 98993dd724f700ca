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

// The null device's dynamic VBO: chunks in memory, one at a time.
class NullDynamicVBO : public DynamicVBO
{
public:
    NullDynamicVBO() : m_Vertices(kMemGfxDevice), m_Indices(kMemGfxDevice) {}

    bool GetChunk(UInt32 stride, UInt32 vertexCount, UInt32 indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunkHandle* outChunk) override;
    void ReleaseChunk(const DynamicVBOChunkHandle& chunk, UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings, UInt32 channelMask,
                   VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount) override;
    void Update(int frame) override { m_Frame = frame; }

    UInt32 GetReleasedVertexCount() const { return m_ReleasedVertices; }
    UInt32 GetReleasedIndexCount() const { return m_ReleasedIndices; }
    const UInt8* GetVertexData() const { return m_Vertices.data(); }
    const UInt16* GetIndexData() const { return m_Indices.data(); }
    int GetDrawCount() const { return m_DrawCount; }

private:
    dynamic_array<UInt8> m_Vertices;
    dynamic_array<UInt16> m_Indices;
    SInt32 m_NextID = 0;
    UInt32 m_ReleasedVertices = 0;
    UInt32 m_ReleasedIndices = 0;
    int m_DrawCount = 0;
    int m_Frame = 0;
};

class GfxDeviceNull : public GfxThreadableDevice
{
public:
    GfxDeviceNull();
    ~GfxDeviceNull() override;

#define GFX_NULL_DECLARE_BASE(Return, Name, Params)
#define GFX_NULL_DECLARE_PURE(Return, Name, Params) \
    Return Name Params override { return GfxNullResult<Return>(); }
#define GFX_NULL_DECLARE_PURE_NULL(Return, Name, Params) Return Name Params override;
#define GFX_DEVICE_OP(Return, Name, Params, Kind) GFX_NULL_DECLARE_##Kind(Return, Name, Params)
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
                              const ShaderPropertySheet& properties) override {}

    size_t GetLiveTextureCount() const { return m_Textures.size(); }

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
