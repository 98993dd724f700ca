/*
 * Serves the script-side Texture, Texture2D and RenderTexture classes by exposing native functions
 * as internal calls. Each instance call resolves its wrapper to the native texture and forwards to
 * it, converting arguments and results on the way. Pixel access, Apply and PNG encoding go through
 * ReadableTexture first, so they raise before touching a texture without CPU pixels. Nothing is
 * kept between calls, and RegisterOrvexEngineTextureBindings makes the functions reachable from
 * scripts.
 */
#include "artifacts/generated/common/runtime/OrvexEngineTextureBindings.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/Texture2D.h"

#include <cstring>

namespace orvex_engine_texture_bindings
{
// Pixel calls reach only textures that keep their CPU pixels; the others raise before anything
// happens.
Texture2D& ReadableTexture(ScriptingObjectPtr self)
{
    Texture2D& texture = *ScriptingReference<Texture2D>::GetNative(self);
    // Returning a reference lets callers chain the pixel call directly, since control does not
    // come back from here for an unreadable texture.
    if (!texture.IsReadable())
        RaiseOrvexException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            texture.GetName());
    return texture;
}

std::int32_t Texture_Internal_GetWidth(ScriptingObjectPtr self)
{
    return ScriptingReference<Texture>::GetNative(self)->GetDataWidth();
}

std::int32_t Texture_Internal_GetHeight(ScriptingObjectPtr self)
{
    return ScriptingReference<Texture>::GetNative(self)->GetDataHeight();
}

void Texture_set_filterMode(ScriptingObjectPtr self, std::int32_t mode)
{
    // The mode is passed on unchanged, unlike the wrap mode, which is first reduced to two values.
    ScriptingReference<Texture>::GetNative(self)->SetFilterMode(mode);
}

void Texture_set_wrapMode(ScriptingObjectPtr self, std::int32_t mode)
{
    // Any mode but repeat clamps.
    ScriptingReference<Texture>::GetNative(self)->SetWrapMode(mode == kTexWrapRepeat ? kTexWrapRepeat : kTexWrapClamp);
}

void Texture2D_Internal_Create(ScriptingObjectPtr wrapper, std::int32_t width, std::int32_t height,
                               std::int32_t format, bool mipmap, bool linear, Kestro::IntPtr nativeTexture)
{
    // Size and format arrive as plain integers and are not checked here; the texture class decides
    // whether they are acceptable and answers null if not. The native texture handle travels as an
    // integer.
    Texture2D* texture = Texture2D::CreateFromCode(width, height, TextureFormat(format), mipmap, linear,
                                                   reinterpret_cast<intptr_t>(nativeTexture.m_Value));
    // The texture has logged why; the wrapper stays unbound, so it is dead from the start.
    if (texture == nullptr)
        RaiseOrvexException("Failed to create texture because of invalid parameters.");
    // Bound only after creation succeeded, so a bound wrapper has a real texture behind it.
    BindScriptingWrapper(wrapper, texture);
}

ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    return GetScriptingWrapper(GetWhiteTexture());
}

// The colour comes by address and not by value, and is only read; the bilinear getter below uses
// the same kind of pointer to write its result, which stays untouched if the texture is not
// readable.
void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, std::int32_t x, std::int32_t y, const ColorRGBA* colour)
{
    ReadableTexture(self).SetPixel(0, x, y, *colour);
}

void Texture2D_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBA* colour)
{
    *colour = ReadableTexture(self).GetPixelBilinear(0, u, v);
}

bool Texture2D_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data, bool markNonReadable)
{
    // Resolved without the readable check, so an unreadable texture does not raise here; the
    // outcome is reported by the returned bool.
    Texture2D& texture = *ScriptingReference<Texture2D>::GetNative(self);
    const SInt32 size = ScriptingArrayLength(data);
    // An empty array has no element 0 to take the address of, so it is passed on as null with size
    // 0.
    const UInt8* bytes = size != 0 ? ScriptingArrayElementAddress<UInt8>(data, 0) : nullptr;
    // A texture made in a DXT format asks to stay compressed.
    const TextureFormat format = texture.GetTextureFormat();
    const bool compressed = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    return texture.LoadImage(bytes, size_t(size), compressed ? 2 : 0, markNonReadable);
}

void Texture2D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ReadableTexture(self).Apply(updateMipmaps, makeNoLongerReadable);
}

ScriptingArrayPtr Texture2D_EncodeToPNG(ScriptingObjectPtr self)
{
    // Encoding reads the CPU pixels, so the readable check comes before any buffer is made.
    Texture2D& texture = ReadableTexture(self);
    dynamic_array<UInt8> bytes(kMemDynamicArray);
    // A failed encoding gives the script null, not an empty array.
    if (!texture.EncodeTo(bytes, 0, 0))
        return nullptr;
    // The bytes are encoded into a native buffer first because the script array needs its length
    // up front; they are then copied over in one block.
    ScriptingArrayPtr array = ScriptingArrayNew(GetMonoManager().GetCommonClasses().systemByte, SInt32(bytes.size()));
    // Guards both a failed allocation and an empty result, for which there would be no first
    // element to copy to.
    if (array != nullptr && !bytes.empty())
        std::memcpy(ScriptingArrayElementAddress<UInt8>(array, 0), bytes.data(), bytes.size());
    return array;
}

std::int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr self)
{
    // Asks for the render texture's own width, while the general Texture call above reports the
    // data width.
    return ScriptingReference<RenderTexture>::GetNative(self)->GetWidth();
}

std::int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr self)
{
    return ScriptingReference<RenderTexture>::GetNative(self)->GetHeight();
}
} // namespace orvex_engine_texture_bindings

// The names must match the script declarations exactly, and each function's parameters must match
// its script method, static ones such as get_whiteTexture taking no self.
void RegisterOrvexEngineTextureBindings()
{
    using namespace orvex_engine_texture_bindings;
    RegisterInternalCall("OrvexEngine.Texture::Internal_GetWidth", &Texture_Internal_GetWidth);
    RegisterInternalCall("OrvexEngine.Texture::Internal_GetHeight", &Texture_Internal_GetHeight);
    RegisterInternalCall("OrvexEngine.Texture::set_filterMode", &Texture_set_filterMode);
    RegisterInternalCall("OrvexEngine.Texture::set_wrapMode", &Texture_set_wrapMode);
    RegisterInternalCall("OrvexEngine.Texture2D::Internal_Create", &Texture2D_Internal_Create);
    RegisterInternalCall("OrvexEngine.Texture2D::get_whiteTexture", &Texture2D_get_whiteTexture);
    RegisterInternalCall("OrvexEngine.Texture2D::INTERNAL_CALL_SetPixel", &Texture2D_INTERNAL_CALL_SetPixel);
    RegisterInternalCall("OrvexEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear",
                         &Texture2D_INTERNAL_CALL_GetPixelBilinear);
    RegisterInternalCall("OrvexEngine.Texture2D::LoadImage", &Texture2D_LoadImage);
    RegisterInternalCall("OrvexEngine.Texture2D::Apply", &Texture2D_Apply);
    RegisterInternalCall("OrvexEngine.Texture2D::EncodeToPNG", &Texture2D_EncodeToPNG);
    RegisterInternalCall("OrvexEngine.RenderTexture::Internal_GetWidth", &RenderTexture_Internal_GetWidth);
    RegisterInternalCall("OrvexEngine.RenderTexture::Internal_GetHeight", &RenderTexture_Internal_GetHeight);
}
