/*
 * Supplies the base node of the JSON tree and registers the node classes with the script runtime.
 * The base gives harmless defaults for container operations, which arrays and objects override.
 * The typed accessors are built on the node's text: a getter parses it, and a setter writes it and
 * then records the type in m_Tag. Saving runs Serialize into a memory buffer and then stores that
 * as bytes, a file or Base64; loading gathers all the bytes before it decodes them. The compressed
 * variants raise an exception.
 */
#include "Scripts/Map/Support/JsonNode.h"
#include "Scripts/Map/Support/JsonNodeDetail.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Map/MapImage.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KESTRO_CLASS(OrvexSlippyMap::JsonNode, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "JsonNode")
{
    using OrvexSlippyMap::JsonNode;
    c.Flags(Kestro::kClassAbstract);
    c.Field("m_Tag", &JsonNode::m_Tag, Kestro::kFieldPrivate);
    // Shared flags for methods that derived node classes can override.
    const std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual | Kestro::kMethodHideBySig;
    // Several methods are overloaded, so the casts choose which one goes under each registered
    // name.
    c.Method<static_cast<Kestro::String* (JsonNode::*)()>(&JsonNode::ToString)>("ToString", kVirtual);
    c.Method<static_cast<void (JsonNode::*)(Kestro::String*, JsonNode*)>(&JsonNode::Add)>("Add", kVirtual);
    c.Method<static_cast<void (JsonNode::*)(JsonNode*)>(&JsonNode::Add)>("Add", kVirtual);
    c.Method<static_cast<JsonNode* (JsonNode::*)(std::int32_t)>(&JsonNode::GetAt)>("get_Item", kVirtual);
    c.Method<static_cast<void (JsonNode::*)(std::int32_t, JsonNode*)>(&JsonNode::SetAt)>("set_Item", kVirtual);
    c.Method<static_cast<JsonNode* (JsonNode::*)(Kestro::String*)>(&JsonNode::Get)>("get_Item", kVirtual);
    c.Method<static_cast<void (JsonNode::*)(Kestro::String*, JsonNode*)>(&JsonNode::Set)>("set_Item", kVirtual);
    c.Method<&JsonNode::get_Value>("get_Value", kVirtual);
    c.Method<&JsonNode::set_Value>("set_Value", kVirtual);
    c.Method<&JsonNode::get_Count>("get_Count", kVirtual);
    c.Method<static_cast<JsonNode* (JsonNode::*)(Kestro::String*)>(&JsonNode::Remove)>("Remove", kVirtual);
    // RemoveAt is registered as Remove too; the three registrations differ by their argument: a
    // key, an index or a node.
    c.Method<&JsonNode::RemoveAt>("Remove", kVirtual);
    c.Method<static_cast<JsonNode* (JsonNode::*)(JsonNode*)>(&JsonNode::Remove)>("Remove", kVirtual);
    c.Method<&JsonNode::get_Children>("get_Children", kVirtual);
    // Registered as a second ToString, told apart from the first by its prefix argument.
    c.Method<&JsonNode::ToIndentedString>("ToString", kVirtual);
    c.Method<&JsonNode::ToJson>("ToJSON", kVirtual);
    c.Method<&JsonNode::get_AsInt>("get_AsInt", kVirtual);
    c.Method<&JsonNode::set_AsInt>("set_AsInt", kVirtual);
    c.Method<&JsonNode::get_AsFloat>("get_AsFloat", kVirtual);
    c.Method<&JsonNode::set_AsFloat>("set_AsFloat", kVirtual);
    c.Method<&JsonNode::get_AsDouble>("get_AsDouble", kVirtual);
    c.Method<&JsonNode::set_AsDouble>("set_AsDouble", kVirtual);
    c.Method<&JsonNode::get_AsBool>("get_AsBool", kVirtual);
    c.Method<&JsonNode::set_AsBool>("set_AsBool", kVirtual);
    c.Method<&JsonNode::get_AsArray>("get_AsArray", kVirtual);
    c.Method<&JsonNode::get_AsObject>("get_AsObject", kVirtual);
    c.Method<&JsonNode::get_DeepChildren>("get_DeepChildren");
    c.Method<&JsonNode::Parse>("Parse");
    c.Method<&JsonNode::Escape>("Escape");
    c.Method<&JsonNode::SaveToBytes>("SaveToBytes");
    c.Method<&JsonNode::SaveToFile>("SaveToFile");
    c.Method<&JsonNode::SaveToBase64>("SaveToBase64");
    c.Method<&JsonNode::LoadFromBytes>("LoadFromBytes");
    c.Method<&JsonNode::LoadFromFile>("LoadFromFile");
    c.Method<&JsonNode::LoadFromBase64>("LoadFromBase64");
    c.Method<&JsonNode::SaveToCompressedBytes>("SaveToCompressedBytes");
    c.Method<&JsonNode::SaveToCompressedFile>("SaveToCompressedFile");
    c.Method<&JsonNode::SaveToCompressedBase64>("SaveToCompressedBase64");
    c.Method<&JsonNode::LoadFromCompressedBytes>("LoadFromCompressedBytes");
    c.Method<&JsonNode::LoadFromCompressedFile>("LoadFromCompressedFile");
    c.Method<&JsonNode::LoadFromCompressedBase64>("LoadFromCompressedBase64");
    // Both conversions share the operator name: one turns text into a node, the other a node into
    // text.
    c.Method<&JsonNode::FromText>("op_Implicit");
    c.Method<&JsonNode::ToText>("op_Implicit");
}

