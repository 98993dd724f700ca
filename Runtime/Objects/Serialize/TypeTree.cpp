/*
 * Keeps a class's field description as a flat pre-order node list and restores it from two stored
 * encodings. Nodes hold no links: the iterator finds children, siblings and fathers by scanning
 * neighbours and comparing levels, so node order is the structure. ReadStored resets the tree,
 * picks the flat or nested reader by file version and builds the read layout only after success.
 * Names go through InternString, which tries the common strings, then the tree's own buffer by a
 * hash index, then appends. That index can be dropped, because it is rebuilt from the buffer when
 * needed.
 */
#include "Runtime/Objects/Serialize/TypeTree.h"

#include "Runtime/Core/Bytes/BoundedByteReader.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Strings/CommonStrings.h"
#include "Runtime/Objects/Serialize/ReadWorkCounters.h"

#include <cstring>

namespace TypeTreeDetail
{
// Limits of the nested encoding: ReadNested gives up on a node with more children or at level 50
// and deeper, which also bounds its recursion.
constexpr UInt32 kMaxNestedChildren = 5000;
constexpr int kMaxNestedLevel = 50;

TypeTreeNode DefaultNode(UInt8 level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_Type = 0;
    node.m_Name = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

// The pointer must lie inside the common-string block, as only its distance from the start is
// kept: a string 5 bytes in becomes 0x80000005.
UInt32 CommonReference(const char* common)
{
    return UInt32(common - GetCommonStringBufferBegin()) | TypeTreeNode::kCommonStringBit;
}

// The bytes of one node of the flat encoding: the node record's fields, packed.
constexpr UInt64 kFlatNodeSize = 24;

// A name of the nested encoding: the characters up to the first zero byte, or to the end of the
// data when there is none.
void ReadStoredName(BoundedByteReader& reader, CoreString& text)
{
    reader.ReadNullTerminatedString(text, SIZE_MAX, UnterminatedString::kEndsAtEnd);
}

// FNV-1a up to the terminator; the cast to UInt8 keeps characters above 127 from being
// sign-extended into the hash.
size_t HashName(const char* text)
{
    size_t hash = 14695981039346656037ull;
    for (; *text != 0; ++text)
        hash = (hash ^ UInt8(*text)) * 1099511628211ull;
    return hash;
}
} // namespace TypeTreeDetail

// Iterator.

const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNode(m_Index);
}

const char* TypeTreeIterator::GetType() const
{
    return m_Tree->GetString(GetNode().m_Type);
}

const char* TypeTreeIterator::GetName() const
{
    ++GetReadWorkCounters().storedNamesRead;
    return m_Tree->GetString(GetNode().m_Name);
}

SInt32 TypeTreeIterator::GetByteOffset() const
{
    const dynamic_array<SInt32>& offsets = m_Tree->GetByteOffsets();
    return m_Index < offsets.size() ? offsets[m_Index] : -1;
}

// In pre-order a first child can only be the very next node, so one level comparison decides. The
// iterator must not be empty.
TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    const size_t next = m_Index + 1;
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(next).m_Level == GetNode().m_Level + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

// Deeper nodes in between are this node's own subtree; a shallower one ends the family. With
// levels 0 1 2 2 1, index 1 leads to index 4, while index 3 finds nothing because index 4 is
// shallower.
TypeTreeIterator TypeTreeIterator::Next() const
{
    const UInt8 level = GetNode().m_Level;
    for (size_t i = m_Index + 1; i < m_Tree->GetNodeCount(); ++i)
    {
        const UInt8 other = m_Tree->GetNode(i).m_Level;
        if (other == level)
            return TypeTreeIterator(m_Tree, i);
        if (other < level)
            break;
    }
    return TypeTreeIterator();
}

