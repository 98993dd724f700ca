/*
 * Keeps the records that tie engine texture ids to GL texture names, and turns engine pixel data
 * into uploads GL accepts. An upload first checks format, size and data length, then picks the
 * format to send; each level then goes out as it is, converted, decoded to RGBA32 or padded to
 * whole blocks through a scratch buffer. Region uploads follow the same choices for one rectangle.
 * Sparse textures add a table of tile sizes, filled on creation, from which a tile index becomes a
 * page commit and a region upload. Deleting a texture has to clear the table, the device's
 * bindings and the record before the GL name is freed.
 */
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/DeviceStateGLES.h"
#include "Runtime/Textures/CompressedTextureDecoding.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cstring>
#include <map>

// Opaque magenta in R, G, B, A order, to stand out wherever a level could not be decoded.
const UInt8 kUndecodableTexturePlaceholder[4] = {255, 0, 255, 255};

namespace TexturesGLESDetail
{
// What a later tile upload needs to know about a sparse texture, since it is given only the
// texture id, the tile's indices and the level.
struct SparseTextureGLES
{
    int width, height;
    int tileWidth, tileHeight;
    // Levels below this number are committed page by page; UploadSparseTileGLES makes no commit
    // for the others.
    int sparseLevels;
    TextureFormat format;
    int colorSpace;
};
typedef std::map<TextureID, SparseTextureGLES, std::less<TextureID>,
                 LabelledAllocator<std::pair<const TextureID, SparseTextureGLES>, kMemGfxDevice>>
    SparseTextureMap;
// Created on first use and null until then and after ClearSparseTexturesGLES, so lookups that must
// not create it test the pointer themselves.
SparseTextureMap* s_SparseTextures = nullptr;

SparseTextureMap& SparseTextures()
{
    if (s_SparseTextures == nullptr)
        s_SparseTextures = ORVEX_NEW(SparseTextureMap, kMemGfxDevice)();
    return *s_SparseTextures;
}

// The engine formats the format table has a row for; anything else is refused before a lookup.
bool HasFormatRow(const GLWrapperGLES& gl, TextureFormat format)
{
    // The range test has to come first, because the format may be any number taken from the
    // caller's data. Row 0 means that there is no row.
    return format > 0 && format < kTextureFormatMapCount && gl.GetTranslate().TextureFormatRow(format, false) != 0;
}

// Sizes the device can hold; a larger one would only make the CPU side allocate in vain. Volume
// textures have limits of their own, on every side; the others have a depth of 1.
bool IsUploadableSize(int dimension, int width, int height, int depth)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool volume = dimension == 3;
    // A volume limit of 0 counts as not reported and falls back to the 2D limit; if that is 0 too,
    // no upper limit is applied.
    const int maximum = volume && caps.max3DTextureSize > 0 ? caps.max3DTextureSize : caps.maxTextureSize;
    const bool fits = maximum <= 0 || (width <= maximum && height <= maximum && (!volume || depth <= maximum));
    return width > 0 && height > 0 && (volume ? depth > 0 : depth <= 1) && fits;
}

bool IsSupportedFormat(TextureFormat format)
{
    // The format indexes an array, so the range is tested before the lookup.
    return format >= 0 && format < kTextureFormatCount && GetGraphicsCaps().supportsTextureFormat[format];
}

// Formats whose levels of odd sizes are stored in fewer bytes than their whole blocks.
bool StoresOddSizesShort(TextureFormat format)
{
    return format == kTexFormatETC_RGB4 || (format >= kTexFormatEAC_R && format <= kTexFormatETC2_RGBA8);
}

size_t WholeBlockBytes(TextureFormat format, int width, int height)
{
    // Rounds each side up to whole blocks. With 4x4 blocks of 8 bytes, a 5x3 level takes 2 x 1
    // blocks, or 16 bytes.
    const int edge = GetCompressedBlockEdge(format);
    return size_t((width + edge - 1) / edge) * size_t((height + edge - 1) / edge) *
           size_t(GetCompressedBlockBytes(format));
}

