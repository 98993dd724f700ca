/*
 * Stores the command lists of a script class and runs them. A set is filled through Add while a
 * single thread owns it, then offered to a shared slot by compare-and-swap, after which readers
 * look lists up by key without locking. Running a list walks a cursor held in the context, which
 * lets converters for nested commands consume the entries that follow them.
 */
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

#include "Platform/Kestro/KestroTypes.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

ScriptFieldCommandList::ScriptFieldCommandList() : commands(kMemDynamicArray), depthLimitReported(false) {}

// The result points into the set, so it is valid only until the set is released.
const ScriptFieldCommandList* ScriptFieldCommandSet::Find(ScriptFieldCommandKey key) const
{
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].key == key)
            return &entries[i].list;
    }
    return nullptr;
}

bool ScriptFieldCommandSet::Add(ScriptFieldCommandKey key, const ScriptFieldCommandList& list)
{
    if (count >= kEntryCapacity)
        return false;
    Entry& entry = entries[count++];
    entry.key = key;
    // The list type cannot be copied, so its parts are copied here; the caller keeps its own list
    // and may destroy it.
    entry.list.commands.assign(list.commands.begin(), list.commands.end());
    entry.list.depthLimitReported = list.depthLimitReported;
    return true;
}

ScriptFieldCommandSet* NewScriptFieldCommandSet()
{
    return ORVEX_NEW_ALIGNED(ScriptFieldCommandSet, kMemMono, 16)();
}

void ReleaseScriptFieldCommandSet(ScriptFieldCommandSet* set)
{
    if (set == nullptr)
        return;
    // Covers all nine entries, not just the first count; unfilled ones hold empty lists.
    for (ScriptFieldCommandSet::Entry& entry : set->entries)
        entry.list.commands.clear_dealloc();
    ORVEX_DELETE(set, kMemMono);
}

ScriptFieldCommandSet* PublishScriptFieldCommandSet(std::atomic<ScriptFieldCommandSet*>& slot,
                                                    ScriptFieldCommandSet* built)
{
    ScriptFieldCommandSet* expected = nullptr;
    if (slot.compare_exchange_strong(expected, built, std::memory_order_seq_cst, std::memory_order_seq_cst))
        return built;
    // Another thread published first: its set is the class's, this one was never seen.
    ReleaseScriptFieldCommandSet(built);
    // The failed exchange wrote the slot's current value into expected, so this is the winner's
    // set, and built is already freed.
    return expected;
}

ScriptFieldContext::ScriptFieldContext(ScriptingObjectPtr object, ScriptingClassPtr objectClass, void* transferBackend)
    : hasHeader(true), instance(object), klass(objectClass), transfer(transferBackend)
{
}

ScriptFieldContext::ScriptFieldContext(bool header, void* instanceAddress, ScriptingClassPtr instanceClass,
                                       void* transferBackend)
    : hasHeader(header), instance(instanceAddress), klass(instanceClass), transfer(transferBackend)
{
}

UInt8* ScriptFieldContext::FieldAddress(const ScriptFieldCommand& command) const
{
    // Offsets count the object header, which value data lacks. With a 16-byte header, offset 24
    // would be instance + 8 there.
    return static_cast<UInt8*>(instance) + command.offset - (hasHeader ? 0 : SInt32(Kestro::kObjectHeaderSize));
}

ScriptFieldContext ScriptFieldContext::Nested(bool header, void* instanceAddress, ScriptingClassPtr instanceClass) const
{
    return ScriptFieldContext(header, instanceAddress, instanceClass, transfer);
}

void RunScriptFieldCommands(const ScriptFieldCommandList& list, ScriptFieldContext& context)
{
    RunScriptFieldCommandRange(list.commands.begin(), list.commands.end(), context);
}

void RunScriptFieldCommandRange(const ScriptFieldCommand* first, const ScriptFieldCommand* end,
                                ScriptFieldContext& context)
{
    const ScriptFieldCommand* saved = context.cursor;
    // Converters may run another range on this same context, so the outer position is saved first
    // and put back at the end.
    context.cursor = first;
    while (context.cursor < end)
    {
        // The cursor moves on before the converter runs. A nested command at index 2 with three
        // sub-commands sees the cursor at 3 and its end at 6; once it sets the cursor to 6, the
        // loop continues there.
        const ScriptFieldCommand& command = *context.cursor++;
        command.converter(command, context);
    }
    context.cursor = saved;
}
