/*
 * Gives scripts the Camera class by forwarding its properties, coordinate conversions, raycasts
 * and command buffer calls to engine internal calls, each found by a signature text. Values that
 * are structures take two steps: a public method makes a local result, and a static INTERNAL_
 * method passes it by reference for the engine to fill. The exception is the three static callback
 * lists, which are kept here, changed by the Add and Remove methods and run by the FireOn methods.
 * The registrations at the end publish the enums, fields and methods to the script runtime under
 * their text names.
 */
#include "Scripts/Engine/Core/Cameras.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"

#include <utility>

namespace OrvexEngine
{
// The three lists are static, so a callback is not tied to one camera: it runs for whichever
// camera is passed to the matching FireOn method and has to look at its argument to tell them
// apart.
Camera::CameraCallback Camera::s_PreCullCallbacks;
Camera::CameraCallback Camera::s_PreRenderCallbacks;
Camera::CameraCallback Camera::s_PostRenderCallbacks;

// One wrapper per getter and setter of a plain value, each resolving its internal call once.
#define ORVEX_CAMERA_GETTER(Type, name, signature)                            \
    Type Camera::name()                                                       \
    {                                                                         \
        static Kestro::InternalCall<Type(Kestro::Object*)> s_Call(signature); \
        return s_Call(this);                                                  \
    }
// The value is passed on as given, with no range check or clamping on this side. Type appears both
// in the C++ parameter and in the call's type, so the signature text has to name the matching
// script type, such as System.Single for float.
#define ORVEX_CAMERA_SETTER(Type, name, signature)                                  \
    void Camera::name(Type value)                                                   \
    {                                                                               \
        static Kestro::InternalCall<void(Kestro::Object*, Type)> s_Call(signature); \
        s_Call(this, value);                                                        \
    }

// Signatures come either from a CameraCalls constant or from a literal; both are texts that the
// C++ compiler cannot check against the types beside them. A wrong pairing therefore builds
// without complaint. The aspect and the pixel sizes have a getter only.
ORVEX_CAMERA_GETTER(float, get_nearClipPlane, CameraCalls::kGetNearClipPlane)
ORVEX_CAMERA_SETTER(float, set_nearClipPlane, "OrvexEngine.Camera::set_nearClipPlane(System.Single)")
ORVEX_CAMERA_GETTER(float, get_farClipPlane, CameraCalls::kGetFarClipPlane)
ORVEX_CAMERA_SETTER(float, set_farClipPlane, "OrvexEngine.Camera::set_farClipPlane(System.Single)")
ORVEX_CAMERA_GETTER(float, get_depth, CameraCalls::kGetDepth)
ORVEX_CAMERA_SETTER(float, set_depth, "OrvexEngine.Camera::set_depth(System.Single)")
ORVEX_CAMERA_GETTER(float, get_aspect, "OrvexEngine.Camera::get_aspect()")
ORVEX_CAMERA_GETTER(bool, get_orthographic, "OrvexEngine.Camera::get_orthographic()")
ORVEX_CAMERA_SETTER(bool, set_orthographic, "OrvexEngine.Camera::set_orthographic(System.Boolean)")
ORVEX_CAMERA_GETTER(float, get_orthographicSize, "OrvexEngine.Camera::get_orthographicSize()")
ORVEX_CAMERA_SETTER(float, set_orthographicSize, "OrvexEngine.Camera::set_orthographicSize(System.Single)")
ORVEX_CAMERA_GETTER(float, get_fieldOfView, "OrvexEngine.Camera::get_fieldOfView()")
ORVEX_CAMERA_SETTER(float, set_fieldOfView, "OrvexEngine.Camera::set_fieldOfView(System.Single)")
ORVEX_CAMERA_GETTER(std::int32_t, get_cullingMask, CameraCalls::kGetCullingMask)
ORVEX_CAMERA_SETTER(std::int32_t, set_cullingMask, "OrvexEngine.Camera::set_cullingMask(System.Int32)")
ORVEX_CAMERA_GETTER(std::int32_t, get_eventMask, "OrvexEngine.Camera::get_eventMask()")
ORVEX_CAMERA_SETTER(std::int32_t, set_eventMask, "OrvexEngine.Camera::set_eventMask(System.Int32)")
ORVEX_CAMERA_GETTER(CameraClearFlags, get_clearFlags, "OrvexEngine.Camera::get_clearFlags()")
ORVEX_CAMERA_SETTER(CameraClearFlags, set_clearFlags,
                    "OrvexEngine.Camera::set_clearFlags(OrvexEngine.CameraClearFlags)")
ORVEX_CAMERA_GETTER(std::int32_t, get_pixelWidth, "OrvexEngine.Camera::get_pixelWidth()")
ORVEX_CAMERA_GETTER(std::int32_t, get_pixelHeight, CameraCalls::kGetPixelHeight)
#undef ORVEX_CAMERA_GETTER
#undef ORVEX_CAMERA_SETTER

void Camera::AddCommandBuffer(Rendering::CameraEvent event, Kestro::Object* buffer)
{
    // A function-local static is built on the first call and reused by later ones, whatever camera
    // they are made on. The buffer goes as a plain Kestro::Object pointer although the signature
    // names CommandBuffer, so its class is not checked here.
    static Kestro::InternalCall<void(Kestro::Object*, Rendering::CameraEvent, Kestro::Object*)> s_Call(
        "OrvexEngine.Camera::AddCommandBuffer(OrvexEngine.Rendering.CameraEvent,OrvexEngine.Rendering.CommandBuffer)");
    s_Call(this, event, buffer);
}

void Camera::RemoveCommandBuffer(Rendering::CameraEvent event, Kestro::Object* buffer)
{
    // The adjacent literals join into one text without a space between them; a space or line break
    // added inside would change the signature being looked up.
    static Kestro::InternalCall<void(Kestro::Object*, Rendering::CameraEvent, Kestro::Object*)> s_Call(
        "OrvexEngine.Camera::RemoveCommandBuffer(OrvexEngine.Rendering.CameraEvent,"
        "OrvexEngine.Rendering.CommandBuffer)");
    s_Call(this, event, buffer);
}

// Sends the event alone, with no buffer to pick one out, unlike RemoveCommandBuffer.
void Camera::RemoveCommandBuffers(Rendering::CameraEvent event)
{
    static Kestro::InternalCall<void(Kestro::Object*, Rendering::CameraEvent)> s_Call(
        "OrvexEngine.Camera::RemoveCommandBuffers(OrvexEngine.Rendering.CameraEvent)");
    s_Call(this, event);
}

void Camera::RemoveAllCommandBuffers()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.Camera::RemoveAllCommandBuffers()");
    s_Call(this);
}

