// The Metal device's textures, render surfaces, viewport, scissor and texture binding.
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"
#include "Runtime/Textures/CompressedTextureDecoding.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace GfxDeviceMetalTexturesDetail
{
// The render texture's create flag of a depth surface that is a shadow map.
const UInt32 kSurfaceCreateShadowMap = 1 << 3;

// The engine's texture formats the device takes as they are or converted: the pixel format
// (linear, sRGB) and the format the data is uploaded in.
struct UploadFormat
{
    // When this differs from srgb, the caller's sRGB flag picks between them; both store the same
    // bytes and differ in how a sampled value is read.
    MTLPixelFormat linear;
    // Equal to linear for the formats that get a single pixel format here, such as the half and
    // float ones, so asking for sRGB changes nothing for them.
    MTLPixelFormat srgb;
    // When this is not the source's own format, PrepareImage has to convert: RGB24 data, for
    // example, has kTexFormatRGBA32 here and grows from 3 to 4 bytes per pixel.
    TextureFormat upload;
};

// Returns false for a format that is neither listed nor block-compressed, and then leaves out
// unwritten, so callers must test the result before they read it. The upload format chosen here
// also sets the row size of every write to the texture.
bool FindUploadFormat(int format, UploadFormat& out)
{
    switch (format)
    {
        case kTexFormatAlpha8: out = {MTLPixelFormatA8Unorm, MTLPixelFormatA8Unorm, kTexFormatAlpha8}; return true;
        // The Vulkan driver has no sampled 4-bit format: 16-bit RGBA widens to RGBA32.
        case kTexFormatARGB4444:
        case kTexFormatRGBA4444:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGR24:
            out = {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, kTexFormatRGBA32};
            return true;
        case kTexFormatRGB565:
            out = {MTLPixelFormatB5G6R5Unorm, MTLPixelFormatB5G6R5Unorm, kTexFormatRGB565};
            return true;
        case kTexFormatBGRA32:
            out = {MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB, kTexFormatBGRA32};
            return true;
        case kTexFormatRHalf: out = {MTLPixelFormatR16Float, MTLPixelFormatR16Float, kTexFormatRHalf}; return true;
        case kTexFormatRGHalf: out = {MTLPixelFormatRG16Float, MTLPixelFormatRG16Float, kTexFormatRGHalf}; return true;
        case kTexFormatRGBAHalf:
            out = {MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float, kTexFormatRGBAHalf};
            return true;
        case kTexFormatRFloat: out = {MTLPixelFormatR32Float, MTLPixelFormatR32Float, kTexFormatRFloat}; return true;
        case kTexFormatRGFloat:
            out = {MTLPixelFormatRG32Float, MTLPixelFormatRG32Float, kTexFormatRGFloat};
            return true;
        case kTexFormatRGBAFloat:
            out = {MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float, kTexFormatRGBAFloat};
            return true;
        default:
            // The layer samples no block-compressed format: those are decoded to RGBA32 on upload.
            if (!IsCompressedTextureFormat(TextureFormat(format)))
                return false;
            out = {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm, kTexFormatRGBA32};
            return true;
    }
}

// One image (w x h) of the source in the upload format: the source itself, or a conversion into
// the buffer (a decode for block-compressed sources). False when the source cannot be decoded.
bool PrepareImage(TextureFormat source, TextureFormat upload, int w, int h, const UInt8* pixels, size_t bytes,
                  std::vector<UInt8>& buffer, const UInt8*& out)
{
    // Matching formats cost no copy: out points straight at the caller's data, so it is valid only
    // as long as that data is.
    if (source == upload)
    {
        out = pixels;
        return true;
    }
    // The buffer is sized in the upload format and cleared on each call, so one vector can serve
    // images of different sizes. A later call overwrites what an earlier out pointed to.
    buffer.assign(ComputeImageByteSize(w, h, upload), 0);
    // Set before the decode is tried, so that even after a false return out points at a full-size
    // image the caller can upload.
    out = buffer.data();
    if (IsCompressedTextureFormat(source))
    {
        if (DecompressNativeTextureFormat(source, w, h, pixels, bytes, w, h, buffer.data()))
            return true;
        // A failed decode may have written part of the image, so the buffer is cleared again and
        // the result is all zero rather than half decoded.
        std::fill(buffer.begin(), buffer.end(), UInt8(0));
        return false;
    }
    // The two views have the same size but different row lengths: an RGB24 image 4 pixels wide has
    // 12-byte rows here and 16-byte rows once it is RGBA32. The const_cast is there because the
    // view takes a non-const pointer; this view is the blit's source.
    const RasterView from(w, h, ComputeRowByteSize(w, source), source, const_cast<UInt8*>(pixels));
    const RasterView to(w, h, ComputeRowByteSize(w, upload), upload, buffer.data());
    RasterView::Blit(to, from, kBlitCopy);
    return true;
}

// The size of one side at a mip level, never below 1: 256 at level 3 is 32, while 5 at level 3
// shifts to 0 and becomes 1.
int Extent(int size, int level)
{
    // Shifting a 32-bit int by 32 or more is undefined in C++, so such levels are answered before
    // the shift.
    return level >= 32 ? 1 : std::max(1, size >> level);
}

// An unchecked cast: the surface must really be a RenderSurfaceMetal. Null stays null, which the
// callers test for.
RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}
} // namespace GfxDeviceMetalTexturesDetail

