/*
 * Packs floats, unsigned integers and quaternions into a byte array at a fixed number of bits per
 * item, and unpacks them again. The packing methods replace the whole content: they set the item
 * count, bit size, start and range, size the array, then append through BitWriter. Unpacking reads
 * those fields back through BitReader in the same order and widths. The kind of content is not
 * recorded, so a caller must unpack with the counterpart of the method that packed. The two Holds
 * methods tell whether the array is long enough for the item count.
 */
#include "Runtime/Meshes/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PackedBitVectorDetail
{
// The widest item. The limit also keeps the 64-bit shifts below within range.
const int kMaxBitSize = 32;

// Appends values to a zeroed byte array, lowest bit first.
class BitWriter
{
public:
    explicit BitWriter(dynamic_array<UInt8>& data) : m_Data(data), m_Position(0) {}

    // Splits a value at byte borders. Ten bits written at position 3 put their low 5 bits into the
    // top of the first byte and the other 5 into the bottom of the next. Bits are ORed in, so the
    // array must already be zeroed and large enough.
    void Write(UInt64 value, int bits)
    {
        int written = 0;
        while (written < bits)
        {
            const size_t byte = size_t(m_Position >> 3);
            const int shift = int(m_Position & 7);
            const int take = std::min(8 - shift, bits - written);
            const UInt64 part = (value >> written) & ((UInt64(1) << take) - 1);
            m_Data[byte] = UInt8(m_Data[byte] | (part << shift));
            written += take;
            m_Position += UInt64(take);
        }
    }

private:
    dynamic_array<UInt8>& m_Data;
    UInt64 m_Position;
};

// Reads values back; bits past the end of the array read as zero.
class BitReader
{
public:
    BitReader(const dynamic_array<UInt8>& data, UInt64 position) : m_Data(data), m_Position(position) {}

    // Mirrors BitWriter::Write, taking the low bits of the value first. Zero bits give 0 and leave
    // the position where it is.
    UInt64 Read(int bits)
    {
        UInt64 value = 0;
        int read = 0;
        while (read < bits)
        {
            const UInt64 byte = m_Position >> 3;
            const int shift = int(m_Position & 7);
            const int take = std::min(8 - shift, bits - read);
            const UInt64 source = byte < m_Data.size() ? m_Data[size_t(byte)] : 0;
            value |= ((source >> shift) & ((UInt64(1) << take) - 1)) << read;
            read += take;
            m_Position += UInt64(take);
        }
        return value;
    }

private:
    const dynamic_array<UInt8>& m_Data;
    UInt64 m_Position;
};

// The largest value the bits can hold: 255 for 8. The 64-bit shift keeps this valid for 32 bits.
UInt64 StepCount(int bits)
{
    return (UInt64(1) << bits) - 1;
}

// Rounds up to whole bytes: 5 items of 3 bits are 15 bits and take 2 bytes.
size_t ByteCount(UInt64 items, int bits)
{
    return size_t((items * UInt64(bits) + 7) / 8);
}

// The stride is in bytes, so floats can be picked out of larger interleaved records.
const float* ChunkStart(const float* values, int stride, int chunk)
{
    return reinterpret_cast<const float*>(reinterpret_cast<const UInt8*>(values) + ptrdiff_t(stride) * chunk);
}

// Clamped to [0, 1]; NaN becomes 0.
float UnitInterval(float value)
{
    return value > 0.0F ? std::min(value, 1.0F) : 0.0F;
}

// The quaternion component stored in 9 bits: the one after the largest.
int QuaternionWidth(int component, int largest)
{
    // The index wraps, so component 0 follows 3. The 3-bit header and widths of 9, 10 and 10 add
    // up to exactly 32 bits.
    return component == (largest + 1) % 4 ? 9 : 10;
}
} // namespace PackedBitVectorDetail

PackedBitVector::PackedBitVector(MemoryLabel label)
    : m_NumItems(0), m_Range(0.0F), m_Start(0.0F), m_Data(label), m_BitSize(0)
{
}