// Takes no event, so the count is asked for the camera as a whole.
std::int32_t Camera::get_commandBufferCount()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Camera::get_commandBufferCount()");
    return s_Call(this);
}

Object* Camera::get_targetTexture()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.Camera::get_targetTexture()");
    // The internal call is typed to return the runtime's base object. static_cast does not check
    // the class, and it keeps a null as null.
    return static_cast<Object*>(s_Call(this));
}

// Static with the camera as an explicit first argument, and the result as a reference the engine
// writes through. get_pixelRect wraps it so that callers get a plain return value.
void Camera::INTERNAL_get_pixelRect(Camera* self, Rect& rect)
{
    static Kestro::InternalCall<void(Kestro::Object*, Rect&)> s_Call(
        "OrvexEngine.Camera::INTERNAL_get_pixelRect(OrvexEngine.Rect&)");
    s_Call(self, rect);
}

// Works like INTERNAL_get_pixelRect, filling the caller's matrix in place, so nothing is returned
// that could signal a failure.
void Camera::INTERNAL_get_worldToCameraMatrix(Camera* self, Matrix4x4& matrix)
{
    static Kestro::InternalCall<void(Kestro::Object*, Matrix4x4&)> s_Call(CameraCalls::kGetWorldToCameraMatrix);
    s_Call(self, matrix);
}

void Camera::INTERNAL_get_projectionMatrix(Camera* self, Matrix4x4& matrix)
{
    static Kestro::InternalCall<void(Kestro::Object*, Matrix4x4&)> s_Call(CameraCalls::kGetProjectionMatrix);
    s_Call(self, matrix);
}

Rect Camera::get_pixelRect()
{
    // Value-initialised, so the rectangle has defined contents before the engine gets the
    // reference.
    Rect rect{};
    INTERNAL_get_pixelRect(this, rect);
    return rect;
}

Matrix4x4 Camera::get_worldToCameraMatrix()
{
    // The braces clear all elements; that is a zero matrix, not an identity, until the engine has
    // filled it.
    Matrix4x4 matrix{};
    INTERNAL_get_worldToCameraMatrix(this, matrix);
    return matrix;
}

Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 matrix{};
    INTERNAL_get_projectionMatrix(this, matrix);
    return matrix;
}

