/*
 * Connects the script side's Camera members to the engine's Camera. Calls from scripts arrive with
 * a wrapper, which Self turns into the engine camera, and values are copied across as script or
 * engine types of the same size. Setters also note a picture change, and the ray queries go on to
 * the 3D or 2D physics interface if there is one. In the other direction, hooks let the engine's
 * culling and rendering run the script's camera callbacks. RegisterOrvexEngineCameraBindings sets
 * up both directions.
 */
#include "Scripts/Engine/Rendering/OrvexEngineCameraBindings.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/IPhysics2D.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <bit>

namespace orvex_engine_camera_bindings
{
using OrvexEngine::Matrix4x4;
using OrvexEngine::Rect;

// Script values share the engine's layouts; they are copied, never read in place.
template<typename To, typename From>
To Reinterpreted(const From& value)
{
    // Only the size is checked, not the order of the fields, so reordering a script or engine
    // struct would still compile and would mix up the values.
    static_assert(sizeof(To) == sizeof(From), "a script value type keeps the engine's layout");
    return std::bit_cast<To>(value);
}

// The result is dereferenced at once and the bindings don't test it, so dealing with a null or
// destroyed wrapper is left to GetNative.
Camera& Self(ScriptingObjectPtr self)
{
    return *ScriptingReference<Camera>::GetNative(self);
}

float Camera_get_nearClipPlane(ScriptingObjectPtr self)
{
    return Self(self).GetNear();
}
// The setters share this shape: the picture change is noted first, then the value is handed to the
// engine camera. Nothing is clamped or checked on this side.
void Camera_set_nearClipPlane(ScriptingObjectPtr self, float value)
{
    NotePictureChange("script setter");
    Self(self).SetNear(value);
}
float Camera_get_farClipPlane(ScriptingObjectPtr self)
{
    return Self(self).GetFar();
}
void Camera_set_farClipPlane(ScriptingObjectPtr self, float value)
{
    NotePictureChange("script setter");
    Self(self).SetFar(value);
}
float Camera_get_depth(ScriptingObjectPtr self)
{
    return Self(self).GetDepth();
}
void Camera_set_depth(ScriptingObjectPtr self, float value)
{
    NotePictureChange("script setter");
    // A filed camera is filed again: the lists keep their depth order.
    Camera& camera = Self(self);
    camera.SetDepth(value);
    // This has to follow SetDepth, because filing the camera earlier would place it by its old
    // depth.
    camera.PostLoad(0);
}
float Camera_get_aspect(ScriptingObjectPtr self)
{
    return Self(self).GetAspect();
}
bool Camera_get_orthographic(ScriptingObjectPtr self)
{
    return Self(self).GetOrthographic();
}
void Camera_set_orthographic(ScriptingObjectPtr self, bool value)
{
    NotePictureChange("script setter");
    Self(self).SetOrthographic(value);
}
float Camera_get_orthographicSize(ScriptingObjectPtr self)
{
    return Self(self).GetOrthographicSize();
}
void Camera_set_orthographicSize(ScriptingObjectPtr self, float value)
{
    NotePictureChange("script setter");
    Self(self).SetOrthographicSize(value);
}
float Camera_get_fieldOfView(ScriptingObjectPtr self)
{
    return Self(self).GetFov();
}
void Camera_set_fieldOfView(ScriptingObjectPtr self, float value)
{
    NotePictureChange("script setter");
    Self(self).SetFov(value);
}
// Script masks are signed and engine masks unsigned, with the same bits. A mask with all 32 layers
// set, 0xFFFFFFFF, reads as -1 in a script.
std::int32_t Camera_get_cullingMask(ScriptingObjectPtr self)
{
    return std::int32_t(Self(self).GetCullingMask());
}
void Camera_set_cullingMask(ScriptingObjectPtr self, std::int32_t mask)
{
    NotePictureChange("script setter");
    // The cast back keeps the bits, so -1 from a script selects all 32 layers again.
    Self(self).SetCullingMask(UInt32(mask));
}
std::int32_t Camera_get_eventMask(ScriptingObjectPtr self)
{
    return std::int32_t(Self(self).GetEventMask());
}
// Besides being stored, this mask narrows the camera's ray queries, since CameraRayQuery combines
// it with the culling mask.
void Camera_set_eventMask(ScriptingObjectPtr self, std::int32_t mask)
{
    NotePictureChange("script setter");
    Self(self).SetEventMask(UInt32(mask));
}
// The flags cross over by number alone, so the script enum and the engine's values have to stay in
// step.
OrvexEngine::CameraClearFlags Camera_get_clearFlags(ScriptingObjectPtr self)
{
    return OrvexEngine::CameraClearFlags(Self(self).GetClearFlags());
}
void Camera_set_clearFlags(ScriptingObjectPtr self, OrvexEngine::CameraClearFlags flags)
{
    NotePictureChange("script setter");
    Self(self).SetClearFlags(UInt32(flags));
}
// The struct goes back through a reference parameter, as the matrices do below; the script gets a
// copy, and changing it doesn't move the viewport.
void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rect& rect)
{
    rect = Reinterpreted<Rect>(Self(self).GetScreenViewportRect());
}
// Width and height come from the integer viewport rectangle, while pixelRect gives the
// floating-point one, so the two need not agree to the fraction.
std::int32_t Camera_get_pixelWidth(ScriptingObjectPtr self)
{
    return Self(self).GetScreenViewportRectInt().width;
}
std::int32_t Camera_get_pixelHeight(ScriptingObjectPtr self)
{
    return Self(self).GetScreenViewportRectInt().height;
}
// A camera without a target texture gives null, so no wrapper is asked for in that case.
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    RenderTexture* texture = Self(self).GetTargetTexture();
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}
void Camera_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4& matrix)
{
    matrix = Reinterpreted<Matrix4x4>(Self(self).GetWorldToCameraMatrix());
}
void Camera_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4& matrix)
{
    matrix = Reinterpreted<Matrix4x4>(Self(self).GetProjectionMatrix());
}

