// The converting reader's converters: each field is looked up by name among the stored children
// of its holder's node and read from where it is stored, converted when it is stored under another
// type name. A field the data lacks keeps its value; a field found under another type without a
// conversion keeps it too, except strings (which become "") and arrays of values (which become
// empty). Struct, curve, gradient, offset, style and reference fields accept any stored type name
// and take the members they find.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Serialization/ScriptFieldBackendTable.h"
#include "Runtime/Mono/Serialization/ScriptFieldKinds.h"
#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"

#include <algorithm>

namespace script_fields_converting_read
{
constexpr const char kAnyReferenceTypeName[] = "PPtr<$>";

// The count of the array opened last, or 0 when its elements cannot come from the object's data
// (reported as corrupted like any read outside it).
SInt32 CheckedArrayCount(ConvertingReadTransfer& transfer, SInt32 count, UInt64 minimumElementSize,
                         UInt64 elementMemory)
{
    const UInt64 elementsStart = transfer.GetCurrentPosition() + 4;
    return CheckScriptFieldCount(transfer.GetCachedReader(), elementsStart, count, minimumElementSize, elementMemory)
               ? count
               : 0;
}

// Reads the element or field "name" that is not stored in place into the reference at address;
// absent, it becomes the kind's default (null, "" or a default wrapper value).
template<ScriptFieldKind K>
void ReadOne(ConvertingReadTransfer& transfer, void* address, const ScriptFieldCommand& command,
             ScriptingClassPtr klass, const char* name, bool storeWhenAbsent)
{
    typedef ScriptFieldKindTraits<K> Traits;
    if constexpr (Traits::kStorage == kScriptFieldText)
    {
        std::string bytes;
        transfer.Transfer(bytes, name);
        if (transfer.DidReadLastField() || storeWhenAbsent)
            StoreScriptReference(address, NewScriptStringFromStored(bytes));
    }
    else if constexpr (Traits::kStorage == kScriptFieldObject)
    {
        SInt32 instanceID = 0;
        if (transfer.BeginField(name, kAnyReferenceTypeName, nullptr, true) != ConvertingReadTransfer::kFieldAbsent)
        {
            TransferPPtrInstanceID(instanceID, transfer);
            transfer.EndField();
        }
        else if (!storeWhenAbsent)
            return;
        StoreScriptReference(address, ResolveScriptFieldReference(instanceID, command, klass, transfer.GetFlags()));
    }
    else if constexpr (Traits::kStorage == kScriptFieldWrapper)
    {
        typename Traits::Native value;
        transfer.TransferWithTypeCheckWaived(value, name);
        if (transfer.DidReadLastField() || storeWhenAbsent)
            StoreWrappedValue<K>(address, klass, value);
    }
}

template<ScriptFieldKind K>
struct Converters
{
    static void Value(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        typedef ScriptFieldKindTraits<K> Traits;
        ConvertingReadTransfer& transfer = context.Transfer<ConvertingReadTransfer>();
        if (ScriptFieldReadStopped(transfer))
            return;
        UInt8* address = context.FieldAddress(command);
        if constexpr (Traits::kStorage == kScriptFieldInPlace)
        {
            // Starts as the field's value: members the data lacks keep theirs.
            typename Traits::Native value = LoadScriptValue<typename Traits::Native>(address);
            if constexpr (Traits::kTypeCheckWaived)
                transfer.TransferWithTypeCheckWaived(value, command.name);
            else
                transfer.Transfer(value, command.name);
            StoreReadValue<K>(address, value);
        }
        else
            ReadOne<K>(transfer, address, command, command.klass, command.name, false);
    }

