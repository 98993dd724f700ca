/*
 * Translates a script class into a flat list of commands, one for each field that gets serialized,
 * with the converter of the chosen backend already looked up. BuildScriptFieldCommands walks the
 * base classes and fields, ShouldSerializeField filters them, and AddScriptFieldCommands picks a
 * value, array or nested command, recursing for nested classes. TransferScriptFields is the entry
 * for a transfer: it takes the list from the set cached with the script, built on first use, or
 * builds a temporary one, and runs it on the instance. The order of commands is the order of the
 * data, so changing the walk changes the serialized layout.
 */
#include "Runtime/Mono/Serialization/ScriptFieldBuild.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/Core/Modules/IIMGUI.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace script_field_build_detail
{
// What the rules need of one field while its commands are built.
struct ScriptFieldInfo
{
    ScriptingFieldPtr field;
    const char* name;
    ScriptingClassPtr klass; // the class of the field's type
    // The code of the field's type as declared. For an array this is the array's own code; the
    // element's code is worked out later in AddScriptArrayCommand.
    int typeCode;
    UInt32 attributes;
    // Reset by ShouldSerializeField and extended by SelectScriptFieldKind, so the value is
    // complete only after both have run.
    UInt32 metaFlags;
    // The nesting level of the class that holds the field: 0 for the script class itself, one more
    // for each nested class or array element class.
    int depth;
    SInt32 offset;
};

// Every accepted field carries this meta flag.
constexpr UInt32 kScriptFieldMetaFlag = 0x800;
// Added to the base flag for bool fields and for arrays of bool, giving 0x800 | 0x100 = 0x900; the
// char flag works the same way.
constexpr UInt32 kBoolMetaFlag = 0x100;
constexpr UInt32 kCharMetaFlag = 0x2000000;

// Field and class attribute bits as the CLI metadata defines them. The access part of the field
// attributes is a number in the low three bits and not a set of flags, so it has to be masked and
// compared: protected is 4, and 4 & 6 would be nonzero though the field is not public.
constexpr UInt32 kFieldStaticFlag = 0x10;
constexpr UInt32 kFieldReadOnlyFlag = 0x20;
constexpr UInt32 kFieldNotSerializedFlag = 0x80;
constexpr UInt32 kFieldAccessMask = 0x7;
constexpr UInt32 kFieldPublicAccess = 0x6;
constexpr UInt32 kClassInterfaceFlag = 0x20;
constexpr UInt32 kClassAbstractFlag = 0x80;
constexpr UInt32 kClassSerializableFlag = 0x2000;

// Element type codes of the CLI metadata. The array code 0x1d stands for one-dimensional,
// zero-based arrays; an array such as int[,] has another code and is therefore not taken as an
// array here.
constexpr int kTypeCodeBoolean = 0x02;
constexpr int kTypeCodeChar = 0x03;
constexpr int kTypeCodeI1 = 0x04;
constexpr int kTypeCodeU1 = 0x05;
constexpr int kTypeCodeI2 = 0x06;
constexpr int kTypeCodeU2 = 0x07;
constexpr int kTypeCodeI4 = 0x08;
constexpr int kTypeCodeU4 = 0x09;
constexpr int kTypeCodeI8 = 0x0a;
constexpr int kTypeCodeU8 = 0x0b;
constexpr int kTypeCodeR4 = 0x0c;
constexpr int kTypeCodeR8 = 0x0d;
constexpr int kTypeCodeString = 0x0e;
constexpr int kTypeCodeValueType = 0x11;
constexpr int kTypeCodeClass = 0x12;
constexpr int kTypeCodeGenericParameter = 0x13;
constexpr int kTypeCodeArray = 0x1d;
constexpr int kTypeCodeMethodGenericParameter = 0x1e;

// "Namespace::Name", or the bare name without a namespace.
std::string DepthMessageClassName(ScriptingClassPtr klass)
{
    const char* namespaceName = ScriptingClassGetNamespace(klass);
    // The metadata gives an empty string, not null, for a class outside a namespace.
    if (namespaceName[0] == 0)
        return ScriptingClassGetName(klass);
    return FormatString("%s::%s", namespaceName, ScriptingClassGetName(klass));
}

void ReportDepthLimit(ScriptFieldCommandList& list, ScriptingClassPtr currentClass)
{
    // A cyclic class reaches the limit through many fields, so the flag on the list keeps this to
    // one message. The callers copy the flag between lists to extend that beyond a single one.
    if (list.depthLimitReported)
        return;
    list.depthLimitReported = true;
    // The script asset is looked up only where the scripting manager's set may be read.
    Object* context = nullptr;
    if (CurrentThreadIsMainThread())
    {
        if (IScriptingObjectBridge* bridge = GetIScriptingObjectBridge())
            context = bridge->FindMonoScriptForClass(currentClass);
    }
    ErrorStringObject(FormatString("Serialization depth limit exceeded at '%s'. There may be an object composition "
                                   "cycle in one or more of your serialized classes.",
                                   DepthMessageClassName(currentClass).c_str()),
                      context);
}

// Decides whether a field takes part at all and sets its base meta flag. The checks that refuse a
// field come first, then the access rules. The depth check stands before the access rules, so a
// private class field at the limit also leads to the report.
bool ShouldSerializeField(ScriptFieldCommandList& list, ScriptingClassPtr currentClass, ScriptFieldInfo& info,
                          const ScriptFieldClasses& classes)
{
    info.metaFlags = kScriptFieldMetaFlag;
    // Constants are refused here as well, since the metadata marks a const field as static.
    if (info.attributes & (kFieldStaticFlag | kFieldReadOnlyFlag | kFieldNotSerializedFlag))
        return false;
    if (info.typeCode == kTypeCodeClass && info.klass != nullptr)
    {
        // A delegate refers to code and has no serialized form.
        if (classes.multicastDelegate != nullptr && ScriptingClassIsSubclassOf(info.klass, classes.multicastDelegate))
            return false;
        // A class holding a field of its own type would nest without end, unless the field is a
        // reference to an engine object.
        if (info.klass == ScriptingFieldGetParent(info.field) &&
            (classes.engineObject == nullptr || !ScriptingClassIsSubclassOf(info.klass, classes.engineObject)))
            return false;
    }
    // Cycles through several classes end here: if A holds a B and B holds an A, the levels go A,
    // B, A, B until the maximum depth. Plain struct fields may pass, because a struct cannot
    // contain itself and a cycle has to go through a class, an array or a List. References to
    // engine objects have the class code too and are refused at this depth.
    if (info.depth >= kScriptFieldMaxDepth &&
        (info.typeCode == kTypeCodeClass || (info.klass != nullptr && IsArrayOrGenericList(info.klass))))
    {
        ReportDepthLimit(list, currentClass);
        return false;
    }
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    if ((info.attributes & kFieldAccessMask) == kFieldPublicAccess)
        return true;
    // The attribute is looked up on the class whose fields are being listed, which during a base
    // class step is the base class and not the script class.
    if (classes.serializePrivateVariables != nullptr &&
        ScriptingClassHasAttribute(currentClass, classes.serializePrivateVariables))
        return true;
    // A field that is not public needs the attribute of its own. If the engine class list has no
    // such attribute class, the field is left out.
    return classes.serializeField != nullptr && ScriptingFieldHasAttribute(info.field, classes.serializeField);
}

// Fills the part common to the field commands. The kind, element data and sub-command count are
// set by the callers where they apply.
ScriptFieldCommand MakeCommand(ScriptFieldCommandType type, const ScriptFieldInfo& info, ScriptFieldConverter converter)
{
    ScriptFieldCommand command = {};
    command.converter = converter;
    command.type = type;
    command.kind = kScriptFieldNoKind;
    command.typeCode = UInt8(info.typeCode);
    command.metaFlags = info.metaFlags;
    command.offset = info.offset;
    // Must be set by hand: the zero from the initialization would count as a valid offset, and
    // ScriptArrayAccessor would treat a plain array as a List.
    command.listItemsOffset = -1;
    command.field = info.field;
    command.name = info.name;
    command.klass = info.klass;
    return command;
}

const ScriptFieldBackend& GetBackend(UInt8 kind)
{
    switch (kind)
    {
        case kScriptFieldsBinaryRead: return kScriptFieldsBinaryReadBackend;
        case kScriptFieldsSwappedBinaryRead: return kScriptFieldsSwappedBinaryReadBackend;
        case kScriptFieldsBinaryWrite: return kScriptFieldsBinaryWriteBackend;
        case kScriptFieldsConvertingRead: return kScriptFieldsConvertingReadBackend;
        case kScriptFieldsTypeTree: return kScriptFieldsTypeTreeBackend;
        // Stands for the reference remapping backend, the one kind without a case of its own in
        // this switch.
        default: return kScriptFieldsRemapBackend;
    }
}

void AppendNested(ScriptFieldCommandList& list, ScriptFieldCommand command, const ScriptFieldCommandList& nested)
{
    // The nested list is already flat, so its size includes deeper levels. A class with an int and
    // a struct of two fields gives 1 + 1 + 2 = 4 sub-commands. RunNestedCommands relies on them
    // following their command directly, and skips them when the nested object is null.
    command.subCommandCount = SInt32(nested.commands.size());
    list.commands.push_back(command);
    list.commands.insert(list.commands.end(), nested.commands.begin(), nested.commands.end());
}

void AddScriptArrayCommand(const ScriptFieldCommandBuilder& builder, const ScriptFieldInfo& info,
                           ScriptFieldCommandList& list)
{
    const ScriptFieldBackend& backend = GetBackend(builder.key.kind);
    // The element class: the array's, or that of a List's backing array.
    ScriptingClassPtr elementClass = nullptr;
    SInt32 listItemsOffset = -1;
    if (IsGenericList(info.klass))
    {
        // The backing array's field gives both the element class and the place of the array within
        // the List object, which ScriptArrayAccessor needs at transfer time.
        ScriptingFieldPtr items = GetGenericListItemsField(info.klass);
        if (items == nullptr)
            return;
        elementClass = ScriptingClassOrElementClassFromType(ScriptingFieldGetType(items));
        listItemsOffset = ScriptingFieldGetOffset(items);
    }
    else
        elementClass = ScriptingClassOrElementClassFromType(ScriptingClassGetType(info.klass));
    if (elementClass == nullptr)
        return;
    const int elementTypeCode = ScriptingTypeGetTypeCode(ScriptingClassGetType(elementClass));
    // A copy, since the element kind may add its flag and info is const here. The array's command
    // then carries the flags of its elements.
    UInt32 metaFlags = info.metaFlags;
    const ScriptFieldKind kind = SelectScriptFieldKind(elementClass, elementTypeCode, *builder.classes, metaFlags,
                                                       info.name, ScriptingFieldGetParent(info.field));
    ScriptFieldInfo arrayInfo = info;
    arrayInfo.metaFlags = metaFlags;
    if (kind != kScriptFieldNoKind)
    {
        // In a list made for remapping, an array of plain values such as int[] has nothing to do
        // and gets no command.
        if (builder.key.referencesOnly && !ScriptFieldKindHoldsReferences(kind))
            return;
        ScriptFieldCommand command = MakeCommand(kScriptFieldArrayCommand, arrayInfo, backend.array);
        command.listItemsOffset = listItemsOffset;
        command.kind = kind;
        command.elementClass = elementClass;
        command.elementTypeCode = UInt8(elementTypeCode);
        // The array converter handles the array as a whole, and this one its elements. Both come
        // from the same backend, so they agree on the data's form.
        command.elementConverter = backend.element[kind];
        list.commands.push_back(command);
        return;
    }
    // Arrays of arrays, of Lists and of types without a converter are skipped silently.
    if ((elementTypeCode != kTypeCodeValueType && elementTypeCode != kTypeCodeClass) ||
        !IsSerializableNestedClass(elementClass))
        return;
    // The element class's own list; its depth message may appear once more for it.
    ScriptFieldCommandList nested;
    // Elements count as one level deeper than the field that holds the array, so a class with an
    // array of itself also ends at the depth limit.
    ScriptFieldCommandBuilder nestedBuilder{elementClass, elementClass, builder.classes, info.depth + 1, builder.key};
    BuildScriptFieldCommands(nestedBuilder, nested, false);
    // An element class with a serialization callback is kept even if it holds no references,
    // because its callback commands are in the list. For the other keys an empty list still gives
    // a command.
    if (builder.key.referencesOnly && nested.commands.empty())
        return;
    ScriptFieldCommand command = MakeCommand(kScriptFieldNestedArrayCommand, arrayInfo, backend.nestedArray);
    command.listItemsOffset = listItemsOffset;
    command.elementClass = elementClass;
    command.elementTypeCode = UInt8(elementTypeCode);
    AppendNested(list, command, nested);
}

// Tries the forms in a fixed order: array or List, then a type with a converter of its own, then a
// nested class or struct. A field that fits none of them adds no command and no data. Info is not
// const because the kind may add to its meta flags.
void AddScriptFieldCommands(const ScriptFieldCommandBuilder& builder, ScriptFieldInfo& info,
                            ScriptFieldCommandList& list)
{
    if (info.klass == nullptr)
        return;
    // Comes first because the other steps look at the field's own type, which for an array or List
    // says nothing about its elements.
    if (IsArrayOrGenericList(info.klass))
    {
        AddScriptArrayCommand(builder, info, list);
        return;
    }
    const ScriptFieldBackend& backend = GetBackend(builder.key.kind);
    const ScriptFieldKind kind = SelectScriptFieldKind(info.klass, info.typeCode, *builder.classes, info.metaFlags,
                                                       info.name, ScriptingFieldGetParent(info.field));
    if (kind != kScriptFieldNoKind)
    {
        if (builder.key.referencesOnly && !ScriptFieldKindHoldsReferences(kind))
            return;
        ScriptFieldCommand command = MakeCommand(kScriptFieldValueCommand, info, backend.value[kind]);
        command.kind = kind;
        list.commands.push_back(command);
        return;
    }
    // Asked after the kinds, so engine types such as Vector3 use their converter and are not taken
    // apart field by field.
    if ((info.typeCode != kTypeCodeValueType && info.typeCode != kTypeCodeClass) ||
        !IsSerializableNestedClass(info.klass))
        return;
    ScriptFieldCommandList nested;
    // The flag goes into the nested build and comes back out below, so that sibling fields which
    // reach the limit share one message.
    nested.depthLimitReported = list.depthLimitReported;
    // Both classes are set to the field's type: the nested build starts its own walk through that
    // type's base classes, independent of the holder's.
    ScriptFieldCommandBuilder nestedBuilder{info.klass, info.klass, builder.classes, builder.depth + 1, builder.key};
    BuildScriptFieldCommands(nestedBuilder, nested, false);
    list.depthLimitReported |= nested.depthLimitReported;
    if (builder.key.referencesOnly && nested.commands.empty())
        return;
    AppendNested(list, MakeCommand(kScriptFieldNestedClassCommand, info, backend.nestedClass), nested);
}

// Adds the call before or after the fields of one object. It has no field behind it, so the
// command is built from zero and not through MakeCommand.
void AddCallbackCommand(const ScriptFieldCommandBuilder& builder, ScriptFieldCommandList& list, bool before)
{
    const ScriptFieldClasses& classes = *builder.classes;
    ScriptingMethodPtr interfaceMethod = before ? classes.onBeforeSerialize : classes.onAfterDeserialize;
    if (classes.serializationCallbackReceiver == nullptr || interfaceMethod == nullptr ||
        !ScriptingClassIsSubclassOf(builder.currentClass, classes.serializationCallbackReceiver))
        return;
    // The interface's method has no body to run. The lookup finds the class's implementation,
    // including one inherited from a base class.
    ScriptingMethodPtr implementation = ScriptingClassGetVirtualMethod(builder.currentClass, interfaceMethod);
    if (implementation == nullptr)
        return;
    ScriptFieldCommand command = {};
    // The backend decides what happens with the callback, so even a list for remapping gets the
    // command.
    command.converter = GetBackend(builder.key.kind).callback;
    command.type = kScriptFieldCallbackCommand;
    command.kind = kScriptFieldNoKind;
    command.isBefore = before;
    command.isAfter = !before;
    command.method = implementation;
    list.commands.push_back(command);
}

// The build listeners: created at start-up, released at cleanup.
typedef dynamic_array<ScriptFieldBuildListener> ListenerList;
// Null before start-up and after cleanup; its users check for that.
ListenerList* s_BuildListeners = nullptr;

void CreateBuildListeners(void*)
{
    s_BuildListeners = ORVEX_NEW(ListenerList, kMemSerialization)(kMemSerialization);
}

void DestroyBuildListeners(void*)
{
    ORVEX_DELETE(s_BuildListeners, kMemSerialization);
    s_BuildListeners = nullptr;
}

// Ties the list's lifetime to the runtime's start and cleanup, so listeners have to be added after
// RuntimeInitialize has run.
RuntimeInitializeAndCleanup s_BuildListenersRegistration(&CreateBuildListeners, &DestroyBuildListeners);
} // namespace script_field_build_detail

