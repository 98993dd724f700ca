#pragma once
// Texture2D (class 28): the two-dimensional texture asset, and through LoadImage the object every
// map tile becomes. Its CPU pixels live in a reference-counted SharedTextureData that device
// uploads share; it reads them from serialized files (inline, or streamed from a side file by the
// asynchronous upload manager), creates them from code, and uploads them. An upload adapts the
// image to the device: the global mip limit and the device's maximum size skip top levels, and an
// image the device cannot take at its size is rescaled to a power-of-two copy plus an unscaled
// padded copy, or padded in place for the padded usage mode.
//
//   Texture2D* t = ...;                                   // Object::Produce(ClassID(Texture2D), ...)
//   t->Reinitialize(256, 256, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0);
//   t->SetPixel(0, 10, 10, ColorRGBAf(1, 0, 0, 1));
//   t->Apply(true, false);                                // rebuild mips, upload, keep readable
//
// Main thread only, except PostLoadOnLoadingThread (which only queues the streamed upload).

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Objects/Serialize/StreamingInfo.h"
#include "Runtime/TextureAssets/SharedTextureData.h"
#include "Runtime/TextureAssets/Texture.h"
#include "Runtime/Textures/PixelAccess.h"

#include <type_traits>

class SharedTextureData;

class Texture2D : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    ORVEX_DECLARE_SERIALIZE

    // Flags of Reinitialize.
    enum CreationFlags : UInt32
    {
        kCreateMipmaps = 1 << 0,
        kCreateUncleared = 1 << 4,    // the caller overwrites every byte (image decoding)
        kCreateNoPixelStore = 1 << 6, // a native texture: no CPU pixels
    };

    // The largest side Reinitialize accepts.
    enum
    {
        kMaxTextureSide = 16384
    };

    explicit Texture2D(MemoryLabel label);
    ~Texture2D() override;

    // A texture made from code as a script's constructor makes it: defaults, then Reinitialize
    // (a full mip chain with mipmap), the colour space (sRGB unless linear), and the post-load
    // step of an object created from code. Null, the object destroyed again, when Reinitialize
    // refuses (it has logged why).
    static Texture2D* CreateFromCode(int width, int height, TextureFormat format, bool mipmap, bool linear,
                                     intptr_t nativeTexture);
    // An empty texture made from code (defaults, no pixels) that LoadImage then fills, as a
    // download decoded into a new texture is made: allocated under the label, registered, and
    // through the post-load step of the mode.
    static Texture2D* CreateFromCode(int postLoadMode, MemoryLabel label);

    // Object.
    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;
    void InitializeDefaults() override;
    size_t GetMemoryFootprint() const override { return sizeof(Texture2D); }

    // Texture.
    int SerializedDimension() const override { return m_TextureDimension; }
    TextureID GPUTextureID() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool SupportsNPOTSize() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    void PushSamplerSettings() override;
    void DropGPUCopy(bool force) override;
    void ReuploadToGPU() override;
    bool CopyPixelsToImage(const RasterView& destination, int blitMode, bool selectLevelBySize,
                           int imageIndex) const override;

    // Texture2D's own operations, in slot order.
    // Uploads the CPU pixels, adapting them to the device ("No texture data available to upload"
    // without pixels); force creates the GPU texture anew.
    virtual void UploadPixels(bool force);
    // Fills the device side of an asynchronous upload of streamed pixels.
    virtual void FillUploadDescription(AsyncUploadRequest& request);
    AsyncUploadFence GetAsyncUploadFence() const { return m_AsyncUploadFence; }
    // The format recorded at creation or load; -1 when never set.
    TextureFormat StoredFormatWhenEmpty() const { return m_StoredFormat; }
    // New size, format and pixels (zeroed unless kCreateUncleared). imageCount images; mipCount -1
    // chooses the full chain with kCreateMipmaps, else 1. Refuses sides of 16385 or more ("Texture
    // has out of range width / height"), invalid formats ("TextureFormat is invalid!") and byte
    // sizes beyond 32 bits, keeping the texture as it was; false too when the pixels cannot be
    // allocated, again keeping it as it was.
    virtual bool Reinitialize(int width, int height, TextureFormat format, UInt32 flags, int imageCount, int mipCount,
                              intptr_t nativeTexture);
    virtual void ApplyWithMipRebuild();
    virtual void ApplyKeepMips();
    // Recomputes levels 1.. of every image from level 0.
    virtual void RebuildMipmaps();

    // With makeNoLongerReadable the CPU pixels go after this upload for good; the mips are rebuilt
    // first with updateMipmaps unless the format is compressed.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // Gives the texture a store no one else holds before a write; false when the copy fails.
    bool MakeTextureDataUnique();
    // A writable view of one level of one image; false without pixels, for compressed formats
    // and for images or levels the store does not hold.
    bool GetWritableImage(RasterView& out, int image, int mipLevel);

    // The pixel store's format, else the stored one (-1 read as ARGB32).
    TextureFormat GetTextureFormat() const;
    int GetImageCount() const;
    const SharedTextureData* GetPixelStore() const { return m_TexData; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    // The GPU copy is the only one: what Apply with makeNoLongerReadable leaves.
    void MarkCPUCopyDropped()
    {
        m_IsReadable = false;
        m_CPUCopyDropped = true;
    }
    bool IsCPUCopyDropped() const { return m_CPUCopyDropped; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
    TextureID GetUnscaledTextureID() const { return m_UnscaledTexID; }
    UInt32 GetCreationFlags() const { return m_CreationFlags; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }

    // Script-facing pixel operations; each reports its refusals as errors and leaves the pixels.
    void SetPixel(int image, int x, int y, const ColorRGBAf& colour);
    // White without pixels or for an undefined image.
    ColorRGBAf GetPixelBilinear(int image, float u, float v);
    bool GetPixels(int x, int y, int width, int height, int mipLevel, Color32* out, int image);
    // Copies count RGBA32 pixels into a level of image 0 when count is exactly its size.
    void SetPixelsRGBA32(int mipLevel, const Color32* pixels, int count);
    // Copies a rectangle of the current render target into image 0 at (destX, destY).
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip, bool rebuildMips);
    // Kind 0 PNG, 1 JPG at the quality; the file's bytes are appended to out.
    bool EncodeTo(dynamic_array<UInt8>& out, int kind, int quality);

    // PNG or JPEG bytes into this texture, then applied (ImageLoading.h).
    bool LoadImage(const UInt8* data, size_t size, int compressionRequest, bool markNonReadable);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    friend struct Texture2DUploadAccess;

    // Whether one of this texture's images needs adapting before the device can take it.
    bool NeedsUploadConversion() const;
    // The images of an upload: main and unscaled, each one reference for the device (the pixel
    // store itself when nothing needs adapting). False when a converted store cannot be made.
    bool PrepareImagesForUpload(SharedTextureData*& main, SharedTextureData*& unscaled);
    void UploadTextureData(SharedTextureData& data, TextureID texture, UInt32 flags);
    // Release the store, delete the GPU copies, fields from the new description.
    void ReleasePixelStore();
    void DeleteGPUTextures();
    void UpdatePowerOfTwo();
    void SetStreamPath(const CoreString& path);
    // The image bytes and the side-file range, after the description fields.
    template<typename TransferFunction>
    void TransferImageData(TransferFunction& transfer, int width, int height, TextureFormat format, int mipCount,
                           int imageCount, UInt32 imageSize);
    // Reading: takes the description, checks it against the bytes that back it (dataSize stored
    // inline), and answers where to read those bytes (null: skip them). The description of a
    // texture whose data does not fit is reported and left empty.
    UInt8* BeginImageDataRead(int width, int height, TextureFormat format, int mipCount, int imageCount,
                              UInt32 imageSize, UInt32 dataSize);
    // Byte order of the pixels read, and the side-file range when there are no inline pixels.
    void EndImageDataRead(const StreamingInfo& stream, bool byteSwapped);

    SharedTextureData* m_TexData;
    int m_TextureDimension;
    int m_Width;
    int m_Height;
    TextureFormat m_StoredFormat;
    int m_GLWidth;
    int m_GLHeight;
    UInt32 m_CreationFlags;
    bool m_PowerOfTwo;
    bool m_Uploaded;
    bool m_UnscaledUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_CPUCopyDropped;
    TextureID m_UnscaledTexID;
    StreamingInfo m_StreamData;
    UInt32 m_StreamImageSize; // the description of streamed pixels
    int m_StreamImageCount;
    AsyncUploadFence m_AsyncUploadFence;
};

