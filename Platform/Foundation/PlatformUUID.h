#pragma once
// The platform's source of new random 128-bit identifiers.

#include "Runtime/Core/Kernel/BaseTypes.h"

// Fills the 16 bytes with a random (version 4, RFC 4122 variant) identifier from the kernel's
// random source. False when the kernel gave no randomness; the bytes are then zero.
bool CreatePlatformUUID(UInt8 bytes[16]);
