/*
 * Turns a type tree into per-node tables that tell how far a read position moves over the data.
 * Padding depends on the position modulo 4, so an Advance holds one byte count per residue, and
 * Then and ThenAlign chain them. Build links siblings in a forward pass, then runs backward so
 * that children are finished before their father. The tables fit the tree only as it was when
 * Build ran.
 */
#include "Runtime/Objects/Serialize/TypeTreeReadLayout.h"

#include "Runtime/Objects/Serialize/TypeTree.h"

#include <algorithm>

namespace TypeTreeReadLayoutDetail
{
// Sizes add up saturated: a stretch this long ends past any data.
UInt32 AddSaturated(UInt64 a, UInt64 b)
{
    return UInt32(std::min<UInt64>(a + b, 0xFFFFFFFFu));
}
} // namespace TypeTreeReadLayoutDetail

// From residue 3, a first step of 1 byte ends at residue 0, so entry 0 of the next advance
// applies.
TypeTreeReadLayout::Advance TypeTreeReadLayout::Advance::Then(const Advance& next) const
{
    Advance combined;
    for (UInt32 residue = 0; residue < 4; ++residue)
        combined.bytes[residue] =
            TypeTreeReadLayoutDetail::AddSaturated(bytes[residue], next.bytes[(residue + bytes[residue]) & 3]);
    return combined;
}

// The outer mask turns a padding of 4 into 0. One byte and its alignment give 4, 3, 2, 1 for
// residues 0 to 3.
TypeTreeReadLayout::Advance TypeTreeReadLayout::Advance::ThenAlign() const
{
    Advance aligned;
    for (UInt32 residue = 0; residue < 4; ++residue)
        aligned.bytes[residue] =
            TypeTreeReadLayoutDetail::AddSaturated(bytes[residue], (4 - ((residue + bytes[residue]) & 3)) & 3);
    return aligned;
}

UInt32 TypeTreeReadLayout::Advance::Minimum() const
{
    return std::min(std::min(bytes[0], bytes[1]), std::min(bytes[2], bytes[3]));
}

