#pragma once
// What the two deferred render loops share: the stencil bits that keep a light off the layers it
// excludes, the stencil reference an object writes into the G-buffer, the light kinds of the
// stencil test, the geometry a light or probe is drawn with (a screen quad or one of the built-in
// volume meshes), the stencil marking of a volume, and the seam to the lighting that draws the
// lights themselves.
//
//   LayerStencilTable layers;
//   AssignLayerStencilBits(GetDeferredLightPass()->GetExcludedLayers(), layers);
//   const UInt32 bits = LightLayerStencilMask(light.cullingMask, layers);
//   DrawLightVolume(camera, volume, asQuad, channels);
//
// Bits of the shared 8-bit stencil: 0-3 the excluded layers' bits, 4 volume marking, 5 beyond the
// shadow distance, 6 neither lightmap nor light-probe lighting, 7 covered by a G-buffer object.
// Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class AABB;
class BaseRenderer;
class Camera;
class GfxDevice;
class RenderLoop;
class RenderTexture;
struct RenderSurfaceBase;
struct ShaderPassContext;
struct VertexInputBindings;
namespace Orvex
{
class Material;
}

// The loop's target slots of the deferred textures (RenderLoop::SetTargetSlot).
enum DeferredTargetSlot
{
    kTargetSlotDepthNormals = 4,
    kTargetSlotDeferredDepth = 5,
    kTargetSlotBasePassDepth = 6,
    kTargetSlotNormalsSpec = 7,
    kTargetSlotLightBuffer = 8,
    kTargetSlotGBuffer0 = 10,
    kTargetSlotReflections = 14,
};

// Camera events of the deferred loops.
enum DeferredCameraEvent
{
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
};

enum DeferredStencilBits
{
    kStencilVolumeMark = 16,
    kStencilBeyondShadowDistance = 32,
    kStencilNoBakedLighting = 64,
    kStencilNonBackground = 128,
};

// [0] the layers some light excludes, [1..32] the stencil bit of layer 0..31 (-1: none), [33] how
// many excluded layers were seen.
struct LayerStencilTable
{
    SInt32 values[34];

    SInt32 GetExcludedMask() const { return values[0]; }
    SInt32 GetLayerBit(int layer) const { return values[1 + layer]; }
    SInt32 GetExcludedCount() const { return values[33]; }
};

// The first four excluded layers (in layer order) get bits 3, 2, 1, 0; later ones none.
void AssignLayerStencilBits(UInt32 excludedLayers, LayerStencilTable& table);
// The stencil bits of the layers outside the culling mask that have a bit (all ones: 0).
UInt32 LightLayerStencilMask(UInt32 cullingMask, const LayerStencilTable& table);

// The light's kind for the stencil test: 2 for area lights; a baked light 1 when it is mixed
// (lightmapping mode 1), else 2; otherwise 0. Kinds 0 and 1 draw one pass, kind 2 two.
int DeferredLightKind(int lightType, bool baked, int lightmappingMode);
inline int DeferredLightPassCount(int kind)
{
    return kind == 2 ? 2 : 1;
}

// The stencil reference an object's deferred pass writes: 128 with a baked lightmap or light-probe
// lighting, else 192; + 32 beyond the shadow distance; + the layer's bit.
int GBufferStencilReference(bool bakedOrProbeLit, bool beyondShadowDistance, int layerBit);
// A renderer is lit by light probes with usage 1 while the scene's probe data is complete, or 2
// while the scene has probes.
inline bool IsLitByLightProbes(int lightProbeUsage, bool sceneHasProbes, bool sceneProbesComplete)
{
    return (lightProbeUsage == 1 && sceneProbesComplete) || (lightProbeUsage == 2 && sceneHasProbes);
}

// The mesh a point light is drawn with: "icosphere.fbx" when its screen rectangle is taller than a
// quarter of the viewport, else "icosahedron.fbx".
const char* PointLightVolumeMeshName(float screenRectHeight);

