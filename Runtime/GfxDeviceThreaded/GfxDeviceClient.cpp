/*
 * Stands in front of a real graphics device and either records each call into a command stream for
 * a worker or makes it on the real device directly, depending on the creation flags. Plain
 * operations are generated from the operation list; those that need a client-side copy, a record
 * of their own or a special order are marked as own and defined separately. Getters for mirrored
 * state answer from the client's copies, so they need no round trip to the worker. State objects
 * are handed out as client records whose real counterpart may be filled in later. The constructor
 * makes streams and worker first, then startup attaches the device and creates the presets.
 */
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"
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

// --- Creation ------------------------------------------------------------------------------------

namespace GfxDeviceClientDetail
{
// The factory puts the client in front of a threadable device when threading is asked for.
struct FactoryRegistration
{
    FactoryRegistration() { RegisterGfxDeviceClientCreator(&CreateClientGfxDevice); }
};
// The object holds no data; it exists so that its constructor registers the creator during static
// initialisation.
FactoryRegistration s_FactoryRegistration;
} // namespace GfxDeviceClientDetail

// With kGfxClientDirect no client is made and the caller gets the real device itself. With
// kGfxClientNoDevice the client is returned without startup and has no real device. With
// kGfxClientNoWorker alone, Startup finds no worker and fails, so the result is null.
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, UInt32 flags)
{
    if ((flags & kGfxClientDirect) != 0)
        return CreateRealGfxDevice(renderer, flags & kGfxClientPassedOn);
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", int(flags & kGfxClientThreaded));
    // The mode is published before Startup, so device creation already runs with it set: 1 for
    // threaded, 2 for a client without threading. A failed startup puts it back to 0.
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

// m_Serialize is initialised from m_Threaded, and members are initialised in declaration order, so
// m_Threaded has to stay declared before it. m_ScissorEnabled starts at -1, meaning that neither
// SetScissorRect nor DisableScissor has been called. The dirty mask starts at 7, all three bits
// set, so the first read of a derived matrix computes it.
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
    // The write mask is its own index, which is how CreateBlendState finds a preset again.
    for (int mask = 0; mask < 16; ++mask)
        m_BlendPresets[mask].sourceState.renderTargetWriteMask = UInt32(mask);
    // Lays out two blocks of nine compare functions, the first without depth writes and the second
    // with them. Index 13 gives depthWrite 13 / 9 = 1 and depthFunc 13 % 9 = 4; CreateDepthState
    // goes the other way with 1 * 9 + 4 = 13. Both formulas have to change together.
    for (int i = 0; i < 18; ++i)
    {
        m_DepthPresets[i].sourceState.depthWrite = UInt8(i / 9);
        m_DepthPresets[i].sourceState.depthFunc = UInt8(i % 9);
    }
    for (int cull = 0; cull < 3; ++cull)
        m_RasterPresets[cull].sourceState.cullMode = cull;
    if (m_Threaded)
        m_MainStream.Create(StreamRingBuffer::kModeThreaded, kMainStreamSize);
    // Unlike the main stream, this one is made in every mode. It grows on demand, so it begins
    // with size 0.
    m_RecordingStream.Create(StreamRingBuffer::kModeGrowable, 0);
    m_Writer.SetStream(&m_MainStream, false);
    if ((flags & (kGfxClientNoDevice | kGfxClientNoWorker)) == 0)
    {
        // A client without threading still gets a worker, because startup requires one, but that
        // worker has no stream to read.
        m_Worker = ORVEX_NEW(GfxDeviceWorker, kMemGfxThread)(4, m_Threaded ? &m_MainStream : nullptr);
        m_Worker->SetResolvesClientObjects(true);
    }
}

// The order matters: unreplayed records can hold the address of a state record's real field, given
// to ExpectReply by the Create functions. The worker is therefore told to quit, waited for and
// deleted before the state records are freed.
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
    // The maps own the records that FindOrCreateState allocated. Presets are array members of the
    // client and never enter the maps, so they must not be deleted here.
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
    // Tested before the real device is created, since without a worker nothing would take the new
    // device over.
    if (m_Worker == nullptr)
        return false;
    GfxDevice* device = CreateRealGfxDevice(renderer, m_Flags & kGfxClientPassedOn);
    return device != nullptr && StartupWithDevice(device);
}

