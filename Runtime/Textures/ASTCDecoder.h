#pragma once
// ASTC decoding through ARM's codec (libastcenc): one level of square blocks of blockEdge texels,
// 16 bytes each, row by row of blocks.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstddef>

// Decodes width x height texels and copies min(height, destinationHeight) rows of
// min(width, destinationWidth) texels into rows of destinationWidth x 4 bytes. Blocks not wholly
// inside sourceBytes decode as transparent black.
void DecodeASTCImage(UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height, int blockEdge,
                     int destinationWidth, int destinationHeight);