// In pre-order the nearest earlier node one level up is the father, so the scan runs backward and
// stops at the first match.
TypeTreeIterator TypeTreeIterator::Father() const
{
    const UInt8 level = GetNode().m_Level;
    if (level == 0)
        return TypeTreeIterator();
    for (size_t i = m_Index; i-- > 0;)
    {
        if (m_Tree->GetNode(i).m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

size_t GetPathComponentLength(const char* path)
{
    const char* dot = std::strchr(path, '.');
    return dot != nullptr ? size_t(dot - path) : std::strlen(path);
}

// Each outer round resolves one path component. For "m_Rect.x" the first round compares 6
// characters with the children's names, the second looks for "x" below the match. The first
// matching sibling is taken; later ones of the same name are not tried.
TypeTreeIterator TypeTreeIterator::FindChild(const char* path) const
{
    TypeTreeIterator node = *this;
    while (!node.IsNull())
    {
        const size_t length = GetPathComponentLength(path);
        TypeTreeIterator child = node.FirstChild();
        while (!child.IsNull())
        {
            const char* name = child.GetName();
            // The name must also end here, or "m_Rect" would match "m_RectOffset". Reading
            // name[length] stays in bounds because the characters before it were equal and
            // non-zero.
            if (std::strncmp(name, path, length) == 0 && name[length] == 0)
                break;
            child = child.Next();
        }
        if (child.IsNull() || path[length] == 0)
            return child;
        node = child;
        // Reached only when path[length] is the dot, so the extra 1 steps over it.
        path += length + 1;
    }
    return TypeTreeIterator();
}

// Tree.

TypeTree::TypeTree(MemoryLabel label)
    : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label), m_InternIndex(label), m_InternedCount(0),
      m_IndexedEnd(0)
{
    m_Nodes.push_back(TypeTreeDetail::DefaultNode(0));
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    m_ReadLayout.Clear();
    m_InternIndex.clear();
    m_InternedCount = 0;
    m_IndexedEnd = 0;
    m_Nodes.push_back(TypeTreeDetail::DefaultNode(0));
}

// The new node goes to the end of the list, so pre-order holds only if the parent is the last node
// or one of its ancestors. The append may move the array: node references taken earlier become
// invalid, while iterators stay usable because they hold an index.
TypeTreeIterator TypeTree::AddChildNode(TypeTreeIterator parent)
{
    m_ReadLayout.Clear();
    m_Nodes.push_back(TypeTreeDetail::DefaultNode(UInt8(parent.GetNode().m_Level + 1)));
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

// The list grows on demand, and the nodes skipped on the way get -1, which reads as no offset.
void TypeTree::SetByteOffset(TypeTreeIterator node, SInt32 offset)
{
    if (m_ByteOffsets.size() <= node.GetIndex())
        m_ByteOffsets.resize(node.GetIndex() + 1, -1);
    m_ByteOffsets[node.GetIndex()] = offset;
}

UInt32 TypeTree::InternString(const char* text)
{
    if (const char* common = FindCommonString(GetCommonStringTable(), text))
        return TypeTreeDetail::CommonReference(common);
    const UInt32 found = FindInBuffer(text);
    if (found != TypeTreeReadLayout::kNone)
        return found;
    const size_t size = m_StringBuffer.size();
    const size_t length = std::strlen(text) + 1;
    m_StringBuffer.insert(m_StringBuffer.end(), text, text + length);
    IndexBufferString(UInt32(size));
    // The appended string is indexed already, so the catch-up walk in FindInBuffer has to resume
    // after it.
    m_IndexedEnd = m_StringBuffer.size();
    return UInt32(size);
}

UInt32 TypeTree::FindInBuffer(const char* text)
{
    // Strings the buffer gained without interning (a whole stored buffer) are indexed first, each
    // only when no equal one comes before it: a lookup answers the first equal string.
    const size_t size = m_StringBuffer.size();
    // For "x", "y", "x" at offsets 0, 2 and 4 this indexes 0 and 2 and passes over 4, so "x"
    // resolves to 0.
    while (m_IndexedEnd < size)
    {
        const char* candidate = m_StringBuffer.data() + m_IndexedEnd;
        const size_t length = strnlen(candidate, size - m_IndexedEnd);
        if (length == size - m_IndexedEnd)
            break; // no terminator: not a string a reference can name
        if (FindIndexed(candidate) == TypeTreeReadLayout::kNone)
            IndexBufferString(UInt32(m_IndexedEnd));
        m_IndexedEnd += length + 1;
    }
    return FindIndexed(text);
}

// Linear probing: a free slot proves the text absent, since entries are not removed one by one.
// The loop ends because IndexBufferString keeps at least half of the slots free.
UInt32 TypeTree::FindIndexed(const char* text) const
{
    // With no slots the mask would wrap to all ones and the first probe would read outside the
    // table.
    if (m_InternIndex.empty())
        return TypeTreeReadLayout::kNone;
    // The mask stands in for a modulo because the size is a power of two: 64 at first, then
    // doubled.
    const size_t mask = m_InternIndex.size() - 1;
    UInt64 compared = 0;
    UInt32 found = TypeTreeReadLayout::kNone;
    for (size_t slot = TypeTreeDetail::HashName(text) & mask; m_InternIndex[slot] != TypeTreeReadLayout::kNone;
         slot = (slot + 1) & mask)
    {
        ++compared;
        if (std::strcmp(m_StringBuffer.data() + m_InternIndex[slot], text) == 0)
        {
            found = m_InternIndex[slot];
            break;
        }
    }
    GetReadWorkCounters().internComparisons += compared;
    return found;
}

// Adds the offset without checking for an equal entry, so the text must have been looked up
// before.
void TypeTree::IndexBufferString(UInt32 offset)
{
    // At most half full: lookups of absent names end quickly.
    if (2 * (m_InternedCount + 1) > m_InternIndex.size())
    {
        // With 64 slots the 33rd string causes growth to 128, as 2 * 33 > 64. Slots depend on the
        // mask, so the old entries are inserted anew. They fill at most a quarter of the new
        // table, so the nested calls do not grow it again.
        dynamic_array<UInt32> previous(m_InternIndex.get_memory_label());
        previous.swap(m_InternIndex);
        m_InternIndex.clear();
        m_InternIndex.resize(std::max<size_t>(64, previous.size() * 2), UInt32(TypeTreeReadLayout::kNone));
        m_InternedCount = 0;
        for (UInt32 entry : previous)
        {
            if (entry != TypeTreeReadLayout::kNone)
                IndexBufferString(entry);
        }
    }
    const size_t mask = m_InternIndex.size() - 1;
    size_t slot = TypeTreeDetail::HashName(m_StringBuffer.data() + offset) & mask;
    while (m_InternIndex[slot] != TypeTreeReadLayout::kNone)
        slot = (slot + 1) & mask;
    m_InternIndex[slot] = offset;
    ++m_InternedCount;
}

const char* TypeTree::GetString(UInt32 reference) const
{
    const UInt32 offset = reference & ~UInt32(TypeTreeNode::kCommonStringBit);
    if (reference & TypeTreeNode::kCommonStringBit)
    {
        const char* begin = GetCommonStringBufferBegin();
        return offset < UInt32(GetCommonStringBufferEnd() - begin) ? begin + offset : GetCommonEmptyString();
    }
    // Stored buffers are given a final NUL when read, so every offset inside ends in the buffer.
    return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : GetCommonEmptyString();
}

// A common reference must come from InternString, so that its offset lies inside the block. Both
// replacement names must be common strings too, because CommonReference needs a pointer into that
// block.
UInt32 NormalizeIntegerTypeName(UInt32 reference)
{
    if (!(reference & TypeTreeNode::kCommonStringBit))
        return reference;
    const char* text = GetCommonStringBufferBegin() + (reference & ~UInt32(TypeTreeNode::kCommonStringBit));
    if (std::strcmp(text, "SInt32") == 0)
        return TypeTreeDetail::CommonReference(FindCommonString(GetCommonStringTable(), "int"));
    if (std::strcmp(text, "UInt32") == 0)
        return TypeTreeDetail::CommonReference(FindCommonString(GetCommonStringTable(), "unsigned int"));
    return reference;
}

// The cursor moves only on success; after false it still points at the start of the tree.
bool TypeTree::ReadStored(const UInt8*& cursor, const UInt8* end, int fileVersion, bool swapBytes)
{
    const ByteOrder swapped =
        kNativeByteOrder == ByteOrder::kLittleEndian ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian;
    BoundedByteReader reader(cursor, UInt64(end - cursor), swapBytes ? swapped : kNativeByteOrder);
    if (!ReadStored(reader, fileVersion))
        return false;
    cursor += reader.Position();
    return true;
}

bool TypeTree::ReadStored(BoundedByteReader& reader, int fileVersion)
{
    Reset();
    // Version 10 and those from 12 on are flat; 11 and those below 10 are nested, read recursively
    // into the root that Reset left at index 0.
    const bool read = fileVersion == 10 || fileVersion >= 12 ? ReadFlat(reader) : ReadNested(0, reader, fileVersion);
    // Names are only interned while the tree is read.
    m_InternIndex.clear_dealloc();
    // With both counters at 0, a later InternString that needs the buffer indexes all of it again
    // first.
    m_InternedCount = 0;
    m_IndexedEnd = 0;
    // After a failure the tree keeps what was read so far and has no layout, so callers must go by
    // the result.
    if (read)
        BuildReadLayout();
    return read;
}

// The order is node count, string size, packed nodes, string bytes. Two nodes with 10 string bytes
// need 2 * 24 + 10 = 58 bytes after the counts. Names are stored as finished references, so
// nothing is interned.
bool TypeTree::ReadFlat(BoundedByteReader& reader)
{
    const SInt32 nodeCount = reader.ReadS32();
    const SInt32 stringSize = reader.ReadS32();
    if (reader.Failed())
        return false;
    // Counts come from the file: both are checked against what is left before anything is sized.
    if (nodeCount <= 0 || stringSize < 0 ||
        UInt64(nodeCount) * TypeTreeDetail::kFlatNodeSize + UInt64(stringSize) > reader.Remaining())
    {
        reader.Fail();
        return false;
    }

    m_Nodes.resize_uninitialized(size_t(nodeCount));
    // Fields are read one by one rather than as a block, so that byte order is handled for each
    // value.
    for (TypeTreeNode& node : m_Nodes)
        ForEachFlatNodeField(node, [&reader](auto& field) { reader.Read(field); });
    m_StringBuffer.resize_uninitialized(size_t(stringSize));
    reader.ReadBytes(m_StringBuffer.data(), UInt64(stringSize));
    if (!m_StringBuffer.empty() && m_StringBuffer.back() != 0)
        m_StringBuffer.push_back(0);
    return !reader.Failed();
}

// Reads one node and then its children by recursion. A child's record follows directly, so
// appending nodes as they are read yields pre-order.
bool TypeTree::ReadNested(size_t nodeIndex, BoundedByteReader& reader, int fileVersion)
{
    CoreString typeName;
    CoreString fieldName;
    TypeTreeDetail::ReadStoredName(reader, typeName);
    TypeTreeDetail::ReadStoredName(reader, fieldName);
    const UInt32 type = NormalizeIntegerTypeName(InternString(typeName.c_str()));
    const UInt32 name = InternString(fieldName.c_str());

    // Valid only until AddChildNode below, which may move the array; the loop therefore uses
    // nodeIndex.
    TypeTreeNode& node = m_Nodes[nodeIndex];
    node.m_Type = type;
    node.m_Name = name;
    SInt32 byteSize = 0;
    // Version 3 stores neither index nor meta flag, so both start from the node's defaults, -1 and
    // 0, and keep them there.
    SInt32 index = node.m_Index;
    SInt32 isArray = 0;
    SInt32 version = 0;
    SInt32 metaFlag = SInt32(node.m_MetaFlag);
    reader.Read(byteSize);
    if (fileVersion == 2)
        reader.Skip(4);
    if (fileVersion != 3)
        reader.Read(index);
    reader.Read(isArray);
    reader.Read(version);
    if (fileVersion != 3)
        reader.Read(metaFlag);
    const SInt32 childCount = reader.ReadS32();
    // One check covers the reads above, before their values reach the node or the count drives the
    // loop.
    if (reader.Failed())
        return false;

    node.m_ByteSize = byteSize;
    node.m_Index = index;
    node.m_IsArray = UInt8(isArray);
    node.m_Version = SInt16(version);
    node.m_MetaFlag = UInt32(metaFlag);
    // The unsigned cast refuses negative counts as well: -1 becomes 4294967295.
    if (UInt32(childCount) > TypeTreeDetail::kMaxNestedChildren || node.m_Level >= TypeTreeDetail::kMaxNestedLevel)
    {
        ErrorString("Fatal error while reading file. Header is invalid!");
        return false;
    }
    for (SInt32 i = 0; i < childCount; ++i)
    {
        const size_t child = AddChildNode(TypeTreeIterator(this, nodeIndex)).GetIndex();
        if (!ReadNested(child, reader, fileVersion))
            return false;
    }
    return true;
}

// Names are compared as text, because equal references in two trees can point into different
// buffers. Index, array mark and the other meta flags do not count. Both iterators must be
// non-empty.
bool IsSameTypeTree(TypeTreeIterator a, TypeTreeIterator b)
{
    const TypeTreeNode& nodeA = a.GetNode();
    const TypeTreeNode& nodeB = b.GetNode();
    if (nodeA.m_ByteSize != nodeB.m_ByteSize || nodeA.m_Version != nodeB.m_Version ||
        std::strcmp(a.GetName(), b.GetName()) != 0 || std::strcmp(a.GetType(), b.GetType()) != 0 ||
        (nodeA.m_MetaFlag & TypeTreeNode::kAlignAfterFlag) != (nodeB.m_MetaFlag & TypeTreeNode::kAlignAfterFlag))
        return false;
    TypeTreeIterator childA = a.FirstChild();
    TypeTreeIterator childB = b.FirstChild();
    for (; !childA.IsNull() && !childB.IsNull(); childA = childA.Next(), childB = childB.Next())
    {
        if (!IsSameTypeTree(childA, childB))
            return false;
    }
    // Both lists must end together: two children against three differ even if the first two match.
    return childA.IsNull() && childB.IsNull();
}
