#pragma once
// What the threaded client's files share (GfxDeviceClient.cpp: creation, the operations passed on
// from the operation list, state objects and the mirror; GfxDeviceClientResources.cpp: buffers and
// render targets; GfxDeviceClientFrames.cpp: frames, fences, ownership, statistics, display lists):
// which operations are recorded when, and the pass-through of one operation.

#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"

#include <cstring>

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
inline bool IsPresetBlend(const GfxBlendState& state)
{
    GfxBlendState preset;
    preset.renderTargetWriteMask = state.renderTargetWriteMask;
    return state.renderTargetWriteMask < 16 && std::memcmp(&preset, &state, sizeof(state)) == 0;
}
} // namespace GfxDeviceClientDetail

template<GfxDeviceOp Op>
inline bool GfxDeviceClient::Records() const
{
    using namespace GfxDeviceClientDetail;
    if constexpr (kThreadedGate<Op>)
        return m_Threaded;
    else if constexpr (kEitherGate<Op>)
        return m_Threaded || m_Serialize;
    else
        return m_Serialize;
}

#define GFX_CLIENT_PASS(Name, Sync) \
    Pass<kGfxDeviceOp_##Name, &GfxDevice::Name, &GfxCommandWriter::Name, GfxCommandCodec::Sync>
