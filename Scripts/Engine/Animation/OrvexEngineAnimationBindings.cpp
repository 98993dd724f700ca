/*
 * Connects legacy animation components, animators and clip events to scripts. Calls from scripts
 * arrive through functions registered by name, which find the native component, convert the
 * arguments and forward them to the engine. In the other direction the animation library calls
 * FireAnimationEvent, which walks a game object's script components, builds an argument to suit
 * the parameter's class and invokes the function. Both directions hand out the same kind of
 * animation state wrapper, which ReleaseStateWrapper detaches again. The class cache is filled
 * before the library's hooks are set and emptied after they are removed.
 */
#include "Scripts/Engine/Animation/OrvexEngineAnimationBindings.h"

#include "Platform/Kestro/Marshal.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationScriptClasses.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Kinovar/BuiltinValues.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Scripts/Engine/Animation/Animation.h"

#include <climits>
#include <cstring>

namespace orvex_engine_animation_bindings
{
constexpr int kScriptComponentClassID = 114;

// The script classes of the dispatch besides the animation module's own (its event and state
// classes come from the module's cache), found once the script runtime is ready.
struct AnimationClassCache
{
    ScriptingClassPtr receiverAttribute = nullptr;
    ScriptingClassPtr engineObject = nullptr;
};
// Both pointers are null before FillClassCache and again after ClearClassCache.
AnimationClassCache s_Classes;

// Cuts the tie between a state and its script wrapper. A script may still hold the wrapper
// afterwards, so its native pointer is cleared before the handle, the only way to reach it from
// here, is freed.
void ReleaseStateWrapper(ScriptingGCHandle handle)
{
    // The handle may no longer have a target; then there is no pointer to clear, but the handle is
    // still freed.
    if (ScriptingObjectPtr wrapper = ScriptingGCHandleGetTarget(handle))
        static_cast<OrvexEngine::AnimationState*>(wrapper)->m_NativeRecord = Kestro::IntPtr{};
    ScriptingGCHandleFree(handle);
}

// Gives the script object of a legacy state, or null for a null state or a script class that is
// not loaded. The state's own handle is passed along, which ties the wrapper to the state.
ScriptingObjectPtr StateWrapper(AnimationState* state)
{
    if (state == nullptr)
        return nullptr;
    ScriptingClassPtr stateClass = kinovar::GetAnimationScriptClasses().animationState;
    if (stateClass == nullptr)
        return nullptr;
    return GetOrCreateHandleTrackedWrapper(state, state->GetScriptHandle(), stateClass);
}

// The script value of an event: its fields, the wrapper of its object (loaded when needed) and of
// the legacy state that fires it.
ScriptingObjectPtr MakeScriptAnimationEvent(const AnimationEvent& event)
{
    ScriptingClassPtr eventClass = kinovar::GetAnimationScriptClasses().animationEvent;
    if (eventClass == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(eventClass);
    if (object == nullptr)
        return nullptr;
    OrvexEngine::AnimationEvent& value = *static_cast<OrvexEngine::AnimationEvent*>(object);
    value.m_Time = event.time;
    value.m_FunctionName = static_cast<Kestro::String*>(ScriptingStringNew(event.functionName.c_str()));
    value.m_StringParameter = static_cast<Kestro::String*>(ScriptingStringNew(event.data.c_str()));
    value.m_ObjectReferenceParameter =
        static_cast<OrvexEngine::Object*>(GetScriptingWrapper(static_cast<Object*>(event.objectReferenceParameter)));
    value.m_FloatParameter = event.floatParameter;
    value.m_IntParameter = event.intParameter;
    value.m_MessageOptions = event.messageOptions;
    // Tells the script where the event came from: 1 for a legacy state, 2 for clip info without a
    // state, 0 for neither. The state is tested first, so an event with both reports 1.
    value.m_Source = event.state != nullptr ? 1 : (event.clipInfo != nullptr ? 2 : 0);
    value.m_StateSender =
        static_cast<OrvexEngine::AnimationState*>(StateWrapper(static_cast<AnimationState*>(event.state)));
    // The bytes are copied straight into the script's struct, so the engine's struct must have the
    // same layout. The size is that of the script's field.
    if (event.stateInfo != nullptr)
        std::memcpy(&value.m_AnimatorStateInfo, event.stateInfo, sizeof(value.m_AnimatorStateInfo));
    if (event.clipInfo != nullptr)
        std::memcpy(&value.m_AnimatorClipInfo, event.clipInfo, sizeof(value.m_AnimatorClipInfo));
    return object;
}

// The argument of a one-parameter event function, by the parameter's class; false when the
// parameter cannot take anything the event holds.
bool AddEventArgument(const AnimationEvent& event, ScriptingClassPtr parameter, ScriptingArgumentBlock& arguments)
{
    // Float, int and string are matched by exact class, so a double or long parameter falls
    // through every case and is refused.
    if (parameter == Kestro::ClassOf<float>())
    {
        arguments.AddFloat(event.floatParameter);
        return true;
    }
    if (parameter == Kestro::ClassOf<std::int32_t>())
    {
        arguments.AddInt(event.intParameter);
        return true;
    }
    if (parameter == Kestro::ClassOf<Kestro::String*>())
    {
        arguments.AddString(event.data.c_str());
        return true;
    }
    // The null test keeps a parameter without a class from matching an event class that is not
    // loaded, as both would be null.
    if (parameter != nullptr && parameter == kinovar::GetAnimationScriptClasses().animationEvent)
    {
        ScriptingObjectPtr value = MakeScriptAnimationEvent(event);
        if (value == nullptr)
            return false;
        arguments.AddObject(value);
        return true;
    }
    // Any parameter class below the engine's Object can take a null reference. A set reference
    // must also be of a fitting script class; otherwise control falls through to the end and the
    // call is refused.
    if (parameter != nullptr && s_Classes.engineObject != nullptr &&
        ScriptingClassIsSubclassOf(parameter, s_Classes.engineObject))
    {
        Object* object = event.objectReferenceParameter;
        if (object == nullptr)
        {
            arguments.AddObject(nullptr);
            return true;
        }
        ScriptingClassPtr objectClass = nullptr;
        // Script components share an engine class ID, which cannot tell one script class from
        // another, so a MonoBehaviour is asked for its own class.
        if (MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(object))
            objectClass = behaviour->GetClass();
        else
            objectClass = GetScriptingManager().GetClassForClassID(object->GetClassID());
        if (objectClass != nullptr && ScriptingClassIsSubclassOf(objectClass, parameter))
        {
            arguments.AddObject(GetScriptingWrapper(object));
            return true;
        }
    }
    // An enum parameter receives the event's int as its value: intParameter 2 passes the member
    // whose value is 2.
    if (parameter != nullptr && ScriptingClassIsEnum(parameter))
    {
        arguments.AddInt(event.intParameter);
        return true;
    }
    return false;
}

// Calls the event's function on every script component of the component's game object that has it,
// enabled or not. Events of clips from outside the application's own data call only functions
// marked as animation event receivers.
bool FireAnimationEvent(const AnimationClip& clip, AnimationEvent& event, Orvex::Component* component)
{
    // A missing component or an inactive game object gives false. True means only that the
    // components were walked, even if none of them had the function.
    Orvex::GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    const bool restricted = clip.AreEventsRestricted();
    // Kept as an ID because the pointer may be stale once a script function has run; it is looked
    // up again after each call.
    const SInt32 gameObjectID = gameObject->GetInstanceID();
    // The count is read again after each call: functions may add and remove components.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (!IsDerivedFromClassID(gameObject->GetComponentClassIDAtIndex(i), kScriptComponentClassID))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethodPtr method = behaviour->FindMethod(event.functionName.c_str());
        if (method == nullptr)
            continue;
        // An unmarked function is skipped with a warning and the walk goes on, so another script
        // on the same object can still receive the event.
        if (restricted && !ScriptingMethodHasAttribute(method, s_Classes.receiverAttribute))
        {
            WarningStringObject(FormatString("AnimationEvent %s of clip '%s' was not called on class %s: events of "
                                             "clips from asset bundles call only functions marked "
                                             "[AnimationEventReceiver].",
                                             ScriptingMethodGetName(method), const_cast<AnimationClip&>(clip).GetName(),
                                             ScriptingClassGetName(behaviour->GetClass())),
                                behaviour);
            continue;
        }
        ScriptingInvocation invocation(method);
        invocation.target = behaviour->GetInstance();
        invocation.contextInstanceID = behaviour->GetInstanceID();
        const int parameterCount = ScriptingMethodGetParamCount(method);
        // No parameter needs no argument, one parameter depends on its class, and two or more
        // leave this false.
        bool usable = parameterCount == 0;
        if (parameterCount == 1)
            usable = AddEventArgument(event, ScriptingClassFromType(ScriptingMethodGetParamType(method, 0)),
                                      invocation.Arguments());
        if (!usable)
        {
            ErrorStringObject(FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have "
                                           "either 0 or 1 parameters and the parameter can only be: string, float, "
                                           "int, enum, Object and AnimationEvent.",
                                           ScriptingMethodGetName(method),
                                           ScriptingClassGetName(behaviour->GetClass())),
                              behaviour);
            continue;
        }
        // Keeps the function from destroying objects at once while the components are being
        // walked. The previous setting is restored, not simply false, because dispatches can nest:
        // an inner event would otherwise lift the ban for the rest of the outer call.
        const bool previous = IsImmediateDestroyDisallowed();
        SetImmediateDestroyDisallowed(true);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = invocation.Invoke(&exception);
        SetImmediateDestroyDisallowed(previous);
        // A returned enumerator is started as a coroutine only if nothing was raised and the
        // recorded ID still leads to the same component. Comparing the pointers does not touch a
        // component that is gone.
        if (result != nullptr && exception == nullptr && Object::IDToPointer(invocation.contextInstanceID) == behaviour)
            behaviour->StartCoroutineIfEnumerator(method, result);
        // The function may have destroyed the game object (later, not at once) or deactivated it.
        gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(gameObjectID));
        // The loop condition reads the component count through gameObject, so a vanished object
        // must end the walk here.
        if (gameObject == nullptr)
            break;
    }
    event.stateInfo = nullptr;
    event.clipInfo = nullptr;
    return true;
}

