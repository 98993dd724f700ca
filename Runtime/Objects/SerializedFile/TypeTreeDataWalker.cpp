#include "Runtime/Objects/SerializedFile/TypeTreeDataWalker.h"

#include "Runtime/Core/Bytes/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace TypeTreeDataWalkerDetail
{
class Walker
{
public:
    Walker(const TypeTree& tree, UInt8* data, size_t size, bool bigEndian, TypeTreeDataVisitor& visitor)
        : m_Layout(&tree.GetReadLayout()), m_Data(data), m_Size(size), m_Position(0), m_BigEndian(bigEndian),
          m_Visitor(visitor)
    {
        if (!m_Layout->IsBuilt())
        {
            m_OwnLayout.Build(tree);
            m_Layout = &m_OwnLayout;
        }
    }

    size_t GetPosition() const { return m_Position; }

    bool Walk(TypeTreeIterator node, int depth, bool visit)
    {
        if (!visit)
            return Skip(node.GetIndex());
        const TypeTreeNode& stored = node.GetNode();
        bool walked;
        if (stored.m_IsArray)
            walked = WalkArray(node, depth);
        else if (!node.FirstChild().IsNull())
        {
            m_Visitor.BeginComposite(node, depth);
            walked = true;
            for (UInt32 child = m_Layout->GetFirstChild(node.GetIndex()); walked && child != TypeTreeReadLayout::kNone;
                 child = m_Layout->GetNextSibling(child))
                walked = Walk(TypeTreeIterator(node.GetTree(), child), depth + 1, true);
            if (walked)
                m_Visitor.EndComposite(node, depth);
        }
        else
        {
            if (stored.m_ByteSize < 0 || size_t(stored.m_ByteSize) > m_Size - m_Position)
                return false;
            m_Visitor.Value(node, m_Data + m_Position, depth);
            m_Position += size_t(stored.m_ByteSize);
            walked = true;
        }
        if (walked && (stored.m_MetaFlag & TypeTreeNode::kAlignAfterFlag))
            m_Position = std::min(m_Size, (m_Position + 3) & ~size_t(3));
        return walked;
    }

private:
    // Steps over the node's data without visiting it; false when the data ends before it does.
    bool Skip(size_t node)
    {
        auto readCount = [this](UInt64 position) {
            SInt32 count = 0;
            if (position + 4 <= m_Size)
                std::memcpy(&count, m_Data + position, 4);
            if (m_BigEndian)
                SwapEndianBytes(count);
            return count;
        };
        const UInt64 end = m_Layout->Skip(node, m_Position, m_Size, readCount);
        if (end > m_Size)
            return false;
        m_Position = size_t(end);
        return true;
    }

    bool SkipElements(size_t element, SInt32 count)
    {
        if (m_Layout->IsFixed(element))
        {
            const UInt64 end = TypeTreeReadLayout::ApplyRepeated(m_Layout->GetFixedAdvance(element), m_Position,
                                                                 UInt64(count), m_Size);
            if (end > m_Size)
                return false;
            m_Position = size_t(end);
            return true;
        }
        // Each element holds a count and takes at least its 4 bytes.
        for (SInt32 i = 0; i < count; ++i)
        {
            if (!Skip(element))
                return false;
        }
        return true;
    }

    bool WalkArray(TypeTreeIterator node, int depth)
    {
        TypeTreeIterator sizeNode = node.FirstChild();
        TypeTreeIterator element =
            sizeNode.IsNull() ? sizeNode
                              : TypeTreeIterator(node.GetTree(), m_Layout->GetNextSibling(sizeNode.GetIndex()));
        if (sizeNode.IsNull() || element.GetIndex() == TypeTreeReadLayout::kNone || m_Size - m_Position < 4)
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
        if (!m_Visitor.BeginArray(node, count, countBytes, depth))
        {
            // The elements as the count stored in front of them says.
            m_Position -= 4;
            if (!Skip(node.GetIndex()))
                return false;
            m_Visitor.EndArray(node, depth);
            return true;
        }
        for (SInt32 i = 0; i < count; ++i)
        {
            if (!m_Visitor.BeginElement(element, i, depth + 1))
            {
                if (!SkipElements(element.GetIndex(), count - i))
                    return false;
                break;
            }
            const size_t before = m_Position;
            if (!Walk(element, depth + 1, true))
                return false;
            // Elements that take no bytes are all alike: one is enough.
            if (m_Position == before)
                break;
        }
        m_Visitor.EndArray(node, depth);
        return true;
    }

    const TypeTreeReadLayout* m_Layout;
    TypeTreeReadLayout m_OwnLayout;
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
    void Value(TypeTreeIterator node, UInt8* bytes, int) override
    {
        if (!IsPackedColor(node))
            Swap(bytes, node.GetNode().m_ByteSize);
    }

    // A 32-bit colour ("rgba" of a "ColorRGBA"): its four bytes are r, g, b, a in stream order in
    // either byte order, as the readers take them.
    static bool IsPackedColor(TypeTreeIterator node)
    {
        if (node.GetNode().m_ByteSize != 4 || std::strcmp(node.GetName(), "rgba") != 0)
            return false;
        const TypeTreeIterator father = node.Father();
        return !father.IsNull() && std::strcmp(father.GetType(), "ColorRGBA") == 0;
    }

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
    TypeTreeDataWalkerDetail::Walker walker(*root.GetTree(), data, size, bigEndian, visitor);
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
