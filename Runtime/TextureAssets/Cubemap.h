#pragma once
// Cubemap (class 89): a Texture2D whose pixel store holds six square faces, in the device's cube
// upload order. It changes only creation, upload and mip rebuilding; sizes are powers of two by
// construction, so no level is skipped and nothing is rescaled on upload.

#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/TextureAssets/Texture2D.h"

class Cubemap : public Texture2D
{
    ORVEX_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    ORVEX_DECLARE_SERIALIZE

    explicit Cubemap(MemoryLabel label);

    int SerializedDimension() const override { return kTexDimCube; }
    // Uploads the six faces ("GetGLWidth() != GetGLHeight() || GetImageCount() != 6" and nothing
    // uploaded when the store is not a cube); cube maps always clamp.
    void UploadPixels(bool force) override;
    void FillUploadDescription(AsyncUploadRequest& request) override;
    // Square power-of-two faces only ("Texture has non-power of two size", "Cubemap faces must be
    // square"); always six images, whatever imageCount says.
    bool Reinitialize(int width, int height, TextureFormat format, UInt32 flags, int imageCount, int mipCount,
                      intptr_t nativeTexture) override;
    void RebuildMipmaps() override;

    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Texture2D::Transfer(transfer);
        transfer.Transfer(m_SourceTextures, "m_SourceTextures");
        transfer.Align();
    }

private:
    // The 2D textures the faces were made from; kept, not used to build the faces.
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