// Both vectors are non-const references, so the call could write to the input as well as to the
// result. The public ScreenToViewportPoint shields its caller by passing its own by-value copy.
void Camera::INTERNAL_CALL_ScreenToViewportPoint(Camera* self, Vector3& position, Vector3& result)
{
    static Kestro::InternalCall<void(Kestro::Object*, Vector3&, Vector3&)> s_Call(
        "OrvexEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(OrvexEngine.Camera,OrvexEngine.Vector3&,"
        "OrvexEngine.Vector3&)");
    s_Call(self, position, result);
}

// The result is a Ray here, not a Vector3, so this call needs its own type even though the input
// is the same as for the point conversions.
void Camera::INTERNAL_CALL_ScreenPointToRay(Camera* self, Vector3& position, Ray& result)
{
    static Kestro::InternalCall<void(Kestro::Object*, Vector3&, Ray&)> s_Call(CameraCalls::kScreenPointToRay);
    s_Call(self, position, result);
}

void Camera::INTERNAL_CALL_WorldToScreenPoint(Camera* self, Vector3& position, Vector3& result)
{
    static Kestro::InternalCall<void(Kestro::Object*, Vector3&, Vector3&)> s_Call(
        "OrvexEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(OrvexEngine.Camera,OrvexEngine.Vector3&,"
        "OrvexEngine.Vector3&)");
    s_Call(self, position, result);
}

// Has the same C++ parameter types as the WorldToScreenPoint call; only the signature text tells
// the two directions apart, so swapping the texts would still compile.
void Camera::INTERNAL_CALL_ScreenToWorldPoint(Camera* self, Vector3& position, Vector3& result)
{
    static Kestro::InternalCall<void(Kestro::Object*, Vector3&, Vector3&)> s_Call(
        "OrvexEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(OrvexEngine.Camera,OrvexEngine.Vector3&,"
        "OrvexEngine.Vector3&)");
    s_Call(self, position, result);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    Vector3 result{};
    INTERNAL_CALL_ScreenToViewportPoint(this, position, result);
    return result;
}

// Position is a by-value parameter and result a local, so both references stay valid for the whole
// call and neither aliases the caller's data.
Ray Camera::ScreenPointToRay(Vector3 position)
{
    Ray result{};
    INTERNAL_CALL_ScreenPointToRay(this, position, result);
    return result;
}

Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    Vector3 result{};
    INTERNAL_CALL_WorldToScreenPoint(this, position, result);
    return result;
}

// The opposite direction of WorldToScreenPoint, again with a copy going in and a cleared local
// coming out.
Vector3 Camera::ScreenToWorldPoint(Vector3 position)
{
    Vector3 result{};
    INTERNAL_CALL_ScreenToWorldPoint(this, position, result);
    return result;
}

// Static and without a camera argument: the engine picks the camera. The cast passes a null answer
// through, so callers have to be ready for one.
Camera* Camera::get_main()
{
    static Kestro::InternalCall<Kestro::Object*()> s_Call(CameraCalls::kGetMain);
    return static_cast<Camera*>(s_Call());
}

std::int32_t Camera::get_allCamerasCount()
{
    static Kestro::InternalCall<std::int32_t()> s_Call("OrvexEngine.Camera::get_allCamerasCount()");
    return s_Call();
}

// Asks the engine twice, first for the count that sizes the array and then to fill it: with three
// cameras, an array of length 3 is made and handed to GetAllCameras. The order cannot be turned
// round, and the length is right only while the set of cameras stays the same between the two
// calls. The number GetAllCameras returns is not used here.
Kestro::ArrayRef<Camera*> Camera::get_allCameras()
{
    Kestro::ArrayRef<Camera*> cameras = Kestro::ArrayRef<Camera*>::New(get_allCamerasCount());
    GetAllCameras(cameras);
    return cameras;
}

// Fills an array the caller owns, so one array can be reused between calls instead of making a new
// one each time as get_allCameras does. The number returned is the engine's own and is passed on
// unchanged.
std::int32_t Camera::GetAllCameras(Kestro::ArrayRef<Camera*> cameras)
{
    static Kestro::InternalCall<std::int32_t(Kestro::Array*)> s_Call(
        "OrvexEngine.Camera::GetAllCameras(OrvexEngine.Camera[])");
    return s_Call(cameras.Get());
}

