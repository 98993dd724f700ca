#pragma once
// SHA-1 digests, for names derived from URLs (cache entries). Not for security.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstddef>
#include <string>

// The SHA-1 digest of the bytes as 40 lowercase hexadecimal digits.
std::string Sha1HexDigest(const void* bytes, size_t length);