const GfxDeviceMetal::TextureRecord* GfxDeviceMetal::FindTexture(TextureID texture) const
{
    return m_Textures.Find(texture);
}

// Replaces the texture and leaves the record's sampler settings alone, so parameters set earlier
// still hold. Id 0 stands for no texture and gets no record.
void GfxDeviceMetal::SetMetalTextureRecord(TextureID id, std::shared_ptr<MTLTexture> texture)
{
    if (id == 0)
        return;
    m_Textures.Get(id).texture = std::move(texture);
}

// The record goes with its sampler settings and its share of the texture. The texture itself lives
// on while another shared_ptr, such as a render surface's, still holds it.
void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    m_Textures.Erase(texture);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension)
{
    (void)dimension;
    // A native texture is a Metal texture of this layer the caller keeps alive.
    MTLTexture* metal = reinterpret_cast<MTLTexture*>(nativeTexture);
    // The empty deleter lets the caller's texture sit in a shared_ptr like the others without
    // being freed when the last reference goes.
    SetMetalTextureRecord(texture, std::shared_ptr<MTLTexture>(metal, [](MTLTexture*) {}));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    DeleteTexture(texture);
}

// The pointer is borrowed and adds no reference. The result is 0 both for an unknown id and for a
// record that holds sampler settings but no texture yet.
intptr_t GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecord* record = FindTexture(texture);
    return record != nullptr ? reinterpret_cast<intptr_t>(record->texture.get()) : 0;
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecord* record = FindTexture(texture);
    if (record != nullptr && record->texture != nullptr && name != nullptr)
        record->texture->setLabel(name);
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                      float mipBias, bool hasMipMaps, int colorSpace, int comparisonMode)
{
    if (texture == 0)
        return;
    // The parameters may come before the first upload: the record keeps them for it.
    MetalSamplerKey& key = m_Textures.Get(texture).sampler;
    // These fields go into the key by which BindMetalTexture looks up a sampler state, so a change
    // takes effect when the texture is next bound.
    key.filterMode = UInt8(filter);
    key.wrapMode = UInt8(wrap);
    // Clamped before narrowing, because a plain cast to UInt8 would wrap: 300 would turn into 44
    // instead of 255.
    key.anisoLevel = UInt8(std::clamp(anisoLevel, 0, 255));
    // Comparison mode 0 turns depth comparison on, 1 off, and any other leaves it as it is.
    UInt8 compare = key.flags & kMetalSamplerCompareDepth;
    if (comparisonMode == 0)
        compare = kMetalSamplerCompareDepth;
    else if (comparisonMode == 1)
        compare = 0;
    // The flags are rebuilt from the mip bit and the comparison bit, so the mip bit follows the
    // latest call while comparison can carry over from an earlier one.
    key.flags = UInt8((hasMipMaps ? kMetalSamplerHasMips : 0) | compare);
}

