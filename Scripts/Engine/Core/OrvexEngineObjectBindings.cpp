/*
 * Carries out script calls on engine objects: cloning, destroying, searching, naming, hide flags
 * and existence checks. Each function turns the managed wrapper it receives into a native object
 * or an instance ID, hands the work to the engine and wraps an object or string result for the
 * script again. Calls that use the object at once resolve it with GetNative, while the destroy
 * calls, DontDestroyOnLoad and ToString work from the cached pointer or the ID, so they can also
 * be reached with a wrapper whose object is gone. The registration function at the end ties these
 * functions to their managed names.
 */
#include "Scripts/Engine/Core/OrvexEngineObjectBindings.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedStringArg.h"
#include "Runtime/Mono/ScriptObjectCreation.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/GameObject/CloneObject.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Scripts/Engine/Core/BindingValueCopies.h"

#include <cmath>

namespace orvex_engine_object_bindings
{
// InstantiateObject takes a reference, so GetNative has to yield an object here; the clone, not
// the source, is what gets wrapped and returned.
ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr data)
{
    Object* source = ScriptingReference<Object>::GetNative(data);
    return GetScriptingWrapper(InstantiateObject(*source));
}

// Position and rotation arrive by address and are copied into native values before the clone is
// made.
ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr data, const Vector3f* position,
                                                                   const Quaternionf* rotation)
{
    Object* source = ScriptingReference<Object>::GetNative(data);
    return GetScriptingWrapper(InstantiateObjectAt(*source, CopyIn(position), CopyIn(rotation)));
}

// A dead wrapper still holds its instance ID, which names no live object any more. A delay that is
// not a number counts as none: the delayed calls refuse such a time, which would leave the object
// with its behaviours disabled but never destroyed.
void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    DestroyObjectDelayed(ScriptingObjectGetInstanceID(object), std::isnan(delay) ? 0.0F : delay);
}

// The script's bool has no effect: true and false both destroy the object behind the cached
// pointer.
void Object_DestroyImmediate(ScriptingObjectPtr object, bool)
{
    DestroyObjectImmediate(ScriptingObjectGetCachedPtr(object));
}

ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    // The flag is the one difference between the two searches: true here, false in the variant
    // that includes assets.
    return FindAllObjectsOfType(type, true);
}

ScriptingArrayPtr Object_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, false);
}

ScriptingStringPtr Object_get_name(ScriptingObjectPtr self)
{
    return ScriptingStringNew(ScriptingReference<Object>::GetNative(self)->GetName());
}

void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The note comes before the wrapper is resolved, so it is made even when the new name equals
    // the old one.
    NotePictureChange("script setter");
    Object* object = ScriptingReference<Object>::GetNative(self);
    // The UTF-8 text is a temporary that lives until the end of this statement, so the pointer is
    // valid only during the SetName call.
    object->SetName(ManagedStringArg(name).ToUTF8().c_str());
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    // A wrapper without a live native object gives null here, and the call then does nothing.
    if (Object* object = ScriptingObjectGetCachedPtr(target))
        GetRuntimeSceneManager().DontDestroyOnLoad(*object);
}

std::int32_t Object_get_hideFlags(ScriptingObjectPtr self)
{
    return std::int32_t(ScriptingReference<Object>::GetNative(self)->GetHideFlags());
}

void Object_set_hideFlags(ScriptingObjectPtr self, std::int32_t flags)
{
    NotePictureChange("script setter");
    // The flags cross as a signed int and keep their bits: -1 from the script becomes 0xFFFFFFFF.
    ScriptingReference<Object>::GetNative(self)->SetHideFlags(UInt32(flags));
}

ScriptingStringPtr Object_ToString(ScriptingObjectPtr self)
{
    // GetObjectDescription receives the cached pointer as it is, null included, so the text for a
    // destroyed object is decided there.
    return ScriptingStringNew(GetObjectDescription(ScriptingObjectGetCachedPtr(self)).c_str());
}

bool Object_DoesObjectWithInstanceIDExist(std::int32_t instanceID)
{
    // ID 0 stands for no object and is answered without a lookup.
    if (instanceID == 0)
        return false;
    // An object already in memory settles the answer; IsObjectAvailable is asked only when that
    // lookup finds nothing.
    return Object::IDToPointerLocked(instanceID) != nullptr || IsObjectAvailable(instanceID);
}
} // namespace orvex_engine_object_bindings

void RegisterOrvexEngineObjectBindings()
{
    using namespace orvex_engine_object_bindings;
    RegisterInternalCall("OrvexEngine.Object::Internal_CloneSingle", &Object_Internal_CloneSingle);
    RegisterInternalCall("OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                         &Object_INTERNAL_CALL_Internal_InstantiateSingle);
    RegisterInternalCall("OrvexEngine.Object::Destroy", &Object_Destroy);
    // A second managed name for the same function, so a NaN delay is treated alike under both.
    RegisterInternalCall("OrvexEngine.Object::DestroyObject", &Object_Destroy);
    RegisterInternalCall("OrvexEngine.Object::DestroyImmediate", &Object_DestroyImmediate);
    RegisterInternalCall("OrvexEngine.Object::FindObjectsOfType", &Object_FindObjectsOfType);
    // Both managed names lead to the search with the flag set to true.
    RegisterInternalCall("OrvexEngine.Object::FindSceneObjectsOfType", &Object_FindObjectsOfType);
    RegisterInternalCall("OrvexEngine.Object::FindObjectsOfTypeIncludingAssets",
                         &Object_FindObjectsOfTypeIncludingAssets);
    RegisterInternalCall("OrvexEngine.Object::get_name", &Object_get_name);
    RegisterInternalCall("OrvexEngine.Object::set_name", &Object_set_name);
    RegisterInternalCall("OrvexEngine.Object::DontDestroyOnLoad", &Object_DontDestroyOnLoad);
    RegisterInternalCall("OrvexEngine.Object::get_hideFlags", &Object_get_hideFlags);
    RegisterInternalCall("OrvexEngine.Object::set_hideFlags", &Object_set_hideFlags);
    RegisterInternalCall("OrvexEngine.Object::ToString", &Object_ToString);
    RegisterInternalCall("OrvexEngine.Object::DoesObjectWithInstanceIDExist", &Object_DoesObjectWithInstanceIDExist);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineObjectBindings);
