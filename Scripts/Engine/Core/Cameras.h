#pragma once
// The script-facing camera: OrvexEngine.Camera gives scripts a camera's clip planes, depth, masks,
// clear flags, pixel rectangle, matrices and target texture, converts screen points into viewport
// points, world points and rays, finds the main camera and lists every camera. Three static lists
// of callbacks run around each camera's culling and rendering (the engine calls FireOnPreCull,
// FireOnPreRender and FireOnPostRender by name).
//
//   Camera* camera = Camera::get_main();               // null without an enabled "MainCamera"
//   Ray ray = camera->ScreenPointToRay(Vector3{touch.x, touch.y, 0});
//   Camera::AddPreCullCallback(DelegateRef<void(Camera*)>::New([](Camera* seen) { ... }));
//   camera->AddCommandBuffer(Rendering::CameraEvent::AfterForwardOpaque, outline);  // a CommandBuffer
//
// Every call on a null or destroyed camera raises System.NullReferenceException. The class is the
// core face's (components name it); its internal calls are the rendering face's
// (Scripts/Engine/Rendering), so they raise System.MissingMethodException in a program that does
// not link that face.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Core/VectorMath.h"

#include <cstdint>

namespace OrvexEngine
{
namespace Rendering
{
// The points of a camera's render where its command buffers run.
enum class CameraEvent : std::int32_t
{
    BeforeDepthTexture = 0,
    AfterDepthTexture = 1,
    BeforeDepthNormalsTexture = 2,
    AfterDepthNormalsTexture = 3,
    BeforeGBuffer = 4,
    AfterGBuffer = 5,
    BeforeLighting = 6,
    AfterLighting = 7,
    BeforeFinalPass = 8,
    AfterFinalPass = 9,
    BeforeForwardOpaque = 10,
    AfterForwardOpaque = 11,
    BeforeImageEffectsOpaque = 12,
    AfterImageEffectsOpaque = 13,
    BeforeSkybox = 14,
    AfterSkybox = 15,
    BeforeForwardAlpha = 16,
    AfterForwardAlpha = 17,
    BeforeImageEffects = 18,
    AfterImageEffects = 19,
    AfterEverything = 20,
    BeforeReflections = 21,
    AfterReflections = 22,
};
} // namespace Rendering

enum class CameraClearFlags : std::int32_t
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};

struct Camera : Behaviour
{
    typedef Kestro::DelegateRef<void(Camera*)> CameraCallback;
    // The callbacks, each list one combined delegate (null until the first is added) that runs its
    // parts in the order they were added.
    static CameraCallback s_PreCullCallbacks;
    static CameraCallback s_PreRenderCallbacks;
    static CameraCallback s_PostRenderCallbacks;

    float get_nearClipPlane();
    void set_nearClipPlane(float value);
    float get_farClipPlane();
    void set_farClipPlane(float value);
    // Cameras render in increasing depth.
    float get_depth();
    void set_depth(float value);
    // Width over height of the pixel rectangle, unless set.
    float get_aspect();
    bool get_orthographic();
    void set_orthographic(bool value);
    float get_orthographicSize();
    void set_orthographicSize(float value);
    float get_fieldOfView();
    void set_fieldOfView(float value);
    std::int32_t get_cullingMask();
    void set_cullingMask(std::int32_t mask);
    // The layers whose objects receive the camera's mouse events (all by default; not saved).
    std::int32_t get_eventMask();
    void set_eventMask(std::int32_t mask);
    CameraClearFlags get_clearFlags();
    void set_clearFlags(CameraClearFlags flags);
    // The part of the screen (or of the target texture) the camera draws, in pixels.
    Rect get_pixelRect();
    std::int32_t get_pixelWidth();
    std::int32_t get_pixelHeight();
    // The render texture the camera draws into; null when it draws to the screen.
    Object* get_targetTexture();
    Matrix4x4 get_worldToCameraMatrix();
    Matrix4x4 get_projectionMatrix();

    // (0, 0) at the pixel rectangle's lower-left corner, (1, 1) at its upper-right; z unchanged.
    Vector3 ScreenToViewportPoint(Vector3 position);
    // The ray from the near plane through the screen point (pixels; z is not used).
    Ray ScreenPointToRay(Vector3 position);
    // x and y in pixels, z the distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 position);
    // position.z is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 position);