// Collects the classes that the rules compare against. A class that is not available stays null,
// and the rule that depends on it then does not apply.
void GetScriptFieldClasses(ScriptFieldClasses& classes)
{
    const CoreModuleClassList& core = GetCoreModuleClassList();
    classes.serializationCallbackReceiver = core.iSerializationCallbackReceiver;
    if (classes.serializationCallbackReceiver != nullptr)
    {
        // The methods are looked up just when the interface exists. AddCallbackCommand tests the
        // interface before it uses them.
        classes.onBeforeSerialize = FindMethodInClass(classes.serializationCallbackReceiver, "OnBeforeSerialize", 0);
        classes.onAfterDeserialize = FindMethodInClass(classes.serializationCallbackReceiver, "OnAfterDeserialize", 0);
    }
    classes.monoBehaviour = core.monoBehaviour;
    classes.scriptableObject = core.scriptableObject;
    classes.engineObject = core.object;
    classes.serializeField = core.serializeField;
    classes.serializePrivateVariables = core.serializePrivateVariables;
    // Commands may be built without a scripting manager; the delegate class is then found by name
    // in the core library.
    const MonoManager* manager = PeekMonoManager();
    classes.multicastDelegate = manager != nullptr ? manager->GetCommonClasses().systemMulticastDelegate : nullptr;
    if (classes.multicastDelegate == nullptr)
        classes.multicastDelegate =
            ScriptingClassFromName(ScriptingGetCoreLibraryImage(), "System", "MulticastDelegate");
    classes.vector2 = core.vector2;
    classes.vector3 = core.vector3;
    classes.vector4 = core.vector4;
    classes.rect = core.rect;
    classes.quaternion = core.quaternion;
    classes.matrix4x4 = core.matrix4x4;
    classes.bounds = core.bounds;
    classes.color = core.color;
    classes.color32 = core.color32;
    classes.layerMask = core.layerMask;
    classes.animationCurve = core.animationCurve;
    classes.gradient = core.gradient;
    classes.rectOffset = core.rectOffset;
    IIMGUI* imgui = GetIIMGUI();
    // The class comes from the GUI module. Without that module no field gets the GUIStyle kind.
    classes.guiStyle = imgui != nullptr ? imgui->GetGUIStyleClass() : nullptr;
}

