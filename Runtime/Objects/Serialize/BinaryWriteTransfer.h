#pragma once
// The binary writer: fields in the order the routines give them, little-endian, with no padding
// but where a routine aligns, written through a CachedBlockWriter. Its layout is the one the
// binary readers read and the type-tree builder describes.
//   MemoryCacheWriter cache(bytes);
//   BinaryWriteTransfer transfer(flags);
//   transfer.GetCachedWriter().InitWrite(cache);
//   object.WriteBinary(transfer);
//   transfer.GetCachedWriter().CompleteWriting();

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/CachedBlockWriter.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"
#include "Runtime/Objects/Serialize/TransferBase.h"

class BinaryWriteTransfer : public TransferBase<BinaryWriteTransfer>
{
public:
    // The running player is the only target: -2.
    enum
    {
        kTargetPlatformPlayer = -2
    };

    explicit BinaryWriteTransfer(UInt32 flags, int targetPlatform = kTargetPlatformPlayer)
        : TransferBase(flags), m_TargetPlatform(targetPlatform)
    {
    }

    static constexpr bool IsWriting() { return true; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    CachedBlockWriter& GetCachedWriter() { return m_Writer; }

    template<typename T>
    void Transfer(T& data, const char*, UInt32 = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<typename T>
    ORVEX_FORCE_INLINE void TransferBasicData(T& data)
    {
        m_Writer.Write(data);
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, UInt32 = 0)
    {
        typedef typename Container::value_type Element;
        const SInt32 count = SInt32(data.size());
        m_Writer.Write(count);
        if constexpr (SerializeTraits<Element>::IsBasicType())
            m_Writer.WriteDirect(data.data(), UInt64(count) * sizeof(Element));
        else
        {
            for (Element& element : data)
                Transfer(element, "data");
        }
    }

    void Align() { m_Writer.Align(); }

    void WriteTypelessDataSize(UInt32 length) { m_Writer.Write(SInt32(length)); }
    void WriteTypelessDataBody(UInt32 length, const void* source)
    {
        m_Writer.WriteDirect(source, length);
        Align();
    }
    void TransferTypeless(dynamic_array<UInt8>& bytes, const char*, UInt32 = 0)
    {
        WriteTypelessDataSize(UInt32(bytes.size()));
        WriteTypelessDataBody(UInt32(bytes.size()), bytes.data());
    }

private:
    CachedBlockWriter m_Writer;
    int m_TargetPlatform;
};
