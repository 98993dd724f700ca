/*
 * Turns a camera's transform, lens values and target into matrices, viewport rectangles and
 * coordinate conversions, and drives culling and drawing through them. The matrices are cached
 * lazily: setters and transform messages raise dirty flags, and the getters rebuild on the next
 * read unless a custom matrix has replaced the computed one. Viewport size feeds the aspect, which
 * feeds the projection, so a change of target or viewport goes through ResetAspect unless the
 * aspect was set by hand. Drawing needs a Cull that yields valid results before Render, and both
 * hand the actual work to the installed ICameraRenderSteps object. StandaloneRender does that
 * whole sequence by itself, including the device frame and the saving and restoring of device
 * state.
 */
#include "Runtime/Rendering/Camera.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/PlayerSettings.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Rendering/CameraCommandBuffers.h"
#include "Runtime/Rendering/CameraRenderSteps.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/LODGroupManager.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingScreen.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ORVEX_IMPLEMENT_CLASS(Camera, Camera, &Camera::InitializeClass, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Camera)

namespace CameraDetail
{
// The default background: (49, 77, 121, 5) / 255.
const ColorRGBA kDefaultBackground(49.0F / 255.0F, 77.0F / 255.0F, 121.0F / 255.0F, 5.0F / 255.0F);
const UInt32 kAllLayers = 0xFFFFFFFFu;
// A homogeneous w whose size is at or below this counts as zero, so ViewportToCameraPoint does not
// divide by it.
const float kTinyW = 1e-7F;

// Shared by all cameras and null until SetCameraRenderSteps installs an object, so Cull, Render
// and StandaloneRender test it before use.
ICameraRenderSteps* s_RenderSteps = nullptr;

// The orthographic projection of a camera: half-height `size`, half-width size x aspect.
Matrix4x4f OrthographicProjection(float size, float aspect, float zNear, float zFar)
{
    // The matrix is column-major: 0, 5 and 10 are the diagonal and 14 is the z translation. With
    // size 5 and aspect 2 the view is 20 wide and 10 high, so elements 0 and 5 become 0.1 and 0.2.
    // View-space z of -zNear maps to -1 and -zFar to +1, which requires zFar and zNear to differ.
    Matrix4x4f matrix;
    std::memset(matrix.m_Data, 0, sizeof(matrix.m_Data));
    const float halfHeight = size;
    const float halfWidth = size * aspect;
    matrix[0] = 1.0F / halfWidth;
    matrix[5] = 1.0F / halfHeight;
    matrix[10] = -2.0F / (zFar - zNear);
    matrix[14] = -(zFar + zNear) / (zFar - zNear);
    matrix[15] = 1.0F;
    return matrix;
}

// Elements 2 and 6 hold the oblique near plane's tilt.
bool IsOblique(const Matrix4x4f& projection)
{
    // These two elements make clip-space z depend on view-space x and y, which an ordinary
    // projection does not do. An off-centre frustum uses elements 8 and 9 instead and is not
    // reported here.
    return projection[2] != 0.0F || projection[6] != 0.0F;
}
} // namespace CameraDetail

ICameraRenderSteps* GetCameraRenderSteps()
{
    return CameraDetail::s_RenderSteps;
}

// The pointer is stored without taking ownership, so the object must outlive its use here. Passing
// null makes Render return at once and leaves Cull with nothing but the CustomCull part.
void SetCameraRenderSteps(ICameraRenderSteps* steps)
{
    CameraDetail::s_RenderSteps = steps;
}

// The cached matrices start as identity placeholders. The dirty and implicit flags all start true,
// so the first read through a getter computes the real matrix before returning it.
Camera::Camera(MemoryLabel label)
    : Behaviour(label), m_ClearFlags(kCameraClearSkybox), m_BackGroundColor(CameraDetail::kDefaultBackground),
      m_NormalizedViewPortRect(0.0F, 0.0F, 1.0F, 1.0F), m_NearClip(0.3F), m_FarClip(1000.0F), m_FieldOfView(60.0F),
      m_Orthographic(false), m_OrthographicSize(5.0F), m_Depth(0.0F),
      m_RenderingPath(kCameraRenderPathUsePlayerSettings), m_TargetDisplay(0), m_TargetEye(3), m_HDR(false),
      m_OcclusionCulling(true), m_StereoConvergence(10.0F), m_StereoSeparation(0.022F), m_StereoMirrorMode(false),
      m_TargetColorSurfaces(), m_TargetColorSurfaceCount(1), m_TargetDepthSurface(nullptr), m_TargetColorTextures(),
      m_CurrentTargetTexture(nullptr), m_LayerCullDistances(), m_Aspect(1.0F), m_OpaqueSortMode(0),
      m_TransparencySortMode(0), m_DepthTextureMode(0), m_DirtyWorldToCamera(true), m_DirtyProjection(true),
      m_DirtyWorldToClip(true), m_DirtyNonObliqueProjection(true), m_ImplicitWorldToCamera(true),
      m_ImplicitProjection(true), m_ImplicitNonObliqueProjection(true), m_ImplicitAspect(true),
      m_LayerCullSpherical(false), m_IsRendering(false), m_IsCulling(false)
{
    m_CullingMask.bits = CameraDetail::kAllLayers;
    m_EventMask = CameraDetail::kAllLayers;
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_NonObliqueProjectionMatrix.SetIdentity();
}