bool IsGenericList(ScriptingClassPtr klass)
{
    // The name with its one type parameter is not enough, since a script may declare its own
    // List<T>. The image check accepts the core library's class alone.
    return std::strcmp(ScriptingClassGetName(klass), "List`1") == 0 &&
           ScriptingClassGetImage(klass) == ScriptingGetCoreLibraryImage();
}

bool IsArrayOrGenericList(ScriptingClassPtr klass)
{
    return ScriptingTypeGetTypeCode(ScriptingClassGetType(klass)) == script_field_build_detail::kTypeCodeArray ||
           IsGenericList(klass);
}

ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass)
{
    if (!IsGenericList(klass))
        return nullptr;
    std::vector<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(klass, fields);
    // Taken by position, not by name: the backing array is expected as the second field in the
    // core library's List. The size field right behind it is what ScriptArrayAccessor reads, so
    // both places depend on the same layout.
    return fields.size() >= 2 ? fields[1] : nullptr;
}

bool IsSerializableNestedClass(ScriptingClassPtr klass)
{
    using namespace script_field_build_detail;
    const UInt32 flags = ScriptingClassGetFlags(klass);
    // The serializable bit must be set and both others clear: 0x2000 passes, 0x2080 is an abstract
    // class and fails. An abstract class or interface could not be constructed for a null field.
    if (!(flags & kClassSerializableFlag) || (flags & (kClassAbstractFlag | kClassInterfaceFlag)))
        return false;
    const int typeCode = ScriptingTypeGetTypeCode(ScriptingClassGetType(klass));
    if (typeCode == kTypeCodeGenericParameter || typeCode == kTypeCodeMethodGenericParameter)
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    // Core library types are refused even when they are marked serializable, as System.DateTime
    // is, so their private layout does not end up in the data.
    return image != ScriptingGetCoreLibraryImage() && IsLoadedScriptAssembly(image);
}

