#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceThreaded/ThreadedDynamicVBO.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>

namespace GfxDeviceClientDetail
{
// Operations gated on the threaded flag alone: they go to the worker whenever there is one, also
// while the calling thread holds the real device.
template<GfxDeviceOp Op>
constexpr bool kThreadedGate =
    Op == kGfxDeviceOp_ScheduleGeometryJobs || Op == kGfxDeviceOp_ScheduleDynamicVBOGeometryJobs ||
    Op == kGfxDeviceOp_SyncGeometryJob || Op == kGfxDeviceOp_SyncAllGeometryJobs ||
    Op == kGfxDeviceOp_AddStaticBatchStats || Op == kGfxDeviceOp_BeginDynamicBatching ||
    Op == kGfxDeviceOp_DynamicBatchMesh || Op == kGfxDeviceOp_EndDynamicBatching ||
    Op == kGfxDeviceOp_AddDynamicBatchStats || Op == kGfxDeviceOp_AddSetPassCall ||
    Op == kGfxDeviceOp_ReleaseSharedMeshData || Op == kGfxDeviceOp_ReleaseSharedTextureData ||
    Op == kGfxDeviceOp_ReleaseAsyncCommandArg || Op == kGfxDeviceOp_CreateGPUSkinPoseBuffer ||
    Op == kGfxDeviceOp_DeleteGPUSkinPoseBuffer || Op == kGfxDeviceOp_UpdateSkinPoseBuffer ||
    Op == kGfxDeviceOp_SkinOnGPU || Op == kGfxDeviceOp_GetVertexDeclaration || Op == kGfxDeviceOp_DrawBuffers ||
    Op == kGfxDeviceOp_DynamicVBOFrameUpdate || Op == kGfxDeviceOp_InsertCPUFence ||
    Op == kGfxDeviceOp_SynchronizeStats || Op == kGfxDeviceOp_CreateGpuProgram;
// Gated on either flag.
template<GfxDeviceOp Op>
constexpr bool kEitherGate = Op == kGfxDeviceOp_SetTextureParams || Op == kGfxDeviceOp_UploadTexture2D ||
                             Op == kGfxDeviceOp_UploadTextureSubData2D || Op == kGfxDeviceOp_UploadTextureCube ||
                             Op == kGfxDeviceOp_UploadTexture3D;

// The preset blend record of a write mask: one, zero, one, zero, add, add, no alpha to mask.
bool IsPresetBlend(const GfxBlendState& state)
{
    GfxBlendState preset;
    preset.renderTargetWriteMask = state.renderTargetWriteMask;
    return state.renderTargetWriteMask < 16 && std::memcmp(&preset, &state, sizeof(state)) == 0;
}
} // namespace GfxDeviceClientDetail

// --- Creation ------------------------------------------------------------------------------------

namespace GfxDeviceClientDetail
{
// The factory puts the client in front of a threadable device when threading is asked for.
struct FactoryRegistration
{
    FactoryRegistration() { RegisterGfxDeviceClientCreator(&CreateClientGfxDevice); }
};
FactoryRegistration s_FactoryRegistration;
} // namespace GfxDeviceClientDetail

GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, UInt32 flags)
{
    if ((flags & kGfxClientDirect) != 0)
        return CreateRealGfxDevice(renderer, flags & kGfxClientPassedOn);
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", int(flags & kGfxClientThreaded));
    SetGfxThreadingModeInUse((flags & kGfxClientThreaded) != 0 ? 1 : 2);
    GfxDeviceClient* client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(flags);
    if ((flags & kGfxClientNoDevice) == 0 && !client->Startup(renderer))
    {
        SetGfxThreadingModeInUse(0);
        ORVEX_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    return client;
}

GfxDeviceClient::GfxDeviceClient(UInt32 flags)
    : m_Flags(flags), m_Worker(nullptr), m_RealDevice(nullptr),
      // Threaded means a worker reads the stream: never without a worker.
      m_Threaded((flags & kGfxClientThreaded) != 0 && (flags & (kGfxClientNoDevice | kGfxClientNoWorker)) == 0),
      m_Serialize(m_Threaded), m_PresetsEnabled(true), m_DirtyMask(7), m_Viewport(), m_Scissor(), m_ScissorEnabled(-1),
      m_ActiveDepth(nullptr), m_ActiveCount(1), m_ActiveStages(), m_OwnershipDepth(0), m_CpuFence(0), m_DeviceKey(0),
      m_FrameCounter(0), m_PresentPending(false), m_Wireframe(false), m_SRGBWrite(false)
{
    m_Renderer = kGfxRendererNull;
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_UserProjection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_WorldView.SetIdentity();
    for (RenderSurfaceBase*& color : m_ActiveColor)
        color = nullptr;
    for (int mask = 0; mask < 16; ++mask)
        m_BlendPresets[mask].sourceState.renderTargetWriteMask = UInt32(mask);
    for (int i = 0; i < 18; ++i)
    {
        m_DepthPresets[i].sourceState.depthWrite = UInt8(i / 9);
        m_DepthPresets[i].sourceState.depthFunc = UInt8(i % 9);
    }
    for (int cull = 0; cull < 3; ++cull)
        m_RasterPresets[cull].sourceState.cullMode = cull;
    if (m_Threaded)
        m_MainStream.Create(StreamRingBuffer::kModeThreaded, kMainStreamSize);
    m_RecordingStream.Create(StreamRingBuffer::kModeGrowable, 0);
    m_Writer.SetStream(&m_MainStream, false);
    if ((flags & (kGfxClientNoDevice | kGfxClientNoWorker)) == 0)
    {
        m_Worker = ORVEX_NEW(GfxDeviceWorker, kMemGfxThread)(4, m_Threaded ? &m_MainStream : nullptr);
        m_Worker->SetResolvesClientObjects(true);
    }
}

GfxDeviceClient::~GfxDeviceClient()
{
    if (m_Threaded && m_RealDevice != nullptr && m_Worker != nullptr && m_Worker->IsThreadRunning())
    {
        m_Writer.WriteCommand(kGfxCmd_Quit);
        m_Writer.Submit();
        m_Worker->WaitForReply();
    }
    ORVEX_DELETE(m_Worker, kMemGfxThread);
    m_Worker = nullptr;
    m_RealDevice = nullptr;
    for (auto& entry : m_BlendStates)
        ORVEX_DELETE(entry.second, kMemGfxDevice);
    for (auto& entry : m_DepthStates)
        ORVEX_DELETE(entry.second, kMemGfxDevice);
    for (auto& entry : m_StencilStates)
        ORVEX_DELETE(entry.second, kMemGfxDevice);
    for (auto& entry : m_RasterStates)
        ORVEX_DELETE(entry.second, kMemGfxDevice);
    // The back-buffer records are the client's own; their real records went with the real device.
    for (auto& entry : m_AdoptedSurfaces)
        ORVEX_DELETE(entry.second, kMemGfxDevice);
    ORVEX_DELETE(AsClientSurface(m_BackBufferColorSurface), kMemGfxDevice);
    ORVEX_DELETE(AsClientSurface(m_BackBufferDepthSurface), kMemGfxDevice);
    m_BackBufferColorSurface = nullptr;
    m_BackBufferDepthSurface = nullptr;
}

bool GfxDeviceClient::Startup(GfxDeviceRenderer renderer)
{
    if (m_Worker == nullptr)
        return false;
    GfxDevice* device = CreateRealGfxDevice(renderer, m_Flags & kGfxClientPassedOn);
    return device != nullptr && StartupWithDevice(device);
}

bool GfxDeviceClient::StartupWithDevice(GfxDevice* device)
{
    if (m_Worker == nullptr)
        return false;
    m_Worker->StartWithDevice(device, m_Threaded && (m_Flags & kGfxClientNoThread) == 0);
    SetRealDevice(device);
    AcquireThreadOwnership();
    if (device->IsThreadable())
        static_cast<GfxThreadableDevice*>(device)->OnDeviceCreated(false);
    ReleaseThreadOwnership();
    return true;
}

void GfxDeviceClient::SetRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    m_Renderer = device->GetRenderer();
    AcquireThreadOwnership();
    m_DeviceKey = device->GetDeviceKey191();
    SetBackBufferRecords(device->GetBackBufferColorSurface().object, device->GetBackBufferDepthSurface().object,
                         device->GetBackBufferColorSurface().object, device->GetBackBufferDepthSurface().object);
    CreatePresets();
    ReleaseThreadOwnership();
}

