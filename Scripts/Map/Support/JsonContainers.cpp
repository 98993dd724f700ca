// JsonArray and JsonObject: the nodes that hold others, with their text and binary forms.
#include "Scripts/Map/Support/JsonNodeDetail.h"

namespace OrvexSlippyMap
{
// ---- JsonArray ----

JsonArray* JsonArray::New()
{
    auto* array = static_cast<JsonArray*>(Kestro::Object::New(Kestro::ClassOf<JsonArray*>()));
    array->Ctor();
    return array;
}

// Shared by New and by the constructor registered for the class, so both ways of creating an array
// give it a list before first use.
void JsonArray::Ctor()
{
    m_List = Kestro::ListRef<JsonNode*>::New();
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::Array);
}

// Elements have no names, so the key is ignored and the item goes to the end.
void JsonArray::Add(Kestro::String*, JsonNode* item)
{
    m_List.Add(item);
}

JsonNode* JsonArray::GetAt(std::int32_t index)
{
    // An index outside the list gives a placeholder tied to this array, not a null pointer.
    // JsonNode::IsNull counts it as null.
    if (index < 0 || index >= m_List.Count())
        return JsonLazyCreator::New(this, nullptr);
    return m_List.GetAt(index);
}

void JsonArray::SetAt(std::int32_t index, JsonNode* value)
{
    // An index outside the list appends: with three elements, setting index 10 stores the value at
    // index 3.
    if (index < 0 || index >= m_List.Count())
        m_List.Add(value);
    else
        m_List.SetAt(index, value);
}

// An array has no keys to search, so the result is a placeholder for any key.
JsonNode* JsonArray::Get(Kestro::String*)
{
    return JsonLazyCreator::New(this, nullptr);
}

// The key is ignored, so setting the same key twice adds two elements.
void JsonArray::Set(Kestro::String*, JsonNode* value)
{
    m_List.Add(value);
}

std::int32_t JsonArray::get_Count()
{
    return m_List.Count();
}

void JsonArray::Add(JsonNode* item)
{
    m_List.Add(item);
}

JsonNode* JsonArray::RemoveAt(std::int32_t index)
{
    if (index < 0 || index >= m_List.Count())
        return nullptr;
    JsonNode* removed = m_List.GetAt(index);
    m_List.RemoveAt(index);
    return removed;
}

// Returns the node it was given whether or not the list held it, unlike the JsonObject version,
// which returns null for a stranger.
JsonNode* JsonArray::Remove(JsonNode* node)
{
    m_List.Remove(node);
    return node;
}

// The returned list is a fresh one, so a caller may change the array while walking it. The nodes
// themselves are shared, and null elements are included.
Kestro::ListRef<JsonNode*> JsonArray::get_Children()
{
    Kestro::ListRef<JsonNode*> children = Kestro::ListRef<JsonNode*>::New(m_List.Count());
    for (JsonNode* child : m_List)
        children.Add(child);
    return children;
}

namespace
{
// A null pointer has no method to dispatch to, so this helper and the two below write the literal
// for it.
void JsonAppendChildCompact(std::u16string& out, JsonNode* child, int depth)
{
    if (child != nullptr)
        child->AppendCompact(out, depth);
    else
        out += u"null";
}
void JsonAppendChildIndented(std::u16string& out, JsonNode* child, std::u16string_view prefix, int depth)
{
    if (child != nullptr)
        child->AppendIndented(out, prefix, depth);
    else
        out += u"null";
}
void JsonAppendChildJson(std::u16string& out, JsonNode* child, int level, int depth)
{
    if (child != nullptr)
        child->AppendJson(out, level, depth);
    else
        out += u"null";
}
} // namespace

// Depth counts nesting, not position: every child gets depth + 1 and checks it before writing or
// descending further.
void JsonArray::AppendCompact(std::u16string& out, int depth)
{
    JsonCheckDepth(depth);
    out.push_back(u'[');
    bool first = true;
    for (JsonNode* child : m_List)
    {
        if (!first)
            out.push_back(u',');
        first = false;
        JsonAppendChildCompact(out, child, depth + 1);
    }
    out.push_back(u']');
}

void JsonArray::AppendIndented(std::u16string& out, std::u16string_view prefix, int depth)
{
    JsonCheckDepth(depth);
    // Children receive this longer prefix as their own, so the indentation grows by one step per
    // level.
    const std::u16string inner = std::u16string(prefix) + std::u16string(kJsonIndentStep);
    out.push_back(u'[');
    bool first = true;
    for (JsonNode* child : m_List)
    {
        if (!first)
            out.push_back(u',');
        first = false;
        out.push_back(u'\n');
        out += inner;
        JsonAppendChildIndented(out, child, inner, depth + 1);
    }
    out.push_back(u'\n');
    out += prefix;
    out.push_back(u']');
}

