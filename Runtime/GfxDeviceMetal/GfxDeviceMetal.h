#pragma once
// The Metal device: the graphics device interface over the Metal-shaped layer (Platform/Metal).
// It draws into the shell's display surfaces (the main display's drawable texture and its depth
// texture) and into render textures; all drawing of a frame is recorded into one command buffer,
// through one render encoder at a time, opened on the first draw or clear after a target change so
// that each pass gets exactly the load and store actions its targets ask for.
//
// The device keeps the matrices, state pointers and dirty flags of the interface itself; the state
// objects come from its caches (MetalStates.h). Operations it has no Metal body for keep the null
// device's, which it derives from.
//
//   SetMetalShellServices(&services);                 // the shell's device, queue and displays
//   GfxDevice* device = CreateGfxDeviceMetal();       // null: the shell has no Metal device
//   MetalStartFrame(color, depth);                    // every display refresh
//   ... BeginFrame, passes and draws, EndFrame, PresentToScreen ...
//   std::shared_ptr<MTLCommandBuffer> frame = MetalEndFrame();   // the shell commits it

#include "Platform/Metal/MTLCommandBuffer.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/GfxDeviceMetal/MetalBuffers.h"
#include "Runtime/GfxDeviceMetal/MetalStates.h"
#include "Runtime/GfxDeviceMetal/MetalTexturePool.h"
#include "Runtime/Textures/TextureFormat.h"

#include <functional>

class GpuProgramMetal;
class RasterImage;
class RasterView;
class MetalBlitProgram;
struct GraphicsCaps;

// A render surface of the Metal device: the common record, then the main texture and a second one
// (the single-sample resolve texture of a multisampled colour surface, or the separate stencil
// texture of a depth surface).
struct RenderSurfaceMetal : RenderSurfaceBase
{
    std::shared_ptr<MTLTexture> texture;
    std::shared_ptr<MTLTexture> second;
};

// Render-pass state of the device.
enum MetalPassState
{
    kMetalPassPending = 0,
    kMetalPassOpen = 1,
    kMetalPassEnded = 2,
};

class GfxDeviceMetal : public GfxDeviceNull
{
public:
    explicit GfxDeviceMetal(std::shared_ptr<MTLDevice> device);
    ~GfxDeviceMetal() override;

