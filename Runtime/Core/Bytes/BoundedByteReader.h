#pragma once
// BoundedByteReader: reads the fields of an untrusted binary format (archive headers and tables,
// serialized-file headers and metadata): integers and floats in the byte order the reader is made
// with, raw bytes, NUL-terminated and counted strings, skips and alignment, none of them past the
// end of the data.
//
// The first read that does not fit fails the reader and moves nothing. The failure sticks: that
// read and every later one answer zero (no bytes, an empty string), so a parser reads a run of
// fields and checks Failed() once, at its next decision.
//   BoundedByteReader reader(metadata, size, ByteOrder::kBigEndian);
//   const SInt32 count = reader.ReadS32();
//   if (!reader.CanHold(count, kRecordSize))
//       return Invalid("its count does not fit");
//   for (SInt32 i = 0; i < count; ++i)
//       records.push_back({reader.ReadU32(), reader.ReadU16()});
//   if (reader.Failed())
//       return Invalid("it ends inside its records");
//
// A failure says whether the data ran out (kTruncated: more of it could still complete the read,
// as for a download) or cannot be right whatever follows (kInvalid). The bytes are in memory, or
// come from a ByteWindowSource a window at a time (an open file, which may still be growing).

#include "Runtime/Core/Bytes/ByteOrder.h"

#include <cstdint>
#include <string>
#include <type_traits>

enum class ByteReadFailure : UInt8
{
    kNone,
    // A read ran past the end of the data.
    kTruncated,
    // The data is wrong whatever follows: a string longer than its limit, a count of records that
    // cannot fit, or the caller's Fail().
    kInvalid,
};

// What a NUL-terminated string is when the data ends before its NUL.
enum class UnterminatedString : UInt8
{
    // A truncated read: the reader fails.
    kTruncated,
    // The string: its characters up to the end of the data (the reader stays at the end).
    kEndsAtEnd,
};

// Supplies a reader's bytes a window at a time.
class ByteWindowSource
{
public:
    // Bytes from the position on, at least one; false when the data holds none there. The window
    // stays valid until the next call.
    virtual bool GetWindow(UInt64 position, const UInt8*& bytes, UInt64& size) = 0;
    // How many bytes the data holds now.
    virtual UInt64 GetAvailableSize() = 0;

protected:
    ~ByteWindowSource() = default;
};

class BoundedByteReader
{
public:
    // Over memory the caller keeps alive; not copied.
    BoundedByteReader(const void* data, UInt64 size, ByteOrder order);
    BoundedByteReader(ByteWindowSource& source, ByteOrder order);
    BoundedByteReader(const BoundedByteReader&) = delete;
    BoundedByteReader& operator=(const BoundedByteReader&) = delete;

    ByteOrder GetByteOrder() const { return m_Order; }
    // From the start of the data.
    UInt64 Position() const { return m_Position; }
    // Bytes from the position to the end of the data (of a source, as far as it holds data now).
    UInt64 Remaining();

    bool Failed() const { return m_Failure != ByteReadFailure::kNone; }
    bool IsTruncated() const { return m_Failure == ByteReadFailure::kTruncated; }
    ByteReadFailure GetFailure() const { return m_Failure; }
    // Fails the reader for a reason of the caller's; the first failure is the one kept.
    void Fail(ByteReadFailure failure = ByteReadFailure::kInvalid);

    // Integers, floats and enumerations of 1, 2, 4 or 8 bytes. False, with value 0, once failed.
    template<typename T>
    bool Read(T& value);
    template<typename T>
    T Read()
    {
        T value;
        Read(value);
        return value;
    }
    UInt8 ReadU8() { return Read<UInt8>(); }
    UInt16 ReadU16() { return Read<UInt16>(); }
    UInt32 ReadU32() { return Read<UInt32>(); }
    UInt64 ReadU64() { return Read<UInt64>(); }
    SInt8 ReadS8() { return Read<SInt8>(); }
    SInt16 ReadS16() { return Read<SInt16>(); }
    SInt32 ReadS32() { return Read<SInt32>(); }
    SInt64 ReadS64() { return Read<SInt64>(); }
    float ReadF32() { return Read<float>(); }
    double ReadF64() { return Read<double>(); }

