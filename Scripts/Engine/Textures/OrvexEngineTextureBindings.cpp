#include "Scripts/Engine/Textures/OrvexEngineTextureBindings.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/ImageLoading.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace orvex_engine_texture_bindings
{
// Pixel calls reach only textures that keep their CPU pixels; the others raise before anything
// happens.
Texture2D& ReadableTexture(ScriptingObjectPtr self)
{
    Texture2D& texture = *ScriptingReference<Texture2D>::GetNative(self);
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
    NotePictureChange("script setter");
    ScriptingReference<Texture>::GetNative(self)->SetFilterMode(mode);
}

void Texture_set_wrapMode(ScriptingObjectPtr self, std::int32_t mode)
{
    NotePictureChange("script setter");
    // Any mode but repeat clamps.
    ScriptingReference<Texture>::GetNative(self)->SetWrapMode(mode == kTexWrapRepeat ? kTexWrapRepeat : kTexWrapClamp);
}

void Texture2D_Internal_Create(ScriptingObjectPtr wrapper, std::int32_t width, std::int32_t height, std::int32_t format,
                               bool mipmap, bool linear, Kestro::IntPtr nativeTexture)
{
    Texture2D* texture = Texture2D::CreateFromCode(width, height, TextureFormat(format), mipmap, linear,
                                                   reinterpret_cast<intptr_t>(nativeTexture.m_Value));
    // The texture has logged why; the wrapper stays unbound, so it is dead from the start.
    if (texture == nullptr)
        RaiseOrvexException("Failed to create texture because of invalid parameters.");
    BindScriptingWrapper(wrapper, texture);
}

ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    return GetScriptingWrapper(GetWhiteTexture());
}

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
    Texture2D& texture = *ScriptingReference<Texture2D>::GetNative(self);
    const SInt32 size = ScriptingArrayLength(data);
    const UInt8* bytes = size != 0 ? ScriptingArrayElementAddress<UInt8>(data, 0) : nullptr;
    return texture.LoadImage(bytes, size_t(size), GetScriptImageCompressionRequest(texture), markNonReadable);
}

// An image decoded on a worker: the encoded bytes are copied in, the worker decodes them into
// pixels of the texture format the codec gives (JPEG RGB24, PNG ARGB32, bottom row first), and the
// main thread later copies those pixels into a texture and uploads it. Only the worker touches the
// pixels until the fence is synced on the queue that runs the decode.
struct ImageDecode
{
    JobQueue* queue = nullptr;
    // Copied on the main thread and freed on a worker: not the thread's own temporary memory.
    dynamic_array<UInt8> bytes{kMemTexture};
    dynamic_array<UInt8> pixels{kMemTexture};
    int maxSide = 0;
    TextureFormat format = kTexFormatARGB32;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    bool decoded = false;
    JobFence fence;
    // Under s_ImageDecodesMutex: the worker is done with the decode; the handle was ended while
    // the worker still had it (the worker then frees the decode).
    bool finished = false;
    bool ended = false;
};

// Decodes given out and not freed yet. A handle a script passes in is used only when it is one of
// these and not ended.
std::mutex s_ImageDecodesMutex;
std::unordered_set<ImageDecode*> s_ImageDecodes;

// Decodes run on the engine's job system. A program that runs frames without it (a tool, a test
// scene) decodes on a queue of one worker of the decoders' own, made on the first decode and ended
// with the runtime: a decode never runs on the thread that began it, so a frame that asks for
// images does not wait for them.
JobQueue* s_OwnDecodeQueue = nullptr;

JobQueue& DecodeQueue()
{
    if (JobQueue* queue = GetJobQueue())
        return *queue;
    if (s_OwnDecodeQueue == nullptr)
        s_OwnDecodeQueue = ORVEX_NEW(JobQueue, kMemJobScheduler)(1, "Image Decode", "Image Decode Jobs");
    return *s_OwnDecodeQueue;
}

void WaitForDecode(ImageDecode& decode)
{
    if (!decode.fence.IsEmpty())
        decode.queue->SyncFence(decode.fence);
}