void GfxDeviceClient::CreatePresets()
{
    for (ClientDeviceRasterState& preset : m_RasterPresets)
        preset.real = m_RealDevice->CreateRasterState(preset.sourceState);
    for (ClientDeviceDepthState& preset : m_DepthPresets)
        preset.real = m_RealDevice->CreateDepthState(preset.sourceState);
    for (ClientDeviceBlendState& preset : m_BlendPresets)
        preset.real = m_RealDevice->CreateBlendState(preset.sourceState);
}

template<GfxDeviceOp Op>
bool GfxDeviceClient::Records() const
{
    using namespace GfxDeviceClientDetail;
    if constexpr (kThreadedGate<Op>)
        return m_Threaded;
    else if constexpr (kEitherGate<Op>)
        return m_Threaded || m_Serialize;
    else
        return m_Serialize;
}

void GfxDeviceClient::SubmitAndWait()
{
    m_Writer.Submit();
    if (m_Worker != nullptr && m_Worker->IsThreadRunning())
        m_Worker->WaitForReply();
}

// --- Operations passed on as they are --------------------------------------------------------------

// Operations with a behaviour of their own below; every other is recorded or made on the real
// device as it is (Pass).
#define GFX_CLIENT_OWN(Name) GFX_CLIENT_OWN_##Name
#define GFX_CLIENT_SECOND(a, b, ...) b
#define GFX_CLIENT_PROBE(...) GFX_CLIENT_SECOND(__VA_ARGS__, 0, 0)
#define GFX_CLIENT_IS_OWN(Name) GFX_CLIENT_PROBE(GFX_CLIENT_OWN(Name))
#define GFX_CLIENT_JOIN2(a, b) a##b
#define GFX_CLIENT_JOIN(a, b) GFX_CLIENT_JOIN2(a, b)