// Light types as the loops see them.
enum DeferredLightType
{
    kDeferredLightSpot = 0,
    kDeferredLightDirectional = 1,
    kDeferredLightPoint = 2,
    kDeferredLightArea = 3,
};

// What a light's geometry is made from.
struct DeferredLightVolume
{
    int type = kDeferredLightPoint;
    Vector3f position = Vector3f::zero;
    // Light to world, unscaled.
    Matrix4x4f lightToWorld = Matrix4x4f::identity;
    float range = 1.0F;
    // cot(spot angle / 2).
    float spotCotangent = 1.0F;
    // Normalised viewport rectangle.
    Rectf screenRect = Rectf(0.0F, 0.0F, 1.0F, 1.0F);
};

// Looks the three volume meshes ("icosahedron.fbx", "icosphere.fbx", "pyramid.fbx") up among the
// built-in resources, each while its reference does not resolve to a live mesh.
void LoadLightVolumeMeshes();
// Points one volume mesh reference (the three above, or the probes' "Cube.fbx") at a mesh (hosts
// without the built-in resource file; 0 forgets it); other names are ignored.
void SetLightVolumeMesh(const char* name, SInt32 meshInstanceID);
// The instance ID the reference holds (0: none).
SInt32 GetLightVolumeMesh(const char* name);
// A quad over the viewport rectangle (x0..x1, y0..y1 in 0..1) at the distance from the camera; its
// normals carry the camera-space view rays of its corners.
void DrawLightQuad(Camera& camera, const VertexInputBindings* channels, float x0, float x1, float y0, float y1,
                   float distance);
// Directional and area lights, and any light drawn as a quad: a quad over the light's screen
// rectangle at the near plane; spot lights the pyramid, point lights a sphere mesh, scaled by the
// range, with the active pass.
void DrawLightVolume(Camera& camera, const DeferredLightVolume& volume, bool asQuad,
                     const VertexInputBindings* channels);
// A built-in mesh drawn at once with the active pass and the matrix.
void DrawBuiltinVolumeMesh(const char* name, const Matrix4x4f& matrix, const VertexInputBindings* channels);
// Pass 0 of the default material with colour writes off, culling off, depth LessEqual without
// writes, and stencil bit 4 inverted where the depth test fails (compared NotEqual against the
// extra bits when there are some).
const VertexInputBindings* MarkStencilVolume(GfxDevice& device, ShaderPassContext& context, int extraBits,
                                             int baseReference);

// One stencil state of both faces, set with the reference.
void SetDeferredStencil(GfxDevice& device, int compare, int readMask, int writeMask, int passOp, int failOp,
                        int depthFailOp, int reference);
void SetDeferredStencilOff(GfxDevice& device);
void SetDeferredBlend(GfxDevice& device, UInt32 writeMask, int source, int destination);
void SetDeferredDepth(GfxDevice& device, bool write, int compare);
void SetDeferredRaster(GfxDevice& device, int cullMode);

// What the loop hands the lighting's light pass.
struct DeferredLightPassArgs
{
    RenderLoop* loop = nullptr;
    // The light material and the pass each light draws with (the shading loop: pass 0; the lighting
    // loop: 0, or 1 for an HDR camera); its blend comes from "_SrcBlend"/"_DstBlend" when useBlend.
    Orvex::Material* material = nullptr;
    int pass = 0;
    bool useBlend = true;
    bool hdr = false;
    // Where lights add: bound with the depth surface when the first light draws.
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    Vector4f shadowData = Vector4f(0.0F, 0.0F, 0.0F, 1.0F);
    const LayerStencilTable* layers = nullptr;
    bool leftoverShadowReceivers = false;
    // Called before the first light draws (the lighting loop makes its light buffer there; null:
    // the target above is used as it is).
    void (*beginFirstLight)(DeferredLightPassArgs& args) = nullptr;
    void* user = nullptr;
    // Out: how many lights drew.
    int drawnLights = 0;
};