bool GfxDeviceMetal::UploadTexture2D(TextureID texture, int dimension, const UInt8* data, size_t dataSize, int width,
                                     int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                     int colorSpace)
{
    if (width <= 0 || height <= 0)
        return false;
    // A 2D texture is one slice, so the slice stride is 0. Color space 1 asks for the sRGB pixel
    // format.
    return UploadMetalTexture(texture, kTexDim2D, format, data, dataSize, 0, width, height, 1, mipCount,
                              colorSpace == 1);
}

bool GfxDeviceMetal::UploadTextureCube(TextureID texture, const UInt8* data, size_t dataSize, size_t faceDataSize,
                                       int size, int format, int mipCount, UInt32 uploadFlags, int colorSpace)
{
    // The six faces lie faceDataSize bytes apart, which may be more than a face needs; the gap is
    // skipped.
    return UploadMetalTexture(texture, kTexDimCube, format, data, dataSize, faceDataSize, size, size, 1, mipCount,
                              colorSpace == 1);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const UInt8* data, size_t dataSize, int width, int height,
                                     int depth, int format, int mipCount, UInt32 uploadFlags)
{
    // Volumes are uploaded as linear data, since no color space is passed in.
    UploadMetalTexture(texture, kTexDim3D, format, data, dataSize, 0, width, height, depth, mipCount, false);
}