// The worker takes the device first, and only then does this thread call it, inside an ownership
// pair. The worker runs a thread of its own only for a threaded client without kGfxClientNoThread;
// with that flag, calls are still recorded but SubmitAndWait does not sleep.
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

// The device must not be null. Ownership is held around the direct calls that read the key and the
// back buffer and create the presets, because the worker may already be running on the same
// device.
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

// Calls the real device directly, without a record, so the caller must hold thread ownership.
// Afterwards each preset has its real state, and the Create functions can hand presets out without
// any further device call.
void GfxDeviceClient::CreatePresets()
{
    for (ClientDeviceRasterState& preset : m_RasterPresets)
        preset.real = m_RealDevice->CreateRasterState(preset.sourceState);
    for (ClientDeviceDepthState& preset : m_DepthPresets)
        preset.real = m_RealDevice->CreateDepthState(preset.sourceState);
    for (ClientDeviceBlendState& preset : m_BlendPresets)
        preset.real = m_RealDevice->CreateBlendState(preset.sourceState);
}

// Sleeps only when a worker thread runs, since otherwise nobody would signal the semaphore. The
// caller must have written a record whose reply signals (ExpectReply with true), or the wait has
// no answer to wake it.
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
// Turns a mark into 1 or 0. For a marked name such as Clear, GFX_CLIENT_OWN_Clear expands to two
// items, so the second argument of GFX_CLIENT_SECOND is 1. For an unmarked name the pasted token
// stays a single item, and the padding 0 moves into second place.
#define GFX_CLIENT_SECOND(a, b, ...) b
#define GFX_CLIENT_PROBE(...) GFX_CLIENT_SECOND(__VA_ARGS__, 0, 0)
#define GFX_CLIENT_IS_OWN(Name) GFX_CLIENT_PROBE(GFX_CLIENT_OWN(Name))
// Two levels are needed: the outer macro expands its arguments first, so the probe has become 0 or
// 1 by the time ## pastes it. Pasting directly would join the unexpanded macro name.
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
// Defines the member for an unmarked operation; the variant for marked ones is empty. A mark
// without a definition elsewhere therefore leaves the member undefined at link time, and a
// definition without a mark makes it defined twice.
#define GFX_CLIENT_DEFINE_0(Return, Name, Params, Args, Sync)                                                    \
    Return GfxDeviceClient::Name Params                                                                          \
    {                                                                                                            \
        return Pass<kGfxDeviceOp_##Name, &GfxDevice::Name, &GfxCommandWriter::Name, GfxCommandCodec::Sync> Args; \
    }
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) \
    GFX_CLIENT_JOIN(GFX_CLIENT_DEFINE_, GFX_CLIENT_IS_OWN(Name))(Return, Name, Params, Args, Sync)
#include "Runtime/GfxDevice/GfxDeviceOperations.def"

// --- Mirrored state --------------------------------------------------------------------------------