// Indents by level instead of by a prefix: level 0 puts two spaces before its elements, level 1
// four. Level must be -1 or more, because the space count is converted to an unsigned size.
void JsonArray::AppendJson(std::u16string& out, int level, int depth)
{
    JsonCheckDepth(depth);
    const std::u16string indent(static_cast<std::size_t>(2 * (level + 1)), u' ');
    out.push_back(u'[');
    bool first = true;
    for (JsonNode* child : m_List)
    {
        if (!first)
            out.push_back(u',');
        first = false;
        out.push_back(u'\n');
        out += indent;
        JsonAppendChildJson(out, child, level + 1, depth + 1);
    }
    out.push_back(u'\n');
    out += indent;
    out.push_back(u']');
}

// Writes the tag, the element count and then the elements. The count comes first so that a reader
// knows how many nodes follow.
void JsonArray::Serialize(JsonBinaryWriter& writer, int depth)
{
    JsonCheckDepth(depth);
    writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::Array));
    writer.Int32(m_List.Count());
    for (JsonNode* child : m_List)
    {
        // The text forms write null for such an element, but this form refuses it.
        if (child == nullptr)
            Kestro::Raise<Kestro::InvalidOperationException>("A JSON array holds a null element.");
        child->Serialize(writer, depth + 1);
    }
}

// ---- JsonObject ----

namespace
{
// Up to this many keys, lookups scan the key list; the ninth key brings in the hash index.
constexpr std::int32_t kJsonIndexThreshold = 8;

// Hashes the same view that lookups compare, so equal keys start at the same slot.
std::size_t JsonKeyHash(Kestro::String* key)
{
    return std::hash<std::u16string_view>()(JsonView(key));
}
} // namespace

JsonObject* JsonObject::New()
{
    auto* object = static_cast<JsonObject*>(Kestro::Object::New(Kestro::ClassOf<JsonObject*>()));
    object->Ctor();
    return object;
}

// m_Keys and m_Values run in parallel: position i in one belongs to position i in the other. Every
// change must touch both.
void JsonObject::Ctor()
{
    m_Keys = Kestro::ListRef<Kestro::String*>::New();
    m_Values = Kestro::ListRef<JsonNode*>::New();
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::Class);
}

// Gives the member's position or -1. With an index it probes from the key's hash slot onwards,
// wrapping at the end. A slot holds position + 1, so zero can mean empty; the entry 5 refers to
// m_Keys[4].
std::int32_t JsonObject::IndexOfKey(Kestro::String* key)
{
    const std::u16string_view wanted = JsonView(key);
    if (!m_Index)
    {
        for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
            if (JsonView(m_Keys.GetAt(i)) == wanted)
                return i;
        return -1;
    }
    // The index length is a power of two, which makes this mask equal to a remainder.
    const auto mask = static_cast<std::size_t>(m_Index.Length() - 1);
    // The loop has no bound of its own. It ends because at most half of the slots are used, so an
    // empty one is always reached.
    for (std::size_t slot = JsonKeyHash(key) & mask;; slot = (slot + 1) & mask)
    {
        const std::int32_t entry = m_Index.GetAt(static_cast<std::int32_t>(slot));
        if (entry == 0)
            return -1;
        if (JsonView(m_Keys.GetAt(entry - 1)) == wanted)
            return entry - 1;
    }
}

// Expects the key to be in m_Keys already and its position not to be indexed yet, as it does not
// look for duplicates.
void JsonObject::IndexInsert(std::int32_t position)
{
    const auto mask = static_cast<std::size_t>(m_Index.Length() - 1);
    std::size_t slot = JsonKeyHash(m_Keys.GetAt(position)) & mask;
    while (m_Index.GetAt(static_cast<std::int32_t>(slot)) != 0)
        slot = (slot + 1) & mask;
    m_Index.SetAt(static_cast<std::int32_t>(slot), position + 1);
}

// Builds the index from the key list alone, or drops it when the object has become small enough to
// scan.
void JsonObject::RebuildIndex()
{
    const std::int32_t count = m_Keys.Count();
    if (count <= kJsonIndexThreshold)
    {
        m_Index = Kestro::ArrayRef<std::int32_t>();
        return;
    }
    // Doubles until at least half of the slots stay free: nine keys need 18 slots and get 32.
    std::int32_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    m_Index = Kestro::ArrayRef<std::int32_t>::New(capacity);
    for (std::int32_t i = 0; i < count; ++i)
        IndexInsert(i);
}

// Does not check whether the key exists, so callers must have ruled that out or made a new key.
void JsonObject::AppendMember(Kestro::String* key, JsonNode* item)
{
    m_Keys.Add(key);
    m_Values.Add(item);
    const std::int32_t count = m_Keys.Count();
    // With 32 slots the 16th key is still inserted directly; the 17th needs 34, so the index is
    // rebuilt with 64.
    if (!m_Index ? count > kJsonIndexThreshold : count * 2 > m_Index.Length())
        RebuildIndex();
    else if (m_Index)
        IndexInsert(count - 1);
}

void JsonObject::Add(Kestro::String* key, JsonNode* item)
{
    // Such an item gets a generated key, so that several of them can live side by side.
    if (key == nullptr || key->GetLength() == 0)
    {
        AppendMember(JsonNewGuidText(), item);
        return;
    }
    const std::int32_t index = IndexOfKey(key);
    // Replacing keeps the member's position, and the index needs no update.
    if (index >= 0)
        m_Values.SetAt(index, item);
    else
        AppendMember(key, item);
}

