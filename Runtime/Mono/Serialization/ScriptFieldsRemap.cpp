// The reference remapper's converters: the remapping list holds only what can reach an object
// reference (references, styles, their arrays, nested objects holding them, callbacks). Each
// reference's instance ID goes through the transfer's functor with the field's meta flags pushed;
// the field then receives the wrapper of the answer (with write-back) or of the old ID, so a
// reference to an object that is gone becomes null in every pass.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Serialization/ScriptFieldBackendTable.h"
#include "Runtime/Mono/Serialization/ScriptFieldKinds.h"
#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"

namespace script_fields_remap
{
// Visits the object references held in a script instance's fields and stores each answer back in
// place. The backend table at the end binds the converters: single fields go through Value, while
// RemapArray and RemapNestedArray fetch an array, work on its elements and hand it back through
// the accessor. Nested handlers also run the commands that follow theirs in the list, so the
// cursor in the context must end up past that range. Pushes and pops of meta flags have to stay
// paired on every path, because the one transfer is shared by the whole run.
SInt32 RemapID(ObjectRefRemapTransfer& transfer, SInt32 instanceID)
{
    // The functor is asked in every pass, so a pass that only collects references still sees each
    // ID. If it answers 40 for ID 12, write-back yields 40 and any other pass yields 12.
    const SInt32 remapped = transfer.RemapInstanceID(instanceID);
    return transfer.IsWritingBack() ? remapped : instanceID;
}

// A style's references remapped in a copy of its native value, which then goes back into the
// style (created when the field or element was null).
ScriptingObjectPtr RemapStyle(ObjectRefRemapTransfer& transfer, ScriptingObjectPtr style, ScriptingClassPtr klass,
                              const char* name, UInt32 metaFlags)
{
    style = GetOrCreateWrapper(style, klass);
    GUIStyleRecord value;
    CopyFromWrapper(style, value);
    // The flags travel as an argument here, so the style path needs no push and pop of its own.
    transfer.Transfer(value, name, metaFlags);
    CopyIntoWrapper(style, value);
    return style;
}

// Only references and styles have a body; for any other kind both functions leave the field or
// array as it was.
template<ScriptFieldKind K>
struct Converters
{
    static void Value(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        ObjectRefRemapTransfer& transfer = context.Transfer<ObjectRefRemapTransfer>();
        UInt8* address = context.FieldAddress(command);
        if constexpr (K == kScriptFieldReference)
        {
            transfer.PushMetaFlags(command.metaFlags);
            const SInt32 instanceID = RemapID(transfer, ScriptingObjectGetInstanceID(LoadScriptReference(address)));
            transfer.PopMetaFlags();
            StoreScriptReference(address,
                                 ResolveScriptFieldReference(instanceID, command, command.klass, transfer.GetFlags()));
        }
        else if constexpr (K == kScriptFieldGUIStyle)
        {
            ScriptingObjectPtr style =
                RemapStyle(transfer, LoadScriptReference(address), command.klass, command.name, command.metaFlags);
            StoreScriptReference(address, style);
            // Runs after the store, so the field already holds the style, possibly a newly created
            // one, when the call is made.
            InvokeInternalOnAfterDeserialize(style);
        }
    }