// Operations whose value the client keeps beside passing the operation on (GFX_CLIENT_SETS_) or
// answers from that copy without asking the device (GFX_CLIENT_GETS_); GFX_CLIENT_MEMBER_ names
// the copy. Their members are made from the operation list; they are the client's own above.
// clang-format off
#define GFX_CLIENT_SETS_SetDeviceSetting6 ~, 1
#define GFX_CLIENT_SETS_SetSRGBWrite ~, 1
#define GFX_CLIENT_SETS_SetInvertCulling ~, 1
#define GFX_CLIENT_SETS_SetForceCullMode ~, 1
#define GFX_CLIENT_SETS_SetWireframe ~, 1
#define GFX_CLIENT_SETS_SetViewport ~, 1
#define GFX_CLIENT_GETS_GetSRGBWrite ~, 1
#define GFX_CLIENT_GETS_GetWireframe ~, 1
// A name marked as set or get needs an entry here and also an own mark above. Without the own
// mark, both this section and the plain expansion would define the member.
#define GFX_CLIENT_MEMBER_SetDeviceSetting6 m_DeviceSetting6
#define GFX_CLIENT_MEMBER_SetSRGBWrite m_SRGBWrite
#define GFX_CLIENT_MEMBER_SetInvertCulling m_InvertCulling
#define GFX_CLIENT_MEMBER_SetForceCullMode m_ForceCullMode
#define GFX_CLIENT_MEMBER_SetWireframe m_Wireframe
#define GFX_CLIENT_MEMBER_SetViewport m_Viewport
#define GFX_CLIENT_MEMBER_GetSRGBWrite m_SRGBWrite
#define GFX_CLIENT_MEMBER_GetWireframe m_Wireframe
// clang-format on

#define GFX_CLIENT_IS_SET(Name) GFX_CLIENT_PROBE(GFX_CLIENT_SETS_##Name)
#define GFX_CLIENT_IS_GET(Name) GFX_CLIENT_PROBE(GFX_CLIENT_GETS_##Name)
// Args is a list in parentheses, so writing this macro's name in front of it forms a call that
// picks the first argument: (a, b) gives a.
#define GFX_CLIENT_FIRST(first, ...) first
#define GFX_CLIENT_SET_0(Return, Name, Params, Args, Sync)
// The copy is updated on the calling thread before the operation is passed on, so a getter called
// right after the setter sees the new value even while the worker has yet to replay the record.
#define GFX_CLIENT_SET_1(Return, Name, Params, Args, Sync) \
    Return GfxDeviceClient::Name Params                    \
    {                                                      \
        GFX_CLIENT_MEMBER_##Name = GFX_CLIENT_FIRST Args;  \
        GFX_CLIENT_PASS(Name, Sync) Args;                  \
    }
#define GFX_CLIENT_GET_0(Return, Name, Params, Args, Sync)
#define GFX_CLIENT_GET_1(Return, Name, Params, Args, Sync) \
    Return GfxDeviceClient::Name Params                    \
    {                                                      \
        return GFX_CLIENT_MEMBER_##Name;                   \
    }
// Goes through the operation list a second time. An operation with neither mark selects two empty
// macros and yields nothing.
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) \
    GFX_CLIENT_JOIN(GFX_CLIENT_SET_, GFX_CLIENT_IS_SET(Name))          \
    (Return, Name, Params, Args, Sync)                                 \
        GFX_CLIENT_JOIN(GFX_CLIENT_GET_, GFX_CLIENT_IS_GET(Name))(Return, Name, Params, Args, Sync)
#include "Runtime/GfxDevice/GfxDeviceOperations.def"

// --- State objects -------------------------------------------------------------------------------

template<typename Record, typename Description, typename Map, typename CreateOnDevice>
Record* GfxDeviceClient::FindOrCreateState(Map& map, const Description& description, GfxDeviceOp op,
                                           CreateOnDevice create)
{
    // Equal descriptions share one record, so repeated creation returns the same pointer and costs
    // no device call.
    auto found = map.find(description);
    if (found != map.end())
        return found->second;
    Record* record = ORVEX_NEW(Record, kMemGfxDevice)();
    record->sourceState = description;
    // The map stores a pointer to a separately allocated record, so later insertions cannot move
    // the record. The worker relies on that, as it writes to the address of real at a later time.
    map.emplace(description, record);
    // With neither a stream nor a real device, create is not called at all and the record holds
    // only its description.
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
    // The mask indexes the 16 presets directly, so IsPresetBlend may accept only masks from 0 to
    // 15.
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
                                                             // ExpectReply has to come just before the operation,
                                                             // because the next record with a reply block takes
                                                             // the slot and clears it. Until the worker has
                                                             // replayed the record, real is not yet valid for a
                                                             // reader on this thread.
                                                             m_Writer.CreateBlendState(state);
                                                             // Makes the record visible to the worker at once
                                                             // instead of leaving it for the automatic submit
                                                             // after 64 records.
                                                             m_Writer.Submit();
                                                         }
                                                     });
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    // Both fields are range-checked because together they form the index: the largest accepted
    // pair, depthWrite 1 and depthFunc 8, gives 17, the last of the 18 presets. Other values go to
    // the map.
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
    // Stencil states have no presets, so each request goes through the map.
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
    // Presets differ only in cull mode and have no bias. cullMode 2 with both biases zero returns
    // preset 2, while the same mode with depthBias 1 gets a record in the map. The lower bound
    // guards the index against negative modes.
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
    // Marks world, view and projection (bits 1, 2 and 4) as changed, so the next
    // GetWorldViewMatrix multiplies again.
    m_DirtyMask = 7;
    GFX_CLIENT_PASS(InvalidateState, ASYNC)();
}

