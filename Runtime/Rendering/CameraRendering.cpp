/*
 * Draws one camera from culled results to finished target, and renders the same camera into the
 * faces of a cubemap. ForwardCameraRenderSteps::Render is the spine: it sends the pre-render
 * messages, draws depth textures, picks the target, calls SetupCameraRender, runs a RenderLoop,
 * then applies flares, final filters and GUI. When filters or high dynamic range need it, the
 * camera draws into a temporary handed to SetupCameraRender through s_FilterSource, and
 * FinishFilterSource later carries that image to the real target. RenderCameraToCubemap passes its
 * face the same way, through s_CubeFace. These file-level variables are plain globals, so a setter
 * has to put the old value back before other cameras render.
 */
#include "Runtime/Rendering/CameraRendering.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraCommandBuffers.h"
#include "Runtime/Rendering/CameraDepthTextures.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/FlareLayer.h"
#include "Runtime/Rendering/FlareManager.h"
#include "Runtime/Rendering/GUILayer.h"
#include "Runtime/Rendering/ImageFilterBlit.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Skybox.h"
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/Cubemap.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

#include <algorithm>
#include <vector>

namespace CameraRenderingDetail
{
// A texture's stored colour space for sRGB data.
const int kTextureColorSpaceSRGB = 1;
// Called by RunCameraEvent after the camera's own command buffers; while null, events run just
// those buffers.
CameraEventRunner s_EventRunner = nullptr;
CameraBillboardHook s_BillboardHook = nullptr;
// The cube face a cubemap render draws into (-1 outside one).
int s_CubeFace = -1;
// Owned here: created by InstallForwardCameraRendering and deleted by
// RemoveForwardCameraRendering.
ForwardCameraRenderSteps* s_Installed = nullptr;
// The texture the camera draws into in place of its target while final image filters wait.
RenderTexture* s_FilterSource = nullptr;

// A render texture of the camera's pixel size for the filter chain (with a depth buffer when
// asked), from the temporary pool (made for the chain where no pool exists); null when render
// textures cannot be made. Handed back by ReleaseImageEffectTemporary.
RenderTexture* NewImageEffectTemporary(Camera& camera, bool withDepth, bool hdr)
{
    // An empty viewport yields null before anything is allocated, so callers treat a zero-sized
    // camera like a failed allocation.
    const RectInt pixels = camera.GetScreenViewportRectInt();
    if (pixels.width <= 0 || pixels.height <= 0)
        return nullptr;
    RenderTexture* texture = nullptr;
    if (TempBufferPool* pool = GetTempBufferPool())
    {
        // The pool hands out a description that may not have its surface yet, so Create is still
        // checked, and a failure gives the buffer back before returning null.
        texture = pool->GetTempBuffer(pixels.width, pixels.height, withDepth ? 2 : 0,
                                      hdr ? kRTFormatDefaultHDR : kRTFormatDefault, 0, kTempBufferSRGBWhenLinear, 1);
        if (texture == nullptr)
            return nullptr;
        if (!texture->Create())
        {
            pool->ReleaseTempBuffer(texture);
            return nullptr;
        }
    }
    else
    {
        // Without a pool the texture is an ordinary object owned by the caller. Size and depth
        // format are set before PostLoad and Create, which build the surface from them.
        texture =
            static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemRenderer, kCreateObjectDefault));
        texture->InitializeDefaults();
        texture->SetHideFlags(kHideFlagsAll);
        texture->SetWidth(pixels.width);
        texture->SetHeight(pixels.height);
        texture->SetDepthFormat(withDepth ? 2 : 0);
        texture->PostLoad(kPostLoadCreatedFromCode);
        if (!texture->Create())
        {
            DestroySingleObject(texture);
            return nullptr;
        }
    }
    texture->SetName("ImageEffects Temp");
    texture->FixTexelSizeSign(1);
    return texture;
}

// Asks for the pool again instead of remembering where the texture came from. The pool must
// therefore exist, or be absent, both when a temporary is made and when it is released. Null is
// accepted and ignored.
void ReleaseImageEffectTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TempBufferPool* pool = GetTempBufferPool())
        pool->ReleaseTempBuffer(texture);
    else
        DestroySingleObject(texture);
}

// Takes the range from the camera's HDR flag, so that flag must be up to date before the call.
// Render sets it with IsHDRActiveFor ahead of its first temporary.
RenderTexture* NewImageEffectTemporary(Camera& camera, bool withDepth)
{
    return NewImageEffectTemporary(camera, withDepth, camera.IsHDRActive());
}