// Whether data of the size holds the first level of each face, face i starting i strides in.
bool HoldsFirstLevels(size_t dataSize, size_t faceStride, int faces, size_t firstLevel)
{
    // Dividing instead of multiplying keeps a huge stride from overflowing, and it also keeps the
    // subtraction below from wrapping.
    if (faces > 1 && faceStride > dataSize / size_t(faces - 1))
        return false;
    // Only the last face needs testing, as it ends furthest in. For six faces with a stride of 16
    // and a first level of 16 bytes, 96 bytes pass (96 - 80 = 16) and 95 do not. With one face the
    // stride drops out.
    return dataSize - faceStride * size_t(faces - 1) >= firstLevel;
}

void FillPlaceholder(UInt8* pixels, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i)
        std::memcpy(pixels + i * 4, kUndecodableTexturePlaceholder, 4);
}

// Decodes one level (slice by slice) into RGBA32 pixels of the level's own size. A level without
// a decoder, or a level the data does not cover at all, becomes the placeholder. Returns false
// when the placeholder was used.
bool DecodeLevel(TextureFormat format, int width, int height, int depth, const UInt8* source, size_t sourceBytes,
                 UInt8* destination)
{
    const size_t sliceBytes = ComputeImageByteSize(width, height, format);
    const size_t slicePixels = size_t(width) * size_t(height);
    bool decoded = true;
    for (int slice = 0; slice < depth; ++slice)
    {
        const size_t offset = sliceBytes * size_t(slice);
        UInt8* pixels = destination + slicePixels * 4 * size_t(slice);
        // Zero once the slice starts at or past the end of the data, so the subtraction cannot
        // wrap. A slice that is only partly there still goes to the decoder, along with the number
        // of bytes left.
        const size_t available = offset < sourceBytes ? sourceBytes - offset : 0;
        if (available == 0 ||
            !DecompressNativeTextureFormat(format, width, height, source + offset, available, width, height, pixels))
        {
            FillPlaceholder(pixels, slicePixels);
            decoded = false;
            // Only this slice is lost; the following ones are still tried, and each fills its own
            // part of the destination.
            continue;
        }
        if (format == kTexFormatDXT3 || format == kTexFormatDXT5)
        {
            // Those decoders give A, B, G, R.
            for (size_t i = 0; i < slicePixels; ++i)
            {
                UInt8* p = pixels + i * 4;
                // Swapping the outer and then the inner pair turns A, B, G, R into R, B, G, A and
                // then R, G, B, A.
                std::swap(p[0], p[3]);
                std::swap(p[1], p[2]);
            }
        }
    }
    return decoded;
}

void WarnPlaceholder(TextureFormat format)
{
    PrintConsole("WARNING: Compressed texture format (%d) could not be decompressed, uploading a placeholder colour "
                 "instead\n",
                 format);
}

// A 16-byte aligned scratch block, freed with its scope.
class ScratchBuffer
{
public:
    // A size of 0 allocates nothing and Get returns null; uploads that send the caller's bytes
    // directly rely on that to skip the allocation.
    explicit ScratchBuffer(size_t size)
        : m_Data(size != 0 ? static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemGfxDevice, size, 16)) : nullptr)
    {
        // Cleared so that bytes a conversion or block copy does not write reach GL as zero and not
        // as leftover memory.
        if (m_Data != nullptr)
            std::memset(m_Data, 0, size);
    }
    ~ScratchBuffer() { ORVEX_FREE(kMemGfxDevice, m_Data); }
    // The block is freed in the destructor, so a copy would free it twice.
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    UInt8* Get() const { return m_Data; }

private:
    UInt8* m_Data;
};