// The hooks are set last, so a dispatched event finds the classes already looked up.
void FillClassCache()
{
    s_Classes.receiverAttribute =
        GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "AnimationEventReceiverAttribute");
    s_Classes.engineObject = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Object");
    SetAnimationEventDispatch(&FireAnimationEvent);
    SetAnimationStateWrapperRelease(&ReleaseStateWrapper);
}

// Undoes FillClassCache in reverse: with the hooks removed first, no event is dispatched against
// an emptied cache.
void ClearClassCache()
{
    SetAnimationEventDispatch(nullptr);
    SetAnimationStateWrapperRelease(nullptr);
    s_Classes = AnimationClassCache();
}

// --- Internal calls -------------------------------------------------------------------------------

::Animation* Self(ScriptingObjectPtr self)
{
    return ScriptingReference<::Animation>::GetNative(self);
}

bool Animation_Play(ScriptingObjectPtr self, Kestro::String* name, std::int32_t mode)
{
    ::Animation* animation = Self(self);
    return animation->Play(CoreString(ScriptingStringToUTF8(name).c_str()), mode);
}

bool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, std::int32_t mode)
{
    return Self(self)->PlayDefaultAnimation(mode);
}

void Animation_INTERNAL_CALL_Stop(ScriptingObjectPtr self)
{
    Self(self)->Stop();
}