void Camera::InitializeClass()
{
    RegisterMessageHandler(ClassID(Camera), kOnTransformChanged, &Camera::OnTransformChangedMessage,
                           kIntMessageParameter);
    ShaderKeywordIndexFor("SOFTPARTICLES_ON");
    ShaderKeywordIndexFor("ORVEX_HDR_ON");
    ShaderKeywordIndexFor("ORVEX_COLORSPACE_GAMMA");
}

// Raises flags without computing anything, so several moves between two reads cost one rebuild.
// Both flags are needed because GetWorldToClipMatrix checks just its own and would otherwise keep
// returning the old product. A custom view matrix survives this, since the getter also requires
// the implicit flag.
void Camera::OnTransformChangedMessage(Object* receiver, int, MessageData&)
{
    Camera* camera = static_cast<Camera*>(receiver);
    camera->m_DirtyWorldToCamera = true;
    camera->m_DirtyWorldToClip = true;
}

// Resets the lens, clear and path values but leaves the implicit flags, culling mask, layer
// distances and targets as they are, so a custom matrix stays in force.
void Camera::InitializeDefaults()
{
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = CameraDetail::kDefaultBackground;
    m_NormalizedViewPortRect = Rectf(0.0F, 0.0F, 1.0F, 1.0F);
    m_NearClip = 0.3F;
    m_FarClip = 1000.0F;
    m_FieldOfView = 60.0F;
    m_Orthographic = false;
    m_OrthographicSize = 5.0F;
    m_Depth = 0.0F;
    m_RenderingPath = kCameraRenderPathUsePlayerSettings;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_HDR = false;
    m_Aspect = 1.0F;
    m_OpaqueSortMode = 0;
    m_TransparencySortMode = 0;
    m_DirtyWorldToCamera = true;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath =
        std::clamp<SInt32>(m_RenderingPath, kCameraRenderPathUsePlayerSettings, kCameraRenderPathDeferredShading);
    // Perspective needs a near plane in front of the eye; an orthographic camera may keep a zero
    // or negative one. The far clamp comes second because it builds on the corrected near value: a
    // perspective pair of 0.001 and 0.005 ends as 0.01 and 0.02.
    if (!m_Orthographic && m_NearClip < 0.01F)
        m_NearClip = 0.01F;
    if (m_FarClip < m_NearClip + 0.01F)
        m_FarClip = m_NearClip + 0.01F;
}

void Camera::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loading may have changed values while the camera was already in the manager, so it is taken
    // out and added again unless bit 0 of the mode is set.
    if ((mode & 1) == 0 && IsAddedToManager())
        ReFileWhenFiled();
    m_DirtyWorldToCamera = true;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
    // The loaded viewport can have a different shape, but an aspect set through SetAspect must not
    // be overwritten.
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    // A camera destroyed without being switched off first leaves the manager here.
    if (IsAddedToManager())
        RemoveFromManager();
    if (RenderTexture* target = m_TargetTexture)
        target->Release();
    ClearIntermediateRenderers();
    RemoveAllCameraCommandBuffers(*this);
    if (LODGroupManager* lod = GetLODGroupManagerPtr())
        lod->RemoveCameraData(this);
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(*this);
    if (m_ImplicitAspect)
        ResetAspect();
    // Starts velocity tracking from where the camera is now. Without this, the first Render after
    // enabling would measure a jump from wherever the camera was last drawn.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f::zero;
    // A camera meant for a display the platform does not have switches itself off.
    if (m_TargetDisplay >= GetRenderingScreen().GetDisplayCount())
        SetEnabled(false);
}

void Camera::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(*this);
}

// Removes and re-adds the camera so that the manager files it again under its present values. A
// camera that is not in the manager stays out of it.
void Camera::ReFileWhenFiled()
{
    if (!IsAddedToManager())
        return;
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        manager->RemoveCamera(*this);
        manager->AddCamera(*this);
    }
}

// --- Matrices ------------------------------------------------------------------------------------

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    // A custom matrix is returned untouched even when the dirty flag is up. The flag then simply
    // stays raised until ResetWorldToCameraMatrix makes the matrix implicit again.
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        Matrix4x4f inverse;
        inverse.SetIdentity();
        if (Orvex::GameObject* gameObject = GetGameObjectPtr())
        {
            // The transform's scale is left out, so scaling the object does not stretch the view.
            // With no game object or transform the inverse stays identity.
            if (Transform* transform = gameObject->QueryTransform())
                transform->GetWorldToLocalMatrixNoScale(inverse);
        }
        // The object looks along its local +z while view space looks down -z, so z is mirrored
        // after the inverse transform. A point 10 units ahead of the camera gets a view-space z of
        // -10.
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1.0F, 1.0F, -1.0F));
        MultiplyMatrices4x4(flipZ, inverse, m_WorldToCameraMatrix);
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCameraMatrix;
}

// Turning the implicit flag off is what protects the matrix from later transform changes. The clip
// matrix must be marked as well, because it was built from the old view.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    NotePictureChange("camera");
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

// Inverts the view matrix rather than reading the transform, so a custom view matrix is honoured.
// The result keeps the mirrored z, which is why callers negate its z axis to get the viewing
// direction. Each call computes a new inverse.
Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertFull(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

const Matrix4x4f& Camera::GetProjectionMatrix()
{
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        m_ProjectionMatrix = CalculateProjectionForNearFar(m_NearClip, m_FarClip, GetFov(), GetAspect());
        m_DirtyProjection = false;
    }
    return m_ProjectionMatrix;
}

