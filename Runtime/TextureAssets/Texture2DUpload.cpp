// Texture2D's way to the device: adapting the images to what the device takes, the synchronous
// upload, the asynchronous upload of streamed pixels, and the GPU copy's lifecycle.

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/TextureAssets/StreamDataPath.h"
#include "Runtime/TextureAssets/TextureUploadConversion.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>

namespace Texture2DUploadDetail
{
// The colour an image too large for the device at every level is replaced by (ARGB32).
const UInt8 kTooLargePlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};
// Top levels the global mip limit skips only while both sides stay at least this large.
const int kMinimumSideAfterMipLimit = 8;

// Reads the layout back from the store itself. PrepareImagesForUpload uses it for the source and
// for the stores it has just created, so the fill functions work from the sizes each store
// reports.
TextureImagesDesc DescribeStore(const SharedTextureData& data)
{
    TextureImagesDesc desc;
    desc.width = data.GetWidth();
    desc.height = data.GetHeight();
    desc.format = data.GetFormat();
    desc.mipCount = data.GetMipCount();
    desc.imageCount = data.GetImageCount();
    desc.imageSize = data.GetImageSize();
    return desc;
}

// The caller owns the returned reference and has to release it. PrepareImagesForUpload takes null
// as a failed allocation.
SharedTextureData* CreateStore(const TextureImagesDesc& desc)
{
    return SharedTextureData::Create(kMemTexture, desc.width, desc.height, desc.format, desc.imageSize, desc.imageCount,
                                     desc.mipCount, true);
}

// The packed word of an asynchronous request.
UInt32 PackUploadWord(int mipCount, int aniso, int dimension, int usage, int filter, int wrap, int colorSpace,
                      bool convert, bool unscaled, bool hasMips)
{
    // Each mask keeps a value inside its own field, so an oversized one is cut off instead of
    // spilling into its neighbour. A mip count of 5 with an anisotropy of 4 gives 5 | (4 << 8) =
    // 1029 in the low bits. ConvertAsyncUploadRequest reads bit 31 back to learn whether to build
    // mips.
    return UInt32(mipCount & 0xFF) | (UInt32(aniso & 0x3F) << 8) |
           (UInt32(dimension & 0xF) << kAsyncUploadDimensionShift) | (UInt32(usage & 0xF) << kAsyncUploadCodeShift) |
           (UInt32(filter & 0x7) << 22) | (UInt32(wrap & 0x3) << 25) |
           (UInt32(colorSpace & 0x3) << kAsyncUploadColorSpaceShift) | (convert ? kAsyncUploadHasConvertedData : 0u) |
           (unscaled ? kAsyncUploadHasSecondTexture : 0u) | (hasMips ? 0x80000000u : 0u);
}
} // namespace Texture2DUploadDetail

