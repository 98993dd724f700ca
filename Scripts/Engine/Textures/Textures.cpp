/*
 * Gives the script texture classes their method bodies and registers them, with their
 * enumerations, as types of OrvexEngine.dll. A method turns its arguments into what the native
 * side takes (wrapper, number, raw array, pointer to a struct) and passes them through an internal
 * call looked up by its script signature; the matching functions are in
 * OrvexEngineTextureBindings.cpp. Short overloads fill in defaults and forward to the full one, so
 * a call string appears once. No texture state is kept here: pixels and settings belong to the
 * native object behind the wrapper. The class blocks at the end decide which methods scripts can
 * find, under which names and flags.
 */
#include "Scripts/Engine/Textures/Textures.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Core/Math/Color.h"

namespace OrvexEngine
{
namespace textures_detail
{
// The calls take wrappers as plain script objects, enumerations as their numbers and colours as
// the engine's colour, which shares Color's layout.
ColorRGBA* AsNative(Color& colour)
{
    // Checks the size alone. The order of the channels is not checked, so a change to either
    // struct must be made in both.
    static_assert(sizeof(ColorRGBA) == sizeof(Color));
    // The result points into the caller's own Color, with no copy between, so what a native call
    // writes through it shows up in that variable. GetPixelBilinear gets its answer this way.
    return reinterpret_cast<ColorRGBA*>(&colour);
}
} // namespace textures_detail

// Creates no native texture: the base constructor leaves the wrapper unbound, and Texture2D::Ctor
// does the binding through Internal_Create.
void Texture::Ctor() {}

// Passes the wrapper as an ordinary argument to the private call. RenderTexture registers a getter
// of the same name with a call of its own, because its size is read from a different native
// method.
std::int32_t Texture::get_width()
{
    return Internal_GetWidth(this);
}

std::int32_t Texture::get_height()
{
    return Internal_GetHeight(this);
}

FilterMode Texture::get_filterMode()
{
    // The call object is a function-local static, so it is set up the first time the getter runs
    // and reused afterwards. The text before the parentheses has to match the name given to
    // RegisterInternalCall, and the template signature has to match the native function's
    // parameters; the C++ compiler checks neither against the bindings.
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Texture::get_filterMode()");
    return FilterMode(s_Call(this));
}

TextureWrapMode Texture::get_wrapMode()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Texture::get_wrapMode()");
    // Converts the plain number back to the enumeration without a range check, so the numbers of
    // TextureWrapMode must agree with the engine's own.
    return TextureWrapMode(s_Call(this));
}

std::int32_t Texture::get_anisoLevel()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Texture::get_anisoLevel()");
    return s_Call(this);
}

void Texture::set_anisoLevel(std::int32_t level)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Texture::set_anisoLevel(System.Int32)");
    s_Call(this, level);
}

float Texture::get_mipMapBias()
{
    static Kestro::InternalCall<float(Kestro::Object*)> s_Call("OrvexEngine.Texture::get_mipMapBias()");
    return s_Call(this);
}

// The native side returns early when the bias is equal to the current one; otherwise it stores the
// value and pushes the sampler settings.
void Texture::set_mipMapBias(float bias)
{
    static Kestro::InternalCall<void(Kestro::Object*, float)> s_Call(
        "OrvexEngine.Texture::set_mipMapBias(System.Single)");
    s_Call(this, bias);
}

std::int32_t Texture::GetNativeTextureID()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Texture::GetNativeTextureID()");
    return s_Call(this);
}

void Texture::set_filterMode(FilterMode mode)
{
    // The string names the script type FilterMode while the template says int32: the signature
    // identifies the script method, and the number is what crosses to the native side.
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Texture::set_filterMode(OrvexEngine.FilterMode)");
    s_Call(this, std::int32_t(mode));
}

// The native setter keeps Repeat and turns any other number into its clamp mode, so reading the
// property back can give a different value from the one set.
void Texture::set_wrapMode(TextureWrapMode mode)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Texture::set_wrapMode(OrvexEngine.TextureWrapMode)");
    s_Call(this, std::int32_t(mode));
}

