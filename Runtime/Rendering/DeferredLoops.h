#pragma once
// What the deferred shading and the deferred lighting loops share inside the rendering library:
// the object order, the pass that writes the objects' deferred (or pre-pass base) passes with
// their stencil references, the shadow data vector, the ambient, the loop's temporary textures and
// the depth texture made from the shared depth surface.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"

class Camera;
class RenderLoop;
class RenderTexture;
struct LayerStencilTable;
struct RenderObject;
struct RenderSurfaceBase;
struct ShaderPassContext;
namespace Orvex
{
class Material;
}

// The G-buffer's order: sorting value, queue, (by distance: the top byte of the distance key),
// lightmaps, the larger batch group, material, then the larger distance key (nearer) first.
bool GBufferObjectLess(const RenderObject& a, const RenderObject& b, bool byDistance);
// The pre-pass loop's order: the same up to the material, then the larger distance key, then the
// larger sort priority.
bool PrePassObjectLess(const RenderObject& a, const RenderObject& b, bool byDistance);
// Indices of the objects in that order (sorted on the job system).
void SortDeferredObjects(RenderLoop& loop, dynamic_array<RenderObject>& objects, bool prePass,
                         dynamic_array<int>& order);

// x = 0 (1 - strength 1); with a shadow distance d: y = 0 (the loop puts far / d there), z =
// 1 / (0.2 d), w = -(0.8 d) z; without one y = infinity, z = 0, w = 1.
Vector4f DeferredShadowDataVector(float farPlane, float shadowDistance);
// orvex_Ambient: the sky colour times the ambient intensity (linearised in linear colour space).
void SetDeferredAmbient();
// orvex_ShadowFadeCenterAndType of the camera (through the light pass; without one the camera's
// position, type 0); returns the shadow distance the shadow data vector fades over.
float SetDeferredShadowFade(Camera& camera);

// A point-filtered temporary of this loop run (released with it); null when it cannot be made.
RenderTexture* NewDeferredTemporary(RenderLoop& loop, const char* name, int width, int height, int depthFormat,
                                    int colorFormat, bool linear);
// The sub-shader an object draws with in a deferred loop (renderPath: the shader's path index), or -1.
int DeferredObjectSubShader(const RenderObject& object, int renderPath);

// Draws every pass of the light mode of the objects' path sub-shaders with the G-buffer stencil
// (Always, Replace, write mask 239); objects without such a sub-shader are copied to leftovers.
// Light probes and lightmap scale-offsets are applied when applyObjectLighting; each renderer's
// reflection-probe blend unless the loop's reflections draw the probes (reflectionsEnabled).
void DrawDeferredObjects(RenderLoop& loop, dynamic_array<RenderObject>& objects, const dynamic_array<int>& order,
                         int renderPath, int lightMode, const LayerStencilTable& layers, bool applyObjectLighting,
                         bool reflectionsEnabled, dynamic_array<RenderObject>& leftovers, bool& leftoverReceivers,
                         ShaderPassContext& context);

// The bound depth surface copied into a "Deferred Depth" texture (slot 5) on devices that can do
// it; null elsewhere.
RenderTexture* ResolveDeferredDepth(RenderLoop& loop, int width, int height, int depthFormat);
// "_CameraDepthTexture" and "_LastCameraDepthTexture" of the pass context.
void SetDeferredCameraDepthTexture(ShaderPassContext& context, RenderTexture* depth);

// Binds colour surfaces with a depth surface.
void BindDeferredSurfaces(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth);
// The seven SH vectors of the probe into the device's built-in values.
void WriteBuiltinObjectSH(struct BuiltinShaderParamValues& values, const struct SphericalHarmonicsL2& probe);
// The default reflection and the probes drawn into "Deferred Reflections" (slot 14) with pass 0 of
// the reflections material; null, logging "Failed to create RenderTexture with format %d", when the
// texture cannot be made.
RenderTexture* RenderDeferredReflections(RenderLoop& loop, Orvex::Material& material, RenderSurfaceBase* depth,
                                         int width, int height, bool hdr, ShaderPassContext& context);
// Pass 1 of the material (when it has one) adds the reflections into the lighting target.
void CompositeDeferredReflections(RenderLoop& loop, Orvex::Material& material, RenderTexture* reflections,
                                  RenderSurfaceBase* lighting, RenderSurfaceBase* depth, bool hdr,
                                  ShaderPassContext& context);
// The camera's depth-normals texture ("Camera DepthNormals", slot 4, "_CameraDepthNormalsTexture")
// made from the depth and normals textures with "Hidden/Internal-CombineDepthNormals"; null without
// that shader.
RenderTexture* CombineDepthNormals(RenderLoop& loop, int width, int height, ShaderPassContext& context);
// Every object of the pass sees the scene's ambient probe (none without render settings).
void ApplySceneAmbientProbe(ShaderPassContext& context);
// A full-screen quad with a pass of the material's active sub-shader.
void DrawDeferredFullScreenPass(Orvex::Material& material, int pass, ShaderPassContext& context);