// Takes two passes: the first finds minimum and maximum, the second stores each value as a step
// between them. For values from 1 to 3 in 8 bits, 2 lies at 0.5 of the range and is stored as step
// 128, which unpacks to about 2.004.
void PackedBitVector::PackFloats(const float* values, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                 bool adjustBitSize)
{
    using namespace PackedBitVectorDetail;
    const int items = std::max(itemsPerChunk, 0);
    const int chunks = std::max(chunkCount, 0);
    float minimum = 0.0F;
    float maximum = 0.0F;
    bool any = false;
    for (int j = 0; j < chunks; ++j)
    {
        const float* chunk = ChunkStart(values, chunkStride, j);
        for (int i = 0; i < items; ++i)
        {
            if (!any)
            {
                minimum = maximum = chunk[i];
                any = true;
            }
            minimum = std::min(minimum, chunk[i]);
            maximum = std::max(maximum, chunk[i]);
        }
    }
    const float range = maximum - minimum;
    // Makes the bit size relative to a range of 1: asking for 10 bits gives 13 for a range of 8,
    // and 8 for a range of 0.25.
    if (adjustBitSize && range > 0.0F && std::isfinite(range))
        bitSize += int(std::ceil(std::log2(range)));
    // A bit size the adjustment takes below 1 still gives the range the precision asked for.
    bitSize = minimum == maximum ? 0 : std::clamp(bitSize, 1, kMaxBitSize);

    m_NumItems = UInt32(UInt64(items) * UInt64(chunks));
    m_Start = minimum;
    m_Range = range;
    m_BitSize = UInt8(bitSize);
    m_Data.clear();
    m_Data.resize(ByteCount(m_NumItems, bitSize));
    // When all values are equal no bits are stored, and m_Start alone carries the value.
    if (bitSize == 0)
        return;
    const float scale = range != 0.0F ? 1.0F / range : 0.0F;
    const UInt64 steps = StepCount(bitSize);
    const float stepsAsFloat = float(steps);
    BitWriter writer(m_Data);
    for (int j = 0; j < chunks; ++j)
    {
        const float* chunk = ChunkStart(values, chunkStride, j);
        for (int i = 0; i < items; ++i)
        {
            const float q = UnitInterval((chunk[i] - m_Start) * scale);
            const float scaled = q * stepsAsFloat + 0.5F;
            // The cap matters at 32 bits: 4294967295 rounds up to 4294967296 as a float, so the
            // maximum would come out one step too high, lose its top bit in Write and read back as
            // the minimum.
            writer.Write(std::min(UInt64(scaled), steps), bitSize);
        }
    }
}

// firstItem counts single floats, not chunks. A chunkCount of -1 means as many whole chunks as the
// item count holds: 10 items in chunks of 3 give 3 chunks.
void PackedBitVector::UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int firstItem, int chunkCount) const
{
    using namespace PackedBitVectorDetail;
    if (itemsPerChunk <= 0)
        return;
    const int chunks = chunkCount == -1 ? int(m_NumItems / UInt32(itemsPerChunk)) : chunkCount;
    const int bits = m_BitSize;
    // Without a usable bit size, the output is filled with m_Start.
    const bool quantised = bits > 0 && bits <= kMaxBitSize;
    // Worked out in double because a float cannot represent all 32-bit step numbers exactly.
    const double step = quantised ? double(m_Range) / double(StepCount(bits)) : 0.0;
    BitReader reader(m_Data, quantised ? UInt64(std::max(firstItem, 0)) * UInt64(bits) : 0);
    for (int j = 0; j < chunks; ++j)
    {
        float* chunk = reinterpret_cast<float*>(reinterpret_cast<UInt8*>(out) + ptrdiff_t(chunkStride) * j);
        for (int i = 0; i < itemsPerChunk; ++i)
            chunk[i] = quantised ? float(step * double(reader.Read(bits)) + double(m_Start)) : m_Start;
    }
}