JsonNode* JsonObject::GetAt(std::int32_t index)
{
    // Unlike JsonArray, a bad index gives a null pointer here.
    if (index < 0 || index >= m_Values.Count())
        return nullptr;
    return m_Values.GetAt(index);
}

void JsonObject::SetAt(std::int32_t index, JsonNode* value)
{
    // A bad index is ignored, because a new member could not be made without a key.
    if (index >= 0 && index < m_Values.Count())
        m_Values.SetAt(index, value);
}

JsonNode* JsonObject::Get(Kestro::String* key)
{
    const std::int32_t index = IndexOfKey(key);
    // The placeholder remembers this object and the missing key, so a lookup of an absent member
    // is not a null pointer.
    if (index < 0)
        return JsonLazyCreator::New(this, key);
    return m_Values.GetAt(index);
}

void JsonObject::Set(Kestro::String* key, JsonNode* value)
{
    const std::int32_t index = IndexOfKey(key);
    if (index >= 0)
        m_Values.SetAt(index, value);
    else
        Add(key, value);
}

std::int32_t JsonObject::get_Count()
{
    return m_Values.Count();
}

void JsonObject::Add(JsonNode* item)
{
    AppendMember(JsonNewGuidText(), item);
}

JsonNode* JsonObject::Remove(Kestro::String* key)
{
    const std::int32_t index = IndexOfKey(key);
    if (index < 0)
        return nullptr;
    return RemoveAt(index);
}

// Takes the key and value out together. Later members move down one place, which makes the
// positions stored in the index stale.
JsonNode* JsonObject::RemoveAt(std::int32_t index)
{
    if (index < 0 || index >= m_Values.Count())
        return nullptr;
    JsonNode* removed = m_Values.GetAt(index);
    m_Keys.RemoveAt(index);
    m_Values.RemoveAt(index);
    // Rebuilt in full, so a removal costs time in proportion to the member count. Going from nine
    // to eight members drops the index.
    if (m_Index)
        RebuildIndex();
    return removed;
}

JsonNode* JsonObject::Remove(JsonNode* node)
{
    // Searches by value; if the node is stored under several keys, just the first is removed.
    const std::int32_t index = m_Values.IndexOf(node);
    if (index < 0)
        return nullptr;
    RemoveAt(index);
    return node;
}

Kestro::ListRef<JsonNode*> JsonObject::get_Children()
{
    Kestro::ListRef<JsonNode*> children = Kestro::ListRef<JsonNode*>::New(m_Values.Count());
    for (JsonNode* child : m_Values)
        children.Add(child);
    return children;
}

// Members are written in list order, which is the order they were added, with replaced values in
// their old places.
void JsonObject::AppendCompact(std::u16string& out, int depth)
{
    JsonCheckDepth(depth);
    out.push_back(u'{');
    for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
    {
        if (i > 0)
            out.push_back(u',');
        JsonAppendQuoted(out, JsonView(m_Keys.GetAt(i)));
        out.push_back(u':');
        JsonAppendChildCompact(out, m_Values.GetAt(i), depth + 1);
    }
    out.push_back(u'}');
}

void JsonObject::AppendIndented(std::u16string& out, std::u16string_view prefix, int depth)
{
    JsonCheckDepth(depth);
    const std::u16string inner = std::u16string(prefix) + std::u16string(kJsonIndentStep);
    out.push_back(u'{');
    for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
    {
        if (i > 0)
            out.push_back(u',');
        out.push_back(u'\n');
        out += inner;
        JsonAppendQuoted(out, JsonView(m_Keys.GetAt(i)));
        out += u": ";
        JsonAppendChildIndented(out, m_Values.GetAt(i), inner, depth + 1);
    }
    out.push_back(u'\n');
    out += prefix;
    out.push_back(u'}');
}

void JsonObject::AppendJson(std::u16string& out, int level, int depth)
{
    JsonCheckDepth(depth);
    // Follows the same level rule as JsonArray::AppendJson.
    const std::u16string indent(static_cast<std::size_t>(2 * (level + 1)), u' ');
    out.push_back(u'{');
    for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
    {
        if (i > 0)
            out.push_back(u',');
        out.push_back(u'\n');
        out += indent;
        JsonAppendQuoted(out, JsonView(m_Keys.GetAt(i)));
        out += u": ";
        JsonAppendChildJson(out, m_Values.GetAt(i), level + 1, depth + 1);
    }
    out.push_back(u'\n');
    out += indent;
    out.push_back(u'}');
}

void JsonObject::Serialize(JsonBinaryWriter& writer, int depth)
{
    JsonCheckDepth(depth);
    writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::Class));
    writer.Int32(m_Keys.Count());
    for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
    {
        // Checked before the key is written, so a key is never left in the writer without its
        // value.
        JsonNode* child = m_Values.GetAt(i);
        if (child == nullptr)
            Kestro::Raise<Kestro::InvalidOperationException>("A JSON object holds a null member.");
        writer.Text(m_Keys.GetAt(i));
        child->Serialize(writer, depth + 1);
    }
}

} // namespace OrvexSlippyMap