// Sets the swizzle of the bound texture for formats whose channels GL reads through one: from the
// row of the data actually uploaded, so that converted data is not swizzled a second time.
void ApplySwizzle(GLWrapperGLES& gl, int dimension, TextureFormat format, TextureFormat uploadFormat, bool sRGB)
{
    if (GetGraphicsCaps().gles.bgraSupport != 2)
        return;
    if (format != kTexFormatAlpha8 && format != kTexFormatBGR24 && format != kTexFormatR16 &&
        format != kTexFormatBGRA32)
        return;
    const GLTranslateGLES& translate = gl.GetTranslate();
    // BGR24, for example, arrives here already converted to RGB24, so the RGB24 layout is set and
    // the channels keep the order the conversion gave them. The call acts on the bound texture, so
    // the caller binds it first.
    gl.SetTextureSwizzle(dimension, translate.GetFormat(translate.TextureFormatRow(uploadFormat, sRGB)).channelLayout);
}
} // namespace TexturesGLESDetail

TextureRecordGLES* FindTextureGLES(TextureID texture)
{
    // Ids start at 1; zero and negative ones never have a record.
    if (texture <= 0)
        return nullptr;
    return reinterpret_cast<TextureRecordGLES*>(TextureIdMapFind(texture));
}

TextureRecordGLES* GetOrCreateTextureRecordGLES(TextureID texture)
{
    if (texture <= 0)
        return nullptr;
    TextureRecordGLES* record = FindTextureGLES(texture);
    if (record == nullptr)
    {
        // The new record has no GL name yet; GetOrCreateTextureGLES adds one. The id map stores
        // the pointer as an integer and does not own it, so ForgetTextureRecordGLES has to delete
        // the record.
        record = ORVEX_NEW(TextureRecordGLES, kMemGfxDevice)(TextureRecordGLES{0, 0, 2});
        TextureIdMapInsert(texture, reinterpret_cast<intptr_t>(record));
    }
    return record;
}

TextureRecordGLES* GetOrCreateTextureGLES(TextureID texture, int dimension)
{
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    // The name and dimension are set together and only once: a later call with another dimension
    // gets the existing texture unchanged.
    if (record != nullptr && record->texture == 0)
    {
        record->texture = GetCurrentGLWrapper()->CreateTextureName();
        record->dimension = dimension;
    }
    return record;
}

void ForgetTextureRecordGLES(TextureID texture)
{
    TextureRecordGLES* record = FindTextureGLES(texture);
    if (record == nullptr)
        return;
    // Taken out of the map before it is freed, so that no lookup can return a dangling pointer.
    // The GL name is not deleted here; that is up to the caller.
    TextureIdMapRemove(texture);
    ORVEX_DELETE(record, kMemGfxDevice);
}

void DeleteTextureGLES(DeviceStateGLES& state, TextureID texture)
{
    TextureRecordGLES* record = FindTextureGLES(texture);
    if (record == nullptr)
        return;
    ForgetSparseTexture(texture);
    // Copied out because the record is gone by the time the name is deleted.
    GLuint name = record->texture;
    // The device's records first: a new texture that gets the recycled name must bind again.
    if (name != 0)
        state.ForgetTexture(name);
    ForgetTextureRecordGLES(texture);
    if (name != 0)
        state.GetGL().DeleteTexture(name);
}

void BindTextureIDGLES(DeviceStateGLES& state, int unit, TextureID texture)
{
    if (const TextureRecordGLES* record = FindTextureGLES(texture))
        state.BindTexture(record->texture, record->dimension, unit, kSamplerNone);
    else
        state.BindTexture(0, 2, unit, kSamplerNone);
}

bool IsCompressedFormatUnsupported(TextureFormat format)
{
    // Whether the format has to be decoded on the CPU: the decision depends on both the format and
    // the device's support for it.
    return NeedsDecompression(format, TexturesGLESDetail::IsSupportedFormat(format));
}

