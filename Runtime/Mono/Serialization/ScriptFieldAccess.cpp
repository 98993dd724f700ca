/*
 * Gives the converters of the different backends one way to reach script memory: they get a
 * context or an array from here, transfer the data, and store the result back. Nested helpers turn
 * a field or array element into a context, creating missing objects on the way.
 * ScriptArrayAccessor hides whether an array or a List lies behind a field; a reader calls Get,
 * then ResizeScriptFieldArray, fills the elements and finishes with Set. References and callbacks
 * end in script wrappers and method calls, where structs need different treatment because they
 * have no object header.
 */
#include "Runtime/Mono/Serialization/ScriptFieldAccess.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/BaseClasses/Object.h"

ScriptingObjectPtr NewConstructedScriptObject(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectConstruct(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, "");
    return object;
}

ScriptFieldContext GetOrCreateNestedObject(const ScriptFieldCommand& command, const ScriptFieldContext& holder,
                                           bool storeBack)
{
    UInt8* address = holder.FieldAddress(command);
    // A struct has no reference to load and cannot be null, so storeBack does not matter for it.
    // The context points into the holder's own memory, and writes through it change the holder
    // directly.
    if (ScriptingClassIsValueType(command.klass))
        return holder.Nested(false, address, command.klass);
    ScriptingObjectPtr object = LoadScriptReference(address);
    if (object == nullptr)
    {
        object = NewConstructedScriptObject(command.klass);
        // Without storeBack a null field stays null: the transfer sees a freshly constructed
        // object with its default values, and the holder is left unchanged.
        if (storeBack)
            StoreScriptReference(address, object);
    }
    // An existing object may be of a class derived from the declared one, so its own class goes
    // into the context. If construction failed the instance is null, and RunNestedCommands then
    // skips the sub-commands.
    return holder.Nested(true, object, object != nullptr ? ScriptingObjectGetClass(object) : command.klass);
}

ScriptFieldContext GetOrCreateNestedElement(const ScriptFieldCommand& command, const ScriptFieldContext& holder,
                                            ScriptingArrayPtr array, SInt32 index)
{
    const SInt32 elementSize = ScriptingClassGetValueSize(command.elementClass);
    // The value size matters just for structs, which lie side by side in the array. Class elements
    // are reference slots of pointer size, whatever the size of their objects.
    if (ScriptingClassIsValueType(command.elementClass))
        return holder.Nested(false, ScriptFieldArrayElement(array, index, elementSize), command.elementClass);
    ScriptingObjectPtr element = GetScriptFieldArrayObject(array, index);
    if (element == nullptr)
    {
        element = NewConstructedScriptObject(command.elementClass);
        SetScriptFieldArrayObject(array, index, element);
    }
    return holder.Nested(true, element, element != nullptr ? ScriptingObjectGetClass(element) : command.elementClass);
}

ScriptArrayAccessor::ScriptArrayAccessor(const ScriptFieldCommand& command, const ScriptFieldContext& holder)
    : m_Field(holder.FieldAddress(command)), m_List(nullptr), m_ItemsOffset(command.listItemsOffset), m_NewList(false)
{
    // Array fields carry the offset -1 set by MakeCommand, so a negative offset means that the
    // field holds the array itself and no List is involved.
    if (m_ItemsOffset < 0)
        return;
    m_List = LoadScriptReference(m_Field);
    if (m_List == nullptr)
    {
        m_List = NewConstructedScriptObject(command.klass);
        m_NewList = true;
    }
}

ScriptFieldArrayValue ScriptArrayAccessor::Get() const
{
    ScriptFieldArrayValue value;
    if (m_ItemsOffset < 0)
    {
        value.array = reinterpret_cast<ScriptingArrayPtr>(LoadScriptReference(m_Field));
        // The length -1 keeps a null array apart from an empty one, whose length is 0.
        value.count = value.array != nullptr ? ScriptingArrayLength(value.array) : -1;
        return value;
    }
    // A null List field reads as a null array; its new List is stored only by Set.
    if (m_List == nullptr || m_NewList)
        return value;
    // The size is the 32-bit field that follows the backing array's reference.
    const UInt8* list = reinterpret_cast<const UInt8*>(m_List);
    value.array = reinterpret_cast<ScriptingArrayPtr>(LoadScriptReference(list + m_ItemsOffset));
    // The List's size is used and not the array's length, because the backing array may have spare
    // room: with an array of 4 and a size of 3, the count is 3 and the last slot is not
    // transferred.
    if (value.array != nullptr)
        std::memcpy(&value.count, list + m_ItemsOffset + sizeof(void*), sizeof(value.count));
    return value;
}