// Shared by the 2D, cube and volume uploads. It checks the arguments and the data size first, then
// reuses or makes the texture, then writes slice by slice, level by level and layer by layer. A
// false return from the checks leaves the existing record as it was.
bool GfxDeviceMetal::UploadMetalTexture(TextureID texture, int dimension, int format, const UInt8* data,
                                        size_t dataSize, size_t sliceStride, int width, int height, int depth,
                                        int mipCount, bool sRGB)
{
    using namespace GfxDeviceMetalTexturesDetail;
    UploadFormat upload;
    if (texture == 0 || width <= 0 || height <= 0 || depth <= 0 || width > 16384 || height > 16384 || depth > 2048 ||
        !FindUploadFormat(format, upload))
        return false;
    const TextureFormat source = TextureFormat(format);
    if (source != upload.upload && IsCompressedTextureFormat(source))
        PrintDecompressionWarning(source);
    const bool cube = dimension == kTexDimCube;
    const bool volume = dimension == kTexDim3D;
    // The chain stops before levels smaller than one block of the upload format.
    const int block = GetTextureFormatBlockSize(upload.upload);
    // Counts the levels below one block. A block of 4 has the levels 4, 2 and 1, so 2 are dropped;
    // a block of 1 drops none.
    const int dropped = ComputeMipLevelCount(block, block, 1) - 1;
    const int chain = ComputeMipLevelCount(width, height, volume ? depth : 1);
    // At least one level is made even for a mipCount of 0, and no more than the size allows: a
    // 256x64 texture has 9 levels, so a mipCount of 12 becomes 9.
    const int levels = std::clamp(mipCount - dropped, 1, chain);
    // What the data must hold is checked before anything is made from it: every level of every
    // slice, the slices sliceStride bytes apart.
    size_t sliceBytes = 0;
    // Counted in the source format, because that is how the data is laid out. A 4x4 RGBA32 image
    // with 3 levels needs 64 + 16 + 4 = 84 bytes; as a 4x4x4 volume it needs 256 + 32 + 4 = 292,
    // since depth halves too.
    for (int level = 0; level < levels; ++level)
        sliceBytes += ComputeImageByteSize(Extent(width, level), Extent(height, level), source) *
                      size_t(volume ? Extent(depth, level) : 1);
    const int slices = cube ? 6 : 1;
    // A stride smaller than a face would make the faces overlap. Holding it to dataSize also keeps
    // the product in the next check from wrapping around.
    if (cube && (sliceStride < sliceBytes || sliceStride > dataSize))
        return false;
    // The last slice needs its own bytes but no padding after it: six faces of 84 bytes at a
    // stride of 100 need 5 * 100 + 84 = 584. Extra data is accepted and ignored.
    if (data == nullptr || sliceBytes == 0 || dataSize < size_t(slices - 1) * sliceStride + sliceBytes)
        return false;

    const MTLPixelFormat pixelFormat = sRGB ? upload.srgb : upload.linear;
    const MTLTextureType type = cube ? MTLTextureTypeCube : volume ? MTLTextureType3D : MTLTextureType2D;
    // Taken after the checks, so a rejected upload makes no record. If SetTextureParams came
    // first, this is the record that already holds its settings.
    TextureRecord& record = m_Textures.Get(texture);
    // A texture of another type, size, format or level count is made again (never written out of
    // bounds).
    const std::shared_ptr<MTLTexture>& existing = record.texture;
    // When all of these match, the texture object is kept and its contents are overwritten in
    // place.
    if (existing == nullptr || existing->textureType() != type || existing->width() != uint32_t(width) ||
        existing->height() != uint32_t(height) || existing->depth() != uint32_t(volume ? depth : 1) ||
        existing->pixelFormat() != pixelFormat || existing->mipmapLevelCount() != uint32_t(levels))
    {
        MTLTextureDescriptor descriptor;
        descriptor.textureType = type;
        descriptor.pixelFormat = pixelFormat;
        descriptor.width = uint32_t(width);
        descriptor.height = uint32_t(height);
        descriptor.depth = uint32_t(volume ? depth : 1);
        descriptor.mipmapLevelCount = uint32_t(levels);
        record.texture = m_Device->newTexture(descriptor);
        if (record.texture == nullptr)
        {
            // Erasing the record drops the sampler settings too and ends the life of the record
            // reference, so the function must return without touching it again.
            m_Textures.Erase(texture);
            return false;
        }
    }
    MTLTexture& target = *record.texture;
    std::vector<UInt8> converted;
    for (int slice = 0; slice < slices; ++slice)
    {
        // Each slice starts from its own multiple of the stride rather than where the last one
        // ended, which steps over padding between faces.
        const UInt8* from = data + size_t(slice) * sliceStride;
        for (int level = 0; level < levels; ++level)
        {
            const int w = Extent(width, level);
            const int h = Extent(height, level);
            const int d = volume ? Extent(depth, level) : 1;
            // The size in the source format, used to advance through the data. The row size handed
            // to replaceRegion is in the upload format, and the two must not be mixed up when an
            // image is converted.
            const size_t imageBytes = ComputeImageByteSize(w, h, source);
            for (int z = 0; z < d; ++z)
            {
                // Points into either the caller's data or the shared converted buffer. The next
                // image overwrites that buffer, so this relies on replaceRegion having taken the
                // pixels by the time it returns.
                const UInt8* pixels = nullptr;
                // A format without a decoder leaves its images clear.
                PrepareImage(source, upload.upload, w, h, from, imageBytes, converted, pixels);
                // A volume layer is addressed by the region's z origin and a cube face by the
                // slice argument; the one not in use is 0.
                target.replaceRegion(MTLRegion{{0, 0, uint32_t(z)}, {uint32_t(w), uint32_t(h), 1}}, uint32_t(level),
                                     uint32_t(slice), pixels, size_t(ComputeRowByteSize(w, upload.upload)));
                from += imageBytes;
            }
        }
    }
    return true;
}