// Picks the format whose bytes are really sent to GL. When it differs from the one asked for, the
// caller has to convert the pixels or, for a compressed format the device lacks, decode them.
TextureFormat UploadFormatFor(TextureFormat format)
{
    using TexturesGLESDetail::IsSupportedFormat;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Tested before the switch, so compressed formats that reach the default case are ones to be
    // sent as they are.
    if (IsCompressedFormatUnsupported(format))
        return kTexFormatRGBA32;
    switch (format)
    {
        case kTexFormatAlpha8: return caps.gles.isDesktopGL && caps.gles.bgraSupport != 2 ? kTexFormatRGBA32 : format;
        case kTexFormatARGB4444: return kTexFormatRGBA4444;
        case kTexFormatARGB32: return kTexFormatRGBA32;
        case kTexFormatARGBFloat:
            // Tries the format itself, then the same floats in another channel order, and gives up
            // float precision only when the device has neither.
            return IsSupportedFormat(kTexFormatARGBFloat)   ? kTexFormatARGBFloat
                   : IsSupportedFormat(kTexFormatRGBAFloat) ? kTexFormatRGBAFloat
                                                            : kTexFormatRGBA32;
        case kTexFormatBGR24: return kTexFormatRGB24;
        case kTexFormatBGRA32: return IsSupportedFormat(kTexFormatBGRA32) ? kTexFormatBGRA32 : kTexFormatRGBA32;
        default: return format;
    }
}

void ConvertImageSlices(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, int slices,
                        const UInt8* source, UInt8* destination)
{
    // Source and destination slices differ in size when the formats do, so each pointer advances
    // by its own step. A 2x2 slice going from RGB24 to RGBA32 moves on by 16 bytes in the
    // destination, but by less in the source.
    const size_t sourceSlice = ComputeImageByteSize(width, height, sourceFormat);
    const size_t destinationSlice = ComputeImageByteSize(width, height, destinationFormat);
    for (int slice = 0; slice < slices; ++slice)
    {
        // The view type takes a mutable pointer; the const is cast away only because this view
        // serves as the source of the blit.
        const RasterView from(width, height, ComputeRowByteSize(width, sourceFormat), sourceFormat,
                              const_cast<UInt8*>(source));
        const RasterView to(width, height, ComputeRowByteSize(width, destinationFormat), destinationFormat,
                            destination);
        RasterView::Blit(to, from, kBlitCopy);
        source += sourceSlice;
        destination += destinationSlice;
    }
}

