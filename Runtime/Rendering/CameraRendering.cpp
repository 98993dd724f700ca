#include "Runtime/Rendering/CameraRendering.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"

namespace CameraRenderingDetail
{
CameraEventRunner s_EventRunner = nullptr;
ForwardCameraRenderSteps* s_Installed = nullptr;

void SetMatrix(GfxDevice& device, int index, const Matrix4x4f& matrix)
{
    std::copy(matrix.GetPtr(), matrix.GetPtr() + 16, device.GetBuiltinParamValues().GetMatrix(index));
}

void SendCameraMessage(Camera& camera, const MessageDescriptor& message)
{
    MessageData none;
    camera.GetGameObject().SendMessage(message, none);
}
} // namespace CameraRenderingDetail

void SetCameraEventRunner(CameraEventRunner runner)
{
    CameraRenderingDetail::s_EventRunner = runner;
}

void RunCameraEvent(Camera& camera, int event)
{
    if (CameraRenderingDetail::s_EventRunner != nullptr)
        CameraRenderingDetail::s_EventRunner(camera, event);
}

void ClearCameraTarget(Camera& camera, bool colorOnly)
{
    UInt32 mask;
    switch (camera.GetClearFlags())
    {
        case kCameraClearDepthOnly: mask = kGfxClearDepth | kGfxClearStencil; break;
        case kCameraClearNothing: mask = 0; break;
        default: mask = kGfxClearAll; break;
    }
    if (colorOnly)
        mask &= kGfxClearColor;
    if (mask == 0)
        return;
    ColorRGBA color = camera.GetBackgroundColor();
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.r = GammaToLinearSpace(color.r);
        color.g = GammaToLinearSpace(color.g);
        color.b = GammaToLinearSpace(color.b);
    }
    GfxDevice& device = *GetGfxDevice();
    device.SetScissorRect(RoundRectToPixels(camera.GetRenderRectangle()));
    ClearRenderTarget(mask, color, 1.0F, 0, GetShaderPassContext());
    device.DisableScissor();
}

void RenderCameraSkybox(Camera& camera)
{
    if (camera.GetClearFlags() != kCameraClearSkybox)
        return;
    RunCameraEvent(camera, kCameraEventBeforeSkybox);
    RunCameraEvent(camera, kCameraEventAfterSkybox);
}

void SetCameraShaderProps(Camera& camera, GfxDevice& device, const CameraRenderingParams& params)
{
    using namespace CameraRenderingDetail;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.GetVector(kShaderVecWorldSpaceCameraPos) =
        Vector4f(params.position.x, params.position.y, params.position.z, 0.0F);

    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0F, 1.0F, -1.0F));
    Matrix4x4f worldToCamera;
    MultiplyMatrices4x4(flipZ, params.worldToCamera, worldToCamera);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertGeneral3D(worldToCamera, cameraToWorld);
    SetMatrix(device, kShaderMatWorldToCamera, worldToCamera);
    SetMatrix(device, kShaderMatCameraToWorld, cameraToWorld);
    UpdateDeviceFrustumPlanes(device);

    const float n = camera.GetProjectionNear();
    const float f = camera.GetProjectionFar();
    const float inverseFar = f != 0.0F ? 1.0F / f : 1.0F;
    const float inverseNear = n != 0.0F ? 1.0F / n : 1.0F;
    values.GetVector(kShaderVecProjectionParams) =
        Vector4f(device.GetInvertProjectionMatrix() ? -1.0F : 1.0F, n, f, inverseFar);
    const Rectf pixels = camera.GetScreenViewportRect();
    const float w = pixels.width;
    const float h = pixels.height;
    values.GetVector(kShaderVecScreenParams) =
        Vector4f(w, h, 1.0F + (w != 0.0F ? 1.0F / w : 1.0F), 1.0F + (h != 0.0F ? 1.0F / h : 1.0F));
    const float farOverNear = f * inverseNear;
    values.GetVector(kShaderVecZBufferParams) =
        Vector4f(1.0F - farOverNear, farOverNear, (1.0F - farOverNear) * inverseFar, inverseNear);

    int orthoIndex = -1;
    if (BuiltinShaderParams::FindVector("orvex_OrthoParams", &orthoIndex))
    {
        const Matrix4x4f& p = params.projection;
        const bool orthographic =
            p.Get(3, 0) == 0.0F && p.Get(3, 1) == 0.0F && p.Get(3, 2) == 0.0F && p.Get(3, 3) == 1.0F;
        const float size = camera.GetOrthographicSize();
        values.GetVector(orthoIndex) = Vector4f(size * camera.GetAspect(), size, 0.0F, orthographic ? 1.0F : 0.0F);
    }
    Matrix4x4f inverseProjection;
    Matrix4x4f::InvertFull(params.projection, inverseProjection);
    SetMatrix(device, kShaderMatCameraProjection, params.projection);
    SetMatrix(device, kShaderMatCameraInvProjection, inverseProjection);
}