// Stores a custom projection that lens and aspect changes no longer replace.
void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    NotePictureChange("camera");
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
    // A tilted near plane is kept out of the non-oblique copy. After an oblique matrix is set,
    // that copy remains what it was before: either the one computed from the lens or the last
    // custom matrix without a tilt.
    if (!CameraDetail::IsOblique(matrix))
    {
        m_NonObliqueProjectionMatrix = matrix;
        m_ImplicitNonObliqueProjection = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    m_ImplicitNonObliqueProjection = true;
    m_DirtyProjection = true;
    m_DirtyNonObliqueProjection = true;
    m_DirtyWorldToClip = true;
}

// Works like GetProjectionMatrix but with its own dirty and implicit flags, so an untilted frustum
// stays available while the main projection is oblique.
const Matrix4x4f& Camera::GetNonObliqueProjectionMatrix()
{
    if (m_DirtyNonObliqueProjection && m_ImplicitNonObliqueProjection)
    {
        m_NonObliqueProjectionMatrix = CalculateProjectionForNearFar(m_NearClip, m_FarClip, GetFov(), GetAspect());
        m_DirtyNonObliqueProjection = false;
    }
    return m_NonObliqueProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    if (m_DirtyWorldToClip)
    {
        // Reading both parts through their getters refreshes them first. The product is projection
        // times view, so a world point is taken into view space before it is projected.
        const Matrix4x4f projection = GetProjectionMatrix();
        const Matrix4x4f worldToCamera = GetWorldToCameraMatrix();
        MultiplyMatrices4x4(projection, worldToCamera, m_WorldToClipMatrix);
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClipMatrix;
}

// Gives the near distance actually in force. For a custom matrix without off-diagonal terms in its
// upper 3x3 it is read back from the near clip plane, the sum of the third and fourth rows;
// otherwise the stored clip value is returned.
float Camera::GetProjectionNear()
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || m.Get(0, 1) != 0.0F || m.Get(0, 2) != 0.0F || m.Get(1, 0) != 0.0F ||
        m.Get(1, 2) != 0.0F || m.Get(2, 0) != 0.0F || m.Get(2, 1) != 0.0F)
        return m_NearClip;
    const Vector3f normal(m.Get(2, 0) + m.Get(3, 0), m.Get(2, 1) + m.Get(3, 1), m.Get(2, 2) + m.Get(3, 2));
    // Dividing by the normal's length turns the plane offset into a distance. For a perspective
    // matrix with near 1 and far 3, the third row is (0, 0, -2, -3) and the fourth (0, 0, -1, 0),
    // so the normal has length 3, the offset is -3 and the result is 1.
    return -(m.Get(2, 3) + m.Get(3, 3)) / Magnitude(normal);
}

float Camera::GetProjectionFar()
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || m.Get(0, 1) != 0.0F || m.Get(0, 2) != 0.0F || m.Get(1, 0) != 0.0F ||
        m.Get(1, 2) != 0.0F || m.Get(2, 0) != 0.0F || m.Get(2, 1) != 0.0F)
        return m_FarClip;
    // The far plane is the fourth row minus the third. With the near 1, far 3 matrix the normal is
    // (0, 0, 1) and the offset 3, which gives 3.
    const Vector3f normal(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(normal);
}

// Builds a matrix without touching the caches, so callers can ask for other clip distances. An
// orthographic camera ignores the field of view, and a perspective one ignores the orthographic
// size.
Matrix4x4f Camera::CalculateProjectionForNearFar(float zNear, float zFar, float fieldOfView, float aspect) const
{
    if (m_Orthographic)
        return CameraDetail::OrthographicProjection(m_OrthographicSize, aspect, zNear, zFar);
    Matrix4x4f projection;
    projection.SetPerspective(fieldOfView, aspect, zNear, zFar);
    return projection;
}

// Produces the non-oblique projection with a different near distance and leaves the camera's own
// clip values unchanged.
Matrix4x4f Camera::CalculateProjectionWithNearPlane(float zNear)
{
    if (m_ImplicitNonObliqueProjection)
    {
        // Called to bring the cached matrix up to date; the matrix returned below is computed
        // separately.
        GetNonObliqueProjectionMatrix();
        return CalculateProjectionForNearFar(zNear, m_FarClip, GetFov(), GetAspect());
    }
    // A custom frustum keeps its sides (elements 0, 5, 8 and 9 scale with the near distance) and
    // its far plane; only the depth mapping follows the new near plane.
    const Matrix4x4f& custom = m_NonObliqueProjectionMatrix;
    // Recovers the far distance from a perspective matrix. For near 1 and far 3, elements 10 and
    // 14 are -2 and -3, so -3 / (-2 + 1) gives 3. Moving near to 2 then writes -5 and -12, which
    // puts depth 2 at -1 and depth 3 at +1.
    const float zFar = custom[14] / (custom[10] + 1.0F);
    Matrix4x4f result = custom;
    result[10] = -(zNear + zFar) / (zFar - zNear);
    result[14] = -2.0F * zFar * zNear / (zFar - zNear);
    result[11] = -1.0F;
    result[15] = 0.0F;
    return result;
}