    // Bytes as stored; the buffer is zeroed when they are not all there.
    bool ReadBytes(void* buffer, UInt64 count);
    // Over bytes that must be there.
    bool Skip(UInt64 count);
    // To the next multiple of the alignment counted from the start of the data.
    bool Align(UInt64 alignment);
    // Moves without reading (a failure stays): a position past the end fails the next read.
    void Seek(UInt64 position) { m_Position = position; }
    // True when count records of at least recordSize bytes each can lie in what is left. A negative
    // count or one that cannot fit fails the reader as invalid: check counts from the data with it
    // before anything is reserved for them.
    bool CanHold(SInt64 count, UInt64 recordSize);

    // The characters before the next NUL; the reader moves past the NUL. More than maxLength of
    // them fail the reader as invalid (as soon as that many are seen, even before their NUL).
    template<typename Allocator>
    bool ReadNullTerminatedString(std::basic_string<char, std::char_traits<char>, Allocator>& text,
                                  size_t maxLength = SIZE_MAX,
                                  UnterminatedString unterminated = UnterminatedString::kTruncated);
    // A 32-bit length in the reader's byte order, then that many characters (no NUL, no padding).
    // A length beyond maxLength fails as invalid, one beyond what is left as truncated, both before
    // anything is allocated for it.
    template<typename Allocator>
    bool ReadCountedString(std::basic_string<char, std::char_traits<char>, Allocator>& text,
                           size_t maxLength = SIZE_MAX);

private:
    typedef void (*AppendCharacters)(void* text, const char* characters, size_t count);
    typedef char* (*SizeText)(void* text, size_t size);

    // Makes the byte at the position available in the window; false at the end of the data.
    bool Fill();
    bool ReadNullTerminatedCharacters(void* text, AppendCharacters append, size_t maxLength,
                                      UnterminatedString unterminated);
    bool ReadCountedCharacters(void* text, SizeText size, size_t maxLength);

    const UInt8* m_Window; // bytes [m_WindowStart, m_WindowStart + m_WindowSize) of the data
    UInt64 m_WindowStart;
    UInt64 m_WindowSize;
    UInt64 m_Position;
    ByteWindowSource* m_Source; // null over memory
    ByteOrder m_Order;
    ByteReadFailure m_Failure;
};

template<typename T>
inline bool BoundedByteReader::Read(T& value)
{
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "numbers and enumerations only");
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "values of 1, 2, 4 or 8 bytes");
    // Before the window the offset wraps around and fails the test like one past it.
    const UInt64 offset = m_Position - m_WindowStart;
    if (ORVEX_LIKELY(m_Failure == ByteReadFailure::kNone && offset < m_WindowSize &&
                     m_WindowSize - offset >= sizeof(T)))
    {
        std::memcpy(&value, m_Window + offset, sizeof(T));
        m_Position += sizeof(T);
    }
    else if (!ReadBytes(&value, sizeof(T)))
        return false;
    ConvertByteOrder(value, m_Order);
    return true;
}

template<typename Allocator>
bool BoundedByteReader::ReadNullTerminatedString(std::basic_string<char, std::char_traits<char>, Allocator>& text,
                                                 size_t maxLength, UnterminatedString unterminated)
{
    typedef std::basic_string<char, std::char_traits<char>, Allocator> Text;
    text.clear();
    const AppendCharacters append = [](void* target, const char* characters, size_t count) {
        static_cast<Text*>(target)->append(characters, count);
    };
    if (ReadNullTerminatedCharacters(&text, append, maxLength, unterminated))
        return true;
    text.clear();
    return false;
}

template<typename Allocator>
bool BoundedByteReader::ReadCountedString(std::basic_string<char, std::char_traits<char>, Allocator>& text,
                                          size_t maxLength)
{
    typedef std::basic_string<char, std::char_traits<char>, Allocator> Text;
    text.clear();
    const SizeText size = [](void* target, size_t count) {
        static_cast<Text*>(target)->resize(count);
        return static_cast<Text*>(target)->data();
    };
    if (ReadCountedCharacters(&text, size, maxLength))
        return true;
    text.clear();
    return false;
}