// clang-format off
#define GFX_CLIENT_OWN_InvalidateState ~, 1
#define GFX_CLIENT_OWN_DynamicBatchMesh ~, 1
#define GFX_CLIENT_OWN_BeforePluginRender ~, 1
#define GFX_CLIENT_OWN_AfterPluginRender ~, 1
#define GFX_CLIENT_OWN_GetApiLevel ~, 1
#define GFX_CLIENT_OWN_SetDeviceSetting6 ~, 1
#define GFX_CLIENT_OWN_Clear ~, 1
#define GFX_CLIENT_OWN_SetInvertProjectionMatrix ~, 1
#define GFX_CLIENT_OWN_CreateBlendState ~, 1
#define GFX_CLIENT_OWN_CreateDepthState ~, 1
#define GFX_CLIENT_OWN_CreateStencilState ~, 1
#define GFX_CLIENT_OWN_CreateRasterState ~, 1
#define GFX_CLIENT_OWN_SetStencilRef ~, 1
#define GFX_CLIENT_OWN_SetSRGBWrite ~, 1
#define GFX_CLIENT_OWN_GetSRGBWrite ~, 1
#define GFX_CLIENT_OWN_SetInvertCulling ~, 1
#define GFX_CLIENT_OWN_SetForceCullMode ~, 1
#define GFX_CLIENT_OWN_SetWireframe ~, 1
#define GFX_CLIENT_OWN_GetWireframe ~, 1
#define GFX_CLIENT_OWN_SetWorldMatrixAndType ~, 1
#define GFX_CLIENT_OWN_SetWorldMatrix ~, 1
#define GFX_CLIENT_OWN_SetViewMatrix ~, 1
#define GFX_CLIENT_OWN_SetProjectionMatrix ~, 1
#define GFX_CLIENT_OWN_GetWorldViewMatrix ~, 1
#define GFX_CLIENT_OWN_GetWorldMatrix ~, 1
#define GFX_CLIENT_OWN_GetViewMatrix ~, 1
#define GFX_CLIENT_OWN_GetProjectionMatrix ~, 1
#define GFX_CLIENT_OWN_GetDeviceProjectionMatrix ~, 1
#define GFX_CLIENT_OWN_CalculateDeviceProjectionMatrix ~, 1
#define GFX_CLIENT_OWN_SetLODFade ~, 1
#define GFX_CLIENT_OWN_SetViewport ~, 1
#define GFX_CLIENT_OWN_GetViewport ~, 1
#define GFX_CLIENT_OWN_SetScissorRect ~, 1
#define GFX_CLIENT_OWN_DisableScissor ~, 1
#define GFX_CLIENT_OWN_IsScissorEnabled ~, 1
#define GFX_CLIENT_OWN_GetScissorRect ~, 1
#define GFX_CLIENT_OWN_IsShaderActive ~, 1
#define GFX_CLIENT_OWN_SetShadersMainThread ~, 1
#define GFX_CLIENT_OWN_DestroyGpuProgram ~, 1
#define GFX_CLIENT_OWN_DrawBuffers ~, 1
#define GFX_CLIENT_OWN_GetVertexDeclaration ~, 1
#define GFX_CLIENT_OWN_SyncGeometryJob ~, 1
#define GFX_CLIENT_OWN_DestroySubProgram ~, 1
#define GFX_CLIENT_OWN_CreateIndexBuffer ~, 1
#define GFX_CLIENT_OWN_CreateVertexBuffer ~, 1
#define GFX_CLIENT_OWN_UpdateBuffer ~, 1
#define GFX_CLIENT_OWN_DeleteBuffer ~, 1
#define GFX_CLIENT_OWN_BeginBufferWrite ~, 1
#define GFX_CLIENT_OWN_EndBufferWrite ~, 1
#define GFX_CLIENT_OWN_ScheduleGeometryJobs ~, 1
#define GFX_CLIENT_OWN_CreateGPUSkinPoseBuffer ~, 1
#define GFX_CLIENT_OWN_UpdateSkinPoseBuffer ~, 1
#define GFX_CLIENT_OWN_DeleteGPUSkinPoseBuffer ~, 1
#define GFX_CLIENT_OWN_SyncAllGeometryJobs ~, 1
#define GFX_CLIENT_OWN_SetRenderTargets ~, 1
#define GFX_CLIENT_OWN_CreateRenderColorSurface ~, 1
#define GFX_CLIENT_OWN_CreateRenderDepthSurface ~, 1
#define GFX_CLIENT_OWN_DestroyRenderSurface ~, 1
#define GFX_CLIENT_OWN_GetActiveRenderColorSurface ~, 1
#define GFX_CLIENT_OWN_GetActiveRenderDepthSurface ~, 1
#define GFX_CLIENT_OWN_GetActiveRenderTargetCount ~, 1
#define GFX_CLIENT_OWN_GetCurrentTargetWidth ~, 1
#define GFX_CLIENT_OWN_GetCurrentTargetHeight ~, 1
#define GFX_CLIENT_OWN_GetBackBufferColorSurface ~, 1
#define GFX_CLIENT_OWN_GetBackBufferDepthSurface ~, 1
#define GFX_CLIENT_OWN_SetBackBufferColorDepthSurface ~, 1
#define GFX_CLIENT_OWN_RenderSurfaceStructSize ~, 1
#define GFX_CLIENT_OWN_AllocRenderSurface ~, 1
#define GFX_CLIENT_OWN_DeallocRenderSurface ~, 1
#define GFX_CLIENT_OWN_CreateColorSurfacePlatform ~, 1
#define GFX_CLIENT_OWN_CreateDepthSurfacePlatform ~, 1
#define GFX_CLIENT_OWN_CopyRenderSurfaceDesc ~, 1
#define GFX_CLIENT_OWN_DiscardContents ~, 1
#define GFX_CLIENT_OWN_ResetSurfaceContentFlag ~, 1
#define GFX_CLIENT_OWN_IsRenderTextureSizeSupported ~, 1
#define GFX_CLIENT_OWN_CreateTextureID ~, 1
#define GFX_CLIENT_OWN_FreeTextureID ~, 1
#define GFX_CLIENT_OWN_IsDeviceUsable ~, 1
#define GFX_CLIENT_OWN_BeginFrame ~, 1
#define GFX_CLIENT_OWN_EndFrame ~, 1
#define GFX_CLIENT_OWN_PresentToScreen ~, 1
#define GFX_CLIENT_OWN_PresentFrame ~, 1
#define GFX_CLIENT_OWN_IsValidState ~, 1
#define GFX_CLIENT_OWN_HandleInvalidState ~, 1
#define GFX_CLIENT_OWN_PlatformHook123 ~, 1
#define GFX_CLIENT_OWN_InsertCPUFence ~, 1
#define GFX_CLIENT_OWN_GetNextCPUFence ~, 1
#define GFX_CLIENT_OWN_WaitOnCPUFence ~, 1
#define GFX_CLIENT_OWN_AcquireThreadOwnership ~, 1
#define GFX_CLIENT_OWN_ReleaseThreadOwnership ~, 1
#define GFX_CLIENT_OWN_ImmediateShape ~, 1
#define GFX_CLIENT_OWN_BeforeDrawCall ~, 1
#define GFX_CLIENT_OWN_ReservedNoOp142 ~, 1
#define GFX_CLIENT_OWN_ResetFrameStats ~, 1
#define GFX_CLIENT_OWN_BeginFrameStats ~, 1
#define GFX_CLIENT_OWN_EndFrameStats ~, 1
#define GFX_CLIENT_OWN_SaveStats ~, 1
#define GFX_CLIENT_OWN_RestoreStats ~, 1
#define GFX_CLIENT_OWN_SynchronizeStats ~, 1
#define GFX_CLIENT_OWN_RecreateAfterContextLoss ~, 1
#define GFX_CLIENT_OWN_FlushCommands ~, 1
#define GFX_CLIENT_OWN_GetDefaultRTFormat ~, 1
#define GFX_CLIENT_OWN_GetDefaultHDRRTFormat ~, 1
#define GFX_CLIENT_OWN_GetNativeGfxDevice ~, 1
#define GFX_CLIENT_OWN_GetNativeTexturePointer ~, 1
#define GFX_CLIENT_OWN_CreateComputeBufferID ~, 1
#define GFX_CLIENT_OWN_FreeComputeBufferID ~, 1
#define GFX_CLIENT_OWN_HasActiveRandomWriteTargets ~, 1
#define GFX_CLIENT_OWN_SetComputeUniform ~, 1
#define GFX_CLIENT_OWN_ReservedTrue190 ~, 1
#define GFX_CLIENT_OWN_GetDeviceKey191 ~, 1
#define GFX_CLIENT_OWN_ReservedFalse192 ~, 1
#define GFX_CLIENT_OWN_CopyBuiltinShaderParams ~, 1
#define GFX_CLIENT_OWN_ExecuteAsync ~, 1
#define GFX_CLIENT_OWN_CreateDynamicVBO ~, 1
// clang-format on