// Picks the first level to send. The levels lie largest first in data, so dropping one means
// moving the pointer past it and halving the sides. The global mip limit drops levels first, then
// the device's maximum size. The last level is never dropped.
void UploadTexture2DData(GfxDevice& device, TextureID texture, const UInt8* data, size_t dataSize, int width,
                         int height, int mipCount, TextureFormat format, UInt32 uploadFlags, int usage, int colorSpace,
                         int mipLimit)
{
    using namespace Texture2DUploadDetail;
    // At 4 bytes a pixel, a 64x32 level moves data on by 8192 bytes and leaves 32x16. The advance
    // is capped at the bytes left, so the unsigned dataSize stops at 0 instead of wrapping, and no
    // side falls below 1.
    auto skipLevel = [&]() {
        const size_t levelBytes = ComputeImageByteSize(width, height, format);
        const size_t advance = std::min(levelBytes, dataSize);
        data += advance;
        dataSize -= advance;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    };
    // The sides only shrink as n grows, so the last n that passes is the number of levels to skip.
    // With a limit of 3, a 64x32 image passes at n = 1 (32x16) and n = 2 (16x8) but not at n = 3
    // (8x4), so two levels go.
    int skip = 0;
    for (int n = 1; n <= std::min(mipLimit, mipCount - 1); ++n)
    {
        if ((width >> n) >= kMinimumSideAfterMipLimit && (height >> n) >= kMinimumSideAfterMipLimit)
            skip = n;
    }
    for (int i = 0; i < skip; ++i)
        skipLevel();
    // Unlike the mip limit, this has no minimum side. With a maximum of 2048, an 8192x4096 image
    // loses two levels and starts at 2048x1024.
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    while (skip < mipCount - 1 && (width > maxSize || height > maxSize))
    {
        skipLevel();
        ++skip;
    }
    // Reached when no smaller level is left to fall back on, as with an oversized image that has a
    // single level. The texture still gets valid contents, one placeholder pixel, instead of a
    // size the device refuses.
    if (width > maxSize || height > maxSize)
    {
        NotePictureChange("texture upload");
        device.UploadTexture2D(texture, kTexDim2D, kTooLargePlaceholder, sizeof(kTooLargePlaceholder), 1, 1,
                               kTexFormatARGB32, 1, uploadFlags, usage, colorSpace);
        return;
    }
    // The device is told only about the levels that remain. Both loops above stop before the last
    // one, so mipCount - skip is at least 1 for an image with at least one level.
    NotePictureChange("texture upload");
    device.UploadTexture2D(texture, kTexDim2D, data, dataSize, width, height, format, mipCount - skip, uploadFlags,
                           usage, colorSpace);
}

// Reads npotSupport as three grades: 0 refuses, 1 allows only textures without mips, 2 allows mips
// as well. At grade 1 the device may also exclude compressed formats.
bool Texture2D::SupportsNPOTSize() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotSupport == 0)
        return false;
    if (caps.npotSupport == 1 && caps.npotRestrictedExcludesCompressed && IsCompressedTextureFormat(GetTextureFormat()))
        return false;
    return HasMipLevels() ? caps.npotSupport == 2 : caps.npotSupport > 0;
}

bool Texture2D::NeedsUploadConversion() const
{
    // Both sides must be whole multiples of the format's block. With a block side of 4, a 6x8
    // image needs conversion because 6 % 4 is 2, whatever the device says about non-power-of-two
    // sizes.
    const int alignment = GetTextureFormatBlockDimension(GetTextureFormat());
    return !(m_Width % alignment == 0 && m_Height % alignment == 0 && (m_PowerOfTwo || SupportsNPOTSize()));
}

// Answers with two images: main goes to m_TexID, and unscaled is for m_UnscaledTexID. On success
// the caller owns one reference to each, even when both are the same store. On failure it owns
// nothing and both pointers are left as they were.
bool Texture2D::PrepareImagesForUpload(SharedTextureData*& main, SharedTextureData*& unscaled)
{
    using namespace Texture2DUploadDetail;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    if (!NeedsUploadConversion())
    {
        // Retained twice because main and unscaled name the same store here and UploadPixels
        // releases each separately. With a single reference, the second release would take away
        // the texture's own.
        m_TexData->Retain();
        m_TexData->Retain();
        main = unscaled = m_TexData;
        SetTexelSize(1.0F / float(m_Width), 1.0F / float(m_Height));
        return true;
    }
    const TextureImagesDesc source = DescribeStore(*m_TexData);
    SharedTextureData* padded = CreateStore(DescribeUploadImages(source, source.format, HasMipLevels()));
    if (padded == nullptr)
        return false;
    FillPaddedImages(m_TexData->GetData(), source, padded->GetData(), DescribeStore(*padded));
    // A padded lightmap is sent with its texels unscaled, so the padded copy becomes the main
    // image and no rescaled one is built. The original store is handed out as unscaled and needs
    // its own reference.
    if (m_LightmapFormat == kTexUsageLightmapPadded)
    {
        main = padded;
        m_TexData->Retain();
        unscaled = m_TexData;
        return true;
    }
    SharedTextureData* rescaled =
        CreateStore(DescribeUploadImages(source, RescaledUploadFormat(source.format), HasMipLevels()));
    if (rescaled == nullptr)
    {
        // The padded copy has not reached the caller yet, so it has to be released here or it
        // would leak.
        SharedTextureData::Release(padded);
        return false;
    }
    FillRescaledImages(m_TexData->GetData(), source, rescaled->GetData(), DescribeStore(*rescaled));
    main = rescaled;
    unscaled = padded;
    return true;
}

