#pragma once
// The compiled form of a script class's serialized fields: one list of commands per serialization
// backend, cached per class in a ScriptFieldCommandSet. A command is a converter function and a
// fixed argument block; the commands of a nested class (or of the elements of an array of nested
// classes) follow their command inline, so running a list is one loop over a contiguous array.
//
//   ScriptFieldContext context(instance, scriptClass, &transfer);
//   RunScriptFieldCommands(list, context);
//
// This header and ScriptFieldCommandSet.cpp need no script runtime: the set's publication is
// tested on its own, also under ThreadSanitizer.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingHandles.h"

#include <atomic>

// The backends, numbered as the keys of their lists (4 is not used).
enum ScriptFieldBackendKind : UInt8
{
    kScriptFieldsBinaryRead = 1,
    kScriptFieldsSwappedBinaryRead = 2,
    kScriptFieldsBinaryWrite = 3,
    kScriptFieldsConvertingRead = 5,
    kScriptFieldsTypeTree = 6,
    kScriptFieldsRemapReferences = 7,
};

struct ScriptFieldCommandKey
{
    UInt8 kind;
    // Only the commands that can reach an object reference (the remap backend).
    UInt8 referencesOnly;

    bool operator==(const ScriptFieldCommandKey& other) const
    {
        return kind == other.kind && referencesOnly == other.referencesOnly;
    }
};

// What a value command (or the elements of an array command) holds, in the order in which the
// converter is chosen.
enum ScriptFieldKind : UInt8
{
    kScriptFieldBool,
    kScriptFieldUInt8,
    kScriptFieldChar,
    kScriptFieldUInt16,
    kScriptFieldSInt8,
    kScriptFieldSInt16,
    kScriptFieldSInt32,
    kScriptFieldUInt32,
    kScriptFieldSInt64,
    kScriptFieldUInt64,
    kScriptFieldFloat,
    kScriptFieldDouble,
    kScriptFieldString,
    kScriptFieldVector3,
    kScriptFieldVector2,
    kScriptFieldVector4,
    kScriptFieldRect,
    kScriptFieldQuaternion,
    kScriptFieldMatrix4x4,
    kScriptFieldBounds,
    kScriptFieldColor,
    kScriptFieldColor32,
    kScriptFieldLayerMask,
    kScriptFieldAnimationCurve,
    kScriptFieldGradient,
    kScriptFieldRectOffset,
    kScriptFieldGUIStyle,
    kScriptFieldReference,
    kScriptFieldKindCount,
    kScriptFieldNoKind = kScriptFieldKindCount,
};

// Whether a value of the kind can hold object references (a style holds textures and a font).
inline bool ScriptFieldKindHoldsReferences(ScriptFieldKind kind)
{
    return kind == kScriptFieldGUIStyle || kind == kScriptFieldReference;
}

enum ScriptFieldCommandType : UInt8
{
    kScriptFieldValueCommand,
    kScriptFieldArrayCommand,
    kScriptFieldNestedClassCommand,
    kScriptFieldNestedArrayCommand,
    kScriptFieldCallbackCommand,
};

struct ScriptFieldCommand;
struct ScriptFieldContext;
typedef void (*ScriptFieldConverter)(const ScriptFieldCommand& command, ScriptFieldContext& context);

// One step of a list. Value commands use the field part; array commands add the element part;
// nested commands add the count of the sub-commands that follow them; callback commands use only
// the method and the two flags.
struct ScriptFieldCommand
{
    ScriptFieldConverter converter;
    ScriptFieldCommandType type;
    ScriptFieldKind kind; // the value's kind, or the elements' kind for an array command
    UInt8 typeCode;       // the runtime's type code of the field
    UInt8 elementTypeCode;
    bool isBefore; // callback: OnBeforeSerialize
    bool isAfter;  // callback: OnAfterDeserialize
    UInt32 metaFlags;
    SInt32 offset;          // from the object's address, header counted
    SInt32 subCommandCount; // nested commands
    SInt32 listItemsOffset; // a List field's backing array in the List object; -1 for arrays
    ScriptingFieldPtr field;
    const char* name;        // the field's name (owned by the runtime)
    ScriptingClassPtr klass; // the class of the field's type
    ScriptingClassPtr elementClass;
    ScriptFieldConverter elementConverter;
    ScriptingMethodPtr method; // callback
};