// At runtime cleanup the own queue ends after the decode it is running; decodes it had not
// started count as failed: their handles load nothing and end as usual.
void EndOwnDecodeQueue(void*)
{
    if (s_OwnDecodeQueue == nullptr)
        return;
    ORVEX_DELETE(s_OwnDecodeQueue, kMemJobScheduler);
    std::vector<ImageDecode*> abandoned;
    {
        std::lock_guard<std::mutex> lock(s_ImageDecodesMutex);
        for (ImageDecode* decode : s_ImageDecodes)
        {
            if (decode->queue != s_OwnDecodeQueue)
                continue;
            decode->fence.Clear();
            if (!decode->finished)
                decode->decoded = false;
            decode->finished = true;
            if (decode->ended)
                abandoned.push_back(decode);
        }
        for (ImageDecode* decode : abandoned)
            s_ImageDecodes.erase(decode);
    }
    for (ImageDecode* decode : abandoned)
        delete decode;
    s_OwnDecodeQueue = nullptr;
}

RuntimeInitializeAndCleanup s_OwnDecodeQueueCleanup(nullptr, &EndOwnDecodeQueue, 0);

ImageDecode* FindImageDecode(Kestro::IntPtr handle)
{
    ImageDecode* decode = static_cast<ImageDecode*>(handle.m_Value);
    std::lock_guard<std::mutex> lock(s_ImageDecodesMutex);
    return s_ImageDecodes.count(decode) != 0 && !decode->ended ? decode : nullptr;
}

bool AllocateDecodedPixels(void* context, void*& pixels, int& rowBytes)
{
    ImageDecode& decode = *static_cast<ImageDecode*>(context);
    decode.rowBytes = decode.width * GetBytesPerPixel(decode.format);
    decode.pixels.resize_uninitialized(size_t(decode.rowBytes) * size_t(decode.height));
    pixels = decode.pixels.data();
    rowBytes = decode.rowBytes;
    return true;
}

bool DecodeInto(ImageDecoder& decoder, ImageDecode& decode)
{
    decoder.SetSource(decode.bytes.data(), decode.bytes.size());
    if (decoder.HasFailed() || decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0 ||
        decoder.GetWidth() > decode.maxSide || decoder.GetHeight() > decode.maxSide)
        return false;
    decode.width = decoder.GetWidth();
    decode.height = decoder.GetHeight();
    decoder.Decode(&AllocateDecodedPixels, &decode, true, decode.format);
    return !decoder.HasFailed();
}

void DecodeImageBytes(ImageDecode& decode)
{
    if (decode.bytes.empty())
        return;
    if (decode.bytes[0] == 0xFF)
    {
        decode.format = kTexFormatRGB24;
        JpegDecoder decoder;
        decode.decoded = DecodeInto(decoder, decode);
    }
    else if (decode.bytes[0] == 0x89)
    {
        decode.format = kTexFormatARGB32;
        PngDecoder decoder;
        decode.decoded = DecodeInto(decoder, decode);
    }
    // The encoded bytes are not needed any more.
    decode.bytes.clear_dealloc();
}

void DecodeImageJob(void* userData, UInt32)
{
    ImageDecode* decode = static_cast<ImageDecode*>(userData);
    bool ended;
    {
        std::lock_guard<std::mutex> lock(s_ImageDecodesMutex);
        ended = decode->ended;
    }
    // A decode whose handle was ended before it started is not worth running.
    if (!ended)
        DecodeImageBytes(*decode);
    {
        std::lock_guard<std::mutex> lock(s_ImageDecodesMutex);
        decode->finished = true;
        ended = decode->ended;
        if (ended)
            s_ImageDecodes.erase(decode);
    }
    // Nobody syncs the fence of an ended handle: the queue keeps nothing of the decode once its
    // job has returned.
    if (ended)
        delete decode;
}

