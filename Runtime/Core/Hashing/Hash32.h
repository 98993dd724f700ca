#pragma once
// 32-bit hashes of names and data for lookup tables. Their values are part of what is stored and
// compared (input axis names, shader property names, script class names), so they never change.

#include "Runtime/Core/Kernel/BaseTypes.h"

// FNV-1 style hash of a C string with a final avalanche mix. Each byte is taken as a signed char,
// so bytes of 0x80 and above also flip the upper 24 bits before the multiplication.
UInt32 ComputeStringHashFNV(const char* text);

// Incremental MurmurHash2, variant 2A (multiplier 0x5BD1E995, shift 24).
UInt32 MurmurHash2A(const void* bytes, size_t length, UInt32 seed);