// The position comes by reference but is only read; the answer is written to the separate result.
void Camera_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, OrvexEngine::Vector3& position,
                                                OrvexEngine::Vector3& result)
{
    const Vector3f screen = Reinterpreted<Vector3f>(position);
    result = Reinterpreted<OrvexEngine::Vector3>(Self(self).ScreenToViewportPoint(screen));
}
void Camera_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, OrvexEngine::Vector3& position,
                                           OrvexEngine::Ray& result)
{
    // Only x and y: the ray starts on the near plane whatever z says.
    result = Reinterpreted<OrvexEngine::Ray>(Self(self).ScreenPointToRay(Vector2f(position.x, position.y)));
}
void Camera_INTERNAL_CALL_WorldToScreenPoint(ScriptingObjectPtr self, OrvexEngine::Vector3& position,
                                             OrvexEngine::Vector3& result)
{
    Vector3f screen;
    Self(self).WorldToScreenPoint(Reinterpreted<Vector3f>(position), screen);
    result = Reinterpreted<OrvexEngine::Vector3>(screen);
}
void Camera_INTERNAL_CALL_ScreenToWorldPoint(ScriptingObjectPtr self, OrvexEngine::Vector3& position,
                                             OrvexEngine::Vector3& result)
{
    // Starting at zero gives the script (0, 0, 0) should the conversion leave its output
    // unwritten.
    Vector3f world(0.0F, 0.0F, 0.0F);
    Self(self).ScreenToWorldPoint(Reinterpreted<Vector3f>(position), world);
    result = Reinterpreted<OrvexEngine::Vector3>(world);
}

// The camera is looked up afresh on each call, so a script sees a change of main camera at once;
// with no such camera it gets null.
ScriptingObjectPtr Camera_get_main()
{
    Camera* camera = FindMainCamera();
    return camera != nullptr ? GetScriptingWrapper(camera) : nullptr;
}

