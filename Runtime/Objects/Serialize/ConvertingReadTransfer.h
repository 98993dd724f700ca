#pragma once
// The converting reader: reads data laid out by a stored TypeTree into the fields the running
// code transfers. Each field is looked up by name among the stored children of the field around
// it (also under the names it had before a rename, see ConversionRegistries.h); its stored bytes
// are located from the stored tree; a field stored under another type name is converted by the
// registered conversion, and a field the data lacks keeps its value.
//   ConvertingReadTransfer transfer(flags, label, storedTree.Root(), position, size);
//   transfer.GetCachedReader().InitRead(cache, position, size);
//   object.InitializeDefaults();
//   object.ReadConverting(transfer);
//
// Routines that open fields themselves use BeginField / EndField: the answer tells whether the
// field is absent (0), stored fixed-size with the same type (2: read it with ReadValue), stored
// with the same type but variable or padded (1: transfer its members), or stored under another
// type name (-1: call the conversion when there is one). After a non-zero answer, EndField.
//
// Costs stay linear in the data and the stored tree, whatever either holds: fields are located
// with the tree's read layout (TypeTreeReadLayout.h), so only variable fields are stepped over one
// by one; a lookup that is not answered at the cached child is remembered for the rest of the
// object (the elements of an array repeat their lookups); element counts are checked against the
// bytes left at the elements' smallest stored size, and elements are read in growing steps.

#include "Runtime/Core/Bytes/ByteOrder.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/Objects/Serialize/ArrayReading.h"
#include "Runtime/Objects/Serialize/CachedBlockReader.h"
#include "Runtime/Objects/Serialize/ConversionRegistries.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"
#include "Runtime/Objects/Serialize/TransferBase.h"
#include "Runtime/Objects/Serialize/TypeTree.h"

class ConvertingReadTransfer : public TransferBase<ConvertingReadTransfer>
{
public:
    enum FieldMatch : int
    {
        kFieldConverted = -1,
        kFieldAbsent = 0,
        kFieldMatchesType = 1,
        kFieldFastPath = 2,
    };

    ConvertingReadTransfer(UInt32 flags, MemoryLabel label, TypeTreeIterator storedRoot, UInt32 position, UInt32 size);

    static constexpr bool IsReading() { return true; }
    bool NeedsByteSwap() const { return (m_Flags & kSwapEndianess) != 0; }
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }
    CachedBlockReader& GetCachedReader() { return m_Reader; }

    template<typename T>
    void Transfer(T& data, const char* name, UInt32 = 0)
    {
        TransferField(data, name, false);
    }
    template<typename T>
    void TransferWithTypeCheckWaived(T& data, const char* name, UInt32 = 0)
    {
        TransferField(data, name, true);
    }

    template<typename T>
    void TransferBasicData(T& data)
    {
        ReadValue(data);
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, UInt32 = 0);

    void TransferTypeless(dynamic_array<UInt8>& bytes, const char* name, UInt32 = 0)
    {
        bytes.resize_uninitialized(BeginTypelessData(name));
        ReadTypelessDataBody(UInt32(bytes.size()), bytes.data());
    }

    // Padding is known from the stored tree.
    void Align() {}

    // Fields.
    int BeginField(const char* name, const char* typeName, ConversionFunction* conversion, bool waiveTypeCheck);
    void EndField();
    // Opens a stored array of that name (under any type name) and reads its count into count (left
    // as it is when the array stores none); false when the array is absent. The elements are then
    // opened as "data", one BeginField / EndField each, and the array closed with EndArray.
    bool BeginArray(const char* name, const char* typeName, SInt32& count);
    void EndArray();
    // The stored byte count of a typeless block (0 when absent); ReadTypelessDataBody then reads it.
    UInt32 BeginTypelessData(const char* name);
    void ReadTypelessDataBody(UInt32 length, void* destination);
    // Whether the last field asked for was found and closed.
    bool DidReadLastField() const { return m_FieldClosed; }
    // The object's root: "Base" with the class name, type check waived.
    bool BeginRoot(const char* className) { return BeginField("Base", className, nullptr, true) != kFieldAbsent; }

    // The current field's stored value, read at its position with the value's width.
    template<typename T>
    void ReadValue(T& data)
    {
        m_Reader.ReadAt(m_Fields.back().position, data);
        if (NeedsByteSwap())
            SwapEndianBytes(data);
    }
    // A stored byte other than 0 and 1 must not become an invalid bool.
    void ReadValue(bool& data)
    {
        UInt8 byte = 0;
        ReadValue(byte);
        data = byte != 0;
    }
    TypeTreeIterator GetCurrentStoredNode() const { return m_Fields.back().node; }
    UInt64 GetCurrentPosition() const { return m_Fields.back().position; }

    // Versions: the version the routine expects for the current field, compared with the stored one.
    void SetVersion(int version) { m_Fields.back().expectedVersion = SInt16(version); }
    bool IsCurrentVersion() const
    {
        return m_Fields.back().node.GetNode().m_Version == m_Fields.back().expectedVersion;
    }
    bool IsVersion(int version) const { return m_Fields.back().node.GetNode().m_Version == version; }
    bool IsVersionAtMost(int version) const { return m_Fields.back().node.GetNode().m_Version <= version; }
    // Renames of the current field's children are looked up under this type name from now on.
    void SetCurrentFieldTypeName(const char* typeName) { m_Fields.back().typeName = typeName; }