std::int32_t Texture::Internal_GetWidth(Texture* texture)
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call(
        "OrvexEngine.Texture::Internal_GetWidth(OrvexEngine.Texture)");
    return s_Call(texture);
}

std::int32_t Texture::Internal_GetHeight(Texture* texture)
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call(
        "OrvexEngine.Texture::Internal_GetHeight(OrvexEngine.Texture)");
    return s_Call(texture);
}

// Asks for a texture that is not linear and wraps no existing native one (null pointer). If the
// parameters are refused, the native side raises an error and the wrapper stays unbound.
void Texture2D::Ctor(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmap)
{
    Texture::Ctor();
    Internal_Create(this, width, height, format, mipmap, false, Kestro::IntPtr{nullptr});
}

Texture2D* Texture2D::New(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmap)
{
    // Object::New makes the script object from its registered class; the constructor has to run
    // next, since it is what binds a native texture to the wrapper.
    Texture2D* texture = static_cast<Texture2D*>(Kestro::Object::New(Kestro::ClassOf<Texture2D*>()));
    texture->Ctor(width, height, format, mipmap);
    return texture;
}

void Texture2D::Internal_Create(Texture2D* wrapper, std::int32_t width, std::int32_t height, TextureFormat format,
                                bool mipmap, bool linear, Kestro::IntPtr nativeTexture)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, std::int32_t, std::int32_t, bool, bool,
                                     Kestro::IntPtr)>
        s_Call("OrvexEngine.Texture2D::Internal_Create(OrvexEngine.Texture2D,System.Int32,System.Int32,"
               "OrvexEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)");
    s_Call(wrapper, width, height, std::int32_t(format), mipmap, linear, nativeTexture);
}

Texture2D* Texture2D::get_whiteTexture()
{
    static Kestro::InternalCall<Kestro::Object*()> s_Call("OrvexEngine.Texture2D::get_whiteTexture()");
    return static_cast<Texture2D*>(s_Call());
}

// The colour arrives by value, so the reference handed on is to this method's own copy. The native
// side writes to mip level 0 and raises an error if the texture is not readable.
void Texture2D::SetPixel(std::int32_t x, std::int32_t y, Color color)
{
    INTERNAL_CALL_SetPixel(this, x, y, color);
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    // Serves as the out parameter: the native call fills it with a sample of mip level 0. A
    // texture that is not readable raises before anything is written.
    Color value{};
    INTERNAL_CALL_GetPixelBilinear(this, u, v, value);
    return value;
}

void Texture2D::INTERNAL_CALL_SetPixel(Texture2D* self, std::int32_t x, std::int32_t y, Color& color)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t, std::int32_t, const ColorRGBA*)> s_Call(
        "OrvexEngine.Texture2D::INTERNAL_CALL_SetPixel(OrvexEngine.Texture2D,System.Int32,System.Int32,"
        "OrvexEngine.Color&)");
    s_Call(self, x, y, textures_detail::AsNative(color));
}

void Texture2D::INTERNAL_CALL_GetPixelBilinear(Texture2D* self, float u, float v, Color& value)
{
    static Kestro::InternalCall<void(Kestro::Object*, float, float, ColorRGBA*)> s_Call(
        "OrvexEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(OrvexEngine.Texture2D,System.Single,System.Single,"
        "OrvexEngine.Color&)");
    s_Call(self, u, v, textures_detail::AsNative(value));
}

// Keeps the texture readable after loading, by passing false for markNonReadable.
bool Texture2D::LoadImage(Kestro::ArrayRef<std::uint8_t> data)
{
    return LoadImage(data, false);
}

bool Texture2D::LoadImage(Kestro::ArrayRef<std::uint8_t> data, bool markNonReadable)
{
    static Kestro::InternalCall<bool(Kestro::Object*, Kestro::Array*, bool)> s_Call(
        "OrvexEngine.Texture2D::LoadImage(System.Byte[],System.Boolean)");
    return s_Call(this, data.Get(), markNonReadable);
}

