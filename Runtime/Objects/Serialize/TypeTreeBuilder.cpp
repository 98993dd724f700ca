/*
 * Builds a TypeTree while a transfer routine names its fields. BeginNode and EndNode must pair up:
 * one opens the root or a child of the current node, the other closes it and passes its size and
 * alignment mark to the father. Ranges must be set before the nodes they concern, because offsets
 * are taken as each node opens.
 */
#include "Runtime/Objects/Serialize/TypeTreeBuilder.h"

#include "Runtime/Objects/Serialize/TransferFlags.h"

TypeTreeBuilder::TypeTreeBuilder(TypeTree& tree, UInt32 flags)
    : TransferBase(flags), m_Tree(tree), m_ObjectStart(nullptr), m_ObjectLength(0), m_ScriptStart(nullptr),
      m_ScriptLength(0), m_NextIndex(0)
{
}

void TypeTreeBuilder::SetObjectRange(const void* start, size_t length)
{
    m_ObjectStart = static_cast<const UInt8*>(start);
    m_ObjectLength = length;
}

void TypeTreeBuilder::SetScriptRange(const void* start, size_t length)
{
    m_ScriptStart = static_cast<const UInt8*>(start);
    m_ScriptLength = length;
}

void TypeTreeBuilder::BeginNode(const char* name, const char* typeName, const void* data, UInt32 metaFlags)
{
    if (m_Current.IsNull())
    {
        // The tree already has a root, so the outermost node fills that one in instead of adding
        // another.
        m_Current = m_Tree.Root();
        CurrentNode().m_MetaFlag = metaFlags;
    }
    else
    {
        // Copied before the append, which may move the nodes. The any-child-aligns mark is not
        // inherited, because it describes the father's children.
        const UInt32 inherited = CurrentNode().m_MetaFlag;
        m_Current = m_Tree.AddChildNode(m_Current);
        CurrentNode().m_MetaFlag = (metaFlags | inherited) & ~UInt32(kAnyChildAlignsMetaFlag);
    }
    m_Tree.SetTypeName(m_Current, typeName);
    m_Tree.SetFieldName(m_Current, name);
    TypeTreeNode& node = CurrentNode();
    // Starts at 0 so that EndNode can add up the children; the default of -1 would stick.
    node.m_ByteSize = 0;
    if ((node.m_MetaFlag & kIgnoredNodeMetaFlag) && (m_Flags & kSkipIndexOfIgnoredNodes))
        node.m_Index = -1;
    else
        node.m_Index = m_NextIndex++;

    // Pointer comparisons through integers: the data may lie anywhere.
    const uintptr_t address = reinterpret_cast<uintptr_t>(data);
    // Without an object range no offset is recorded, not even for data inside the script range.
    if (data == nullptr || m_ObjectStart == nullptr)
        return;
    const uintptr_t objectStart = reinterpret_cast<uintptr_t>(m_ObjectStart);
    const uintptr_t scriptStart = reinterpret_cast<uintptr_t>(m_ScriptStart);
    // A field 12 bytes into the object gets 12; one 8 bytes into the script range gets 0x80000008.
    if (address >= objectStart && address - objectStart < m_ObjectLength)
        m_Tree.SetByteOffset(m_Current, SInt32(address - objectStart));
    else if (m_ScriptStart != nullptr && address >= scriptStart && address - scriptStart < m_ScriptLength)
        m_Tree.SetByteOffset(m_Current, SInt32(UInt32(address - scriptStart) | 0x80000000u));
}

void TypeTreeBuilder::EndNode()
{
    const TypeTreeNode closed = CurrentNode();
    m_Current = m_Current.Father();
    if (m_Current.IsNull())
        return;
    TypeTreeNode& parent = CurrentNode();
    // Children of 4 and 8 bytes give 12; one variable child makes the sum -1, and later children
    // leave it so.
    parent.m_ByteSize = parent.m_ByteSize == -1 || closed.m_ByteSize == -1 ? -1 : parent.m_ByteSize + closed.m_ByteSize;
    if (closed.m_MetaFlag & kAnyChildAlignsMetaFlag)
        parent.m_MetaFlag |= kAnyChildAlignsMetaFlag;
}

// Leaves the array node open for its element. The offset is recorded on the "size" child, not on
// the array.
void TypeTreeBuilder::BeginArray(const char* name, const char* typeName, const void* count, UInt32 metaFlags)
{
    BeginNode(name, typeName, nullptr, metaFlags);
    CurrentNode().m_IsArray = 1;
    BeginNode("size", "int", count, 0);
    SetByteSize(4);
    EndNode();
}

void TypeTreeBuilder::EndArray()
{
    // Replaces the sum of count and element, and must precede EndNode, which hands the size to the
    // father.
    SetByteSize(-1);
    EndNode();
}

void TypeTreeBuilder::SetByteSize(SInt32 size)
{
    CurrentNode().m_ByteSize = size;
}

void TypeTreeBuilder::SetVersion(int version)
{
    CurrentNode().m_Version = SInt16(version);
}

// Without children nothing is marked. Call it before the current node closes, since EndNode
// carries the mark upward.
void TypeTreeBuilder::Align()
{
    // The children were appended last, so the last node one level deeper is the last child.
    const UInt8 childLevel = UInt8(CurrentNode().m_Level + 1);
    for (size_t i = m_Tree.GetNodeCount(); i-- > m_Current.GetIndex() + 1;)
    {
        TypeTreeNode& node = m_Tree.GetNode(i);
        if (node.m_Level == childLevel)
        {
            node.m_MetaFlag |= kAlignAfterMetaFlag;
            CurrentNode().m_MetaFlag |= kAnyChildAlignsMetaFlag;
            return;
        }
    }
}

void TypeTreeBuilder::TransferTypelessData(const char* name, UInt32 metaFlags)
{
    BeginArray(name, "TypelessData", nullptr, metaFlags);
    BeginNode("data", "UInt8", nullptr, metaFlags);
    SetByteSize(1);
    EndNode();
    EndArray();
    // EndArray made the father current again, so this marks the whole array node, not its bytes.
    Align();
}