Kestro::IntPtr Texture2D_BeginDecodeImage(ScriptingArrayPtr data)
{
    // No bytes (null among them) decode to nothing: loading the result then answers false.
    auto decode = std::make_unique<ImageDecode>();
    const SInt32 size = data != nullptr ? ScriptingArrayLength(data) : 0;
    if (size > 0)
        decode->bytes.assign(ScriptingArrayElementAddress<UInt8>(data, 0),
                             ScriptingArrayElementAddress<UInt8>(data, 0) + size);
    // The device's limit is read here: the worker does not ask the device.
    decode->maxSide = GetMaxDecodedImageSide();
    decode->queue = &DecodeQueue();
    ImageDecode* handle = decode.release();
    {
        std::lock_guard<std::mutex> lock(s_ImageDecodesMutex);
        s_ImageDecodes.insert(handle);
    }
    handle->queue->ScheduleJob(handle->fence, &DecodeImageJob, handle, kJobModeImmediate);
    return Kestro::IntPtr{handle};
}

bool Texture2D_IsImageDecoded(Kestro::IntPtr handle)
{
    ImageDecode* decode = FindImageDecode(handle);
    return decode == nullptr || IsFenceDone(decode->fence);
}

bool Texture2D_LoadDecodedImage(ScriptingObjectPtr self, Kestro::IntPtr handle, bool markNonReadable)
{
    Texture2D& texture = *ScriptingReference<Texture2D>::GetNative(self);
    ImageDecode* decode = FindImageDecode(handle);
    if (decode == nullptr)
        return false;
    WaitForDecode(*decode);
    if (!decode->decoded || !texture.MakeTextureDataUnique())
        return false;
    RasterView view;
    if (!PrepareTextureForDecode(texture, decode->format, decode->width, decode->height, view))
        return false;
    for (int row = 0; row < decode->height; ++row)
        std::memcpy(view.GetPixels() + size_t(row) * size_t(view.GetRowBytes()),
                    decode->pixels.data() + size_t(row) * size_t(decode->rowBytes), size_t(decode->rowBytes));
    if (markNonReadable)
        texture.MarkCPUCopyDropped();
    texture.ApplyWithMipRebuild();
    return true;
}

// Ending never waits for the worker: a decode it has not finished is left to it (and skipped when
// it has not begun), so that dropping a half-loaded image costs the frame nothing.
void Texture2D_EndDecodeImage(Kestro::IntPtr handle)
{
    ImageDecode* decode = FindImageDecode(handle);
    if (decode == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(s_ImageDecodesMutex);
        if (!decode->finished)
        {
            decode->ended = true;
            return;
        }
        s_ImageDecodes.erase(decode);
    }
    // The worker is done with it (its group may still be completing, which touches nothing of the
    // decode).
    delete decode;
}

void Texture2D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ReadableTexture(self).Apply(updateMipmaps, makeNoLongerReadable);
}

// The encoded file as a new script byte array; null when the texture cannot be encoded (it has
// logged why).
ScriptingArrayPtr EncodeToByteArray(Texture2D& texture, int kind, int quality)
{
    dynamic_array<UInt8> bytes(kMemDynamicArray);
    if (!texture.EncodeTo(bytes, kind, quality))
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(GetMonoManager().GetCommonClasses().systemByte, SInt32(bytes.size()));
    if (array != nullptr && !bytes.empty())
        std::memcpy(ScriptingArrayElementAddress<UInt8>(array, 0), bytes.data(), bytes.size());
    return array;
}

ScriptingArrayPtr Texture2D_EncodeToPNG(ScriptingObjectPtr self)
{
    return EncodeToByteArray(ReadableTexture(self), 0, 0);
}

ScriptingArrayPtr Texture2D_EncodeToJPG(ScriptingObjectPtr self, std::int32_t quality)
{
    return EncodeToByteArray(ReadableTexture(self), 1, std::clamp(quality, 1, 100));
}

std::int32_t Texture_get_filterMode(ScriptingObjectPtr self)
{
    return ScriptingReference<Texture>::GetNative(self)->GetFilterMode();
}

std::int32_t Texture_get_wrapMode(ScriptingObjectPtr self)
{
    return ScriptingReference<Texture>::GetNative(self)->GetWrapMode();
}

std::int32_t Texture_get_anisoLevel(ScriptingObjectPtr self)
{
    return ScriptingReference<Texture>::GetNative(self)->GetAnisoLevel();
}