// The filters of one stage in turn: each reads what the one before wrote, the last writes into the
// final destination (null: the screen). The chain owns the source and every temporary it takes and
// hands them all back. A filter that turns a high-range image into an ordinary one writes into a
// fresh ordinary temporary, its high-range source goes back at once, and later filters use ordinary
// temporaries. The list is a copy: filters may join or leave while the chain runs.
void RunImageFilterChain(Camera& camera, const std::vector<ImageFilter>& filters, RenderTexture* source,
                         RenderTexture* finalDestination)
{
    // Everything in this list is handed back exactly once. The final destination is never added,
    // so the camera's own target cannot be released by the chain. The caller must not release the
    // source after passing it in.
    std::vector<RenderTexture*> owned{source};
    // Null and textures the chain does not own are not found in the list and fall through without
    // effect, so callers need no test of their own.
    auto release = [&owned](RenderTexture* texture) {
        auto found = std::find(owned.begin(), owned.end(), texture);
        if (found == owned.end())
            return;
        owned.erase(found);
        ReleaseImageEffectTemporary(texture);
    };
    auto take = [&](bool hdr) {
        RenderTexture* texture = NewImageEffectTemporary(camera, false, hdr);
        if (texture != nullptr)
            owned.push_back(texture);
        return texture;
    };
    // hdr keeps the range the chain started with, while chainHDR is the range of the next
    // temporary and can drop to false once but never rises again.
    const bool hdr = camera.IsHDRActive();
    bool chainHDR = hdr;
    RenderTexture* candidate = nullptr;
    // Source and candidate swap roles after each filter, so an ordinary chain needs two
    // temporaries at most. With three filters and a source S: the first takes T and draws S into
    // T, the second draws T back into S, and the third draws S into the final destination. A
    // single filter takes no temporary at all.
    for (size_t i = 0; i < filters.size(); ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* destination = finalDestination;
        if (i + 1 < filters.size())
        {
            // The last filter is exempt because it writes to the final destination, whose format
            // is not the chain's to choose. For the others the spare high-range texture is of no
            // more use, so it goes back before an ordinary one is taken, which lowers the peak
            // number held.
            if (filter.transformsToLDR && chainHDR)
            {
                release(candidate);
                candidate = nullptr;
                chainHDR = false;
                candidate = take(false);
                if (candidate == nullptr)
                    break;
            }
            if (candidate == nullptr)
                candidate = take(chainHDR);
            destination = candidate;
            if (destination == nullptr)
                break;
        }
        // Bound before the callback so that a filter which draws without choosing a target still
        // writes to its destination.
        RenderTexture::BindTarget(destination);
        filter.callback(*filter.behaviour, source, destination);
        // True once the chain has become ordinary and this filter does the conversion. The source
        // it just read is released rather than kept as the next candidate, because reusing it
        // would bring a high-range texture back into the chain. With candidate null, the next
        // filter takes a fresh one.
        if (filter.transformsToLDR && hdr && !chainHDR)
        {
            release(source);
            candidate = nullptr;
        }
        else
            candidate = source;
        source = destination;
    }
    // Iterates over a copy because release erases from the owned list, which would invalidate the
    // loop's iterators. This is also reached after a break on a failed temporary, so the source
    // and the others still go back.
    for (RenderTexture* texture : std::vector<RenderTexture*>(owned))
        release(texture);
}

// Gives the source away to the chain. The camera's target is bound again afterwards because a
// filter's callback can leave another one bound.
void RunFinalImageFilters(Camera& camera, RenderTexture* source)
{
    RunImageFilterChain(camera, camera.GetFinalImageFilters(), source, camera.GetTargetTexture());
    RenderTexture::BindTarget(camera.GetTargetTexture());
}

// High dynamic range: asked by the camera, a device with its default HDR render-texture format,
// and a deferred path or no anti-aliasing.
bool IsHDRActiveFor(Camera& camera)
{
    // The format index is range-checked before it is used to look up the capability table. Both
    // deferred paths qualify whatever the anti-aliasing setting is; other paths qualify only with
    // anti-aliasing at 0, and missing quality settings count as 0.
    GfxDevice* device = GetGfxDevice();
    if (!camera.GetHDR() || device == nullptr)
        return false;
    const int format = device->GetDefaultHDRRTFormat();
    if (format < 0 || format >= kRenderTextureFormatCount || !GetGraphicsCaps().supportsRenderTextureFormat[format])
        return false;
    const int path = camera.CalculateRenderingPath();
    if (path == kCameraRenderPathDeferredLighting || path == kCameraRenderPathDeferredShading)
        return true;
    const QualitySettings* quality = PeekQualitySettings();
    return quality == nullptr || quality->GetCurrent().antiAliasing == 0;
}