// Starts a decode on a worker and returns its handle. The bytes are copied before the call
// returns, so the script may change or drop the array at once. A null or empty array still gives a
// handle, whose load later answers false. The handle belongs to the caller and is released with
// EndDecodeImage; no texture is involved until LoadDecodedImage.
Kestro::IntPtr Texture2D::BeginDecodeImage(Kestro::ArrayRef<std::uint8_t> data)
{
    static Kestro::InternalCall<Kestro::IntPtr(Kestro::Array*)> s_Call(
        "OrvexEngine.Texture2D::BeginDecodeImage(System.Byte[])");
    return s_Call(data.Get());
}

// True means there is nothing left to wait for, not that the image is good: a failed decode
// answers true, and so does a handle that is unknown or already ended. Success is learned from
// LoadDecodedImage.
bool Texture2D::IsImageDecoded(Kestro::IntPtr decode)
{
    static Kestro::InternalCall<bool(Kestro::IntPtr)> s_Call("OrvexEngine.Texture2D::IsImageDecoded(System.IntPtr)");
    return s_Call(decode);
}

// Blocks until the worker is done if the decode is still running, so poll IsImageDecoded first to
// avoid a stall. Returns false for an unknown or ended handle, a failed decode or a texture that
// cannot take the pixels. The handle stays valid either way and still has to be ended.
bool Texture2D::LoadDecodedImage(Kestro::IntPtr decode, bool markNonReadable)
{
    static Kestro::InternalCall<bool(Kestro::Object*, Kestro::IntPtr, bool)> s_Call(
        "OrvexEngine.Texture2D::LoadDecodedImage(System.IntPtr,System.Boolean)");
    return s_Call(this, decode, markNonReadable);
}

// Returns without waiting: a decode still in progress is freed by the worker when it finishes. The
// handle must not be used afterwards; one that is not known is ignored.
void Texture2D::EndDecodeImage(Kestro::IntPtr decode)
{
    static Kestro::InternalCall<void(Kestro::IntPtr)> s_Call("OrvexEngine.Texture2D::EndDecodeImage(System.IntPtr)");
    s_Call(decode);
}

// Rebuilds the mip levels and keeps the texture readable.
void Texture2D::Apply()
{
    Apply(true, false);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    static Kestro::InternalCall<void(Kestro::Object*, bool, bool)> s_Call(
        "OrvexEngine.Texture2D::Apply(System.Boolean,System.Boolean)");
    s_Call(this, updateMipmaps, makeNoLongerReadable);
}

// The array reference is null when the texture cannot be encoded, so callers need to test it
// before reading the length.
Kestro::ArrayRef<std::uint8_t> Texture2D::EncodeToPNG()
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Object*)> s_Call("OrvexEngine.Texture2D::EncodeToPNG()");
    return Kestro::ArrayRef<std::uint8_t>(s_Call(this));
}

Kestro::ArrayRef<std::uint8_t> Texture2D::EncodeToJPG()
{
    return EncodeToJPG(75);
}

// The native side clamps quality to 1 to 100: 0 encodes as 1, and 150 as 100.
Kestro::ArrayRef<std::uint8_t> Texture2D::EncodeToJPG(std::int32_t quality)
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Texture2D::EncodeToJPG(System.Int32)");
    return Kestro::ArrayRef<std::uint8_t>(s_Call(this, quality));
}

TextureFormat Texture2D::get_format()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Texture2D::get_format()");
    return TextureFormat(s_Call(this));
}

std::int32_t Texture2D::get_mipmapCount()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Texture2D::get_mipmapCount()");
    return s_Call(this);
}

Kestro::ArrayRef<Color32> Texture2D::GetPixels32()
{
    return GetPixels32(0);
}

