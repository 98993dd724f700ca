/*
 * Keeps a stack of open fields, each with its stored node and the position where its data starts.
 * BeginField finds a child of the top frame, works out its position from that frame and pushes it;
 * ReadValue then reads at the top frame's position, and EndField pops it. Because positions come
 * from the parent frame and the layout, not from where the last read ended, children can be asked
 * for in any order. A second stack counts through open arrays, and each request for an element
 * moves its index on by one.
 */
#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/Serialize/ReadWorkCounters.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

// The end is summed in 64 bits: position 0xFFFFFFF0 with size 0x20 gives 0x100000010 instead of
// wrapping to 0x10.
ConvertingReadTransfer::ConvertingReadTransfer(UInt32 flags, MemoryLabel label, TypeTreeIterator storedRoot,
                                               UInt32 position, UInt32 size)
    : TransferBase(flags), m_MemoryLabel(label), m_StartPosition(position), m_EndPosition(UInt64(position) + size),
      m_StoredRoot(storedRoot), m_Layout(&m_OwnLayout), m_Fields(kMemSerialization), m_Arrays(kMemSerialization),
      m_FieldClosed(false)
{
    m_Fields.reserve(64);
    m_Arrays.reserve(64);
    if (const TypeTree* tree = storedRoot.GetTree())
    {
        if (tree->GetReadLayout().IsBuilt())
            m_Layout = &tree->GetReadLayout();
        else
            m_OwnLayout.Build(*tree);
    }
    // No open field has the node index kNone, so these entries match no lookup until they are
    // filled.
    for (Lookup& lookup : m_Lookups)
        lookup = Lookup{kNone, kNone, nullptr, nullptr, kNone};
}

void ConvertingReadTransfer::PushField(TypeTreeIterator node, const char* typeName, UInt64 position)
{
    m_Fields.push_back(FieldFrame{node, typeName, position, 1, m_Layout->GetFirstChild(node.GetIndex()), kNone, 0});
}

int ConvertingReadTransfer::BeginField(const char* name, const char* typeName, ConversionFunction* conversion,
                                       bool waiveTypeCheck)
{
    // Stays false for an absent field, since no EndField follows it.
    m_FieldClosed = false;
    if (conversion != nullptr)
        *conversion = nullptr;
    if (m_Fields.empty())
    {
        // A wrong root name is only logged: the root is opened all the same, and its type is not
        // compared.
        if (std::strcmp(name, m_StoredRoot.GetName()) != 0)
            ErrorString("name != m_OldBaseType.Name ()");
        PushField(m_StoredRoot, typeName, m_StartPosition);
        return kFieldMatchesType;
    }

    // Not to be used after PushField, which can grow m_Fields and move the frames.
    FieldFrame& frame = m_Fields.back();
    const UInt32 found = FindChild(frame, name);
    if (found == kNone)
        return kFieldAbsent;
    UInt64 position = ChildPosition(frame, found);
    // Set to the child just found, so asking for "data" again in an array matches at the first
    // comparison.
    frame.cachedChild = found;
    // The element of an array: its position follows from the element index.
    const bool element = frame.node.GetNode().m_IsArray && found != m_Layout->GetFirstChild(frame.node.GetIndex());
    // An array's first child is its count, which must not use up an element index.
    if (element)
        position = ElementPosition(found, position);
    const TypeTreeIterator child(m_StoredRoot.GetTree(), found);
    PushField(child, typeName, position);

    if (waiveTypeCheck || std::strcmp(child.GetType(), typeName) == 0)
        return child.GetNode().IsFixedSizeWithoutPadding() ? kFieldFastPath : kFieldMatchesType;
    // The field is already open even when no conversion exists, so the caller has to close it
    // either way.
    if (conversion != nullptr)
        *conversion = FindTypeConversion(child.GetType(), typeName);
    return kFieldConverted;
}

UInt32 ConvertingReadTransfer::FindChild(const FieldFrame& frame, const char* name)
{
    const TypeTree& tree = *m_StoredRoot.GetTree();
    const UInt32 start = frame.cachedChild;
    // Fields read in stored order are found at the cached child with one comparison.
    if (start == kNone)
        return kNone;
    if (std::strcmp(TypeTreeIterator(&tree, start).GetName(), name) == 0)
        return start;

    const UInt32 node = UInt32(frame.node.GetIndex());
    // Two ways per set, so that lookups that alternate (the fields of every array element) never
    // evict each other, whatever addresses their names happen to have.
    const UInt64 key = (UInt64(node) * 31 + start) * 31 + (reinterpret_cast<uintptr_t>(name) >> 3) +
                       (reinterpret_cast<uintptr_t>(frame.typeName) >> 3) * 7;
    // The upper half of the product modulo 32, doubled, picks an even entry: 37 gives 5, so
    // entries 10 and 11 form the set.
    Lookup* const set = &m_Lookups[((key * 0x9E3779B97F4A7C15ull) >> 32) % (kLookupCacheSize / 2) * 2];
    for (int way = 0; way < 2; ++way)
    {
        const Lookup& lookup = set[way];
        // Names are compared by address, so the text behind a name pointer must not change while
        // this reader is in use. Absent fields are answered from here too, as kNone.
        if (lookup.node == node && lookup.start == start && lookup.name == name && lookup.typeName == frame.typeName)
            return lookup.found;
    }

    // First from the cached child by name, then from the first child also under former names.
    UInt32 found = kNone;
    UInt64 compared = 0;
    for (UInt32 child = start; child != kNone && found == kNone; child = m_Layout->GetNextSibling(child), ++compared)
    {
        if (std::strcmp(TypeTreeIterator(&tree, child).GetName(), name) == 0)
            found = child;
    }
    // Starting at the first child also reaches the siblings before the cached one. A current name
    // behind the cached child has already won over any former name by now.
    for (UInt32 child = m_Layout->GetFirstChild(node); child != kNone && found == kNone;
         child = m_Layout->GetNextSibling(child), ++compared)
    {
        const char* storedName = TypeTreeIterator(&tree, child).GetName();
        if (std::strcmp(storedName, name) == 0 || IsFormerFieldName(frame.typeName, name, storedName))
            found = child;
    }
    GetReadWorkCounters().convertingReadSteps += compared;
    // The newer entry moves to the second way and the older one is dropped; hits do not change the
    // order.
    set[1] = set[0];
    set[0] = Lookup{node, start, name, frame.typeName, found};
    return found;
}