// Sends one store to one device texture, then registers the texture id and applies the sampler
// settings. UploadPixels calls it for the main and the unscaled texture alike, so both get the
// same usage, colour space and mip limit.
void Texture2D::UploadTextureData(SharedTextureData& data, TextureID texture, UInt32 flags)
{
    GfxDevice& device = *GetGfxDevice();
    const int levels = HasMipLevels() ? StoredMipLevels(data.GetWidth(), data.GetHeight(), data.GetMipCount()) : 1;
    UploadTexture2DData(device, texture, data.GetData(), data.GetImageSize(), data.GetWidth(), data.GetHeight(), levels,
                        data.GetFormat(), flags, m_LightmapFormat, GetUploadColorSpace(), GetGlobalMipLimit());
    RegisterTextureIdMapping(texture, this);
    m_TextureSettings.ApplyToDevice(device, texture, SerializedDimension(), levels > 1, GetUploadColorSpace(),
                                    ShadowSamplingMode());
}

// The synchronous path: validates the store, prepares the images, uploads one or two textures,
// then frees the pixels if the texture is not readable. With force the device textures are created
// anew even if they were uploaded before.
void Texture2D::UploadPixels(bool force)
{
    if (m_TexData == nullptr || m_TexData->GetData() == nullptr)
    {
        ErrorStringObject("No texture data available to upload", this);
        return;
    }
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
        return;
    // Without a device the pixels stay; they upload once a device exists and the texture is applied.
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const bool converted = NeedsUploadConversion();
    const bool padded = converted && m_LightmapFormat == kTexUsageLightmapPadded;
    SharedTextureData* main = nullptr;
    SharedTextureData* unscaled = nullptr;
    if (!PrepareImagesForUpload(main, unscaled))
    {
        ErrorStringObject(FormatString("Failed to allocate the upload copies of texture '%s'", GetName()), this);
        return;
    }
    // The padded sides are stored before the upload, and the texel size follows them. An image of
    // 100 texels padded to 128 gets 1/128, because coordinates now span the padded width.
    if (padded)
    {
        m_GLWidth = main->GetWidth();
        m_GLHeight = main->GetHeight();
        SetTexelSize(1.0F / float(m_GLWidth), 1.0F / float(m_GLHeight));
    }

    // Bit 2 asks for creation and bit 16 marks a readable texture. m_Uploaded is tested here and
    // set only afterwards; setting it earlier would turn a first upload into an update of a
    // texture that does not exist yet.
    const UInt32 readable = m_IsReadable ? 16u : 0u;
    UploadTextureData(*main, m_TexID, 1u | (force || !m_Uploaded ? 2u : 0u) | readable);
    m_Uploaded = true;
    device->ReleaseSharedTextureData(main);

    // The second texture is sent only for a rescaled image whose device size differs from its own
    // size. In every other case the reference to unscaled is still held and has to be dropped,
    // which the else branch does.
    if (converted && !padded && (m_GLWidth != m_Width || m_GLHeight != m_Height))
    {
        const bool create = force || !m_UnscaledUploaded;
        m_UnscaledUploaded = true;
        UploadTextureData(*unscaled, m_UnscaledTexID, 1u | (create ? 2u : 0u));
        device->ReleaseSharedTextureData(unscaled);
    }
    else
        SharedTextureData::Release(unscaled);
    device->SetTextureName(m_TexID, GetName());
    // Comes last because the uploads above may read straight from m_TexData, which is the main
    // image when nothing was converted.
    if (!m_IsReadable)
        ReleasePixelStore();
}