struct ScriptFieldCommandList
{
    ScriptFieldCommandList();
    ScriptFieldCommandList(const ScriptFieldCommandList&) = delete;
    ScriptFieldCommandList& operator=(const ScriptFieldCommandList&) = delete;

    dynamic_array<ScriptFieldCommand> commands;
    // The depth message was logged for this list (or for the set it belongs to).
    bool depthLimitReported;
};

// The cached lists of one script class: five of the nine entries are filled, in the order binary
// read, binary write, type tree, reference remap, converting read. A published set never changes.
struct ScriptFieldCommandSet
{
    enum
    {
        kEntryCapacity = 9
    };

    struct Entry
    {
        ScriptFieldCommandKey key;
        ScriptFieldCommandList list;
    };

    int count = 0;
    Entry entries[kEntryCapacity];

    // The list of the key (both bytes equal); null when the set has none.
    const ScriptFieldCommandList* Find(ScriptFieldCommandKey key) const;
    // Appends an entry with a copy of the list's commands; false when the set is full.
    bool Add(ScriptFieldCommandKey key, const ScriptFieldCommandList& list);
};

ScriptFieldCommandSet* NewScriptFieldCommandSet();
// Frees the lists of all entries and the set; null does nothing.
void ReleaseScriptFieldCommandSet(ScriptFieldCommandSet* set);

// Stores the set into the slot when the slot is still empty, with one compare-and-swap (a full
// barrier); when another thread stored one first, releases this one. Returns the set in the slot.
ScriptFieldCommandSet* PublishScriptFieldCommandSet(std::atomic<ScriptFieldCommandSet*>& slot,
                                                    ScriptFieldCommandSet* built);

// (array, count) of an array or List field while its element converter runs; count -1 for a null
// array. The element converter may replace it.
struct ScriptFieldArrayValue
{
    ScriptingArrayPtr array = nullptr;
    SInt32 count = -1;
};

// What a converter runs on: the object whose fields the commands address, the running list's
// cursor and the transfer. With hasHeader false the instance is value data inside another object
// or array (a nested struct or a struct element), so field offsets lose the object header.
struct ScriptFieldContext
{
    ScriptFieldContext(ScriptingObjectPtr object, ScriptingClassPtr objectClass, void* transferBackend);
    ScriptFieldContext(bool header, void* instanceAddress, ScriptingClassPtr instanceClass, void* transferBackend);

    // The address of the command's field in the instance.
    UInt8* FieldAddress(const ScriptFieldCommand& command) const;
    template<typename T>
    T& Transfer() const
    {
        return *static_cast<T*>(transfer);
    }
    // A context for the object (or value data) of a nested command, sharing the transfer.
    ScriptFieldContext Nested(bool header, void* instanceAddress, ScriptingClassPtr instanceClass) const;

    bool hasHeader;
    void* instance;
    ScriptingClassPtr klass;
    // The next command of the running list; nested commands move it past their sub-commands.
    const ScriptFieldCommand* cursor = nullptr;
    void* transfer;
    // Set by an array command for its element converter.
    ScriptFieldArrayValue* arrayValue = nullptr;
};

// Runs every command of the list, or of [first, end), once with the context.
void RunScriptFieldCommands(const ScriptFieldCommandList& list, ScriptFieldContext& context);
void RunScriptFieldCommandRange(const ScriptFieldCommand* first, const ScriptFieldCommand* end,
                                ScriptFieldContext& context);
// The sub-commands of a nested command that the cursor has just passed: [begin, end).
inline const ScriptFieldCommand* NestedCommandsEnd(const ScriptFieldCommand& command, const ScriptFieldContext& context)
{
    return context.cursor + command.subCommandCount;
}
