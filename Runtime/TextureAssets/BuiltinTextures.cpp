/*
 * Generates a fixed set of small textures in code and publishes them as the engine's fallback and
 * shader parameter textures. Initialisation runs the builders, which create an object, size it,
 * write its texels and apply it; the result's instance ID goes into a slot table. Lookups by slot
 * or name, the per-dimension defaults and the device bindings all resolve through that table, and
 * an empty slot reads as null or texture ID 0. Cleanup destroys the textures, empties the table
 * and publishes zeros in their place, after which initialisation can run again.
 */
#include "Runtime/TextureAssets/BuiltinTextures.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/DefaultTextures.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/TextureAssets/Cubemap.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/TextureAssets/Texture3D.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace BuiltinTexturesDetail
{
// Hidden everywhere, never saved, never unloaded.
constexpr UInt32 kBuiltinHideFlags = 61;
// Colour space argument of the builders: plain colours and the default textures use kSRGB, while
// textures that hold data, such as the normal map, ramps and lookup tables, use kLinear.
constexpr int kSRGB = 1;
constexpr int kLinear = 0;

// Every built-in texture, in creation order.
enum BuiltinTextureSlot
{
    kNormalMap,
    kWhite,
    kBlack,
    kRandomRotation,
    kRed,
    kGrey,
    kGrayscaleRamp,
    kHalo,
    kAttenuation,
    kBlackCube,
    kDefault2D,
    kDefault3D,
    kDefaultCube,
    kDitherMask2D,
    kDitherMask3D,
    kNHxRoughness,
    kSlotCount
};
// Indexed by BuiltinTextureSlot, so names and enumerators must stay in the same order. A slot
// added without a name would leave a null entry here, which FindByName would pass to strcmp.
const char* const kSlotNames[kSlotCount] = {
    "OrvexNormalMap",   "OrvexWhite",        "OrvexBlack",         "OrvexRandomRotation",
    "OrvexRed",         "OrvexGrey",         "OrvexGrayscaleRamp", "OrvexHalo",
    "OrvexAttenuation", "OrvexBlackCube",    "OrvexDefault2D",     "OrvexDefault3D",
    "OrvexDefaultCube", "OrvexDitherMask2D", "OrvexDitherMask3D",  "OrvexNHxRoughness",
};

bool s_Initialized = false;
// Holds instance IDs, not pointers; 0 marks a slot whose texture was not built or has been cleaned
// up.
SInt32 s_Textures[kSlotCount] = {};
// The random-rotation generator: xorshift128 seeded from 0 the usual way, set once per process.
UInt32 s_Random[4] = {0, 1, 1812433254U, 1900727103U};

Texture* TextureInSlot(int slot)
{
    return s_Textures[slot] != 0 ? CastObjectTo<Texture>(Object::IDToPointer(s_Textures[slot])) : nullptr;
}

// A null texture stores 0, so a failed build simply leaves its slot empty. The previous ID is
// overwritten without destroying its texture.
void Keep(int slot, const Object* texture)
{
    s_Textures[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
}

// The object comes back without a size: the caller still has to call Reinitialize, and destroy the
// object if that fails.
template<typename T>
T* Produce()
{
    T* texture = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture != nullptr)
    {
        texture->InitializeDefaults();
        texture->SetHideFlags(kBuiltinHideFlags);
    }
    return texture;
}

// Moves the state down one word and mixes the oldest word with the newest. On the first call t is
// 0, so the result is 1900727103 ^ 3625 = 1900725526. Cleanup does not reset the state, so a
// second initialisation continues the sequence instead of repeating it.
UInt32 NextRandom()
{
    UInt32* s = s_Random;
    const UInt32 t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

// Rounds to the nearest byte, so 0.5 becomes 128 and 1 becomes 255. The clamp comes first because
// converting a float outside the byte range is undefined.
UInt8 UnitToByte(float value)
{
    return UInt8(std::clamp(value, 0.0F, 1.0F) * 255.0F + 0.5F);
}

void FillConstant(UInt8* texel, const UInt8* value, int bytes)
{
    std::memcpy(texel, value, size_t(bytes));
}

// Under the usual 2v - 1 mapping the first three channels give roughly (0, 0, 1), a normal
// pointing straight out of the surface.
void FillNormalMap(UInt8* texel, int, int, int, int)
{
    const UInt8 value[4] = {127, 127, 255, 127};
    FillConstant(texel, value, 4);
}
void FillBlackTexel(UInt8* texel, int, int, int, int)
{
    std::memset(texel, 0, 4);
}
void FillDefaultTexel(UInt8* texel, int, int, int, int)
{
    std::memset(texel, 128, 4);
}
void FillDefaultVolumeTexel(UInt8* texel, int, int, int, int, int, int)
{
    std::memset(texel, 128, 4);
}
void FillRed(UInt8* texel, int, int, int, int)
{
    const UInt8 value[4] = {255, 0, 0, 0};
    FillConstant(texel, value, 4);
}
void FillGrey(UInt8* texel, int, int, int, int)
{
    std::memset(texel, 127, 4);
}
// Writes the column number into all four channels. memset keeps just the low byte, so the ramp
// runs once from 0 to 255 only at a width of 256.
void FillRamp(UInt8* texel, int x, int, int, int)
{
    std::memset(texel, x, 4);
}

// Stores a random 2D rotation matrix as cos, -sin, sin, cos, each moved from -1..1 to 0..1. The
// low 23 bits times 2^-23 give a fraction below 1, which is scaled to a full turn. An angle of 0
// gives the bytes 255, 128, 128, 255.
void FillRandomRotation(UInt8* texel, int, int, int, int)
{
    const UInt32 r = NextRandom();
    const float angle = float(r & 0x7FFFFFU) * 1.1920930e-7F * 6.2831855F;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    texel[0] = UnitToByte(c * 0.5F + 0.5F);
    texel[1] = UnitToByte(0.5F - s * 0.5F);
    texel[2] = UnitToByte(s * 0.5F + 0.5F);
    texel[3] = UnitToByte(c * 0.5F + 0.5F);
}

void FillHalo(UInt8* texel, int x, int y, int width, int height)
{
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const float dy = (float(y - halfHeight) + 0.5F) / float(halfHeight);
    const float dx = (float(x - halfWidth) + 0.5F) / float(halfWidth);
    const float q = dx * dx + dy * dy;
    // Truncated: the centre texel of the 64 x 64 halo is 254.
    *texel = q > 1.0F ? 0 : UInt8((1.0F - q) * 255.0F);
}

float Attenuation(int x, int width)
{
    const float t = float(x) / float(width);
    float a = 1.0F / (1.0F + 25.0F * t);
    const float fadeStart = 0.64000005F;
    if (t >= fadeStart)
        a = t > 1.0F ? 0.0F : a * ((t - fadeStart) / -0.35999995F + 1.0F);
    return a;
}
void FillAttenuation8(UInt8* texel, int x, int, int width, int)
{
    *texel = UInt8(Attenuation(x, width) * 255.0F + 0.5F);
}
void FillAttenuation16(UInt16* texel, int x, int, int width, int)
{
    *texel = UInt16(Attenuation(x, width) * 65535.0F + 0.5F);
}

float SpecularLookup(int x, int y, int width, int height)
{
    // Dividing by height - 0.5 keeps r below 1 in the last row: with 64 rows it ends at 63 / 63.5,
    // about 0.992.
    const float r = float(y) / (float(height) - 0.5F);
    const float n = float(x) / float(width - 1);
    // The scale and offset keep the argument between 0.03 and 0.998 for r from 0 to 1. The
    // logarithm is therefore finite and never 0, which the division by g on the next line relies
    // on.
    const float g = std::log2((1.0F - r) * 0.968F + 0.03F);
    const float p = (10.0F / g) * (10.0F / g) / 4.0F;
    float v = std::pow(std::pow(n, 0.25F), p) * (p + 2.0F) / 6.2831855F / 445.72195F;
    // Small r gives a huge exponent and a scale far above 1, so the last column can exceed 1 and
    // has to be cut before encoding.
    v = std::clamp(v, 0.0F, 1.0F);
    // The standard sRGB encoding curve, baked into the values because the texture itself is
    // created as kLinear. A value of exactly 1 matches neither branch and stays 1.
    if (v <= 0.0031308F)
        v *= 12.92F;
    else if (v < 1.0F)
        v = 1.055F * std::pow(v, 1.0F / 2.4F) - 0.055F;
    // Dims the last column for the smallest r, where the clamped value would otherwise stay at 1.
    // With 64 rows this touches rows 0 to 3, scaling them by 0, 0.315, 0.63 and 0.945.
    if (x >= width - 1 && r <= 0.05F)
        v *= r / 0.05F;
    return v;
}
void FillSpecular8(UInt8* texel, int x, int y, int width, int height)
{
    *texel = UInt8(SpecularLookup(x, y, width, height) * 255.0F + 0.5F);
}
void FillSpecular16(UInt16* texel, int x, int y, int width, int height)
{
    *texel = UInt16(SpecularLookup(x, y, width, height) * 65535.0F + 0.5F);
}

// Fills level 0 of every image of the texture, texel by texel; false without writable pixels.
template<typename Texel, typename Fill>
bool FillImages(Texture2D& texture, int imageCount, int width, int height, Fill fill)
{
    // Straight into the store (level 0 leads each image): image views know no 16-bit formats.
    const SharedTextureData* store = texture.GetPixelStore();
    // The store is fetched again after MakeTextureDataUnique, so the writes go through the pointer
    // that is current after that call and not the one read before it.
    if (!texture.MakeTextureDataUnique() || (store = texture.GetPixelStore()) == nullptr || store->GetData() == nullptr)
        return false;
    // Texels are spaced by the texture's format, not by sizeof(Texel), so a fill must write no
    // more bytes than one pixel of that format holds.
    const size_t bytesPerPixel = size_t(GetBytesPerPixel(texture.GetTextureFormat()));
    for (int image = 0; image < std::min(imageCount, store->GetImageCount()); ++image)
    {
        for (int y = 0; y < height; ++y)
        {
            // Rows are taken as tightly packed: in a 256 wide image with 4 bytes per pixel, row 1
            // starts at byte 1024.
            UInt8* row = store->GetImage(image) + size_t(y) * size_t(width) * bytesPerPixel;
            for (int x = 0; x < width; ++x)
                fill(reinterpret_cast<Texel*>(row + size_t(x) * bytesPerPixel), x, y, width, height);
        }
    }
    return true;
}

// Shared path of the 2D builders. Returns null if the object cannot be created or sized, and in
// the second case destroys it first so that no half-made texture stays behind.
template<typename Texel, typename Fill>
Texture2D* Build2D(const char* name, int width, int height, TextureFormat format, Fill fill, int colorSpace,
                   bool mipmaps)
{
    Texture2D* texture = Produce<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    if (!texture->Reinitialize(width, height, format, mipmaps ? Texture2D::kCreateMipmaps : 0U, 1, -1, 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    texture->GetSettingsForWriting().m_Aniso = 0;
    // The fill writes level 0 alone; with mipmaps the apply step below has to rebuild the smaller
    // levels from it.
    FillImages<Texel>(*texture, 1, width, height, fill);
    if (mipmaps)
        texture->ApplyWithMipRebuild();
    else
        texture->ApplyKeepMips();
    return texture;
}

// The range test comes first because the format is used as an index into the capability table.
bool HasFormat(TextureFormat format)
{
    return format >= 0 && format < kTextureFormatCount && GetGraphicsCaps().supportsTextureFormat[format];
}

// Accepts null, so initialisation can pass on a slot whose build failed without checking it.
void MakeClamped(Texture* texture)
{
    if (texture != nullptr)
        texture->SetWrapMode(kTexWrapClamp);
}

TextureID IDInSlot(int slot)
{
    Texture* texture = TextureInSlot(slot);
    return texture != nullptr ? texture->GetTextureID() : 0;
}
} // namespace BuiltinTexturesDetail

// Repeats one texel over the whole image. The caller's array must hold as many bytes as one pixel
// of the format, and it is read only during this call. Formats above 16 bytes per pixel are
// refused with null.
Texture2D* BuildBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, const UInt8* texel,
                                 int colorSpace, bool mipmaps)
{
    const int bytesPerPixel = GetBytesPerPixel(format);
    if (bytesPerPixel > 16)
        return nullptr;
    return BuiltinTexturesDetail::Build2D<UInt8>(
        name, width, height, format,
        [texel, bytesPerPixel](UInt8* out, int, int, int, int) { std::memcpy(out, texel, size_t(bytesPerPixel)); },
        colorSpace, mipmaps);
}

Texture2D* BuildBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, BuiltinTexelFill* fill,
                                 int colorSpace, bool mipmaps)
{
    return BuiltinTexturesDetail::Build2D<UInt8>(name, width, height, format, fill, colorSpace, mipmaps);
}

// Each texel is handed to the fill as a UInt16, so the format needs at least two bytes per pixel.
Texture2D* BuildBuiltinTexture2D16(const char* name, int width, int height, TextureFormat format,
                                   BuiltinTexelFill16* fill, int colorSpace, bool mipmaps)
{
    return BuiltinTexturesDetail::Build2D<UInt16>(name, width, height, format, fill, colorSpace, mipmaps);
}

// Runs the same fill over all six faces. The callback is not told which face it is writing, so a
// fill that depends only on its arguments makes the faces identical.
Cubemap* BuildBuiltinCubemap(const char* name, int size, TextureFormat format, BuiltinTexelFill* fill, int colorSpace)
{
    using namespace BuiltinTexturesDetail;
    Cubemap* texture = Produce<Cubemap>();
    if (texture == nullptr)
        return nullptr;
    if (!texture->Reinitialize(size, size, format, 0U, 6, -1, 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    FillImages<UInt8>(*texture, 6, size, size, fill);
    texture->ApplyKeepMips();
    texture->SetWrapMode(kTexWrapClamp);
    texture->PushSamplerSettings();
    return texture;
}

Texture3D* BuildBuiltinTexture3D(const char* name, int width, int height, int depth, TextureFormat format,
                                 BuiltinVolumeTexelFill* fill, int colorSpace)
{
    using namespace BuiltinTexturesDetail;
    Texture3D* texture = Produce<Texture3D>();
    if (texture == nullptr)
        return nullptr;
    if (!texture->Reinitialize(width, height, depth, format, false))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    const size_t bytesPerPixel = size_t(GetBytesPerPixel(format));
    UInt8* pixels = texture->GetPixels();
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                fill(pixels + ((size_t(z) * size_t(height) + size_t(y)) * size_t(width) + size_t(x)) * bytesPerPixel, x,
                     y, z, width, height, depth);
    texture->Apply(false);
    return texture;
}

// Makes sixteen 4 x 4 patterns of rising coverage, 16 bytes each. Pattern k, for k up to 7, has k
// cells set, and pattern 15 - k is its inverse with 16 - k set. Coverage thus runs from 0 to 7 and
// then from 9 to 16.
void ComputeDitherMaskBytes(UInt8 bytes[256])
{
    // The step after which a cell turns on. The eight cells marked 9 are above every k in the
    // loop, so they are set only in the inverted patterns.
    static const int kOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int k = 0; k < 8; ++k)
    {
        for (int j = 0; j < 16; ++j)
        {
            // For k = 1 only the cell with order 0 passes, so pattern 1 has one cell set and
            // pattern 14 has all but that one.
            const UInt8 set = kOrder[j] < k ? 255 : 0;
            bytes[16 * k + j] = set;
            bytes[16 * (15 - k) + j] = UInt8(255 - set);
        }
    }
}

// Stores the same 256 bytes twice: as a 4 x 64 texture with the patterns stacked downwards,
// pattern p starting at row 4p, and as a 4 x 4 x 16 volume with one pattern per depth layer. The
// volume is skipped without 3D texture support, which leaves its slot empty.
void BuildDitherMasks()
{
    using namespace BuiltinTexturesDetail;
    UInt8 bytes[256];
    ComputeDitherMaskBytes(bytes);

    Texture2D* mask2D = Produce<Texture2D>();
    if (mask2D != nullptr && !mask2D->Reinitialize(4, 64, kTexFormatAlpha8, 0U, 1, -1, 0))
    {
        DestroySingleObject(mask2D);
        mask2D = nullptr;
    }
    if (mask2D != nullptr)
    {
        mask2D->SetName(kSlotNames[kDitherMask2D]);
        mask2D->GetSettingsForWriting().m_FilterMode = kTexFilterNearest;
        mask2D->GetSettingsForWriting().m_Aniso = 0;
        mask2D->PushSamplerSettings();
        RasterView level0;
        if (mask2D->MakeTextureDataUnique() && mask2D->GetWritableImage(level0, 0, 0))
        {
            // Copied row by row through the view, so the code does not depend on how the view
            // spaces its rows.
            for (int row = 0; row < 64; ++row)
                std::memcpy(level0.GetRow(row), bytes + row * 4, 4);
        }
        Keep(kDitherMask2D, mask2D);
    }

    if (GetGraphicsCaps().has3DTextures)
    {
        Texture3D* mask3D = Produce<Texture3D>();
        if (mask3D != nullptr && mask3D->Reinitialize(4, 4, 16, kTexFormatAlpha8, false))
        {
            mask3D->SetName(kSlotNames[kDitherMask3D]);
            mask3D->GetSettingsForWriting().m_FilterMode = kTexFilterNearest;
            mask3D->GetSettingsForWriting().m_Aniso = 0;
            mask3D->PushSamplerSettings();
            std::memcpy(mask3D->GetPixels(), bytes, sizeof(bytes));
            mask3D->Apply(false);
            Keep(kDitherMask3D, mask3D);
        }
        else if (mask3D != nullptr)
            DestroySingleObject(mask3D);
    }
    if (mask2D != nullptr)
        mask2D->ApplyWithMipRebuild();
}

// Writes every entry of the table on each call, so running it again after cleanup replaces the old
// IDs with 0. Several parameters share one texture; black alone serves index 1 and indices 9 to
// 14.
void BindBuiltinTexturesToDevice()
{
    using namespace BuiltinTexturesDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // clang-format off
    static const struct
    {
        int index;
        int slot;
    } kBindings[] = {
        {0, kWhite}, {1, kBlack}, {2, kRed}, {3, kGrey}, {4, kGrey}, {5, kGrayscaleRamp}, {6, kGrayscaleRamp},
        {7, kNormalMap}, {8, kBlackCube}, {9, kBlack}, {10, kBlack}, {11, kBlack}, {12, kBlack}, {13, kBlack},
        {14, kBlack}, {15, kDitherMask3D}, {16, kDitherMask2D}, {17, kRandomRotation}, {18, kNHxRoughness},
        {19, kBlackCube},
    };
    // clang-format on
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    for (const auto& binding : kBindings)
    {
        Texture* texture = TextureInSlot(binding.slot);
        TexturePropertyValue& value = values.textures[binding.index];
        value.textureID = texture != nullptr ? texture->GetTextureID() : 0;
        value.assignedDimension = texture != nullptr ? texture->SerializedDimension() : 0;
    }
}

// Returns 0 after a build and 1 if the textures already exist. A texture that fails to build does
// not change the result; its slot stays empty and is published as ID 0.
int InitializeBuiltinTextures()
{
    using namespace BuiltinTexturesDetail;
    if (s_Initialized)
        return 1;
    // Set before any texture is built, so a nested call returns at once instead of building a
    // second set.
    s_Initialized = true;
    const bool has16Bit = HasFormat(kTexFormatR16);
    const UInt8 white[4] = {255, 255, 255, 255};

    Keep(kNormalMap,
         BuildBuiltinTexture2D(kSlotNames[kNormalMap], 4, 4, kTexFormatRGBA32, &FillNormalMap, kLinear, false));
    Keep(kWhite, BuildBuiltinTexture2D(kSlotNames[kWhite], 4, 4, kTexFormatRGBA32, white, kSRGB, false));
    Keep(kBlack, BuildBuiltinTexture2D(kSlotNames[kBlack], 4, 4, kTexFormatRGBA32, &FillBlackTexel, kSRGB, false));
    Keep(kRandomRotation, BuildBuiltinTexture2D(kSlotNames[kRandomRotation], 16, 16, kTexFormatRGBA32,
                                                &FillRandomRotation, kLinear, false));
    Keep(kRed, BuildBuiltinTexture2D(kSlotNames[kRed], 4, 4, kTexFormatRGBA32, &FillRed, kSRGB, true));
    Keep(kGrey, BuildBuiltinTexture2D(kSlotNames[kGrey], 4, 4, kTexFormatRGBA32, &FillGrey, kSRGB, false));
    Keep(kGrayscaleRamp,
         BuildBuiltinTexture2D(kSlotNames[kGrayscaleRamp], 256, 2, kTexFormatRGBA32, &FillRamp, kLinear, false));
    MakeClamped(TextureInSlot(kGrayscaleRamp));
    Keep(kHalo, BuildBuiltinTexture2D(kSlotNames[kHalo], 64, 64, kTexFormatAlpha8, &FillHalo, kLinear, false));
    MakeClamped(TextureInSlot(kHalo));
    // Uses 16 bits per texel where the device supports R16 and falls back to 8-bit alpha, so code
    // that reads this texture must not assume one format.
    Keep(kAttenuation, has16Bit ? BuildBuiltinTexture2D16(kSlotNames[kAttenuation], 1024, 1, kTexFormatR16,
                                                          &FillAttenuation16, kLinear, false)
                                : BuildBuiltinTexture2D(kSlotNames[kAttenuation], 1024, 1, kTexFormatAlpha8,
                                                        &FillAttenuation8, kLinear, false));
    MakeClamped(TextureInSlot(kAttenuation));
    Keep(kBlackCube, BuildBuiltinCubemap(kSlotNames[kBlackCube], 1, kTexFormatRGBA32, &FillBlackTexel, kSRGB));
    Keep(kDefault2D,
         BuildBuiltinTexture2D(kSlotNames[kDefault2D], 16, 16, kTexFormatRGBA32, &FillDefaultTexel, kSRGB, false));
    if (GetGraphicsCaps().has3DTextures)
        Keep(kDefault3D,
             BuildBuiltinTexture3D(kSlotNames[kDefault3D], 1, 1, 1, kTexFormatRGBA32, &FillDefaultVolumeTexel, kSRGB));
    Keep(kDefaultCube, BuildBuiltinCubemap(kSlotNames[kDefaultCube], 1, kTexFormatRGBA32, &FillDefaultTexel, kSRGB));

    // These IDs must be set before the loop below, which copies them into the default binding
    // records.
    SetDefaultTextureIDForDimension(kTexDim2D, IDInSlot(kDefault2D));
    SetDefaultTextureIDForDimension(kTexDim3D, IDInSlot(kDefault3D));
    SetDefaultTextureIDForDimension(kTexDimCube, IDInSlot(kDefaultCube));
    const int defaultName = FastPropertyName("default TexEnvs").GetID();
    for (int dimension = kTexDimNone; dimension <= kTexDimAny; ++dimension)
        SetTextureBinding(GetDefaultTexEnvForWriting(dimension), GetDefaultTextureIDForDimension(dimension), dimension,
                          defaultName);

    BuildDitherMasks();
    Keep(kNHxRoughness, has16Bit ? BuildBuiltinTexture2D16(kSlotNames[kNHxRoughness], 256, 64, kTexFormatR16,
                                                           &FillSpecular16, kLinear, false)
                                 : BuildBuiltinTexture2D(kSlotNames[kNHxRoughness], 256, 64, kTexFormatAlpha8,
                                                         &FillSpecular8, kLinear, false));
    MakeClamped(TextureInSlot(kNHxRoughness));
    // The binding record of "any" keeps texture 0; only the texture ID serves as a default.
    SetDefaultTextureIDForDimension(kTexDimAny, GetDefaultTextureIDForDimension(kTexDim2D));
    // Comes last because it resolves the slots to texture IDs at this moment; a texture kept
    // afterwards would not reach the device.
    BindBuiltinTexturesToDevice();
    return 0;
}

// Needs no earlier initialisation: empty slots are skipped and the defaults are just set to 0
// again.
void CleanupBuiltinTextures()
{
    using namespace BuiltinTexturesDetail;
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (Texture* texture = TextureInSlot(slot))
            DestroySingleObject(texture);
        s_Textures[slot] = 0;
    }
    for (int dimension = kTexDimNone; dimension <= kTexDimAny; ++dimension)
    {
        SetDefaultTextureIDForDimension(dimension, 0);
        SetTextureBinding(GetDefaultTexEnvForWriting(dimension), 0, dimension, -1);
    }
    // Runs once the slots are empty, so the device parameters change to 0 and no longer name the
    // destroyed textures.
    BindBuiltinTexturesToDevice();
    s_Initialized = false;
}

// The literal has to match the entry in kSlotNames exactly. Like the other getters below, this
// gives null before initialisation and after cleanup.
Texture2D* GetWhiteTexture()
{
    return FindBuiltinTexture2D("OrvexWhite");
}

Texture2D* GetBlackTexture()
{
    return FindBuiltinTexture2D("OrvexBlack");
}

Texture2D* GetAttenuationTexture()
{
    return FindBuiltinTexture2D("OrvexAttenuation");
}

Texture2D* GetHaloTexture()
{
    return FindBuiltinTexture2D("OrvexHalo");
}

Cubemap* GetBlackCubeTexture()
{
    return FindBuiltinCubemap("OrvexBlackCube");
}

// Reads the slot directly, without the name search, and gives 0 while the slot is empty.
TextureID GetBlackTextureID()
{
    return BuiltinTexturesDetail::IDInSlot(BuiltinTexturesDetail::kBlack);
}

TextureID GetBlackCubeTextureID()
{
    return BuiltinTexturesDetail::IDInSlot(BuiltinTexturesDetail::kBlackCube);
}

namespace BuiltinTexturesDetail
{
// An unknown name and an empty slot both give null, so callers cannot tell them apart. The name
// itself must not be null.
Texture* FindByName(const char* name)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (std::strcmp(kSlotNames[slot], name) == 0)
            return TextureInSlot(slot);
    }
    return nullptr;
}
} // namespace BuiltinTexturesDetail

// Compares the exact class because a Cubemap is also a Texture2D in C++: asking for OrvexBlackCube
// here gives null, not the cube map under its base type.
Texture2D* FindBuiltinTexture2D(const char* name)
{
    Texture* texture = BuiltinTexturesDetail::FindByName(name);
    return texture != nullptr && texture->QueryClassID() == Texture2D::kClassID ? static_cast<Texture2D*>(texture)
                                                                                : nullptr;
}

// Gives null for the 3D names on devices without 3D textures, since those slots are never filled
// there.
Texture3D* FindBuiltinTexture3D(const char* name)
{
    return CastObjectTo<Texture3D>(BuiltinTexturesDetail::FindByName(name));
}

Cubemap* FindBuiltinCubemap(const char* name)
{
    return CastObjectTo<Cubemap>(BuiltinTexturesDetail::FindByName(name));
}
