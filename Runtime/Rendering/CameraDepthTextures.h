#pragma once
// The depth texture a camera asks for (its depth texture mode, bit 0): before the camera's own
// render its visible opaque renderers are drawn with their shaders' shadow-caster passes into a
// temporary "Camera DepthTexture" of the camera's pixel size, which shaders then read as
// "_CameraDepthTexture" (and "_LastCameraDepthTexture"). The texture lives until the camera's
// render ends.
//
//   CameraDepthTextures textures;
//   RenderCameraDepthTextures(camera, results, context, textures);   // before the camera's set-up
//   ...                                                              // the camera renders
//   textures.Release();
//
// The depth-normals texture (bit 1) needs the shader "Hidden/Camera-DepthNormalTexture"; without it
// nothing is drawn for that bit. Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"

class Camera;
class RenderTexture;
class Shader;
struct CullResults;
struct ShaderPassContext;
struct VisibleNode;

// Camera events around the two textures.
enum CameraDepthEvent
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
};

// Bits of a camera's depth texture mode.
enum CameraDepthTextureMode : UInt32
{
    kDepthTextureModeDepth = 1 << 0,
    kDepthTextureModeDepthNormals = 1 << 1,
};

struct CameraDepthTextures
{
    CameraDepthTextures() = default;
    ~CameraDepthTextures() { Release(); }
    CameraDepthTextures(const CameraDepthTextures&) = delete;
    CameraDepthTextures& operator=(const CameraDepthTextures&) = delete;

    // Destroys both textures.
    void Release();

    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
};

// What the camera's mode, rendering path and the shadows ask for, drawn into `textures`.
void RenderCameraDepthTextures(Camera& camera, CullResults& results, ShaderPassContext& context,
                               CameraDepthTextures& textures);

// The visible renderers' opaque materials (queue 2500 or less) drawn with the shadow-caster pass of
// their active sub-shader (or the replacement's sub-shader), nearest first; consecutive draws with
// the same material, shader, sub-shader, property sheet and LOD fade share one applied pass and
// batch.
void RunDepthPass(const VisibleNode* nodes, int count, Shader* replacement, int replacementTag,
                  ShaderPassContext& context);

// The visible renderers drawn with the replacement's sub-shader chosen by the tag (every pass,
// each draw at once), in the replacement sort order.
void RunReplacementPass(const VisibleNode* nodes, int count, Shader& replacement, const char* tagName,
                        ShaderPassContext& context);
