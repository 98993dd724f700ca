#pragma once
// What readers of stored data need to know about a TypeTree's nodes, worked out once per tree so
// that walking data never costs (nodes x bytes):
//   - each node's next sibling (the tree itself only has levels, so a sibling is a scan away);
//   - which nodes have data of a size that follows from the tree alone ("fixed": no array below
//     them; their padding may still depend on where they start). Such a node is skipped in one
//     step, whatever its byte size claims and however many children it has;
//   - for the other nodes, their variable children in order, and the fixed stretch before each
//     child and after the last variable one, so that skipping or locating a child steps over
//     variable children only. A variable node always holds an array, whose count takes 4 bytes:
//     every step over one moves through the data.
// Data positions are stream positions; the padding after a field rounds the stream position up to
// a multiple of 4, so the size of a fixed stretch is kept for each of the four start residues.
//   TypeTreeReadLayout layout;
//   layout.Build(tree);
//   UInt64 end = layout.Skip(nodeIndex, position, dataEnd, readCount);

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class TypeTree;

class TypeTreeReadLayout
{
public:
    enum : UInt32
    {
        kNone = 0xFFFFFFFF
    };

    // An advance that depends on the start position's residue modulo 4: p -> p + bytes[p & 3].
    struct Advance
    {
        UInt32 bytes[4];

        static Advance None() { return Advance{{0, 0, 0, 0}}; }
        UInt64 Apply(UInt64 position) const { return position + bytes[position & 3]; }
        // This advance, then the next one.
        Advance Then(const Advance& next) const;
        // This advance, then padding to a multiple of 4.
        Advance ThenAlign() const;
        // The smallest number of bytes it moves.
        UInt32 Minimum() const;
    };

    TypeTreeReadLayout() : m_Nodes(kMemTypeTree) {}

    // Works the facts out for every node of the tree (the tree may be replaced afterwards only by
    // building again).
    void Build(const TypeTree& tree);
    bool IsBuilt() const { return !m_Nodes.empty(); }
    void Clear() { m_Nodes.clear_dealloc(); }

    UInt32 GetNextSibling(size_t node) const { return m_Nodes[node].nextSibling; }
    UInt32 GetFirstChild(size_t node) const { return m_Nodes[node].firstChild; }
    // True when the node's data size follows from the tree alone.
    bool IsFixed(size_t node) const { return m_Nodes[node].kind == kFixed; }
    // The fixed node's size from a start position.
    const Advance& GetFixedAdvance(size_t node) const { return m_Nodes[node].advance; }
    // The stretch of fixed siblings between the child's previous variable sibling (or the start of
    // its father's data) and the child.
    const Advance& GetLeadingAdvance(size_t node) const { return m_Nodes[node].leading; }
    UInt32 GetPreviousVariableSibling(size_t node) const { return m_Nodes[node].previousVariable; }
    UInt32 GetNextVariableSibling(size_t node) const { return m_Nodes[node].nextVariable; }
    UInt32 GetFirstVariableChild(size_t node) const { return m_Nodes[node].firstVariableChild; }
    // The smallest number of bytes the node's data can take: its fixed size, 4 for a node that
    // holds an array's count.
    UInt32 GetMinimumSize(size_t node) const;

    // The position behind the stored data of the node that starts at the position, reading array
    // counts with readCount(position) -> SInt32. A position past the end is given back as it is:
    // nothing beyond the data is walked.
    template<typename ReadCount>
    UInt64 Skip(size_t node, UInt64 position, UInt64 end, ReadCount& readCount) const;

    // The advance applied count times in a row: a few steps, then whole cycles of the residues at
    // once. A result past the end only says so.
    static UInt64 ApplyRepeated(const Advance& advance, UInt64 position, UInt64 count, UInt64 end);

private:
    enum Kind : UInt8
    {
        kFixed,
        kArray,
        kVariableStruct
    };

    struct Node
    {
        UInt32 nextSibling;
        UInt32 firstChild;
        UInt32 firstVariableChild;
        UInt32 previousVariable;
        UInt32 nextVariable;
        // Fixed nodes: their size. Variable structs: the fixed stretch after their last variable
        // child (their own padding comes on top).
        Advance advance;
        Advance leading;
        UInt32 elementByteSize; // arrays: the element's byte size when it can be trusted, else kNone
        Kind kind;
        bool alignAfter;
    };

    dynamic_array<Node> m_Nodes;
};

template<typename ReadCount>
UInt64 TypeTreeReadLayout::Skip(size_t node, UInt64 position, UInt64 end, ReadCount& readCount) const
{
    if (position > end)
        return position;
    const Node& record = m_Nodes[node];
    switch (record.kind)
    {
        case kFixed: return record.advance.Apply(position);
        case kArray:
        {
            const SInt32 count = readCount(position);
            position += 4;
            const UInt32 element = record.firstChild == kNone ? kNone : m_Nodes[record.firstChild].nextSibling;
            if (element != kNone && count > 0)
            {
                if (record.elementByteSize != kNone)
                    position += UInt64(count) * record.elementByteSize;
                else if (m_Nodes[element].kind == kFixed)
                    position = ApplyRepeated(m_Nodes[element].advance, position, UInt64(count), end);
                else
                {
                    // Every element holds a count: each one moves at least 4 bytes on.
                    for (SInt32 i = 0; i < count && position <= end; ++i)
                        position = Skip(element, position, end, readCount);
                }
            }
            break;
        }
        case kVariableStruct:
            for (UInt32 child = record.firstVariableChild; child != kNone; child = m_Nodes[child].nextVariable)
            {
                position = Skip(child, m_Nodes[child].leading.Apply(position), end, readCount);
                if (position > end)
                    return position;
            }
            position = record.advance.Apply(position);
            break;
    }
    if (record.alignAfter)
        position = (position + 3) & ~UInt64(3);
    return position;
}
