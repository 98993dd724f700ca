/*
 * Writes an object's serialized bytes by walking its class's type tree, with the class's default
 * data and the described fields followed alongside. Emit checks a type name given in the
 * description, EmitNode picks the writer for a leaf, composite or array and applies alignment, and
 * these writers call back into Emit for their children. The default data is read in step with the
 * tree even where a described value replaces it, since each later field depends on that position.
 * While writing, the encoder records which bytes came from which line and path, and FindSpan looks
 * that up. The first failure stores a message that starts with its line number, and false passes
 * up through every level.
 */
#include "Tools/DataBuilder/ObjectDataEncoder.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Tools/DataBuilder/DataDescription.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ObjectDataEncoderDetail
{
// Array elements one described object may hold in all.
constexpr UInt64 kMaxObjectElements = 1 << 18;
// A file whose bytes a description puts into an array (an embedded font, say) is no larger.
constexpr size_t kMaxFileContentsBytes = 64 << 20;

// The file's bytes; false when it is no regular file (a folder's read throws from the stream), cannot
// be read or is larger than the limit, which is checked before anything is read.
bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    // The error_code overloads report failures without throwing. A path with a zero byte is
    // refused because the system would take the name as ending there and open a different file.
    std::error_code error;
    if (path.find('\0') != std::string::npos || !std::filesystem::is_regular_file(path, error))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxFileContentsBytes)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.resize(size_t(size));
    file.read(bytes.data(), std::streamsize(size));
    // A file that shrank after its size was taken gives fewer bytes than expected and is refused,
    // so bytes never ends in zeros that were not in the file.
    return !file.bad() && size_t(file.gcount()) == bytes.size();
}

bool TypeIs(const char* type, const char* a, const char* b = nullptr, const char* c = nullptr)
{
    return std::strcmp(type, a) == 0 || (b != nullptr && std::strcmp(type, b) == 0) ||
           (c != nullptr && std::strcmp(type, c) == 0);
}

// An array node without children is not a leaf: it is malformed, and EmitArray reports it.
bool IsLeaf(TypeTreeIterator node)
{
    return !node.GetNode().m_IsArray && node.FirstChild().IsNull();
}

// A composite holding exactly one array: "vector", "map", "set", "string" and the like.
bool IsArrayHolder(TypeTreeIterator node)
{
    const TypeTreeIterator first = node.FirstChild();
    return !first.IsNull() && first.GetNode().m_IsArray && first.Next().IsNull();
}

bool IsString(TypeTreeIterator node)
{
    return IsArrayHolder(node) && TypeIs(node.GetType(), "string");
}

bool IsReference(TypeTreeIterator node)
{
    return std::strncmp(node.GetType(), "PPtr<", 5) == 0;
}

// How a field of the node's kind is written, for messages.
std::string HowToSet(TypeTreeIterator node, const std::string& label)
{
    if (node.GetNode().m_IsArray || (IsArrayHolder(node) && !IsString(node)))
        return "give its element count: '" + label + " = N elements'";
    if (IsString(node))
        return "give it as '" + label + " = \"text\"'";
    if (IsReference(node))
        return "give it as '" + label + " = {path N}' or '{file \"<file>\", path N}'";
    if (IsLeaf(node))
        return "give it as '" + label + " = <value>'";
    return "set its fields on the lines below it";
}

// Copies with memcpy because the target is a position in a byte buffer that need not be aligned
// for T.
template<typename T>
void StoreValue(T value, UInt8* bytes)
{
    std::memcpy(bytes, &value, sizeof(T));
}

// The value's low size bytes in native order (a signed value in two's complement).
void StoreInteger(UInt64 value, SInt32 size, UInt8* bytes)
{
    switch (size)
    {
        case 1: StoreValue(UInt8(value), bytes); break;
        case 2: StoreValue(UInt16(value), bytes); break;
        case 4: StoreValue(UInt32(value), bytes); break;
        default: StoreValue(value, bytes); break;
    }
}

