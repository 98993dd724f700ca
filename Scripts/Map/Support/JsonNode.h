#pragma once
// The application's own small JSON tree. Nodes are script objects: containers (JsonArray,
// JsonObject), leaves (JsonValue, whose value is always text, converted on each access) and
// JsonLazyCreator, the placeholder that a forgiving indexer returns for a missing member or
// element: it reads as empty and becomes a real array or object once something is written
// through it, so that
//
//   JsonNode* root = JsonNode::Parse(text);             // FormatException on bad text
//   double longitude = root->Get(u"place")->Get(u"lon")->get_AsDouble();   // 0 when missing
//   settings->Get(u"x")->Set(u"y", JsonValue::FromInt(5));                // creates x: {y: 5}
//
// Besides three text forms (compact, indented, JSON with levels) a tree has a compact binary
// form (little-endian, tagged) that goes to bytes, a file or Base64 text and back.
//
// Hostile input is refused with a script exception, never followed: nesting deeper than
// kMaxDepth, unclosed brackets, numbers out of range, truncated escapes, invalid UTF-8 in bytes.
// Numbers are parsed and written independently of any locale.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/List.h"
#include "Platform/Kestro/String.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace OrvexSlippyMap
{
enum class JsonBinaryTag : std::int32_t
{
    Array = 1,
    Class = 2,
    Value = 3,
    IntValue = 4,
    DoubleValue = 5,
    BoolValue = 6,
    FloatValue = 7,
};

struct JsonArray;
struct JsonObject;
class JsonBinaryWriter;
class JsonBinaryReader;

struct JsonNode : Kestro::Object
{
    // Containers nested deeper than this are refused when reading and when writing.
    static constexpr int kMaxDepth = 512;

    std::int32_t m_Tag;

    // Compact text.
    virtual Kestro::String* ToString();
    virtual void Add(Kestro::String* key, JsonNode* item);
    virtual JsonNode* GetAt(std::int32_t index);
    virtual void SetAt(std::int32_t index, JsonNode* value);
    virtual JsonNode* Get(Kestro::String* key);
    virtual void Set(Kestro::String* key, JsonNode* value);
    virtual Kestro::String* get_Value();
    virtual void set_Value(Kestro::String* value);
    virtual std::int32_t get_Count();
    virtual void Add(JsonNode* item);
    virtual JsonNode* Remove(Kestro::String* key);
    virtual JsonNode* RemoveAt(std::int32_t index);
    virtual JsonNode* Remove(JsonNode* node);
    // The direct children (array elements, object member values) in order, as a new list.
    virtual Kestro::ListRef<JsonNode*> get_Children();
    virtual Kestro::String* ToIndentedString(Kestro::String* prefix);
    virtual Kestro::String* ToJson(std::int32_t level);
    virtual std::int32_t get_AsInt();
    virtual void set_AsInt(std::int32_t value);
    virtual float get_AsFloat();
    virtual void set_AsFloat(float value);
    virtual double get_AsDouble();
    virtual void set_AsDouble(double value);
    virtual bool get_AsBool();
    virtual void set_AsBool(bool value);
    virtual JsonArray* get_AsArray();
    virtual JsonObject* get_AsObject();

    // Every descendant, depth first, each node before its own descendants.
    Kestro::ListRef<JsonNode*> get_DeepChildren();

    // UTF-8 and UTF-16 conveniences over the script-facing operations.
    JsonNode* Get(std::u16string_view key) { return Get(Kestro::String::NewUTF16(key)); }
    void Set(std::u16string_view key, JsonNode* value) { Set(Kestro::String::NewUTF16(key), value); }
    std::string ValueUTF8();

    // True for a null reference and for any placeholder: how script code compares a node with null.
    static bool IsNull(JsonNode* node);
    // Null for null or a placeholder, else the node's value text.
    static Kestro::String* ToText(JsonNode* node);
    // A new value holding the text (tag 3).
    static JsonNode* FromText(Kestro::String* text);

    // The root container of the text; null when the text holds none. Raises FormatException.
    static JsonNode* Parse(Kestro::String* text);
    // The same from UTF-8 bytes, which must be valid UTF-8.
    static JsonNode* ParseUTF8(std::string_view text);
    static Kestro::String* Escape(Kestro::String* text);

    // The binary form.
    Kestro::ArrayRef<std::uint8_t> SaveToBytes();
    void SaveToFile(Kestro::String* path);
    Kestro::String* SaveToBase64();
    // One node from the front of the bytes; EndOfStreamException when they end early, FormatException
    // on an unknown tag or invalid text.
    static JsonNode* LoadFromBytes(Kestro::ArrayRef<std::uint8_t> bytes);
    static JsonNode* LoadFromFile(Kestro::String* path);
    static JsonNode* LoadFromBase64(Kestro::String* text);
    // Compression is not available: these raise NotSupportedException.
    Kestro::ArrayRef<std::uint8_t> SaveToCompressedBytes();
    void SaveToCompressedFile(Kestro::String* path);
    Kestro::String* SaveToCompressedBase64();
    static JsonNode* LoadFromCompressedBytes(Kestro::ArrayRef<std::uint8_t> bytes);
    static JsonNode* LoadFromCompressedFile(Kestro::String* path);
    static JsonNode* LoadFromCompressedBase64(Kestro::String* text);

    // The writers behind the text and binary forms; depth counts the enclosing containers.
    virtual void AppendCompact(std::u16string& out, int depth);
    virtual void AppendIndented(std::u16string& out, std::u16string_view prefix, int depth);
    virtual void AppendJson(std::u16string& out, int level, int depth);
    virtual void Serialize(JsonBinaryWriter& writer, int depth);
};

struct JsonArray : JsonNode
{
    Kestro::ListRef<JsonNode*> m_List;

    static JsonArray* New();
    void Ctor();

    void Add(Kestro::String* key, JsonNode* item) override;
    JsonNode* GetAt(std::int32_t index) override;
    void SetAt(std::int32_t index, JsonNode* value) override;
    JsonNode* Get(Kestro::String* key) override;
    void Set(Kestro::String* key, JsonNode* value) override;
    std::int32_t get_Count() override;
    void Add(JsonNode* item) override;
    JsonNode* RemoveAt(std::int32_t index) override;
    JsonNode* Remove(JsonNode* node) override;
    Kestro::ListRef<JsonNode*> get_Children() override;
    void AppendCompact(std::u16string& out, int depth) override;
    void AppendIndented(std::u16string& out, std::u16string_view prefix, int depth) override;
    void AppendJson(std::u16string& out, int level, int depth) override;
    void Serialize(JsonBinaryWriter& writer, int depth) override;

    using JsonNode::Add;
    using JsonNode::Get;
    using JsonNode::Remove;
    using JsonNode::Set;
};

struct JsonObject : JsonNode
{
    // Keys and values side by side, in insertion order.
    Kestro::ListRef<Kestro::String*> m_Keys;
    Kestro::ListRef<JsonNode*> m_Values;
    // An open-addressing index of the keys (position + 1 per slot, 0 for empty), built once the
    // object grows past a few members so that large objects are not searched key by key.
    Kestro::ArrayRef<std::int32_t> m_Index;

    static JsonObject* New();
    void Ctor();

    // The position of the key, -1 when missing.
    std::int32_t IndexOfKey(Kestro::String* key);
    Kestro::String* GetKeyAt(std::int32_t index) { return m_Keys.GetAt(index); }

    void Add(Kestro::String* key, JsonNode* item) override;
    JsonNode* GetAt(std::int32_t index) override;
    void SetAt(std::int32_t index, JsonNode* value) override;
    JsonNode* Get(Kestro::String* key) override;
    void Set(Kestro::String* key, JsonNode* value) override;
    std::int32_t get_Count() override;
    void Add(JsonNode* item) override;
    JsonNode* Remove(Kestro::String* key) override;
    JsonNode* RemoveAt(std::int32_t index) override;
    JsonNode* Remove(JsonNode* node) override;
    Kestro::ListRef<JsonNode*> get_Children() override;
    void AppendCompact(std::u16string& out, int depth) override;
    void AppendIndented(std::u16string& out, std::u16string_view prefix, int depth) override;
    void AppendJson(std::u16string& out, int level, int depth) override;
    void Serialize(JsonBinaryWriter& writer, int depth) override;

    using JsonNode::Add;
    using JsonNode::Get;
    using JsonNode::Remove;
    using JsonNode::Set;

private:
    void AppendMember(Kestro::String* key, JsonNode* item);
    void RebuildIndex();
    void IndexInsert(std::int32_t position);
};

struct JsonValue : JsonNode
{
    Kestro::String* m_Data;

    // Unset text, tag 0 (what the binary reader fills in).
    static JsonValue* New();
    static JsonValue* FromText(Kestro::String* text);
    static JsonValue* FromText(std::u16string_view text) { return FromText(Kestro::String::NewUTF16(text)); }
    static JsonValue* FromFloat(float value);
    static JsonValue* FromDouble(double value);
    static JsonValue* FromBool(bool value);
    static JsonValue* FromInt(std::int32_t value);

    Kestro::String* get_Value() override;
    void set_Value(Kestro::String* value) override;
    void AppendCompact(std::u16string& out, int depth) override;
    void AppendIndented(std::u16string& out, std::u16string_view prefix, int depth) override;
    void AppendJson(std::u16string& out, int level, int depth) override;
    void Serialize(JsonBinaryWriter& writer, int depth) override;
};

struct JsonLazyCreator : JsonNode
{
    // Where the placeholder attaches itself; cleared once it has.
    JsonNode* m_Node;
    // The member name to attach under; null for an element placeholder.
    Kestro::String* m_Key;

    static JsonLazyCreator* New(JsonNode* node, Kestro::String* key);

    Kestro::String* ToString() override;
    void Add(Kestro::String* key, JsonNode* item) override;
    JsonNode* GetAt(std::int32_t index) override;
    void SetAt(std::int32_t index, JsonNode* value) override;
    JsonNode* Get(Kestro::String* key) override;
    void Set(Kestro::String* key, JsonNode* value) override;
    Kestro::String* get_Value() override;
    void Add(JsonNode* item) override;
    Kestro::String* ToIndentedString(Kestro::String* prefix) override;
    Kestro::String* ToJson(std::int32_t level) override;
    std::int32_t get_AsInt() override;
    void set_AsInt(std::int32_t value) override;
    float get_AsFloat() override;
    void set_AsFloat(float value) override;
    double get_AsDouble() override;
    void set_AsDouble(double value) override;
    bool get_AsBool() override;
    void set_AsBool(bool value) override;
    JsonArray* get_AsArray() override;
    JsonObject* get_AsObject() override;
    void AppendCompact(std::u16string& out, int depth) override;
    void AppendIndented(std::u16string& out, std::u16string_view prefix, int depth) override;
    void AppendJson(std::u16string& out, int level, int depth) override;

    using JsonNode::Get;
    using JsonNode::Set;

private:
    void Attach(JsonNode* node);
};
} // namespace OrvexSlippyMap
