// A light's shadow map handed to the device.
#include "Runtime/Lighting/ShadowMapRendering.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

#include <algorithm>

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The job reads and writes the header: it must be done before the header goes.
    if (!jobFence.IsEmpty())
        SyncFence(jobFence);
}

int ShadowMapFilterMode(int format, int shadowType, const ShadowMapFilterInputs& inputs)
{
    if (format != kRTFormatShadowMap)
        return 0;
    if (inputs.alwaysFilterShadowMaps)
        return 1;
    return (inputs.useScreenSpaceShadows || shadowType > 1) && !inputs.neverFilterShadowMaps ? 1 : 0;
}

RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, const ShadowMapFilterInputs& filter,
                               GfxAsyncCommandFunc* command)
{
    // First of all: every return below may end with the header released while the job would still
    // write into it.
    if (!header.jobFence.IsEmpty())
    {
        SyncFence(header.jobFence);
        header.jobFence.Clear();
    }
    TempBufferPool* pool = GetTempBufferPool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* map = pool->GetTempBuffer(header.width, header.height, 1, header.format,
                                             header.cube ? UInt32(kTempBufferCube) : 0U, kTempBufferSRGBNever, 1);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    map->SetFilterMode(ShadowMapFilterMode(header.format, header.shadowType, filter));
    if (!map->IsCreated() && !map->Create())
    {
        pool->ReleaseTempBuffer(map);
        return nullptr;
    }
    header.shadowMap = map;
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && command != nullptr)
        device->ExecuteAsync(command, &header, header.jobFence);
    return map;
}

ShadowCasterSortKey MakeShadowCasterSortKey(const Matrix4x4f& shadowWorldToClip, const Vector3f& center, int sortGroup,
                                            UInt32 stateHash, bool twoSided, int drawIndex, int passIndex)
{
    const Vector4f clip = shadowWorldToClip.MultiplyPoint4(center);
    float depth = clip.w != 0.0F ? clip.z / clip.w : 0.0F;
    depth = std::clamp(depth, 0.0F, 1.0F);
    ShadowCasterSortKey key;
    key.depthAndGroup = UInt32(int(depth * 16383.0F)) | (UInt32(sortGroup) << 16);
    key.stateAndTwoSided = (stateHash & 0x7FFFFFFFU) | (twoSided ? 0x80000000U : 0U);
    key.drawIndex = drawIndex;
    key.passIndex = passIndex;
    return key;
}

void SortShadowCasterKeys(ShadowCasterSortKey* keys, int count)
{
    std::sort(keys, keys + count, [](const ShadowCasterSortKey& a, const ShadowCasterSortKey& b) {
        if (a.stateAndTwoSided != b.stateAndTwoSided)
            return a.stateAndTwoSided < b.stateAndTwoSided;
        return a.depthAndGroup < b.depthAndGroup;
    });
}
