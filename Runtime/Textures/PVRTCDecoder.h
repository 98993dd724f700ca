#pragma once
// Software decoder of PVRTC (version 1) data, 2 and 4 bits per pixel, into RGBA32 (R, G, B, A
// bytes). Blocks (8 x 4 texels at 2 bits, 4 x 4 at 4 bits, 8 bytes each) lie in twiddled order on a
// grid at least 2 blocks wide and high; each texel blends the colours of the four blocks around it.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstddef>

// Decodes width x height texels into rows of destinationWidth x 4 bytes, at most
// destinationHeight rows and destinationWidth columns. Blocks not wholly inside sourceBytes read
// as zero words.
void DecodePVRTCImage(UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height,
                      bool twoBitsPerPixel, int destinationWidth, int destinationHeight);