// Copies the cached matrices as they stand, without refreshing them, together with the flags that
// tell custom from computed. RestoreMatrixState is the counterpart.
void Camera::SaveMatrixState(MatrixState& state) const
{
    state.worldToCamera = m_WorldToCameraMatrix;
    state.projection = m_ProjectionMatrix;
    state.nonObliqueProjection = m_NonObliqueProjectionMatrix;
    state.implicitWorldToCamera = m_ImplicitWorldToCamera;
    state.implicitProjection = m_ImplicitProjection;
    state.implicitNonObliqueProjection = m_ImplicitNonObliqueProjection;
}

void Camera::RestoreMatrixState(const MatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_NonObliqueProjectionMatrix = state.nonObliqueProjection;
    m_ImplicitWorldToCamera = state.implicitWorldToCamera;
    m_ImplicitProjection = state.implicitProjection;
    m_ImplicitNonObliqueProjection = state.implicitNonObliqueProjection;
    // Raising the dirty flags makes computed matrices rebuild from the camera's present transform
    // and lens, not from the saved copies. Matrices restored as custom are unaffected, because
    // their implicit flags are off. The clip matrix is not part of the saved state, so it has to
    // be rebuilt.
    m_DirtyWorldToCamera = true;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
    m_DirtyNonObliqueProjection = true;
}

Vector3f Camera::GetPosition() const
{
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
    {
        if (Transform* transform = gameObject->QueryTransform())
            return transform->GetPosition();
    }
    return Vector3f::zero;
}

// --- Viewport and aspect -------------------------------------------------------------------------

void Camera::GetTargetSize(float& outWidth, float& outHeight) const
{
    if (RenderTexture* target = m_TargetTexture)
    {
        outWidth = float(target->GetWidth());
        outHeight = float(target->GetHeight());
        return;
    }
    if (const RenderSurfaceBase* color = m_TargetColorSurfaces[0])
    {
        outWidth = float(color->width);
        outHeight = float(color->height);
        return;
    }
    IRenderingScreen& screen = GetRenderingScreen();
    int width = 0;
    int height = 0;
    // Display 0 goes straight to the screen size, and so does a display whose size cannot be
    // obtained.
    if (m_TargetDisplay > 0 && screen.GetDisplaySize(m_TargetDisplay, width, height))
    {
        outWidth = float(width);
        outHeight = float(height);
        return;
    }
    screen.GetScreenSize(width, height);
    outWidth = float(width);
    outHeight = float(height);
}

Rectf Camera::GetScreenViewportRect() const
{
    float targetWidth = 0.0F;
    float targetHeight = 0.0F;
    GetTargetSize(targetWidth, targetHeight);
    // Scales the normalized viewport to target pixels and cuts it to the target's bounds.
    const Rectf& viewport = m_NormalizedViewPortRect;
    const float x = viewport.x * targetWidth;
    const float y = viewport.y * targetHeight;
    const float width = viewport.width * targetWidth;
    const float height = viewport.height * targetHeight;
    Rectf rect;
    rect.x = std::max(x, 0.0F);
    rect.y = std::max(y, 0.0F);
    // The far edges come from the unclamped corner, cut at the target's size.
    rect.width = std::max(0.0F, std::min(x + width, targetWidth) - rect.x);
    rect.height = std::max(0.0F, std::min(y + height, targetHeight) - rect.y);
    return rect;
}

RectInt Camera::GetScreenViewportRectInt() const
{
    return RoundRectToPixels(GetScreenViewportRect());
}

// Keeps filters in the order of their components on the game object. The behaviour must not be
// null, since it is dereferenced at once.
void Camera::AddImageFilter(const ImageFilter& filter)
{
    std::vector<ImageFilter>& list = filter.opaque ? m_OpaqueImageFilters : m_FinalImageFilters;
    const Orvex::GameObject* gameObject = filter.behaviour->GetGameObjectPtr();
    const auto indexOf = [gameObject](const Behaviour* behaviour) {
        return gameObject != nullptr ? gameObject->GetComponentIndex(behaviour) : -1;
    };
    // Every index is looked up on the new filter's game object. Without a game object they are all
    // -1, and the filter simply goes to the end.
    const int index = indexOf(filter.behaviour);
    // After the last filter whose component does not come after this one's; else first.
    auto position = list.begin();
    // Searching from the back places a filter after existing ones with the same index. Adding
    // index 2 to a list of 1 and 3 passes over 3, stops at 1 and gives 1, 2, 3. If no entry
    // qualifies, the position stays at the front.
    for (auto it = list.end(); it != list.begin(); --it)
    {
        if (indexOf((it - 1)->behaviour) <= index)
        {
            position = it;
            break;
        }
    }
    list.insert(position, filter);
}

// Looks in both lists whatever the filter's opaque flag says, and removes duplicates of the same
// behaviour and callback along with the first match.
void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    for (std::vector<ImageFilter>* list : {&m_OpaqueImageFilters, &m_FinalImageFilters})
    {
        std::erase_if(*list, [&filter](const ImageFilter& entry) {
            return entry.behaviour == filter.behaviour && entry.callback == filter.callback;
        });
    }
}