// The temporary the camera drew into: through the final filters, or (high dynamic range, or a
// deferred camera of the back buffer, without filters) copied into the camera's target.
void FinishFilterSource(Camera& camera, RenderTexture* source, bool hdrTarget)
{
    // Either way the source is used up here: the filter chain releases it in the first branch, and
    // the last line does so after the plain copy. Callers must not touch it again.
    if (!hdrTarget)
    {
        RunFinalImageFilters(camera, source);
        return;
    }
    RenderTexture::BindTarget(camera.GetTargetTexture());
    BlitCopyOrGrab(source, camera.GetTargetTexture());
    RenderTexture::BindTarget(camera.GetTargetTexture());
    ReleaseImageEffectTemporary(source);
}

// After a filter chain drew into it: the camera's current target, viewport and matrices again.
void RebindCameraTarget(Camera& camera, ShaderPassContext& context)
{
    // Filters bind their own targets and may change the matrices, and the render loop goes on
    // drawing after an opaque-stage chain. The current target is used, not the camera's assigned
    // one, because the camera may be drawing into a filter temporary. The cube face is passed
    // again so that a cubemap render returns to the same face.
    GfxDevice& device = *GetGfxDevice();
    RenderTexture::BindTarget(camera.GetCurrentTargetTexture(), 0, s_CubeFace);
    device.SetViewport(RoundRectToPixels(camera.GetRenderRectangle()));
    CameraRenderingParams params;
    params.worldToCamera = camera.GetWorldToCameraMatrix();
    params.projection = camera.GetProjectionMatrix();
    params.position = camera.GetPosition();
    device.SetProjectionMatrix(params.projection.GetPtr());
    device.SetViewMatrix(params.worldToCamera.GetPtr());
    SetCameraShaderProps(camera, device, params);
}

// Writes the 16 floats straight into the device's built-in parameter storage, so index must be one
// of the built-in matrix slots.
void SetMatrix(GfxDevice& device, int index, const Matrix4x4f& matrix)
{
    std::copy(matrix.GetPtr(), matrix.GetPtr() + 16, device.GetBuiltinParamValues().GetMatrix(index));
}

// Sends the message to the camera's game object with an empty payload.
void SendCameraMessage(Camera& camera, const MessageDescriptor& message)
{
    MessageData none;
    camera.GetGameObject().SendMessage(message, none);
}
} // namespace CameraRenderingDetail

void SetCameraBillboardHook(CameraBillboardHook hook)
{
    CameraRenderingDetail::s_BillboardHook = hook;
}

CameraBillboardHook GetCameraBillboardHook()
{
    return CameraRenderingDetail::s_BillboardHook;
}

void SetCameraEventRunner(CameraEventRunner runner)
{
    CameraRenderingDetail::s_EventRunner = runner;
}

void RunCameraEvent(Camera& camera, int event)
{
    // Command buffers run first and only when a shader pass context exists. The installed runner
    // is called after them in any case, even for a camera with no buffers.
    if (const CommandBufferList* buffers = GetCameraCommandBuffers(camera, event))
    {
        if (HasShaderPassContext())
            RenderCameraEventCommandBuffers(*buffers, GetShaderPassContext());
    }
    if (CameraRenderingDetail::s_EventRunner != nullptr)
        CameraRenderingDetail::s_EventRunner(camera, event);
}

void ClearCameraTarget(Camera& camera, bool colorOnly)
{
    // The skybox and solid colour settings both fall to the default and clear everything, so the
    // target is already filled before a skybox is drawn.
    UInt32 mask;
    switch (camera.GetClearFlags())
    {
        case kCameraClearDepthOnly: mask = kGfxClearDepth | kGfxClearStencil; break;
        case kCameraClearNothing: mask = 0; break;
        default: mask = kGfxClearAll; break;
    }
    // Keeps just the colour bit. A depth-only camera then has nothing left (depth and stencil
    // masked with colour gives 0) and the function returns without touching the device.
    if (colorOnly)
        mask &= kGfxClearColor;
    if (mask == 0)
        return;
    ColorRGBA color = camera.GetBackgroundColor();
    // The background colour is treated as gamma-encoded and converted when shading is linear.
    // Alpha is a coverage value, not a colour, and stays as it is.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.r = GammaToLinearSpace(color.r);
        color.g = GammaToLinearSpace(color.g);
        color.b = GammaToLinearSpace(color.b);
    }
    GfxDevice& device = *GetGfxDevice();
    // The scissor confines the clear to the camera's rectangle, so a camera covering part of a
    // shared target does not wipe its neighbours. It is switched off again so that later draws are
    // not clipped by it.
    device.SetScissorRect(RoundRectToPixels(camera.GetRenderRectangle()));
    ClearRenderTarget(mask, color, 1.0F, 0, GetShaderPassContext());
    device.DisableScissor();
}