// Writes a rectangle into a texture that already exists and makes none itself. A request that
// fails a check is dropped without a message, leaving the texture unchanged.
void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const UInt8* data, size_t dataSize, int mipLevel, int x,
                                            int y, int width, int height, int format, int colorSpace)
{
    using namespace GfxDeviceMetalTexturesDetail;
    TextureRecord* found = m_Textures.Find(texture);
    UploadFormat upload;
    if (found == nullptr || found->texture == nullptr || data == nullptr || width <= 0 || height <= 0 || x < 0 ||
        y < 0 || mipLevel < 0 || !FindUploadFormat(format, upload))
        return;
    MTLTexture& target = *found->texture;
    // Data of another format than the texture's is not written: its rows would be read at the
    // texture's pixel size.
    if (target.pixelFormat() != upload.linear && target.pixelFormat() != upload.srgb)
        return;
    // The rectangle goes into the level asked for, and only when it fits inside it.
    if (uint32_t(mipLevel) >= target.mipmapLevelCount() ||
        SInt64(x) + width > SInt64(std::max(1U, target.width() >> mipLevel)) ||
        SInt64(y) + height > SInt64(std::max(1U, target.height() >> mipLevel)) ||
        dataSize < ComputeImageByteSize(width, height, TextureFormat(format)) ||
        IsCompressedTextureFormat(TextureFormat(format)))
        return;
    // By now the rectangle lies inside the level and the data covers it: at level 2 a 256-wide
    // texture is 64 wide, so x = 60 with width 8 has been turned away. Block-compressed sources
    // are gone too, so PrepareImage can only pass the data through or blit it, and its result
    // needs no test.
    std::vector<UInt8> converted;
    const UInt8* pixels = nullptr;
    PrepareImage(TextureFormat(format), upload.upload, width, height, data, dataSize, converted, pixels);
    // The rows are tightly packed. The texture's own pixel size can be used because its format was
    // matched against the upload format above.
    target.replaceRegion(MTLRegion{{uint32_t(x), uint32_t(y), 0}, {uint32_t(width), uint32_t(height), 1}},
                         uint32_t(mipLevel), 0, pixels,
                         size_t(width) * MTLPixelFormatBytesPerPixel(target.pixelFormat()));
}

// Returns false only when the id has no texture. SetTextures records the id on true, so the result
// says whether the slot may be remembered, not whether the encoder was changed.
bool GfxDeviceMetal::BindMetalTexture(ShaderType stage, int textureIndex, int samplerIndex, TextureID texture)
{
    const TextureRecord* record = FindTexture(texture);
    if (record == nullptr || record->texture == nullptr)
        return false;
    MTLRenderCommandEncoder* encoder = MetalContext::Get().GetEncoder().get();
    // Without an encoder, or for a stage other than vertex and fragment, nothing is set but the id
    // still counts as bound. The rebind loop in SetTextures can then set it on a later encoder.
    if (encoder == nullptr || (stage != kShaderVertex && stage != kShaderFragment))
        return true;
    // Only depth is compared: a colour texture asked to compare reads its values as they are.
    MetalSamplerKey key = record->sampler;
    if (!MTLPixelFormatIsDepthOrStencil(record->texture->pixelFormat()))
        key.flags &= UInt8(~kMetalSamplerCompareDepth);
    // Looked up after the comparison bit is settled, so the state fits this texture. The key is a
    // copy, so the record keeps the bit that was asked for.
    std::shared_ptr<MTLSamplerState> sampler = m_Caches.GetSamplerState(*m_Device, key);
    if (stage == kShaderFragment)
    {
        encoder->setFragmentTexture(record->texture, uint32_t(textureIndex));
        encoder->setFragmentSamplerState(sampler, uint32_t(samplerIndex));
    }
    else
    {
        encoder->setVertexTexture(record->texture, uint32_t(textureIndex));
        encoder->setVertexSamplerState(sampler, uint32_t(samplerIndex));
    }
    return true;
}

// Compares the wanted ids with m_BoundTextures and binds those that differ. A pending rebind runs
// first, even when the list is empty or null, so that the encoder matches the recorded ids before
// they are used to skip work.
void GfxDeviceMetal::SetTextures(ShaderType stage, int count, const GfxTextureParam* textures)
{
    // The stage indexes m_BoundTextures, so a value outside the enum is refused before any access.
    if (stage < 0 || stage >= kShaderTypeCount)
        return;
    if (m_RebindTextures)
    {
        // After InvalidateState every recorded id is bound again, slot number for both indices.
        m_RebindTextures = false;
        for (int s = 0; s < kShaderTypeCount; ++s)
            for (int slot = 0; slot < 32; ++slot)
                if (m_BoundTextures[s][slot] != 0)
                    BindMetalTexture(ShaderType(s), slot, slot, m_BoundTextures[s][slot]);
    }
    for (int i = 0; textures != nullptr && i < count; ++i)
    {
        const GfxTextureParam& param = textures[i];
        // Units outside 0 to 31 have no slot in the table. A unit that already holds this id is
        // skipped, which saves the sampler lookup and the encoder calls.
        if (param.textureUnit < 0 || param.textureUnit >= 32 ||
            m_BoundTextures[stage][param.textureUnit] == param.textureID)
            continue;
        // The id is recorded only after a successful bind. A texture that has no data yet is
        // therefore tried again on the next call.
        if (BindMetalTexture(stage, param.textureUnit, param.samplerUnit, param.textureID))
            m_BoundTextures[stage][param.textureUnit] = param.textureID;
    }
}

