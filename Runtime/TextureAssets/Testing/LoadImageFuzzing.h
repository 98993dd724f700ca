#pragma once
// One input of the image-loading fuzz target: the bytes go to Texture2D::LoadImage as a download
// would, into a texture with or without mips (bit 0 of the size chooses), on a null device; the
// result is sampled and encoded again. The fuzz target and the seed replay test share it.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/TextureAssets/ImageLoading.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <cstddef>

// Images up to this side decode; larger ones give the placeholder (and fuzzing stays fast).
enum
{
    kLoadImageFuzzMaxSide = 1024
};

inline void RunLoadImageFuzzInput(const UInt8* data, size_t size)
{
    GfxDeviceNull device;
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(&device);
    SetMaxDecodedImageSide(kLoadImageFuzzMaxSide);
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitializeDefaults();
    texture->Reinitialize(4, 4, kTexFormatRGBA32, (size & 1) != 0 ? Texture2D::kCreateMipmaps : 0u, 1, -1, 0);
    if (texture->LoadImage(data, size, 0, false))
    {
        texture->GetPixelBilinear(0, 0.3F, 0.7F);
        dynamic_array<UInt8> encoded(kMemTempAlloc);
        texture->EncodeTo(encoded, (size & 2) != 0 ? 1 : 0, 75);
    }
    DestroySingleObject(texture);
    SetMaxDecodedImageSide(0);
    SetGfxDevice(previous);
}