// Counts both lists, so two on-screen cameras and one off-screen give 3. Without a render manager
// there are none to count.
std::int32_t Camera_get_allCamerasCount()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return 0;
    return std::int32_t(manager->GetOnscreenCameras().size() + manager->GetOffscreenCameras().size());
}

// Fills the caller's array with the on-screen cameras first, then the off-screen ones, and returns
// how many slots were used. The length is checked before anything is written. With three cameras,
// an array of two raises, while an array of five gets three cameras and two nulls.
std::int32_t Camera_GetAllCameras(ScriptingArrayPtr cameras)
{
    RaiseNullReferenceIfNull(cameras);
    const std::int32_t count = Camera_get_allCamerasCount();
    const std::int32_t length = ScriptingArrayLengthNoNullCheck(cameras);
    if (length < count)
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    std::int32_t stored = 0;
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        for (const RenderManager::CameraList* list : {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
            for (SInt32 instanceID : *list)
            {
                // An ID whose object can't be found still takes a slot, as null, so the number
                // stored agrees with the count checked above.
                Object* camera = Object::IDToPointer(instanceID);
                ScriptingArraySetElement(cameras, stored++, camera != nullptr ? GetScriptingWrapper(camera) : nullptr);
            }
    }
    // Clearing the tail keeps cameras from an earlier call out of an array that a script reuses.
    for (std::int32_t i = stored; i < length; ++i)
        ScriptingArraySetElement(cameras, i, nullptr);
    return stored;
}

// The layers a camera's ray queries look at: its culling and event masks, never "Ignore Raycast".
constexpr std::int32_t kIgnoreRaycastLayerBit = 1 << 2;
// The two limits are tested differently: a distance equal to its minimum is accepted, while a
// direction exactly as long as its minimum is refused.
constexpr float kMinimumRayDistance = 1.1920929e-7F;
constexpr float kMinimumDirectionLength = 1e-5F;

// The camera's ray as a query: false for a distance below the minimum or a direction of about no
// length, else its unit direction and the layers it looks at.
bool CameraRayQuery(const Camera& camera, const OrvexEngine::Ray& ray, float distance, Vector3f& outDirection,
                    std::int32_t& outMask)
{
    // Zero and negative distances end here, before the outputs are touched; callers may use the
    // direction and mask only when the result is true.
    if (distance < kMinimumRayDistance)
        return false;
    const Vector3f direction = Reinterpreted<Vector3f>(ray.m_Direction);
    const float length = Magnitude(direction);
    if (length <= kMinimumDirectionLength)
        return false;
    // The length test above keeps this division away from zero. A direction of (0, 0, 4) has
    // length 4 and becomes (0, 0, 1).
    outDirection = direction / length;
    // A layer must be in both masks. With culling mask 0111 and event mask 1111 in binary, the
    // combination is 0111, and removing bit 2 leaves 0011.
    outMask = std::int32_t(camera.GetCullingMask() & camera.GetEventMask()) & ~kIgnoreRaycastLayerBit;
    return true;
}

// Gives the game object the ray meets first by the physics interface's answer, or null. The
// unnamed integer is not read: the layers come from the camera's own masks.
ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, OrvexEngine::Ray& ray, float distance,
                                                   std::int32_t, std::int32_t queryTriggerInteraction)
{
    // The camera is resolved before the physics interface is looked at, so a bad wrapper is dealt
    // with the same way whether or not physics is present.
    Camera& camera = Self(self);
    IRaycast* raycast = GetIRaycast();
    Vector3f direction;
    std::int32_t mask = 0;
    if (raycast == nullptr || !CameraRayQuery(camera, ray, distance, direction, mask))
        return nullptr;
    // The query carries the unit direction, so the distance is a true length and a longer script
    // direction doesn't extend the reach.
    const Ray query(Reinterpreted<Vector3f>(ray.m_Origin), direction);
    RaycastHit hit{};
    if (!raycast->Raycast(query, distance, mask, queryTriggerInteraction, hit))
        return nullptr;
    // A hit need not lead to a game object, so this second null test is separate from the miss
    // above.
    Orvex::GameObject* gameObject = raycast->GetHitGameObject(hit);
    return gameObject != nullptr ? GetScriptingWrapper(gameObject) : nullptr;
}