// The character filter comes first because strtoll would also accept leading spaces and a plus
// sign. It still lets "-" and "1-2" through; those are refused because strtoll stops before the
// end of the text.
bool ParseSigned(const std::string& text, SInt32 size, UInt8* bytes)
{
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    // For one byte the range is -(1 << 7) to (1 << 7) - 1, that is -128 to 127. Eight-byte values
    // skip this test, since strtoll has already reported overflow through errno.
    const int bits = size * 8;
    if (bits < 64 && (value < -(1LL << (bits - 1)) || value > (1LL << (bits - 1)) - 1))
        return false;
    StoreInteger(UInt64(value), size, bytes);
    return true;
}

// A minus sign is refused by the filter because strtoull would accept "-1" and wrap it to the
// largest value.
bool ParseUnsigned(const std::string& text, SInt32 size, UInt8* bytes)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    const int bits = size * 8;
    // The width is tested first because shifting a 64-bit value by 64 is undefined. For two bytes
    // the limit is (1 << 16) - 1, or 65535.
    if (bits < 64 && value > (1ULL << bits) - 1)
        return false;
    StoreInteger(UInt64(value), size, bytes);
    return true;
}

bool ParseReal(const std::string& text, SInt32 size, UInt8* bytes)
{
    // strtod skips leading white space, so it is refused here; trailing characters are caught by
    // the test of end below.
    if (text.empty() || std::isspace(UInt8(text[0])))
        return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0')
        return false;
    if (size == 8)
    {
        StoreValue(value, bytes);
        return true;
    }
    // A finite number such as 1e39 does not fit a float and is refused, as converting it would be
    // undefined. Infinities and NaN are not finite, so they pass this test and are stored as such.
    if (std::isfinite(value) && std::fabs(value) > double(FLT_MAX))
        return false;
    StoreValue(float(value), bytes);
    return true;
}

// Bytes in stored order, as "0x" and two hex digits per byte.
bool ParseHexBytes(const std::string& text, SInt32 size, UInt8* bytes)
{
    // A four-byte value takes exactly 10 characters. "0x01020304" is stored as 01 02 03 04, in the
    // order written and whatever the machine's byte order.
    if (text.size() != 2 + size_t(size) * 2 || text.compare(0, 2, "0x") != 0 ||
        text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
        return false;
    for (SInt32 i = 0; i < size; ++i)
        bytes[i] = UInt8(std::strtoul(text.substr(2 + size_t(i) * 2, 2).c_str(), nullptr, 16));
    return true;
}
} // namespace ObjectDataEncoderDetail

// Chooses a reading by width first and type name second. Named types are tested before the general
// branch for one and two bytes, which reads an unsigned number; four- and eight-byte types with
// other names, and all other widths, are given as hex bytes. The caller provides m_ByteSize bytes
// and uses them only when true is returned. A char may be written as 'A', which stores 65, or as a
// number from 0 to 255.
bool ParseLeafValueText(TypeTreeIterator node, const std::string& text, UInt8* bytes, std::string& problem)
{
    using namespace ObjectDataEncoderDetail;
    const char* type = node.GetType();
    const SInt32 size = node.GetNode().m_ByteSize;
    bool parsed = false;
    const char* expected = nullptr;
    // The same reading of type names and widths as orvex-inspect's printing.
    if (size == 1 && TypeIs(type, "bool"))
    {
        parsed = text == "true" || text == "false";
        bytes[0] = text == "true" ? 1 : 0;
        expected = "true or false";
    }
    else if (size == 1 && TypeIs(type, "SInt8"))
        parsed = ParseSigned(text, 1, bytes), expected = "a number from -128 to 127";
    else if (size == 1 && TypeIs(type, "char") && text.size() == 3 && text[0] == '\'' && text[2] == '\'')
        parsed = true, bytes[0] = UInt8(text[1]);
    else if (size == 1)
        parsed = ParseUnsigned(text, 1, bytes), expected = "a number from 0 to 255";
    else if (size == 2 && TypeIs(type, "SInt16", "short"))
        parsed = ParseSigned(text, 2, bytes), expected = "a number from -32768 to 32767";
    else if (size == 2)
        parsed = ParseUnsigned(text, 2, bytes), expected = "a number from 0 to 65535";
    else if (size == 4 && TypeIs(type, "float"))
        parsed = ParseReal(text, 4, bytes), expected = "a float number";
    else if (size == 4 && TypeIs(type, "int", "SInt32"))
        parsed = ParseSigned(text, 4, bytes), expected = "a 32-bit signed number";
    else if (size == 4 && TypeIs(type, "unsigned int", "UInt32"))
        parsed = ParseUnsigned(text, 4, bytes), expected = "a 32-bit unsigned number";
    else if (size == 8 && TypeIs(type, "double"))
        parsed = ParseReal(text, 8, bytes), expected = "a number";
    else if (size == 8 && TypeIs(type, "SInt64", "long long"))
        parsed = ParseSigned(text, 8, bytes), expected = "a 64-bit signed number";
    else if (size == 8 && TypeIs(type, "UInt64", "unsigned long long", "FileSize"))
        parsed = ParseUnsigned(text, 8, bytes), expected = "a 64-bit unsigned number";
    else if (size > 0)
        parsed = ParseHexBytes(text, size, bytes), expected = "its bytes as 0x and two hex digits each";
    // expected is still null when the width is zero or negative, as no branch runs then, so the
    // message needs a substitute text.
    if (!parsed)
        problem = FormatString("'%s' is not a value of type %s (%s)", text.c_str(), type,
                               expected != nullptr ? expected : "a value of this width");
    return parsed;
}