void ScriptArrayAccessor::Set(const ScriptFieldArrayValue& value) const
{
    if (m_ItemsOffset < 0)
    {
        StoreScriptReference(m_Field, reinterpret_cast<ScriptingObjectPtr>(value.array));
        return;
    }
    if (m_List == nullptr)
        return;
    UInt8* list = reinterpret_cast<UInt8*>(m_List);
    StoreScriptReference(list + m_ItemsOffset, reinterpret_cast<ScriptingObjectPtr>(value.array));
    // The count -1 of a null array must not reach the List's size field, so it is stored as 0.
    const SInt32 size = value.count < 0 ? 0 : value.count;
    std::memcpy(list + m_ItemsOffset + sizeof(void*), &size, sizeof(size));
    // Stored last, so that a new List becomes reachable from the field with its array and size
    // already in place. For an existing List this writes back the same reference.
    StoreScriptReference(m_Field, m_List);
}

void ResizeScriptFieldArray(ScriptFieldArrayValue& value, ScriptingClassPtr elementClass, SInt32 count)
{
    // A matching count keeps the array and its elements, so that class elements can be reused.
    // Otherwise the old elements are not carried over: going from 3 to 4 gives an array of 4 new
    // slots.
    if (value.count == count && value.array != nullptr)
        return;
    value.array = ScriptingArrayNew(elementClass, count);
    value.count = value.array != nullptr ? count : -1;
}

UInt8* ScriptFieldArrayElement(ScriptingArrayPtr array, SInt32 index, SInt32 elementSize)
{
    return static_cast<UInt8*>(ScriptingArrayElementAddress(array, index, elementSize));
}

ScriptingObjectPtr GetScriptFieldArrayObject(ScriptingArrayPtr array, SInt32 index)
{
    return LoadScriptReference(ScriptFieldArrayElement(array, index, SInt32(sizeof(ScriptingObjectPtr))));
}

void SetScriptFieldArrayObject(ScriptingArrayPtr array, SInt32 index, ScriptingObjectPtr value)
{
    ScriptingArraySetElement(array, index, value);
}

ScriptingObjectPtr ResolveScriptFieldReference(SInt32 instanceID, const ScriptFieldCommand& command,
                                               ScriptingClassPtr declaredClass, UInt32 transferFlags)
{
    ScriptingObjectPtr wrapper = ScriptingWrapperForInstanceID(instanceID, transferFlags);
    // With no declared class there is nothing to check against, and the wrapper is passed on as it
    // is.
    if (wrapper == nullptr || declaredClass == nullptr)
        return wrapper;
    ScriptingClassPtr wrapperClass = ScriptingObjectGetClass(wrapper);
    if (ScriptingClassIsSubclassOf(wrapperClass, declaredClass))
        return wrapper;
    // Stored data may name any object; the field keeps only what its type can hold.
    ScriptingClassPtr holder = command.field != nullptr ? ScriptingFieldGetParent(command.field) : nullptr;
    ErrorStringObject(FormatString("The script field '%s' of %s refers to a %s (instance ID %d), which is not a %s: "
                                   "the field is left empty.",
                                   command.name, holder != nullptr ? ScriptingClassGetName(holder) : "a script class",
                                   ScriptingClassGetName(wrapperClass), int(instanceID),
                                   ScriptingClassGetName(declaredClass)),
                      ScriptingObjectGetCachedPtr(wrapper));
    return nullptr;
}

void InvokeScriptFieldCallback(const ScriptFieldCommand& command, const ScriptFieldContext& context)
{
    if (context.instance == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(command.method);
    if (context.hasHeader)
    {
        // The context already points to an object with a header, so the method runs on that object
        // and needs no copy back.
        invocation.target = static_cast<ScriptingObjectPtr>(context.instance);
        // Log entries name the engine object when the object is a script component's instance.
        ScriptingClassPtr engineObject = GetCoreModuleClassList().object;
        if (engineObject != nullptr && ScriptingClassIsSubclassOf(context.klass, engineObject))
            invocation.contextInstanceID = ScriptingObjectGetInstanceID(invocation.target);
        invocation.Invoke(nullptr);
        return;
    }
    // A struct in place: its method runs on a boxed copy, whose changes are copied back.
    ScriptingObjectPtr box = ScriptingValueBox(context.klass, context.instance);
    if (box == nullptr)
        return;
    invocation.target = box;
    invocation.Invoke(nullptr);
    // The copy back lets a struct's OnBeforeSerialize prepare fields that the following commands
    // then write. The size is that of the value without the box's header.
    std::memcpy(context.instance, ScriptingValueUnbox(box), size_t(ScriptingClassGetValueSize(context.klass)));
}