// The same steps through the 2D physics interface; null while no 2D world is published.
ScriptingObjectPtr Camera_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, OrvexEngine::Ray& ray, float distance,
                                                     std::int32_t)
{
    Camera& camera = Self(self);
    IPhysics2D* physics = GetIPhysics2D();
    Vector3f direction;
    std::int32_t mask = 0;
    if (physics == nullptr || !CameraRayQuery(camera, ray, distance, direction, mask))
        return nullptr;
    // The result is compared with 0, which means nothing was hit. The hit itself stays inside the
    // interface, so the game object has to be fetched right after this call, before another
    // raycast can replace it.
    if (physics->Raycast(Reinterpreted<Vector3f>(ray.m_Origin), direction, distance, mask) == 0)
        return nullptr;
    Orvex::GameObject* gameObject = physics->GetRaycastHitGameObject();
    return gameObject != nullptr ? GetScriptingWrapper(gameObject) : nullptr;
}

// The engine's culling and rendering run the script side's camera callbacks with the camera's
// wrapper; an exception they raise is logged and stays on the script side.
void FireScriptCameraCallback(Camera& camera, void (*fire)(OrvexEngine::Camera*))
{
    // Cameras can cull and render while no script runtime is running; leaving here avoids asking
    // for a wrapper then.
    if (!IsScriptingRuntimeRunning())
        return;
    OrvexEngine::Camera* script = static_cast<OrvexEngine::Camera*>(GetScriptingWrapper(&camera));
    // Catching here lets the engine's culling or rendering carry on after a failing callback, and
    // the log entry carries the camera's instance ID.
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { fire(script); });
    if (raised != nullptr)
        LogScriptingException(raised, camera.GetInstanceID(), "");
}

// The engine's hooks pass only a camera, so each event has a small function of its own that picks
// the script method to fire.
void FireScriptOnPreCull(Camera& camera)
{
    FireScriptCameraCallback(camera, &OrvexEngine::Camera::FireOnPreCull);
}

void FireScriptOnPreRender(Camera& camera)
{
    FireScriptCameraCallback(camera, &OrvexEngine::Camera::FireOnPreRender);
}

void FireScriptOnPostRender(Camera& camera)
{
    FireScriptCameraCallback(camera, &OrvexEngine::Camera::FireOnPostRender);
}
} // namespace orvex_engine_camera_bindings

