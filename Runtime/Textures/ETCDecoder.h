#pragma once
// Software decoders of ETC1, ETC2 and EAC-alpha block data into RGBA32 (R, G, B, A bytes) for
// devices that cannot sample the formats. Blocks are 4 x 4 texels, tightly packed block row by
// block row; each 64-bit block half is a big-endian word.
//
// Every decoder reads only the sourceBytes it is given: texels of blocks that are not wholly
// present are written as zero (transparent black). Each block writes only the columns and rows
// that fall inside destinationWidth x destinationHeight (rows destinationWidth x 4 bytes long).

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstddef>

// ETC_RGB4 and ETC2_RGB: alpha 255.
void DecodeETC2RGBImage(UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height,
                        int destinationWidth, int destinationHeight);
// ETC2_RGBA1: punch-through texels are four zero bytes, the others opaque.
void DecodeETC2RGBA1Image(UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height,
                          int destinationWidth, int destinationHeight);
// ETC2_RGBA8: 16-byte blocks, the EAC alpha block first, then the colour block.
void DecodeETC2RGBA8Image(UInt8* destination, const UInt8* source, size_t sourceBytes, int width, int height,
                          int destinationWidth, int destinationHeight);