// One reflection probe as the deferred reflections draw it.
struct DeferredReflectionProbe
{
    SInt32 texture = 0;
    Vector4f decode = Vector4f(1.0F, 1.0F, 0.0F, 0.0F);
    Vector3f position = Vector3f::zero;
    Vector3f boxOffset = Vector3f::zero;
    // Full size of the box.
    Vector3f boxSize = Vector3f(10.0F, 10.0F, 10.0F);
    float blendDistance = 0.0F;
    int importance = 1;
    bool boxProjection = false;
};

// The scene's default reflection and its probes.
struct DeferredReflectionSet
{
    SInt32 defaultTexture = 0;
    Vector4f defaultDecode = Vector4f(1.0F, 1.0F, 0.0F, 0.0F);
    dynamic_array<DeferredReflectionProbe> probes;
};

// Probe draw order: lower importance first, at equal importance the larger box first (null: a
// probe of importance 1 and no size).
bool ReflectionProbeDrawLess(const DeferredReflectionProbe* a, const DeferredReflectionProbe* b);

// How a probe's box is drawn, from the depth range it spans (centre depth d along the view,
// radius r of the enlarged half box) against the camera's near and far planes.
enum DeferredReflectionDraw
{
    // From before the near plane to beyond the far plane: a full-screen quad.
    kReflectionDrawQuad = 0,
    // Strictly between the planes: stencil-marked, then its cube once over each covered pixel.
    kReflectionDrawMarkedCube = 1,
    // Touching the near plane: the cube with front faces culled and depth test Greater.
    kReflectionDrawCubeInside = 2,
    // Reaching past the far plane only: the cube with the pass's own states.
    kReflectionDrawCubeBeyondFar = 3,
};
int ClassifyReflectionProbe(float centerDepth, float radius, float nearPlane, float farPlane);

// The lighting's part of the deferred loops. Installed by the lighting; while none is installed
// no light excludes a layer and no light draws.
class IDeferredLightPass
{
public:
    virtual ~IDeferredLightPass() = default;
    // The layers excluded by at least one live light (0 without lights).
    virtual UInt32 GetExcludedLayers() const = 0;
    // Every light the camera sees on screen, the main light last, between the before- and
    // after-lighting camera events.
    virtual void RenderLights(DeferredLightPassArgs& args, ShaderPassContext& context) = 0;
    // The default reflection and the live reflection probes.
    virtual void CollectReflectionProbes(DeferredReflectionSet& set) const = 0;
    // Whether the scene's light-probe data has probes, and whether it is complete (it has
    // tetrahedra too).
    virtual void GetSceneLightProbes(bool& hasProbes, bool& complete) const = 0;
    // The camera's shadow fade: the fade sphere's centre and type 1 when the stable fit uses one,
    // else the camera's position and type 0; returns the effective shadow distance (the smaller of
    // the far plane and the quality level's distance).
    virtual float ComputeShadowFade(Camera& camera, Vector4f& centerAndType) const = 0;
    // The reflection probes of one pass over the objects. With the loop's reflections on, both
    // probe slots hold the black cube map and the default decode (the reflections pass adds the
    // probes); otherwise every renderer gets its own blend of probes, starting from the registry's
    // default blend.
    virtual void BeginObjectReflectionProbes(bool reflectionsEnabled, ShaderPassContext& context) = 0;
    // The renderer's blend at its bounds; true when it differs from the one applied last (the
    // caller flushes its queued draws, then ApplyObjectReflectionProbes sets it).
    virtual bool PrepareObjectReflectionProbes(const BaseRenderer& renderer, const AABB& bounds) = 0;
    virtual void ApplyObjectReflectionProbes(ShaderPassContext& context) = 0;
};

IDeferredLightPass* GetDeferredLightPass();
void SetDeferredLightPass(IDeferredLightPass* pass);