// The reading position in the class's default data. It never passes size, which keeps the
// subtraction in Take from wrapping below zero.
struct ObjectDataEncoder::Source
{
    const UInt8* data;
    size_t size;
    size_t position;

    bool Take(size_t count, const UInt8*& taken)
    {
        // Compares with what is left instead of adding count to position, so a huge count can't
        // overflow. On false the position has not moved.
        if (size - position < count)
            return false;
        taken = data + position;
        position += count;
        return true;
    }
    // Rounds up to a multiple of 4, so 5 becomes 8. Data that ends inside the padding stops at its
    // end, and the next Take of a byte or more then fails.
    void Align() { position = std::min(size, (position + 3) & ~size_t(3)); }
};

// The data being written; null bytes discard (default elements beyond a shortened array).
struct ObjectDataEncoder::Output
{
    dynamic_array<UInt8>* bytes;

    // Gives 0 while discarding, which is no real offset, so spans are recorded only when bytes is
    // set.
    size_t Size() const { return bytes != nullptr ? bytes->size() : 0; }
    void Append(const UInt8* data, size_t count)
    {
        if (bytes != nullptr)
            bytes->insert(bytes->end(), data, data + count);
    }
    void Align()
    {
        // Pads with zeros to a multiple of 4 counted from the start of the object's data: 5 bytes
        // become 8.
        while (bytes != nullptr && bytes->size() % 4 != 0)
            bytes->push_back(0);
    }
};

// Returns false so that a caller can report and leave in one return statement.
bool ObjectDataEncoder::Fail(int line, const std::string& problem)
{
    m_Error = std::to_string(line) + ": " + problem;
    return false;
}

// Resets all state from an earlier run, so one encoder can encode several objects. The data is
// cleared before the defaults are read, so the two must not be the same array. On failure data may
// hold the part written so far.
bool ObjectDataEncoder::Encode(const TypeTree& tree, const dynamic_array<UInt8>& defaults,
                               const DescriptionObject& object, dynamic_array<UInt8>& data)
{
    m_ObjectLine = object.line;
    m_ElementCount = 0;
    m_Spans.clear();
    m_ArraySpans.clear();
    data.clear();
    // The object's fields become the children of an unnamed root field, so the top level goes
    // through the same lookup and messages as a nested composite.
    DescriptionField root;
    root.line = object.line;
    root.children = object.fields;
    Source source{defaults.data(), defaults.size(), 0};
    Output out{&data};
    return Emit(tree.Root(), &source, &root, std::string(), out);
}

