#pragma once
// Bit-packed arrays: values quantised to a few bits each and stored back to back in one bit
// stream. Stream bit k is bit (k mod 8) of byte (k div 8); each value is written lowest bit first,
// starting where the previous one ended, so item i of a vector of bit size b occupies bits
// i b .. i b + b - 1, and the bytes number exactly (items x b + 7) / 8.
//
//   float form     items quantised between a start and start + range (bit size 0: all equal start)
//   integer form   unsigned integers of the bit length of the largest one
//   quaternions    32 bits each: the index and sign of the largest component, the others in 9 or
//                  10 bits
//
//   PackedFloatVector positions;
//   positions.PackFloats(&vertices[0].x, 3, sizeof(Vector3f), vertexCount, 16, false);
//   positions.UnpackFloats(&out[0].x, 3, sizeof(Vector3f));
//
// Stored data decides counts and bit sizes: reading never goes past the bytes a vector holds (bits
// beyond them read as zero) and a bit size above 32 unpacks as the start value (or zero). Whether a
// vector's bytes hold all its items is HoldsAllItems.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

class PackedBitVector
{
public:
    explicit PackedBitVector(MemoryLabel label = kMemDynamicArray);

    // Fills the float form from chunkCount chunks of itemsPerChunk consecutive floats, chunk j
    // starting chunkStride x j bytes after the first. With adjustBitSize the bit size grows (or
    // shrinks) by ceil(log2(range)); it stays between 1 and 32 unless every value is equal (0).
    void PackFloats(const float* values, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                    bool adjustBitSize);
    // Writes chunkCount chunks (-1: item count / itemsPerChunk) of itemsPerChunk floats, chunk j
    // chunkStride x j bytes after out, starting at item firstItem.
    void UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int firstItem = 0, int chunkCount = -1) const;

    void PackInts(const UInt16* values, size_t count);
    void PackInts(const UInt32* values, size_t count);
    // Writes the item count of values.
    void UnpackInts(UInt16* out) const;
    void UnpackInts(UInt32* out) const;

    void PackQuaternions(const Quaternionf* values, size_t count);
    // Writes the item count of quaternions.
    void UnpackQuaternions(Quaternionf* out) const;

    // Whether the bytes hold every item (and the bit size is at most 32); quaternions take 4 bytes.
    bool HoldsAllItems() const;
    bool HoldsAllQuaternions() const;

    UInt32 GetItemCount() const { return m_NumItems; }
    int GetBitSize() const { return m_BitSize; }
    float GetStart() const { return m_Start; }
    float GetRange() const { return m_Range; }
    const dynamic_array<UInt8>& GetData() const { return m_Data; }
    bool IsEmpty() const { return m_NumItems == 0; }

protected:
    template<typename TransferFunction>
    void TransferFloatForm(TransferFunction& transfer);
    template<typename TransferFunction>
    void TransferIntegerForm(TransferFunction& transfer);
    template<typename TransferFunction>
    void TransferQuaternionForm(TransferFunction& transfer);

    UInt32 m_NumItems;
    float m_Range;
    float m_Start;
    dynamic_array<UInt8> m_Data;
    UInt8 m_BitSize;

private:
    template<typename T>
    void PackIntegers(const T* values, size_t count);
    template<typename T>
    void UnpackIntegers(T* out) const;
};

// The three stored forms, each a field of type "PackedBitVector".
class PackedFloatVector : public PackedBitVector
{
public:
    using PackedBitVector::PackedBitVector;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferFloatForm(transfer);
    }
};

class PackedIntVector : public PackedBitVector
{
public:
    using PackedBitVector::PackedBitVector;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferIntegerForm(transfer);
    }
};

class PackedQuatVector : public PackedBitVector
{
public:
    using PackedBitVector::PackedBitVector;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferQuaternionForm(transfer);
    }
};

template<typename T>
struct SerializeTraitsPackedBitVector : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 4; }
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<typename TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
template<>
struct SerializeTraits<PackedFloatVector> : SerializeTraitsPackedBitVector<PackedFloatVector>
{
};
template<>
struct SerializeTraits<PackedIntVector> : SerializeTraitsPackedBitVector<PackedIntVector>
{
};
template<>
struct SerializeTraits<PackedQuatVector> : SerializeTraitsPackedBitVector<PackedQuatVector>
{
};

template<typename TransferFunction>
void PackedBitVector::TransferFloatForm(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template<typename TransferFunction>
void PackedBitVector::TransferIntegerForm(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template<typename TransferFunction>
void PackedBitVector::TransferQuaternionForm(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
}
