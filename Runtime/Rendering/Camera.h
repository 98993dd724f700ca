#pragma once
// Camera (class 20): the component through which the world is seen. It holds the serialized
// viewing set-up (clear mode and colour, viewport, clip planes, projection, depth order, culling
// mask, rendering path, target texture and display, HDR, occlusion and stereo values), derives and
// caches its matrices from dirty bits, converts between screen, viewport and world coordinates,
// and is filed in the render manager while it is enabled.
//
//   Camera& camera = *gameObject.QueryComponent<Camera>();
//   Ray ray = camera.ScreenPointToRay(Vector2f(touch.x, touch.y));
//   Matrix4x4f worldToClip = camera.GetWorldToClipMatrix();
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Geometry/Ray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/Objects/Behaviour/ImageFilterHost.h"
#include "Runtime/Objects/Serialize/SerializeTraitsBitField.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/TextureAssets/RenderTexture.h"

#include <vector>

class Shader;
struct CullResults;
struct CullingArguments;
struct SceneCullingParameters;
struct ShaderPassContext;

enum CameraClearFlags
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4,
};

// The path a camera renders with (the shaders' own path numbers, the bits of a sub-shader's path
// mask, are another list).
enum CameraRenderingPath
{
    kCameraRenderPathUsePlayerSettings = -1,
    kCameraRenderPathVertexLit = 0,
    kCameraRenderPathForward = 1,
    kCameraRenderPathDeferredLighting = 2,
    kCameraRenderPathDeferredShading = 3,
};

class Camera : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    ORVEX_DECLARE_SERIALIZE