// Uploads all faces and levels the data holds and returns the number of bytes they take in the
// upload format, or 0 when the request is refused. Dimension 3 is a volume and 4 a cube, whose
// faces start faceStride bytes apart. Null data allocates the levels without filling them. The
// refusals come before the texture is bound, so a refused call leaves the bindings alone.
size_t UploadTextureGLES(DeviceStateGLES& state, GLuint texture, int dimension, TextureFormat format, const UInt8* data,
                         size_t dataSize, size_t faceStride, int width, int height, int depth, int mipCount,
                         UInt32 uploadFlags, int colorSpace)
{
    using namespace TexturesGLESDetail;
    GLWrapperGLES& gl = state.GetGL();
    depth = std::max(depth, 1);
    if (!HasFormatRow(gl, format) || !IsUploadableSize(dimension, width, height, depth))
    {
        if (dimension == 3)
            ErrorString(
                FormatString("Cannot upload a texture of format %d and size %dx%dx%d.", format, width, height, depth));
        else
            ErrorString(FormatString("Cannot upload a texture of format %d and size %dx%d.", format, width, height));
        return 0;
    }
    // The sizes come from the caller's data: level 0 of every face must be there before anything
    // is allocated for it.
    const int faces = dimension == 4 ? 6 : 1;
    // Only the first level is required: a shorter mip chain is dealt with level by level in the
    // loop below.
    if (data != nullptr)
    {
        const size_t firstLevel = ComputeImageByteSize(width, height, format) * size_t(depth);
        if (!HoldsFirstLevels(dataSize, faceStride, faces, firstLevel))
        {
            ErrorString(FormatString("Texture data of %zu bytes does not hold the first level of a %dx%dx%d texture of "
                                     "format %d; nothing was uploaded.",
                                     dataSize, width, height, depth, format));
            return 0;
        }
    }
    // No level is smaller than 1 x 1: a longer chain asks for levels that do not exist.
    mipCount = std::max(1, std::min(mipCount, ComputeMipLevelCount(width, height, dimension == 3 ? depth : 1)));
    const bool sRGB = colorSpace != 0;
    const GLTranslateGLES& translate = gl.GetTranslate();
    state.BindTexture(texture, dimension, 0, kSamplerNone);

    // GL has no volume textures of block-compressed formats: those are decoded like formats the
    // device lacks.
    const bool unsupported = IsCompressedFormatUnsupported(format);
    const bool decompress = unsupported || (dimension == 3 && IsCompressedTextureFormat(format));
    if (unsupported)
        PrintDecompressionWarning(format);
    const TextureFormat uploadFormat = decompress ? kTexFormatRGBA32 : UploadFormatFor(format);
    const bool convert = !decompress && uploadFormat != format;
    const bool wholeBlocks = !decompress && StoresOddSizesShort(format);
    // Needs the texture bound above, and is given both formats so that it can tell converted data
    // from native data.
    ApplySwizzle(gl, dimension, format, uploadFormat, sRGB);
    const int uploadRow = translate.TextureFormatRow(uploadFormat, sRGB);
    const bool immutable = (translate.GetFormat(uploadRow).flags & kGLFormatStorage) != 0;
    // Immutable storage is allocated for all levels at once, before any pixels. The count that
    // comes back replaces the one asked for, so the loop never sends a level the storage lacks.
    if (immutable)
        mipCount = gl.CreateTextureStorage(texture, dimension, uploadRow, mipCount, width, height, depth);

    // Scratch is sized once, for level 0, and reused for each face and level, as later levels are
    // never larger. Sides are raised to at least one block, so a 2x2 level of a format with 4x4
    // blocks gets room for 16 decoded pixels. Whole-block padding needs no depth, because
    // compressed volumes take the decoding path.
    const int block = GetTextureFormatBlockSize(format);
    size_t scratchBytes = 0;
    if (decompress || convert)
        scratchBytes =
            size_t(depth) * ComputeImageByteSize(std::max(width, block), std::max(height, block), uploadFormat);
    else if (wholeBlocks)
        scratchBytes = WholeBlockBytes(format, width, height);
    ScratchBuffer scratch(scratchBytes);
    const UInt8* const dataEnd = data != nullptr ? data + dataSize : nullptr;
    bool placeholderUsed = false;
    bool truncated = false;
    size_t uploaded = 0;
    for (int face = 0; face < faces; ++face)
    {
        const UInt8* source = nullptr;
        if (data != nullptr)
        {
            const size_t faceOffset = faceStride * size_t(face);
            // A face that would start past the end is given an empty range at the end, so no
            // pointer beyond the data is ever formed.
            source = faceOffset <= dataSize ? data + faceOffset : dataEnd;
        }
        for (int level = 0; level < mipCount; ++level)
        {
            // Each side halves on its own and stops at 1: level 2 of an 8x2 texture is 2x1.
            const int levelWidth = std::max(width >> level, 1);
            const int levelHeight = std::max(height >> level, 1);
            // Only a volume loses slices from one level to the next.
            const int levelDepth = dimension == 3 ? std::max(depth >> level, 1) : depth;
            const size_t sourceBytes = ComputeImageByteSize(levelWidth, levelHeight, format) * size_t(levelDepth);
            // GL takes whole blocks, which some formats do not store for odd sizes.
            const size_t uploadBytes =
                wholeBlocks ? WholeBlockBytes(format, levelWidth, levelHeight)
                            : ComputeImageByteSize(levelWidth, levelHeight, uploadFormat) * size_t(levelDepth);
            const size_t available = source != nullptr ? size_t(dataEnd - source) : 0;
            const UInt8* pixels = source;
            if (source != nullptr && decompress)
            {
                // Decoding comes before the test for short data on purpose: a level that is
                // missing is filled with the placeholder and still uploaded, where the other paths
                // stop.
                if (!DecodeLevel(format, levelWidth, levelHeight, levelDepth, source, std::min(available, sourceBytes),
                                 scratch.Get()))
                    placeholderUsed = true;
                pixels = scratch.Get();
            }
            else if (source != nullptr && available < sourceBytes)
            {
                // The data ends inside this level: what is missing is not read from beyond it.
                truncated = true;
                // Leaves only this face's levels; the next face starts at its own offset and may
                // still be complete.
                break;
            }
            else if (source != nullptr && convert)
            {
                ConvertImageSlices(format, uploadFormat, levelWidth, levelHeight, levelDepth, source, scratch.Get());
                pixels = scratch.Get();
            }
            else if (source != nullptr && wholeBlocks && uploadBytes > sourceBytes)
            {
                // The blocks the level stores, the rest zero.
                CopyCompressedBlocksPadded(format, source, levelWidth, levelHeight, scratch.Get(), levelWidth,
                                           levelHeight, true, sourceBytes);
                pixels = scratch.Get();
            }
            // Storage without data is already allocated: there is nothing to send.
            if (pixels != nullptr || !immutable)
                gl.UploadTextureLevel(texture, dimension, dimension == 4 ? face : -1, uploadRow, level, levelWidth,
                                      levelHeight, levelDepth, int(uploadBytes), pixels);
            // Counts the level's size in the upload format, including levels of immutable storage
            // for which nothing was sent.
            uploaded += uploadBytes;
            if (source != nullptr)
                source += std::min(sourceBytes, available);
        }
    }
    if (placeholderUsed)
        WarnPlaceholder(format);
    if (truncated)
        ErrorString(FormatString("Texture data of %zu bytes is too short for a %dx%d texture of format %d with %d "
                                 "mip levels; the levels it does not hold were not uploaded.",
                                 dataSize, width, height, format, mipCount));
    (void)uploadFlags;
    return uploaded;
}