// The last argument travels as std::int32_t although the signature names the enum
// QueryTriggerInteraction. The ray is passed by reference, like the vectors of the point
// conversions.
GameObject* Camera::INTERNAL_CALL_RaycastTry(Camera* self, Ray& ray, float distance, std::int32_t layerMask,
                                             std::int32_t queryTriggerInteraction)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Ray&, float, std::int32_t, std::int32_t)> s_Call(
        "OrvexEngine.Camera::INTERNAL_CALL_RaycastTry(OrvexEngine.Camera,OrvexEngine.Ray&,System.Single,System.Int32,"
        "OrvexEngine.QueryTriggerInteraction)");
    return static_cast<GameObject*>(s_Call(self, ray, distance, layerMask, queryTriggerInteraction));
}

// Has no queryTriggerInteraction argument, so its signature and call type are one parameter
// shorter than those of INTERNAL_CALL_RaycastTry.
GameObject* Camera::INTERNAL_CALL_RaycastTry2D(Camera* self, Ray& ray, float distance, std::int32_t layerMask)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Ray&, float, std::int32_t)> s_Call(
        "OrvexEngine.Camera::INTERNAL_CALL_RaycastTry2D(OrvexEngine.Camera,OrvexEngine.Ray&,System.Single,"
        "System.Int32)");
    return static_cast<GameObject*>(s_Call(self, ray, distance, layerMask));
}

GameObject* Camera::RaycastTry(Ray ray, float distance, std::int32_t layerMask)
{
    // Callers of RaycastTry cannot choose queryTriggerInteraction; it is fixed at 0 here. The ray
    // is this method's own copy, so passing it by reference cannot affect the caller's.
    return INTERNAL_CALL_RaycastTry(this, ray, distance, layerMask, 0);
}

GameObject* Camera::RaycastTry2D(Ray ray, float distance, std::int32_t layerMask)
{
    return INTERNAL_CALL_RaycastTry2D(this, ray, distance, layerMask);
}

// Combine returns the joined list, so the result has to be stored back; without the assignment the
// new callback would be lost.
void Camera::AddPreCullCallback(CameraCallback callback)
{
    s_PreCullCallbacks = CameraCallback::Combine(s_PreCullCallbacks, callback);
}

// Stores the shortened list back. A removal made while FireOnPreCull is running does not reach the
// copy being called, so the removed callback may still run once more for that camera.
void Camera::RemovePreCullCallback(CameraCallback callback)
{
    s_PreCullCallbacks = CameraCallback::Remove(s_PreCullCallbacks, callback);
}

// Changes only the pre-render list; a callback wanted at several stages has to be added to each of
// them separately.
void Camera::AddPreRenderCallback(CameraCallback callback)
{
    s_PreRenderCallbacks = CameraCallback::Combine(s_PreRenderCallbacks, callback);
}

void Camera::RemovePreRenderCallback(CameraCallback callback)
{
    s_PreRenderCallbacks = CameraCallback::Remove(s_PreRenderCallbacks, callback);
}

void Camera::AddPostRenderCallback(CameraCallback callback)
{
    s_PostRenderCallbacks = CameraCallback::Combine(s_PostRenderCallbacks, callback);
}

// Has to be paired with AddPostRenderCallback: removing through another stage's method works on a
// different list and leaves this one as it was.
void Camera::RemovePostRenderCallback(CameraCallback callback)
{
    s_PostRenderCallbacks = CameraCallback::Remove(s_PostRenderCallbacks, callback);
}

// An empty list tests false, so nothing is called when no script has registered. For example, with
// A and B in the list and A adding C, this camera gets A and B, and C first runs on the next call.
void Camera::FireOnPreCull(Camera* camera)
{
    // Read once: a callback that adds another changes the next camera, not this one.
    if (const CameraCallback callbacks = s_PreCullCallbacks)
        callbacks(camera);
}

void Camera::FireOnPreRender(Camera* camera)
{
    // Read once: a callback that adds another changes the next camera, not this one.
    if (const CameraCallback callbacks = s_PreRenderCallbacks)
        callbacks(camera);
}

// Reads its own list at the time of the call, so a callback added to it during FireOnPreRender for
// a camera already runs when this is called for that same camera.
void Camera::FireOnPostRender(Camera* camera)
{
    // Read once: a callback that adds another changes the next camera, not this one.
    if (const CameraCallback callbacks = s_PostRenderCallbacks)
        callbacks(camera);
}
} // namespace OrvexEngine