// Maps a type to the kind that selects its converters, for a field as well as for an array's
// elements. Flags are added to metaFlags and none are removed. The field name and declaring class
// serve just the message about enums.
ScriptFieldKind SelectScriptFieldKind(ScriptingClassPtr klass, int typeCode, const ScriptFieldClasses& classes,
                                      UInt32& metaFlags, const char* fieldName, ScriptingClassPtr declaringClass)
{
    using namespace script_field_build_detail;
    // Primitive types and strings are settled by their code alone. Enums and engine structs carry
    // the value type code and go on to the checks below.
    switch (typeCode)
    {
        case kTypeCodeBoolean: metaFlags |= kBoolMetaFlag; return kScriptFieldBool;
        case kTypeCodeU1: return kScriptFieldUInt8;
        case kTypeCodeChar: metaFlags |= kCharMetaFlag; return kScriptFieldChar;
        case kTypeCodeU2: return kScriptFieldUInt16;
        case kTypeCodeI1: return kScriptFieldSInt8;
        case kTypeCodeI2: return kScriptFieldSInt16;
        case kTypeCodeI4: return kScriptFieldSInt32;
        case kTypeCodeU4: return kScriptFieldUInt32;
        case kTypeCodeI8: return kScriptFieldSInt64;
        case kTypeCodeU8: return kScriptFieldUInt64;
        case kTypeCodeR4: return kScriptFieldFloat;
        case kTypeCodeR8: return kScriptFieldDouble;
        case kTypeCodeString: return kScriptFieldString;
        default: break;
    }
    if (klass == nullptr)
        return kScriptFieldNoKind;
    // The engine's value types, by identity.
    const std::pair<ScriptingClassPtr, ScriptFieldKind> valueTypes[] = {
        {classes.vector3, kScriptFieldVector3},       {classes.vector2, kScriptFieldVector2},
        {classes.vector4, kScriptFieldVector4},       {classes.rect, kScriptFieldRect},
        {classes.quaternion, kScriptFieldQuaternion}, {classes.matrix4x4, kScriptFieldMatrix4x4},
        {classes.bounds, kScriptFieldBounds},         {classes.color, kScriptFieldColor},
        {classes.color32, kScriptFieldColor32},       {classes.layerMask, kScriptFieldLayerMask},
    };
    for (const auto& [valueClass, kind] : valueTypes)
    {
        if (valueClass != nullptr && klass == valueClass)
            return kind;
    }
    // An enum is stored as its base type, so only int and byte enums have a kind. An enum based on
    // short, for example, is reported and gets none, although a plain short field is supported.
    if (ScriptingClassIsEnum(klass))
    {
        const int baseTypeCode = ScriptingTypeGetTypeCode(ScriptingClassGetEnumBaseType(klass));
        if (baseTypeCode == kTypeCodeI4)
            return kScriptFieldSInt32;
        if (baseTypeCode == kTypeCodeU1)
            return kScriptFieldUInt8;
        const char* namespaceName = ScriptingClassGetNamespace(klass);
        const std::string enumName = namespaceName[0] != 0
                                         ? std::string(namespaceName) + "." + ScriptingClassGetName(klass)
                                         : std::string(ScriptingClassGetName(klass));
        ErrorString(FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'", enumName.c_str(),
                                 fieldName, declaringClass != nullptr ? ScriptingClassGetName(declaringClass) : ""));
        return kScriptFieldNoKind;
    }
    if (classes.animationCurve != nullptr && klass == classes.animationCurve)
        return kScriptFieldAnimationCurve;
    if (classes.gradient != nullptr && klass == classes.gradient)
        return kScriptFieldGradient;
    if (classes.rectOffset != nullptr && klass == classes.rectOffset)
        return kScriptFieldRectOffset;
    if (classes.guiStyle != nullptr && klass == classes.guiStyle)
        return kScriptFieldGUIStyle;
    // Comes after the value-like engine classes. A field of such a class stores a reference to the
    // object, not its contents, and therefore never nests.
    if (typeCode == kTypeCodeClass && classes.engineObject != nullptr &&
        ScriptingClassIsSubclassOf(klass, classes.engineObject))
        return kScriptFieldReference;
    return kScriptFieldNoKind;
}

