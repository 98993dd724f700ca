#include "Runtime/Objects/SerializedFile/TypeTreeDataWalker.h"

#include "Runtime/Objects/Serialize/SwapEndianBytes.h"

#include <algorithm>
#include <cstring>

namespace TypeTreeDataWalkerDetail
{
class Walker
{
public:
    Walker(UInt8* data, size_t size, bool bigEndian, TypeTreeDataVisitor& visitor)
        : m_Data(data), m_Size(size), m_Position(0), m_BigEndian(bigEndian), m_Visitor(visitor)
    {
    }

    size_t GetPosition() const { return m_Position; }

    bool Walk(TypeTreeIterator node, int depth, bool visit)
    {
        const TypeTreeNode& stored = node.GetNode();
        bool walked;
        if (stored.m_IsArray)
            walked = WalkArray(node, depth, visit);
        else if (!node.FirstChild().IsNull())
        {
            if (visit)
                m_Visitor.BeginComposite(node, depth);
            walked = true;
            for (TypeTreeIterator child = node.FirstChild(); walked && !child.IsNull(); child = child.Next())
                walked = Walk(child, depth + 1, visit);
            if (visit && walked)
                m_Visitor.EndComposite(node, depth);
        }
        else
        {
            if (stored.m_ByteSize < 0 || size_t(stored.m_ByteSize) > m_Size - m_Position)
                return false;
            if (visit)
                m_Visitor.Value(node, m_Data + m_Position, depth);
            m_Position += size_t(stored.m_ByteSize);
            walked = true;
        }
        if (walked && (stored.m_MetaFlag & TypeTreeNode::kAlignAfterFlag))
            m_Position = std::min(m_Size, (m_Position + 3) & ~size_t(3));
        return walked;
    }

private:
    bool WalkArray(TypeTreeIterator node, int depth, bool visit)
    {
        TypeTreeIterator sizeNode = node.FirstChild();
        TypeTreeIterator element = sizeNode.IsNull() ? sizeNode : sizeNode.Next();
        if (element.IsNull() || m_Size - m_Position < 4)
            return false;
        UInt8* countBytes = m_Data + m_Position;
        SInt32 count;
        std::memcpy(&count, countBytes, 4);
        if (m_BigEndian)
            SwapEndianBytes(count);
        m_Position += 4;
        // Every element takes at least one byte unless it is empty: counts beyond the data fail.
        const SInt32 elementSize = element.GetNode().m_ByteSize;
        if (count < 0 || (elementSize > 0 && UInt64(count) * UInt64(elementSize) > m_Size - m_Position))
            return false;
        const bool visitElements = !visit || m_Visitor.BeginArray(node, count, countBytes, depth);
        const bool visitEach = visit && visitElements;
        if (!visitEach && element.GetNode().IsFixedSizeWithoutPadding())
            m_Position += size_t(count) * size_t(elementSize);
        else
        {
            for (SInt32 i = 0; i < count; ++i)
            {
                const size_t before = m_Position;
                if (visitEach)
                    m_Visitor.BeginElement(element, i, depth + 1);
                if (!Walk(element, depth + 1, visitEach))
                    return false;
                // Elements that take no bytes are all alike: one is enough.
                if (m_Position == before)
                    break;
            }
        }
        if (visit)
            m_Visitor.EndArray(node, depth);
        return true;
    }

    UInt8* m_Data;
    size_t m_Size;
    size_t m_Position;
    bool m_BigEndian;
    TypeTreeDataVisitor& m_Visitor;
};

class SwapVisitor : public TypeTreeDataVisitor
{
public:
    bool BeginArray(TypeTreeIterator, SInt32, UInt8* countBytes, int) override
    {
        Swap(countBytes, 4);
        return true;
    }
    void Value(TypeTreeIterator node, UInt8* bytes, int) override { Swap(bytes, node.GetNode().m_ByteSize); }

private:
    static void Swap(UInt8* bytes, SInt32 size)
    {
        if (size == 2 || size == 4 || size == 8)
            std::reverse(bytes, bytes + size);
    }
};
} // namespace TypeTreeDataWalkerDetail

bool WalkTypeTreeData(TypeTreeIterator root, UInt8* data, size_t size, bool bigEndian, TypeTreeDataVisitor& visitor,
                      size_t* bytesUsed)
{
    TypeTreeDataWalkerDetail::Walker walker(data, size, bigEndian, visitor);
    const bool walked = walker.Walk(root, 0, true);
    if (bytesUsed != nullptr)
        *bytesUsed = walker.GetPosition();
    return walked;
}

bool SwapTypeTreeData(TypeTreeIterator root, UInt8* data, size_t size, bool bigEndian)
{
    TypeTreeDataWalkerDetail::SwapVisitor swapper;
    size_t used = 0;
    return WalkTypeTreeData(root, data, size, bigEndian, swapper, &used) && used == size;
}
