#pragma once
// The binary readers: fields in the order the routines give them, with no padding but where a
// routine aligns, read through a CachedBlockReader. BinaryReadTransfer reads little-endian
// (native) data; SwappedBinaryReadTransfer reads the same layout from big-endian data, reversing
// every multi-byte value.
//   BinaryReadTransfer transfer(flags, object.GetMemoryLabel());
//   transfer.GetCachedReader().InitRead(cache, position, size);
//   object.ReadBinary(transfer);
//   UInt32 end = transfer.GetCachedReader().EndReading();
//
// Counts and lengths read from the data are checked against the bytes left in the range, at the
// elements' smallest stored size, before anything is sized by them: a count that cannot fit
// reports the file as corrupted and reads as 0. Elements other than plain values are read in
// growing steps (ArrayReading.h).

#include "Runtime/Core/Bytes/ByteOrder.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/Objects/Serialize/ArrayReading.h"
#include "Runtime/Objects/Serialize/CachedBlockReader.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"
#include "Runtime/Objects/Serialize/TransferBase.h"

template<typename Derived, bool kSwapBytes>
class BinaryReadTransferBase : public TransferBase<Derived>
{
public:
    BinaryReadTransferBase(UInt32 flags, MemoryLabel label) : TransferBase<Derived>(flags), m_MemoryLabel(label) {}

    static constexpr bool IsReading() { return true; }
    bool NeedsByteSwap() const { return kSwapBytes; }
    // The label under which read data is allocated (the object's own).
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }
    CachedBlockReader& GetCachedReader() { return m_Reader; }

    template<typename T>
    void Transfer(T& data, const char*, UInt32 = 0)
    {
        SerializeTraits<T>::Transfer(data, static_cast<Derived&>(*this));
    }

    template<typename T>
    ORVEX_FORCE_INLINE void TransferBasicData(T& data)
    {
        m_Reader.Read(data);
        if constexpr (kSwapBytes)
            SwapEndianBytes(data);
    }
    // A stored byte other than 0 and 1 must not become an invalid bool.
    void TransferBasicData(bool& data)
    {
        UInt8 byte = 0;
        m_Reader.Read(byte);
        data = byte != 0;
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, UInt32 = 0)
    {
        typedef typename Container::value_type Element;
        const SInt32 count = ReadCount(SerializeTraits<Element>::GetMinimumStoredSize(), sizeof(Element));
        if constexpr (SerializeTraits<Element>::IsBasicType())
        {
            data.resize(size_t(count));
            m_Reader.ReadDirect(data.data(), UInt64(count) * sizeof(Element));
            if constexpr (kSwapBytes && sizeof(Element) > 1)
            {
                for (Element& element : data)
                    SwapEndianBytes(element);
            }
        }
        else
            ReadElementsInSteps(data, size_t(count), m_Reader, [this](Element& element) { Transfer(element, "data"); });
    }

    void Align() { m_Reader.Align(); }

    // A raw byte block: its length, then the bytes (never swapped), then padding.
    UInt32 ReadTypelessDataSize() { return UInt32(ReadCount(1, 1)); }
    void ReadTypelessDataBody(UInt32 length, void* destination)
    {
        if (length == 0)
            return;
        if (destination != nullptr)
            m_Reader.ReadDirect(destination, length);
        else
            m_Reader.Skip(length);
        Align();
    }
    void TransferTypeless(dynamic_array<UInt8>& bytes, const char*, UInt32 = 0)
    {
        bytes.resize_uninitialized(ReadTypelessDataSize());
        ReadTypelessDataBody(UInt32(bytes.size()), bytes.data());
    }

private:
    // An element count, 0 when the elements could not come from what is left of the range.
    SInt32 ReadCount(size_t minimumStoredSize, size_t elementMemory)
    {
        SInt32 count = 0;
        TransferBasicData(count);
        const UInt64 needed =
            count < 0 ? UInt64(1) << 62 : GetStoredBytesNeeded(UInt64(count), minimumStoredSize, elementMemory);
        return m_Reader.CheckRange(m_Reader.GetPosition(), needed) ? count : 0;
    }

    MemoryLabel m_MemoryLabel;
    CachedBlockReader m_Reader;
};

class BinaryReadTransfer : public BinaryReadTransferBase<BinaryReadTransfer, false>
{
public:
    using BinaryReadTransferBase::BinaryReadTransferBase;
};

class SwappedBinaryReadTransfer : public BinaryReadTransferBase<SwappedBinaryReadTransfer, true>
{
public:
    using BinaryReadTransferBase::BinaryReadTransferBase;
};