#define GFX_CLIENT_DEFINE_1(Return, Name, Params, Args, Sync)
#define GFX_CLIENT_DEFINE_0(Return, Name, Params, Args, Sync)                                                    \
    Return GfxDeviceClient::Name Params                                                                          \
    {                                                                                                            \
        return Pass<kGfxDeviceOp_##Name, &GfxDevice::Name, &GfxCommandWriter::Name, GfxCommandCodec::Sync> Args; \
    }
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) \
    GFX_CLIENT_JOIN(GFX_CLIENT_DEFINE_, GFX_CLIENT_IS_OWN(Name))(Return, Name, Params, Args, Sync)
#include "Runtime/GfxDevice/GfxDeviceOperations.def"

#define GFX_CLIENT_PASS(Name, Sync) \
    Pass<kGfxDeviceOp_##Name, &GfxDevice::Name, &GfxCommandWriter::Name, GfxCommandCodec::Sync>

// --- State objects -------------------------------------------------------------------------------

template<typename Record, typename Description, typename Map, typename CreateOnDevice>
Record* GfxDeviceClient::FindOrCreateState(Map& map, const Description& description, GfxDeviceOp op,
                                           CreateOnDevice create)
{
    auto found = map.find(description);
    if (found != map.end())
        return found->second;
    Record* record = ORVEX_NEW(Record, kMemGfxDevice)();
    record->sourceState = description;
    map.emplace(description, record);
    if (m_Serialize)
        create(record, true);
    else if (m_RealDevice != nullptr)
        create(record, false);
    (void)op;
    return record;
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    using namespace GfxDeviceClientDetail;
    if (m_PresetsEnabled && IsPresetBlend(state))
        return &m_BlendPresets[state.renderTargetWriteMask];
    return FindOrCreateState<ClientDeviceBlendState>(m_BlendStates, state, kGfxDeviceOp_CreateBlendState,
                                                     [&](ClientDeviceBlendState* record, bool recorded) {
                                                         if (!recorded)
                                                             record->real = m_RealDevice->CreateBlendState(state);
                                                         else
                                                         {
                                                             // The worker stores the real state in the record; nothing
                                                             // waits for it.
                                                             m_Writer.ExpectReply(&record->real, false);
                                                             m_Writer.CreateBlendState(state);
                                                             m_Writer.Submit();
                                                         }
                                                     });
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    if (m_PresetsEnabled && state.depthFunc < 9 && state.depthWrite < 2)
        return &m_DepthPresets[state.depthWrite * 9 + state.depthFunc];
    return FindOrCreateState<ClientDeviceDepthState>(m_DepthStates, state, kGfxDeviceOp_CreateDepthState,
                                                     [&](ClientDeviceDepthState* record, bool recorded) {
                                                         if (!recorded)
                                                             record->real = m_RealDevice->CreateDepthState(state);
                                                         else
                                                         {
                                                             m_Writer.ExpectReply(&record->real, false);
                                                             m_Writer.CreateDepthState(state);
                                                             m_Writer.Submit();
                                                         }
                                                     });
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return FindOrCreateState<ClientDeviceStencilState>(m_StencilStates, state, kGfxDeviceOp_CreateStencilState,
                                                       [&](ClientDeviceStencilState* record, bool recorded) {
                                                           if (!recorded)
                                                               record->real = m_RealDevice->CreateStencilState(state);
                                                           else
                                                           {
                                                               m_Writer.ExpectReply(&record->real, false);
                                                               m_Writer.CreateStencilState(state);
                                                               m_Writer.Submit();
                                                           }
                                                       });
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    if (m_PresetsEnabled && state.depthBias == 0 && state.slopeScaledDepthBias == 0.0F && state.cullMode >= 0 &&
        state.cullMode < 3)
        return &m_RasterPresets[state.cullMode];
    return FindOrCreateState<ClientDeviceRasterState>(m_RasterStates, state, kGfxDeviceOp_CreateRasterState,
                                                      [&](ClientDeviceRasterState* record, bool recorded) {
                                                          if (!recorded)
                                                              record->real = m_RealDevice->CreateRasterState(state);
                                                          else
                                                          {
                                                              m_Writer.ExpectReply(&record->real, false);
                                                              m_Writer.CreateRasterState(state);
                                                              m_Writer.Submit();
                                                          }
                                                      });
}

// --- The mirror ------------------------------------------------------------------------------------

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_UserProjection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_WorldView.SetIdentity();
    m_DirtyMask = 7;
    GFX_CLIENT_PASS(InvalidateState, ASYNC)();
}

void GfxDeviceClient::BeforePluginRender() {}
void GfxDeviceClient::AfterPluginRender() {}
void GfxDeviceClient::RecreateAfterContextLoss() {}
void GfxDeviceClient::BeforeDrawCall() {}

int GfxDeviceClient::GetApiLevel()
{
    return m_RealDevice != nullptr ? m_RealDevice->GetApiLevel() : 0;
}

void GfxDeviceClient::SetDeviceSetting6(int value)
{
    m_DeviceSetting6 = value;
    GFX_CLIENT_PASS(SetDeviceSetting6, ASYNC)(value);
}

void GfxDeviceClient::Clear(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    GFX_CLIENT_PASS(Clear, ASYNC)(clearFlags, color, depth, stencil);
    if (m_Serialize)
        m_Writer.Submit();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    GFX_CLIENT_PASS(SetInvertProjectionMatrix, ASYNC)(enable);
}

