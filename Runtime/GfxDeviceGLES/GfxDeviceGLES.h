#pragma once
// The OpenGL ES 2.0/3.x implementation of the graphics device. Every GL call goes through its GL
// wrapper (GLWrapperGLES), whose cache drops repeated GL state changes; above it the device keeps
// its own record (render-state objects, matrices, program, texture units, render targets) so that
// a setter that changes nothing makes no wrapper call at all. The device never creates a GL
// context: the application shell does and makes it current (GLESPlatformGlue.h).
//
//   SetSelectedRenderingAPI(3);                         // the shell chose OpenGL ES 3
//   GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);   // API level 2
//   device->BeginFrame();
//   device->SetRenderTargets(setup);
//   device->SetShadersThreadable(programs, parameters, properties);
//   device->DrawBuffers(indices, streams, 1, ranges, 1, declaration, &bindings);
//   device->EndFrame();
//   device->PresentFrame(0);
//
// API levels (the capabilities record's gles.apiLevel): 1 OpenGL ES 2.0, 2 to 4 OpenGL ES 3.0 and
// 3.1 variants, 6 to 13 desktop OpenGL versions, 5 none of these. The device and its context
// belong to the thread that owns the context.

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDeviceGLES/ComputeGLES.h"
#include "Runtime/GfxDeviceGLES/DeviceStateGLES.h"
#include "Runtime/GfxDeviceGLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/GfxDeviceGLES/TransformFeedbackSkinningGLES.h"
#include "Runtime/GfxDeviceGLES/VertexInputGLES.h"

#include <map>
#include <memory>
#include <string>

class GLContextTableGLES;
class GlslGpuProgramGLES;

struct DeviceDepthStateGLES : DeviceDepthState
{
    GLenum depthFunction;
};

// The API level a renderer kind runs at: 17 -> 13, 8 -> 1, 11 -> the shell's choice minus 1 when
// the choice is 2 to 5, else 4; other kinds 0.
int GLESApiLevelForRenderer(GfxDeviceRenderer renderer, int selectedRenderingAPI);

// The device for the renderer kind at the level above, or null when it could not start (no GL
// context current) or the kind is not an OpenGL one.
GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer);