void RenderAfterOpaqueImageFilters(Camera& camera, ShaderPassContext& context)
{
    using namespace CameraRenderingDetail;
    // Both events fire whether or not there are filters, so command buffers attached to them do
    // not depend on the filter list.
    RunCameraEvent(camera, kCameraEventBeforeImageEffectsOpaque);
    // Copied: filters may join or leave while the chain runs.
    const std::vector<ImageFilter> filters = camera.GetOpaqueImageFilters();
    // The filters need an input separate from the target they finally write to, hence a copy of
    // what has been drawn so far. No depth buffer is requested, since only colour is passed along.
    // If the temporary cannot be made, the chain is skipped and the target keeps its image.
    RenderTexture* grabbed = filters.empty() ? nullptr : NewImageEffectTemporary(camera, false);
    if (grabbed != nullptr)
    {
        RenderTexture* target = camera.GetCurrentTargetTexture();
        const RectInt pixels = RoundRectToPixels(camera.GetRenderRectangle());
        grabbed->GrabScreenRegion(pixels.x, pixels.y, pixels.width, pixels.height);
        // The chain takes ownership of the grabbed copy, so it is not released here. Its last
        // filter writes into the current target, which RebindCameraTarget then restores along with
        // viewport and matrices for the rest of the loop.
        RunImageFilterChain(camera, filters, grabbed, target);
        RebindCameraTarget(camera, context);
    }
    RunCameraEvent(camera, kCameraEventAfterImageEffectsOpaque);
}

void RenderCameraSkybox(Camera& camera)
{
    // The two skybox events belong to the drawing: with any other clear setting they do not fire
    // either.
    if (camera.GetClearFlags() != kCameraClearSkybox)
        return;
    RunCameraEvent(camera, kCameraEventBeforeSkybox);
    Skybox::Render(GetCameraSkyboxMaterial(camera), camera);
    RunCameraEvent(camera, kCameraEventAfterSkybox);
}

void SetCameraShaderProps(Camera& camera, GfxDevice& device, const CameraRenderingParams& params)
{
    using namespace CameraRenderingDetail;
    // Expects the device's projection and view matrices to be set already, as both callers in this
    // file do, because some values below are worked out from device state rather than from params.
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.GetVector(kShaderVecWorldSpaceCameraPos) =
        Vector4f(params.position.x, params.position.y, params.position.z, 0.0F);

    // Negates the z row of the view matrix, so shaders see depth growing in front of the camera
    // where the device's view matrix has it negative. The inverse is taken after the flip, which
    // keeps the two published matrices exact inverses of each other.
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
    // Zero planes are replaced by a reciprocal of 1, which keeps infinities out of the shader
    // constants.
    const float inverseFar = f != 0.0F ? 1.0F / f : 1.0F;
    const float inverseNear = n != 0.0F ? 1.0F / n : 1.0F;
    values.GetVector(kShaderVecProjectionParams) =
        Vector4f(device.GetInvertProjectionMatrix() ? -1.0F : 1.0F, n, f, inverseFar);
    const Rectf pixels = camera.GetScreenViewportRect();
    const float w = pixels.width;
    const float h = pixels.height;
    // The last two components are 1 plus the size of one pixel: a viewport 800 wide gives 1.00125
    // in z. A shader gets the pixel size by subtracting 1.
    values.GetVector(kShaderVecScreenParams) =
        Vector4f(w, h, 1.0F + (w != 0.0F ? 1.0F / w : 1.0F), 1.0F + (h != 0.0F ? 1.0F / h : 1.0F));
    // These let a shader turn a depth value d into linear depth: 1 / (x * d + y) is a fraction of
    // the far plane and 1 / (z * d + w) is a distance. With near 0.5 and far 100 the vector is
    // (-199, 200, -1.99, 2). At d = 1 the results are 1 and 100; at d = 0 they are 0.005 and 0.5.
    const float farOverNear = f * inverseNear;
    values.GetVector(kShaderVecZBufferParams) =
        Vector4f(1.0F - farOverNear, farOverNear, (1.0F - farOverNear) * inverseFar, inverseNear);

    // Looked up by name because it has no fixed slot constant here; where the name is unknown the
    // vector is simply left out.
    int orthoIndex = -1;
    if (BuiltinShaderParams::FindVector("orvex_OrthoParams", &orthoIndex))
    {
        // A projection whose bottom row is (0, 0, 0, 1) leaves w at 1, so there is no perspective
        // divide. Testing the matrix rather than a camera setting also covers custom projections.
        const Matrix4x4f& p = params.projection;
        const bool orthographic =
            p.Get(3, 0) == 0.0F && p.Get(3, 1) == 0.0F && p.Get(3, 2) == 0.0F && p.Get(3, 3) == 1.0F;
        const float size = camera.GetOrthographicSize();
        values.GetVector(orthoIndex) = Vector4f(size * camera.GetAspect(), size, 0.0F, orthographic ? 1.0F : 0.0F);
    }
    // Uses the full inverse because a perspective matrix has a bottom row that a general affine
    // inverse would not handle.
    Matrix4x4f inverseProjection;
    Matrix4x4f::InvertFull(params.projection, inverseProjection);
    SetMatrix(device, kShaderMatCameraProjection, params.projection);
    SetMatrix(device, kShaderMatCameraInvProjection, inverseProjection);
}