    // Only called when the field's "vector" was found; the value is then stored even when no
    // element could be read.
    static void Elements(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        typedef ScriptFieldKindTraits<K> Traits;
        ConvertingReadTransfer& transfer = context.Transfer<ConvertingReadTransfer>();
        ScriptFieldArrayValue& value = *context.arrayValue;
        if constexpr (Traits::kStorage == kScriptFieldInPlace)
        {
            typedef typename Traits::Native Native;
            dynamic_array<Native> values(kMemTempAlloc);
            transfer.TransferSTLStyleArray(values);
            StoreReadValues<K>(value, command.elementClass, values);
        }
        else
        {
            SInt32 count = 0;
            if (!transfer.BeginArray("Array", "Array", count))
            {
                ResizeScriptFieldArray(value, command.elementClass, 0);
                return;
            }
            count = CheckedArrayCount(transfer, count, MinimumStoredElementSize<K>(), ElementMemory<K>());
            ResizeScriptFieldArray(value, command.elementClass, count);
            for (SInt32 i = 0; i < count; ++i)
            {
                ScriptingObjectPtr scratch = nullptr;
                ReadOne<K>(transfer, ReferenceElementSlot(value.array, i, scratch), command, command.elementClass,
                           "data", true);
            }
            transfer.EndArray();
        }
    }
};

void ReadArray(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    ConvertingReadTransfer& transfer = context.Transfer<ConvertingReadTransfer>();
    if (ScriptFieldReadStopped(transfer) ||
        transfer.BeginField(command.name, "vector", nullptr, true) == ConvertingReadTransfer::kFieldAbsent)
        return;
    ScriptArrayAccessor accessor(command, context);
    ScriptFieldArrayValue value = accessor.Get();
    ScriptFieldContext elements = context;
    elements.arrayValue = &value;
    command.elementConverter(command, elements);
    transfer.EndField();
    if (value.count != -1)
        accessor.Set(value);
}

void ReadNestedClass(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    // The object is made whether or not the data holds the field.
    ScriptFieldContext nested = GetOrCreateNestedObject(command, context, true);
    ConvertingReadTransfer& transfer = context.Transfer<ConvertingReadTransfer>();
    if (ScriptFieldReadStopped(transfer) || transfer.BeginField(command.name, ScriptingClassGetName(command.klass),
                                                                nullptr, true) == ConvertingReadTransfer::kFieldAbsent)
    {
        context.cursor = NestedCommandsEnd(command, context);
        return;
    }
    RunNestedCommands(command, context, nested);
    transfer.EndField();
}

void ReadNestedArray(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    ConvertingReadTransfer& transfer = context.Transfer<ConvertingReadTransfer>();
    const ScriptFieldCommand* end = NestedCommandsEnd(command, context);
    const char* elementClassName = ScriptingClassGetName(command.elementClass);
    SInt32 count = 0;
    if (ScriptFieldReadStopped(transfer) ||
        transfer.BeginField(command.name, elementClassName, nullptr, true) == ConvertingReadTransfer::kFieldAbsent)
    {
        context.cursor = end;
        return;
    }
    if (!transfer.BeginArray("Array", "Array", count))
    {
        transfer.EndField();
        context.cursor = end;
        return;
    }
    count = CheckedArrayCount(transfer, count, std::max<UInt64>(MinimumStoredSizeOfCommands(context.cursor, end), 1),
                              NestedElementMemory(command));
    ScriptArrayAccessor accessor(command, context);
    ScriptFieldArrayValue value = accessor.Get();
    ResizeScriptFieldArray(value, command.elementClass, count);
    for (SInt32 i = 0; i < value.count; ++i)
    {
        ScriptFieldContext element = GetOrCreateNestedElement(command, context, value.array, i);
        if (transfer.BeginField("data", elementClassName, nullptr, true) == ConvertingReadTransfer::kFieldAbsent)
            continue;
        if (element.instance != nullptr)
            RunScriptFieldCommandRange(context.cursor, end, element);
        transfer.EndField();
    }
    transfer.EndArray();
    transfer.EndField();
    context.cursor = end;
    if (value.count != -1)
        accessor.Set(value);
}

void ReadCallback(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    if (command.isAfter)
        InvokeScriptFieldCallback(command, context);
}
} // namespace script_fields_converting_read

extern const ScriptFieldBackend kScriptFieldsConvertingReadBackend =
    MakeScriptFieldBackend<script_fields_converting_read::Converters>(
        &script_fields_converting_read::ReadArray, &script_fields_converting_read::ReadNestedClass,
        &script_fields_converting_read::ReadNestedArray, &script_fields_converting_read::ReadCallback);
