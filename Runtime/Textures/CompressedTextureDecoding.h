#pragma once
// Decoding block-compressed levels into RGBA32 on the CPU, for devices that cannot sample a
// compressed format and for pixel reads of compressed textures. PVRTC, ETC/ETC2 and ASTC have
// decoders; DXT, ATC, EAC and Crunch have none.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>

// Whether a level of this format must be decoded before upload: the format is block-compressed and
// the device cannot sample it.
bool NeedsDecompression(TextureFormat format, bool deviceCanSample);

// Prints (to the console, not the log) the one-line warning for the format's family, e.g.
// "WARNING: ETC2 texture format is not supported, decompressing texture".
void PrintDecompressionWarning(TextureFormat format);

// Decodes one width x height level into destination rows of destinationWidth x 4 bytes (R, G, B,
// A), at most destinationHeight rows. Reads only the sourceBytes given. Returns false, writing
// nothing, for formats without a decoder.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const UInt8* source, size_t sourceBytes,
                                   int destinationWidth, int destinationHeight, UInt8* destination);

// Reports an error of the ASTC codec: "ASTCenc: Internal error: File=%s Line=%d".
void ASTCencInternalError(const char* file, int line);