KESTRO_CLASS(OrvexSlippyMap::JsonArray, OrvexSlippyMap::JsonNode, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "JsonArray")
{
    c.Field("m_List", &OrvexSlippyMap::JsonArray::m_List, Kestro::kFieldPrivate);
    c.Constructor<&OrvexSlippyMap::JsonArray::Ctor>();
}

KESTRO_CLASS(OrvexSlippyMap::JsonObject, OrvexSlippyMap::JsonNode, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "JsonObject")
{
    c.Field("m_Keys", &OrvexSlippyMap::JsonObject::m_Keys, Kestro::kFieldPrivate);
    c.Field("m_Values", &OrvexSlippyMap::JsonObject::m_Values, Kestro::kFieldPrivate);
    c.Field("m_Index", &OrvexSlippyMap::JsonObject::m_Index, Kestro::kFieldPrivate);
    c.Constructor<&OrvexSlippyMap::JsonObject::Ctor>();
}

KESTRO_CLASS(OrvexSlippyMap::JsonValue, OrvexSlippyMap::JsonNode, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "JsonValue")
{
    c.Field("m_Data", &OrvexSlippyMap::JsonValue::m_Data, Kestro::kFieldPrivate);
}

KESTRO_CLASS(OrvexSlippyMap::JsonLazyCreator, OrvexSlippyMap::JsonNode, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "JsonLazyCreator")
{
    c.Field("m_Node", &OrvexSlippyMap::JsonLazyCreator::m_Node, Kestro::kFieldPrivate);
    c.Field("m_Key", &OrvexSlippyMap::JsonLazyCreator::m_Key, Kestro::kFieldPrivate);
}