// Appends the commands of one class to the list. For a class Derived with the base Base the order
// is: callback before, fields of Base, fields of Derived, callback after. The base step is a
// recursive call that leaves out the callbacks, so they run once per object and enclose the
// inherited fields too.
void BuildScriptFieldCommands(const ScriptFieldCommandBuilder& builder, ScriptFieldCommandList& list,
                              bool isBaseClassStep)
{
    using namespace script_field_build_detail;
    const ScriptFieldClasses& classes = *builder.classes;
    if (!isBaseClassStep)
        AddCallbackCommand(builder, list, true);

    // Base classes first; the engine's own script base classes add nothing.
    ScriptingClassPtr parent = ScriptingClassGetParent(builder.currentClass);
    // The walk ends at these classes, so nothing above them is visited either. Their native state
    // is not part of the script fields.
    if (parent != nullptr && parent != classes.monoBehaviour && parent != classes.scriptableObject &&
        parent != classes.engineObject)
    {
        // Just the current class changes. Depth and list stay the same, since inherited fields
        // belong to the same object and are no nesting level.
        ScriptFieldCommandBuilder baseBuilder = builder;
        baseBuilder.currentClass = parent;
        BuildScriptFieldCommands(baseBuilder, list, true);
    }

    std::vector<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(builder.currentClass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        ScriptingTypePtr type = ScriptingFieldGetType(field);
        if (type == nullptr)
            continue;
        ScriptFieldInfo info;
        info.field = field;
        info.name = ScriptingFieldGetName(field);
        info.klass = ScriptingClassFromType(type);
        info.typeCode = ScriptingTypeGetTypeCode(type);
        info.attributes = ScriptingFieldGetAttributes(field);
        // Set before the filter runs, so the struct has no undefined member when it is passed on.
        info.metaFlags = 0;
        info.depth = builder.depth;
        info.offset = ScriptingFieldGetOffset(field);
        if (ShouldSerializeField(list, builder.currentClass, info, classes))
            AddScriptFieldCommands(builder, info, list);
    }

    if (!isBaseClassStep)
        AddCallbackCommand(builder, list, false);
}