// Returns a new array of the level's width times height. Each side is halved per level and stops
// at 1: for a 256 x 64 texture, level 2 gives 64 x 16 = 1024 colours, and level 7 gives 2 x 1 = 2.
// The result is null if the level cannot be read.
Kestro::ArrayRef<Color32> Texture2D::GetPixels32(std::int32_t mipLevel)
{
    static Kestro::InternalCall<Kestro::Array*(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Texture2D::GetPixels32(System.Int32)");
    return Kestro::ArrayRef<Color32>(s_Call(this, mipLevel));
}

void Texture2D::SetPixels32(Kestro::ArrayRef<Color32> colors)
{
    SetPixels32(colors, 0);
}

// The array must hold exactly one colour per pixel of the level: level 1 of a 256 x 64 texture
// takes 128 x 32 = 4096. Any other count logs an error and changes nothing; a null array raises a
// null reference error.
void Texture2D::SetPixels32(Kestro::ArrayRef<Color32> colors, std::int32_t mipLevel)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Array*, std::int32_t)> s_Call(
        "OrvexEngine.Texture2D::SetPixels32(OrvexEngine.Color32[],System.Int32)");
    s_Call(this, colors.Get(), mipLevel);
}

void Texture2D::ReadPixels(Rect source, std::int32_t destX, std::int32_t destY)
{
    ReadPixels(source, destX, destY, true);
}

// The rectangle is a by-value copy, which gives the private call something to take by reference.
void Texture2D::ReadPixels(Rect source, std::int32_t destX, std::int32_t destY, bool recalculateMipMaps)
{
    INTERNAL_CALL_ReadPixels(this, source, destX, destY, recalculateMipMaps);
}

void Texture2D::INTERNAL_CALL_ReadPixels(Texture2D* self, Rect& source, std::int32_t destX, std::int32_t destY,
                                         bool recalculateMipMaps)
{
    static Kestro::InternalCall<void(Kestro::Object*, const float*, std::int32_t, std::int32_t, bool)> s_Call(
        "OrvexEngine.Texture2D::INTERNAL_CALL_ReadPixels(OrvexEngine.Texture2D,OrvexEngine.Rect&,System.Int32,"
        "System.Int32,System.Boolean)");
    // The native side reads four consecutive floats from m_XMin on, as x, y, width and height. The
    // assertion catches an added field but not a reordered one. Each float is rounded to a whole
    // pixel there (10.6 becomes 11), and a value that is not finite becomes 0.
    static_assert(sizeof(Rect) == 4 * sizeof(float));
    s_Call(self, &source.m_XMin, destX, destY, recalculateMipMaps);
}

// Unlike the pixel calls, this does not require a readable texture. The result is false when the
// native texture could not be set up again with the new size and format.
bool Texture2D::Resize(std::int32_t width, std::int32_t height, TextureFormat format, bool hasMipMap)
{
    static Kestro::InternalCall<bool(Kestro::Object*, std::int32_t, std::int32_t, std::int32_t, bool)> s_Call(
        "OrvexEngine.Texture2D::Resize(System.Int32,System.Int32,OrvexEngine.TextureFormat,System.Boolean)");
    return s_Call(this, width, height, std::int32_t(format), hasMipMap);
}

std::int32_t RenderTexture::get_width()
{
    return Internal_GetWidth(this);
}

std::int32_t RenderTexture::get_height()
{
    return Internal_GetHeight(this);
}

std::int32_t RenderTexture::Internal_GetWidth(RenderTexture* texture)
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call(
        "OrvexEngine.RenderTexture::Internal_GetWidth(OrvexEngine.RenderTexture)");
    return s_Call(texture);
}

std::int32_t RenderTexture::Internal_GetHeight(RenderTexture* texture)
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call(
        "OrvexEngine.RenderTexture::Internal_GetHeight(OrvexEngine.RenderTexture)");
    return s_Call(texture);
}
} // namespace OrvexEngine

// Fixes the assembly and namespace for the blocks below, each of which is a function body that
// fills in the class builder c. Native code finds script classes by these same strings.
#define ORVEX_ENGINE_TEXTURE_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