namespace OrvexSlippyMap
{
// ---- JsonNode: the base behaviour ----

Kestro::String* JsonNode::ToString()
{
    // AppendCompact is virtual, so the node's real class decides the text. Depth starts at zero
    // here and grows with each nested container.
    std::u16string out;
    AppendCompact(out, 0);
    return JsonNewString(out);
}

// The container defaults below do nothing or return an empty result, so code may call them on any
// node without checking its kind first.
void JsonNode::Add(Kestro::String*, JsonNode*) {}
JsonNode* JsonNode::GetAt(std::int32_t)
{
    return nullptr;
}
void JsonNode::SetAt(std::int32_t, JsonNode*) {}
JsonNode* JsonNode::Get(Kestro::String*)
{
    return nullptr;
}
void JsonNode::Set(Kestro::String*, JsonNode*) {}
Kestro::String* JsonNode::get_Value()
{
    return JsonNewString(u"");
}
void JsonNode::set_Value(Kestro::String*) {}
std::int32_t JsonNode::get_Count()
{
    return 0;
}
void JsonNode::Add(JsonNode* item)
{
    // The keyed Add is virtual, so a class that overrides just that one also receives items added
    // without a key.
    Add(JsonNewString(u""), item);
}
JsonNode* JsonNode::Remove(Kestro::String*)
{
    return nullptr;
}
JsonNode* JsonNode::RemoveAt(std::int32_t)
{
    return nullptr;
}
JsonNode* JsonNode::Remove(JsonNode* node)
{
    // Returns the argument although nothing was removed, so the result does not tell whether the
    // node was a child.
    return node;
}
Kestro::ListRef<JsonNode*> JsonNode::get_Children()
{
    return Kestro::ListRef<JsonNode*>::New();
}

Kestro::String* JsonNode::ToIndentedString(Kestro::String* prefix)
{
    std::u16string out;
    AppendIndented(out, JsonView(prefix), 0);
    return JsonNewString(out);
}

Kestro::String* JsonNode::ToJson(std::int32_t level)
{
    std::u16string out;
    AppendJson(out, level, 0);
    return JsonNewString(out);
}

// Parses the text on every call. Text that is not an integer gives 0, so a caller cannot tell it
// from a real zero.
std::int32_t JsonNode::get_AsInt()
{
    std::int32_t value = 0;
    return JsonParseInt(JsonView(get_Value()), value) ? value : 0;
}
void JsonNode::set_AsInt(std::int32_t value)
{
    set_Value(JsonNewString(JsonNumberText(value)));
    // Set after the text, so this tag is the one that remains whatever an overriding set_Value
    // does to it. The other typed setters keep the same order.
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::IntValue);
}
float JsonNode::get_AsFloat()
{
    float value = 0;
    return JsonParseFloating(JsonView(get_Value()), value) ? value : 0.0f;
}
void JsonNode::set_AsFloat(float value)
{
    set_Value(JsonNewString(JsonNumberText(value)));
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::FloatValue);
}
double JsonNode::get_AsDouble()
{
    double value = 0;
    return JsonParseFloating(JsonView(get_Value()), value) ? value : 0.0;
}
void JsonNode::set_AsDouble(double value)
{
    set_Value(JsonNewString(JsonNumberText(value)));
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::DoubleValue);
}
bool JsonNode::get_AsBool()
{
    const std::u16string_view text = JsonView(get_Value());
    bool value = false;
    // Text that does not parse as a boolean counts as true unless it is empty.
    return JsonParseBool(text, value) ? value : !text.empty();
}
void JsonNode::set_AsBool(bool value)
{
    set_Value(JsonNewString(value ? kJsonTrue : kJsonFalse));
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::BoolValue);
}
JsonArray* JsonNode::get_AsArray()
{
    // Gives null when the node is not an array, so the result must be checked before use.
    return dynamic_cast<JsonArray*>(this);
}
JsonObject* JsonNode::get_AsObject()
{
    return dynamic_cast<JsonObject*>(this);
}

namespace
{
// Adds a child before its own descendants: for [1,[2,3]] the order is 1, the inner array, 2, 3.
// The list handle is passed by value, yet all levels add to the same list.
void JsonCollectDeep(JsonNode* node, Kestro::ListRef<JsonNode*> out, int depth)
{
    JsonCheckDepth(depth);
    for (JsonNode* child : node->get_Children())
    {
        out.Add(child);
        // Null children are listed but have nothing below them to visit.
        if (child != nullptr)
            JsonCollectDeep(child, out, depth + 1);
    }
}
} // namespace