// Builds the lists a script needs for its usual transfers in one go. The depth flag goes in and
// out: a caller that passes true gets no further message from the script's own list.
ScriptFieldCommandSet* BuildScriptFieldCommandSet(ScriptingClassPtr scriptClass, bool& depthFlag)
{
    using namespace script_field_build_detail;
    // Byte-swapped reading is not among the keys. If the set has no list for a key,
    // TransferScriptFields builds a temporary one for that transfer. Remapping is the one entry
    // restricted to references.
    static const ScriptFieldCommandKey kCachedKeys[] = {{kScriptFieldsBinaryRead, 0},
                                                        {kScriptFieldsBinaryWrite, 0},
                                                        {kScriptFieldsTypeTree, 0},
                                                        {kScriptFieldsRemapReferences, 1},
                                                        {kScriptFieldsConvertingRead, 0}};
    ScriptFieldClasses classes;
    GetScriptFieldClasses(classes);
    ScriptFieldCommandSet* set = NewScriptFieldCommandSet();
    for (const ScriptFieldCommandKey& key : kCachedKeys)
    {
        ScriptFieldCommandList list;
        // Carried from key to key, because the same class reaches the depth limit in each build
        // and would otherwise report it up to five times.
        list.depthLimitReported = depthFlag;
        BuildScriptFieldCommands(ScriptFieldCommandBuilder{scriptClass, scriptClass, &classes, 0, key}, list, false);
        set->Add(key, list);
        depthFlag |= list.depthLimitReported;
    }
    // Listeners run before the set is published, so they see it while no other thread can.
    if (s_BuildListeners != nullptr)
    {
        for (ScriptFieldBuildListener listener : *s_BuildListeners)
            listener(scriptClass, *set, depthFlag);
    }
    return set;
}