// Enumerations are registered with void as their base. The names are what scripts see, and the
// numbers come from the C++ enumeration, which are the ones the calls pass to the engine.
ORVEX_ENGINE_TEXTURE_CLASS(OrvexEngine::TextureFormat, void, "TextureFormat")
{
    using OrvexEngine::TextureFormat;
    c.Value("Alpha8", TextureFormat::Alpha8);
    c.Value("ARGB4444", TextureFormat::ARGB4444);
    c.Value("RGB24", TextureFormat::RGB24);
    c.Value("RGBA32", TextureFormat::RGBA32);
    c.Value("ARGB32", TextureFormat::ARGB32);
    c.Value("RGB565", TextureFormat::RGB565);
    c.Value("DXT1", TextureFormat::DXT1);
    c.Value("DXT5", TextureFormat::DXT5);
    c.Value("RGBA4444", TextureFormat::RGBA4444);
    c.Value("BGRA32", TextureFormat::BGRA32);
    c.Value("RGBAHalf", TextureFormat::RGBAHalf);
    c.Value("RGBAFloat", TextureFormat::RGBAFloat);
}

ORVEX_ENGINE_TEXTURE_CLASS(OrvexEngine::FilterMode, void, "FilterMode")
{
    c.Value("Point", OrvexEngine::FilterMode::Point);
    c.Value("Bilinear", OrvexEngine::FilterMode::Bilinear);
    c.Value("Trilinear", OrvexEngine::FilterMode::Trilinear);
}

ORVEX_ENGINE_TEXTURE_CLASS(OrvexEngine::TextureWrapMode, void, "TextureWrapMode")
{
    c.Value("Repeat", OrvexEngine::TextureWrapMode::Repeat);
    c.Value("Clamp", OrvexEngine::TextureWrapMode::Clamp);
}

ORVEX_ENGINE_TEXTURE_CLASS(OrvexEngine::Texture, OrvexEngine::Object, "Texture")
{
    using OrvexEngine::Texture;
    // The size getters are virtual so that a RenderTexture held as a Texture answers with its own
    // getters. The Internal_ calls are registered as private, being plumbing behind the public
    // getters.
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual | Kestro::kMethodHideBySig;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Constructor<&Texture::Ctor>();
    c.Method<&Texture::get_width>("get_width", kVirtual);
    c.Method<&Texture::get_height>("get_height", kVirtual);
    c.Method<&Texture::get_filterMode>("get_filterMode");
    c.Method<&Texture::set_filterMode>("set_filterMode");
    c.Method<&Texture::get_wrapMode>("get_wrapMode");
    c.Method<&Texture::set_wrapMode>("set_wrapMode");
    c.Method<&Texture::get_anisoLevel>("get_anisoLevel");
    c.Method<&Texture::set_anisoLevel>("set_anisoLevel");
    c.Method<&Texture::get_mipMapBias>("get_mipMapBias");
    c.Method<&Texture::set_mipMapBias>("set_mipMapBias");
    c.Method<&Texture::GetNativeTextureID>("GetNativeTextureID");
    c.Method<&Texture::Internal_GetWidth>("Internal_GetWidth", kPrivate);
    c.Method<&Texture::Internal_GetHeight>("Internal_GetHeight", kPrivate);
}