Rectf Camera::GetRenderRectangle() const
{
    RenderTexture* current = m_CurrentTargetTexture;
    // While another texture than the camera's own target is bound, the whole of that texture is
    // drawn to, from its origin. The viewport applies to the camera's own target.
    if (current != nullptr && current->GetInstanceID() != m_TargetTexture.GetInstanceID())
        return Rectf(0.0F, 0.0F, float(current->GetWidth()), float(current->GetHeight()));
    return GetScreenViewportRect();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    NotePictureChange("camera");
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

// Derives the aspect from the clipped pixel viewport, so 1920 by 1080 gives about 1.78, and an
// empty height falls back to 1. It also returns the aspect to automatic mode, which is why callers
// that must respect a manual aspect test m_ImplicitAspect first.
void Camera::ResetAspect()
{
    const Rectf rect = GetScreenViewportRect();
    m_Aspect = rect.height != 0.0F ? rect.width / rect.height : 1.0F;
    MarkProjectionDirty();
    m_DirtyNonObliqueProjection = true;
    m_ImplicitAspect = true;
}

// Switches automatic updates off: later viewport, target and screen changes keep this value until
// ResetAspect is called directly.
void Camera::SetAspect(float aspect)
{
    NotePictureChange("camera");
    m_Aspect = aspect;
    MarkProjectionDirty();
    m_DirtyNonObliqueProjection = true;
    m_ImplicitAspect = false;
}

void Camera::OnScreenSizeChanged()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

// Rejects settings that could show nothing or lead to a degenerate projection: an empty or fully
// off-target viewport, clip planes out of order, or a zero lens size.
bool Camera::IsValidToRender() const
{
    const Rectf& viewport = m_NormalizedViewPortRect;
    if (viewport.width <= 1e-5F || viewport.height <= 1e-5F)
        return false;
    if (viewport.x >= 1.0F || viewport.x + viewport.width <= 0.0F)
        return false;
    if (viewport.y >= 1.0F || viewport.y + viewport.height <= 0.0F)
        return false;
    if (m_NearClip >= m_FarClip)
        return false;
    // The absolute value lets a negative orthographic size through and rejects one near zero,
    // which OrthographicProjection would divide by. Perspective additionally needs a near distance
    // above zero.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6F;
    return m_NearClip > 0.0F && std::fabs(m_FieldOfView) >= 1e-6F;
}

// --- Conversions ---------------------------------------------------------------------------------

bool Camera::UnprojectThroughCamera(const Vector3f& screen, Vector3f& outWorld)
{
    Matrix4x4f clipToWorld;
    Matrix4x4f::InvertFull(GetWorldToClipMatrix(), clipToWorld);
    return UnprojectScreenPoint(screen, GetCameraToWorldMatrix(), clipToWorld, GetScreenViewportRectInt(), outWorld);
}

// The ray starts on the near plane, not at the camera's position. If a point cannot be
// unprojected, the result is a ray from the camera's position along world +z, so callers still get
// a usable direction.
Ray Camera::ScreenPointToRay(const Vector2f& screen)
{
    Vector3f nearPoint;
    if (!UnprojectThroughCamera(Vector3f(screen.x, screen.y, m_NearClip), nearPoint))
        return Ray(GetPosition(), Vector3f(0.0F, 0.0F, 1.0F));
    // Orthographic rays are parallel, so the viewing direction serves for every screen point.
    if (m_Orthographic)
        return Ray(nearPoint, Normalize(-GetCameraToWorldMatrix().GetAxisZ()));
    // In perspective the direction comes from a second point on the same pixel, 1000 units beyond
    // the near plane.
    Vector3f farPoint;
    if (!UnprojectThroughCamera(Vector3f(screen.x, screen.y, m_NearClip + 1000.0F), farPoint))
        return Ray(GetPosition(), Vector3f(0.0F, 0.0F, 1.0F));
    return Ray(nearPoint, Normalize(farPoint - nearPoint));
}

bool Camera::WorldToScreenPoint(const Vector3f& point, Vector3f& outScreen)
{
    return ProjectWorldPoint(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetScreenViewportRectInt(),
                             outScreen);
}

bool Camera::ScreenToWorldPoint(const Vector3f& screen, Vector3f& outWorld)
{
    return UnprojectThroughCamera(screen, outWorld);
}

// Measures against the clipped and rounded pixel rectangle. With the rectangle starting at x = 100
// and 400 wide, screen x 300 becomes 0.5. The z value passes through, and ViewportToScreenPoint is
// the exact reverse mapping.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& screen) const
{
    const RectInt rect = GetScreenViewportRectInt();
    return Vector3f((screen.x - float(rect.x)) / float(rect.width), (screen.y - float(rect.y)) / float(rect.height),
                    screen.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& viewport) const
{
    const RectInt rect = GetScreenViewportRectInt();
    return Vector3f(viewport.x * float(rect.width) + float(rect.x), viewport.y * float(rect.height) + float(rect.y),
                    viewport.z);
}

// Goes through screen space, so the success flag of WorldToScreenPoint is not passed on to the
// caller.
Vector3f Camera::WorldToViewportPoint(const Vector3f& point)
{
    Vector3f screen;
    WorldToScreenPoint(point, screen);
    return ScreenToViewportPoint(screen);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& viewport)
{
    Vector3f world;
    ScreenToWorldPoint(ViewportToScreenPoint(viewport), world);
    return world;
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& viewport)
{
    Matrix4x4f inverseProjection;
    Matrix4x4f::InvertFull(GetProjectionMatrix(), inverseProjection);
    // Viewport 0 to 1 becomes clip -1 to 1, so the centre at 0.5 maps to 0. The given z is
    // returned unchanged as the result's z, while x and y come from the unprojected point.
    const Vector3f clip(2.0F * viewport.x - 1.0F, 2.0F * viewport.y - 1.0F,
                        2.0F * (viewport.z - m_NearClip) / m_FarClip - 1.0F);
    const Vector4f camera = inverseProjection.MultiplyPoint4(clip);
    if (std::fabs(camera.w) <= CameraDetail::kTinyW)
        return Vector3f(0.0F, 0.0F, viewport.z);
    return Vector3f(camera.x / camera.w, camera.y / camera.w, viewport.z);
}

// --- Values --------------------------------------------------------------------------------------

void Camera::SetNear(float value)
{
    NotePictureChange("camera");
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    NotePictureChange("camera");
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetFov(float value)
{
    NotePictureChange("camera");
    m_FieldOfView = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    NotePictureChange("camera");
    m_Orthographic = orthographic;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    NotePictureChange("camera");
    m_OrthographicSize = size;
    MarkProjectionDirty();
}

// The caller must supply kLayerCount floats, as the whole member array is copied. Its size is
// taken from the member because the parameter is really a pointer.
void Camera::SetLayerCullDistances(const float distances[kLayerCount])
{
    NotePictureChange("camera");
    std::memcpy(m_LayerCullDistances, distances, sizeof(m_LayerCullDistances));
}

// --- Targets -------------------------------------------------------------------------------------

void Camera::SetTargetTexture(RenderTexture* texture)
{
    NotePictureChange("camera");
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        color = texture->GetColorSurfaceHandle().object;
        depth = texture->GetDepthSurfaceHandle().object;
    }
    else if (GfxDevice* device = GetGfxDevice())
    {
        color = device->GetBackBufferColorSurface().object;
        depth = device->GetBackBufferDepthSurface().object;
    }
    RenderTexture* colorTextures[1] = {texture};
    SetTargetBuffers(texture, 1, &color, depth, colorTextures);
}

void Camera::SetTargetBuffers(RenderTexture* texture, int colorCount, RenderSurfaceBase* const* colors,
                              RenderSurfaceBase* depth, RenderTexture* const* colorTextures)
{
    NotePictureChange("camera");
    colorCount = std::clamp(colorCount, 0, int(kMaxTargetSurfaces));
    const SInt32 textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    // An unchanged texture ends the call without looking at the surfaces passed in. With no
    // texture, both IDs are 0 and say nothing about the target, so the count and surfaces are
    // compared instead.
    if (textureID == m_TargetTexture.GetInstanceID())
    {
        if (texture != nullptr)
            return;
        bool same = colorCount == m_TargetColorSurfaceCount && depth == m_TargetDepthSurface;
        for (int i = 0; same && i < colorCount; ++i)
            same = colors[i] == m_TargetColorSurfaces[i];
        if (same)
            return;
    }
    m_TargetTexture.SetInstanceID(textureID);
    for (int i = 0; i < kMaxTargetSurfaces; ++i)
    {
        // Slots past the count are cleared so that no pointer from an earlier, larger target set
        // remains.
        m_TargetColorSurfaces[i] = i < colorCount ? colors[i] : nullptr;
        m_TargetColorTextures[i] = i < colorCount ? colorTextures[i] : nullptr;
    }
    m_TargetColorSurfaceCount = colorCount;
    m_TargetDepthSurface = depth;
    // Has to follow the assignments above, because the aspect is computed from the new target's
    // size. Refiling comes last so that the manager sees the finished state.
    if (m_ImplicitAspect)
        ResetAspect();
    ReFileWhenFiled();
}

void Camera::OnRenderTextureReleased(RenderSurfaceBase* surface, RenderTexture* texture)
{
    const bool isTarget = texture != nullptr && texture->GetInstanceID() == m_TargetTexture.GetInstanceID();
    if (isTarget && texture->IsPersistent())
    {
        // An asset target stays the target; its surfaces are made again when it is next used.
        m_TargetColorSurfaces[0] = nullptr;
        m_TargetColorSurfaceCount = 1;
        m_TargetDepthSurface = nullptr;
        return;
    }
    // Catches a camera that was given bare surfaces without a texture, which the ID comparison
    // cannot recognise.
    const bool ownSurface =
        surface != nullptr && (surface == m_TargetColorSurfaces[0] || surface == m_TargetDepthSurface);
    if (!isTarget && !ownSurface)
        return;
    // The camera falls back to the back buffer, so it no longer refers to surfaces that are going
    // away.
    SetTargetTexture(nullptr);
    ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", this);
}

// Resolves the path actually used: the player settings stand in when the camera has no choice of
// its own, and forward when there are no settings.
int Camera::CalculateRenderingPath()
{
    int path = m_RenderingPath;
    if (path == kCameraRenderPathUsePlayerSettings)
    {
        PlayerSettings* settings = GetPlayerSettingsIfExists();
        path = settings != nullptr ? settings->GetRenderingPath() : kCameraRenderPathForward;
    }
    if (path != kCameraRenderPathDeferredLighting && path != kCameraRenderPathDeferredShading)
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool deviceHasPath =
        path == kCameraRenderPathDeferredLighting ? caps.hasDeferredLighting : caps.hasDeferredShading;
    // Both deferred paths need device support, render textures and an ordinary perspective
    // projection. An orthographic camera or a tilted near plane therefore drops to forward,
    // whatever was requested.
    if (!deviceHasPath || !caps.hasRenderToTexture || m_Orthographic || CameraDetail::IsOblique(GetProjectionMatrix()))
        return kCameraRenderPathForward;
    return path;
}

// A camera drawing into a texture is treated as mono even when the screen is stereoscopic.
bool Camera::GetStereoEnabled() const
{
    return GetRenderingScreen().IsStereoscopic() && m_TargetTexture.IsNull();
}

// --- Culling and rendering -----------------------------------------------------------------------

float Camera::CalculateFrustumPlanes(Plane outPlanes[6], const Matrix4x4f& worldToClip, float farDistance, bool force)
{
    ExtractFrustumPlanes(worldToClip, outPlanes);
    const float baseDistance = outPlanes[kFrustumPlaneFar].m_Distance;
    if (!m_ImplicitWorldToCamera && !force)
        return baseDistance;
    const Vector3f position = GetPosition();
    Vector3f direction = GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(direction);
    // A degenerate axis gives a zero direction instead of a division by almost zero.
    direction = length > 1e-5F ? direction / length : Vector3f::zero;
    // The camera looks down its negative z axis.
    const Vector3f forward = -direction;
    const Vector3f nearPoint = position + forward * m_NearClip;
    outPlanes[kFrustumPlaneNear] = Plane(forward, -Dot(forward, nearPoint));
    // The normal points back at the camera, and the distance starts as if the plane passed through
    // the camera. At z = 10 looking along +z it is 10; adding a far distance of 100 gives 110, so
    // points up to z = 110 are inside.
    outPlanes[kFrustumPlaneFar] = Plane(-forward, Dot(forward, position));
    outPlanes[kFrustumPlaneFar].m_Distance += farDistance;
    // Returns the distance without farDistance, so adding another distance to it gives a far plane
    // that many units from the camera.
    return outPlanes[kFrustumPlaneFar].m_Distance - farDistance;
}

// Shadows cannot reach past the far plane: far 1000 with a setting of 150 gives 150, and far 100
// gives 100. Without quality settings the distance is 0.
float Camera::CalculateShadowDistance() const
{
    QualitySettings* quality = PeekQualitySettings();
    const float shadowDistance = quality != nullptr ? quality->GetCurrentShadowDistance() : 0.0F;
    return std::min(m_FarClip, shadowDistance);
}

void Camera::Cull(CullResults& results)
{
    CullingArguments arguments;
    arguments.camera = this;
    arguments.flags = UInt32(kCullLightsAndShadows) | (m_OcclusionCulling ? UInt32(kCullUseOcclusion) : 0U);
    CustomCull(arguments, results);
    ICameraRenderSteps* steps = GetCameraRenderSteps();
    // CustomCull fills the results first; the render steps add their part when those results are
    // valid.
    if (steps != nullptr && results.isValid)
        steps->Cull(*this, results);
}

namespace CameraRenderEntryDetail
{
Camera::FireOnPreCullHook s_FireOnPreRender = nullptr;
Camera::FireOnPreCullHook s_FireOnPostRender = nullptr;
Camera::AfterRenderDebugHook s_AfterRenderDebug = nullptr;

// What a render outside the frame's camera pass changes of the device, put back after it.
struct SavedRenderState
{
    RectInt viewport;
    RenderTexture* target = nullptr;
    bool sRGBWrite = false;
    SInt32 currentCamera = 0;
    float view[16];
    float world[16];
    float projection[16];

    // Must run before the render changes the device. The matrices are copied into local arrays
    // because the device hands out pointers, and an ID of 0 stands in when there is no manager.
    void Save(GfxDevice& device)
    {
        device.GetViewport(viewport);
        target = RenderTexture::GetCurrentTarget();
        sRGBWrite = device.GetSRGBWrite();
        RenderManager* manager = GetRenderManagerPtr();
        currentCamera = manager != nullptr ? manager->GetCurrentCameraID() : 0;
        std::memcpy(view, device.GetViewMatrix(), sizeof(view));
        std::memcpy(world, device.GetWorldMatrix(), sizeof(world));
        std::memcpy(projection, device.GetProjectionMatrix(), sizeof(projection));
    }

    void Restore(GfxDevice& device) const
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCameraID(currentCamera);
        // The target goes back before the viewport, so a viewport altered by binding is
        // overwritten with the saved one.
        RenderTexture::BindTarget(target);
        device.SetSRGBWrite(sRGBWrite);
        device.SetViewport(viewport);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        // Comes after the matrices so that the device's frustum planes follow the restored values.
        UpdateDeviceFrustumPlanes(device);
    }
};
} // namespace CameraRenderEntryDetail

// There is one pair of hooks for all cameras. A new call replaces both, and null switches a hook
// off.
void Camera::SetFireOnRenderHooks(FireOnPreCullHook preRender, FireOnPreCullHook postRender)
{
    CameraRenderEntryDetail::s_FireOnPreRender = preRender;
    CameraRenderEntryDetail::s_FireOnPostRender = postRender;
}

void Camera::FireOnPreRender(Camera& camera)
{
    if (CameraRenderEntryDetail::s_FireOnPreRender != nullptr)
        CameraRenderEntryDetail::s_FireOnPreRender(camera);
}

void Camera::FireOnPostRender(Camera& camera)
{
    if (CameraRenderEntryDetail::s_FireOnPostRender != nullptr)
        CameraRenderEntryDetail::s_FireOnPostRender(camera);
}

void Camera::SetAfterRenderDebugHook(AfterRenderDebugHook hook)
{
    CameraRenderEntryDetail::s_AfterRenderDebug = hook;
}

void Camera::RunAfterRenderDebugHook(Camera& camera)
{
    if (CameraRenderEntryDetail::s_AfterRenderDebug != nullptr)
        CameraRenderEntryDetail::s_AfterRenderDebug(camera);
}

// Remembers a replacement for this camera. StandaloneRender does not read these fields; it takes
// its shader and tag as arguments.
void Camera::SetReplacementShader(Shader* shader, const CoreString& tag)
{
    NotePictureChange("camera");
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

Shader* Camera::GetReplacementShader() const
{
    return m_ReplacementShader;
}

// Draws with results from an earlier Cull. It returns without drawing if no render steps are
// installed, the camera's settings are unusable or the culling failed.
void Camera::Render(CullResults& results, ShaderPassContext& context, int renderFlags)
{
    ICameraRenderSteps* steps = GetCameraRenderSteps();
    if (steps == nullptr || !IsValidToRender() || !results.isValid)
        return;
    // Callbacks and render steps run inside this method and could call back into it. The flag
    // stops such a nested render of the same camera, and is raised after the early returns so that
    // none of them leaves it set.
    if (m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camera.CopyFrom) if you wish to do this.",
                            this);
        return;
    }
    m_IsRendering = true;

    // How fast the camera moved since its last render.
    TimeManager* time = GetTimeManagerIfExists();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0F;
    // A time step of almost zero uses a factor of 1, so the velocity becomes the plain
    // displacement. Moving 2 units in 0.02 seconds gives 100 units per second.
    const float inverseDelta = delta > 1e-5F ? 1.0F / delta : 1.0F;
    const Vector3f position = GetPosition();
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    m_LastPosition = position;

    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCameraID(GetInstanceID());
    GetGlobalCallbacks().beforeCameraRender.Invoke(*this);

    steps->Render(*this, results, context, renderFlags);
    m_IsRendering = false;
    // Jobs are finished before the intermediate renderers are cleared, so none can still be using
    // them. With kRenderFlagKeepIntermediates the renderers remain for a later render.
    results.SyncJobs();
    if ((renderFlags & kRenderFlagKeepIntermediates) == 0)
        ClearIntermediateRenderers();
}