    // The first enabled camera of the active game objects tagged "MainCamera"; null when none.
    static Camera* get_main();
    // The enabled cameras: those drawing to the screen and those drawing to textures.
    static std::int32_t get_allCamerasCount();
    // A new array of every enabled camera, screen cameras first (by depth).
    static Kestro::ArrayRef<Camera*> get_allCameras();
    // Fills the array from element 0 and nulls the rest; returns how many were stored. A null
    // array, or one shorter than allCamerasCount, raises.
    static std::int32_t GetAllCameras(Kestro::ArrayRef<Camera*> cameras);

    // The game object whose collider the ray hits first within the distance, on the layers both
    // the culling mask and the event mask hold (never layer 2, whatever the mask passed); null
    // when none, or for a distance below 1.2e-7 or a degenerate direction.
    GameObject* RaycastTry(Ray ray, float distance, std::int32_t layerMask);
    // The same in the 2D physics world; null while there is none.
    GameObject* RaycastTry2D(Ray ray, float distance, std::int32_t layerMask);

    // Command buffers (OrvexEngine.Rendering.CommandBuffer, the rendering face's) the camera runs at
    // its events, in the order added; a buffer may sit in several lists. A null buffer raises
    // System.NullReferenceException, a disposed one "GetRef", an event outside the list
    // System.ArgumentException.
    void AddCommandBuffer(Rendering::CameraEvent event, Kestro::Object* buffer);
    // Every entry of the buffer at that event.
    void RemoveCommandBuffer(Rendering::CameraEvent event, Kestro::Object* buffer);
    void RemoveCommandBuffers(Rendering::CameraEvent event);
    void RemoveAllCommandBuffers();
    // The entries of all events.
    std::int32_t get_commandBufferCount();

    // Combine a callback into its list, or take the last equal one out (the same delegate, or one
    // of the same function and target).
    static void AddPreCullCallback(CameraCallback callback);
    static void AddPreRenderCallback(CameraCallback callback);
    static void AddPostRenderCallback(CameraCallback callback);
    static void RemovePreCullCallback(CameraCallback callback);
    static void RemovePreRenderCallback(CameraCallback callback);
    static void RemovePostRenderCallback(CameraCallback callback);
    static void FireOnPreCull(Camera* camera);
    static void FireOnPreRender(Camera* camera);
    static void FireOnPostRender(Camera* camera);

    // The internal calls behind the shims above.
    static void INTERNAL_get_pixelRect(Camera* self, Rect& rect);
    static void INTERNAL_get_worldToCameraMatrix(Camera* self, Matrix4x4& matrix);
    static void INTERNAL_get_projectionMatrix(Camera* self, Matrix4x4& matrix);
    static void INTERNAL_CALL_ScreenToViewportPoint(Camera* self, Vector3& position, Vector3& result);
    static void INTERNAL_CALL_ScreenPointToRay(Camera* self, Vector3& position, Ray& result);
    static void INTERNAL_CALL_WorldToScreenPoint(Camera* self, Vector3& position, Vector3& result);
    static void INTERNAL_CALL_ScreenToWorldPoint(Camera* self, Vector3& position, Vector3& result);
    static GameObject* INTERNAL_CALL_RaycastTry(Camera* self, Ray& ray, float distance, std::int32_t layerMask,
                                                std::int32_t queryTriggerInteraction);
    static GameObject* INTERNAL_CALL_RaycastTry2D(Camera* self, Ray& ray, float distance, std::int32_t layerMask);
};

// The signature texts of the camera's internal calls that other script assemblies call by name.
namespace CameraCalls
{
inline constexpr const char kGetMain[] = "OrvexEngine.Camera::get_main()";
inline constexpr const char kGetDepth[] = "OrvexEngine.Camera::get_depth()";
inline constexpr const char kGetCullingMask[] = "OrvexEngine.Camera::get_cullingMask()";
inline constexpr const char kGetNearClipPlane[] = "OrvexEngine.Camera::get_nearClipPlane()";
inline constexpr const char kGetFarClipPlane[] = "OrvexEngine.Camera::get_farClipPlane()";
inline constexpr const char kGetPixelHeight[] = "OrvexEngine.Camera::get_pixelHeight()";
inline constexpr const char kScreenPointToRay[] =
    "OrvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay(OrvexEngine.Camera,OrvexEngine.Vector3&,OrvexEngine.Ray&)";
inline constexpr const char kGetProjectionMatrix[] =
    "OrvexEngine.Camera::INTERNAL_get_projectionMatrix(OrvexEngine.Matrix4x4&)";
inline constexpr const char kGetWorldToCameraMatrix[] =
    "OrvexEngine.Camera::INTERNAL_get_worldToCameraMatrix(OrvexEngine.Matrix4x4&)";
} // namespace CameraCalls
} // namespace OrvexEngine