// --- Render surfaces ---------------------------------------------------------------------------

bool GfxDeviceMetal::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    RenderSurfaceMetal* metal = GfxDeviceMetalTexturesDetail::AsMetal(surface);
    if (metal == nullptr)
        return false;
    // Drops the resolve image of an earlier creation, so a surface made again with one sample does
    // not keep a stale one.
    metal->second.reset();
    // Such a surface counts as created but gets no texture.
    if ((metal->flags & kSurfaceCreateNeverUsed) != 0)
        return true;
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = MetalRenderTextureFormat(format, (metal->flags & kSurfaceCreateSRGB) != 0);
    descriptor.width = uint32_t(std::max(metal->width, 1));
    descriptor.height = uint32_t(std::max(metal->height, 1));
    // Keeps the count between 1 and 4: 0 becomes 1 and 8 becomes 4.
    const int samples = metal->samples < 5 ? std::max(metal->samples, 1) : 4;
    // The cube test comes first, so a cube surface is single-sample whatever count was asked for.
    descriptor.textureType = metal->dim == kTexDimCube ? MTLTextureTypeCube
                             : samples >= 2            ? MTLTextureType2DMultisample
                                                       : MTLTextureType2D;
    descriptor.sampleCount = descriptor.textureType == MTLTextureType2DMultisample ? uint32_t(samples) : 1;
    descriptor.mipmapLevelCount = (metal->flags & kSurfaceCreateMipmap) != 0 ? 32 : 1; // clamped to the chain
    // The surface is told the count it really got: a 2D surface asked for 8 now reads 4, and a
    // cube asked for 4 reads 1.
    metal->samples = int(descriptor.sampleCount);
    metal->texture = m_Device->newTexture(descriptor);
    if (metal->texture == nullptr)
        return true;
    // The count alone is not enough, because for a cube samples may still be above 1 while the
    // texture made has one sample and needs no resolve image.
    if (samples > 1 && descriptor.textureType == MTLTextureType2DMultisample)
    {
        // Copied from the main descriptor so that size and pixel format agree, which a Metal
        // resolve requires.
        MTLTextureDescriptor resolve = descriptor;
        resolve.textureType = MTLTextureType2D;
        resolve.sampleCount = 1;
        metal->second = m_Device->newTexture(resolve);
    }
    // What samples the surface is its single-sample image.
    SetMetalTextureRecord(metal->textureID, metal->second != nullptr ? metal->second : metal->texture);
    return true;
}

// For a depth surface, second holds the stencil texture, not a resolve image as it does for color.
// Depth and stencil are two separate textures here.
bool GfxDeviceMetal::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    RenderSurfaceMetal* metal = GfxDeviceMetalTexturesDetail::AsMetal(surface);
    if (metal == nullptr)
        return false;
    metal->second.reset();
    // Depth format 0 means no depth buffer, which counts as success without a texture.
    if ((metal->flags & kSurfaceCreateNeverUsed) != 0 || depthFormat == 0)
        return true;
    MTLTextureDescriptor descriptor;
    // Any nonzero depthFormat gets 32-bit float depth; the value matters again only for the
    // stencil below.
    descriptor.pixelFormat = MTLPixelFormatDepth32Float;
    descriptor.width = uint32_t(std::max(metal->width, 1));
    descriptor.height = uint32_t(std::max(metal->height, 1));
    const int samples = metal->samples < 5 ? std::max(metal->samples, 1) : 4;
    if (samples >= 2)
    {
        descriptor.textureType = MTLTextureType2DMultisample;
        descriptor.sampleCount = uint32_t(samples);
    }
    metal->texture = m_Device->newTexture(descriptor);
    // The depth texture itself is registered for sampling, also when it is multisampled. The
    // stencil texture gets no record.
    SetMetalTextureRecord(metal->textureID, metal->texture);
    // A shadow map's depth is sampled by comparison with the receiver's depth.
    if ((metal->flags & GfxDeviceMetalTexturesDetail::kSurfaceCreateShadowMap) != 0 && metal->textureID != 0)
        m_Textures.Get(metal->textureID).sampler.flags |= kMetalSamplerCompareDepth;
    // Depth format 2 adds stencil. Its descriptor is a copy of the depth one because attachments
    // of one pass must agree in sample count.
    if (depthFormat == 2)
    {
        MTLTextureDescriptor stencil = descriptor;
        stencil.pixelFormat = MTLPixelFormatStencil8;
        metal->second = m_Device->newTexture(stencil);
    }
    return true;
}

