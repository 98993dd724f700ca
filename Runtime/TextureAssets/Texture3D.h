#pragma once
// Texture3D (class 117): a volume texture with its own block of pixels, every level's slices
// after each other, rows bottom-up. It keeps its pixels after upload, and never uploads on a
// device without volume textures.

#include "Runtime/TextureAssets/Texture.h"

#include <type_traits>

class Texture3D : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture3D, Texture)
    ORVEX_DECLARE_SERIALIZE

    // The largest side Reinitialize accepts.
    enum
    {
        kMaxVolumeSide = 2048
    };

    explicit Texture3D(MemoryLabel label);
    ~Texture3D() override;

    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    void InitializeDefaults() override;
    size_t GetMemoryFootprint() const override { return m_DataSize; }

    int SerializedDimension() const override { return kTexDim3D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void DropGPUCopy(bool force) override;
    void ReuploadToGPU() override { UploadToDevice(true); }
    // The first slice of level 0.
    bool CopyPixelsToImage(const RasterView& destination, int blitMode, bool selectLevelBySize,
                           int imageIndex) const override;

    // Checks everything before it changes anything: power-of-two sides ("Texture3D has non-power
    // of two size"), formats 1-9 ("Invalid texture format for Texture3D"), sides up to 2048
    // ("Texture3D has out of range width / height / depth") and less than 2 GiB in all ("Texture3D
    // is too large"). New pixels are filled with 0xCD until written.
    bool Reinitialize(int width, int height, int depth, TextureFormat format, bool mipmaps);
    // Rebuilds the mips with updateMipmaps, then uploads.
    void Apply(bool updateMipmaps);
    // False, doing nothing, on a device without volume textures (or without a device).
    bool UploadToDevice(bool force);

    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    UInt8* GetPixels() const { return m_Pixels; }
    UInt32 GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void FreePixels();
    // The bytes of all levels, summed in 64 bits.
    static UInt64 ComputeDataSize(int width, int height, int depth, TextureFormat format, int mipCount);
    // Reading: the description is checked against the bytes that back it; answers where the
    // bytes go (null: skip them).
    UInt8* BeginPixelRead(int width, int height, int depth, TextureFormat format, int mipCount, UInt32 dataSize,
                          UInt32 storedBytes);

    int m_Width;
    int m_Height;
    int m_Depth;
    TextureFormat m_Format;
    UInt8* m_Pixels;
    UInt32 m_DataSize;
    bool m_Uploaded;
};

template<typename TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(2);
    SInt32 width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = m_MipCount;
    UInt32 dataSize = m_DataSize;
    transfer.Transfer(width, "m_Width", 0x10);
    transfer.Transfer(height, "m_Height", 0x10);
    transfer.Transfer(depth, "m_Depth", 0x10);
    transfer.Transfer(format, "m_Format");
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionAtMost(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap", 0x10);
            transfer.Align();
            mipCount = mipMap ? ComputeMipLevelCount(width, height, depth) : 1;
        }
        else
            transfer.Transfer(mipCount, "m_MipCount", 0x10);
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", 0x10);
    transfer.Transfer(dataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.TransferTypelessData("image data", kHiddenPartMetaFlag);
        transfer.EndTypelessData();
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        const UInt32 size = m_Pixels != nullptr ? m_DataSize : 0;
        transfer.WriteTypelessDataSize(size);
        if (size != 0)
            transfer.WriteTypelessDataBody(size, m_Pixels);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        UInt32 stored = 0;
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            stored = transfer.BeginTypelessData("image data");
        else
            stored = transfer.ReadTypelessDataSize();
        transfer.ReadTypelessDataBody(stored, BeginPixelRead(width, height, depth, format, mipCount, dataSize, stored));
    }
}