void GfxDeviceClient::SetStencilRef(int stencilRef)
{
    m_StencilRef = stencilRef;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    GFX_CLIENT_PASS(SetSRGBWrite, ASYNC)(enable);
}

bool GfxDeviceClient::GetSRGBWrite()
{
    return m_SRGBWrite;
}

void GfxDeviceClient::SetInvertCulling(bool invert)
{
    m_InvertCulling = invert;
    GFX_CLIENT_PASS(SetInvertCulling, ASYNC)(invert);
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    m_ForceCullMode = cullMode;
    GFX_CLIENT_PASS(SetForceCullMode, ASYNC)(cullMode);
}

void GfxDeviceClient::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    GFX_CLIENT_PASS(SetWireframe, ASYNC)(wireframe);
}

bool GfxDeviceClient::GetWireframe()
{
    return m_Wireframe;
}

void GfxDeviceClient::SetWorldMatrixAndType(const float matrix[16], int transformType)
{
    GfxDevice::SetWorldMatrixAndType(matrix, transformType);
}

void GfxDeviceClient::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World.m_Data, matrix, sizeof(m_World.m_Data));
    m_DirtyMask |= 1;
    GFX_CLIENT_PASS(SetWorldMatrix, COPY)(matrix);
}

void GfxDeviceClient::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View.m_Data, matrix, sizeof(m_View.m_Data));
    m_World.SetIdentity();
    std::memcpy(m_BuiltinParamValues.GetMatrix(kShaderMatView), matrix, sizeof(m_View.m_Data));
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(m_DeviceProjection, m_View, viewProjection);
    std::memcpy(m_BuiltinParamValues.GetMatrix(kShaderMatViewProj), viewProjection.m_Data, sizeof(m_View.m_Data));
    m_DirtyMask |= 3;
    GFX_CLIENT_PASS(SetViewMatrix, COPY)(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const float matrix[16])
{
    std::memcpy(m_UserProjection.m_Data, matrix, sizeof(m_UserProjection.m_Data));
    m_DeviceProjection = m_UserProjection;
    CalculateDeviceProjection(m_DeviceProjection, GetGraphicsCaps().usesOpenGLTextureCoords, m_InvertProjectionMatrix);
    std::memcpy(m_BuiltinParamValues.GetMatrix(kShaderMatProj), m_DeviceProjection.m_Data,
                sizeof(m_DeviceProjection.m_Data));
    m_DirtyMask |= 4;
    GFX_CLIENT_PASS(SetProjectionMatrix, COPY)(matrix);
}

void GfxDeviceClient::UpdateWorldView()
{
    if ((m_DirtyMask & 3) == 0)
        return;
    MultiplyMatrices4x4(m_View, m_World, m_WorldView);
    m_DirtyMask &= ~3U;
}

const float* GfxDeviceClient::GetWorldViewMatrix()
{
    UpdateWorldView();
    return m_WorldView.m_Data;
}

const float* GfxDeviceClient::GetWorldMatrix()
{
    return m_World.m_Data;
}

const float* GfxDeviceClient::GetViewMatrix()
{
    return m_View.m_Data;
}

const float* GfxDeviceClient::GetProjectionMatrix()
{
    return m_UserProjection.m_Data;
}

const float* GfxDeviceClient::GetDeviceProjectionMatrix()
{
    return m_DeviceProjection.m_Data;
}

void GfxDeviceClient::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLTextureCoords, bool invertY)
{
    GfxDevice::CalculateDeviceProjectionMatrix(matrix, usesOpenGLTextureCoords, invertY);
}

void GfxDeviceClient::SetLODFade(float fade)
{
    GfxDevice::SetLODFade(fade);
    GFX_CLIENT_PASS(SetLODFade, ASYNC)(fade);
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    GFX_CLIENT_PASS(SetViewport, ASYNC)(rect);
}

void GfxDeviceClient::GetViewport(RectInt& outRect)
{
    outRect = m_Viewport;
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = 1;
    GFX_CLIENT_PASS(SetScissorRect, ASYNC)(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = 0;
    GFX_CLIENT_PASS(DisableScissor, ASYNC)();
}

bool GfxDeviceClient::IsScissorEnabled()
{
    return m_ScissorEnabled == 1;
}

void GfxDeviceClient::GetScissorRect(RectInt& outRect)
{
    outRect = m_Scissor;
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage)
{
    return stage >= 0 && stage < kShaderTypeCount && m_ActiveStages[stage];
}

void GfxDeviceClient::SetShadersMainThread(const ShaderPassPrograms& programs, const ShaderPropertySheet& properties,
                                           const GpuProgramParameters* const* parameters)
{
    // The shader layer binds a threadable device's programs with prepared blocks only.
    GfxThreadableDevice::SetShadersMainThread(programs, properties, parameters);
}

void GfxDeviceClient::SetShadersThreadable(const ShaderPassPrograms& programs,
                                           const GpuProgramParameters* const* parameters,
                                           const ShaderPropertySheet& properties)
{
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_ActiveStages[stage] = programs.programs[stage] != nullptr;
    if (m_Serialize && m_RecordingDepth > 0)
    {
        // The values a list patches at every call: their places in the recorded bytes.
        UInt32 offsets[kShaderTypeCount] = {};
        m_Writer.WriteSetShadersThreadable(programs, parameters, properties, offsets);
        if (programs.patches == nullptr)
            return;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            if (programs.programs[stage] == nullptr || programs.values[stage] == nullptr)
                continue;
            // A texture no sheet had would have to be found by name at every call.
            if (programs.patches->usesDefaultTexture[stage])
                m_NotReplayable = true;
            for (int group = 0; group < ThreadedDisplayList::kPatchGroupCount; ++group)
            {
                for (ValuePatch patch : programs.patches->lists[stage][group])
                {
                    if (patch.offset + ThreadedDisplayList::GetPatchValueSize(group) > programs.valueSizes[stage])
                        continue;
                    patch.offset += offsets[stage];
                    m_RecordedPatches[group].push_back(patch);
                }
            }
        }
    }
    else if (m_Serialize)
        m_Writer.WriteSetShadersThreadable(programs, parameters, properties);
    else if (m_RealDevice != nullptr && m_RealDevice->IsThreadable())
        static_cast<GfxThreadableDevice*>(m_RealDevice)->SetShadersThreadable(programs, parameters, properties);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (m_Threaded && !IsRealGfxDeviceThreadOwner())
        m_Writer.DestroyGpuProgram(program);
    else if (m_RealDevice != nullptr)
        m_RealDevice->DestroyGpuProgram(program);
}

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