private:
    enum : UInt32
    {
        kNone = TypeTreeReadLayout::kNone,
        kLookupCacheSize = 64
    };

    struct FieldFrame
    {
        TypeTreeIterator node;
        const char* typeName;
        UInt64 position;
        SInt16 expectedVersion;
        // Where the next lookup starts (the child found last), and the start of a variable child
        // already located, from which later children are located.
        UInt32 cachedChild;
        UInt32 checkpointChild;
        UInt64 checkpointPosition;
    };
    struct ArrayFrame
    {
        SInt32 index;
        UInt64 cachedPosition;
        SInt32 cachedIndex;
    };
    // One remembered lookup: the child found (kNone: absent) for a name asked of a stored node
    // from a start child, with the renames of a type name.
    struct Lookup
    {
        UInt32 node;
        UInt32 start;
        const char* name;
        const char* typeName;
        UInt32 found;
    };

    template<typename T>
    void TransferField(T& data, const char* name, bool waiveTypeCheck);

    void PushField(TypeTreeIterator node, const char* typeName, UInt64 position);
    // The child of the frame's node that a field of that name is read from, or kNone.
    UInt32 FindChild(const FieldFrame& frame, const char* name);
    // Where the child's stored data starts.
    UInt64 ChildPosition(FieldFrame& frame, UInt32 child);
    // The position behind one stored node that starts at the position.
    UInt64 SkipStored(UInt32 node, UInt64 position);
    UInt64 ElementPosition(UInt32 element, UInt64 dataStart);
    SInt32 ReadStoredCount(UInt64 position);
    // The stored element of the current array field, or kNone.
    UInt32 CurrentArrayElement() const;

    MemoryLabel m_MemoryLabel;
    CachedBlockReader m_Reader;
    UInt64 m_StartPosition;
    UInt64 m_EndPosition;
    TypeTreeIterator m_StoredRoot;
    // The stored tree's read layout, or one made for a tree that has none.
    const TypeTreeReadLayout* m_Layout;
    TypeTreeReadLayout m_OwnLayout;
    dynamic_array<FieldFrame> m_Fields;
    dynamic_array<ArrayFrame> m_Arrays;
    Lookup m_Lookups[kLookupCacheSize];
    bool m_FieldClosed;
};

template<typename T>
void ConvertingReadTransfer::TransferField(T& data, const char* name, bool waiveTypeCheck)
{
    ConversionFunction conversion = nullptr;
    const int match = BeginField(name, SerializeTraits<T>::GetTypeString(), &conversion, waiveTypeCheck);
    if (match == kFieldAbsent)
        return;
    if (match == kFieldConverted)
    {
        if (conversion != nullptr)
            conversion(&data, *this);
    }
    else if constexpr (SerializeTraits<T>::IsBasicType())
        ReadValue(data);
    else
        SerializeTraits<T>::Transfer(data, *this);
    EndField();
}

template<typename Container>
void ConvertingReadTransfer::TransferSTLStyleArray(Container& data, UInt32)
{
    typedef typename Container::value_type Element;
    SInt32 count = SInt32(data.size());
    if (!BeginArray("Array", "Array", count))
        return;
    // The elements start behind the count: they must fit in what is left of the object, each at
    // least its smallest stored size (its byte size when stated, 4 for one that holds a count).
    const UInt32 elementIndex = CurrentArrayElement();
    const TypeTreeIterator element =
        elementIndex == kNone ? TypeTreeIterator() : TypeTreeIterator(m_StoredRoot.GetTree(), elementIndex);
    const UInt64 elementsStart = m_Fields.back().position + 4;
    UInt64 minimumSize = 1;
    if (!element.IsNull())
        minimumSize = element.GetNode().IsFixedSizeWithoutPadding() ? UInt64(element.GetNode().m_ByteSize)
                                                                    : UInt64(m_Layout->GetMinimumSize(elementIndex));
    if (count < 0 || elementsStart > m_EndPosition ||
        GetStoredBytesNeeded(UInt64(count), minimumSize, sizeof(Element)) > m_EndPosition - elementsStart)
    {
        m_Reader.CheckRange(elementsStart, UInt64(1) << 62);
        count = 0;
    }
    if constexpr (SerializeTraits<Element>::IsBasicType())
    {
        // Elements stored as the same basic type lie in one block.
        if (!element.IsNull() && element.GetNode().IsFixedSizeWithoutPadding() &&
            element.GetNode().m_ByteSize == SInt32(sizeof(Element)) &&
            std::strcmp(element.GetType(), SerializeTraits<Element>::GetTypeString()) == 0)
        {
            data.resize(size_t(count));
            m_Reader.SetPosition(elementsStart);
            m_Reader.ReadDirect(data.data(), UInt64(count) * sizeof(Element));
            if (NeedsByteSwap())
            {
                for (Element& value : data)
                    SwapEndianBytes(value);
            }
            EndArray();
            return;
        }
    }
    ReadElementsInSteps(data, size_t(count), m_Reader, [this](Element& value) { Transfer(value, "data"); });
    EndArray();
}
