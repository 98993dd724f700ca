#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cstring>

ConvertingReadTransfer::ConvertingReadTransfer(UInt32 flags, MemoryLabel label, TypeTreeIterator storedRoot,
                                               UInt32 position, UInt32 size)
    : TransferBase(flags), m_MemoryLabel(label), m_StartPosition(position), m_EndPosition(UInt64(position) + size),
      m_StoredRoot(storedRoot), m_Fields(kMemSerialization), m_Arrays(kMemSerialization), m_FieldClosed(false)
{
    m_Fields.reserve(64);
    m_Arrays.reserve(64);
}

void ConvertingReadTransfer::PushField(TypeTreeIterator node, const char* typeName, UInt64 position)
{
    m_Fields.push_back(FieldFrame{node, typeName, position, 1, node.FirstChild(), position});
}

int ConvertingReadTransfer::BeginField(const char* name, const char* typeName, ConversionFunction* conversion,
                                       bool waiveTypeCheck)
{
    m_FieldClosed = false;
    if (conversion != nullptr)
        *conversion = nullptr;
    if (m_Fields.empty())
    {
        if (std::strcmp(name, m_StoredRoot.GetName()) != 0)
            ErrorString("name != m_OldBaseType.Name ()");
        PushField(m_StoredRoot, typeName, m_StartPosition);
        return kFieldMatchesType;
    }

    FieldFrame& frame = m_Fields.back();
    // Fields read in stored order are found at the cached child with one comparison.
    TypeTreeIterator found;
    UInt64 position = frame.cachedPosition;
    for (TypeTreeIterator child = frame.cachedChild; !child.IsNull(); child = child.Next())
    {
        if (std::strcmp(child.GetName(), name) == 0)
        {
            found = child;
            break;
        }
        position = SkipNode(child, position);
    }
    if (found.IsNull())
    {
        position = frame.position;
        for (TypeTreeIterator child = frame.node.FirstChild(); !child.IsNull(); child = child.Next())
        {
            const char* storedName = child.GetName();
            if (std::strcmp(storedName, name) == 0 || IsFormerFieldName(frame.typeName, name, storedName))
            {
                found = child;
                break;
            }
            position = SkipNode(child, position);
        }
    }
    if (found.IsNull())
        return kFieldAbsent;

    frame.cachedChild = found;
    frame.cachedPosition = position;
    // The element of an array: its position follows from the element index.
    if (frame.node.GetNode().m_IsArray && found != frame.node.FirstChild())
        position = ElementPosition(found, position);
    PushField(found, typeName, position);

    if (waiveTypeCheck || std::strcmp(found.GetType(), typeName) == 0)
        return found.GetNode().IsFixedSizeWithoutPadding() ? kFieldFastPath : kFieldMatchesType;
    if (conversion != nullptr)
        *conversion = FindTypeConversion(found.GetType(), typeName);
    return kFieldConverted;
}

void ConvertingReadTransfer::EndField()
{
    m_Fields.pop_back();
    m_FieldClosed = true;
}

UInt64 ConvertingReadTransfer::ElementPosition(TypeTreeIterator element, UInt64 dataStart)
{
    if (m_Arrays.empty())
        return dataStart;
    ArrayFrame& array = m_Arrays.back();
    const SInt32 index = array.index++;
    const TypeTreeNode& node = element.GetNode();
    if (node.IsFixedSizeWithoutPadding())
        return dataStart + UInt64(index) * UInt64(std::max<SInt32>(node.m_ByteSize, 0));
    // Elements read in order continue from the previous one; going back starts over.
    UInt64 position = dataStart;
    SInt32 walked = 0;
    if (index >= array.cachedIndex)
    {
        position = array.cachedPosition;
        walked = array.cachedIndex;
    }
    for (; walked < index && position <= m_EndPosition; ++walked)
        position = SkipNode(element, position);
    array.cachedIndex = index;
    array.cachedPosition = position;
    return position;
}

SInt32 ConvertingReadTransfer::ReadStoredCount(UInt64 position)
{
    SInt32 count = 0;
    m_Reader.ReadAt(position, count);
    if (NeedsByteSwap())
        SwapEndianBytes(count);
    return count;
}

UInt64 ConvertingReadTransfer::SkipNode(TypeTreeIterator node, UInt64 position)
{
    // Past the object's end nothing more can be found: corrupt sizes cost no further work.
    if (position > m_EndPosition)
        return position;
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_ByteSize != -1 && !(stored.m_MetaFlag & kAnyChildAlignsMetaFlag))
        position += UInt64(std::max<SInt32>(stored.m_ByteSize, 0));
    else if (stored.m_IsArray)
    {
        const SInt32 count = ReadStoredCount(position);
        position += 4;
        TypeTreeIterator element = node.FirstChild();
        element = element.IsNull() ? element : element.Next();
        if (!element.IsNull() && count > 0)
        {
            if (element.GetNode().IsFixedSizeWithoutPadding())
                position += UInt64(count) * UInt64(std::max<SInt32>(element.GetNode().m_ByteSize, 0));
            else
            {
                for (SInt32 i = 0; i < count; ++i)
                {
                    const UInt64 next = SkipNode(element, position);
                    // An element that takes no bytes makes every one of them empty.
                    if (next <= position)
                        break;
                    position = next;
                    if (position > m_EndPosition)
                        break;
                }
            }
        }
    }
    else
    {
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            position = SkipNode(child, position);
    }
    if (stored.m_MetaFlag & kAlignAfterMetaFlag)
        position = (position + 3) & ~UInt64(3);
    return position;
}

bool ConvertingReadTransfer::BeginArray(const char* name, const char* typeName, SInt32& count)
{
    if (BeginField(name, typeName, nullptr, true) == kFieldAbsent)
        return false;
    ConversionFunction conversion = nullptr;
    const int match = BeginField("size", "int", &conversion, false);
    if (match != kFieldAbsent)
    {
        if (match != kFieldConverted)
            ReadValue(count);
        else if (conversion != nullptr)
            conversion(&count, *this);
        EndField();
    }
    m_Arrays.push_back(ArrayFrame{0, ~UInt64(0), INT_MAX});
    return true;
}

void ConvertingReadTransfer::EndArray()
{
    m_Arrays.pop_back();
    EndField();
}

UInt32 ConvertingReadTransfer::BeginTypelessData(const char* name)
{
    SInt32 count = 0;
    if (!BeginArray(name, "TypelessData", count))
        return 0;
    const UInt64 bodyStart = m_Fields.back().position + 4;
    if (count < 0 || bodyStart > m_EndPosition || UInt64(count) > m_EndPosition - bodyStart)
    {
        m_Reader.CheckRange(bodyStart, UInt64(1) << 62);
        count = 0;
    }
    EndArray();
    m_Reader.SetPosition(bodyStart);
    return UInt32(count);
}

void ConvertingReadTransfer::ReadTypelessDataBody(UInt32 length, void* destination)
{
    if (length != 0 && destination != nullptr)
        m_Reader.ReadDirect(destination, length);
}
