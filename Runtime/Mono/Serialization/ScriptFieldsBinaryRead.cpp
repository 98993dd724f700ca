// The binary readers' converters, native order and byte-swapped: the layout the writer produces,
// read into the fields. Arrays are replaced by new ones only when the stored count differs from
// their length; strings and references are made anew; wrappers are reused or created. Every count
// is checked against what is left of the object's data before anything is made for it: a count
// that cannot fit reports the data as corrupted, reads as 0 and the rest of the object as zeros.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Serialization/ScriptFieldBackendTable.h"
#include "Runtime/Mono/Serialization/ScriptFieldKinds.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"

#include <algorithm>

namespace script_fields_binary_read
{
template<typename Transfer>
SInt32 ReadCheckedCount(Transfer& transfer, UInt64 minimumStoredSize, UInt64 elementMemory)
{
    SInt32 count = 0;
    transfer.TransferBasicData(count);
    CachedBlockReader& reader = transfer.GetCachedReader();
    return CheckScriptFieldCount(reader, reader.GetPosition(), count, minimumStoredSize, elementMemory) ? count : 0;
}

// Reads one value that is not stored in place into the field or element at the address.
template<ScriptFieldKind K, typename Transfer>
void ReadOne(Transfer& transfer, void* address, const ScriptFieldCommand& command, ScriptingClassPtr klass,
             const char* name)
{
    typedef ScriptFieldKindTraits<K> Traits;
    if constexpr (Traits::kStorage == kScriptFieldText)
    {
        std::string bytes;
        transfer.Transfer(bytes, name);
        StoreScriptReference(address, NewScriptStringFromStored(bytes));
    }
    else if constexpr (Traits::kStorage == kScriptFieldObject)
    {
        SInt32 instanceID = 0;
        TransferPPtrInstanceID(instanceID, transfer);
        StoreScriptReference(address, ResolveScriptFieldReference(instanceID, command, klass, transfer.GetFlags()));
    }
    else if constexpr (Traits::kStorage == kScriptFieldWrapper)
    {
        typename Traits::Native value;
        transfer.Transfer(value, name);
        StoreWrappedValue<K>(address, klass, value);
    }
}

template<typename Transfer>
struct ForTransfer
{
    template<ScriptFieldKind K>
    struct Converters
    {
        static void Value(const ScriptFieldCommand& command, ScriptFieldContext& context)
        {
            typedef ScriptFieldKindTraits<K> Traits;
            Transfer& transfer = context.Transfer<Transfer>();
            if (ScriptFieldReadStopped(transfer))
                return;
            UInt8* address = context.FieldAddress(command);
            if constexpr (Traits::kStorage == kScriptFieldInPlace)
            {
                typename Traits::Native value;
                transfer.Transfer(value, command.name);
                StoreReadValue<K>(address, value);
                if constexpr (Traits::kAlignsAfter)
                    transfer.Align();
            }
            else
                ReadOne<K>(transfer, address, command, command.klass, command.name);
        }

        static void Elements(const ScriptFieldCommand& command, ScriptFieldContext& context)
        {
            typedef ScriptFieldKindTraits<K> Traits;
            Transfer& transfer = context.Transfer<Transfer>();
            ScriptFieldArrayValue& value = *context.arrayValue;
            const SInt32 count = ReadCheckedCount(transfer, MinimumStoredElementSize<K>(), ElementMemory<K>());
            if constexpr (Traits::kStorage == kScriptFieldInPlace)
            {
                typedef typename Traits::Native Native;
                dynamic_array<Native> values(size_t(count), kMemTempAlloc);
                // Native-order values lie as they do in memory, except a matrix's (rows, not columns).
                if constexpr (!std::is_same_v<Transfer, SwappedBinaryReadTransfer> && K != kScriptFieldMatrix4x4)
                    transfer.GetCachedReader().ReadDirect(values.data(), UInt64(count) * sizeof(Native));
                else
                {
                    for (Native& element : values)
                        transfer.Transfer(element, "data");
                }
                if constexpr (Traits::kAlignsAfter)
                    transfer.Align();
                StoreReadValues<K>(value, command.elementClass, values);
            }
            else
            {
                ResizeScriptFieldArray(value, command.elementClass, count);
                for (SInt32 i = 0; i < count; ++i)
                {
                    ScriptingObjectPtr scratch = nullptr;
                    ReadOne<K>(transfer, ReferenceElementSlot(value.array, i, scratch), command, command.elementClass,
                               "data");
                }
            }
        }
    };

    static void Array(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        if (ScriptFieldReadStopped(context.Transfer<Transfer>()))
            return;
        ScriptArrayAccessor accessor(command, context);
        ScriptFieldArrayValue value = accessor.Get();
        ScriptFieldContext elements = context;
        elements.arrayValue = &value;
        command.elementConverter(command, elements);
        if (value.count != -1)
            accessor.Set(value);
    }

    static void NestedClass(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        if (ScriptFieldReadStopped(context.Transfer<Transfer>()))
        {
            context.cursor = NestedCommandsEnd(command, context);
            return;
        }
        ScriptFieldContext nested = GetOrCreateNestedObject(command, context, true);
        RunNestedCommands(command, context, nested);
    }

    static void NestedArray(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        const ScriptFieldCommand* end = NestedCommandsEnd(command, context);
        if (ScriptFieldReadStopped(context.Transfer<Transfer>()))
        {
            context.cursor = end;
            return;
        }
        ScriptArrayAccessor accessor(command, context);
        ScriptFieldArrayValue value = accessor.Get();
        // Elements whose fields store nothing still take a byte each here: a count is never
        // larger than the data left.
        const UInt64 elementSize = std::max<UInt64>(MinimumStoredSizeOfCommands(context.cursor, end), 1);
        const SInt32 count = ReadCheckedCount(context.Transfer<Transfer>(), elementSize, NestedElementMemory(command));
        ResizeScriptFieldArray(value, command.elementClass, count);
        for (SInt32 i = 0; i < value.count; ++i)
        {
            ScriptFieldContext element = GetOrCreateNestedElement(command, context, value.array, i);
            if (element.instance != nullptr)
                RunScriptFieldCommandRange(context.cursor, end, element);
        }
        context.cursor = end;
        if (value.count != -1)
            accessor.Set(value);
    }

    static void Callback(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        if (command.isAfter)
            InvokeScriptFieldCallback(command, context);
    }
};

typedef ForTransfer<BinaryReadTransfer> NativeOrder;
typedef ForTransfer<SwappedBinaryReadTransfer> ByteSwapped;
} // namespace script_fields_binary_read

extern const ScriptFieldBackend kScriptFieldsBinaryReadBackend =
    MakeScriptFieldBackend<script_fields_binary_read::NativeOrder::Converters>(
        &script_fields_binary_read::NativeOrder::Array, &script_fields_binary_read::NativeOrder::NestedClass,
        &script_fields_binary_read::NativeOrder::NestedArray, &script_fields_binary_read::NativeOrder::Callback);

extern const ScriptFieldBackend kScriptFieldsSwappedBinaryReadBackend =
    MakeScriptFieldBackend<script_fields_binary_read::ByteSwapped::Converters>(
        &script_fields_binary_read::ByteSwapped::Array, &script_fields_binary_read::ByteSwapped::NestedClass,
        &script_fields_binary_read::ByteSwapped::NestedArray, &script_fields_binary_read::ByteSwapped::Callback);
