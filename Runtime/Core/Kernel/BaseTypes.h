#pragma once
// Fixed-width integer names used throughout the engine and its file formats.

#include <cstddef>
#include <cstdint>

typedef std::int8_t SInt8;
typedef std::uint8_t UInt8;
typedef std::int16_t SInt16;
typedef std::uint16_t UInt16;
typedef std::int32_t SInt32;
typedef std::uint32_t UInt32;
typedef std::int64_t SInt64;
typedef std::uint64_t UInt64;

#define ORVEX_ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))

#if defined(__GNUC__)
#define ORVEX_LIKELY(x) __builtin_expect(!!(x), 1)
#define ORVEX_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define ORVEX_NOINLINE __attribute__((noinline))
#define ORVEX_FORCE_INLINE inline __attribute__((always_inline))
#else
#define ORVEX_LIKELY(x) (x)
#define ORVEX_UNLIKELY(x) (x)
#define ORVEX_NOINLINE
#define ORVEX_FORCE_INLINE inline
#endif