void RememberTextureSizeGLES(TextureRecordGLES& record, int width, int height, int mipCount)
{
    record.width = width;
    record.height = height;
    // Clamped to the chain that can exist: a 256x256 texture remembered with 20 levels keeps 9,
    // and a count of 0 becomes 1. Region checks depend on this number.
    record.levels = std::max(1, std::min(mipCount, ComputeMipLevelCount(width, height, 1)));
}

bool IsRegionInsideTextureGLES(const TextureRecordGLES& record, TextureID texture, TextureFormat format, int mipLevel,
                               int x, int y, int width, int height)
{
    // Without a known size there is nothing to check against, so the region is let through.
    if (record.width == kUnknownTextureSizeGLES)
        return true;
    if (record.width <= 0)
    {
        ErrorString(FormatString("Cannot upload a region into texture %d: it has no pixels yet.", texture));
        return false;
    }
    const bool levelExists = mipLevel >= 0 && mipLevel < record.levels;
    // A level that does not exist is given size 0x0, which is also what the message below then
    // reports.
    const int levelWidth = levelExists ? std::max(record.width >> mipLevel, 1) : 0;
    const int levelHeight = levelExists ? std::max(record.height >> mipLevel, 1) : 0;
    // Written as width > levelWidth - x because x + width could overflow. Level 1 of a 10x10
    // texture is 5x5, so a region 4 wide at x = 4 fails: 4 > 5 - 4.
    if (!levelExists || x < 0 || y < 0 || width <= 0 || height <= 0 || width > levelWidth - x ||
        height > levelHeight - y)
    {
        ErrorString(FormatString("Cannot upload a %dx%d region at (%d, %d) into mip level %d of texture %d: the level "
                                 "is %dx%d.",
                                 width, height, x, y, mipLevel, texture, levelWidth, levelHeight));
        return false;
    }
    // Blocks sent as blocks are replaced whole: the region starts on a block and ends on one or on
    // the level's edge.
    if (IsCompressedTextureFormat(format) && !IsCompressedFormatUnsupported(format))
    {
        const int edge = GetCompressedBlockEdge(format);
        // On a level 10 wide with blocks of 4, x = 8 with width 2 is accepted because it ends at
        // the edge, while x = 4 with width 2 would cut a block. The sums cannot overflow after the
        // test above.
        const bool whole = x % edge == 0 && y % edge == 0 && (width % edge == 0 || x + width == levelWidth) &&
                           (height % edge == 0 || y + height == levelHeight);
        if (!whole)
        {
            ErrorString(FormatString("Cannot upload a %dx%d region at (%d, %d) into texture %d of block format %d: it "
                                     "must lie on whole blocks.",
                                     width, height, x, y, texture, format));
            return false;
        }
    }
    return true;
}

