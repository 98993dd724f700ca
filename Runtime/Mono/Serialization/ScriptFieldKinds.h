#pragma once
// The native form of each kind of script field value, shared by the backends' converters: the
// engine type whose serialized form a value takes (the script's Vector3 is a Vector3f, a bool a
// "UInt8"), whether it lies in place in the script object or behind a wrapper of an engine value,
// and the padding that follows it.

#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/Serialization/GUIStyleRecord.h"
#include "Runtime/Mono/Serialization/ScriptFieldAccess.h"
#include "Runtime/Objects/Serialize/ArrayReading.h"
#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Objects/Serialize/SerializeTraitsBitField.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"

#include <string>
#include <type_traits>

enum ScriptFieldStorage
{
    kScriptFieldInPlace, // the value lies in the field (numbers, the math structs)
    kScriptFieldWrapper, // a script object holding a pointer to the native value
    kScriptFieldText,    // a script string
    kScriptFieldObject,  // a reference to an engine object's wrapper
};

template<ScriptFieldKind K>
struct ScriptFieldKindTraits;

#define ORVEX_SCRIPT_FIELD_KIND(Kind, NativeType, StorageKind, AlignsAfter, TypeCheckWaived) \
    template<>                                                                               \
    struct ScriptFieldKindTraits<Kind>                                                       \
    {                                                                                        \
        typedef NativeType Native;                                                           \
        static constexpr ScriptFieldStorage kStorage = StorageKind;                          \
        static constexpr bool kAlignsAfter = AlignsAfter;                                    \
        static constexpr bool kTypeCheckWaived = TypeCheckWaived;                            \
    };

ORVEX_SCRIPT_FIELD_KIND(kScriptFieldBool, UInt8, kScriptFieldInPlace, true, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldUInt8, UInt8, kScriptFieldInPlace, true, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldChar, UInt16, kScriptFieldInPlace, true, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldUInt16, UInt16, kScriptFieldInPlace, true, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldSInt8, SInt8, kScriptFieldInPlace, true, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldSInt16, SInt16, kScriptFieldInPlace, true, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldSInt32, SInt32, kScriptFieldInPlace, false, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldUInt32, UInt32, kScriptFieldInPlace, false, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldSInt64, SInt64, kScriptFieldInPlace, false, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldUInt64, UInt64, kScriptFieldInPlace, false, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldFloat, float, kScriptFieldInPlace, false, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldDouble, double, kScriptFieldInPlace, false, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldString, std::string, kScriptFieldText, false, false)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldVector3, Vector3f, kScriptFieldInPlace, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldVector2, Vector2f, kScriptFieldInPlace, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldVector4, Vector4f, kScriptFieldInPlace, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldRect, Rectf, kScriptFieldInPlace, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldQuaternion, Quaternionf, kScriptFieldInPlace, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldMatrix4x4, Matrix4x4f, kScriptFieldInPlace, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldBounds, AABB, kScriptFieldInPlace, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldColor, ColorRGBA, kScriptFieldInPlace, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldColor32, ColorRGBA32, kScriptFieldInPlace, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldLayerMask, BitField, kScriptFieldInPlace, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldAnimationCurve, AnimationCurve, kScriptFieldWrapper, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldGradient, Gradient, kScriptFieldWrapper, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldRectOffset, RectOffset, kScriptFieldWrapper, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldGUIStyle, GUIStyleRecord, kScriptFieldWrapper, false, true)
ORVEX_SCRIPT_FIELD_KIND(kScriptFieldReference, SInt32, kScriptFieldObject, false, true)
#undef ORVEX_SCRIPT_FIELD_KIND

// The bytes one element of the kind takes at least in stored data (arrays are checked against what
// is left of the data before anything is made for them).
template<ScriptFieldKind K>
constexpr UInt64 MinimumStoredElementSize()
{
    typedef ScriptFieldKindTraits<K> Traits;
    if constexpr (Traits::kStorage == kScriptFieldInPlace)
        return sizeof(typename Traits::Native);
    else if constexpr (Traits::kStorage == kScriptFieldObject)
        return 12;
    else
        return 4;
}

// The memory one element of the kind takes once read (its value, or its script object and the
// slot that holds it): the readers bound the counts in data by the bytes left with it, as the
// engine's other readers do (ArrayReading.h).
template<ScriptFieldKind K>
constexpr UInt64 ElementMemory()
{
    typedef ScriptFieldKindTraits<K> Traits;
    if constexpr (Traits::kStorage == kScriptFieldInPlace)
        return sizeof(typename Traits::Native);
    else if constexpr (Traits::kStorage == kScriptFieldObject)
        return sizeof(void*);
    else
        return sizeof(typename Traits::Native) + Kestro::kObjectHeaderSize + sizeof(void*);
}
// The same for an element of an array of nested classes or structs.
UInt64 NestedElementMemory(const ScriptFieldCommand& command);