// These are marked as own and have empty bodies, so the calls reach neither the stream nor the
// device.
void GfxDeviceClient::BeforePluginRender() {}
void GfxDeviceClient::AfterPluginRender() {}
void GfxDeviceClient::RecreateAfterContextLoss() {}
void GfxDeviceClient::BeforeDrawCall() {}

int GfxDeviceClient::GetApiLevel()
{
    // Asks the real device on the calling thread without writing a record; a client without a
    // device answers 0.
    return m_RealDevice != nullptr ? m_RealDevice->GetApiLevel() : 0;
}

void GfxDeviceClient::Clear(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    GFX_CLIENT_PASS(Clear, ASYNC)(clearFlags, color, depth, stencil);
    // Submitting here lets the worker begin on the clear while the client is still recording what
    // follows.
    if (m_Serialize)
        m_Writer.Submit();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    // The comparison needs the old value, so it precedes the base call. Setting the same value
    // again writes no record.
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    GFX_CLIENT_PASS(SetInvertProjectionMatrix, ASYNC)(enable);
}

void GfxDeviceClient::SetStencilRef(int stencilRef)
{
    // Only stores the value; no record is written and no device call is made here.
    m_StencilRef = stencilRef;
}

void GfxDeviceClient::SetWorldMatrixAndType(const float matrix[16], int transformType)
{
    GfxDevice::SetWorldMatrixAndType(matrix, transformType);
}

void GfxDeviceClient::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World.m_Data, matrix, sizeof(m_World.m_Data));
    // Bit 1 stands for the world matrix. It only notes the change, so several world matrices in a
    // row cost no multiplication until the product is read.
    m_DirtyMask |= 1;
    GFX_CLIENT_PASS(SetWorldMatrix, COPY)(matrix);
}

// Setting the view also resets the world matrix, so callers must set the world after the view. The
// view-projection parameter is multiplied from the current device projection, and
// SetProjectionMatrix does not write it, so the projection has to be set before the view for the
// product to match both.
void GfxDeviceClient::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View.m_Data, matrix, sizeof(m_View.m_Data));
    m_World.SetIdentity();
    std::memcpy(m_BuiltinParamValues.GetMatrix(kShaderMatView), matrix, sizeof(m_View.m_Data));
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(m_DeviceProjection, m_View, viewProjection);
    std::memcpy(m_BuiltinParamValues.GetMatrix(kShaderMatViewProj), viewProjection.m_Data, sizeof(m_View.m_Data));
    // 3 is the world bit plus the view bit, as both matrices have just changed.
    m_DirtyMask |= 3;
    GFX_CLIENT_PASS(SetViewMatrix, COPY)(matrix);
}

// Keeps two versions: the caller's matrix, returned by GetProjectionMatrix, and the one converted
// in place for the device, which goes into the shader parameters. The operation is passed on with
// the caller's matrix, not the converted one.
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

// Computes view times world on demand. Clearing with ~3 leaves the projection bit alone: a mask of
// 7 becomes 4, and a second call then returns early.
void GfxDeviceClient::UpdateWorldView()
{
    if ((m_DirtyMask & 3) == 0)
        return;
    MultiplyMatrices4x4(m_View, m_World, m_WorldView);
    m_DirtyMask &= ~3U;
}

