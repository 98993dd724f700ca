/*
 * Chooses the CPU decoder for a block-compressed texture format and prints the console messages
 * that go with decoding. The functions share no state and do not call one another: a caller asks
 * whether decoding is needed, may print the warning, and then decodes. ASTC errors come back here
 * from the ASTC decoder through ASTCencInternalError.
 */
#include "Runtime/Textures/CompressedTextureDecoding.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Textures/ASTCDecoder.h"
#include "Runtime/Textures/ETCDecoder.h"
#include "Runtime/Textures/PVRTCDecoder.h"

bool NeedsDecompression(TextureFormat format, bool deviceCanSample)
{
    return IsCompressedTextureFormat(format) && !deviceCanSample;
}

// The range tests rely on the numeric order of TextureFormat: a value added inside a range takes
// on that family's name. A format outside every family is printed by number, so kTexFormatRGBA32
// gives "(4)".
void PrintDecompressionWarning(TextureFormat format)
{
    const char* family = nullptr;
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        family = "DXT";
    else if (format == kTexFormatCrunchDXT1 || format == kTexFormatCrunchDXT5)
        family = "Crunch";
    else if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        family = "PVRTC";
    else if (format == kTexFormatETC_RGB4)
        family = "ETC";
    else if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        family = "ATC";
    else if (format >= kTexFormatEAC_R && format <= kTexFormatEAC_RG_SIGNED)
        family = "EAC";
    else if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        family = "ETC2";
    else if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        family = "ASTC";
    if (family != nullptr)
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

// The result tells whether the format has a decoder, not whether the data was good: the decoders'
// outcome is not passed on, and short data still gives true.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const UInt8* source, size_t sourceBytes,
                                   int destinationWidth, int destinationHeight, UInt8* destination)
{
    switch (format)
    {
        case kTexFormatPVRTC_RGB2:
        case kTexFormatPVRTC_RGBA2:
            // The bool selects the 2-bit layout; the 4-bit formats below pass false.
            DecodePVRTCImage(destination, source, sourceBytes, width, height, true, destinationWidth,
                             destinationHeight);
            return true;
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4:
            DecodePVRTCImage(destination, source, sourceBytes, width, height, false, destinationWidth,
                             destinationHeight);
            return true;
        // ETC2 RGB extends ETC1 and decodes its valid blocks unchanged, so one decoder serves both
        // formats.
        case kTexFormatETC_RGB4:
        case kTexFormatETC2_RGB:
            DecodeETC2RGBImage(destination, source, sourceBytes, width, height, destinationWidth, destinationHeight);
            return true;
        case kTexFormatETC2_RGBA1:
            DecodeETC2RGBA1Image(destination, source, sourceBytes, width, height, destinationWidth, destinationHeight);
            return true;
        case kTexFormatETC2_RGBA8:
            DecodeETC2RGBA8Image(destination, source, sourceBytes, width, height, destinationWidth, destinationHeight);
            return true;
        default:
            // ASTC is tested as a range because each block size has its own format value. RGB and
            // RGBA variants take the same path, so an RGB format also keeps the alpha its blocks
            // decode to.
            if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
            {
                DecodeASTCImage(destination, source, sourceBytes, width, height, GetCompressedBlockEdge(format),
                                destinationWidth, destinationHeight);
                return true;
            }
            return false;
    }
}

// Only prints and returns, so the decode that reported the error carries on and still copies its
// image out.
void ASTCencInternalError(const char* file, int line)
{
    PrintConsole("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}