ORVEX_ENGINE_TEXTURE_CLASS(OrvexEngine::Texture2D, OrvexEngine::Texture, "Texture2D")
{
    using OrvexEngine::Color32;
    using OrvexEngine::Rect;
    using OrvexEngine::Texture2D;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Constructor<&Texture2D::Ctor>();
    c.Method<&Texture2D::get_whiteTexture>("get_whiteTexture");
    c.Method<&Texture2D::SetPixel>("SetPixel");
    c.Method<&Texture2D::GetPixelBilinear>("GetPixelBilinear");
    // A template argument must name a single function, so overloaded methods are cast to the exact
    // signature meant. Both overloads are registered under one script name and told apart by their
    // parameters.
    c.Method<static_cast<bool (Texture2D::*)(Kestro::ArrayRef<std::uint8_t>)>(&Texture2D::LoadImage)>("LoadImage");
    c.Method<static_cast<bool (Texture2D::*)(Kestro::ArrayRef<std::uint8_t>, bool)>(&Texture2D::LoadImage)>(
        "LoadImage");
    c.Method<&Texture2D::BeginDecodeImage>("BeginDecodeImage");
    c.Method<&Texture2D::IsImageDecoded>("IsImageDecoded");
    c.Method<&Texture2D::LoadDecodedImage>("LoadDecodedImage");
    c.Method<&Texture2D::EndDecodeImage>("EndDecodeImage");
    c.Method<static_cast<void (Texture2D::*)()>(&Texture2D::Apply)>("Apply");
    c.Method<static_cast<void (Texture2D::*)(bool, bool)>(&Texture2D::Apply)>("Apply");
    c.Method<&Texture2D::EncodeToPNG>("EncodeToPNG");
    c.Method<static_cast<Kestro::ArrayRef<std::uint8_t> (Texture2D::*)()>(&Texture2D::EncodeToJPG)>("EncodeToJPG");
    c.Method<static_cast<Kestro::ArrayRef<std::uint8_t> (Texture2D::*)(std::int32_t)>(&Texture2D::EncodeToJPG)>(
        "EncodeToJPG");
    c.Method<&Texture2D::get_format>("get_format");
    c.Method<&Texture2D::get_mipmapCount>("get_mipmapCount");
    c.Method<static_cast<Kestro::ArrayRef<Color32> (Texture2D::*)()>(&Texture2D::GetPixels32)>("GetPixels32");
    c.Method<static_cast<Kestro::ArrayRef<Color32> (Texture2D::*)(std::int32_t)>(&Texture2D::GetPixels32)>(
        "GetPixels32");
    c.Method<static_cast<void (Texture2D::*)(Kestro::ArrayRef<Color32>)>(&Texture2D::SetPixels32)>("SetPixels32");
    c.Method<static_cast<void (Texture2D::*)(Kestro::ArrayRef<Color32>, std::int32_t)>(&Texture2D::SetPixels32)>(
        "SetPixels32");
    c.Method<static_cast<void (Texture2D::*)(Rect, std::int32_t, std::int32_t)>(&Texture2D::ReadPixels)>("ReadPixels");
    c.Method<static_cast<void (Texture2D::*)(Rect, std::int32_t, std::int32_t, bool)>(&Texture2D::ReadPixels)>(
        "ReadPixels");
    c.Method<&Texture2D::Resize>("Resize");
    c.Method<&Texture2D::INTERNAL_CALL_ReadPixels>("INTERNAL_CALL_ReadPixels", kPrivate);
    c.Method<&Texture2D::Internal_Create>("Internal_Create", kPrivate);
    c.Method<&Texture2D::INTERNAL_CALL_SetPixel>("INTERNAL_CALL_SetPixel", kPrivate);
    c.Method<&Texture2D::INTERNAL_CALL_GetPixelBilinear>("INTERNAL_CALL_GetPixelBilinear", kPrivate);
}

// Registers just the size getters and their calls; filter, wrap and the other settings come from
// the Texture base.
ORVEX_ENGINE_TEXTURE_CLASS(OrvexEngine::RenderTexture, OrvexEngine::Texture, "RenderTexture")
{
    using OrvexEngine::RenderTexture;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual | Kestro::kMethodHideBySig;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    // Name and flags have to agree with the getters registered on Texture, or these would stand
    // beside them instead of overriding them.
    c.Method<&RenderTexture::get_width>("get_width", kVirtual);
    c.Method<&RenderTexture::get_height>("get_height", kVirtual);
    c.Method<&RenderTexture::Internal_GetWidth>("Internal_GetWidth", kPrivate);
    c.Method<&RenderTexture::Internal_GetHeight>("Internal_GetHeight", kPrivate);
}
#undef ORVEX_ENGINE_TEXTURE_CLASS