void SetupCameraRender(Camera& camera, ShaderPassContext& context, const CameraRenderingParams& params, int flags)
{
    GfxDevice& device = *GetGfxDevice();
    // The keyword is set or cleared on every camera since the context is shared, and a value left
    // by an earlier camera would otherwise persist.
    if (GetActiveColorSpace() == kLinearColorSpace)
        context.keywords.Disable(ShaderKeywordIndexFor("ORVEX_COLORSPACE_GAMMA"));
    else
        context.keywords.Enable(ShaderKeywordIndexFor("ORVEX_COLORSPACE_GAMMA"));
    if (camera.IsHDRActive())
        context.keywords.Enable(kKeywordHDROn);
    else
        context.keywords.Disable(kKeywordHDROn);

    // The filter temporary, when there is one, stands in for the camera's target. Recording it as
    // the current target is what lets later steps, such as the opaque filters, find the texture
    // really being drawn into.
    RenderTexture* target = CameraRenderingDetail::s_FilterSource != nullptr ? CameraRenderingDetail::s_FilterSource
                                                                             : camera.GetTargetTexture();
    camera.SetCurrentTargetTexture(target);
    // Without this flag the caller's binding and viewport are left alone, and only matrices and
    // shader values are set.
    if ((flags & kRenderFlagSetupTarget) != 0)
    {
        RenderTexture::BindTarget(target, 0, CameraRenderingDetail::s_CubeFace);
        device.SetViewport(RoundRectToPixels(camera.GetRenderRectangle()));
    }
    device.SetProjectionMatrix(params.projection.GetPtr());
    device.SetViewMatrix(params.worldToCamera.GetPtr());
    SetCameraShaderProps(camera, device, params);
    // Without quality settings, billboards do not face the camera position.
    if (CameraRenderingDetail::s_BillboardHook != nullptr)
    {
        const QualitySettings* quality = PeekQualitySettings();
        const bool facePosition = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
        CameraRenderingDetail::s_BillboardHook(context.keywords, device, facePosition, params.worldToCamera,
                                               params.position);
    }
}

// The face must be 0 to 5, as it indexes the table directly. The view looks down negative z: for
// face 0, a point one unit along +x from the position has view z of -1, so that face looks along
// +x. Faces 1 to 5 look along -x, +y, -y, +z and -z.
Matrix4x4f CubemapFaceWorldToCamera(int face, const Vector3f& position)
{
    // Rows of each face's rotation.
    static const float kBases[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    Matrix4x4f rotation = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            rotation.Get(row, column) = kBases[face][row][column];
    }
    // The translation is applied first, so the camera's position lands on the origin before the
    // rotation turns the world around it.
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    Matrix4x4f result;
    MultiplyMatrices4x4(rotation, translation, result);
    return result;
}

