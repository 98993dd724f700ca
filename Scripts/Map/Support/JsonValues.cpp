// JsonValue (a text, number or flag) and JsonLazyCreator (the node a missing member answers with).
#include "Scripts/Map/Support/JsonNodeDetail.h"

namespace OrvexSlippyMap
{
// ---- JsonValue ----

JsonValue* JsonValue::New()
{
    return static_cast<JsonValue*>(Kestro::Object::New(Kestro::ClassOf<JsonValue*>()));
}

// Like the other factories here, this goes through the setter, so the text and the tag that
// describes it are set together.
JsonValue* JsonValue::FromText(Kestro::String* text)
{
    JsonValue* value = New();
    value->set_Value(text);
    return value;
}

JsonValue* JsonValue::FromFloat(float number)
{
    JsonValue* value = New();
    value->set_AsFloat(number);
    return value;
}

JsonValue* JsonValue::FromDouble(double number)
{
    JsonValue* value = New();
    value->set_AsDouble(number);
    return value;
}

JsonValue* JsonValue::FromBool(bool flag)
{
    JsonValue* value = New();
    value->set_AsBool(flag);
    return value;
}

JsonValue* JsonValue::FromInt(std::int32_t number)
{
    JsonValue* value = New();
    value->set_AsInt(number);
    return value;
}

// Missing data is answered with a new empty string and m_Data itself stays null, so the caller
// gets no null but also no lasting string.
Kestro::String* JsonValue::get_Value()
{
    return m_Data != nullptr ? m_Data : JsonNewString(u"");
}

void JsonValue::set_Value(Kestro::String* value)
{
    // Setting text also resets the tag. A node that held a number becomes a text node, and
    // AppendJson then writes it in quotation marks even if it reads "12".
    m_Data = value;
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::Value);
}

// Quotes the data whatever the tag says, so numbers and flags come out as texts here; AppendJson
// is the form that respects the tag. A value has no children, so the depth is unused.
void JsonValue::AppendCompact(std::u16string& out, int)
{
    JsonAppendQuoted(out, JsonView(m_Data));
}

void JsonValue::AppendIndented(std::u16string& out, std::u16string_view, int depth)
{
    AppendCompact(out, depth);
}

void JsonValue::AppendJson(std::u16string& out, int, int)
{
    const std::u16string_view text = JsonView(m_Data);
    switch (m_Tag)
    {
        case static_cast<std::int32_t>(JsonBinaryTag::Value): JsonAppendQuoted(out, text); break;
        case static_cast<std::int32_t>(JsonBinaryTag::IntValue):
        case static_cast<std::int32_t>(JsonBinaryTag::DoubleValue):
        case static_cast<std::int32_t>(JsonBinaryTag::BoolValue):
        case static_cast<std::int32_t>(JsonBinaryTag::FloatValue):
        {
            // Written bare only when the text is a JSON number or word, so the output stays JSON
            // whatever text was stored under the tag.
            double number;
            // The words must match exactly in lower case. Under a number tag 42 is written bare,
            // while "abc" is quoted and escaped.
            const bool bare = JsonParseFloating(text, number) || text == kJsonTrue || text == kJsonFalse;
            if (bare)
                out += text;
            else
                JsonAppendQuoted(out, text);
            break;
        }
        // A tag outside the listed kinds raises, so no guessed form ends up in the output.
        default:
            Kestro::Raise<Kestro::NotSupportedException>("A JSON value with tag " + std::to_string(m_Tag) +
                                                         " has no JSON text.");
    }
}

// Picks the binary form by trial and does not look at m_Tag. The data is read as a type, stored in
// a scratch node and compared with the original text; the first type that gives back exactly the
// same characters wins. A text such as 007 would have to come back with its zeros to be stored as
// a number.
void JsonValue::Serialize(JsonBinaryWriter& writer, int)
{
    const std::u16string_view text = JsonView(m_Data);
    JsonValue* scratch = New();
    scratch->set_AsInt(get_AsInt());
    if (JsonView(scratch->m_Data) == text)
    {
        writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::IntValue));
        writer.Int32(scratch->get_AsInt());
        return;
    }
    // Float is tried before double so that the shorter form is used when it already reproduces the
    // text.
    scratch->set_AsFloat(get_AsFloat());
    if (JsonView(scratch->m_Data) == text)
    {
        writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::FloatValue));
        writer.Float(scratch->get_AsFloat());
        return;
    }
    scratch->set_AsDouble(get_AsDouble());
    if (JsonView(scratch->m_Data) == text)
    {
        writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::DoubleValue));
        writer.Double(scratch->get_AsDouble());
        return;
    }
    scratch->set_AsBool(get_AsBool());
    if (JsonView(scratch->m_Data) == text)
    {
        writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::BoolValue));
        writer.Byte(scratch->get_AsBool() ? 1 : 0);
        return;
    }
    // Nothing reproduced the text, so it is stored as it stands and no character is lost.
    writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::Value));
    writer.Text(m_Data);
}

// ---- JsonLazyCreator ----

JsonLazyCreator* JsonLazyCreator::New(JsonNode* node, Kestro::String* key)
{
    // node is the parent to write into later. A key means the result becomes that member; a null
    // key means it is appended as an element. Creating the placeholder changes nothing in the
    // parent.
    auto* creator = static_cast<JsonLazyCreator*>(Kestro::Object::New(Kestro::ClassOf<JsonLazyCreator*>()));
    creator->m_Node = node;
    creator->m_Key = key;
    return creator;
}

