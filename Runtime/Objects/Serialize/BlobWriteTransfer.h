#pragma once
// Packs structures into one byte buffer as a relocatable blob: every structure is a section aligned
// as it asks, and every pointer inside is stored as the signed distance from the pointer field to
// its target (0 for null), so the blob can be copied anywhere without fixing pointers.
//   dynamic_array<UInt8> blob(kMemDynamicArray);
//   BlobWriteTransfer writer(blob, 0, BlobWriteTransfer::kTargetPlatformPlayer);
//   writer.Transfer(constant, "Base");        // opens the first section
//
// Inside a structure's routine a pointer field is written with WriteOffsetPtr; when it answers
// true, the pointee is transferred next (it opens a new section at the buffer's end) and may then
// be merged with equal bytes written earlier (DeduplicatePointee). BlobSizeTransfer runs the same
// routines to measure a structure before its section is opened.

#include "Runtime/Core/Bytes/ByteOrder.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"
#include "Runtime/Objects/Serialize/TransferBase.h"

#include <deque>

// Where a pointer was written: its field, its pointee's start and the buffer size before the
// pointee; all three are kNullPosition for a null pointer.
struct BlobPointerPosition
{
    enum : UInt32
    {
        kNullPosition = 0xFFFFF
    };
    UInt32 fieldPosition = kNullPosition;
    UInt32 pointeeStart = kNullPosition;
    UInt32 sizeBeforePointee = kNullPosition;
};

// Measures the bytes a structure takes in its section.
class BlobSizeTransfer : public TransferBase<BlobSizeTransfer>
{
public:
    BlobSizeTransfer(UInt32 flags, bool eightBytePointers)
        : TransferBase(flags), m_PointerSize(eightBytePointers ? 8 : 4), m_Size(0)
    {
    }

    static constexpr bool IsWriting() { return true; }
    UInt32 GetSize() const { return m_Size; }

    template<typename T>
    void Transfer(T& data, const char*, UInt32 = 0)
    {
        if constexpr (!SerializeTraits<T>::IsBasicType())
            m_Size = (m_Size + UInt32(alignof(T)) - 1) & ~(UInt32(alignof(T)) - 1);
        SerializeTraits<T>::Transfer(data, *this);
    }
    template<typename T>
    void TransferBasicData(T&)
    {
        m_Size += sizeof(T);
    }
    void Align() {}
    // The pointer takes its width here; its pointee lies outside the structure.
    bool WriteOffsetPtr(bool, BlobPointerPosition*, UInt32)
    {
        m_Size += m_PointerSize;
        return false;
    }
    void DeduplicatePointee(const BlobPointerPosition&, UInt32) {}

private:
    UInt32 m_PointerSize;
    UInt32 m_Size;
};

class BlobWriteTransfer : public TransferBase<BlobWriteTransfer>
{
public:
    enum
    {
        kTargetPlatformPlayer = -2
    };

    struct Section
    {
        UInt32 start;
        UInt32 cursor;
        const void* source;
        UInt32 size;
    };

    BlobWriteTransfer(dynamic_array<UInt8>& buffer, UInt32 flags, int targetPlatform);

    static constexpr bool IsWriting() { return true; }
    // Asked before every new section; no option is set.
    UInt32 QueryFlags() const { return 0; }
    void AfterAlign() {}
    void SetDeduplicate(bool deduplicate) { m_Deduplicate = deduplicate; }
    bool UsesEightBytePointers() const { return m_EightBytePointers; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    const Section& GetTopSection() const { return m_Sections.back(); }
    size_t GetSectionDepth() const { return m_Sections.size(); }

    template<typename T>
    void Transfer(T& data, const char*, UInt32 = 0)
    {
        if constexpr (SerializeTraits<T>::IsBasicType())
            TransferBasicData(data);
        else
        {
            const UInt32 alignment = UInt32(alignof(T));
            const bool opensSection = m_OpenSection;
            if (opensSection)
            {
                BlobSizeTransfer measure(m_Flags, m_EightBytePointers);
                measure.Transfer(data, "Base");
                PushSection(measure.GetSize(), &data, alignment);
            }
            Section& section = m_Sections.back();
            while ((section.start + section.cursor) % alignment != 0)
                ++section.cursor;
            AfterAlign();
            SerializeTraits<T>::Transfer(data, *this);
            if (opensSection)
                PopSection();
        }
    }

    template<typename T>
    void TransferBasicData(T& data)
    {
        T value = data;
        if (m_SwapBytes)
            SwapEndianBytes(value);
        WriteAtCursor(&value, sizeof(T));
    }

    void Align() {}

    // Opens a zero-filled section of the size at the buffer's end rounded up to the alignment.
    void PushSection(UInt32 size, const void* source, UInt32 alignment);
    void PopSection() { m_Sections.pop_back(); }

    // Writes the pointer field at the cursor: the distance to where the pointee will start (the
    // buffer's end rounded up to the alignment), or 0 for null. True when the pointee follows.
    bool WriteOffsetPtr(bool nonNull, BlobPointerPosition* position, UInt32 alignment);
    // With deduplication on, points the pointer at an equal earlier copy of the pointee (at a
    // multiple of step) and drops the pointee.
    void DeduplicatePointee(const BlobPointerPosition& position, UInt32 step);

private:
    void WriteAtCursor(const void* data, UInt32 size);
    void WritePointerValue(UInt32 position, SInt64 value);

    dynamic_array<UInt8>& m_Buffer;
    int m_TargetPlatform;
    bool m_OpenSection;
    bool m_Deduplicate;
    bool m_EightBytePointers;
    bool m_SwapBytes;
    std::deque<Section> m_Sections;
};