bool RenderCameraToCubemap(Camera& camera, Texture* texture, int faceMask)
{
    // Accepts two kinds of texture: a cube render texture, drawn into face by face, or a cubemap
    // asset, which has to be readable and in one of two formats because its pixels are read back.
    // Each is checked before device or camera state changes.
    RenderTexture* target = dynamic_cast<RenderTexture*>(texture);
    if (Cubemap* cubemap = dynamic_cast<Cubemap*>(texture))
    {
        if (!cubemap->IsReadable())
        {
            ErrorString("Unable to render to cubemap, make sure it's marked as'Readable'");
            return false;
        }
        const int format = cubemap->GetTextureFormat();
        if (format != kTexFormatARGB32 && format != kTexFormatRGB24)
        {
            ErrorStringObject("Unsupported cubemap format - needs to be ARGB32 or RGB24", &camera);
            return false;
        }
    }
    else if (target == nullptr)
    {
        ErrorString("A valid Cubemap texture or render texture must be provided");
        return false;
    }
    Cubemap* cubemap = dynamic_cast<Cubemap*>(texture);
    if (cubemap == nullptr && target->GetDimension() != kTexDimCube)
    {
        ErrorString("Render texture must be a cubemap");
        return false;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !HasShaderPassContext())
        return false;
    // A frame is opened only when none is running, and just the one opened here is closed on every
    // later way out. A call from inside another camera's render leaves the outer frame open.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();

    // A cubemap asset: each face is drawn into a temporary of the face's size and read back.
    RenderTexture* temporary = nullptr;
    if (cubemap != nullptr)
    {
        const int size = cubemap->GetDataWidth();
        temporary =
            static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemRenderer, kCreateObjectDefault));
        temporary->InitializeDefaults();
        temporary->SetHideFlags(kHideFlagsAll);
        temporary->SetWidth(size);
        temporary->SetHeight(size);
        temporary->SetDepthFormat(2);
        temporary->PostLoad(kPostLoadCreatedFromCode);
        // The size is tested first so that an empty cubemap never reaches Create. The texture has
        // been produced by then, so it is destroyed on this path too.
        if (size <= 0 || !temporary->Create())
        {
            DestroySingleObject(temporary);
            ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", &camera);
            if (beganFrame)
                device->EndFrame();
            return false;
        }
        target = temporary;
    }

    // Saved and overridden for the faces, restored after them.
    RenderTexture* savedTarget = camera.GetTargetTexture();
    const float savedFov = camera.GetFov();
    const float savedAspect = camera.GetAspect();
    // Remembered separately because SetAspect makes the ratio explicit. Restoring just the number
    // would stop the camera from following its target's shape.
    const bool savedAspectImplicit = camera.IsAspectImplicit();
    const int savedPath = camera.GetRenderingPath();
    camera.SetTargetTexture(target);
    // Six views of 90 degrees with a square aspect meet exactly at the cube's edges.
    camera.SetFov(90.0F);
    camera.SetAspect(1.0F);
    // Lowers paths above forward to forward for the faces; simpler paths are kept.
    if (savedPath > kCameraRenderPathForward)
        camera.SetRenderingPath(kCameraRenderPathForward);
    device->SetInvertCulling(true);
    // Read once before the view matrix is overridden, so the faces share one centre.
    const Vector3f position = camera.GetPosition();
    for (int face = 0; face < 6; ++face)
    {
        // One bit per face: a mask of 5 draws faces 0 and 2 and leaves the other four as they
        // were.
        if ((faceMask & (1 << face)) == 0)
            continue;
        camera.SetWorldToCameraMatrix(CubemapFaceWorldToCamera(face, position));
        CullingArguments arguments;
        arguments.camera = &camera;
        // The even-when-disabled flags here and in the Render call let a switched-off camera be
        // used just for making cubemaps.
        arguments.flags = UInt32(kCullEvenWhenDisabled | kCullLightsAndShadows) |
                          (camera.GetOcclusionCulling() ? UInt32(kCullUseOcclusion) : 0U);
        CullResults results;
        camera.CustomCull(arguments, results);
        if (results.isValid)
        {
            // An asset's temporary is a flat texture, so no face is selected for it; a cube render
            // texture needs the face when SetupCameraRender binds it. The value returns to -1
            // straight afterwards so that ordinary cameras do not pick up a face.
            CameraRenderingDetail::s_CubeFace = cubemap != nullptr ? -1 : face;
            camera.Render(results, GetShaderPassContext(), kRenderFlagEvenWhenDisabled | kRenderFlagSetupTarget);
            CameraRenderingDetail::s_CubeFace = -1;
            if (cubemap != nullptr)
            {
                // ReadPixels takes its data from the bound target, and the render may have left
                // another one bound.
                RenderTexture::BindTarget(temporary);
                cubemap->ReadPixels(face, 0, 0, temporary->GetWidth(), temporary->GetHeight(), 0, 0, false, false);
            }
        }
        // Outside the validity test, so that it runs for each culled face before the local results
        // are destroyed at the end of the iteration.
        results.SyncJobs();
    }
    camera.ResetWorldToCameraMatrix();
    camera.SetRenderingPath(savedPath);
    camera.SetFov(savedFov);
    // An implicit aspect is reset rather than assigned, so it goes on being derived.
    if (savedAspectImplicit)
        camera.ResetAspect();
    else
        camera.SetAspect(savedAspect);
    camera.SetTargetTexture(savedTarget);
    device->SetInvertCulling(false);
    // Unbinds the last face's target before the temporary is destroyed below.
    RenderTexture::BindTarget(nullptr);
    if (cubemap != nullptr)
    {
        DestroySingleObject(temporary);
        // The faces hold sRGB data.
        cubemap->SetColorSpaceNoApply(CameraRenderingDetail::kTextureColorSpaceSRGB);
        // Mip levels are rebuilt once, after all faces were read back, instead of once per face.
        cubemap->ApplyWithMipRebuild();
    }
    if (beganFrame)
        device->EndFrame();
    return true;
}