// Uses the fewest bits that hold the largest value: a maximum of 5 takes 3 bits. If all values are
// zero, nothing is stored but the count.
template<typename T>
void PackedBitVector::PackIntegers(const T* values, size_t count)
{
    using namespace PackedBitVectorDetail;
    T maximum = 0;
    for (size_t i = 0; i < count; ++i)
        maximum = std::max(maximum, values[i]);
    int bits = 0;
    while (bits < kMaxBitSize && (UInt64(maximum) >> bits) != 0)
        ++bits;
    m_NumItems = UInt32(count);
    m_BitSize = UInt8(bits);
    m_Start = 0.0F;
    m_Range = 0.0F;
    m_Data.clear();
    m_Data.resize(ByteCount(count, bits));
    BitWriter writer(m_Data);
    for (size_t i = 0; i < count && bits > 0; ++i)
        writer.Write(values[i], bits);
}

// Writes m_NumItems elements, so the output must have room for them. Values wider than T lose
// their upper bits.
template<typename T>
void PackedBitVector::UnpackIntegers(T* out) const
{
    using namespace PackedBitVectorDetail;
    const int bits = m_BitSize <= kMaxBitSize ? m_BitSize : 0;
    BitReader reader(m_Data, 0);
    for (UInt32 i = 0; i < m_NumItems; ++i)
        out[i] = T(reader.Read(bits));
}

void PackedBitVector::PackInts(const UInt16* values, size_t count)
{
    PackIntegers(values, count);
}

void PackedBitVector::PackInts(const UInt32* values, size_t count)
{
    PackIntegers(values, count);
}

void PackedBitVector::UnpackInts(UInt16* out) const
{
    UnpackIntegers(out);
}

void PackedBitVector::UnpackInts(UInt32* out) const
{
    UnpackIntegers(out);
}

// Each quaternion takes 4 bytes: a header naming the component of largest magnitude and its sign,
// then the other three in index order. The largest is left out because unit length determines it,
// so the input must be normalised.
void PackedBitVector::PackQuaternions(const Quaternionf* values, size_t count)
{
    using namespace PackedBitVectorDetail;
    m_NumItems = UInt32(count);
    m_BitSize = 32;
    m_Start = 0.0F;
    m_Range = 0.0F;
    m_Data.clear();
    m_Data.resize(count * 4);
    BitWriter writer(m_Data);
    for (size_t q = 0; q < count; ++q)
    {
        const Quaternionf& value = values[q];
        int largest = 0;
        for (int c = 1; c < 4; ++c)
        {
            if (std::fabs(value[c]) > std::fabs(value[largest]))
                largest = c;
        }
        // Bits 0 and 1 hold the index and bit 2 the sign: a negative component 2 gives 6.
        writer.Write(UInt64(largest) | (value[largest] < 0.0F ? 4U : 0U), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int width = QuaternionWidth(c, largest);
            const float unit = UnitInterval((value[c] + 1.0F) * 0.5F);
            // Maps -1 to 1 onto the steps and truncates: 0 in 10 bits is 511.5, stored as 511, and
            // unpacks to about -0.001.
            writer.Write(UInt64(unit * float(StepCount(width))), width);
        }
    }
}

void PackedBitVector::UnpackQuaternions(Quaternionf* out) const
{
    using namespace PackedBitVectorDetail;
    BitReader reader(m_Data, 0);
    for (UInt32 q = 0; q < m_NumItems; ++q)
    {
        const UInt32 header = UInt32(reader.Read(3));
        const int largest = int(header & 3);
        Quaternionf value(0.0F, 0.0F, 0.0F, 0.0F);
        float sum = 0.0F;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int width = QuaternionWidth(c, largest);
            value[c] = float(double(reader.Read(width)) / (double(StepCount(width)) * 0.5) - 1.0);
            sum += value[c] * value[c];
        }
        // Quantisation can push the sum of squares slightly above 1; the clamp keeps the square
        // root from returning NaN.
        const float remainder = std::sqrt(std::max(1.0F - sum, 0.0F));
        value[largest] = (header & 4) != 0 ? -remainder : remainder;
        out[q] = value;
    }
}

bool PackedBitVector::HoldsAllItems() const
{
    using namespace PackedBitVectorDetail;
    return m_BitSize <= kMaxBitSize && ByteCount(m_NumItems, m_BitSize) <= m_Data.size();
}

// Counts 4 bytes per quaternion whatever m_BitSize says, as UnpackQuaternions does not consult
// that field either.
bool PackedBitVector::HoldsAllQuaternions() const
{
    return UInt64(m_NumItems) * 4 <= m_Data.size();
}
