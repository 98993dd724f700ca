// The binary writer's converters: values in native byte order, padding to 4 after 1- and 2-byte
// values, strings as a byte count and UTF-8 bytes, references as file ID and path ID, arrays and
// Lists as a count and the elements. Writing never changes a field, except that null nested
// class fields and null elements of nested-class arrays receive new constructed objects.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Serialization/ScriptFieldBackendTable.h"
#include "Runtime/Mono/Serialization/ScriptFieldKinds.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"

namespace script_fields_binary_write
{
template<ScriptFieldKind K>
void WriteOne(BinaryWriteTransfer& transfer, const void* address, ScriptingClassPtr klass, const char* name)
{
    typedef ScriptFieldKindTraits<K> Traits;
    if constexpr (Traits::kStorage == kScriptFieldInPlace)
    {
        typename Traits::Native value = LoadScriptValue<typename Traits::Native>(address);
        transfer.Transfer(value, name);
    }
    else if constexpr (Traits::kStorage == kScriptFieldText)
    {
        std::string text = ScriptStringText(LoadScriptReference(address));
        transfer.Transfer(text, name);
    }
    else if constexpr (Traits::kStorage == kScriptFieldObject)
    {
        // A reference to a destroyed object still writes the ID its wrapper holds.
        SInt32 instanceID = ScriptingObjectGetInstanceID(LoadScriptReference(address));
        TransferPPtrInstanceID(instanceID, transfer);
    }
    else
    {
        // A null wrapper writes the default value of a new one, and the field stays null.
        typename Traits::Native value;
        ScriptingObjectPtr wrapper = LoadScriptReference(address);
        if (wrapper == nullptr && klass != nullptr)
            wrapper = NewConstructedScriptObject(klass);
        CopyFromWrapper(wrapper, value);
        transfer.Transfer(value, name);
    }
}

template<ScriptFieldKind K>
struct Converters
{
    static void Value(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        WriteOne<K>(transfer, context.FieldAddress(command), command.klass, command.name);
        if constexpr (ScriptFieldKindTraits<K>::kAlignsAfter)
            transfer.Align();
    }

    static void Elements(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        typedef ScriptFieldKindTraits<K> Traits;
        BinaryWriteTransfer& transfer = context.Transfer<BinaryWriteTransfer>();
        const ScriptFieldArrayValue& value = *context.arrayValue;
        SInt32 count = value.array != nullptr ? value.count : 0;
        if constexpr (Traits::kStorage == kScriptFieldInPlace)
        {
            // The elements go through one contiguous vector: one block for basic values.
            typedef typename Traits::Native Native;
            dynamic_array<Native> values(size_t(count), kMemTempAlloc);
            for (SInt32 i = 0; i < count; ++i)
                values[i] = LoadScriptValue<Native>(ScriptFieldArrayElement(value.array, i, SInt32(sizeof(Native))));
            transfer.TransferSTLStyleArray(values);
            if constexpr (Traits::kAlignsAfter)
                transfer.Align();
        }
        else
        {
            transfer.TransferBasicData(count);
            for (SInt32 i = 0; i < count; ++i)
            {
                const void* element = ScriptFieldArrayElement(value.array, i, SInt32(sizeof(ScriptingObjectPtr)));
                WriteOne<K>(transfer, element, command.elementClass, "data");
            }
        }
    }
};

void WriteArray(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    ScriptArrayAccessor accessor(command, context);
    ScriptFieldArrayValue value = accessor.Get();
    ScriptFieldContext elements = context;
    elements.arrayValue = &value;
    command.elementConverter(command, elements);
}

void WriteNestedClass(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    ScriptFieldContext nested = GetOrCreateNestedObject(command, context, true);
    RunNestedCommands(command, context, nested);
}

void WriteNestedArray(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    const ScriptFieldCommand* end = NestedCommandsEnd(command, context);
    ScriptArrayAccessor accessor(command, context);
    ScriptFieldArrayValue value = accessor.Get();
    SInt32 count = value.array != nullptr ? value.count : 0;
    context.Transfer<BinaryWriteTransfer>().TransferBasicData(count);
    for (SInt32 i = 0; i < count; ++i)
    {
        ScriptFieldContext element = GetOrCreateNestedElement(command, context, value.array, i);
        if (element.instance != nullptr)
            RunScriptFieldCommandRange(context.cursor, end, element);
    }
    context.cursor = end;
}

void WriteCallback(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    if (command.isBefore)
        InvokeScriptFieldCallback(command, context);
}
} // namespace script_fields_binary_write

extern const ScriptFieldBackend kScriptFieldsBinaryWriteBackend =
    MakeScriptFieldBackend<script_fields_binary_write::Converters>(
        &script_fields_binary_write::WriteArray, &script_fields_binary_write::WriteNestedClass,
        &script_fields_binary_write::WriteNestedArray, &script_fields_binary_write::WriteCallback);