class GfxDeviceGLES : public GfxThreadableDevice, public FramebufferCacheDeviceGLES
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Takes over the GL context the shell made current: entry points, capabilities, the main
    // context's record with its back buffer, default state. False when there is no context.
    virtual bool Init(int apiLevel);
    // The active-framebuffer value of the current context's framebuffer cache.
    virtual UInt32 GetActiveFramebuffer();
    // Line smoothing, on desktop levels only.
    virtual void SetLineSmooth(bool enable);

    FramebufferCacheGLES& GetFramebufferCache();
    GLWrapperGLES& GetGL() { return m_GL; }
    DeviceStateGLES& GetState() { return m_State; }
    GLContextTableGLES* GetContexts() const { return m_Contexts; }
    GlslGpuProgramGLES* GetCurrentProgram() const { return m_CurrentProgram; }
    UInt32 GetMatrixChangeBits() const { return m_State.matrixChangeBits; }
    const DeviceBlendState* GetCurrentBlendState() const { return m_CurrentBlend; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_CurrentDepth; }
    const DeviceStencilState* GetCurrentStencilState() const { return m_CurrentStencil; }
    const DeviceRasterState* GetCurrentRasterState() const { return m_CurrentRaster; }
    const DeviceBlendState* GetNoColorWriteBlendState() const { return m_NoColorWriteBlend; }
    size_t GetPendingMipSurfaceCount() const { return m_PendingMipSurfaces.size(); }

    // --- Framebuffer cache steps ----------------------------------------------------------------
    void GenerateMipsOfPendingSurfaces() override;
    void AddPendingMipSurface(RenderSurfaceGLES* surface) override;
    void RemovePendingMipSurface(RenderSurfaceGLES* surface);
    // Clears with the write masks of the asked parts on; the overriding state objects stay current.
    void ClearWithStateOverride(bool color, bool depth, bool stencil, const ColorRGBA& colorValue, float depthValue,
                                int stencilValue) override;
    void DeleteSurfaceTexture(TextureID texture) override;

    // --- Lifetime, frames, presentation ---------------------------------------------------------
    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    int GetApiLevel() override;
    bool IsDeviceUsable() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentToScreen() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void RecreateAfterContextLoss() override;
    void FinishRendering() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ApplyBackBufferSurfaces(int contextKey) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    int GetDefaultRTFormat() override;
    int GetDefaultHDRRTFormat() override;
    void SetStereoTarget(int eye) override;
    DynamicVBO* CreateDynamicVBO() override;
    void OnDeviceCreated(bool callingFromWorkerThread) override {}

    // --- Render state objects and modifiers -----------------------------------------------------
    void Clear(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override {}
    void BlendBarrier() override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWriteRequested = enable; }
    bool GetSRGBWrite() override { return false; }
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int cullMode) override;
    void SetNegativeScaleCulling(bool negativeScale) override;
    void SetWireframe(bool wireframe) override {}
    bool GetWireframe() override { return false; }
    void SetViewport(const RectInt& rect) override;
    void GetViewport(RectInt& outRect) override { outRect = m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    void GetScissorRect(RectInt& outRect) override { outRect = m_Scissor; }

    // --- Matrices, programs, per-draw parameters ------------------------------------------------
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    const float* GetWorldViewMatrix() override;
    const float* GetWorldMatrix() override { return m_World.GetPtr(); }
    const float* GetViewMatrix() override;
    const float* GetProjectionMatrix() override { return m_Projection.GetPtr(); }
    const float* GetDeviceProjectionMatrix() override { return m_Projection.GetPtr(); }
    void SetShadersThreadable(const ShaderPassPrograms& programs, const GpuProgramParameters* const* parameters,
                              const ShaderPropertySheet& properties) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(ShaderType stage) override;
    void DestroySubProgram(ShaderSubProgram* subProgram) override {}
    void DestroyGpuProgram(GpuProgram* program) override;
    void RegisterConstantBuffer(int nameID, int size) override;
    void BeforeDrawCall() override;

    // --- Buffers, declarations, draws -----------------------------------------------------------
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int updateMode, size_t size, const void* data,
                      UInt32 flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const VertexInputBindings* bindings) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;

    // --- Textures and render targets ------------------------------------------------------------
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
    void DeleteTexture(TextureID texture) override;
    GfxSparseTileSize CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                          int colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const UInt8* data,
                                 int dataSize) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    size_t RenderSurfaceStructSize(bool color) override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void RenderSurfaceUsageHint(RenderSurfaceBase* surface, int hint, int value) override {}
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    bool CaptureScreenshot(int x, int y, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(RasterView& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;

    // Skinning through transform feedback; pose buffers only where the driver captures vertices.
    GpuSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount) override;
    void SkinOnGPU(GfxBuffer* sourceVertices, UInt32 sourceStride, GfxBuffer* skinStream, GpuSkinPoseBuffer* poseBuffer,
                   GfxBuffer* destination, int vertexCount, int bonesPerVertex, UInt32 channelMask,
                   bool flush) override;
    TransformFeedbackSkinningGLES& GetTransformFeedbackSkinning();

    // Compute and random-write resources; all of it does nothing without compute shaders.
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, UInt32 destinationOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() override { return m_RandomWriteHighest != -1; }
    ComputeProgramHandle CreateComputeProgram(const UInt8* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    // constantBuffers: std::vector<ComputeConstantBufferGLES>; uniforms: std::vector<ComputeUniformGLES>;
    // resources: ComputeKernelResourcesGLES, whose mode says whether the lists are built or updated.
    void ResolveComputeProgramResources(ComputeProgramHandle program, int kernelIndex, void* constantBuffers,
                                        void* uniforms, void* resources) override;
    void CreateComputeConstantBuffers(int count, const UInt32* sizes, ComputeBufferID* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, const ComputeBufferID* buffers) override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, UInt32 flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    // By the uniform's property name, as the program's reflection found it.
    void SetComputeUniform(ComputeProgramHandle program, int nameID, const void* data, size_t size) override;
    void SetComputeUniformParam(ComputeProgramHandle program, const ComputeUniformParamGLES& parameter, size_t size,
                                const void* data);
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, UInt32 dirtyMask, size_t dataSize,
                                      const UInt8* data, const UInt32* sizes, const UInt32* offsets,
                                      const int* bindPoints) override;
    void UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureBindPoints,
                                const UInt32* samplers, int inputBufferCount, const ComputeBufferID* inputBuffers,
                                const int* inputBindPoints, const int* inputCounters, int outputBufferCount,
                                const ComputeBufferID* outputBuffers, const int* outputBindPoints,
                                const int* outputCounters) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int x, int y, int z) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argumentsBuffer,
                                  UInt32 argumentsOffset) override;
    ComputeBufferGLES* FindComputeBuffer(ComputeBufferID buffer);

    // Memory barriers between shader writes and later uses: kinds 0-12 (MemoryBarrierKindGLES).
    // Before a CPU-side access to a resource last written at the generation: the kind's barrier
    // at once when one is due.
    void IssueBarrierNow(UInt64 writeGeneration, int kind);
    // A later use of the kind: the barrier joins the pending ones when the resource is newer.
    void AddPendingBarrier(UInt64 writeGeneration, int kind);
    // Issues the pending barriers the issue mask allows.
    void FlushPendingBarriers();
    UInt64 GetWriteGeneration() const { return m_WriteGeneration; }
    GLbitfield GetPendingBarriers() const { return m_PendingBarriers; }