void TypeTreeReadLayout::Build(const TypeTree& tree)
{
    const size_t count = tree.GetNodeCount();
    m_Nodes.clear();
    m_Nodes.resize_uninitialized(count);
    // The resize leaves the records uninitialized, and the passes below write only links that
    // exist.
    for (Node& node : m_Nodes)
        node = Node{kNone, kNone, kNone, kNone, kNone, Advance::None(), Advance::None(), kNone, kFixed, false};

    // Siblings, as the iterator finds them: the next node of the same level before any shallower
    // one. Nodes still waiting for a sibling stay on a stack of rising levels.
    dynamic_array<UInt32> open(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        const UInt8 level = tree.GetNode(i).m_Level;
        // For levels 0 1 2 1, the last node drops index 2 as deeper, then becomes the next sibling
        // of index 1 and takes its place on the stack.
        while (!open.empty() && tree.GetNode(open.back()).m_Level > level)
            open.pop_back();
        if (!open.empty() && tree.GetNode(open.back()).m_Level == level)
        {
            m_Nodes[open.back()].nextSibling = UInt32(i);
            open.pop_back();
        }
        open.push_back(UInt32(i));
        if (i + 1 < count && tree.GetNode(i + 1).m_Level == level + 1)
            m_Nodes[i].firstChild = UInt32(i + 1);
    }

    // Children come after their father: from the last node back, every child is done first.
    for (size_t i = count; i-- > 0;)
    {
        const TypeTreeNode& stored = tree.GetNode(i);
        Node& node = m_Nodes[i];
        node.alignAfter = (stored.m_MetaFlag & TypeTreeNode::kAlignAfterFlag) != 0;
        if (stored.m_ByteSize != -1 && !(stored.m_MetaFlag & TypeTreeNode::kAnyChildAlignsFlag))
        {
            // Data of a stated size is skipped by that size, as the converting read does.
            node.kind = kFixed;
            for (UInt32& bytes : node.advance.bytes)
                bytes = UInt32(stored.m_ByteSize);
            if (node.alignAfter)
                node.advance = node.advance.ThenAlign();
            // Its children are still located inside it by the rules below.
        }
        // Collects the fixed bytes since the node's start or its last variable child. For int,
        // array, int, int with 4-byte ints, the array gets leading 4, the next int 0, the last 4,
        // and 8 remain as the tail.
        Advance stretch = Advance::None();
        UInt32 lastVariable = kNone;
        for (UInt32 child = node.firstChild; child != kNone; child = m_Nodes[child].nextSibling)
        {
            Node& childNode = m_Nodes[child];
            childNode.leading = stretch;
            childNode.previousVariable = lastVariable;
            if (childNode.kind == kFixed)
            {
                stretch = stretch.Then(childNode.advance);
                continue;
            }
            if (lastVariable == kNone)
                node.firstVariableChild = child;
            else
                m_Nodes[lastVariable].nextVariable = child;
            lastVariable = child;
            stretch = Advance::None();
        }
        // Nodes of a stated size got their kind and advance above; only their children had to be
        // located.
        if (stored.m_ByteSize != -1 && !(stored.m_MetaFlag & TypeTreeNode::kAnyChildAlignsFlag))
            continue;
        if (stored.m_IsArray)
        {
            node.kind = kArray;
            // The first child is the count, the second the element. The size stays kNone for a
            // variable or padded element.
            const UInt32 element = node.firstChild == kNone ? kNone : m_Nodes[node.firstChild].nextSibling;
            if (element != kNone && tree.GetNode(element).IsFixedSizeWithoutPadding())
                node.elementByteSize = UInt32(std::max<SInt32>(tree.GetNode(element).m_ByteSize, 0));
            continue;
        }
        if (lastVariable == kNone)
        {
            // The size follows from the children: an aligned one-byte field and a 4-byte int give
            // 8, 7, 6, 5.
            node.kind = kFixed;
            node.advance = node.alignAfter ? stretch.ThenAlign() : stretch;
        }
        else
        {
            node.kind = kVariableStruct;
            // Only the tail after the last variable child; the node's own alignment is left to
            // alignAfter.
            node.advance = stretch;
        }
    }
}

UInt32 TypeTreeReadLayout::GetMinimumSize(size_t node) const
{
    // A variable node is an array or contains one, and an array has a 4-byte count.
    return m_Nodes[node].kind == kFixed ? m_Nodes[node].advance.Minimum() : 4u;
}

// Finds the position after count repetitions without looping over them all. A result above end
// means they do not fit; its exact value then carries no meaning.
UInt64 TypeTreeReadLayout::ApplyRepeated(const Advance& advance, UInt64 position, UInt64 count, UInt64 end)
{
    // Four steps lead any residue into the cycle the residues then repeat.
    for (int step = 0; step < 4 && count > 0; ++step, --count)
    {
        position = advance.Apply(position);
        if (position > end)
            return position;
    }
    if (count == 0)
        return position;
    // With 3-byte steps from 0 and count 10, the four steps above reach 12, the cycle is 4 steps
    // of 12 bytes in total, one cycle reaches 24 and the two steps left give 30.
    const UInt64 residue = position & 3;
    UInt64 cycleEnd = position;
    UInt64 cycleLength = 0;
    do
    {
        cycleEnd = advance.Apply(cycleEnd);
        ++cycleLength;
    } while ((cycleEnd & 3) != residue);
    const UInt64 cycleBytes = cycleEnd - position;
    const UInt64 cycles = count / cycleLength;
    // Dividing keeps the product below from overflowing on huge counts; a cycle of zero bytes
    // never passes end.
    if (cycleBytes > 0 && cycles > (end + 1 - position) / cycleBytes)
        return end + 1;
    position += cycles * cycleBytes;
    for (count -= cycles * cycleLength; count > 0; --count)
        position = advance.Apply(position);
    return position;
}