// Releases the record's share of the texture and then the surface's own. The surface object is not
// freed here.
void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = GfxDeviceMetalTexturesDetail::AsMetal(surface);
    if (metal == nullptr)
        return;
    if (metal->textureID != 0)
        DeleteTexture(metal->textureID);
    metal->texture.reset();
    metal->second.reset();
}

// --- Viewport and scissor ----------------------------------------------------------------------

RectInt GfxDeviceMetal::FlipForTarget(const RectInt& rect) const
{
    const RenderSurfaceBase* color = m_Targets.color[0];
    if (color == nullptr || color->backBuffer == 0)
        return rect;
    // Display surfaces have their origin at the top: the rectangle is flipped within the height.
    RectInt flipped = rect;
    flipped.y = std::max(0, color->height - rect.y - rect.height);
    return flipped;
}

// Sends both rectangles together from the m_Applied members. Outside an open pass it does nothing,
// and the members keep the values for a later call.
void GfxDeviceMetal::ApplyViewportAndScissor()
{
    MTLRenderCommandEncoder* encoder = MetalContext::Get().GetEncoder().get();
    if (encoder == nullptr || m_PassState != kMetalPassOpen)
        return;
    encoder->setViewport(MTLViewport{double(m_AppliedViewport.x), double(m_AppliedViewport.y),
                                     double(m_AppliedViewport.width), double(m_AppliedViewport.height), 0.0, 1.0});
    // The fields are unsigned, so negatives are raised to 0 first; a plain cast would turn -5 into
    // 4294967291.
    encoder->setScissorRect(
        MTLScissorRect{uint32_t(std::max(m_AppliedScissor.x, 0)), uint32_t(std::max(m_AppliedScissor.y, 0)),
                       uint32_t(std::max(m_AppliedScissor.width, 0)), uint32_t(std::max(m_AppliedScissor.height, 0))});
}

// Two versions are kept: m_Viewport as the caller gave it, which GetViewport returns, and
// m_AppliedViewport flipped for the target, which goes to the encoder.
void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    m_AppliedViewport = FlipForTarget(rect);
    ApplyViewportAndScissor();
}

void GfxDeviceMetal::GetViewport(RectInt& outRect)
{
    outRect = m_Viewport;
}

// Works as SetViewport does, with m_Scissor for the caller and m_AppliedScissor for the encoder.
void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_AppliedScissor = FlipForTarget(rect);
    ApplyViewportAndScissor();
}

// Metal has no switch to turn the scissor off, so a rectangle covering the whole color target
// takes its place. It needs no flip, since a full-height rectangle at y = 0 flips onto itself.
void GfxDeviceMetal::DisableScissor()
{
    const RenderSurfaceBase* color = m_Targets.color[0];
    m_AppliedScissor = RectInt{0, 0, color != nullptr ? color->width : 0, color != nullptr ? color->height : 0};
    ApplyViewportAndScissor();
}

// Gives the last rectangle passed to SetScissorRect, unflipped. DisableScissor does not change it,
// so this does not tell whether the scissor is in force.
void GfxDeviceMetal::GetScissorRect(RectInt& outRect)
{
    outRect = m_Scissor;
}
