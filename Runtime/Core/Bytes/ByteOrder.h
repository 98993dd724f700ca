#pragma once
// Byte orders of stored data, and the reversal of fixed-size values (1, 2, 4 or 8 bytes) between
// them. Formats name their order explicitly; code never assumes the host's.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstring>
#include <type_traits>

enum class ByteOrder : UInt8
{
    kLittleEndian,
    kBigEndian,
};

constexpr ByteOrder kNativeByteOrder =
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian;

template<typename T>
inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain values are swapped");
    if constexpr (sizeof(T) == 2)
    {
        UInt16 bits;
        std::memcpy(&bits, &value, 2);
        bits = __builtin_bswap16(bits);
        std::memcpy(&value, &bits, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        UInt32 bits;
        std::memcpy(&bits, &value, 4);
        bits = __builtin_bswap32(bits);
        std::memcpy(&value, &bits, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        UInt64 bits;
        std::memcpy(&bits, &value, 8);
        bits = __builtin_bswap64(bits);
        std::memcpy(&value, &bits, 8);
    }
    else
        static_assert(sizeof(T) == 1, "values of 1, 2, 4 or 8 bytes");
}

// The value as stored in (or loaded from) the given order.
template<typename T>
inline void ConvertByteOrder(T& value, ByteOrder order)
{
    if (order != kNativeByteOrder)
        SwapEndianBytes(value);
}