void Texture_set_anisoLevel(ScriptingObjectPtr self, std::int32_t level)
{
    NotePictureChange("script setter");
    ScriptingReference<Texture>::GetNative(self)->SetAnisoLevel(level);
}

float Texture_get_mipMapBias(ScriptingObjectPtr self)
{
    return ScriptingReference<Texture>::GetNative(self)->GetSettings().m_MipBias;
}

void Texture_set_mipMapBias(ScriptingObjectPtr self, float bias)
{
    NotePictureChange("script setter");
    Texture& texture = *ScriptingReference<Texture>::GetNative(self);
    if (texture.GetSettings().m_MipBias == bias)
        return;
    texture.GetSettingsForWriting().m_MipBias = bias;
    texture.PushSamplerSettings();
}

// The device's own name of the texture (the GL texture name); 0 without a device or before upload.
std::int32_t Texture_GetNativeTextureID(ScriptingObjectPtr self)
{
    Texture& texture = *ScriptingReference<Texture>::GetNative(self);
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? std::int32_t(device->GetNativeTexturePointer(texture.GPUTextureID())) : 0;
}

std::int32_t Texture2D_get_format(ScriptingObjectPtr self)
{
    return ScriptingReference<Texture2D>::GetNative(self)->GetTextureFormat();
}

std::int32_t Texture2D_get_mipmapCount(ScriptingObjectPtr self)
{
    return ScriptingReference<Texture2D>::GetNative(self)->MipLevelCount();
}

// One side of a mip level (an invalid level is refused later by the texture, with its message).
int LevelSide(int side, int mipLevel)
{
    return std::max(1, side >> std::clamp(mipLevel, 0, 31));
}

ScriptingArrayPtr Texture2D_GetPixels32(ScriptingObjectPtr self, std::int32_t mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    const int width = LevelSide(texture.GetDataWidth(), mipLevel);
    const int height = LevelSide(texture.GetDataHeight(), mipLevel);
    ScriptingClassPtr color32 = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Color32");
    ScriptingArrayPtr array = color32 != nullptr ? ScriptingArrayNew(color32, width * height) : nullptr;
    if (array == nullptr ||
        !texture.GetPixels(0, 0, width, height, mipLevel, ScriptingArrayElementAddress<Color32>(array, 0), 0))
        return nullptr;
    return array;
}

void Texture2D_SetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, std::int32_t mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    const SInt32 count = ScriptingArrayLength(RaiseNullReferenceIfNull(colors));
    const int width = LevelSide(texture.GetDataWidth(), mipLevel);
    const int height = LevelSide(texture.GetDataHeight(), mipLevel);
    if (SInt64(count) != SInt64(width) * height)
    {
        ErrorStringObject(
            FormatString("SetPixels32 called with %d pixels for a level of %d x %d", count, width, height), &texture);
        return;
    }
    texture.SetPixelsRGBA32(mipLevel, count != 0 ? ScriptingArrayElementAddress<Color32>(colors, 0) : nullptr, count);
}

// The source rectangle arrives as the script Rect's x, y, width and height.
void Texture2D_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const float* source, std::int32_t destX,
                                        std::int32_t destY, bool recalculateMipMaps)
{
    Texture2D& texture = ReadableTexture(self);
    auto pixels = [](float value) {
        return std::isfinite(value) ? int(std::lround(std::clamp(value, -1e9F, 1e9F))) : 0;
    };
    texture.ReadPixels(0, pixels(source[0]), pixels(source[1]), pixels(source[2]), pixels(source[3]), destX, destY,
                       false, recalculateMipMaps);
}

bool Texture2D_Resize(ScriptingObjectPtr self, std::int32_t width, std::int32_t height, std::int32_t format,
                      bool hasMipMap)
{
    Texture2D& texture = *ScriptingReference<Texture2D>::GetNative(self);
    return texture.Reinitialize(width, height, TextureFormat(format), hasMipMap ? Texture2D::kCreateMipmaps : 0u, 1, -1,
                                0);
}

std::int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr self)
{
    return ScriptingReference<RenderTexture>::GetNative(self)->GetWidth();
}

