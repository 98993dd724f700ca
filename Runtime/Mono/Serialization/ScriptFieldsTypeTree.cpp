// The type-tree converters: the nodes that describe each serialized field, in the layout the writer
// produces. Fixed-size values and the members of math structs are given their address in the
// described object, so they carry byte offsets; strings, arrays, references, wrapped engine values
// and nested objects are described through temporaries and carry none. No callback runs.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Serialization/ScriptFieldBackendTable.h"
#include "Runtime/Mono/Serialization/ScriptFieldKinds.h"
#include "Runtime/Objects/Serialize/TypeTreeBuilder.h"

namespace script_fields_type_tree
{
template<ScriptFieldKind K>
void DescribeOne(TypeTreeBuilder& builder, void* address, ScriptingClassPtr klass, const char* name, UInt32 metaFlags)
{
    typedef ScriptFieldKindTraits<K> Traits;
    if constexpr (Traits::kStorage == kScriptFieldInPlace)
    {
        typedef typename Traits::Native Native;
        if (address != nullptr)
            builder.Transfer(*static_cast<Native*>(address), name, metaFlags);
        else
        {
            Native value{};
            builder.Transfer(value, name, metaFlags);
        }
    }
    else if constexpr (Traits::kStorage == kScriptFieldObject)
    {
        // The class name is never cut: a stored tree is compared with it by text.
        const std::string typeName = ScriptReferenceTypeName(klass);
        builder.BeginNode(name, typeName.c_str(), nullptr, metaFlags);
        SInt32 instanceID = 0;
        TransferPPtrInstanceID(instanceID, builder);
        builder.EndNode();
    }
    else
    {
        // std::string for strings, the engine value for wrappers.
        typename Traits::Native value{};
        builder.Transfer(value, name, metaFlags);
    }
}

template<ScriptFieldKind K>
struct Converters
{
    static void Value(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        TypeTreeBuilder& builder = context.Transfer<TypeTreeBuilder>();
        DescribeOne<K>(builder, context.FieldAddress(command), command.klass, command.name, command.metaFlags);
        if constexpr (ScriptFieldKindTraits<K>::kAlignsAfter)
            builder.Align();
    }

    // The one "data" node of an array, described like a single field of the element kind.
    static void Elements(const ScriptFieldCommand& command, ScriptFieldContext& context)
    {
        DescribeOne<K>(context.Transfer<TypeTreeBuilder>(), nullptr, command.elementClass, "data", 0);
    }
};

void DescribeArray(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    TypeTreeBuilder& builder = context.Transfer<TypeTreeBuilder>();
    builder.BeginNode(command.name, "vector", nullptr, command.metaFlags);
    builder.BeginArray("Array", "Array", nullptr, 0);
    command.elementConverter(command, context);
    builder.EndArray();
    // Arrays of single bytes pad after their elements and after the field; arrays of other 1- and
    // 2-byte values after the field only.
    const bool unsignedBytes = command.kind == kScriptFieldBool || command.kind == kScriptFieldUInt8;
    if (unsignedBytes)
        builder.Align();
    builder.EndNode();
    if (unsignedBytes || command.kind == kScriptFieldSInt8 || command.kind == kScriptFieldSInt16 ||
        command.kind == kScriptFieldUInt16 || command.kind == kScriptFieldChar)
        builder.Align();
}

void DescribeNestedClass(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    // A live instance's null nested field receives a constructed object, as reading would give it.
    ScriptFieldContext nested = GetOrCreateNestedObject(command, context, true);
    TypeTreeBuilder& builder = context.Transfer<TypeTreeBuilder>();
    builder.BeginNode(command.name, ScriptingClassGetName(command.klass), nullptr, command.metaFlags);
    RunNestedCommands(command, context, nested);
    builder.EndNode();
}

void DescribeNestedArray(const ScriptFieldCommand& command, ScriptFieldContext& context)
{
    TypeTreeBuilder& builder = context.Transfer<TypeTreeBuilder>();
    builder.BeginNode(command.name, ScriptingClassGetName(command.elementClass), nullptr, command.metaFlags);
    builder.BeginArray("Array", "Array", nullptr, 0);
    builder.BeginNode("data", "Generic Mono", nullptr, 0);
    // The element class's nodes, once, from a temporary element.
    ScriptingObjectPtr temporary = nullptr;
    ScriptFieldContext element = TemporaryElementContext(command, context, temporary);
    RunNestedCommands(command, context, element);
    builder.EndNode();
    builder.EndArray();
    builder.EndNode();
}

void DescribeCallback(const ScriptFieldCommand&, ScriptFieldContext&) {}
} // namespace script_fields_type_tree

extern const ScriptFieldBackend kScriptFieldsTypeTreeBackend =
    MakeScriptFieldBackend<script_fields_type_tree::Converters>(
        &script_fields_type_tree::DescribeArray, &script_fields_type_tree::DescribeNestedClass,
        &script_fields_type_tree::DescribeNestedArray, &script_fields_type_tree::DescribeCallback);