// Fixed advances are applied without reading; only variable siblings need their stored counts.
// With 4 and 8 fixed bytes before a string and an int after it, the string starts at the frame's
// position + 12, and the int is found by skipping the string from there.
UInt64 ConvertingReadTransfer::ChildPosition(FieldFrame& frame, UInt32 child)
{
    const UInt32 previous = m_Layout->GetPreviousVariableSibling(child);
    if (previous == kNone)
        return m_Layout->GetLeadingAdvance(child).Apply(frame.position);
    // Only the variable siblings before it are stepped over, from the last one located when that
    // is not beyond them.
    UInt32 variable = frame.checkpointChild;
    UInt64 position = frame.checkpointPosition;
    if (variable == kNone || variable > previous)
    {
        variable = m_Layout->GetFirstVariableChild(frame.node.GetIndex());
        position = m_Layout->GetLeadingAdvance(variable).Apply(frame.position);
    }
    while (variable != previous)
    {
        ++GetReadWorkCounters().convertingReadSteps;
        position = SkipStored(variable, position);
        variable = m_Layout->GetNextVariableSibling(variable);
        position = m_Layout->GetLeadingAdvance(variable).Apply(position);
    }
    // Keeps the start of previous, not its end, because a later walk begins by skipping this node.
    frame.checkpointChild = previous;
    frame.checkpointPosition = position;
    return m_Layout->GetLeadingAdvance(child).Apply(SkipStored(previous, position));
}

void ConvertingReadTransfer::EndField()
{
    m_Fields.pop_back();
    m_FieldClosed = true;
}

UInt32 ConvertingReadTransfer::CurrentArrayElement() const
{
    const UInt32 size = m_Layout->GetFirstChild(m_Fields.back().node.GetIndex());
    return size == kNone ? kNone : m_Layout->GetNextSibling(size);
}

UInt64 ConvertingReadTransfer::ElementPosition(UInt32 element, UInt64 dataStart)
{
    // Without BeginArray there is no index to count, so each request gets the first element's
    // position.
    if (m_Arrays.empty())
        return dataStart;
    ArrayFrame& array = m_Arrays.back();
    const SInt32 index = array.index++;
    const TypeTreeNode& node = m_StoredRoot.GetTree()->GetNode(element);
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
    if (m_Layout->IsFixed(element))
        position = TypeTreeReadLayout::ApplyRepeated(m_Layout->GetFixedAdvance(element), position,
                                                     UInt64(index - walked), m_EndPosition);
    else
    {
        GetReadWorkCounters().convertingReadSteps += UInt64(std::max(index - walked, 0));
        // Once past the end the walk stops, and the cached position stays past it, so later
        // elements add no steps.
        for (; walked < index && position <= m_EndPosition; ++walked)
            position = SkipStored(element, position);
    }
    array.cachedIndex = index;
    array.cachedPosition = position;
    return position;
}

SInt32 ConvertingReadTransfer::ReadStoredCount(UInt64 position)
{
    ++GetReadWorkCounters().convertingReadSteps;
    SInt32 count = 0;
    m_Reader.ReadAt(position, count);
    if (NeedsByteSwap())
        SwapEndianBytes(count);
    return count;
}

UInt64 ConvertingReadTransfer::SkipStored(UInt32 node, UInt64 position)
{
    auto readCount = [this](UInt64 at) { return ReadStoredCount(at); };
    return m_Layout->Skip(node, position, m_EndPosition, readCount);
}

bool ConvertingReadTransfer::BeginArray(const char* name, const char* typeName, SInt32& count)
{
    if (BeginField(name, typeName, nullptr, true) == kFieldAbsent)
        return false;
    ConversionFunction conversion = nullptr;
    const int match = BeginField("size", "int", &conversion, false);
    if (match != kFieldAbsent)
    {
        // A size stored under another type without a conversion leaves count at the caller's
        // value.
        if (match != kFieldConverted)
            ReadValue(count);
        else if (conversion != nullptr)
            conversion(&count, *this);
        EndField();
    }
    // Pushed with index 0 and cached index INT_MAX, so the first element starts at the array's
    // data and the placeholder position is not used.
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
    // bodyStart is compared before the subtraction, which is unsigned and would wrap if the body
    // began beyond the end.
    if (count < 0 || bodyStart > m_EndPosition || UInt64(count) > m_EndPosition - bodyStart)
    {
        m_Reader.CheckRange(bodyStart, UInt64(1) << 62);
        count = 0;
    }
    // The field closes before its bytes are read, so ReadTypelessDataBody must come before
    // anything else moves the reader from the position set here.
    EndArray();
    m_Reader.SetPosition(bodyStart);
    return UInt32(count);
}

void ConvertingReadTransfer::ReadTypelessDataBody(UInt32 length, void* destination)
{
    if (length != 0 && destination != nullptr)
        m_Reader.ReadDirect(destination, length);
}
