#pragma once
// Hands a scheduled shadow map to the graphics device: the light's header (what the shadow-map
// job computed), a temporary "Shadowmap" render texture of the header's size and format, and the
// device command that draws into it once the job's fence is done.
//
//   ShadowMapJobHeader* header = ORVEX_NEW(ShadowMapJobHeader, kMemTempJobAlloc)();
//   ...                                           // sizes filled, job scheduled into header->jobFence
//   RenderTexture* map = RenderShadowMap(*header, filter, &DrawShadowCasters);
//   GetGfxDevice()->ReleaseAsyncCommandArg(header);
//
// Main thread only.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class RenderTexture;

// The reference-counted record one light's shadow map is produced through: filled on the main
// thread, completed by the shadow-map job, read by the device command.
class ShadowMapJobHeader : public GfxDeviceAsyncCommandArg
{
public:
    ShadowMapJobHeader() = default;
    ~ShadowMapJobHeader() override;

    int width = 0;
    int height = 0;
    bool cube = false;
    // RenderTextureFormat: 3 (shadow map), 1 (depth) or a colour format for cube maps.
    int format = 3;
    int lightType = 1;
    int shadowType = 1;
    // The map being drawn; null until RenderShadowMap has one.
    RenderTexture* shadowMap = nullptr;
    // The shadow-map job.
    JobFence jobFence;
};

struct ShadowMapFilterInputs
{
    bool useScreenSpaceShadows = true;
    bool alwaysFilterShadowMaps = false;
    bool neverFilterShadowMaps = false;
};
// 1 (bilinear, for comparison filtering) for a shadow-map format read through screen-space shadows
// or with soft shadows, unless the device never filters; always when it always filters; else 0.
int ShadowMapFilterMode(int format, int shadowType, const ShadowMapFilterInputs& inputs);

// The texture the light's casters are drawn into, or null when none could be created: the light is
// then drawn without its shadow map. The shadow-map job is waited for before anything else, so
// that no result of it is still being written when a failure drops the header.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, const ShadowMapFilterInputs& filter,
                               GfxAsyncCommandFunc* command);

// One caster pass to draw into a shadow view: ordered by material state first (fewer state
// changes, longer batches) and by depth second.
struct ShadowCasterSortKey
{
    // Bits 0-13 the quantised depth, bits 16-31 the caster's sort group.
    UInt32 depthAndGroup = 0;
    // Bits 0-30 the material's state hash, bit 31 the caster's two-sided flag.
    UInt32 stateAndTwoSided = 0;
    int drawIndex = 0;
    int passIndex = 0;
};
// The key of a caster pass whose bounds are centred at center (depth under the camera's shadow
// world-to-clip matrix, clamped to 0..1).
ShadowCasterSortKey MakeShadowCasterSortKey(const Matrix4x4f& shadowWorldToClip, const Vector3f& center, int sortGroup,
                                            UInt32 stateHash, bool twoSided, int drawIndex, int passIndex);
// Ascending by the state word, then by the depth word, both unsigned.
void SortShadowCasterKeys(ShadowCasterSortKey* keys, int count);
