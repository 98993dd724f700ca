#pragma once
// Walks the data of one object field by field along the type tree that describes its layout:
// composite fields, arrays with their element counts, and leaf values with their widths, padding
// included. Visitors print the values (the inspector) or reverse their byte order (the writer).
//   SwapDataVisitor swapper;
//   WalkTypeTreeData(tree.Root(), bytes.data(), bytes.size(), false, swapper);
//
// A count or size that does not fit in the data ends the walk: the answer is then false. Data a
// visitor steps over is skipped with the tree's read layout (TypeTreeReadLayout.h), so stepping
// over any number of elements costs no more than the data they take.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Objects/Serialize/TypeTree.h"

class TypeTreeDataVisitor
{
public:
    virtual ~TypeTreeDataVisitor() = default;

    // A field with members (not an array), before and after its members.
    virtual void BeginComposite(TypeTreeIterator node, int depth) {}
    virtual void EndComposite(TypeTreeIterator node, int depth) {}
    // An array; count is already read. countBytes points at the stored count (4 bytes). False steps
    // over the elements without visiting them.
    virtual bool BeginArray(TypeTreeIterator node, SInt32 count, UInt8* countBytes, int depth) { return true; }
    virtual void EndArray(TypeTreeIterator node, int depth) {}
    // Each array element, before it is walked; false steps over it and the elements after it
    // without visiting them.
    virtual bool BeginElement(TypeTreeIterator node, SInt32 index, int depth) { return true; }
    // A leaf value of node.GetNode().m_ByteSize bytes.
    virtual void Value(TypeTreeIterator node, UInt8* bytes, int depth) {}
};

// Walks the data from its start; positions are aligned counting from it, so the data must start
// at a multiple of 4 of its file. bytesUsed receives how far the walk got.
bool WalkTypeTreeData(TypeTreeIterator root, UInt8* data, size_t size, bool bigEndian, TypeTreeDataVisitor& visitor,
                      size_t* bytesUsed = nullptr);

// Reverses the byte order of every value and count: native data becomes big-endian data with
// bigEndian false, and back with true. A 32-bit colour keeps its bytes in stream order.
bool SwapTypeTreeData(TypeTreeIterator root, UInt8* data, size_t size, bool bigEndian);