// Spans are half-open, and padding belongs to none. For a one-byte field at offset 0 that is
// padded to 4, offset 0 finds the field and offsets 1 to 3 give null, as does any offset past the
// data.
const ObjectDataEncoder::FieldSpan* ObjectDataEncoder::FindSpan(size_t offset) const
{
    for (const FieldSpan& span : m_Spans)
    {
        if (offset >= span.start && offset < span.end)
            return &span;
    }
    return nullptr;
}

bool ObjectDataEncoder::Emit(TypeTreeIterator node, Source* source, const DescriptionField* field,
                             const std::string& path, Output& out)
{
    // The type name in a description is optional; when given, it must equal the tree's name
    // exactly.
    if (field != nullptr && !field->typeName.empty() && field->typeName != node.GetType())
        return Fail(field->line, FormatString("'%s' is a %s, not a %s", field->Label().c_str(), node.GetType(),
                                              field->typeName.c_str()));
    return EmitNode(node, source, field, path, out);
}

bool ObjectDataEncoder::EmitNode(TypeTreeIterator node, Source* source, const DescriptionField* field,
                                 const std::string& path, Output& out)
{
    bool written;
    // Arrays are tested first because they have children too and would otherwise be written as
    // composites.
    if (node.GetNode().m_IsArray)
        written = EmitArray(node, source, field, path, out);
    // The root is the object: a class without fields is still a composite.
    else if (node.FirstChild().IsNull() && node.GetIndex() != 0)
        written = EmitLeaf(node, source, field, nullptr, path, out);
    else
        written = EmitComposite(node, source, field, path, out);
    // Both sides are aligned, each from its own position: a string of another length than the
    // default's needs different padding. When output is discarded, the defaults still have to step
    // over theirs.
    if (written && (node.GetNode().m_MetaFlag & TypeTreeNode::kAlignAfterFlag))
    {
        out.Align();
        if (source != nullptr)
            source->Align();
    }
    return written;
}

// Writes one value, taken from fixedValue, the described scalar, the default bytes or zeros, in
// that order. A fixedValue is used only together with a field, must hold the node's full width,
// and skips the test of the field's kind because a reference is no scalar.
bool ObjectDataEncoder::EmitLeaf(TypeTreeIterator node, Source* source, const DescriptionField* field,
                                 const UInt8* fixedValue, const std::string& path, Output& out)
{
    const SInt32 size = node.GetNode().m_ByteSize;
    const UInt8* defaults = nullptr;
    // The default bytes are taken even if a described value replaces them; otherwise the next
    // field would read this one's default.
    if (size < 0 || (source != nullptr && !source->Take(size_t(size), defaults)))
        return Fail(m_ObjectLine, "the class's default data does not follow its type tree at '" + path + "'");
    // Starts as zeros, which remain when there is neither a field nor a default, as for array
    // elements past the default count.
    dynamic_array<UInt8> value(size_t(size), UInt8(0), kMemTempAlloc);
    int line = m_ObjectLine;
    if (field != nullptr)
    {
        line = field->line;
        if (fixedValue != nullptr)
            std::memcpy(value.data(), fixedValue, size_t(size));
        else if (field->kind != DescriptionField::kScalar)
            return Fail(field->line, FormatString("'%s' is a %s: %s", field->Label().c_str(), node.GetType(),
                                                  ObjectDataEncoderDetail::HowToSet(node, field->Label()).c_str()));
        else
        {
            std::string problem;
            if (!ParseLeafValueText(node, field->scalar, value.data(), problem))
                return Fail(field->line, problem + " for '" + path + "'");
        }
    }
    else if (defaults != nullptr)
        std::memcpy(value.data(), defaults, size_t(size));
    const size_t start = out.Size();
    out.Append(value.data(), value.size());
    if (out.bytes != nullptr)
        m_Spans.push_back(FieldSpan{start, out.Size(), line, path});
    return true;
}