const ScriptFieldCommandList* GetScriptFieldCommandList(MonoScriptCache* cache, ScriptFieldCommandKey key,
                                                        bool& depthFlag)
{
    if (cache == nullptr)
        return nullptr;
    // Acquire ordering makes the contents of a set built by another thread visible before Find
    // reads them. Two threads may both see null and both build; the set that the publishing call
    // returns is the one to use from then on.
    ScriptFieldCommandSet* set = cache->fieldCommands.load(std::memory_order_acquire);
    if (set == nullptr)
        set = PublishScriptFieldCommandSet(cache->fieldCommands, BuildScriptFieldCommandSet(cache->klass, depthFlag));
    return set->Find(key);
}

void TransferScriptFields(ScriptFieldBackendKind kind, void* transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr scriptClass, MonoScriptCache* cache)
{
    // The flag has to match the entry in kCachedKeys. A different value would miss the cached list
    // and build a new one for each transfer.
    const ScriptFieldCommandKey key{UInt8(kind), UInt8(kind == kScriptFieldsRemapReferences ? 1 : 0)};
    bool depthFlag = false;
    const ScriptFieldCommandList* list = GetScriptFieldCommandList(cache, key, depthFlag);
    // Declared outside the branch because list may point to it until the commands have run.
    ScriptFieldCommandList temporary;
    if (list == nullptr)
    {
        ScriptFieldClasses classes;
        GetScriptFieldClasses(classes);
        BuildScriptFieldCommands(ScriptFieldCommandBuilder{scriptClass, scriptClass, &classes, 0, key}, temporary,
                                 false);
        list = &temporary;
    }
    ScriptFieldContext context(instance, scriptClass, transfer);
    RunScriptFieldCommands(*list, context);
}

void AddScriptFieldBuildListener(ScriptFieldBuildListener listener)
{
    // Before start-up or after cleanup the call has no effect. Adding the same listener twice
    // makes it run twice for each set.
    if (script_field_build_detail::s_BuildListeners != nullptr)
        script_field_build_detail::s_BuildListeners->push_back(listener);
}

void RemoveScriptFieldBuildListener(ScriptFieldBuildListener listener)
{
    auto* listeners = script_field_build_detail::s_BuildListeners;
    // Removes each entry equal to the listener, so one call also undoes a repeated registration.
    // An unknown listener changes nothing.
    if (listeners != nullptr)
        listeners->erase(std::remove(listeners->begin(), listeners->end(), listener), listeners->end());
}