// The returned pointer leads into the client's own matrix, so its contents change when the product
// is next recomputed. Callers that need the old values must copy them.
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

void GfxDeviceClient::GetViewport(RectInt& outRect)
{
    // The result leaves through a reference, so the generated getters, which return the member, do
    // not fit; the copy itself is kept by the generated SetViewport.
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
    // Only the state changes; the rectangle stays, so GetScissorRect still returns the last one
    // set.
    m_ScissorEnabled = 0;
    GFX_CLIENT_PASS(DisableScissor, ASYNC)();
}

bool GfxDeviceClient::IsScissorEnabled()
{
    // Comparing with 1 makes the initial -1 count as disabled, just like 0.
    return m_ScissorEnabled == 1;
}

void GfxDeviceClient::GetScissorRect(RectInt& outRect)
{
    outRect = m_Scissor;
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage)
{
    // The range check comes first because the stage is used as an array index. The flags are the
    // ones SetShadersThreadable last stored.
    return stage >= 0 && stage < kShaderTypeCount && m_ActiveStages[stage];
}

void GfxDeviceClient::SetShadersMainThread(const ShaderPassPrograms& programs, const ShaderPropertySheet& properties,
                                           const GpuProgramParameters* const* parameters)
{
    // The shader layer binds a threadable device's programs with prepared blocks only.
    GfxThreadableDevice::SetShadersMainThread(programs, properties, parameters);
}

// Has three ways out: into a display list being recorded, into the stream for the worker, or
// straight to the real device. The direct path does nothing when there is no device or it is not
// threadable, since the cast needs a threadable one.
void GfxDeviceClient::SetShadersThreadable(const ShaderPassPrograms& programs,
                                           const GpuProgramParameters* const* parameters,
                                           const ShaderPropertySheet& properties)
{
    // Updated before any path is chosen, so IsShaderActive answers for the new programs even while
    // they are only recorded.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_ActiveStages[stage] = programs.programs[stage] != nullptr;
    if (m_Serialize && m_RecordingDepth > 0)
    {
        // The values a list patches at every call: their places in the recorded bytes.
        UInt32 offsets[kShaderTypeCount] = {};
        m_Writer.WriteSetShadersThreadable(programs, parameters, properties, offsets);
        // Without patches nothing in the record varies between calls, so the copied values are all
        // the list needs.
        if (programs.patches == nullptr)
            return;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            // A stage without a program or a value record has no copied bytes, so its offset would
            // not point at values that can be patched.
            if (programs.programs[stage] == nullptr || programs.values[stage] == nullptr)
                continue;
            // A texture no sheet had would have to be found by name at every call.
            if (programs.patches->usesDefaultTexture[stage])
                m_NotReplayable = true;
            for (int group = 0; group < ThreadedDisplayList::kPatchGroupCount; ++group)
            {
                for (ValuePatch patch : programs.patches->lists[stage][group])
                {
                    // Skips a patch whose value would run past the stage's record and overwrite
                    // the bytes after it. With a record of 64 bytes and a 16-byte value, offset 48
                    // ends at 64 and is kept, while offset 52 ends at 68 and is dropped.
                    if (patch.offset + ThreadedDisplayList::GetPatchValueSize(group) > programs.valueSizes[stage])
                        continue;
                    // Turns an offset within the stage's record into one from the start of the
                    // recorded buffer: 48 in a record copied to 256 becomes 304. The loop variable
                    // is a copy, so the patch lists of the programs stay unchanged and can be used
                    // for the next recording.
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
    // A thread that does not own the device queues the destruction, so it is replayed after
    // records already in the stream that may still use the program. The owning thread may call the
    // device directly. The test is on m_Threaded, not m_Serialize.
    if (m_Threaded && !IsRealGfxDeviceThreadOwner())
        m_Writer.DestroyGpuProgram(program);
    else if (m_RealDevice != nullptr)
        m_RealDevice->DestroyGpuProgram(program);
}