// A field with a value is handed on whole, to the array inside or to EmitReference; otherwise the
// children are written one by one. A string, vector or reference that is not described takes the
// second way too, and its children then copy their defaults.
bool ObjectDataEncoder::EmitComposite(TypeTreeIterator node, Source* source, const DescriptionField* field,
                                      const std::string& path, Output& out)
{
    using namespace ObjectDataEncoderDetail;
    const bool holder = IsArrayHolder(node);
    const bool string = IsString(node);
    const bool reference = IsReference(node);
    if (field != nullptr && field->kind != DescriptionField::kNoValue)
    {
        const DescriptionField::ValueKind kind = field->kind;
        // Calls EmitNode and not Emit, because the type name in the description was compared with
        // the holder's type and would not match the array node inside it. A file's contents may
        // fill a string as well as an array; an element count is not accepted for a string.
        if ((kind == DescriptionField::kString && string) ||
            (kind == DescriptionField::kElementCount && holder && !string) ||
            (kind == DescriptionField::kFileContents && holder))
            return EmitNode(node.FirstChild(), source, field, path, out);
        if (kind == DescriptionField::kReference && reference)
            return EmitReference(node, source, *field, path, out);
        return Fail(field->line, FormatString("'%s' is a %s: %s", field->Label().c_str(), node.GetType(),
                                              HowToSet(node, field->Label()).c_str()));
    }
    // Lines below a vector without a count, or below a reference without a value, are refused
    // here, since neither the length nor the target is known.
    if (field != nullptr && !field->children.empty() && (holder || reference))
        return Fail(field->line, FormatString("'%s' is a %s: %s", field->Label().c_str(), node.GetType(),
                                              HowToSet(node, field->Label()).c_str()));

    // Fields by name, each at most once; the rest keep their defaults.
    const std::vector<DescriptionField>* described = field != nullptr ? &field->children : nullptr;
    std::vector<bool> used(described != nullptr ? described->size() : 0, false);
    // Follows the tree's order and not the description's, because the serialized layout is fixed
    // by the tree; a description may list fields in any order.
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
    {
        const DescriptionField* childField = nullptr;
        // Runs through the whole list even after a match, as that is how a second setting of the
        // same field is found. Entries with an element index are passed over and stay unused, to
        // be reported below.
        for (size_t i = 0; i < used.size(); ++i)
        {
            const DescriptionField& candidate = (*described)[i];
            if (candidate.index >= 0 || candidate.name != child.GetName())
                continue;
            if (childField != nullptr)
                return Fail(candidate.line, "'" + candidate.name + "' is set twice");
            childField = &candidate;
            used[i] = true;
        }
        const std::string childPath = path.empty() ? std::string(child.GetName()) : path + "." + child.GetName();
        if (!Emit(child, source, childField, childPath, out))
            return false;
    }
    // Whatever matched no child is an error, so a misspelled name can't silently leave a default
    // in place. The message lists the names the composite does have.
    for (size_t i = 0; i < used.size(); ++i)
    {
        if (used[i])
            continue;
        std::string names;
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            names += std::string(names.empty() ? "" : ", ") + child.GetName();
        const DescriptionField& unknown = (*described)[i];
        // The path is empty at the root, so the message names the class there and the field's path
        // elsewhere.
        const std::string owner = path.empty() ? std::string(node.GetType()) : "'" + path + "'";
        if (unknown.index >= 0)
            return Fail(unknown.line, unknown.Label() + " is an element index, but " + owner + " is no array");
        return Fail(unknown.line, "unknown field '" + unknown.name + "' in " + owner +
                                      (names.empty() ? ", which has no fields" : " (its fields: " + names + ")"));
    }
    return true;
}

// Resolves the target first, so nothing is written for a reference that can't be resolved. The
// resolver is given the node's type as well as the reference.
bool ObjectDataEncoder::EmitReference(TypeTreeIterator node, Source* source, const DescriptionField& field,
                                      const std::string& path, Output& out)
{
    SInt32 instanceID = 0;
    std::string problem;
    if (!m_Resolver.ResolveReference(field.reference, node.GetType(), instanceID, problem))
        return Fail(field.line, "'" + path + "': " + problem);
    // Without file identities a reference is the instance ID in m_FileID and a zero m_PathID.
    const SInt64 zero = 0;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
    {
        const bool fileID = std::strcmp(child.GetName(), "m_FileID") == 0;
        const SInt32 size = child.GetNode().m_ByteSize;
        // The widths have to be checked before EmitLeaf, which copies the node's full width from
        // instanceID (4 bytes) or zero (8 bytes); a wider node would read past them.
        if ((fileID && size != 4) || (!fileID && size != 8) || !child.FirstChild().IsNull())
            return Fail(field.line, "'" + path + "' is not laid out as a reference");
        const UInt8* value =
            fileID ? reinterpret_cast<const UInt8*>(&instanceID) : reinterpret_cast<const UInt8*>(&zero);
        if (!EmitLeaf(child, source, &field, value, path, out))
            return false;
    }
    return true;
}