public:
    enum
    {
        kMaxTargetSurfaces = kMaxSupportedRenderTargets,
        kLayerCount = 32,
    };

    explicit Camera(MemoryLabel label);

    // The class's start-up: the transform-change handler and the camera's shader keywords.
    static void InitializeClass();

    // --- Object ----------------------------------------------------------------------------------
    void InitializeDefaults() override;
    // Rendering path within [-1, 3]; a perspective near plane of at least 0.01; far beyond near.
    void CheckConsistency() override;
    // Re-files a filed camera (its depth or target may have changed) unless mode bit 0 is set,
    // marks the matrices dirty and resets an implicit aspect.
    void PostLoad(int mode) override;
    // Leaves the render manager and releases the target texture's surfaces.
    void PrepareForDestroy() override;

    // --- Matrices --------------------------------------------------------------------------------
    // The inverse of the transform's position and rotation, z flipped (scale ignored).
    const Matrix4x4f& GetWorldToCameraMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    // The view follows the transform again.
    void ResetWorldToCameraMatrix();
    Matrix4x4f GetCameraToWorldMatrix();
    const Matrix4x4f& GetProjectionMatrix();
    // Also the non-oblique projection when elements 2 and 6 are both 0.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    // The projection follows the camera's values again.
    void ResetProjectionMatrix();
    const Matrix4x4f& GetNonObliqueProjectionMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    // The clip distances, read from a custom projection when it is a plain frustum.
    float GetProjectionNear();
    float GetProjectionFar();
    // The camera's kind of projection with other clip distances, field of view and aspect.
    Matrix4x4f CalculateProjectionForNearFar(float zNear, float zFar, float fieldOfView, float aspect) const;
    // The projection with the near plane moved (the oblique part dropped).
    Matrix4x4f CalculateProjectionWithNearPlane(float zNear);

    struct MatrixState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f nonObliqueProjection;
        bool implicitWorldToCamera;
        bool implicitProjection;
        bool implicitNonObliqueProjection;
    };
    void SaveMatrixState(MatrixState& state) const;
    // Restores the matrices and their implicit bits; every matrix is dirty afterwards.
    void RestoreMatrixState(const MatrixState& state);

    // The transform's world position; the origin when detached.
    Vector3f GetPosition() const;

    // --- Viewport and aspect ---------------------------------------------------------------------
    // The viewport rect scaled by the target's size (target texture, stored colour surface, target
    // display, else the screen), clipped to start at 0.
    Rectf GetScreenViewportRect() const;
    RectInt GetScreenViewportRectInt() const;
    // What the camera renders into right now: the pixel rect, except while it renders into an
    // intermediate texture other than its target texture.
    Rectf GetRenderRectangle() const;
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // Width / height of the pixel rect (1 without height); the aspect follows the rect again.
    void ResetAspect();
    void SetAspect(float aspect);
    float GetAspect() const { return m_Aspect; }
    bool IsAspectImplicit() const { return m_ImplicitAspect; }
    float GetFov() const { return m_FieldOfView; }
    void OnScreenSizeChanged();
    // False for viewports or clip planes that show nothing.
    bool IsValidToRender() const;

    // --- Conversions -----------------------------------------------------------------------------
    // The ray from the near plane through the screen point; (position, (0, 0, 1)) when the point
    // cannot be unprojected.
    Ray ScreenPointToRay(const Vector2f& screen);
    // x and y in pixels, z the distance in front of the camera; (0, 0, 0) and false when the point
    // lies in the camera's plane.
    bool WorldToScreenPoint(const Vector3f& point, Vector3f& outScreen);
    // The screen point's z is the distance in front of the camera.
    bool ScreenToWorldPoint(const Vector3f& screen, Vector3f& outWorld);
    Vector3f WorldToViewportPoint(const Vector3f& point);
    Vector3f ScreenToViewportPoint(const Vector3f& screen) const;
    Vector3f ViewportToScreenPoint(const Vector3f& viewport) const;
    Vector3f ViewportToWorldPoint(const Vector3f& viewport);
    // The point in camera space; z is the given z.
    Vector3f ViewportToCameraPoint(const Vector3f& viewport);

    // --- Values ----------------------------------------------------------------------------------
    UInt32 GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(UInt32 flags)
    {
        NotePictureChange("camera");
        m_ClearFlags = flags;
    }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color)
    {
        NotePictureChange("camera");
        m_BackGroundColor = color;
    }
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    void SetFov(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth)
    {
        NotePictureChange("camera");
        m_Depth = depth;
    }
    UInt32 GetCullingMask() const { return m_CullingMask.bits; }
    void SetCullingMask(UInt32 mask)
    {
        NotePictureChange("camera");
        m_CullingMask.bits = mask;
    }
    // The layers whose objects receive the camera's mouse events (all by default; not saved).
    UInt32 GetEventMask() const { return m_EventMask; }
    void SetEventMask(UInt32 mask)
    {
        NotePictureChange("camera");
        m_EventMask = mask;
    }
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path)
    {
        NotePictureChange("camera");
        m_RenderingPath = path;
    }
    int GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int display)
    {
        NotePictureChange("camera");
        m_TargetDisplay = display;
    }
    int GetTargetEye() const { return m_TargetEye; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr)
    {
        NotePictureChange("camera");
        m_HDR = hdr;
    }
    // Whether this render draws in high dynamic range (decided when the render is set up).
    bool IsHDRActive() const { return m_HDRActive; }
    void SetHDRActive(bool active) { m_HDRActive = active; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool enabled)
    {
        NotePictureChange("camera");
        m_OcclusionCulling = enabled;
    }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }

    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    void SetOpaqueSortMode(int mode)
    {
        NotePictureChange("camera");
        m_OpaqueSortMode = mode;
    }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode)
    {
        NotePictureChange("camera");
        m_TransparencySortMode = mode;
    }
    UInt32 GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(UInt32 mode)
    {
        NotePictureChange("camera");
        m_DepthTextureMode = mode;
    }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kLayerCount]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical)
    {
        NotePictureChange("camera");
        m_LayerCullSpherical = spherical;
    }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // --- Targets ---------------------------------------------------------------------------------
    RenderTexture* GetTargetTexture() const { return m_TargetTexture; }
    SInt32 GetTargetTextureInstanceID() const { return m_TargetTexture.GetInstanceID(); }
    // The texture's colour and depth surfaces (the back buffer's for null).
    void SetTargetTexture(RenderTexture* texture);
    // Stores the target and re-files a filed camera; nothing when the target is the same.
    void SetTargetBuffers(RenderTexture* texture, int colorCount, RenderSurfaceBase* const* colors,
                          RenderSurfaceBase* depth, RenderTexture* const* colorTextures);
    int GetTargetColorSurfaceCount() const { return m_TargetColorSurfaceCount; }
    RenderSurfaceBase* GetTargetColorSurface(int index) const { return m_TargetColorSurfaces[index]; }
    RenderSurfaceBase* GetTargetDepthSurface() const { return m_TargetDepthSurface; }
    // The texture rendered into during the current render (an intermediate or the target).
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }

    // Image filters, after-opaque ones and final ones apart, each list in the order of their
    // components on the game object (two of one component in the order they came).
    void AddImageFilter(const ImageFilter& filter);
    // Every filter of the behaviour and callback leaves both lists.
    void RemoveImageFilter(const ImageFilter& filter);
    const std::vector<ImageFilter>& GetFinalImageFilters() const { return m_FinalImageFilters; }
    const std::vector<ImageFilter>& GetOpaqueImageFilters() const { return m_OpaqueImageFilters; }
    // A render texture's surface is going: a camera that renders into it drops it.
    void OnRenderTextureReleased(RenderSurfaceBase* surface, RenderTexture* texture);

    // The path the camera renders with: the player settings' for -1; forward for a deferred path
    // the device lacks, or for orthographic or oblique cameras.
    int CalculateRenderingPath();
    // Never without a head-mounted display, unless the screen itself shows stereo and the camera
    // renders to it.
    bool GetStereoEnabled() const;

    // --- Culling and rendering -------------------------------------------------------------------
    // The six frustum planes of the world-to-clip matrix; for an implicit view (or with `force`)
    // the near and far planes are rebuilt from the position and forward axis, the far plane at
    // `farDistance` beyond its base. Returns the base distance.
    float CalculateFrustumPlanes(Plane outPlanes[6], const Matrix4x4f& worldToClip, float farDistance, bool force);
    // min(far plane, the quality level's shadow distance).
    float CalculateShadowDistance() const;
    // Culls with lights and shadows (and occlusion when the camera uses it), then lets the
    // installed render steps add to the results.
    void Cull(CullResults& results);
    // Fills the results: "OnPreCull", culling groups, the renderer lists, level of detail, then the
    // scene culling on jobs. Results stay not valid for a camera that cannot render, an inactive or
    // disabled one (unless the arguments say so) and a camera culled again while it culls.
    void CustomCull(const CullingArguments& arguments, CullResults& results);
    // Matrix, position, frustum planes (far at the far clip plane), the LOD values, culling mask and
    // the per-layer cull distances.
    void CalculateCullingParameters(SceneCullingParameters& parameters);
    // Through the installed render steps (nothing without them).
    void Render(CullResults& results, ShaderPassContext& context, int renderFlags);

    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }

    // A shader every culled material is drawn with in place of its own, choosing per material the
    // replacement's first sub-shader whose tag (empty: none) has the value the material's shader
    // gives it; materials without a match are left out. Null draws with the materials' shaders.
    void SetReplacementShader(Shader* shader, const CoreString& tag);
    void ResetReplacementShader() { SetReplacementShader(nullptr, CoreString()); }
    Shader* GetReplacementShader() const;
    const CoreString& GetReplacementTag() const { return m_ReplacementTag; }

    // Renders the camera now, outside the frame's camera pass (a script's Camera.Render, or with a
    // replacement shader its RenderWithShader): culled even when disabled, the device's render
    // state saved and restored unless flags has kRenderFlagStandalone. A replacement render sends
    // no "OnPreRender" or "OnPostRender".
    void StandaloneRender(int flags, Shader* replacementShader, const CoreString& replacementTag);

    // The camera's own intermediate renderers (drawn by this camera only); cleared after it rendered.
    IntermediateNodeList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers() { RendererScene::ClearIntermediateRenderers(m_IntermediateRenderers, 0); }

    // The script side's "FireOnPreCull", called after "OnPreCull" was sent (null: none).
    typedef void (*FireOnPreCullHook)(Camera& camera);
    static void SetFireOnPreCullHook(FireOnPreCullHook hook);
    // The script side's "FireOnPreRender" and "FireOnPostRender", called after "OnPreRender" and
    // "OnPostRender" were sent (null: none).
    static void SetFireOnRenderHooks(FireOnPreCullHook preRender, FireOnPreCullHook postRender);
    static void FireOnPreRender(Camera& camera);
    static void FireOnPostRender(Camera& camera);
    // What runs after the render loop and "OnPostRender" of each camera (the GI module's debug
    // view; null: nothing).
    typedef void (*AfterRenderDebugHook)(Camera& camera);
    static void SetAfterRenderDebugHook(AfterRenderDebugHook hook);
    static void RunAfterRenderDebugHook(Camera& camera);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // Behaviour: the enable and disable hooks.
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageData& data);
    void MarkProjectionDirty()
    {
        m_DirtyProjection = true;
        m_DirtyWorldToClip = true;
    }
    void ReFileWhenFiled();
    void GetTargetSize(float& outWidth, float& outHeight) const;
    // Null when the point cannot be unprojected.
    bool UnprojectThroughCamera(const Vector3f& screen, Vector3f& outWorld);

    // Serialized, in transfer order.
    UInt32 m_ClearFlags;
    ColorRGBA m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    float m_FieldOfView;
    bool m_Orthographic;
    float m_OrthographicSize;
    float m_Depth;
    BitField m_CullingMask;
    SInt32 m_RenderingPath;
    PPtr<RenderTexture> m_TargetTexture;
    SInt32 m_TargetDisplay;
    SInt32 m_TargetEye;
    bool m_HDR;
    bool m_OcclusionCulling;
    float m_StereoConvergence;
    float m_StereoSeparation;
    bool m_StereoMirrorMode;

    // Run-time state.
    UInt32 m_EventMask;
    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldToClipMatrix;
    Matrix4x4f m_NonObliqueProjectionMatrix;
    RenderSurfaceBase* m_TargetColorSurfaces[kMaxTargetSurfaces];
    int m_TargetColorSurfaceCount;
    RenderSurfaceBase* m_TargetDepthSurface;
    RenderTexture* m_TargetColorTextures[kMaxTargetSurfaces];
    RenderTexture* m_CurrentTargetTexture;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_LayerCullDistances[kLayerCount];
    float m_Aspect;
    int m_OpaqueSortMode;
    int m_TransparencySortMode;
    UInt32 m_DepthTextureMode;
    std::vector<ImageFilter> m_OpaqueImageFilters;
    std::vector<ImageFilter> m_FinalImageFilters;
    bool m_DirtyWorldToCamera;
    bool m_DirtyProjection;
    bool m_DirtyWorldToClip;
    bool m_DirtyNonObliqueProjection;
    bool m_ImplicitWorldToCamera;
    bool m_ImplicitProjection;
    bool m_ImplicitNonObliqueProjection;
    bool m_ImplicitAspect;
    bool m_LayerCullSpherical;
    bool m_IsRendering;
    bool m_HDRActive = false;
    bool m_IsCulling;
    PPtr<Shader> m_ReplacementShader;
    CoreString m_ReplacementTag;
    IntermediateNodeList m_IntermediateRenderers;
};

template<typename TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    }
    else
    {
        transfer.Transfer(m_ClearFlags, "m_ClearFlags", kNotEditableMetaFlag);
        transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kNotEditableMetaFlag);
        transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
        transfer.Transfer(m_NearClip, "near clip plane");
        transfer.Transfer(m_FarClip, "far clip plane");
        transfer.Transfer(m_FieldOfView, "field of view", kNotEditableMetaFlag);
        transfer.Transfer(m_Orthographic, "orthographic");
        transfer.Align();
        transfer.Transfer(m_OrthographicSize, "orthographic size");
        transfer.Transfer(m_Depth, "m_Depth");
        transfer.Transfer(m_CullingMask, "m_CullingMask");
        transfer.Transfer(m_RenderingPath, "m_RenderingPath");
        transfer.Transfer(m_TargetTexture, "m_TargetTexture");
        transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
        transfer.Transfer(m_TargetEye, "m_TargetEye");
        transfer.Transfer(m_HDR, "m_HDR");
        transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
        transfer.Align();
        transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
        transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
        transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
    }
}

// The first enabled camera (exact class) of the active game objects tagged "MainCamera" (tag 5), in
// the order of the active tagged objects; null when none.
Camera* FindMainCamera();