private:
    template<typename Object>
    using StateCache = std::map<std::string, Object, std::less<std::string>,
                                LabelledAllocator<std::pair<const std::string, Object>, kMemGfxDevice>>;

    void InitDeviceState();
    // Every GL-side record back to the defaults the wrapper's reset leaves GL in.
    void ResetDeviceState();
    // The setup draws go to: the pending one once set, else the bound one.
    const RenderTargetSetup& CurrentTargetSetup();

    const DeviceBlendState* BlendVariant(const DeviceBlendState* state, UInt32 writeMask);
    const DeviceDepthState* DepthVariant(const DeviceDepthState* state, bool write);
    const DeviceStencilState* StencilVariant(const DeviceStencilState* state, UInt8 writeMask);

    // Sends the per-draw matrices the program's bindings name whose sources changed.
    void ApplyBuiltinMatrices(UInt32 changeBits);
    void ApplyBuiltinMatrix(const BuiltinMatrixParamBinding& binding, const Matrix4x4f& matrix);

    void BindImageTexture(TextureID texture, int unit);
    void BindComputeBuffer(ComputeBufferID id, int bindPoint, int counterBinding, int counterOffset, bool resetCounter,
                           bool markUsed, bool written);
    void BindRandomWriteTargets();
    void DestroyComputeResources();

    // The GL format row of a surface; the back buffer's is the default render-texture format's.
    int SurfaceFormatRow(const RenderSurfaceBase* surface);
    bool NeedsResolveCopy(const RenderSurfaceBase* source, const RenderSurfaceBase* destination);
    // A one-sample copy of a multisampled source bound for reading; null when none is needed.
    RenderSurfaceGLES* CreateResolvedCopy(RenderSurfaceBase* source, RenderSurfaceBase* destination);
    void EndCopy(GLuint savedDrawFramebuffer, RenderSurfaceGLES* temporary);
    void ResolveColorInto(RenderSurfaceBase* destination, RenderSurfaceBase* source);

    GLWrapperGLES m_GL;
    DeviceStateGLES m_State;
    std::unique_ptr<TransformFeedbackSkinningGLES> m_Skinning;
    UInt64 m_WriteGeneration = 1;
    UInt64 m_LastBarrierGeneration[13] = {};
    GLbitfield m_PendingBarriers = 0;
    GLbitfield m_BarrierIssueMask = 0x3C2F;
    int m_RandomWriteHighest = -1;
    TextureID m_RandomWriteTextures[8] = {};
    ComputeBufferID m_RandomWriteBuffers[8] = {};
    DataBufferGLES* m_AtomicCounterBuffer = nullptr;
    ComputeBufferGLES* m_AtomicSlots[256] = {};
    std::map<ComputeBufferID, ComputeBufferGLES*> m_ComputeBuffers;
    std::map<ComputeBufferID, DataBufferGLES*> m_ComputeConstantBuffers;
    GLContextTableGLES* m_Contexts;
    int m_ApiLevel;

    // Matrices: the view lives in the built-in parameter block.
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
    Matrix4x4f m_WorldView;
    // Whether m_WorldView is older than the world or view matrix. Kept apart from the upload bits
    // (m_State.matrixChangeBits): a query must not take a pending upload away from the next draw.
    bool m_WorldViewStale;

    GlslGpuProgramGLES* m_CurrentProgram;
    GpuProgramParameters* m_CurrentParameters;
    dynamic_array<UInt8> m_ScratchValues;

    StateCache<DeviceBlendStateGLES> m_BlendStates;
    StateCache<DeviceDepthStateGLES> m_DepthStates;
    StateCache<DeviceStencilStateGLES> m_StencilStates;
    StateCache<DeviceRasterState> m_RasterStates;
    const DeviceBlendState* m_CurrentBlend;
    const DeviceDepthState* m_CurrentDepth;
    const DeviceStencilState* m_CurrentStencil;
    const DeviceRasterState* m_CurrentRaster;
    int m_CurrentStencilRef;
    const DeviceDepthState* m_DefaultDepth;
    const DeviceBlendState* m_NoColorWriteBlend;

    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_NegativeScaleCulling;
    bool m_ScissorEnabled;
    bool m_SRGBWriteRequested;

    VertexDeclarationCacheGLES m_VertexDeclarations;
    dynamic_array<RenderSurfaceGLES*> m_PendingMipSurfaces;
};