// An enum has no script base class, hence void. The script names are separate texts, so renaming a
// C++ enumerator does not rename what scripts see.
KESTRO_CLASS(OrvexEngine::CameraClearFlags, void, "OrvexEngine.dll", "OrvexEngine", "CameraClearFlags")
{
    using OrvexEngine::CameraClearFlags;
    c.Value("Skybox", CameraClearFlags::Skybox);
    c.Value("SolidColor", CameraClearFlags::SolidColor);
    c.Value("Depth", CameraClearFlags::Depth);
    c.Value("Nothing", CameraClearFlags::Nothing);
}

KESTRO_CLASS(OrvexEngine::Rendering::CameraEvent, void, "OrvexEngine.dll", "OrvexEngine.Rendering", "CameraEvent")
{
    using OrvexEngine::Rendering::CameraEvent;
    // Each row ties a script name to its value, and the loop below registers the rows in this
    // order. An event added to the C++ enum stays unknown to the script side until it gets a row
    // here, and nothing checks that the two halves of a row agree.
    static const std::pair<const char*, CameraEvent> kEvents[] = {
        {"BeforeDepthTexture", CameraEvent::BeforeDepthTexture},
        {"AfterDepthTexture", CameraEvent::AfterDepthTexture},
        {"BeforeDepthNormalsTexture", CameraEvent::BeforeDepthNormalsTexture},
        {"AfterDepthNormalsTexture", CameraEvent::AfterDepthNormalsTexture},
        {"BeforeGBuffer", CameraEvent::BeforeGBuffer},
        {"AfterGBuffer", CameraEvent::AfterGBuffer},
        {"BeforeLighting", CameraEvent::BeforeLighting},
        {"AfterLighting", CameraEvent::AfterLighting},
        {"BeforeFinalPass", CameraEvent::BeforeFinalPass},
        {"AfterFinalPass", CameraEvent::AfterFinalPass},
        {"BeforeForwardOpaque", CameraEvent::BeforeForwardOpaque},
        {"AfterForwardOpaque", CameraEvent::AfterForwardOpaque},
        {"BeforeImageEffectsOpaque", CameraEvent::BeforeImageEffectsOpaque},
        {"AfterImageEffectsOpaque", CameraEvent::AfterImageEffectsOpaque},
        {"BeforeSkybox", CameraEvent::BeforeSkybox},
        {"AfterSkybox", CameraEvent::AfterSkybox},
        {"BeforeForwardAlpha", CameraEvent::BeforeForwardAlpha},
        {"AfterForwardAlpha", CameraEvent::AfterForwardAlpha},
        {"BeforeImageEffects", CameraEvent::BeforeImageEffects},
        {"AfterImageEffects", CameraEvent::AfterImageEffects},
        {"AfterEverything", CameraEvent::AfterEverything},
        {"BeforeReflections", CameraEvent::BeforeReflections},
        {"AfterReflections", CameraEvent::AfterReflections},
    };
    for (const auto& [name, value] : kEvents)
        c.Value(name, value);
}