ForwardCameraRenderSteps::ForwardCameraRenderSteps(bool install) : m_Installed(install), m_Loops(kMemRenderer)
{
    if (install)
        SetCameraRenderSteps(this);
}

ForwardCameraRenderSteps::~ForwardCameraRenderSteps()
{
    // Uninstalls itself only while it is still the current one; steps installed by someone else in
    // the meantime stay in place.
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
    // These refusals come before the first message, so scripts do not get a pre-render call
    // without its post-render partner.
    if (device == nullptr || !camera.IsValidToRender() || !results.isValid)
        return;
    if (!device->IsInsideFrame())
        device->BeginFrame();

    if ((renderFlags & kRenderFlagNoMessages) == 0)
    {
        SendCameraMessage(camera, kOnPreRender);
        Camera::FireOnPreRender(camera);
    }

    // The depth textures the camera (or the shadows) ask for, before the camera's own set-up.
    CameraDepthTextures depthTextures;
    // Lives until the end of the function, where its destructor releases the textures; the render
    // loop, filters and events below can therefore still read them.
    RenderCameraDepthTextures(camera, results, context, depthTextures);

    // Read after the pre-render messages, so a script that moves the camera or changes its
    // projection there affects this very render.
    CameraRenderingParams params;
    params.worldToCamera = camera.GetWorldToCameraMatrix();
    params.projection = camera.GetProjectionMatrix();
    params.position = camera.GetPosition();
    // With final image filters (or in high dynamic range) the camera draws into a temporary that the
    // first filter reads (or that is copied into the target at the end).
    // A deferred camera of the back buffer does the same: its G-buffer shares the temporary's
    // depth-stencil surface.
    camera.SetHDRActive(IsHDRActiveFor(camera));
    RenderTexture* filterSource = nullptr;
    const int path = camera.CalculateRenderingPath();
    const bool deferred = path == kCameraRenderPathDeferredLighting || path == kCameraRenderPathDeferredShading;
    // Set when the image needs a temporary but no filter will carry it to the target, so a plain
    // copy must. High range with no filters gives true; high range with one filter gives false and
    // the chain does the work; an ordinary forward camera without filters gives false and takes no
    // temporary.
    const bool hdrTarget = (camera.IsHDRActive() || (deferred && camera.GetTargetTexture() == nullptr)) &&
                           camera.GetFinalImageFilters().empty();
    // With no target set-up requested the caller's binding is used directly, so no temporary is
    // made and filterSource stays null, as it does when allocation fails.
    if ((!camera.GetFinalImageFilters().empty() || hdrTarget) && (renderFlags & kRenderFlagSetupTarget) != 0)
        filterSource = NewImageEffectTemporary(camera, true);
    // A camera that keeps its target's colour (depth-only or no clearing) draws over a copy of it.
    RenderTexture* const targetTexture = camera.GetTargetTexture();
    if (filterSource != nullptr && targetTexture != nullptr && (renderFlags & kRenderFlagNoTargetCopy) == 0 &&
        (camera.GetClearFlags() == kCameraClearDepthOnly || camera.GetClearFlags() == kCameraClearNothing))
    {
        // The grab reads from the bound target, so the camera's own target is bound first.
        RenderTexture::BindTarget(targetTexture);
        const RectInt pixels = camera.GetScreenViewportRectInt();
        filterSource->GrabScreenRegion(pixels.x, pixels.y, pixels.width, pixels.height);
    }
    // The global is set just for the set-up call. From there the camera's current target carries
    // the information, and another camera rendered inside this one does not inherit the temporary.
    RenderTexture* const outerFilterSource = s_FilterSource;
    s_FilterSource = filterSource;
    SetupCameraRender(camera, context, params, renderFlags | kRenderFlagPrepareImageFilters);
    s_FilterSource = outerFilterSource;

    if (m_Depth == int(m_Loops.size()))
        m_Loops.push_back(nullptr);
    // One loop per nesting depth: a camera rendered from a script during another's render gets its
    // own, so the outer loop's lists survive. A nested render can grow m_Loops and move its
    // elements, which is why the code below holds a reference to the loop itself and not to this
    // slot.
    RenderLoop*& slot = m_Loops[m_Depth];
    if (slot == nullptr)
        slot = new RenderLoop(camera);
    // The slot's loop (and its lists' memory) serves whichever camera renders at this depth.
    RenderLoop& loop = *slot;
    // The camera is set before the depth is raised and the loop runs; from then on a nested render
    // picks the next slot.
    loop.SetCamera(camera);
    ++m_Depth;
    loop.Run(camera.CalculateRenderingPath(), results, context);
    if ((renderFlags & kRenderFlagNoMessages) == 0)
    {
        // A script drawing after the camera may draw anything: such frames are never left out.
        if (camera.GetGameObject().WillHandleMessage(kOnPostRender))
            RequestPictureFrame("OnPostRender");
        SendCameraMessage(camera, kOnPostRender);
        Camera::FireOnPostRender(camera);
    }
    Camera::RunAfterRenderDebugHook(camera);
    // Put back to off so that a last draw with a mirrored transform does not affect what is drawn
    // after the loop.
    device->SetNegativeScaleCulling(false);
    --m_Depth;

    // The flag or an enabled camera brings in object callbacks, flares and image-effect events.
    // The other branch still finishes the temporary, because otherwise the image would not reach
    // the target and the texture would not be handed back.
    if ((renderFlags & kRenderFlagEvenWhenDisabled) != 0 || camera.GetEnabled())
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->InvokeOnRenderObject();
        // Lens flares before the final image filters, unless a replacement shader draws this render.
        if (results.replacementShader == nullptr && FindEnabledFlareLayer(camera) != nullptr)
            GetFlareManager().RenderFlares();
        // The final image filters.
        RunCameraEvent(camera, kCameraEventBeforeImageEffects);
        if (filterSource != nullptr)
            FinishFilterSource(camera, filterSource, hdrTarget);
        RunCameraEvent(camera, kCameraEventAfterImageEffects);
    }
    else if (filterSource != nullptr)
        FinishFilterSource(camera, filterSource, hdrTarget);
    // The current target may still name the temporary released just above, so it is pointed at the
    // real one before the GUI layer and the last event.
    camera.SetCurrentTargetTexture(camera.GetTargetTexture());
    // The targets the loop published and the grab-pass temporaries go back to the pool after the
    // outermost camera (a camera rendering inside another's render leaves the outer one's alone).
    if (m_Depth == 0)
        loop.ReleaseTemporaries();
    if ((renderFlags & kRenderFlagEvenWhenDisabled) != 0 || camera.GetEnabled())
    {
        // The screen-space GUI elements of an enabled GUI layer beside the camera.
        if ((renderFlags & kRenderFlagNoMessages) == 0)
        {
            // Drawn after the final filters, so GUI elements are not affected by them. It is
            // skipped along with the messages when the caller asked for none.
            GUILayer* layer = static_cast<GUILayer*>(camera.GetGameObject().QueryComponentExact(ClassID(GUILayer)));
            if (layer != nullptr && layer->GetEnabled())
                layer->Render();
        }
        RunCameraEvent(camera, kCameraEventAfterEverything);
    }
    // What the camera's command buffers took from the temporary pool goes back after its render.
    ReleaseCameraCommandBufferTemporaries(camera);
}

void InstallForwardCameraRendering()
{
    // Calling it again while installed does nothing. The constructor registers the object as the
    // current render steps.
    if (CameraRenderingDetail::s_Installed == nullptr)
        CameraRenderingDetail::s_Installed = new ForwardCameraRenderSteps(true);
}

void RemoveForwardCameraRendering()
{
    // Deleting null is harmless, so this may be called without a prior install. The destructor
    // takes the object out of use before its loops are freed.
    delete CameraRenderingDetail::s_Installed;
    CameraRenderingDetail::s_Installed = nullptr;
}