    static void Elements(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        ObjectRefRemapTransfer& transfer = context.Transfer<ObjectRefRemapTransfer>();
        const ScriptFieldArrayValue& value = *context.arrayValue;
        if constexpr (K == kScriptFieldReference)
        {
            // The count must not be negative here, since the cast would turn -1 into a huge size;
            // GetArrayForRemap replaces that null marker with an empty array first. The work goes
            // in three passes: read all IDs, remap them under one push of the flags, then store
            // the wrappers.
            dynamic_array<SInt32> instanceIDs(size_t(value.count), kMemTempAlloc);
            for (SInt32 i = 0; i < value.count; ++i)
                instanceIDs[i] = ScriptingObjectGetInstanceID(GetScriptFieldArrayObject(value.array, i));
            transfer.PushMetaFlags(command.metaFlags);
            for (SInt32& instanceID : instanceIDs)
                instanceID = RemapID(transfer, instanceID);
            transfer.PopMetaFlags();
            for (SInt32 i = 0; i < value.count; ++i)
            {
                SetScriptFieldArrayObject(
                    value.array, i,
                    ResolveScriptFieldReference(instanceIDs[i], command, command.elementClass, transfer.GetFlags()));
            }
        }
        else if constexpr (K == kScriptFieldGUIStyle)
        {
            for (SInt32 i = 0; i < value.count; ++i)
            {
                ScriptingObjectPtr style = RemapStyle(transfer, GetScriptFieldArrayObject(value.array, i),
                                                      command.elementClass, "data", command.metaFlags);
                SetScriptFieldArrayObject(value.array, i, style);
            }
            // A second loop, so every element is in the array before the first of these calls
            // runs.
            for (SInt32 i = 0; i < value.count; ++i)
                InvokeInternalOnAfterDeserialize(GetScriptFieldArrayObject(value.array, i));
        }
    }
};

// A null array is visited as an empty one, which only write-back stores.
ScriptFieldArrayValue GetArrayForRemap(const ScriptArrayAccessor& accessor, ScriptingClassPtr elementClass)
{
    ScriptFieldArrayValue value = accessor.Get();
    if (value.count == -1)
        ResizeScriptFieldArray(value, elementClass, 0);
    return value;
}

void RemapArray(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    ScriptArrayAccessor accessor(command, context);
    ScriptFieldArrayValue value = GetArrayForRemap(accessor, command.elementClass);
    // The copy keeps the pointer to the local array value out of the caller's context, where it
    // would dangle after the return.
    ScriptFieldContext elements = context;
    elements.arrayValue = &value;
    command.elementConverter(command, elements);
    if (context.Transfer<ObjectRefRemapTransfer>().IsWritingBack() && value.count != -1)
        accessor.Set(value);
}

void RemapNestedClass(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    ObjectRefRemapTransfer& transfer = context.Transfer<ObjectRefRemapTransfer>();
    ScriptFieldContext nested = GetOrCreateNestedObject(command, context, true);
    transfer.PushMetaFlags(command.metaFlags);
    // The outer field's flags stay pushed while the nested commands run, and those push their own
    // on top.
    RunNestedCommands(command, context, nested);
    transfer.PopMetaFlags();
}

void RemapNestedArray(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    ObjectRefRemapTransfer& transfer = context.Transfer<ObjectRefRemapTransfer>();
    const ScriptFieldCommand* end = NestedCommandsEnd(command, context);
    ScriptArrayAccessor accessor(command, context);
    ScriptFieldArrayValue value = GetArrayForRemap(accessor, command.elementClass);
    transfer.PushMetaFlags(command.metaFlags);
    // The same command range runs once per element, always from the unchanged cursor: two nested
    // commands and three elements make six runs. An element without an instance is skipped.
    for (SInt32 i = 0; i < value.count; ++i)
    {
        ScriptFieldContext element = GetOrCreateNestedElement(command, context, value.array, i);
        if (element.instance != nullptr)
            RunScriptFieldCommandRange(context.cursor, end, element);
    }
    transfer.PopMetaFlags();
    // Needed even for an empty array: otherwise the caller would go on with the nested commands as
    // if they were its own fields.
    context.cursor = end;
    if (transfer.IsWritingBack() && value.count != -1)
        accessor.Set(value);
}

void RemapCallback(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    // Callbacks marked isBefore run in every pass, the others only with write-back, so a
    // collecting pass runs the first sort alone.
    if (command.isBefore || context.Transfer<ObjectRefRemapTransfer>().IsWritingBack())
        InvokeScriptFieldCallback(command, context);
}
} // namespace script_fields_remap

// A const at namespace scope has internal linkage by default; extern makes the table visible to
// other source files.
extern const ScriptFieldBackend kScriptFieldsRemapBackend = MakeScriptFieldBackend<script_fields_remap::Converters>(
    &script_fields_remap::RemapArray, &script_fields_remap::RemapNestedClass, &script_fields_remap::RemapNestedArray,
    &script_fields_remap::RemapCallback);