void Animation_set_wrapMode(ScriptingObjectPtr self, std::int32_t mode)
{
    NotePictureChange("script setter");
    Self(self)->SetWrapMode(mode);
}

void Animation_AddClip(ScriptingObjectPtr self, ScriptingObjectPtr clip, Kestro::String* newName,
                       std::int32_t firstFrame, std::int32_t lastFrame, bool addLoopFrame)
{
    ::Animation* animation = Self(self);
    // AddClip takes the clip by reference, so a null clip has to raise before the pointer is
    // dereferenced. The new name gets the same test before its conversion.
    AnimationClip* native = ScriptingReference<AnimationClip>::GetNative(RaiseNullReferenceIfNull(clip));
    animation->AddClip(*native, CoreString(ScriptingStringToUTF8(RaiseNullReferenceIfNull(newName)).c_str()),
                       firstFrame, lastFrame, addLoopFrame);
}

std::int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    return Self(self)->GetStateCount();
}

ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, std::int32_t index)
{
    ::Animation* animation = Self(self);
    // With 3 states the indexes 0 to 2 pass, while -1 and 3 raise before the native lookup.
    if (index < 0 || index >= animation->GetStateCount())
        RaiseOrvexException("Animation State out of bounds!");
    return StateWrapper(animation->GetStateAtIndex(index));
}

