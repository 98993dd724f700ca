#include "Runtime/Objects/Serialize/BlobWriteTransfer.h"

#include "Runtime/Objects/Serialize/TransferFlags.h"

#include <cstring>

namespace BlobWriteTransferDetail
{
// Targets whose pointers are 8 bytes wide.
bool HasEightBytePointers(int targetPlatform)
{
    return targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25;
}

UInt32 RoundUp(size_t value, UInt32 alignment)
{
    const UInt32 step = alignment == 0 ? 1 : alignment;
    return UInt32((value + step - 1) / step * step);
}
} // namespace BlobWriteTransferDetail

BlobWriteTransfer::BlobWriteTransfer(dynamic_array<UInt8>& buffer, UInt32 flags, int targetPlatform)
    : TransferBase(flags), m_Buffer(buffer), m_TargetPlatform(targetPlatform), m_OpenSection(true),
      m_Deduplicate(false), m_EightBytePointers(BlobWriteTransferDetail::HasEightBytePointers(targetPlatform)),
      m_SwapBytes((flags & kSwapEndianess) != 0)
{
}

void BlobWriteTransfer::PushSection(UInt32 size, const void* source, UInt32 alignment)
{
    const UInt32 start = BlobWriteTransferDetail::RoundUp(m_Buffer.size(), alignment);
    m_Sections.push_back(Section{start, 0, source, size});
    m_Buffer.resize(size_t(start) + size, 0);
    m_OpenSection = false;
}

void BlobWriteTransfer::WriteAtCursor(const void* data, UInt32 size)
{
    Section& section = m_Sections.back();
    const size_t position = size_t(section.start) + section.cursor;
    // A routine that writes more than it measured grows the buffer rather than overrunning it.
    if (position + size > m_Buffer.size())
        m_Buffer.resize(position + size, 0);
    std::memcpy(m_Buffer.data() + position, data, size);
    section.cursor += size;
}

void BlobWriteTransfer::WritePointerValue(UInt32 position, SInt64 value)
{
    if (m_EightBytePointers)
    {
        if (m_SwapBytes)
            SwapEndianBytes(value);
        std::memcpy(m_Buffer.data() + position, &value, 8);
    }
    else
    {
        SInt32 narrow = SInt32(value);
        if (m_SwapBytes)
            SwapEndianBytes(narrow);
        std::memcpy(m_Buffer.data() + position, &narrow, 4);
    }
}

bool BlobWriteTransfer::WriteOffsetPtr(bool nonNull, BlobPointerPosition* position, UInt32 alignment)
{
    Section& section = m_Sections.back();
    const UInt32 field = section.start + section.cursor;
    const UInt32 pointerSize = m_EightBytePointers ? 8 : 4;
    if (size_t(field) + pointerSize > m_Buffer.size())
        m_Buffer.resize(size_t(field) + pointerSize, 0);
    BlobPointerPosition written;
    if (nonNull)
    {
        const UInt32 pointee = BlobWriteTransferDetail::RoundUp(m_Buffer.size(), alignment);
        written = BlobPointerPosition{field, pointee, UInt32(m_Buffer.size())};
        WritePointerValue(field, SInt64(pointee) - SInt64(field));
    }
    else
        WritePointerValue(field, 0);
    if (position != nullptr)
        *position = written;
    section.cursor += pointerSize;
    m_OpenSection = nonNull;
    return nonNull;
}

void BlobWriteTransfer::DeduplicatePointee(const BlobPointerPosition& position, UInt32 step)
{
    if (!m_Deduplicate || position.pointeeStart == 0 || position.pointeeStart == BlobPointerPosition::kNullPosition ||
        position.pointeeStart > m_Buffer.size())
        return;
    const UInt8* pointee = m_Buffer.data() + position.pointeeStart;
    const size_t length = m_Buffer.size() - position.pointeeStart;
    const UInt32 stride = step == 0 ? 1 : step;
    // An earlier copy must lie wholly in what stays of the buffer.
    for (size_t offset = 0; offset + length <= position.sizeBeforePointee; offset += stride)
    {
        if (std::memcmp(m_Buffer.data() + offset, pointee, length) == 0)
        {
            WritePointerValue(position.fieldPosition, SInt64(offset) - SInt64(position.fieldPosition));
            m_Buffer.resize(position.sizeBeforePointee);
            return;
        }
    }
}