// --- Frames, fences, ownership ---------------------------------------------------------------------

bool GfxDeviceClient::IsDeviceUsable()
{
    if (m_Worker != nullptr && m_Threaded)
        return true;
    return m_RealDevice != nullptr && m_RealDevice->IsDeviceUsable();
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchSource& source, UInt32 firstVertex,
                                       UInt32 vertexCount, const UInt16* indices, UInt32 indexCount,
                                       UInt32 transformFlags)
{
    if (!m_Threaded || m_Worker == nullptr || UInt64(firstVertex) + vertexCount > source.vertexCount ||
        (indices == nullptr && indexCount != 0))
    {
        // Performed now, or left for the device to refuse as it would the mesh anyway.
        GFX_CLIENT_PASS(DynamicBatchMesh, COPY)
        (matrix, source, firstVertex, vertexCount, indices, indexCount, transformFlags);
        return;
    }
    // One block: the indices counted from the range's first vertex, then each stream's range.
    size_t size = (size_t(indexCount) * sizeof(UInt16) + 15) & ~size_t(15);
    size_t offsets[kMaxVertexStreams] = {};
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        offsets[s] = size;
        if (source.streams[s] != nullptr)
            size += (size_t(vertexCount) * source.strides[s] + 15) & ~size_t(15);
    }
    BatchCopy copy{m_CpuFence + 1, dynamic_array<UInt8>(kMemGfxDevice)};
    copy.bytes.resize_uninitialized(size);
    UInt16* rebased = reinterpret_cast<UInt16*>(copy.bytes.data());
    for (UInt32 i = 0; i < indexCount; ++i)
        rebased[i] = UInt16(indices[i] - firstVertex);
    DynamicBatchSource copied = source;
    copied.vertexCount = vertexCount;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (source.streams[s] == nullptr)
            continue;
        const size_t bytes = size_t(vertexCount) * source.strides[s];
        if (bytes != 0)
            std::memcpy(copy.bytes.data() + offsets[s], source.streams[s] + size_t(firstVertex) * source.strides[s],
                        bytes);
        copied.streams[s] = copy.bytes.data() + offsets[s];
    }
    GFX_CLIENT_PASS(DynamicBatchMesh, COPY)(matrix, copied, 0, vertexCount, rebased, indexCount, transformFlags);
    // A list played again would name a copy that is gone.
    if (m_RecordingDepth > 0)
        m_NotReplayable = true;
    m_BatchCopies.push_back(std::move(copy));
}

void GfxDeviceClient::ReleasePassedBatchCopies()
{
    if (m_BatchCopies.empty() || m_Worker == nullptr)
        return;
    // The fence after the newest copy; the copies before a passed fence are done with.
    if (m_BatchCopies.back().fence == m_CpuFence + 1)
        InsertCPUFence();
    const UInt32 passed = m_Worker->GetPassedFenceCount();
    while (!m_BatchCopies.empty() && SInt32(m_BatchCopies.front().fence - passed) <= 0)
        m_BatchCopies.pop_front();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    ReleasePassedBatchCopies();
    if (m_Serialize)
    {
        // At most one frame ahead of the worker's presents.
        if (m_PresentPending && m_Worker != nullptr && m_Worker->IsThreadRunning())
            m_Worker->WaitForEvent(GfxDeviceWorker::kEventPresentDone);
        m_PresentPending = false;
        m_Writer.BeginFrame();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginFrame();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    GFX_CLIENT_PASS(EndFrame, ASYNC)();
}

void GfxDeviceClient::PresentToScreen()
{
    Present(false, 0);
}

void GfxDeviceClient::PresentFrame(int value)
{
    Present(true, value);
}

void GfxDeviceClient::Present(bool hasArgument, int value)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr && hasArgument)
            m_RealDevice->PresentFrame(value);
        else if (m_RealDevice != nullptr)
            m_RealDevice->PresentToScreen();
        return;
    }
    // The present semaphore gets one signal per pending present: BeginFrame takes it.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_FrameCounter;
    UInt32 flags = wasPending ? 0U : UInt32(GfxCommandWriter::kPresentSignal);
    if (hasArgument)
        flags |= GfxCommandWriter::kPresentHasArgument;
    m_Writer.WritePresentFrame(flags, m_FrameCounter, value);
    m_Writer.Submit();
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    AcquireThreadOwnership();
    const bool handled = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    return handled;
}

void GfxDeviceClient::PlatformHook123(int value)
{
    if (m_RealDevice != nullptr)
        GetRealGfxDevice()->PlatformHook123(value);
}

UInt32 GfxDeviceClient::InsertCPUFence()
{
    if (m_Worker == nullptr || !m_Threaded)
        return 0;
    m_Writer.InsertCPUFence();
    m_Writer.Submit();
    return ++m_CpuFence;
}

UInt32 GfxDeviceClient::GetNextCPUFence()
{
    return m_Worker != nullptr && m_Threaded ? m_CpuFence + 1 : 0;
}