Kestro::ListRef<JsonNode*> JsonNode::get_DeepChildren()
{
    Kestro::ListRef<JsonNode*> out = Kestro::ListRef<JsonNode*>::New();
    JsonCollectDeep(this, out, 0);
    return out;
}

std::string JsonNode::ValueUTF8()
{
    Kestro::String* value = get_Value();
    return value != nullptr ? value->ToUTF8() : std::string();
}

// Treats the placeholder that a failed lookup returns like a null pointer. Use this instead of
// comparing with nullptr, which misses placeholders.
bool JsonNode::IsNull(JsonNode* node)
{
    return node == nullptr || dynamic_cast<JsonLazyCreator*>(node) != nullptr;
}

Kestro::String* JsonNode::ToText(JsonNode* node)
{
    // Looking up a missing key and converting the result therefore gives null text.
    return IsNull(node) ? nullptr : node->get_Value();
}

JsonNode* JsonNode::FromText(Kestro::String* text)
{
    return JsonValue::FromText(text);
}

JsonNode* JsonNode::Parse(Kestro::String* text)
{
    // A copy: the parser allocates nodes while it reads.
    const std::u16string copy(JsonView(text));
    return JsonParseText(copy);
}

JsonNode* JsonNode::ParseUTF8(std::string_view text)
{
    std::u16string decoded;
    // Bad encoding is rejected before parsing, so the parser sees nothing but decoded UTF-16. The
    // decoded text is a local and needs no further copy.
    if (!JsonDecodeUTF8(text, decoded))
        Kestro::Raise<Kestro::FormatException>("JSON text is not valid UTF-8.");
    return JsonParseText(decoded);
}

Kestro::String* JsonNode::Escape(Kestro::String* text)
{
    std::u16string out;
    JsonAppendEscaped(out, JsonView(text));
    return JsonNewString(out);
}

void JsonNode::AppendCompact(std::u16string& out, int)
{
    out += u"JsonNode";
}
void JsonNode::AppendIndented(std::u16string& out, std::u16string_view, int)
{
    out += u"JsonNode";
}
void JsonNode::AppendJson(std::u16string&, int, int) {}
void JsonNode::Serialize(JsonBinaryWriter&, int) {}

Kestro::ArrayRef<std::uint8_t> JsonNode::SaveToBytes()
{
    // The size is unknown until the tree has been written, so the bytes are gathered in the writer
    // first and then copied to an array of the exact length.
    JsonBinaryWriter writer;
    Serialize(writer, 0);
    Kestro::ArrayRef<std::uint8_t> bytes =
        Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(writer.m_Bytes.size()));
    for (std::size_t i = 0; i < writer.m_Bytes.size(); ++i)
        bytes.SetAt(static_cast<std::int32_t>(i), static_cast<std::uint8_t>(writer.m_Bytes[i]));
    return bytes;
}