// Culls and draws the camera in one call, outside the frame's camera pass, and works for a
// disabled camera too. It does nothing without a device or a shader pass context.
void Camera::StandaloneRender(int flags, Shader* replacementShader, const CoreString& replacementTag)
{
    using namespace CameraRenderEntryDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !HasShaderPassContext())
        return;
    // Runs before the state is saved, so device changes made by its handlers are part of what gets
    // restored.
    GetGlobalCallbacks().beforeStandaloneRender.Invoke(*this);

    SavedRenderState saved;
    // With kRenderFlagStandalone the device is left as the render leaves it; otherwise its state
    // is put back afterwards.
    const bool saveState = (flags & kRenderFlagStandalone) == 0;
    if (saveState)
        saved.Save(*device);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCameraID(GetInstanceID());
    // The target may have changed size since the last render, and culling below depends on the
    // projection.
    if (m_ImplicitAspect)
        ResetAspect();

    CullResults results;
    CullingArguments arguments;
    arguments.camera = this;
    arguments.replacementShader = replacementShader;
    // The tag ID is looked up when there is both a shader and a tag name; -1 stands for no tag.
    arguments.replacementTag =
        replacementShader != nullptr && !replacementTag.empty() ? LookupShaderTagID(replacementTag.c_str()) : -1;
    arguments.flags =
        UInt32(kCullEvenWhenDisabled | kCullLightsAndShadows) | (m_OcclusionCulling ? UInt32(kCullUseOcclusion) : 0U);
    CustomCull(arguments, results);

    // Remembers whether the frame was begun here, so that a frame already opened by the caller is
    // not ended too early.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    if (!device->IsValidState())
    {
        if (beganFrame)
            device->EndFrame();
        // The culling jobs use results that live in this call, so they must finish before it
        // returns, even when nothing is drawn.
        results.SyncJobs();
        return;
    }
    ICameraRenderSteps* steps = GetCameraRenderSteps();
    if (steps != nullptr && results.isValid)
        steps->Cull(*this, results);
    // The camera's target is bound by its own set-up here (a standalone render has no pass that
    // bound it before).
    int renderFlags = flags | kRenderFlagEvenWhenDisabled | kRenderFlagSetupTarget;
    // Drawing with a replacement shader also turns off the camera's messages for this render.
    if (replacementShader != nullptr)
        renderFlags |= kRenderFlagNoMessages;
    Render(results, GetShaderPassContext(), renderFlags);
    if (saveState)
        saved.Restore(*device);
    // Needed although Render syncs as well, because Render can return early, for example for
    // invalid settings or a nested call, before reaching its own SyncJobs.
    results.SyncJobs();
    if (beganFrame)
        device->EndFrame();
}

// Returns the first enabled camera on an active object with the main camera tag, so list order
// decides between several. Objects without a camera, or with a disabled one, are passed over and
// the search goes on; null means none was found.
Camera* FindMainCamera()
{
    constexpr UInt16 kMainCameraTag = 5;
    Orvex::ActiveGameObjectLists* lists = Orvex::GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    for (Orvex::GameObject& gameObject : lists->tagged)
    {
        if (gameObject.GetTag() != kMainCameraTag)
            continue;
        Camera* camera = static_cast<Camera*>(gameObject.QueryComponentExact(ClassID(Camera)));
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}
