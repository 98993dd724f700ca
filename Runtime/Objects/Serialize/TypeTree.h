#pragma once
// TypeTree: the serialized description of a class's fields. Nodes are fixed 24-byte records in
// pre-order; the levels alone give the shape (a node's children are the following nodes one level
// deeper, up to the next node that is not deeper than it). Type and field names are 32-bit
// references: with bit 31 set an offset into the common-string block (CommonStrings.h), else an
// offset into the tree's own string buffer. A third array records each field's byte offset inside
// the described object (-1 where none; it may be shorter than the node list).
//
// TypeTreeIterator is a {tree, node index} cursor; an iterator without a tree is empty, and every
// navigation that finds nothing returns an empty one.
//   for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
//       printf("%s %s\n", child.GetType(), child.GetName());

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/TypeTreeReadLayout.h"

struct TypeTreeNode
{
    enum : UInt32
    {
        kAlignAfterFlag = 0x4000,
        kAnyChildAlignsFlag = 0x8000,
        kCommonStringBit = 0x80000000,
    };

    SInt16 m_Version;
    UInt8 m_Level;
    UInt8 m_IsArray;
    UInt32 m_Type;
    UInt32 m_Name;
    SInt32 m_ByteSize;
    SInt32 m_Index;
    UInt32 m_MetaFlag;

    // A fixed-size node without padding inside or after it: its data can be read or skipped as one
    // block of m_ByteSize bytes.
    bool IsFixedSizeWithoutPadding() const
    {
        return m_ByteSize != -1 && (m_MetaFlag & (kAlignAfterFlag | kAnyChildAlignsFlag)) == 0;
    }
};
static_assert(sizeof(TypeTreeNode) == 24, "the node record is the stored flat encoding");

// Calls the function with each field of the node in the order of the stored flat encoding, which
// packs them into 24 bytes: the one description of that order for its reader and its writer.
template<typename Node, typename Function>
void ForEachFlatNodeField(Node& node, Function&& function)
{
    function(node.m_Version);
    function(node.m_Level);
    function(node.m_IsArray);
    function(node.m_Type);
    function(node.m_Name);
    function(node.m_ByteSize);
    function(node.m_Index);
    function(node.m_MetaFlag);
}

class BoundedByteReader;
class TypeTree;

class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }

    const TypeTreeNode& GetNode() const;
    const char* GetType() const;
    const char* GetName() const;
    // The recorded byte offset, -1 when the offset list does not reach this node.
    SInt32 GetByteOffset() const;

    TypeTreeIterator FirstChild() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Father() const;
    // The last of this node's siblings (itself when it is the last).
    TypeTreeIterator Last() const;
    // The descendant reached by a dotted path of field names ("m_Rect.x"), or empty.
    TypeTreeIterator FindChild(const char* path) const;

    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && m_Index == other.m_Index; }
    bool operator!=(const TypeTreeIterator& other) const { return !(*this == other); }

private:
    const TypeTree* m_Tree;
    size_t m_Index;
};

class TypeTree
{
public:
    // One root node: version 1, level 0, byte size -1, index -1, both names 0.
    explicit TypeTree(MemoryLabel label = kMemTypeTree);

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    const TypeTreeNode& GetNode(size_t index) const { return m_Nodes[index]; }
    TypeTreeNode& GetNode(size_t index) { return m_Nodes[index]; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }
    const dynamic_array<SInt32>& GetByteOffsets() const { return m_ByteOffsets; }

    // Back to the single default root node.
    void Reset();

    // Appends a node one level below the parent, with the root's defaults.
    TypeTreeIterator AddChildNode(TypeTreeIterator parent);
    void SetTypeName(TypeTreeIterator node, const char* text) { GetNode(node.GetIndex()).m_Type = InternString(text); }
    void SetFieldName(TypeTreeIterator node, const char* text) { GetNode(node.GetIndex()).m_Name = InternString(text); }
    void SetByteOffset(TypeTreeIterator node, SInt32 offset);

    // The reference of a name: the common string's offset with bit 31 set, else the offset of the
    // equal string in the buffer, which is appended when it is not there yet.
    UInt32 InternString(const char* text);
    // The text of a reference; a reference that points outside its buffer gives "".
    const char* GetString(UInt32 reference) const;

    // Reads one stored tree, in the encoding of the serialized-file version and the reader's byte
    // order, and moves the reader past it. False when the data is not a valid tree (the reader may
    // then have failed). A tree read this way gets its read layout.
    bool ReadStored(BoundedByteReader& reader, int fileVersion);
    // The same from [cursor, end), swapped from the native byte order or not; the cursor moves past
    // a tree that was read.
    bool ReadStored(const UInt8*& cursor, const UInt8* end, int fileVersion, bool swapBytes);

    // What readers of data laid out by this tree need (see TypeTreeReadLayout.h); empty for trees
    // built in memory until BuildReadLayout.
    const TypeTreeReadLayout& GetReadLayout() const { return m_ReadLayout; }
    void BuildReadLayout() { m_ReadLayout.Build(*this); }

private:
    bool ReadFlat(BoundedByteReader& reader);
    // The offset of the string in the buffer, or TypeTreeReadLayout::kNone; indexes what the
    // buffer gained since the last call first.
    UInt32 FindInBuffer(const char* text);
    UInt32 FindIndexed(const char* text) const;
    void IndexBufferString(UInt32 offset);
    bool ReadNested(size_t nodeIndex, BoundedByteReader& reader, int fileVersion);

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<SInt32> m_ByteOffsets;
    TypeTreeReadLayout m_ReadLayout;
    // An open-addressing table of the buffer's strings by their hash (buffer offsets, kNone for
    // free slots), so that interning costs no scan of the buffer; it covers the buffer up to
    // m_IndexedEnd and catches up when asked.
    dynamic_array<UInt32> m_InternIndex;
    size_t m_InternedCount;
    size_t m_IndexedEnd;
};

// The equality that decides whether stored data can be read without conversion: byte sizes,
// versions, field and type names, the align-after flag and, pairwise, all children.
bool IsSameTypeTree(TypeTreeIterator a, TypeTreeIterator b);

// The nested stored encoding writes "SInt32" and "UInt32" where the engine says "int" and
// "unsigned int": the common references of the former become those of the latter.
UInt32 NormalizeIntegerTypeName(UInt32 reference);

// The length of the first component of a dotted path (up to the first '.' or the end).
size_t GetPathComponentLength(const char* path);
