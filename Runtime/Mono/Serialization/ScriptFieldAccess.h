#pragma once
// What the converters of every backend share: reaching a field's script object, creating nested
// objects and array elements, reading and replacing the array behind an array or List field,
// resolving stored references to script wrappers and running the serialization callbacks.

#include "Platform/Kestro/KestroTypes.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

#include <cstring>

// The reference held in a field (or array element) of a script object.
inline ScriptingObjectPtr LoadScriptReference(const void* address)
{
    ScriptingObjectPtr value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}
inline void StoreScriptReference(void* address, ScriptingObjectPtr value)
{
    std::memcpy(address, &value, sizeof(value));
}

// The native value a wrapper of an engine value (AnimationCurve, Gradient, RectOffset, GUIStyle)
// holds in its first field, right after the object header (ScriptingRecordWrapper's record).
template<typename Native>
Native* GetWrappedNativeValue(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    Native* native;
    std::memcpy(&native, reinterpret_cast<const UInt8*>(wrapper) + Kestro::kObjectHeaderSize, sizeof(native));
    return native;
}

// A new object of the class with its parameterless constructor run; a constructor that throws is
// logged and the object used as it was left. Null when the runtime refuses the class.
ScriptingObjectPtr NewConstructedScriptObject(ScriptingClassPtr klass);

// The context of the nested class or struct in a field: a struct is addressed in place; a class
// field's object is used, or a new one made and, with storeBack, stored into the field first.
ScriptFieldContext GetOrCreateNestedObject(const ScriptFieldCommand& command, const ScriptFieldContext& holder,
                                           bool storeBack);

// The context of element index of an array of nested classes or structs: a struct element in
// place; a class element reused, or a new one made and stored into the array.
ScriptFieldContext GetOrCreateNestedElement(const ScriptFieldCommand& command, const ScriptFieldContext& holder,
                                            ScriptingArrayPtr array, SInt32 index);

// The array behind an array field, or behind a List field's backing array and size. A null List
// field gets a new constructed List for the time of the transfer, stored only by Set.
class ScriptArrayAccessor
{
public:
    ScriptArrayAccessor(const ScriptFieldCommand& command, const ScriptFieldContext& holder);

    // (array, count): an array field's array and length, a List's backing array and size; count -1
    // for a null array.
    ScriptFieldArrayValue Get() const;
    // Stores the array into the field, or into the List (backing array and size) and the List into
    // the field.
    void Set(const ScriptFieldArrayValue& value) const;

private:
    UInt8* m_Field;
    ScriptingObjectPtr m_List;
    SInt32 m_ItemsOffset;
    bool m_NewList;
};

// Replaces the value by a new zeroed array of the element class when its count differs from count.
void ResizeScriptFieldArray(ScriptFieldArrayValue& value, ScriptingClassPtr elementClass, SInt32 count);
// The address of element index (value data for value elements, the reference slot otherwise).
UInt8* ScriptFieldArrayElement(ScriptingArrayPtr array, SInt32 index, SInt32 elementSize);
// A reference array's element.
ScriptingObjectPtr GetScriptFieldArrayObject(ScriptingArrayPtr array, SInt32 index);
void SetScriptFieldArrayObject(ScriptingArrayPtr array, SInt32 index, ScriptingObjectPtr value);

// The script value a stored reference gives a field of the declared class: the object's wrapper
// (ScriptingWrapperForInstanceID: null for 0, for an object that cannot be found and for a script
// component without a script instance). A wrapper whose class is not the declared one nor derives
// from it is refused with one error naming the field, and gives null.
ScriptingObjectPtr ResolveScriptFieldReference(SInt32 instanceID, const ScriptFieldCommand& command,
                                               ScriptingClassPtr declaredClass, UInt32 transferFlags);

// Runs the callback command's method on the context's object (a struct in place through a boxed
// copy that is copied back); an exception is logged and the transfer goes on.
void InvokeScriptFieldCallback(const ScriptFieldCommand& command, const ScriptFieldContext& context);