// Each name pairs a script class and method with the function that serves it, so renaming either
// side means changing the string too. Instance members receive the wrapper as their first
// parameter; get_main, get_allCamerasCount and GetAllCameras are static and have none.
void RegisterOrvexEngineCameraBindings()
{
    using namespace orvex_engine_camera_bindings;
    RegisterInternalCall("OrvexEngine.Camera::get_nearClipPlane", &Camera_get_nearClipPlane);
    RegisterInternalCall("OrvexEngine.Camera::set_nearClipPlane", &Camera_set_nearClipPlane);
    RegisterInternalCall("OrvexEngine.Camera::get_farClipPlane", &Camera_get_farClipPlane);
    RegisterInternalCall("OrvexEngine.Camera::set_farClipPlane", &Camera_set_farClipPlane);
    RegisterInternalCall("OrvexEngine.Camera::get_depth", &Camera_get_depth);
    RegisterInternalCall("OrvexEngine.Camera::set_depth", &Camera_set_depth);
    RegisterInternalCall("OrvexEngine.Camera::get_aspect", &Camera_get_aspect);
    RegisterInternalCall("OrvexEngine.Camera::get_orthographic", &Camera_get_orthographic);
    RegisterInternalCall("OrvexEngine.Camera::set_orthographic", &Camera_set_orthographic);
    RegisterInternalCall("OrvexEngine.Camera::get_orthographicSize", &Camera_get_orthographicSize);
    RegisterInternalCall("OrvexEngine.Camera::set_orthographicSize", &Camera_set_orthographicSize);
    RegisterInternalCall("OrvexEngine.Camera::get_fieldOfView", &Camera_get_fieldOfView);
    RegisterInternalCall("OrvexEngine.Camera::set_fieldOfView", &Camera_set_fieldOfView);
    RegisterInternalCall("OrvexEngine.Camera::get_cullingMask", &Camera_get_cullingMask);
    RegisterInternalCall("OrvexEngine.Camera::set_cullingMask", &Camera_set_cullingMask);
    RegisterInternalCall("OrvexEngine.Camera::get_eventMask", &Camera_get_eventMask);
    RegisterInternalCall("OrvexEngine.Camera::set_eventMask", &Camera_set_eventMask);
    RegisterInternalCall("OrvexEngine.Camera::get_clearFlags", &Camera_get_clearFlags);
    RegisterInternalCall("OrvexEngine.Camera::set_clearFlags", &Camera_set_clearFlags);
    RegisterInternalCall("OrvexEngine.Camera::INTERNAL_get_pixelRect", &Camera_INTERNAL_get_pixelRect);
    RegisterInternalCall("OrvexEngine.Camera::get_pixelWidth", &Camera_get_pixelWidth);
    RegisterInternalCall("OrvexEngine.Camera::get_pixelHeight", &Camera_get_pixelHeight);
    RegisterInternalCall("OrvexEngine.Camera::get_targetTexture", &Camera_get_targetTexture);
    RegisterInternalCall("OrvexEngine.Camera::INTERNAL_get_worldToCameraMatrix",
                         &Camera_INTERNAL_get_worldToCameraMatrix);
    RegisterInternalCall("OrvexEngine.Camera::INTERNAL_get_projectionMatrix", &Camera_INTERNAL_get_projectionMatrix);
    RegisterInternalCall("OrvexEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint",
                         &Camera_INTERNAL_CALL_ScreenToViewportPoint);
    RegisterInternalCall("OrvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &Camera_INTERNAL_CALL_ScreenPointToRay);
    RegisterInternalCall("OrvexEngine.Camera::INTERNAL_CALL_WorldToScreenPoint",
                         &Camera_INTERNAL_CALL_WorldToScreenPoint);
    RegisterInternalCall("OrvexEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint",
                         &Camera_INTERNAL_CALL_ScreenToWorldPoint);
    RegisterInternalCall("OrvexEngine.Camera::get_main", &Camera_get_main);
    RegisterInternalCall("OrvexEngine.Camera::get_allCamerasCount", &Camera_get_allCamerasCount);
    RegisterInternalCall("OrvexEngine.Camera::GetAllCameras", &Camera_GetAllCameras);
    RegisterInternalCall("OrvexEngine.Camera::INTERNAL_CALL_RaycastTry", &Camera_INTERNAL_CALL_RaycastTry);
    RegisterInternalCall("OrvexEngine.Camera::INTERNAL_CALL_RaycastTry2D", &Camera_INTERNAL_CALL_RaycastTry2D);
    // The hooks are installed along with the calls, so the engine can reach the script callbacks
    // once this function has run.
    Camera::SetFireOnPreCullHook(&FireScriptOnPreCull);
    Camera::SetFireOnRenderHooks(&FireScriptOnPreRender, &FireScriptOnPostRender);
}
// Nothing here calls the function directly; this line hands it to the registration machinery, and
// without it neither the calls nor the hooks would be set up from this code.
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineCameraBindings);
