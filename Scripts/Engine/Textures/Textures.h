#pragma once
// The script-facing textures: OrvexEngine.Texture (size, filter and wrap mode), Texture2D (made
// from code, pixels written and read, PNG or JPEG bytes loaded, uploaded, encoded as PNG) and
// RenderTexture (its size). Each is a wrapper of the engine texture behind it; every call goes
// through an internal call, and a null or dead wrapper raises System.NullReferenceException.
//
//   Texture2D* tile = Texture2D::New(256, 256, TextureFormat::RGB24, false);
//   tile->LoadImage(bytes);                       // decoded, uploaded, still readable
//   Kestro::ArrayRef<std::uint8_t> png = tile->EncodeToPNG();

#include "Platform/Kestro/Array.h"
#include "Scripts/Engine/Core/Colors.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/Shapes.h"

namespace OrvexEngine
{
// Pixel formats by the engine's numbers.
enum class TextureFormat : std::int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    RGBAHalf = 17,
    RGBAFloat = 20,
};

enum class FilterMode : std::int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};

// Repeat, or clamp (any other number clamps too).
enum class TextureWrapMode : std::int32_t
{
    Repeat = 0,
    Clamp = 1,
};

struct Texture : Object
{
    // Makes no engine texture: a wrapper constructed only by this is dead from the start.
    void Ctor();

    virtual std::int32_t get_width();
    virtual std::int32_t get_height();
    FilterMode get_filterMode();
    void set_filterMode(FilterMode mode);
    TextureWrapMode get_wrapMode();
    void set_wrapMode(TextureWrapMode mode);
    std::int32_t get_anisoLevel();
    void set_anisoLevel(std::int32_t level);
    float get_mipMapBias();
    void set_mipMapBias(float bias);
    // The device's own name of the texture (0 before it reaches a device).
    std::int32_t GetNativeTextureID();

    static std::int32_t Internal_GetWidth(Texture* texture);
    static std::int32_t Internal_GetHeight(Texture* texture);
};

struct Texture2D : Texture
{
    // An sRGB texture of the size and format, with a full mip chain when mipmap; raises
    // OrvexException "Failed to create texture because of invalid parameters." when the engine
    // refuses them (after logging why).
    void Ctor(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmap);
    // A new object through that constructor.
    static Texture2D* New(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmap);

    // The engine's built-in white texture, the same wrapper every time (null before the built-in
    // textures exist).
    static Texture2D* get_whiteTexture();

    // The pixel calls, Apply and EncodeToPNG raise OrvexException on a texture that is not
    // readable.
    void SetPixel(std::int32_t x, std::int32_t y, Color color);
    Color GetPixelBilinear(float u, float v);
    // PNG or JPEG bytes; anything else gives the 8 x 8 placeholder image. Uploads; true unless
    // even the placeholder could not be made.
    bool LoadImage(Kestro::ArrayRef<std::uint8_t> data);
    bool LoadImage(Kestro::ArrayRef<std::uint8_t> data, bool markNonReadable);
    // Decoding away from the main thread. BeginDecodeImage copies PNG or JPEG bytes and decodes
    // them on a worker (of the job system, or of the decoders' own in a program without one);
    // IsImageDecoded answers whether the worker has finished; LoadDecodedImage (on any texture)
    // waits for the worker if needed, takes the pixels, rebuilds the mips and uploads, or answers
    // false and leaves the texture as it was when the bytes were no image the decoders take;
    // EndDecodeImage releases the handle without waiting (a decode still running is dropped when
    // it ends, one not begun is skipped). A handle that was never given out or was already ended
    // counts as finished, loads nothing and ends nothing.
    //   Kestro::IntPtr decode = Texture2D::BeginDecodeImage(bytes);
    //   ...                                            // later frames: IsImageDecoded(decode)
    //   bool loaded = texture->LoadDecodedImage(decode, false);
    //   Texture2D::EndDecodeImage(decode);
    static Kestro::IntPtr BeginDecodeImage(Kestro::ArrayRef<std::uint8_t> data);
    static bool IsImageDecoded(Kestro::IntPtr decode);
    bool LoadDecodedImage(Kestro::IntPtr decode, bool markNonReadable);
    static void EndDecodeImage(Kestro::IntPtr decode);
    // Rebuilds the mips and uploads; the texture stays readable.
    void Apply();
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // The PNG file of the pixels, or null when they cannot be encoded (logged).
    Kestro::ArrayRef<std::uint8_t> EncodeToPNG();
    // The JPEG file at the quality (1 to 100; 75 by default), or null.
    Kestro::ArrayRef<std::uint8_t> EncodeToJPG();
    Kestro::ArrayRef<std::uint8_t> EncodeToJPG(std::int32_t quality);

    // The current format (the pixel store's, else the one recorded) and the mip levels.
    TextureFormat get_format();
    std::int32_t get_mipmapCount();
    // Every pixel of a level, bottom row first (null when the level cannot be read, logged);
    // SetPixels32 takes exactly a level's pixel count (else it logs and changes nothing).
    Kestro::ArrayRef<Color32> GetPixels32();
    Kestro::ArrayRef<Color32> GetPixels32(std::int32_t mipLevel);
    void SetPixels32(Kestro::ArrayRef<Color32> colors);
    void SetPixels32(Kestro::ArrayRef<Color32> colors, std::int32_t mipLevel);
    // Copies the rectangle of the current render target into the texture at (destX, destY).
    void ReadPixels(Rect source, std::int32_t destX, std::int32_t destY);
    void ReadPixels(Rect source, std::int32_t destX, std::int32_t destY, bool recalculateMipMaps);
    // New size, format and zeroed pixels; false (logged) for what the engine refuses.
    bool Resize(std::int32_t width, std::int32_t height, TextureFormat format, bool hasMipMap);

    static void Internal_Create(Texture2D* wrapper, std::int32_t width, std::int32_t height, TextureFormat format,
                                bool mipmap, bool linear, Kestro::IntPtr nativeTexture);
    static void INTERNAL_CALL_SetPixel(Texture2D* self, std::int32_t x, std::int32_t y, Color& color);
    static void INTERNAL_CALL_GetPixelBilinear(Texture2D* self, float u, float v, Color& value);
    static void INTERNAL_CALL_ReadPixels(Texture2D* self, Rect& source, std::int32_t destX, std::int32_t destY,
                                         bool recalculateMipMaps);
};

struct RenderTexture : Texture
{
    std::int32_t get_width() override;
    std::int32_t get_height() override;

    static std::int32_t Internal_GetWidth(RenderTexture* texture);
    static std::int32_t Internal_GetHeight(RenderTexture* texture);
};
} // namespace OrvexEngine
