#pragma once
// Rendering one culled camera: the render target, viewport, matrices and built-in camera
// parameters, the clear by the camera's clear flags, the render loop, and the messages around it.
// The forward steps are what the render manager draws cameras with once installed (the player
// installs them at start-up).
//
//   ForwardCameraRenderSteps steps;   // installed while it lives
//   camera.Cull(results);
//   camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Rendering/CameraRenderSteps.h"

#include <memory>

class Camera;
class GfxDevice;
class RenderLoop;
class RenderTexture;
class ShaderKeywordSet;
class Texture;
struct CullResults;
struct ShaderPassContext;

// Bits of the render flags passed down one camera's render.
enum CameraRenderFlags : int
{
    kRenderFlagEvenWhenDisabled = 0x01,
    kRenderFlagSetupTarget = 0x02,
    kRenderFlagPrepareImageFilters = 0x04,
    kRenderFlagStandalone = 0x08,
    kRenderFlagAfterOpaqueTarget = 0x10,
    kRenderFlagNoMessages = 0x20,
    kRenderFlagKeepIntermediates = 0x40,
    kRenderFlagNoTargetCopy = 0x80,
};

// Indices of a camera's command-buffer lists that the forward path runs.
enum CameraEvent
{
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventCount = 23,
};

// Runs a camera event's command buffers (CameraCommandBuffers.h), then the installed runner (null:
// none), which tests use to watch the events.
typedef void (*CameraEventRunner)(Camera& camera, int event);
void SetCameraEventRunner(CameraEventRunner runner);
void RunCameraEvent(Camera& camera, int event);

struct CameraRenderingParams
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

// Clears the camera's render rectangle by its clear flags (colour, depth and stencil for 1 and 2,
// depth and stencil for 3, nothing for 4); colourOnly keeps only the colour. The background goes
// to the device linearised when the project renders in linear space.
void ClearCameraTarget(Camera& camera, bool colorOnly);
// The skybox of a camera that clears to it, between camera events 14 and 15.
void RenderCameraSkybox(Camera& camera);
// The after-opaque stage between the opaque and the transparent objects: camera events 12 and 13
// around the camera's after-opaque image filters, which read a copy of what the camera drew so far
// and write back into its current target (the transparent objects then draw over their result).
void RenderAfterOpaqueImageFilters(Camera& camera, ShaderPassContext& context);
// Binds the camera's target and sets the viewport (flags 0x02), then the matrices and the built-in
// camera parameters.
void SetupCameraRender(Camera& camera, ShaderPassContext& context, const CameraRenderingParams& params, int flags);
// What a camera's set-up tells the billboards after its view is set: whether they face the camera's
// position (the quality level's billboardsFaceCameraPosition), the view and the position. The
// renderers install it (null: nothing).
typedef void (*CameraBillboardHook)(ShaderKeywordSet& keywords, GfxDevice& device, bool faceCameraPosition,
                                    const Matrix4x4f& view, const Vector3f& position);
void SetCameraBillboardHook(CameraBillboardHook hook);
CameraBillboardHook GetCameraBillboardHook();
// The built-in camera vectors and matrices on the device.
void SetCameraShaderProps(Camera& camera, GfxDevice& device, const CameraRenderingParams& params);

// Renders the camera into the faces of a cube render texture, or of a readable ARGB32 or RGB24
// cubemap asset (through a temporary whose pixels are read back into the face), whose bits are set
// in the face mask (bit i: face i, +X -X +Y -Y +Z -Z), looking along each face's axis with a 90
// degree field of view. Anything else is refused with an error and false, the camera left as it
// was; the camera's settings are restored after the faces.
bool RenderCameraToCubemap(Camera& camera, Texture* texture, int faceMask);
// The world-to-camera matrix of a cube face seen from the position.
Matrix4x4f CubemapFaceWorldToCamera(int face, const Vector3f& position);

// Draws cameras through their render loops and the forward path.
class ForwardCameraRenderSteps : public ICameraRenderSteps
{
public:
    // Installs itself while it lives (unless install is false).
    explicit ForwardCameraRenderSteps(bool install = true);
    ~ForwardCameraRenderSteps() override;
    ForwardCameraRenderSteps(const ForwardCameraRenderSteps&) = delete;
    ForwardCameraRenderSteps& operator=(const ForwardCameraRenderSteps&) = delete;

    void Cull(Camera& camera, CullResults& results) override;
    void Render(Camera& camera, CullResults& results, ShaderPassContext& context, int renderFlags) override;

private:
    bool m_Installed;
    // One loop per nesting level: a camera rendered from another's callbacks gets a loop of its own.
    dynamic_array<RenderLoop*> m_Loops;
    int m_Depth = 0;
};

// The steps the player installs at start-up (made on first use) and removes at shutdown.
void InstallForwardCameraRendering();
void RemoveForwardCameraRendering();
