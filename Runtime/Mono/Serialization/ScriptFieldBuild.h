#pragma once
// Building the command lists of a script class (shared by every backend): which fields are
// serialized, which converter each gets, nested classes and arrays inline, the depth limit and the
// serialization callbacks; and fetching a class's cached list, building and publishing its set on
// first use. Each backend contributes its converters through a ScriptFieldBackend table.

#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

struct MonoScriptCache;

// The classes the field rules compare with, from the core module's class cache (and the GUI
// module's style class when that module is present).
struct ScriptFieldClasses
{
    ScriptingClassPtr serializationCallbackReceiver = nullptr;
    ScriptingMethodPtr onBeforeSerialize = nullptr;
    ScriptingMethodPtr onAfterDeserialize = nullptr;
    ScriptingClassPtr monoBehaviour = nullptr;
    ScriptingClassPtr scriptableObject = nullptr;
    ScriptingClassPtr engineObject = nullptr;
    ScriptingClassPtr serializeField = nullptr;
    ScriptingClassPtr serializePrivateVariables = nullptr;
    ScriptingClassPtr multicastDelegate = nullptr;
    ScriptingClassPtr vector2 = nullptr;
    ScriptingClassPtr vector3 = nullptr;
    ScriptingClassPtr vector4 = nullptr;
    ScriptingClassPtr rect = nullptr;
    ScriptingClassPtr quaternion = nullptr;
    ScriptingClassPtr matrix4x4 = nullptr;
    ScriptingClassPtr bounds = nullptr;
    ScriptingClassPtr color = nullptr;
    ScriptingClassPtr color32 = nullptr;
    ScriptingClassPtr layerMask = nullptr;
    ScriptingClassPtr animationCurve = nullptr;
    ScriptingClassPtr gradient = nullptr;
    ScriptingClassPtr rectOffset = nullptr;
    ScriptingClassPtr guiStyle = nullptr;
};
void GetScriptFieldClasses(ScriptFieldClasses& classes);

// The converters one backend installs. Value and element converters are chosen by kind; an array
// command runs its element converter; nested commands run their sub-commands.
struct ScriptFieldBackend
{
    ScriptFieldConverter value[kScriptFieldKindCount];
    ScriptFieldConverter element[kScriptFieldKindCount];
    ScriptFieldConverter array;
    ScriptFieldConverter nestedClass;
    ScriptFieldConverter nestedArray;
    ScriptFieldConverter callback;
};
// Defined by the backends' files.
extern const ScriptFieldBackend kScriptFieldsBinaryReadBackend;
extern const ScriptFieldBackend kScriptFieldsSwappedBinaryReadBackend;
extern const ScriptFieldBackend kScriptFieldsBinaryWriteBackend;
extern const ScriptFieldBackend kScriptFieldsConvertingReadBackend;
extern const ScriptFieldBackend kScriptFieldsTypeTreeBackend;
extern const ScriptFieldBackend kScriptFieldsRemapBackend;

// The state of one build: the class whose fields are added (it moves to the base classes), the
// script class itself, the nesting depth (0 for the script class) and the key.
struct ScriptFieldCommandBuilder
{
    ScriptingClassPtr currentClass;
    ScriptingClassPtr scriptClass;
    const ScriptFieldClasses* classes;
    int depth;
    ScriptFieldCommandKey key;
};

// Nested classes deeper than this give no class, array or List fields.
constexpr int kScriptFieldMaxDepth = 8;

// Appends the class's commands (base classes first, then its own fields, framed by its callbacks
// unless this is a base-class step).
void BuildScriptFieldCommands(const ScriptFieldCommandBuilder& builder, ScriptFieldCommandList& list,
                              bool isBaseClassStep);

// Builds the five cached lists of the class, then calls the build listeners. depthFlag starts as the
// caller's and is set when the depth message was logged.
ScriptFieldCommandSet* BuildScriptFieldCommandSet(ScriptingClassPtr scriptClass, bool& depthFlag);

// The cached list of the key: builds and publishes the class's set on first use. Null without a
// cache, and for the byte-swapped read, whose list is never cached.
const ScriptFieldCommandList* GetScriptFieldCommandList(MonoScriptCache* cache, ScriptFieldCommandKey key,
                                                        bool& depthFlag);

// The common body of the six entries: the cached list of the backend, else a temporary one built
// for this call; run on the instance with the transfer.
void TransferScriptFields(ScriptFieldBackendKind kind, void* transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr scriptClass, MonoScriptCache* cache);

// Called with (script class, set, depth flag) after every set build. Nothing in the engine
// registers one; the list lives from runtime start-up to cleanup.
typedef void (*ScriptFieldBuildListener)(ScriptingClassPtr scriptClass, const ScriptFieldCommandSet& set,
                                         bool depthFlag);
void AddScriptFieldBuildListener(ScriptFieldBuildListener listener);
void RemoveScriptFieldBuildListener(ScriptFieldBuildListener listener);

// The class rules.
bool IsSerializableNestedClass(ScriptingClassPtr klass);
bool IsGenericList(ScriptingClassPtr klass);
bool IsArrayOrGenericList(ScriptingClassPtr klass);
// The backing array field of a List`1 (its second field); null for other classes.
ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass);
// The kind of a value of the class (type code of its type), adding the kind's meta flags; logs the
// unsupported-enum error and answers kScriptFieldNoKind for an enum over another integer type.
ScriptFieldKind SelectScriptFieldKind(ScriptingClassPtr klass, int typeCode, const ScriptFieldClasses& classes,
                                      UInt32& metaFlags, const char* fieldName, ScriptingClassPtr declaringClass);