void JsonNode::SaveToFile(Kestro::String* path)
{
    const std::string file = JsonPathText(path);
    JsonBinaryWriter writer;
    // Done before the file is opened: if the tree cannot be serialized, for instance because of a
    // null element, the old file stays untouched.
    Serialize(writer, 0);
    // Must come before the open, because O_CREAT creates the file but not its parent directories.
    JsonCreateDirectories(file);
    // Truncated: a shorter tree must not leave the old tree's tail behind.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        Kestro::Raise<Kestro::IOException>("Could not open \"" + file + "\" for writing.");
    std::size_t written = 0;
    // One write may accept just a part of the data, so the loop continues from the bytes already
    // written.
    while (written < writer.m_Bytes.size())
    {
        const ssize_t result = ::write(descriptor, writer.m_Bytes.data() + written, writer.m_Bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        // A result of zero counts as failure too; otherwise the loop could run forever without
        // progress.
        if (result <= 0)
        {
            ::close(descriptor);
            Kestro::Raise<Kestro::IOException>("Could not write \"" + file + "\".");
        }
        written += static_cast<std::size_t>(result);
    }
    // Some file systems report a failed write only on close, so its result decides whether the
    // save succeeded.
    if (::close(descriptor) != 0)
        Kestro::Raise<Kestro::IOException>("Could not write \"" + file + "\".");
}

Kestro::String* JsonNode::SaveToBase64()
{
    JsonBinaryWriter writer;
    Serialize(writer, 0);
    return Kestro::String::New(JsonBase64Encode(writer.m_Bytes));
}

JsonNode* JsonNode::LoadFromBytes(Kestro::ArrayRef<std::uint8_t> bytes)
{
    if (!bytes)
        Kestro::Raise<Kestro::ArgumentNullException>("bytes");
    // The reader works on this local copy, which has to live until JsonDeserialize returns.
    std::string copy(static_cast<std::size_t>(bytes.Length()), '\0');
    for (std::int32_t i = 0; i < bytes.Length(); ++i)
        copy[static_cast<std::size_t>(i)] = static_cast<char>(bytes.GetAt(i));
    JsonBinaryReader reader(copy);
    return JsonDeserialize(reader, 0);
}

JsonNode* JsonNode::LoadFromFile(Kestro::String* path)
{
    const std::string file = JsonPathText(path);
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        // A missing file gets its own exception type; any other reason, such as missing
        // permission, is a general IOException.
        if (errno == ENOENT)
            Kestro::Raise<Kestro::FileNotFoundException>("Could not find the file \"" + file + "\".");
        Kestro::Raise<Kestro::IOException>("Could not open \"" + file + "\" for reading.");
    }
    std::string bytes;
    char buffer[16384];
    for (;;)
    {
        const ssize_t result = ::read(descriptor, buffer, sizeof(buffer));
        if (result < 0 && errno == EINTR)
            continue;
        // No guard object owns the descriptor here, so it must be closed by hand before raising.
        // Any new exit from this loop needs the same.
        if (result < 0)
        {
            ::close(descriptor);
            Kestro::Raise<Kestro::IOException>("Could not read \"" + file + "\".");
        }
        if (result == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(result));
    }
    ::close(descriptor);
    // The file is closed by now, so a decoding error cannot leave the descriptor open.
    JsonBinaryReader reader(bytes);
    return JsonDeserialize(reader, 0);
}

JsonNode* JsonNode::LoadFromBase64(Kestro::String* text)
{
    if (text == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("text");
    std::string bytes;
    // Invalid Base64 is reported as a format error before any node is decoded.
    if (!JsonBase64Decode(text->GetView(), bytes))
        Kestro::Raise<Kestro::FormatException>("The text is not valid Base64.");
    JsonBinaryReader reader(bytes);
    return JsonDeserialize(reader, 0);
}

Kestro::ArrayRef<std::uint8_t> JsonNode::SaveToCompressedBytes()
{
    // This and the other compressed variants end in a call that does not return, which is why no
    // value follows. They stay registered, so scripts that call them get an exception and not a
    // missing method.
    JsonRaiseCompressed();
}
void JsonNode::SaveToCompressedFile(Kestro::String*)
{
    JsonRaiseCompressed();
}
Kestro::String* JsonNode::SaveToCompressedBase64()
{
    JsonRaiseCompressed();
}
JsonNode* JsonNode::LoadFromCompressedBytes(Kestro::ArrayRef<std::uint8_t>)
{
    JsonRaiseCompressed();
}
JsonNode* JsonNode::LoadFromCompressedFile(Kestro::String*)
{
    JsonRaiseCompressed();
}
JsonNode* JsonNode::LoadFromCompressedBase64(Kestro::String*)
{
    JsonRaiseCompressed();
}

} // namespace OrvexSlippyMap