// Initialising this constant at program load does the registration, so no other code has to call
// it.
const bool s_ClassCacheRegistered = RegisterScriptingClassCacheCallbacks(&FillClassCache, &ClearClassCache);

// A name's id in the animator's evaluation core: scripts hash parameter and state names with it,
// so a script's id of a built-in value name is the core's own.
std::int32_t Animator_StringToHash(Kestro::String* name)
{
    // A null name gives 0 without being hashed.
    if (name == nullptr)
        return 0;
    return kinovar::StringToHash(ScriptingStringToUTF8(name).c_str());
}

// The animator's trigger requests by name. A refused request changes nothing; its text (when the
// status has one) is logged as a warning with the animator as context, never raised to the script.
template<int (::Animator::*Request)(int)>
void Animator_TriggerString(ScriptingObjectPtr self, Kestro::String* name)
{
    ::Animator* animator = ScriptingReference<::Animator>::GetNative(self);
    const std::string text = name != nullptr ? ScriptingStringToUTF8(name) : std::string();
    // Request is a template argument, so setting and resetting a trigger share this body and
    // differ only in the Animator member called.
    const int status = (animator->*Request)(kinovar::StringToHash(text.c_str()));
    // The text is passed along with the status because the hash alone cannot be turned back into a
    // name for the message.
    if (status != kAnimatorParameterDone)
        animator->ReportParameterError(status, text.c_str());
}

ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    ::Animator* animator = ScriptingReference<::Animator>::GetNative(self);
    Object* controller = animator->GetRuntimeAnimatorController();
    return controller != nullptr ? GetScriptingWrapper(controller) : nullptr;
}
} // namespace orvex_engine_animation_bindings

// Binds script method names to the functions above. The names carry no parameter list, so two
// overloads of one script method could not be told apart by these strings.
void RegisterOrvexEngineAnimationBindings()
{
    using namespace orvex_engine_animation_bindings;
    RegisterInternalCall("OrvexEngine.Animator::StringToHash", &Animator_StringToHash);
    RegisterInternalCall("OrvexEngine.Animator::SetTriggerString", &Animator_TriggerString<&::Animator::SetTrigger>);
    RegisterInternalCall("OrvexEngine.Animator::ResetTriggerString",
                         &Animator_TriggerString<&::Animator::ResetTrigger>);
    RegisterInternalCall("OrvexEngine.Animator::get_runtimeAnimatorController",
                         &Animator_get_runtimeAnimatorController);
    RegisterInternalCall("OrvexEngine.Animation::Play", &Animation_Play);
    RegisterInternalCall("OrvexEngine.Animation::PlayDefaultAnimation", &Animation_PlayDefaultAnimation);
    RegisterInternalCall("OrvexEngine.Animation::INTERNAL_CALL_Stop", &Animation_INTERNAL_CALL_Stop);
    RegisterInternalCall("OrvexEngine.Animation::set_wrapMode", &Animation_set_wrapMode);
    RegisterInternalCall("OrvexEngine.Animation::AddClip", &Animation_AddClip);
    RegisterInternalCall("OrvexEngine.Animation::GetStateCount", &Animation_GetStateCount);
    RegisterInternalCall("OrvexEngine.Animation::GetStateAtIndex", &Animation_GetStateAtIndex);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineAnimationBindings);