// Writes a four-byte count and then the elements. The count comes from the text's or file's
// length, from the description, or from the defaults if the array is not described.
bool ObjectDataEncoder::EmitArray(TypeTreeIterator node, Source* source, const DescriptionField* field,
                                  const std::string& path, Output& out)
{
    const TypeTreeIterator sizeNode = node.FirstChild();
    // An array node's first child describes the count and its second the element; both are needed,
    // and the count must be four bytes wide because it is copied as an SInt32.
    const TypeTreeIterator element = sizeNode.IsNull() ? sizeNode : sizeNode.Next();
    SInt32 defaultCount = 0;
    if (element.IsNull() || sizeNode.GetNode().m_ByteSize != 4)
        return Fail(m_ObjectLine, "the array '" + path + "' has no element type");
    // Without default data the default count stays 0, so an array inside a newly added element is
    // empty unless described.
    if (source != nullptr)
    {
        const UInt8* count = nullptr;
        if (!source->Take(4, count))
            return Fail(m_ObjectLine, "the class's default data does not follow its type tree at '" + path + "'");
        std::memcpy(&defaultCount, count, 4);
    }

    if (field != nullptr && field->kind != DescriptionField::kString &&
        field->kind != DescriptionField::kElementCount && field->kind != DescriptionField::kFileContents)
        return Fail(field->line, FormatString("'%s' is an array: %s", field->Label().c_str(),
                                              ObjectDataEncoderDetail::HowToSet(node, field->Label()).c_str()));

    SInt32 count = defaultCount;
    std::vector<const DescriptionField*> elementFields;
    std::vector<DescriptionField> listed;
    // The bytes a string or a file's contents put in place of the elements.
    std::string bytes;
    const bool byteValue = field != nullptr &&
                           (field->kind == DescriptionField::kString || field->kind == DescriptionField::kFileContents);
    if (byteValue)
    {
        // The bytes are copied as they are, one for each element, which is correct only if an
        // element is a single byte with no structure of its own.
        if (!ObjectDataEncoderDetail::IsLeaf(element) || element.GetNode().m_ByteSize != 1)
            return Fail(field->line, "'" + path + "' is not laid out as " +
                                         (field->kind == DescriptionField::kString ? "a string" : "an array of bytes"));
        if (field->kind == DescriptionField::kString)
            bytes = field->text;
        else if (!ObjectDataEncoderDetail::ReadFileBytes(field->text, bytes))
            return Fail(field->line,
                        FormatString("cannot read '%s' for '%s' (or it is larger than %u bytes)", field->text.c_str(),
                                     path.c_str(), unsigned(ObjectDataEncoderDetail::kMaxFileContentsBytes)));
        count = SInt32(bytes.size());
    }
    else if (field != nullptr)
    {
        count = field->count;
        // A null entry means the element is not described and keeps its default, or zeros past the
        // default count.
        elementFields.assign(size_t(count), nullptr);
        if (field->hasValueList)
        {
            if (!ObjectDataEncoderDetail::IsLeaf(element))
                return Fail(field->line, "only plain values can be listed inline: give the elements of '" + path +
                                             "' as '[i]' lines");
            // An inline list must give every element and can't be mixed with '[i]' lines: a count
            // of 3 with two values is refused instead of leaving the third at its default.
            if (field->valueList.size() != size_t(count) || !field->children.empty())
                return Fail(field->line,
                            FormatString("'%s' has %d element%s but the list gives %zu value%s", path.c_str(), count,
                                         count == 1 ? "" : "s", field->valueList.size(),
                                         field->valueList.size() == 1 ? "" : "s"));
            // Sized once before any address is taken, because elementFields keeps pointers into it
            // and later growth would move the entries. Each entry borrows the array's line, so a
            // bad value is reported there.
            listed.resize(field->valueList.size());
            for (size_t i = 0; i < listed.size(); ++i)
            {
                listed[i].line = field->line;
                listed[i].index = SInt32(i);
                listed[i].kind = DescriptionField::kScalar;
                listed[i].scalar = field->valueList[i];
                elementFields[i] = &listed[i];
            }
        }
        for (const DescriptionField& child : field->children)
        {
            if (child.index < 0)
                return Fail(child.line,
                            "'" + child.name + "' is no element: the elements of '" + path + "' are '[i]' lines");
            // Indexes start at 0, so with 3 elements [2] is the last and [3] is refused. This also
            // guards the lookups in elementFields below.
            if (child.index >= count)
                return Fail(child.line, FormatString("[%d] lies beyond the %d element%s of '%s'", child.index, count,
                                                     count == 1 ? "" : "s", path.c_str()));
            if (elementFields[size_t(child.index)] != nullptr)
                return Fail(child.line, FormatString("element [%d] of '%s' is set twice", child.index, path.c_str()));
            elementFields[size_t(child.index)] = &child;
        }
    }

    const size_t start = out.Size();
    out.Append(reinterpret_cast<const UInt8*>(&count), 4);
    if (out.bytes != nullptr)
        m_Spans.push_back(FieldSpan{start, out.Size(), field != nullptr ? field->line : m_ObjectLine, path});

    if (byteValue)
    {
        // The bytes replace the default elements, which are stepped over.
        Output discard{nullptr};
        // Steps by emitting each default element instead of skipping a fixed number of bytes, so
        // the source moves by exactly what the tree describes, alignment included.
        for (SInt32 i = 0; i < defaultCount; ++i)
        {
            if (!Emit(element, source, nullptr, path, discard))
                return false;
        }
        const size_t textStart = out.Size();
        out.Append(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size());
        if (out.bytes != nullptr)
            m_Spans.push_back(FieldSpan{textStart, out.Size(), field->line, path});
        return true;
    }

    // Every array is bounded, but arrays of arrays multiply: one object holds a bounded number.
    m_ElementCount += UInt64(std::max(count, defaultCount));
    if (m_ElementCount > ObjectDataEncoderDetail::kMaxObjectElements)
        return Fail(field != nullptr ? field->line : m_ObjectLine,
                    FormatString("'%s' makes the object hold more than %llu array elements, more than a description "
                                 "can sensibly describe",
                                 path.c_str(), (unsigned long long)ObjectDataEncoderDetail::kMaxObjectElements));
    // Elements below the default count start from the default's; later ones from zero values.
    Output discard{nullptr};
    ArraySpan elements{{}, 0, path};
    // Runs to the larger count. With 5 defaults and a count of 3, elements 3 and 4 are discarded
    // but still read, so the source ends up after the array. With 2 defaults and a count of 4,
    // elements 2 and 3 have no source and start from zeros.
    for (SInt32 i = 0; i < std::max(count, defaultCount); ++i)
    {
        Source* elementSource = i < defaultCount ? source : nullptr;
        const DescriptionField* elementField = i < SInt32(elementFields.size()) ? elementFields[size_t(i)] : nullptr;
        // Starts are noted only for elements that are kept, so their index in elementStarts is the
        // element's index.
        if (i < count)
            elements.elementStarts.push_back(out.Size());
        if (!Emit(element, elementSource, elementField, path + "[" + std::to_string(i) + "]",
                  i < count ? out : discard))
            return false;
    }
    // An empty or discarded array leaves no entry. Inner arrays are added while the loop above
    // runs, so they come before the array that contains them.
    if (out.bytes != nullptr && !elements.elementStarts.empty())
    {
        elements.end = out.Size();
        m_ArraySpans.push_back(std::move(elements));
    }
    return true;
}
