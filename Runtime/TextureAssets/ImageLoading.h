#pragma once
// Encoded image bytes into a Texture2D: the way every downloaded map tile becomes a texture. The
// first byte tells the codec (0xFF JPEG into RGB24, 0x89 PNG into ARGB32); the header's size is
// checked against the decode limit before the texture changes; once the first row has decoded,
// the texture is sized and formatted to the image and the decoder writes straight into its
// pixels. Bytes that cannot be decoded (a cut file, or one whose header claims more than its data
// holds, among them), and images above the limit or whose pixels cannot be allocated, give the
// 8 x 8 placeholder image, and the load still succeeds: a broken tile is never taken for a good
// one.
//
//   texture->LoadImage(bytes, size, 0, false);   // decoded, mips rebuilt, uploaded
//
// There is no DXT compressor: a texture in a DXT format asked to stay compressed gets the
// uncompressed image like any other. Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>

class RasterView;
class Texture2D;

// The largest side a decoded image may have: the configured limit (4096 unless set; 0 restores
// it), and no more than the device's maximum texture size while a device exists.
void SetMaxDecodedImageSide(int side);
int GetMaxDecodedImageSide();

// The compression request a script's image load makes for the texture: 2 (stay compressed) while
// the texture is in a DXT format, else 0.
int GetScriptImageCompressionRequest(const Texture2D& texture);

// Everything of LoadImage but the final upload. False only when even the placeholder cannot be
// made.
bool DecodeImageIntoTexture(Texture2D& texture, const UInt8* data, size_t size, int compressionRequest,
                            bool markNonReadable);

// Sizes and formats the texture for a decoded image (keeping whether it has mips) and gives the
// view of its level 0 that the decoder writes into; its pixels are left for the decoder.
bool PrepareTextureForDecode(Texture2D& texture, TextureFormat format, int width, int height, RasterView& outView);