void Texture2D::PushSamplerSettings()
{
    const int colorSpace = GetUploadColorSpace();
    m_TextureSettings.ApplyToDevice(m_TexID, SerializedDimension(), HasMipLevels(), colorSpace, ShadowSamplingMode());
    if (m_UnscaledUploaded)
        m_TextureSettings.ApplyToDevice(GPUTextureID(), SerializedDimension(), HasMipLevels(), colorSpace,
                                        ShadowSamplingMode());
}

// Without force, a texture whose CPU copy was dropped keeps its device copy, since ReuploadToGPU
// would refuse to bring it back.
void Texture2D::DropGPUCopy(bool force)
{
    if (m_CPUCopyDropped && !force)
        return;
    DeleteGPUTextures();
}

void Texture2D::ReuploadToGPU()
{
    if (m_CPUCopyDropped)
        return;
    // A readable texture always takes this way, even without a store. UploadPixels then reports
    // the missing data and the file is not reread.
    if (m_TexData != nullptr || m_IsReadable)
    {
        UploadPixels(true);
        return;
    }
    // The pixels were streamed or released after upload: only the file still has them.
    PersistentManager* manager = GetPersistentManager();
    if (!IsPersistent() || manager == nullptr)
        return;
    // The reload reads the object from disk again, which would replace sampler settings changed
    // since loading. They are saved, put back, and then pushed to the device, which may have
    // received the ones from the file.
    const GLTextureSettings settings = m_TextureSettings;
    manager->ReloadFromDisk(*this);
    m_TextureSettings = settings;
    PushSamplerSettings();
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
        MarkCPUCopyDropped();
    // Compressed formats go straight to ApplyKeepMips, so asking for new mips on them uploads the
    // stored levels without the error RebuildMipmaps would log.
    if (updateMipmaps && !IsCompressedTextureFormat(GetTextureFormat()))
        ApplyWithMipRebuild();
    else
        ApplyKeepMips();
}

void Texture2D::ApplyWithMipRebuild()
{
    RebuildMipmaps();
    UploadPixels(false);
}

void Texture2D::ApplyKeepMips()
{
    UploadPixels(false);
}

// Regenerates the smaller levels of every image from its level 0, in place. It returns without
// change when there are no mips or no pixels.
void Texture2D::RebuildMipmaps()
{
    if (!HasMipLevels() || m_TexData == nullptr || m_TexData->GetData() == nullptr)
        return;
    const TextureFormat format = m_TexData->GetFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    // The store is reference counted and may be shared, so the texture needs its own copy before
    // writing. The reference to the data is taken afterwards because this call can replace
    // m_TexData.
    if (!MakeTextureDataUnique())
        return;
    // A 4x4 image at 4 bytes a pixel needs 64 + 16 + 4 = 84 bytes for its chain. With fewer,
    // generating the levels would write past the image.
    const SharedTextureData& data = *m_TexData;
    // The levels are rebuilt only where the store holds a whole chain.
    if (data.GetImageSize() < ComputeMipChainByteSize(data.GetWidth(), data.GetHeight(), format))
        return;
    for (int image = 0; image < data.GetImageCount(); ++image)
        GenerateMipLevels(data.GetImage(image), data.GetWidth(), data.GetHeight(), 1, format);
}

// Finishes what loading began. A texture with a stream path waits for the upload queued by
// PostLoadOnLoadingThread, while one with its pixels in memory uploads them now.
void Texture2D::PostLoad(int mode)
{
    if ((mode & 0x20) != 0)
        return;
    if (!m_StreamData.path.empty())
    {
        GfxDevice* device = GetGfxDevice();
        if (m_AsyncUploadFence.request != nullptr && device != nullptr)
        {
            RegisterTextureIdMapping(m_TexID, this);
            if (m_UnscaledUploaded)
                RegisterTextureIdMapping(GPUTextureID(), this);
            int timeSliceMS = 0;
            int bufferSizeMB = 0;
            GetAsyncUploadSettings(timeSliceMS, bufferSizeMB);
            // Identifies the request by pointer and generation together, so a request object that
            // has since been reused is not mistaken for this one.
            device->SyncAsyncResourceUpload(0, m_AsyncUploadFence.request, m_AsyncUploadFence.generation, bufferSizeMB);
        }
        // The fence is cleared even when there was nothing to wait for, so a later PostLoad does
        // not wait on an old request. Streamed pixels go from the file to the device, so no store
        // is kept.
        m_AsyncUploadFence = AsyncUploadFence{nullptr, 0};
        ReleasePixelStore();
    }
    else if (m_TexData != nullptr)
        UploadPixels(false);
}