void GfxDeviceClient::WaitOnCPUFence(UInt32 fence)
{
    if (m_Worker == nullptr || !m_Threaded)
        return;
    if (SInt32(fence - m_CpuFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (m_Worker == nullptr || !m_Threaded || !m_Worker->IsThreadRunning())
        return;
    if (m_OwnershipDepth++ != 0)
        return;
    // The worker lets go of the device and says so; then it is this thread's.
    m_Writer.ExpectReply(nullptr, (m_Flags & kGfxClientNoWorker) == 0);
    m_Writer.ReleaseThreadOwnership();
    m_Writer.Submit();
    if ((m_Flags & kGfxClientNoWorker) == 0)
        m_Worker->WaitForReply();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    m_Serialize = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (m_Worker == nullptr || !m_Threaded || !m_Worker->IsThreadRunning() || m_OwnershipDepth == 0)
        return;
    if (--m_OwnershipDepth != 0)
        return;
    m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    m_Writer.ExpectReply(nullptr, (m_Flags & kGfxClientNoWorker) == 0);
    m_Writer.AcquireThreadOwnership();
    m_Writer.Submit();
    if ((m_Flags & kGfxClientNoWorker) == 0)
        m_Worker->WaitForReply();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    AcquireThreadOwnership();
    void* native = m_RealDevice != nullptr ? m_RealDevice->GetNativeGfxDevice() : nullptr;
    ReleaseThreadOwnership();
    return native;
}

intptr_t GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireThreadOwnership();
    const intptr_t native = m_RealDevice != nullptr ? m_RealDevice->GetNativeTexturePointer(texture) : 0;
    ReleaseThreadOwnership();
    return native;
}

// --- Statistics and the rest -----------------------------------------------------------------------

void GfxDeviceClient::ImmediateShape(float x, float y, float z, float scale, int shape)
{
    GfxDevice::ImmediateShape(x, y, z, scale, shape);
}

void GfxDeviceClient::ReservedNoOp142(int value)
{
    GfxDevice::ReservedNoOp142(value);
}

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    GFX_CLIENT_PASS(ResetFrameStats, ASYNC)();
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    m_WriterBlockedAtFrameStart = m_Threaded ? m_MainStream.GetWriterBlockedSeconds() : 0.0;
    GFX_CLIENT_PASS(BeginFrameStats, ASYNC)();
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    // Waiting for room in the ring is not the main thread's own work.
    if (m_Threaded)
        m_Stats.renderTime -= float(m_MainStream.GetWriterBlockedSeconds() - m_WriterBlockedAtFrameStart);
    GFX_CLIENT_PASS(EndFrameStats, ASYNC)();
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    GFX_CLIENT_PASS(SaveStats, ASYNC)();
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    GFX_CLIENT_PASS(RestoreStats, ASYNC)();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (m_Worker != nullptr && m_Threaded)
    {
        m_Worker->GetLastFrameStats(m_Stats);
        m_Writer.SynchronizeStats();
    }
    else if (m_RealDevice != nullptr)
        m_Stats.CopyCountersFrom(m_RealDevice->GetFrameStats());
}

void GfxDeviceClient::FlushCommands()
{
    if (m_Threaded)
        m_Writer.Submit();
}

int GfxDeviceClient::GetDefaultRTFormat()
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRTFormat() : 0;
}

int GfxDeviceClient::GetDefaultHDRRTFormat()
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRTFormat() : 0;
}

ComputeBufferID GfxDeviceClient::CreateComputeBufferID()
{
    return GfxDevice::CreateComputeBufferID();
}

void GfxDeviceClient::FreeComputeBufferID(ComputeBufferID buffer)
{
    GfxDevice::FreeComputeBufferID(buffer);
}

bool GfxDeviceClient::HasActiveRandomWriteTargets()
{
    return false;
}

void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle program, int nameID, const void* data, size_t size)
{
    GfxDevice::SetComputeUniform(program, nameID, data, size);
}

bool GfxDeviceClient::ReservedTrue190()
{
    return m_RealDevice == nullptr || m_RealDevice->ReservedTrue190();
}

int GfxDeviceClient::GetDeviceKey191()
{
    return m_DeviceKey;
}

bool GfxDeviceClient::ReservedFalse192()
{
    return GfxDevice::ReservedFalse192();
}

void GfxDeviceClient::CopyBuiltinShaderParams(const GfxDevice& other)
{
    if (&other == this)
        return;
    GfxDevice::CopyBuiltinShaderParams(other);
    for (RenderSurfaceBase*& color : m_ActiveColor)
        color = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveCount = 0;
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return ORVEX_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

void GfxDeviceClient::ExecuteAsync(GfxAsyncCommandFunc* command, GfxDeviceAsyncCommandArg* arg, JobFence& fence)
{
    GfxDevice::ExecuteAsync(command, arg, fence);
}

// --- Display lists ---------------------------------------------------------------------------------

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, size_t size)
    : m_Client(client), m_Bytes(kMemGfxDevice),
      m_CalledLists(kMemGfxDevice), m_Patches{dynamic_array<ValuePatch>(kMemDynamicArray),
                                              dynamic_array<ValuePatch>(kMemDynamicArray),
                                              dynamic_array<ValuePatch>(kMemDynamicArray),
                                              dynamic_array<ValuePatch>(kMemDynamicArray),
                                              dynamic_array<ValuePatch>(kMemDynamicArray)}
{
    m_Bytes.resize_uninitialized(size);
    if (size != 0)
        std::memcpy(m_Bytes.data(), bytes, size);
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_CalledLists)
        ThreadSharedObject::Release(list, kMemGfxDevice);
}

void ThreadedDisplayList::AdoptCalledLists(dynamic_array<ThreadedDisplayList*>& lists)
{
    m_CalledLists.swap(lists);
    lists.clear();
}

void ThreadedDisplayList::AdoptPatches(dynamic_array<ValuePatch> (&patches)[kPatchGroupCount])
{
    for (int group = 0; group < kPatchGroupCount; ++group)
    {
        m_Patches[group].swap(patches[group]);
        patches[group].clear();
    }
}

size_t ThreadedDisplayList::GetPatchValueSize(int group)
{
    static const size_t kSizes[kPatchGroupCount] = {sizeof(float), sizeof(Vector4f), 16 * sizeof(float),
                                                    sizeof(GfxTextureParam), sizeof(ComputeBufferID)};
    return group >= 0 && group < kPatchGroupCount ? kSizes[group] : 0;
}

