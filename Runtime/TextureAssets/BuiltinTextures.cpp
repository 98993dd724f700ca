#include "Runtime/TextureAssets/BuiltinTextures.h"

#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/RasterImage.h"

#include <cstring>

namespace BuiltinTexturesDetail
{
// Hidden everywhere, never saved, never unloaded.
constexpr UInt32 kBuiltinHideFlags = 61;
bool s_Initialized = false;
SInt32 s_WhiteTexture = 0;
SInt32 s_BlackTexture = 0;

Texture2D* TextureOfID(SInt32 instanceID)
{
    return instanceID != 0 ? CastObjectTo<Texture2D>(Object::IDToPointer(instanceID)) : nullptr;
}

SInt32 IDOf(const Texture2D* texture)
{
    return texture != nullptr ? texture->GetInstanceID() : 0;
}
} // namespace BuiltinTexturesDetail

Texture2D* BuildBuiltinTexture2D(const char* name, int width, int height, TextureFormat format, const UInt8* texel,
                                 int colorSpace, bool mipmaps)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->InitializeDefaults();
    texture->SetHideFlags(BuiltinTexturesDetail::kBuiltinHideFlags);
    if (!texture->Reinitialize(width, height, format, mipmaps ? Texture2D::kCreateMipmaps : 0u, 1, -1, 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    texture->GetSettingsForWriting().m_Aniso = 0;

    RasterView level0;
    const int bytesPerPixel = GetBytesPerPixel(format);
    if (texture->MakeTextureDataUnique() && texture->GetWritableImage(level0, 0, 0) && bytesPerPixel <= 16)
    {
        for (int y = 0; y < height; ++y)
        {
            UInt8* row = level0.GetRow(y);
            for (int x = 0; x < width; ++x)
                std::memcpy(row + size_t(x) * size_t(bytesPerPixel), texel, size_t(bytesPerPixel));
        }
    }
    if (mipmaps)
        texture->ApplyWithMipRebuild();
    else
        texture->ApplyKeepMips();
    return texture;
}

int InitializeBuiltinTextures()
{
    using namespace BuiltinTexturesDetail;
    if (s_Initialized)
        return 1;
    s_Initialized = true;
    const UInt8 white[4] = {255, 255, 255, 255};
    const UInt8 black[4] = {0, 0, 0, 0};
    s_WhiteTexture = IDOf(BuildBuiltinTexture2D("OrvexWhite", 4, 4, kTexFormatRGBA32, white, 1, false));
    s_BlackTexture = IDOf(BuildBuiltinTexture2D("OrvexBlack", 4, 4, kTexFormatRGBA32, black, 1, false));
    return 0;
}

void CleanupBuiltinTextures()
{
    using namespace BuiltinTexturesDetail;
    for (SInt32* instanceID : {&s_WhiteTexture, &s_BlackTexture})
    {
        if (Texture2D* texture = TextureOfID(*instanceID))
            DestroySingleObject(texture);
        *instanceID = 0;
    }
    s_Initialized = false;
}

Texture2D* GetWhiteTexture()
{
    return BuiltinTexturesDetail::TextureOfID(BuiltinTexturesDetail::s_WhiteTexture);
}

Texture2D* GetBlackTexture()
{
    return BuiltinTexturesDetail::TextureOfID(BuiltinTexturesDetail::s_BlackTexture);
}