void JsonLazyCreator::Attach(JsonNode* node)
{
    // A placeholder that has attached itself once stays spent: writing through it again would
    // otherwise vanish without a trace.
    if (m_Node == nullptr)
        Kestro::Raise<Kestro::InvalidOperationException>("This JSON placeholder has already been written through.");
    // The parent may be a placeholder too, and its Add wraps the node and attaches itself in turn.
    // For member "b" of a missing "a" set to 5, the value goes to the placeholder for "a", which
    // builds an object holding b and adds that to the real node under "a". m_Node is cleared
    // first, so this placeholder counts as spent even if a parent's Add raises.
    JsonNode* parent = m_Node;
    m_Node = nullptr;
    if (m_Key != nullptr)
        parent->Add(m_Key, node);
    else
        parent->Add(node);
}

Kestro::String* JsonLazyCreator::ToString()
{
    return JsonNewString(u"");
}

// Being given a key decides the missing node's kind: it becomes an object with this first member.
// The overload without a key makes an array instead.
void JsonLazyCreator::Add(Kestro::String* key, JsonNode* item)
{
    JsonObject* object = JsonObject::New();
    object->Add(key, item);
    Attach(object);
}

// The index is ignored. The new placeholder has no key, so a later write through it appends to
// this one, which then becomes an array.
JsonNode* JsonLazyCreator::GetAt(std::int32_t)
{
    return JsonLazyCreator::New(this, nullptr);
}

// The index is ignored here as well: the value becomes the first element of a new array, even for
// SetAt(5, value).
void JsonLazyCreator::SetAt(std::int32_t, JsonNode* value)
{
    JsonArray* array = JsonArray::New();
    array->Add(value);
    Attach(array);
}

// Looking up a member only lengthens the chain of placeholders; the tree changes when something is
// written, or read as a number or flag, at its end.
JsonNode* JsonLazyCreator::Get(Kestro::String* key)
{
    return JsonLazyCreator::New(this, key);
}

void JsonLazyCreator::Set(Kestro::String* key, JsonNode* value)
{
    JsonObject* object = JsonObject::New();
    object->Add(key, value);
    Attach(object);
}

// Unlike the number and flag getters, reading the text attaches nothing and leaves the placeholder
// usable.
Kestro::String* JsonLazyCreator::get_Value()
{
    return JsonNewString(u"");
}

void JsonLazyCreator::Add(JsonNode* item)
{
    JsonArray* array = JsonArray::New();
    array->Add(item);
    Attach(array);
}

Kestro::String* JsonLazyCreator::ToIndentedString(Kestro::String*)
{
    return JsonNewString(u"");
}

Kestro::String* JsonLazyCreator::ToJson(std::int32_t)
{
    return JsonNewString(u"");
}

// Reading has a side effect: the first read stores a 0 in the tree and spends the placeholder, so
// a later set_AsInt on this same object raises. Look the member up again to write to it.
std::int32_t JsonLazyCreator::get_AsInt()
{
    // Reading through a spent placeholder reads the default again.
    if (m_Node != nullptr)
        Attach(JsonValue::FromInt(0));
    return 0;
}
// The setters have no check of their own; a spent placeholder raises in Attach.
void JsonLazyCreator::set_AsInt(std::int32_t value)
{
    Attach(JsonValue::FromInt(value));
}
float JsonLazyCreator::get_AsFloat()
{
    // Reading through a spent placeholder reads the default again.
    if (m_Node != nullptr)
        Attach(JsonValue::FromFloat(0.0f));
    return 0.0f;
}
void JsonLazyCreator::set_AsFloat(float value)
{
    Attach(JsonValue::FromFloat(value));
}
double JsonLazyCreator::get_AsDouble()
{
    // Reading through a spent placeholder reads the default again.
    if (m_Node != nullptr)
        Attach(JsonValue::FromDouble(0.0));
    return 0.0;
}
void JsonLazyCreator::set_AsDouble(double value)
{
    Attach(JsonValue::FromDouble(value));
}
// The first read leaves a false in the tree, just as the number getters leave a zero.
bool JsonLazyCreator::get_AsBool()
{
    // Reading through a spent placeholder reads the default again.
    if (m_Node != nullptr)
        Attach(JsonValue::FromBool(false));
    return false;
}
void JsonLazyCreator::set_AsBool(bool value)
{
    Attach(JsonValue::FromBool(value));
}
// The array is attached while still empty and then returned, so what the caller adds lands in the
// tree. A second call raises instead of returning the array again.
JsonArray* JsonLazyCreator::get_AsArray()
{
    JsonArray* array = JsonArray::New();
    Attach(array);
    return array;
}
// Works like get_AsArray: keep the returned object, since this placeholder cannot hand it out
// twice.
JsonObject* JsonLazyCreator::get_AsObject()
{
    JsonObject* object = JsonObject::New();
    Attach(object);
    return object;
}

// A placeholder writes nothing in any of the three forms, not even a null word or quotation marks.
void JsonLazyCreator::AppendCompact(std::u16string&, int) {}
void JsonLazyCreator::AppendIndented(std::u16string&, std::u16string_view, int) {}
void JsonLazyCreator::AppendJson(std::u16string&, int, int) {}
} // namespace OrvexSlippyMap
