#pragma once
// The shadow passes of a camera's render: before the rendering path draws its opaque list, every
// culled light that casts shadows into the view and has no map in the camera's shadow-map cache
// yet gets one (scheduled, its shadow-map job run on a worker, its casters drawn by the device),
// and the forward passes of receivers then read it through the shadow keywords and constants.
//
//   InstallShadowPasses();            // the lighting's initialisation does this
//   ...                               // cameras render; RenderLoop::Run calls the step
//   SetupLightShadowReceiver(cache, light, receives, context);   // before a lit pass
//
// Main thread only.

#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"

class Camera;
class LightRecord;
class RenderLoop;
class RenderTexture;
class ShadowMapCache;
class ShadowMapJobHeader;
struct CulledLight;
struct CullResults;
struct ShaderPassContext;

// Everything about the light's map that needs no geometry: cascades and splits, size, format and
// the memory budget; then the casters become render nodes and the shadow-map job is scheduled into
// the header's fence. Null (no message) when the light bounds are empty, no caster is visible,
// no format fits a point light, or the map would be below 5 texels.
ShadowMapJobHeader* ScheduleShadowMap(CullResults& results, CulledLight& light, const MinMaxAABB& lightBounds);

// The step: maps for the shadowed lights of the loop's culling (the quality level's shadows on).
void RenderShadowPasses(RenderLoop& loop, ShaderPassContext& context);

// Resolves a directional light's map into a "Screenspace ShadowMap" of the camera's pixel size with
// "Hidden/Internal-PrePassCollectShadows" (receivers read one texel a pixel); the map goes back to
// the temporary pool unless the camera renders in stereo. Null without the collector shader.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const LightRecord& light, RenderTexture* shadowMap,
                                         int shadowType, ShaderPassContext& context);

// A deferred loop's directional light whose map the shadow passes left unresolved (a deferred
// camera's depth exists only once its G-buffer is drawn): the map in the camera's cache becomes
// its "Screenspace ShadowMap", collected from the loop's depth texture, while screen-space shadows
// are on. The device's target, viewport and matrices are given back. True when the cache entry is
// (now) read through the screen.
bool CollectDeferredScreenSpaceShadows(Camera& camera, ShadowMapCache& cache, const CulledLight& light,
                                       ShaderPassContext& context);

// The shadow keywords and constants of a lit pass of the light: its cached map when the object
// receives shadows and the light has one, else "SHADOWS_OFF".
void SetupLightShadowReceiver(const ShadowMapCache* cache, const CulledLight* light, bool receivesShadows,
                              ShaderPassContext& context);

// Installs the step behind the render loop's seam, and removes it.
void InstallShadowPasses();
void RemoveShadowPasses();