KESTRO_CLASS(OrvexEngine::Camera, OrvexEngine::Behaviour, "OrvexEngine.dll", "OrvexEngine", "Camera")
{
    using OrvexEngine::Camera;
    // Passed as the flags of methods that scripts should not call directly; methods registered
    // without it take the default flags of c.Method.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    // Registers the address of the variable itself, so the runtime and the Add, Remove and FireOn
    // methods work on one and the same value. The script name drops the s_ prefix.
    c.StaticField("preCullCallbacks", &Camera::s_PreCullCallbacks);
    c.StaticField("preRenderCallbacks", &Camera::s_PreRenderCallbacks);
    c.StaticField("postRenderCallbacks", &Camera::s_PostRenderCallbacks);
    c.Method<&Camera::get_nearClipPlane>("get_nearClipPlane");
    c.Method<&Camera::set_nearClipPlane>("set_nearClipPlane");
    c.Method<&Camera::get_farClipPlane>("get_farClipPlane");
    c.Method<&Camera::set_farClipPlane>("set_farClipPlane");
    c.Method<&Camera::get_depth>("get_depth");
    c.Method<&Camera::set_depth>("set_depth");
    c.Method<&Camera::get_aspect>("get_aspect");
    c.Method<&Camera::get_orthographic>("get_orthographic");
    c.Method<&Camera::set_orthographic>("set_orthographic");
    c.Method<&Camera::get_orthographicSize>("get_orthographicSize");
    c.Method<&Camera::set_orthographicSize>("set_orthographicSize");
    c.Method<&Camera::get_fieldOfView>("get_fieldOfView");
    c.Method<&Camera::set_fieldOfView>("set_fieldOfView");
    c.Method<&Camera::get_cullingMask>("get_cullingMask");
    c.Method<&Camera::set_cullingMask>("set_cullingMask");
    c.Method<&Camera::get_eventMask>("get_eventMask");
    c.Method<&Camera::set_eventMask>("set_eventMask");
    c.Method<&Camera::get_clearFlags>("get_clearFlags");
    c.Method<&Camera::set_clearFlags>("set_clearFlags");
    // Only the wrapper is registered without kPrivate; the INTERNAL_ method it relies on follows
    // further down as private. The matrix getters, point conversions and ScreenPointToRay are
    // split the same way.
    c.Method<&Camera::get_pixelRect>("get_pixelRect");
    c.Method<&Camera::get_pixelWidth>("get_pixelWidth");
    c.Method<&Camera::get_pixelHeight>("get_pixelHeight");
    c.Method<&Camera::get_targetTexture>("get_targetTexture");
    c.Method<&Camera::get_worldToCameraMatrix>("get_worldToCameraMatrix");
    c.Method<&Camera::get_projectionMatrix>("get_projectionMatrix");
    c.Method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint");
    c.Method<&Camera::ScreenPointToRay>("ScreenPointToRay");
    c.Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint");
    c.Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint");
    c.Method<&Camera::get_main>("get_main");
    c.Method<&Camera::get_allCamerasCount>("get_allCamerasCount");
    c.Method<&Camera::get_allCameras>("get_allCameras");
    c.Method<&Camera::GetAllCameras>("GetAllCameras");
    // Both raycast wrappers are private to scripts, unlike the other wrappers that stand in front
    // of an INTERNAL_ method.
    c.Method<&Camera::RaycastTry>("RaycastTry", kPrivate);
    c.Method<&Camera::RaycastTry2D>("RaycastTry2D", kPrivate);
    c.Method<&Camera::AddCommandBuffer>("AddCommandBuffer");
    c.Method<&Camera::RemoveCommandBuffer>("RemoveCommandBuffer");
    c.Method<&Camera::RemoveCommandBuffers>("RemoveCommandBuffers");
    c.Method<&Camera::RemoveAllCommandBuffers>("RemoveAllCommandBuffers");
    c.Method<&Camera::get_commandBufferCount>("get_commandBufferCount");
    c.Method<&Camera::AddPreCullCallback>("AddPreCullCallback");
    c.Method<&Camera::AddPreRenderCallback>("AddPreRenderCallback");
    c.Method<&Camera::AddPostRenderCallback>("AddPostRenderCallback");
    c.Method<&Camera::RemovePreCullCallback>("RemovePreCullCallback");
    c.Method<&Camera::RemovePreRenderCallback>("RemovePreRenderCallback");
    c.Method<&Camera::RemovePostRenderCallback>("RemovePostRenderCallback");
    // Scripts get the Add and Remove methods, while running the lists stays private, so ordinary
    // script code cannot trigger the callbacks for a camera out of turn.
    c.Method<&Camera::FireOnPreCull>("FireOnPreCull", kPrivate);
    c.Method<&Camera::FireOnPreRender>("FireOnPreRender", kPrivate);
    c.Method<&Camera::FireOnPostRender>("FireOnPostRender", kPrivate);
    c.Method<&Camera::INTERNAL_get_pixelRect>("INTERNAL_get_pixelRect", kPrivate);
    c.Method<&Camera::INTERNAL_get_worldToCameraMatrix>("INTERNAL_get_worldToCameraMatrix", kPrivate);
    c.Method<&Camera::INTERNAL_get_projectionMatrix>("INTERNAL_get_projectionMatrix", kPrivate);
    c.Method<&Camera::INTERNAL_CALL_ScreenToViewportPoint>("INTERNAL_CALL_ScreenToViewportPoint", kPrivate);
    c.Method<&Camera::INTERNAL_CALL_ScreenPointToRay>("INTERNAL_CALL_ScreenPointToRay", kPrivate);
    c.Method<&Camera::INTERNAL_CALL_WorldToScreenPoint>("INTERNAL_CALL_WorldToScreenPoint", kPrivate);
    c.Method<&Camera::INTERNAL_CALL_ScreenToWorldPoint>("INTERNAL_CALL_ScreenToWorldPoint", kPrivate);
    c.Method<&Camera::INTERNAL_CALL_RaycastTry>("INTERNAL_CALL_RaycastTry", kPrivate);
    c.Method<&Camera::INTERNAL_CALL_RaycastTry2D>("INTERNAL_CALL_RaycastTry2D", kPrivate);
}