void SetupCameraRender(Camera& camera, ShaderPassContext& context, const CameraRenderingParams& params, int flags)
{
    GfxDevice& device = *GetGfxDevice();
    if (GetActiveColorSpace() == kLinearColorSpace)
        context.keywords.Disable(ShaderKeywordIndexFor("ORVEX_COLORSPACE_GAMMA"));
    else
        context.keywords.Enable(ShaderKeywordIndexFor("ORVEX_COLORSPACE_GAMMA"));
    context.keywords.Disable(kKeywordHDROn);

    RenderTexture* target = camera.GetTargetTexture();
    camera.SetCurrentTargetTexture(target);
    if ((flags & kRenderFlagSetupTarget) != 0)
    {
        RenderTexture::BindTarget(target);
        device.SetViewport(RoundRectToPixels(camera.GetRenderRectangle()));
    }
    device.SetProjectionMatrix(params.projection.GetPtr());
    device.SetViewMatrix(params.worldToCamera.GetPtr());
    SetCameraShaderProps(camera, device, params);
}

ForwardCameraRenderSteps::ForwardCameraRenderSteps(bool install) : m_Installed(install), m_Loops(kMemRenderer)
{
    if (install)
        SetCameraRenderSteps(this);
}

ForwardCameraRenderSteps::~ForwardCameraRenderSteps()
{
    if (m_Installed && GetCameraRenderSteps() == this)
        SetCameraRenderSteps(nullptr);
    for (RenderLoop* loop : m_Loops)
        delete loop;
}

void ForwardCameraRenderSteps::Cull(Camera&, CullResults&)
{
    // Culling already gathered the visible renderers the loop reads.
}

void ForwardCameraRenderSteps::Render(Camera& camera, CullResults& results, ShaderPassContext& context, int renderFlags)
{
    using namespace CameraRenderingDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !camera.IsValidToRender() || !results.isValid)
        return;
    if (!device->IsInsideFrame())
        device->BeginFrame();

    if ((renderFlags & kRenderFlagNoMessages) == 0)
        SendCameraMessage(camera, kOnPreRender);

    CameraRenderingParams params;
    params.worldToCamera = camera.GetWorldToCameraMatrix();
    params.projection = camera.GetProjectionMatrix();
    params.position = camera.GetPosition();
    SetupCameraRender(camera, context, params, renderFlags | kRenderFlagPrepareImageFilters);

    if (m_Depth == int(m_Loops.size()))
        m_Loops.push_back(nullptr);
    RenderLoop*& slot = m_Loops[m_Depth];
    if (slot == nullptr)
        slot = new RenderLoop(camera);
    // The slot's loop (and its lists' memory) serves whichever camera renders at this depth.
    RenderLoop& loop = *slot;
    loop.SetCamera(camera);
    ++m_Depth;
    loop.Run(camera.CalculateRenderingPath(), results, context);
    if ((renderFlags & kRenderFlagNoMessages) == 0)
        SendCameraMessage(camera, kOnPostRender);
    device->SetNegativeScaleCulling(false);
    --m_Depth;

    if ((renderFlags & kRenderFlagEvenWhenDisabled) != 0 || camera.GetEnabled())
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->InvokeOnRenderObject();
    }
    camera.SetCurrentTargetTexture(camera.GetTargetTexture());
    if ((renderFlags & kRenderFlagEvenWhenDisabled) != 0 || camera.GetEnabled())
        RunCameraEvent(camera, kCameraEventAfterEverything);
}

void InstallForwardCameraRendering()
{
    if (CameraRenderingDetail::s_Installed == nullptr)
        CameraRenderingDetail::s_Installed = new ForwardCameraRenderSteps(true);
}

void RemoveForwardCameraRendering()
{
    delete CameraRenderingDetail::s_Installed;
    CameraRenderingDetail::s_Installed = nullptr;
}