// The mip levels a stored image holds: its mip count, but no more than the full chain of its size.
int StoredMipLevels(int width, int height, int mipCount);

// Uploads one 2D mip chain: skips up to mipLimit top levels while both sides stay at least 8, then
// more while a side exceeds the device's maximum texture size; an image still too large becomes
// the 1 x 1 placeholder colour (bytes FF 80 80 FF, ARGB32).
void UploadTexture2DData(GfxDevice& device, TextureID texture, const UInt8* data, size_t dataSize, int width,
                         int height, int mipCount, TextureFormat format, UInt32 uploadFlags, int usage, int colorSpace,
                         int mipLimit);

template<typename TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(2);
    MakeTextureDataUnique();
    SharedTextureData* data = m_TexData;
    SInt32 width = data != nullptr ? data->GetWidth() : 0;
    SInt32 height = data != nullptr ? data->GetHeight() : 0;
    SInt32 imageSize = data != nullptr ? SInt32(data->GetImageSize()) : 0;
    SInt32 format = data != nullptr ? data->GetFormat() : 0;
    SInt32 mipCount = data != nullptr ? data->GetMipCount() : 1;
    SInt32 imageCount = data != nullptr ? data->GetImageCount() : 0;
    if constexpr (TransferFunction::IsReading())
    {
        // Fields the data lacks (a converting read) keep what the texture describes now.
        width = m_Width;
        height = m_Height;
        format = m_StoredFormat;
        mipCount = m_MipCount;
    }
    transfer.Transfer(width, "m_Width", 0x10);
    transfer.Transfer(height, "m_Height", 0x10);
    transfer.Transfer(imageSize, "m_CompleteImageSize", 0x10);
    transfer.Transfer(format, "m_TextureFormat", kHiddenPartMetaFlag);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionAtMost(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap", 0x10);
            mipCount = mipMap ? ComputeMipLevelCount(ComputeGLTextureSize(width, true, format),
                                                     ComputeGLTextureSize(height, true, format), 1)
                              : 1;
        }
        else
            transfer.Transfer(mipCount, "m_MipCount", 0x10);
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", 0x10);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", 0x10);
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", 0x10);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHiddenPartMetaFlag);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    TransferImageData(transfer, width, height, format, mipCount, imageCount, UInt32(imageSize));
}

template<typename TransferFunction>
void Texture2D::TransferImageData(TransferFunction& transfer, int width, int height, TextureFormat format, int mipCount,
                                  int imageCount, UInt32 imageSize)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.TransferTypelessData("image data", kHiddenPartMetaFlag);
        transfer.EndTypelessData();
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        const UInt32 size =
            m_TexData != nullptr && m_TexData->GetData() != nullptr ? UInt32(m_TexData->GetDataSize()) : 0;
        transfer.WriteTypelessDataSize(size);
        if (size != 0)
            transfer.WriteTypelessDataBody(size, m_TexData->GetData());
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
    else if constexpr (TransferFunction::IsReading())
    {
        UInt32 size = 0;
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            size = transfer.BeginTypelessData("image data");
        else
            size = transfer.ReadTypelessDataSize();
        UInt8* destination = BeginImageDataRead(width, height, format, mipCount, imageCount, imageSize, size);
        transfer.ReadTypelessDataBody(size, destination);
        StreamingInfo stream;
        transfer.Transfer(stream, "m_StreamData");
        EndImageDataRead(stream, transfer.NeedsByteSwap());
    }
    else
        transfer.Transfer(m_StreamData, "m_StreamData");
}