    void InvalidateState() override;
    void Clear(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;

    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override;
    void SetNegativeScaleCulling(bool negativeScale) override;

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    const float* GetWorldViewMatrix() override;
    const float* GetWorldMatrix() override;
    const float* GetViewMatrix() override;
    const float* GetProjectionMatrix() override;
    const float* GetDeviceProjectionMatrix() override;

    bool IsScissorEnabled() override;
    bool IsShaderActive(ShaderType stage) override;
    // The Metal program types as the base makes them; GLSL given at run time in an OpenGL ES
    // program type is compiled to SPIR-V, both stages in one program (CreateGlslGpuProgramMetal).
    GpuProgram* CreateGpuProgram(int programType, const char* source, size_t sourceLength,
                                 GpuProgramOutput& output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetShadersThreadable(const ShaderPassPrograms& programs, const GpuProgramParameters* const* parameters,
                              const ShaderPropertySheet& properties) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;

    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int updateMode, size_t size, const void* data,
                      UInt32 flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void BeforeDrawCall() override;
    DynamicVBO* CreateDynamicVBO() override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const VertexInputBindings* bindings) override;
    bool CaptureScreenshot(int x, int y, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(RasterView& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    // The current target's depth is copied into the depth surface given (of the same format).
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;

    void SetViewport(const RectInt& rect) override;
    void GetViewport(RectInt& outRect) override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    void GetScissorRect(RectInt& outRect) override;
    void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, float mipBias,
                          bool hasMipMaps, int colorSpace, int comparisonMode) override;
    bool UploadTexture2D(TextureID texture, int dimension, const UInt8* data, size_t dataSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const UInt8* data, size_t dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    bool UploadTextureCube(TextureID texture, const UInt8* data, size_t dataSize, size_t faceDataSize, int size,
                           int format, int mipCount, UInt32 uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const UInt8* data, size_t dataSize, int width, int height, int depth,
                         int format, int mipCount, UInt32 uploadFlags) override;
    // The upload of every texture kind (dimension 2, 3 or 4): formats the layer cannot sample are
    // decoded to RGBA32, RGB24/ARGB32/BGR24 and ARGB4444 are converted; a cube map's six faces
    // follow one another sliceStride bytes apart, each with its levels. The data must hold every
    // level of every slice; a texture of another type, size, format or level count is made again.
    bool UploadMetalTexture(TextureID texture, int dimension, int format, const UInt8* data, size_t dataSize,
                            size_t sliceStride, int width, int height, int depth, int mipCount, bool sRGB);
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;

    void SetRenderTargets(const RenderTargetSetup& setup) override;
    // What SetShadersThreadable does with the programs and their parameters (the property sheet is
    // not read on Metal): the stages' programs, a new constant block laid out for them and each
    // stage's values written into it. A vertex program made from GLSL of both stages, given without
    // a fragment program, draws with its own fragment stage, which takes the vertex stage's
    // parameters and values.
    void SetPrograms(const ShaderPassPrograms& programs, const GpuProgramParameters* const* parameters);
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    size_t RenderSurfaceStructSize(bool color) override;
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    bool IsDeviceUsable() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentToScreen() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    void SetGlobalDepthBias(float depthBias, float slopeDepthBias) override;
    void* GetNativeGfxDevice() override { return m_Device.get(); }
    bool ReservedFalse192() override { return false; }
    int SetActiveDisplay(int displayIndex) override { return 0; }

    // --- The Metal side ------------------------------------------------------------------------
    // The internal target switch: ends the pass, copies the setup and leaves the pass pending.
    void MetalSetRenderTargets(const RenderTargetSetup& setup);
    // Ends the open pass (state 1 only): generates mips of a surface that asks for them, reverts
    // colour 0 and depth to the back buffer.
    void EndRenderPass();
    // Begins a pass when none is open (before a draw).
    void EnsureRenderPass();
    // Begins a pass with the clear flags (bit 0 colour, 1 depth, 2 stencil) and values.
    void BeginRenderPass(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil);
    // The raster and depth-stencil state a draw needs, applied to the open pass where dirty.
    void ApplyRenderState();
    // The frame start of the shell: the frame number advances, a command buffer is made, the
    // surfaces become the back buffer and the pending target.
    void StartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth);

    MetalPassState GetPassState() const { return m_PassState; }
    const RenderTargetSetup& GetCurrentTargets() const { return m_Targets; }
    MetalStateCaches& GetStateCaches() { return m_Caches; }
    const std::shared_ptr<MTLDevice>& GetMTLDevice() const { return m_Device; }
    bool IsRasterDirty() const { return m_RasterDirty; }
    bool IsDepthStencilDirty() const { return m_DepthStencilDirty; }
    bool IsBuiltinParamsDirty() const { return (m_MatrixDirty & kBuiltinDirty) != 0; }
    UInt32 GetBackBufferFrame() const { return m_BackBufferFrame; }
    GpuProgramMetal* GetActiveProgram(ShaderType stage) const { return m_Programs[stage]; }
    const std::shared_ptr<MTLBuffer>& GetDefaultAttributeBuffer() const { return m_DefaultAttributes; }
    MetalBlitProgram& GetBlitProgram() { return *m_Blit; }
    const MetalClearProgram& GetClearProgram() const { return m_Clear; }
    MetalConstantRing& GetConstantRing() { return m_Ring; }
    // The Metal texture registered under the id, and the id's sampler key.
    using TextureRecord = MetalTextureRecord;
    const TextureRecord* FindTexture(TextureID texture) const;
    // Replaces the id's texture, or registers one under it.
    void SetMetalTextureRecord(TextureID id, std::shared_ptr<MTLTexture> texture);
    // Binds the id's texture and sampler on the open pass (stage 1 vertex, 2 fragment); false
    // when no texture is registered under the id.
    bool BindMetalTexture(ShaderType stage, int textureIndex, int samplerIndex, TextureID texture);
    // The viewport and scissor as sent to the encoder (flipped on display surfaces).
    const RectInt& GetAppliedViewport() const { return m_AppliedViewport; }
    const RectInt& GetAppliedScissor() const { return m_AppliedScissor; }
    bool ReadSurfaceForTests(RenderSurfaceBase* surface, int x, int y, int width, int height, std::vector<UInt8>& rgba,
                             int level = 0, int face = -1)
    {
        return ReadSurface(surface, x, y, width, height, rgba, level, face);
    }
    // The current Metal buffer of a buffer the device made (null for others).
    static const std::shared_ptr<MTLBuffer>* GetMetalBuffer(GfxBuffer* buffer);
    // Fills the pipeline key of the current programs, blend state and targets for a declaration,
    // its bindings and stream strides.
    void FillPipelineKey(MetalPipelineKey& key, const VertexDeclarationMetal* declaration,
                         const VertexInputBindings& bindings, const UInt32* strides, int streamCount) const;

private:
    enum
    {
        kWorldDirty = 1 << 0,
        kViewDirty = 1 << 1,
        kBuiltinDirty = 1 << 2,
    };

    class DeclarationCacheMetal : public VertexDeclarationCache
    {
    public:
        ~DeclarationCacheMetal() override { Clear(); }

    protected:
        VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override
        {
            return new VertexDeclarationMetal(layout);
        }
        void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
    };

    std::shared_ptr<MTLDevice> m_Device;
    MetalStateCaches m_Caches;
    MetalConstantRing m_Ring;
    DeclarationCacheMetal m_Declarations;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    Matrix4x4f m_DeviceProjection;
    Matrix4x4f m_ViewProjection;
    Matrix4x4f m_WorldView;
    UInt32 m_MatrixDirty = 0;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    int m_StencilReference = 0;
    bool m_RasterDirty = false;
    bool m_DepthStencilDirty = false;
    bool m_NegativeScale = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    GpuProgramMetal* m_Programs[kShaderTypeCount] = {};
    const GpuProgramParameters* m_Parameters[kShaderTypeCount] = {};
    TextureID m_BoundTextures[kShaderTypeCount][32] = {};
    bool m_RebindTextures = false;
    std::shared_ptr<MTLBuffer> m_BoundStreams[kMaxVertexStreams];
    SInt64 m_BoundOffsets[kMaxVertexStreams] = {};
    std::shared_ptr<MTLRenderPipelineState> m_BoundPipeline;
    std::shared_ptr<MTLBuffer> m_DefaultAttributes;
    // Where reads of surfaces land, kept for the next read up to this size (a frame's one-pixel
    // or thumbnail reads reuse it; larger reads take a buffer of their own).
    static constexpr size_t kKeptReadbackBytes = 1 << 20;
    std::shared_ptr<MTLBuffer> m_Readback;
    RenderTargetSetup m_Targets;
    MetalPassState m_PassState = kMetalPassPending;
    UInt32 m_BackBufferFrame = UInt32(-1);
    std::unique_ptr<MetalBlitProgram> m_Blit;
    MetalClearProgram m_Clear;
    MetalTextureTable m_Textures;
    // Value records the device prepares itself, per stage, for programs that come without one.
    dynamic_array<UInt8> m_ScratchValues[kShaderTypeCount];
    // The last program reported for drawing without parameters (reported once, not per draw).
    const GpuProgram* m_ReportedWithoutParameters = nullptr;
    bool m_ReportedOversizedBlock = false;
    RectInt m_Viewport{};
    RectInt m_Scissor{};
    RectInt m_AppliedViewport{};
    RectInt m_AppliedScissor{};

    RectInt FlipForTarget(const RectInt& rect) const;
    // Ends the pass, commits and waits for the frame's commands, then reads the region (bottom-left
    // origin) of the surface's single-sample image as RGBA8, rows from the top.
    bool ReadSurface(RenderSurfaceBase* surface, int x, int y, int width, int height, std::vector<UInt8>& rgba,
                     int level = 0, int face = -1);
    // The readback step: the targets keep what was drawn (load actions Load), the frame's commands
    // are committed and waited for, and the region (bottom-left origin) of the surface's
    // single-sample texture is read in its own format (RGBA32, BGRA32, RGBAHalf or RGBAFloat), rows
    // from the top, from mip level `level` and, of a cube, face `face` (-1 reads the first). False
    // for other pixel formats or a region outside that level.
    bool ReadbackSurface(RenderSurfaceBase* surface, int x, int y, int width, int height, RasterImage& image,
                         int level = 0, int face = -1);
    void KeepTargetContents();
    // Ends the open encoder, commits the command buffer, waits for it and starts a new one; the
    // pass is pending and the state invalid. False when the commands failed.
    bool FinishCommands();
    // The resolve texture of a multisampled colour surface, else the main texture.
    static const std::shared_ptr<MTLTexture>& SingleSampleTexture(RenderSurfaceBase* surface);
    // The one rule of every read and grab: a surface holds the rows the current projection draws
    // into it, which for a bound render texture drawn with the projection inverted is the engine's
    // bottom row first; a display surface, and anything else, holds its top row first.
    bool StoresBottomRowFirst(const RenderSurfaceBase* surface) const;
    // The first stored row of the region (bottom-left origin, `height` rows) of a surface of
    // `surfaceHeight` rows, counted as ReadbackSurface counts it (from the bottom, top row first).
    int StoredRegionY(const RenderSurfaceBase* surface, int surfaceHeight, int y, int height) const;
    void ApplyViewportAndScissor();
};

// With the shell's Metal device (through its services): logs the screen size, fills the
// capabilities and makes the device; null, after only the screen size line, when the shell has
// no Metal device.
GfxDevice* CreateGfxDeviceMetal();

// The capabilities of a Metal device of that name. sampleCountSupported answers the device's
// multisample probe; without one (devices that do not answer it) the sample mask is 20.
// The image format a texture of that pixel format is read back as (none when it cannot be).
TextureFormat MetalReadbackFormat(MTLPixelFormat format);

void FillGraphicsCapsMetal(GraphicsCaps& caps, const std::string& deviceName,
                           const std::function<bool(int)>& sampleCountSupported);

// The frame cycle the shell drives.
void MetalStartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth);
std::shared_ptr<MTLCommandBuffer> MetalEndFrame();
MTLCommandBuffer* MetalCurrentCommandBuffer();
void MetalSetRenderTargets(const RenderTargetSetup& setup);
void MetalSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The current device when it is the Metal device, else null.
GfxDeviceMetal* GetMetalDevice();
// The built-in blit: prepares for the target surface and draws the texture of the source id over
// it (the device's pass, if one is open, ends first).
bool PrepareMetalBlit(RenderSurfaceBase* target);
void MetalBlitTexture(const std::shared_ptr<MTLTexture>& source);
