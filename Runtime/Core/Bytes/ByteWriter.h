#pragma once
// ByteWriter: the write half of BoundedByteReader. Writes integers and floats in the byte order it
// is made with, raw bytes, NUL-terminated and counted strings and zero padding, either appended to
// a growing array or into a span of fixed size.
//
// Into a span, a write that does not fit fails the writer and writes nothing; the failure sticks,
// so a writer of a fixed record writes its fields and checks Failed() once.
//   ByteWriter header(bytes, kHeaderSize, ByteOrder::kBigEndian);
//   header.WriteU32(metadataSize);
//   header.WriteU32(fileSize);

#include "Runtime/Core/Bytes/ByteOrder.h"

#include <string_view>
#include <type_traits>

template<typename T>
class dynamic_array;

class ByteWriter
{
public:
    // Appends to the array, which nothing else grows while the writer writes; positions and
    // alignment count from its size now.
    ByteWriter(dynamic_array<UInt8>& out, ByteOrder order);
    // Fills the span from its start.
    ByteWriter(void* span, size_t size, ByteOrder order);
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    ByteOrder GetByteOrder() const { return m_Order; }
    // Bytes written.
    size_t Position() const { return m_Position; }
    bool Failed() const { return m_Failed; }

    // Integers, floats and enumerations of 1, 2, 4 or 8 bytes.
    template<typename T>
    bool Write(T value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "numbers and enumerations only");
        ConvertByteOrder(value, m_Order);
        return WriteBytes(&value, sizeof(T));
    }
    bool WriteU8(UInt8 value) { return Write(value); }
    bool WriteU16(UInt16 value) { return Write(value); }
    bool WriteU32(UInt32 value) { return Write(value); }
    bool WriteU64(UInt64 value) { return Write(value); }
    bool WriteS8(SInt8 value) { return Write(value); }
    bool WriteS16(SInt16 value) { return Write(value); }
    bool WriteS32(SInt32 value) { return Write(value); }
    bool WriteS64(SInt64 value) { return Write(value); }
    bool WriteF32(float value) { return Write(value); }
    bool WriteF64(double value) { return Write(value); }

    bool WriteBytes(const void* data, size_t size);
    bool WriteZeros(size_t count);
    // Zero bytes up to the next multiple of the alignment counted from the writer's start.
    bool Align(size_t alignment);
    // The characters and one NUL.
    bool WriteNullTerminatedString(std::string_view text);
    // A 32-bit length in the writer's byte order, then the characters; a text of 4 GiB or more
    // fails the writer.
    bool WriteCountedString(std::string_view text);

private:
    // Room for size more bytes at the end: the place to write them, or null (the writer failed).
    UInt8* Extend(size_t size);

    dynamic_array<UInt8>* m_Array; // null for a span
    UInt8* m_Span;
    size_t m_SpanSize;
    size_t m_Start;
    size_t m_Position;
    ByteOrder m_Order;
    bool m_Failed;
};