// An in-place value read from or written to the field's memory (which may lie unaligned for its
// engine type inside packed script structs).
template<typename Native>
Native LoadScriptValue(const void* address)
{
    Native value;
    std::memcpy(static_cast<void*>(&value), address, sizeof(Native));
    return value;
}
template<typename Native>
void StoreScriptValue(void* address, const Native& value)
{
    std::memcpy(address, static_cast<const void*>(&value), sizeof(Native));
}

// A value read from data into a field or element of the kind. Script code is C++: a bool field
// holding another byte than 0 or 1 would be undefined behaviour, so a stored bool is normalised.
template<ScriptFieldKind K, typename Native>
void StoreReadValue(void* address, Native value)
{
    if constexpr (K == kScriptFieldBool)
        value = value != 0 ? 1 : 0;
    StoreScriptValue(address, value);
}

// The native value of a wrapper copied out of it (the default value for a null wrapper or one
// without a native value), and into it.
template<typename Native>
void CopyFromWrapper(ScriptingObjectPtr wrapper, Native& value)
{
    if (Native* native = GetWrappedNativeValue<Native>(wrapper))
        value = *native;
}
template<typename Native>
void CopyIntoWrapper(ScriptingObjectPtr wrapper, const Native& value)
{
    if (Native* native = GetWrappedNativeValue<Native>(wrapper))
        *native = value;
}

// Once a reader found its data corrupted (a count that cannot fit, a read past the end), the
// object's remaining fields keep their values.
template<typename Transfer>
bool ScriptFieldReadStopped(Transfer& transfer)
{
    return transfer.GetCachedReader().IsEndOfData();
}

// The wrapper in the field, or a new constructed one of the field's class when it is null.
ScriptingObjectPtr GetOrCreateWrapper(ScriptingObjectPtr current, ScriptingClassPtr klass);
// Runs the style class's "InternalOnAfterDeserialize" on a style read into a script object, when
// the class has one (looked up on every call).
void InvokeInternalOnAfterDeserialize(ScriptingObjectPtr style);

// A value read from data into the wrapper held at the address (made when null and stored there);
// a style then runs its own after-read hook.
template<ScriptFieldKind K>
void StoreWrappedValue(void* address, ScriptingClassPtr klass, const typename ScriptFieldKindTraits<K>::Native& value)
{
    ScriptingObjectPtr wrapper = GetOrCreateWrapper(LoadScriptReference(address), klass);
    CopyIntoWrapper(wrapper, value);
    StoreScriptReference(address, wrapper);
    if constexpr (K == kScriptFieldGUIStyle)
        InvokeInternalOnAfterDeserialize(wrapper);
}

// Values read from data into the array (a new one when its count differs from theirs).
template<ScriptFieldKind K, typename Native>
void StoreReadValues(ScriptFieldArrayValue& value, ScriptingClassPtr elementClass, const dynamic_array<Native>& values)
{
    const SInt32 count = SInt32(values.size());
    ResizeScriptFieldArray(value, elementClass, count);
    for (SInt32 i = 0; i < value.count && i < count; ++i)
        StoreReadValue<K>(ScriptFieldArrayElement(value.array, i, SInt32(sizeof(Native))), values[i]);
}

// The reference slot of an element; a scratch slot when the runtime refused to make the array,
// so that the elements are still read past.
inline void* ReferenceElementSlot(ScriptingArrayPtr array, SInt32 index, ScriptingObjectPtr& scratch)
{
    return array != nullptr ? ScriptFieldArrayElement(array, index, SInt32(sizeof(ScriptingObjectPtr)))
                            : static_cast<void*>(&scratch);
}
// A script string of the bytes up to the first NUL; a new string every time.
ScriptingObjectPtr NewScriptStringFromStored(const std::string& bytes);
// The UTF-8 text of the script string in the field; "" for null.
std::string ScriptStringText(ScriptingObjectPtr string);
// The type name of a reference field's node: "PPtr<$" + the class's simple name + ">", whatever
// the name's length.
std::string ScriptReferenceTypeName(ScriptingClassPtr klass);
// The least bytes the stored fields of a nested class's commands take (0 when they may take none).
UInt64 MinimumStoredSizeOfCommands(const ScriptFieldCommand* first, const ScriptFieldCommand* end);
// Whether count elements of the sizes can come from the data from the position on; when they
// cannot (or count is negative) the data is reported corrupted, as any read outside it is.
bool CheckScriptFieldCount(CachedBlockReader& reader, UInt64 position, SInt32 count, UInt64 minimumStoredSize,
                           UInt64 elementMemory);
// A context over a temporary element of a nested array's element class, for describing its nodes.
ScriptFieldContext TemporaryElementContext(const ScriptFieldCommand& command, const ScriptFieldContext& holder,
                                           ScriptingObjectPtr& keepAlive);