// Queues the streamed upload, and PostLoad later waits for it. Without a device nothing is queued
// and the fence keeps its value.
void Texture2D::PostLoadOnLoadingThread()
{
    if (m_StreamData.path.empty() || GetGfxDevice() == nullptr)
        return;
    std::string carrier;
    PersistentManager* manager = GetPersistentManager();
    FileObjectID identity;
    // The path of the file that holds this object is what the stream path is resolved against. It
    // stays empty if the object has no file.
    if (manager != nullptr && manager->InstanceIDToFileObject(GetInstanceID(), identity))
        carrier = manager->GetFilePath(identity.fileIndex);
    const std::string path = ResolveStreamDataPath(m_StreamData.path.c_str(), carrier);
    if (path.empty())
    {
        ErrorStringObject(FormatString("The side file \"%s\" of texture '%s' lies outside the files that carried it; "
                                       "its pixels are not read.",
                                       m_StreamData.path.c_str(), GetName()),
                          this);
        // Resetting the stream description keeps PostLoad from treating the refused path as a
        // streamed upload.
        m_StreamData = StreamingInfo();
        return;
    }
    AsyncUploadManager& uploads = GetAsyncUploadManager();
    AsyncUploadRequest* request = uploads.GetFreeRequest();
    request->path = PathToAbsolutePath(path).c_str();
    request->fileOffset = m_StreamData.offset;
    request->name = GetName();
    request->textureID = m_TexID;
    // Has to precede FillUploadDescription, which replaces the 0 when a second texture is needed.
    request->secondTextureID = 0;
    request->width = m_Width;
    request->height = m_Height;
    request->format = GetTextureFormat();
    // The same bits as in UploadPixels: 1 for an update, 3 when the texture must also be created.
    // It is read before m_Uploaded is set below.
    request->uploadUsage = m_Uploaded ? 1 : 3;
    request->texture = this;
    FillUploadDescription(*request);
    m_Uploaded = true;
    // Queued only once every field is filled, since the request may be picked up from here on.
    m_AsyncUploadFence = uploads.QueueRequest(request);
}