// Replaces a rectangle of one level of a 2D texture. The position is not checked against the
// texture here; IsRegionInsideTextureGLES does that for callers that have a record. Data that is
// too short is refused whole, except where it is decoded.
void UploadTextureSubImageGLES(DeviceStateGLES& state, GLuint texture, TextureFormat format, const UInt8* data,
                               size_t dataSize, int mipLevel, int x, int y, int width, int height, int colorSpace)
{
    using namespace TexturesGLESDetail;
    GLWrapperGLES& gl = state.GetGL();
    if (!HasFormatRow(gl, format) || !IsUploadableSize(2, width, height, 1) || data == nullptr)
        return;
    const bool sRGB = colorSpace != 0;
    const TextureFormat uploadFormat = UploadFormatFor(format);
    const int uploadRow = gl.GetTranslate().TextureFormatRow(uploadFormat, sRGB);
    state.BindTexture(texture, 2, 0, kSamplerNone);
    const size_t sourceBytes = ComputeImageByteSize(width, height, format);
    // Nothing to convert: the caller's bytes are sent directly, unless the blocks need padding.
    if (uploadFormat == format)
    {
        if (dataSize < sourceBytes)
        {
            ErrorString(FormatString("Texture data of %zu bytes is too short for a %dx%d region of format %d.",
                                     dataSize, width, height, format));
            return;
        }
        // Stays 0 for formats stored in whole blocks, which makes the test below fail and sends
        // the data unchanged.
        const size_t wholeBytes = StoresOddSizesShort(format) ? WholeBlockBytes(format, width, height) : 0;
        if (wholeBytes > sourceBytes)
        {
            // GL takes whole blocks: the ones the region stores, the rest zero.
            ScratchBuffer blocks(wholeBytes);
            CopyCompressedBlocksPadded(format, data, width, height, blocks.Get(), width, height, true, sourceBytes);
            gl.UploadTextureRegion(texture, 2, uploadRow, mipLevel, x, y, 0, width, height, 1, int(wholeBytes),
                                   blocks.Get());
            return;
        }
        gl.UploadTextureRegion(texture, 2, uploadRow, mipLevel, x, y, 0, width, height, 1, int(sourceBytes), data);
        return;
    }
    const int block = GetTextureFormatBlockSize(format);
    // Sides are raised to at least one block, because the decoder may work on a whole block even
    // when the region is smaller.
    ScratchBuffer scratch(ComputeImageByteSize(std::max(width, block), std::max(height, block), uploadFormat));
    if (IsCompressedFormatUnsupported(format))
    {
        // Compressed pixels cannot be converted, only decoded.
        if (!DecodeLevel(format, width, height, 1, data, std::min(dataSize, sourceBytes), scratch.Get()))
            WarnPlaceholder(format);
    }
    else if (dataSize < sourceBytes)
    {
        ErrorString(FormatString("Texture data of %zu bytes is too short for a %dx%d region of format %d.", dataSize,
                                 width, height, format));
        return;
    }
    else
    {
        ConvertImageSlices(format, uploadFormat, width, height, 1, data, scratch.Get());
    }
    // The size is that of the region itself, not of the scratch buffer, which can be larger.
    gl.UploadTextureRegion(texture, 2, uploadRow, mipLevel, x, y, 0, width, height, 1,
                           int(ComputeImageByteSize(width, height, uploadFormat)), scratch.Get());
}

