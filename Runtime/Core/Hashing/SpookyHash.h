#pragma once
// SpookyHash version 2, 128-bit form: a fast non-cryptographic hash of larger data (archive
// contents, cache keys). Its results end up in files, so the algorithm never changes.

#include "Runtime/Core/Kernel/BaseTypes.h"

class SpookyHash
{
public:
    // Both seeds go in; the two 64-bit halves of the hash come out in them.
    static void Hash128(const void* message, size_t length, UInt64* hash1, UInt64* hash2);
};