std::int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr self)
{
    return ScriptingReference<RenderTexture>::GetNative(self)->GetHeight();
}
} // namespace orvex_engine_texture_bindings

void RegisterOrvexEngineTextureBindings()
{
    using namespace orvex_engine_texture_bindings;
    RegisterInternalCall("OrvexEngine.Texture::Internal_GetWidth", &Texture_Internal_GetWidth);
    RegisterInternalCall("OrvexEngine.Texture::Internal_GetHeight", &Texture_Internal_GetHeight);
    RegisterInternalCall("OrvexEngine.Texture::set_filterMode", &Texture_set_filterMode);
    RegisterInternalCall("OrvexEngine.Texture::set_wrapMode", &Texture_set_wrapMode);
    RegisterInternalCall("OrvexEngine.Texture::get_filterMode", &Texture_get_filterMode);
    RegisterInternalCall("OrvexEngine.Texture::get_wrapMode", &Texture_get_wrapMode);
    RegisterInternalCall("OrvexEngine.Texture::get_anisoLevel", &Texture_get_anisoLevel);
    RegisterInternalCall("OrvexEngine.Texture::set_anisoLevel", &Texture_set_anisoLevel);
    RegisterInternalCall("OrvexEngine.Texture::get_mipMapBias", &Texture_get_mipMapBias);
    RegisterInternalCall("OrvexEngine.Texture::set_mipMapBias", &Texture_set_mipMapBias);
    RegisterInternalCall("OrvexEngine.Texture::GetNativeTextureID", &Texture_GetNativeTextureID);
    RegisterInternalCall("OrvexEngine.Texture2D::Internal_Create", &Texture2D_Internal_Create);
    RegisterInternalCall("OrvexEngine.Texture2D::get_whiteTexture", &Texture2D_get_whiteTexture);
    RegisterInternalCall("OrvexEngine.Texture2D::INTERNAL_CALL_SetPixel", &Texture2D_INTERNAL_CALL_SetPixel);
    RegisterInternalCall("OrvexEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear",
                         &Texture2D_INTERNAL_CALL_GetPixelBilinear);
    RegisterInternalCall("OrvexEngine.Texture2D::LoadImage", &Texture2D_LoadImage);
    RegisterInternalCall("OrvexEngine.Texture2D::Apply", &Texture2D_Apply);
    RegisterInternalCall("OrvexEngine.Texture2D::BeginDecodeImage", &Texture2D_BeginDecodeImage);
    RegisterInternalCall("OrvexEngine.Texture2D::IsImageDecoded", &Texture2D_IsImageDecoded);
    RegisterInternalCall("OrvexEngine.Texture2D::LoadDecodedImage", &Texture2D_LoadDecodedImage);
    RegisterInternalCall("OrvexEngine.Texture2D::EndDecodeImage", &Texture2D_EndDecodeImage);
    RegisterInternalCall("OrvexEngine.Texture2D::EncodeToPNG", &Texture2D_EncodeToPNG);
    RegisterInternalCall("OrvexEngine.Texture2D::get_format", &Texture2D_get_format);
    RegisterInternalCall("OrvexEngine.Texture2D::get_mipmapCount", &Texture2D_get_mipmapCount);
    RegisterInternalCall("OrvexEngine.Texture2D::GetPixels32", &Texture2D_GetPixels32);
    RegisterInternalCall("OrvexEngine.Texture2D::SetPixels32", &Texture2D_SetPixels32);
    RegisterInternalCall("OrvexEngine.Texture2D::EncodeToJPG", &Texture2D_EncodeToJPG);
    RegisterInternalCall("OrvexEngine.Texture2D::INTERNAL_CALL_ReadPixels", &Texture2D_INTERNAL_CALL_ReadPixels);
    RegisterInternalCall("OrvexEngine.Texture2D::Resize", &Texture2D_Resize);
    RegisterInternalCall("OrvexEngine.RenderTexture::Internal_GetWidth", &RenderTexture_Internal_GetWidth);
    RegisterInternalCall("OrvexEngine.RenderTexture::Internal_GetHeight", &RenderTexture_Internal_GetHeight);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineTextureBindings);