namespace GfxDeviceClientDetail
{
// The value of a patch as the sheet and the built-in values give it now; a name neither has gets
// the default (0, the zero vector, the identity, the default texture of any dimension, no buffer).
void ResolvePatchValue(int group, const ValuePatch& patch, const ShaderPropertySheet& sheet,
                       const BuiltinShaderParamValues& builtins, UInt8* out)
{
    PropertySource source = {-1, kPropertySourceNoName};
    switch (group)
    {
        case kPropertyGroupFloat:
            std::memcpy(out, GetShaderFloatProperty(patch.nameID, nullptr, &sheet, &builtins, source), sizeof(float));
            break;
        case kPropertyGroupVector:
            std::memcpy(out, GetShaderVectorProperty(patch.nameID, nullptr, &sheet, &builtins, source),
                        sizeof(Vector4f));
            break;
        case kPropertyGroupMatrix:
            std::memcpy(out, GetShaderMatrixProperty(patch.nameID, nullptr, &sheet, &builtins, source),
                        16 * sizeof(float));
            break;
        case kPropertyGroupTexture:
        {
            const PropertySheetTexture* texture =
                GetShaderTextureProperty(patch.nameID, kTexDimAny, nullptr, &sheet, &builtins, source);
            const GfxTextureParam binding{patch.value0, patch.value1, texture != nullptr ? texture->textureID : 0};
            std::memcpy(out, &binding, sizeof(binding));
            break;
        }
        default:
        {
            const ComputeBufferID* buffer = GetShaderBufferProperty(patch.nameID, nullptr, &sheet, source);
            const ComputeBufferID value = buffer != nullptr ? *buffer : ComputeBufferID(0);
            std::memcpy(out, &value, sizeof(value));
            break;
        }
    }
}
} // namespace GfxDeviceClientDetail

void ThreadedDisplayList::WritePatches(GfxCommandWriter& writer, const ShaderPropertySheet& properties) const
{
    const BuiltinShaderParamValues& builtins = m_Client.GetBuiltinParamValues();
    dynamic_array<UInt8> staging(kMemGfxThread);
    for (int group = 0; group < kPatchGroupCount; ++group)
    {
        const dynamic_array<ValuePatch>& patches = m_Patches[group];
        if (patches.empty())
            continue;
        // A list of many draws patches many values: each group's travel by the payload rule.
        const size_t size = GetPatchValueSize(group);
        GfxCommandCodec::WriteFilledData(
            *writer.GetStream(), size * patches.size(), writer.IsRecording(), staging, [&](void* destination) {
                UInt8* block = static_cast<UInt8*>(destination);
                for (size_t i = 0; i < patches.size(); ++i)
                    GfxDeviceClientDetail::ResolvePatchValue(group, patches[i], properties, builtins, block + i * size);
            });
    }
}

void ThreadedDisplayList::ReadPatches(StreamRingBuffer& stream, bool playing, dynamic_array<UInt8>& scratch)
{
    for (int group = 0; group < kPatchGroupCount; ++group)
    {
        const dynamic_array<ValuePatch>& patches = m_Patches[group];
        if (patches.empty())
            continue;
        const size_t size = GetPatchValueSize(group);
        const UInt8* block = static_cast<const UInt8*>(
            GfxCommandCodec::ReadBufferData(stream, size * patches.size(), false, playing, scratch));
        if (block == nullptr)
            continue;
        for (size_t i = 0; i < patches.size(); ++i)
        {
            // Offsets were checked against the recorded bytes when the list was made.
            std::memcpy(m_Bytes.data() + patches[i].offset, block + i * size, size);
        }
    }
}

void ThreadedDisplayList::ApplyPatches(const ShaderPropertySheet& properties)
{
    const BuiltinShaderParamValues& builtins = m_Client.GetBuiltinParamValues();
    for (int group = 0; group < kPatchGroupCount; ++group)
    {
        for (const ValuePatch& patch : m_Patches[group])
            GfxDeviceClientDetail::ResolvePatchValue(group, patch, properties, builtins, m_Bytes.data() + patch.offset);
    }
}

void ThreadedDisplayList::Call(const ShaderPropertySheet& properties)
{
    if (m_Client.IsSerializing())
    {
        // The worker drops this reference at the list's end. A call recorded into another list
        // plays with every playback of that list: its reference is the recorded list's, and the
        // worker takes one of its own for each playback.
        Retain();
        if (m_Client.IsRecordingList())
            m_Client.NoteCalledWhileRecording(this);
        // The worker stores the values that follow into the bytes before it plays them.
        m_Client.GetWriter().WriteCommand(kGfxCmd_CallDisplayList, this);
        WritePatches(m_Client.GetWriter(), properties);
    }
    else if (m_Client.GetWorker() != nullptr)
    {
        ApplyPatches(properties);
        m_Client.GetWorker()->CallImmediate(this);
    }
}

void GfxDeviceClient::BeginRecording()
{
    ++m_RecordingDepth;
    m_IsRecording = true;
    m_NotReplayable = false;
    for (dynamic_array<ValuePatch>& patches : m_RecordedPatches)
        patches.clear();
    m_RecordingStream.ResetForRecording();
    m_Writer.SetStream(&m_RecordingStream, true);
    m_Serialize = true;
}

bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet& properties)
{
    m_Writer.WriteCommand(kGfxCmd_DisplayListEnd);
    ThreadedDisplayList* list = ORVEX_NEW(ThreadedDisplayList, kMemGfxDevice)(*this, m_RecordingStream.GetBuffer(),
                                                                              m_RecordingStream.GetCurrentSize());
    const bool replayable = !m_NotReplayable;
    list->AdoptCalledLists(m_CalledLists);
    // A patch outside the recorded bytes (none is made so) would write past them at a call.
    for (dynamic_array<ValuePatch>& patches : m_RecordedPatches)
    {
        const size_t group = size_t(&patches - m_RecordedPatches);
        const size_t size = ThreadedDisplayList::GetPatchValueSize(int(group));
        patches.erase(std::remove_if(patches.begin(), patches.end(),
                                     [&](const ValuePatch& patch) {
                                         return size_t(patch.offset) + size > list->GetPlaybackSize();
                                     }),
                      patches.end());
    }
    list->AdoptPatches(m_RecordedPatches);
    m_RecordingStream.ResetForRecording();
    m_NotReplayable = false;
    m_RecordingDepth = std::max(0, m_RecordingDepth - 1);
    m_IsRecording = m_RecordingDepth > 0;
    m_Serialize = m_RecordingDepth > 0 || m_Threaded;
    m_Writer.SetStream(&m_MainStream, false);

    // The recorded calls take effect now.
    list->Call(properties);
    if (!replayable)
    {
        ThreadSharedObject::Release(list, kMemGfxDevice);
        list = nullptr;
    }
    if (outList != nullptr)
        *outList = list;
    else if (list != nullptr)
        ThreadSharedObject::Release(list, kMemGfxDevice);
    return replayable;
}