// Makes the choices of PrepareImagesForUpload and UploadPixels from sizes alone, before any pixel
// is read. Its results must match theirs, or a streamed texture would differ from one uploaded
// synchronously.
void Texture2D::FillUploadDescription(AsyncUploadRequest& request)
{
    using namespace Texture2DUploadDetail;
    TextureImagesDesc source;
    source.width = m_Width;
    source.height = m_Height;
    source.format = GetTextureFormat();
    source.mipCount = m_MipCount;
    // A count below 1 is taken as one image, and ConvertAsyncUploadRequest divides by the same
    // count to get back the size of a single image.
    source.imageCount = std::max(m_StreamImageCount, 1);
    source.imageSize = m_StreamImageSize;
    request.imageSize = source.imageSize * size_t(source.imageCount);
    request.sourceMipCount = source.mipCount;
    request.imageCount = source.imageCount;
    for (AsyncUploadConvertedImage& image : request.converted)
        image = AsyncUploadConvertedImage();

    const bool convert = NeedsUploadConversion();
    const bool padded = convert && m_LightmapFormat == kTexUsageLightmapPadded;
    int mainWidth = m_Width, mainHeight = m_Height;
    bool unscaled = false;
    if (convert)
    {
        const TextureImagesDesc paddedDesc = DescribeUploadImages(source, source.format, HasMipLevels());
        // Slot 1 is the padded image and slot 0 the rescaled one, and ConvertAsyncUploadRequest
        // relies on that order. The data pointers stay null here because only the sizes are known.
        request.converted[1] =
            AsyncUploadConvertedImage{nullptr, paddedDesc.width, paddedDesc.height, paddedDesc.format,
                                      paddedDesc.imageSize * size_t(paddedDesc.imageCount)};
        mainWidth = paddedDesc.width;
        mainHeight = paddedDesc.height;
        if (padded)
        {
            m_GLWidth = paddedDesc.width;
            m_GLHeight = paddedDesc.height;
        }
        else
        {
            const TextureImagesDesc rescaled =
                DescribeUploadImages(source, RescaledUploadFormat(source.format), HasMipLevels());
            request.converted[0] = AsyncUploadConvertedImage{nullptr, rescaled.width, rescaled.height, rescaled.format,
                                                             rescaled.imageSize * size_t(rescaled.imageCount)};
            mainWidth = rescaled.width;
            mainHeight = rescaled.height;
            unscaled = m_GLWidth != m_Width || m_GLHeight != m_Height;
        }
    }
    // A converted image holds a full chain of its size; pixels taken as they are, the levels stored.
    int mipCount = 1;
    if (HasMipLevels())
        mipCount =
            convert ? ComputeMipLevelCount(mainWidth, mainHeight, 1) : StoredMipLevels(m_Width, m_Height, m_MipCount);
    // The sides are raised to at least 1 so that an empty texture does not divide by zero. A
    // rescaled texture keeps the texel size it had.
    if (!convert)
        SetTexelSize(1.0F / float(std::max(m_Width, 1)), 1.0F / float(std::max(m_Height, 1)));
    else if (padded)
        SetTexelSize(1.0F / float(m_GLWidth), 1.0F / float(m_GLHeight));
    if (unscaled)
    {
        request.secondTextureID = m_UnscaledTexID;
        m_UnscaledUploaded = true;
    }
    request.needsConversion = convert;
    request.flags = PackUploadWord(mipCount, m_TextureSettings.GetEffectiveAniso(), kTexDim2D, m_LightmapFormat,
                                   m_TextureSettings.m_FilterMode, m_TextureSettings.m_WrapMode, GetUploadColorSpace(),
                                   convert, unscaled, HasMipLevels());
}

// The conversion job of a streamed upload: the same images UploadPixels makes, from the bytes
// read into the ring.
void ConvertAsyncUploadRequest(AsyncUploadRequest& request)
{
    TextureImagesDesc source;
    source.width = request.width;
    source.height = request.height;
    source.format = request.format;
    source.mipCount = request.sourceMipCount;
    source.imageCount = std::max(request.imageCount, 1);
    // Undoes the multiplication in FillUploadDescription: 2 images of 84 bytes arrive as 168 and
    // are split into 84 again.
    source.imageSize = request.imageSize / size_t(source.imageCount);
    const bool hasMips = (request.flags & 0x80000000u) != 0;
    for (int i = 0; i < 2; ++i)
    {
        AsyncUploadConvertedImage& image = request.converted[i];
        // An unused slot has size 0, as slot 0 does for a padded lightmap, and is skipped.
        if (image.data == nullptr || image.size == 0)
            continue;
        // The layout is computed again and compared with the one the buffer was described by, so
        // the fill below cannot write more than image.size bytes.
        TextureImagesDesc target = DescribeUploadImages(source, image.format, hasMips);
        if (target.width != image.width || target.height != image.height ||
            target.imageSize * size_t(target.imageCount) != image.size)
            continue; // the device changed between the request and now: leave the bytes
        std::memset(image.data, 0, image.size);
        if (i == 0)
            FillRescaledImages(request.ringData, source, image.data, target);
        else
            FillPaddedImages(request.ringData, source, image.data, target);
    }
}