bool CreateSparseTextureGLES(DeviceStateGLES& state, GfxSparseTileSize& tileSize, TextureID texture, int width,
                             int height, TextureFormat format, int mipCount, int colorSpace)
{
    using namespace TexturesGLESDetail;
    // Set before anything can fail, so a caller that gets false still holds a usable tile size of
    // 1x1.
    tileSize.width = 1;
    tileSize.height = 1;
    // An earlier sparse texture under the same id is dropped first; if creation fails, later tile
    // uploads find no entry instead of an outdated one.
    ForgetSparseTexture(texture);
    GLWrapperGLES& gl = state.GetGL();
    TextureRecordGLES* record = GetOrCreateTextureGLES(texture, 2);
    if (record == nullptr || !HasFormatRow(gl, format))
        return false;
    state.BindTexture(record->texture, 2, 0, kSamplerNone);
    const int row = gl.GetTranslate().TextureFormatRow(format, colorSpace != 0);
    int tileWidth = 0, tileHeight = 0, sparseLevels = 0;
    if (!gl.CreateSparseTexture(2, row, mipCount, width, height, tileWidth, tileHeight, sparseLevels))
        return false;
    // Recorded only after GL has accepted the texture, so an entry in the table always has the
    // tile size GL reported.
    SparseTextures()[texture] =
        SparseTextureGLES{width, height, tileWidth, tileHeight, sparseLevels, format, colorSpace};
    // Lets ordinary region uploads into this texture be checked against its bounds too.
    RememberTextureSizeGLES(*record, width, height, mipCount);
    tileSize.width = tileWidth;
    tileSize.height = tileHeight;
    return true;
}

// Fills one tile, or gives its pages back when data is null. Tile indices count whole tiles from
// the origin of the level, so tile (2, 1) with 128x128 tiles starts at (256, 128).
void UploadSparseTileGLES(DeviceStateGLES& state, TextureID texture, int tileX, int tileY, int mipLevel,
                          const UInt8* data, size_t dataSize)
{
    using namespace TexturesGLESDetail;
    if (s_SparseTextures == nullptr)
        return;
    const SparseTextureMap::const_iterator found = s_SparseTextures->find(texture);
    const TextureRecordGLES* record = FindTextureGLES(texture);
    // Levels above 31 are refused because the shifts below would be undefined for a 32-bit int.
    if (found == s_SparseTextures->end() || record == nullptr || mipLevel < 0 || mipLevel > 31)
        return;
    const SparseTextureGLES& sparse = found->second;
    const int x = tileX * sparse.tileWidth;
    const int y = tileY * sparse.tileHeight;
    GLWrapperGLES& gl = state.GetGL();
    state.BindTexture(record->texture, 2, 0, kSamplerNone);
    // Pages must be committed before texels are written to them, so this comes before the upload.
    // The last argument commits when there is data and releases when there is none.
    if (mipLevel < sparse.sparseLevels)
        gl.CommitTexturePages(2, mipLevel, x, y, 0, sparse.tileWidth, sparse.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    const int levelWidth = std::max(sparse.width >> mipLevel, 1);
    const int levelHeight = std::max(sparse.height >> mipLevel, 1);
    // Tiles at the right and bottom edges are cut to the level. On a level 300 wide with tiles of
    // 128, tile 2 starts at 256 and keeps 44 columns; tile 3 starts at 384, gives a negative width
    // and is skipped below. The data is expected to hold the cut size.
    const int width = std::min(sparse.tileWidth, levelWidth - x);
    const int height = std::min(sparse.tileHeight, levelHeight - y);
    if (width <= 0 || height <= 0)
        return;
    UploadTextureSubImageGLES(state, record->texture, sparse.format, data, dataSize, mipLevel, x, y, width, height,
                              sparse.colorSpace);
}

bool ForgetSparseTexture(TextureID texture)
{
    using namespace TexturesGLESDetail;
    // Answers whether there was an entry. A table that was never created stays that way.
    return s_SparseTextures != nullptr && s_SparseTextures->erase(texture) != 0;
}

void ClearSparseTexturesGLES()
{
    using namespace TexturesGLESDetail;
    ORVEX_DELETE(s_SparseTextures, kMemGfxDevice);
    // Reset so that the next sparse texture creates a new table instead of using the deleted one.
    s_SparseTextures = nullptr;
}

// The sparse table is emptied at engine cleanup.
static RuntimeInitializeAndCleanup s_SparseTexturesCleanup(
    nullptr, [](void*) { ClearSparseTexturesGLES(); }, 0);
