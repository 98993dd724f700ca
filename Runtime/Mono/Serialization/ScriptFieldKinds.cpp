/*
 * Makes and runs script objects for the field readers and writers, and works out how much stored
 * data and memory a field's elements need. The size functions feed CheckScriptFieldCount, which
 * refuses a count from the data before anything is allocated for it. The functions share no state:
 * a field's commands, class and holder come in as arguments.
 */
#include "Runtime/Mono/Serialization/ScriptFieldKinds.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"

#include <algorithm>
#include <cstring>

ScriptingObjectPtr GetOrCreateWrapper(ScriptingObjectPtr current, ScriptingClassPtr klass)
{
    return current != nullptr ? current : NewConstructedScriptObject(klass);
}

void InvokeInternalOnAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    ScriptingMethodPtr method = FindMethodInClass(ScriptingObjectGetClass(style), "InternalOnAfterDeserialize", -1,
                                                  kScriptingMethodInstanceOnly);
    if (method == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.target = style;
    invocation.Invoke(nullptr);
}

ScriptingObjectPtr NewScriptStringFromStored(const std::string& bytes)
{
    // The search for the NUL is bounded by the size, so bytes without one are taken whole; "ab",
    // NUL, "cd" gives a length of 2.
    const size_t length = strnlen(bytes.data(), bytes.size());
    return reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewLen(bytes.data(), SInt32(length)));
}

std::string ScriptStringText(ScriptingObjectPtr string)
{
    return ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(string));
}

std::string ScriptReferenceTypeName(ScriptingClassPtr klass)
{
    return std::string("PPtr<$") + ScriptingClassGetName(klass) + ">";
}

// Adds up a flat command list. A nested class with an int and a string needs at least 1 + 4 = 5
// bytes.
UInt64 MinimumStoredSizeOfCommands(const ScriptFieldCommand* first, const ScriptFieldCommand* end)
{
    UInt64 size = 0;
    for (const ScriptFieldCommand* command = first; command < end; ++command)
    {
        switch (command->type)
        {
            case kScriptFieldValueCommand:
                if (command->kind == kScriptFieldReference)
                    size += 12;
                else if (command->kind == kScriptFieldString || command->kind >= kScriptFieldAnimationCurve)
                    size += 4;
                else
                    size += 1;
                break;
            case kScriptFieldArrayCommand:
            case kScriptFieldNestedArrayCommand:
                size += 4;
                // The element's sub-commands follow in the same list. They are stepped over
                // because an array may be empty and then stores its 4-byte count alone.
                command += command->subCommandCount;
                break;
            case kScriptFieldNestedClassCommand:
                // Its sub-commands are counted as the holder's.
                break;
            case kScriptFieldCallbackCommand: break;
        }
    }
    return size;
}

UInt64 NestedElementMemory(const ScriptFieldCommand& command)
{
    // A struct lies in the array itself, while a class element costs its object and the pointer
    // slot to it. A size below 1 counts as 1, so every element has a cost.
    if (ScriptingClassIsValueType(command.elementClass))
        return UInt64(std::max<SInt32>(ScriptingClassGetValueSize(command.elementClass), 1));
    return UInt64(std::max<SInt32>(ScriptingClassGetInstanceSize(command.elementClass), 1)) + sizeof(void*);
}

bool CheckScriptFieldCount(CachedBlockReader& reader, UInt64 position, SInt32 count, UInt64 minimumStoredSize,
                           UInt64 elementMemory)
{
    const UInt64 needed =
        count < 0 ? UInt64(1) << 62 : GetStoredBytesNeeded(UInt64(count), minimumStoredSize, elementMemory);
    return reader.CheckRange(position, needed);
}

// The context points into the object that keepAlive refers to, so the caller must hold keepAlive
// as long as it uses the context.
ScriptFieldContext TemporaryElementContext(const ScriptFieldCommand& command, const ScriptFieldContext& holder,
                                           ScriptingObjectPtr& keepAlive)
{
    if (ScriptingClassIsValueType(command.elementClass))
    {
        // A boxed zero value: the collector sees what its fields come to hold.
        const SInt32 size = ScriptingClassGetValueSize(command.elementClass);
        dynamic_array<UInt8> zeros(size_t(size > 0 ? size : 0), UInt8(0), kMemTempAlloc);
        keepAlive = ScriptingValueBox(command.elementClass, zeros.data());
        return holder.Nested(false, keepAlive != nullptr ? ScriptingValueUnbox(keepAlive) : nullptr,
                             command.elementClass);
    }
    keepAlive = ScriptingObjectNew(command.elementClass);
    return holder.Nested(true, keepAlive, command.elementClass);
}
