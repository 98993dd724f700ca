// The Metal device's textures, render surfaces, viewport, scissor and texture binding.
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace GfxDeviceMetalTexturesDetail
{
// The engine's uncompressed texture formats the device takes: the pixel format (linear, sRGB)
// and the bytes per pixel of the data as uploaded. Formats 3 and 5 are converted to RGBA32.
struct UploadFormat
{
    MTLPixelFormat linear;
    MTLPixelFormat srgb;
    int sourceBytes;
};

bool FindUploadFormat(int format, UploadFormat& out)
{
    switch (format)
    {
        case 1: out = {MTLPixelFormatA8Unorm, MTLPixelFormatA8Unorm, 1}; return true;
        case 3: out = {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, 3}; return true;
        case 4: out = {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, 4}; return true;
        case 5: out = {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, 4}; return true;
        case 14: out = {MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB, 4}; return true;
        case 15: out = {MTLPixelFormatR16Float, MTLPixelFormatR16Float, 2}; return true;
        case 16: out = {MTLPixelFormatRG16Float, MTLPixelFormatRG16Float, 4}; return true;
        case 17: out = {MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float, 8}; return true;
        case 18: out = {MTLPixelFormatR32Float, MTLPixelFormatR32Float, 4}; return true;
        case 19: out = {MTLPixelFormatRG32Float, MTLPixelFormatRG32Float, 8}; return true;
        case 20: out = {MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float, 16}; return true;
        default: return false;
    }
}

// One level's pixels in the upload format (RGB24 gains an opaque alpha, ARGB32 moves alpha last).
const UInt8* ConvertLevel(int format, const UInt8* source, size_t pixels, std::vector<UInt8>& buffer)
{
    if (format != 3 && format != 5)
        return source;
    buffer.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i)
    {
        UInt8* to = buffer.data() + 4 * i;
        if (format == 3)
        {
            std::memcpy(to, source + 3 * i, 3);
            to[3] = 255;
        }
        else
        {
            const UInt8* from = source + 4 * i;
            to[0] = from[1];
            to[1] = from[2];
            to[2] = from[3];
            to[3] = from[0];
        }
    }
    return buffer.data();
}

int Extent(int size, int level)
{
    return level >= 32 ? 1 : std::max(1, size >> level);
}

RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}
} // namespace GfxDeviceMetalTexturesDetail

const GfxDeviceMetal::TextureRecord* GfxDeviceMetal::FindTexture(TextureID texture) const
{
    auto found = m_Textures.find(texture);
    return found != m_Textures.end() ? &found->second : nullptr;
}

void GfxDeviceMetal::SetMetalTextureRecord(TextureID id, std::shared_ptr<MTLTexture> texture)
{
    if (id == 0)
        return;
    m_Textures[id].texture = std::move(texture);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    m_Textures.erase(texture);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension)
{
    (void)dimension;
    // A native texture is a Metal texture of this layer the caller keeps alive.
    MTLTexture* metal = reinterpret_cast<MTLTexture*>(nativeTexture);
    SetMetalTextureRecord(texture, std::shared_ptr<MTLTexture>(metal, [](MTLTexture*) {}));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    DeleteTexture(texture);
}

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
    MetalSamplerKey& key = m_Textures[texture].sampler;
    key.filterMode = UInt8(filter);
    key.wrapMode = UInt8(wrap);
    key.anisoLevel = UInt8(std::clamp(anisoLevel, 0, 255));
    key.flags = hasMipMaps ? 1 : 0;
}

bool GfxDeviceMetal::UploadTexture2D(TextureID texture, int dimension, const UInt8* data, size_t dataSize, int width,
                                     int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                     int colorSpace)
{
    using namespace GfxDeviceMetalTexturesDetail;
    UploadFormat upload;
    if (width <= 0 || height <= 0 || !FindUploadFormat(format, upload))
        return false;
    const int levels = std::max(1, mipCount);
    // The levels the data holds are checked before anything is made from it.
    size_t needed = 0;
    for (int level = 0; level < levels; ++level)
        needed += size_t(Extent(width, level)) * size_t(Extent(height, level)) * size_t(upload.sourceBytes);
    if (data == nullptr || dataSize < needed)
        return false;
    const MTLPixelFormat pixelFormat = colorSpace == 1 ? upload.srgb : upload.linear;
    TextureRecord& record = m_Textures[texture];
    // A texture of another size, format or level count is made again (never written out of bounds).
    if (record.texture == nullptr || record.texture->width() != uint32_t(width) ||
        record.texture->height() != uint32_t(height) || record.texture->pixelFormat() != pixelFormat ||
        record.texture->mipmapLevelCount() != uint32_t(levels))
    {
        MTLTextureDescriptor descriptor;
        descriptor.pixelFormat = pixelFormat;
        descriptor.width = uint32_t(width);
        descriptor.height = uint32_t(height);
        descriptor.mipmapLevelCount = uint32_t(levels);
        record.texture = m_Device->newTexture(descriptor);
        if (record.texture == nullptr)
        {
            m_Textures.erase(texture);
            return false;
        }
    }
    const UInt8* source = data;
    std::vector<UInt8> converted;
    const uint32_t bytes = MTLPixelFormatBytesPerPixel(pixelFormat);
    for (int level = 0; level < levels && uint32_t(level) < record.texture->mipmapLevelCount(); ++level)
    {
        const int w = Extent(width, level);
        const int h = Extent(height, level);
        const UInt8* pixels = ConvertLevel(format, source, size_t(w) * size_t(h), converted);
        record.texture->replaceRegion(MTLRegion{{0, 0, 0}, {uint32_t(w), uint32_t(h), 1}}, uint32_t(level), 0, pixels,
                                      size_t(w) * bytes);
        source += size_t(w) * size_t(h) * size_t(upload.sourceBytes);
    }
    return true;
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const UInt8* data, size_t dataSize, int mipLevel, int x,
                                            int y, int width, int height, int format, int colorSpace)
{
    using namespace GfxDeviceMetalTexturesDetail;
    auto found = m_Textures.find(texture);
    UploadFormat upload;
    if (found == m_Textures.end() || found->second.texture == nullptr || data == nullptr || width <= 0 || height <= 0 ||
        x < 0 || y < 0 || mipLevel < 0 || !FindUploadFormat(format, upload))
        return;
    MTLTexture& target = *found->second.texture;
    // Data of another format than the texture's is not written: its rows would be read at the
    // texture's pixel size.
    if (target.pixelFormat() != upload.linear && target.pixelFormat() != upload.srgb)
        return;
    // The rectangle goes into the level asked for, and only when it fits inside it.
    if (uint32_t(mipLevel) >= target.mipmapLevelCount() ||
        uint32_t(x + width) > std::max(1U, target.width() >> mipLevel) ||
        uint32_t(y + height) > std::max(1U, target.height() >> mipLevel) ||
        dataSize < size_t(width) * size_t(height) * size_t(upload.sourceBytes))
        return;
    std::vector<UInt8> converted;
    const UInt8* pixels = ConvertLevel(format, data, size_t(width) * size_t(height), converted);
    target.replaceRegion(MTLRegion{{uint32_t(x), uint32_t(y), 0}, {uint32_t(width), uint32_t(height), 1}},
                         uint32_t(mipLevel), 0, pixels,
                         size_t(width) * MTLPixelFormatBytesPerPixel(target.pixelFormat()));
}

bool GfxDeviceMetal::BindMetalTexture(ShaderType stage, int textureIndex, int samplerIndex, TextureID texture)
{
    const TextureRecord* record = FindTexture(texture);
    if (record == nullptr || record->texture == nullptr)
        return false;
    MTLRenderCommandEncoder* encoder = MetalContext::Get().GetEncoder().get();
    if (encoder == nullptr || (stage != kShaderVertex && stage != kShaderFragment))
        return true;
    std::shared_ptr<MTLSamplerState> sampler = m_Caches.GetSamplerState(*m_Device, record->sampler);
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

void GfxDeviceMetal::SetTextures(ShaderType stage, int count, const GfxTextureParam* textures)
{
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
        if (param.textureUnit < 0 || param.textureUnit >= 32 ||
            m_BoundTextures[stage][param.textureUnit] == param.textureID)
            continue;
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
    metal->second.reset();
    if ((metal->flags & kSurfaceCreateNeverUsed) != 0)
        return true;
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = MetalRenderTextureFormat(format, (metal->flags & kSurfaceCreateSRGB) != 0);
    descriptor.width = uint32_t(std::max(metal->width, 1));
    descriptor.height = uint32_t(std::max(metal->height, 1));
    const int samples = metal->samples < 5 ? std::max(metal->samples, 1) : 4;
    descriptor.textureType = metal->dim == kTexDimCube ? MTLTextureTypeCube
                             : samples >= 2            ? MTLTextureType2DMultisample
                                                       : MTLTextureType2D;
    descriptor.sampleCount = descriptor.textureType == MTLTextureType2DMultisample ? uint32_t(samples) : 1;
    descriptor.mipmapLevelCount = (metal->flags & kSurfaceCreateMipmap) != 0 ? 32 : 1; // clamped to the chain
    metal->samples = int(descriptor.sampleCount);
    metal->texture = m_Device->newTexture(descriptor);
    if (metal->texture == nullptr)
        return true;
    if (samples > 1 && descriptor.textureType == MTLTextureType2DMultisample)
    {
        MTLTextureDescriptor resolve = descriptor;
        resolve.textureType = MTLTextureType2D;
        resolve.sampleCount = 1;
        metal->second = m_Device->newTexture(resolve);
    }
    // What samples the surface is its single-sample image.
    SetMetalTextureRecord(metal->textureID, metal->second != nullptr ? metal->second : metal->texture);
    return true;
}

bool GfxDeviceMetal::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    RenderSurfaceMetal* metal = GfxDeviceMetalTexturesDetail::AsMetal(surface);
    if (metal == nullptr)
        return false;
    metal->second.reset();
    if ((metal->flags & kSurfaceCreateNeverUsed) != 0 || depthFormat == 0)
        return true;
    MTLTextureDescriptor descriptor;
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
    SetMetalTextureRecord(metal->textureID, metal->texture);
    if (depthFormat == 2)
    {
        MTLTextureDescriptor stencil = descriptor;
        stencil.pixelFormat = MTLPixelFormatStencil8;
        metal->second = m_Device->newTexture(stencil);
    }
    return true;
}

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

void GfxDeviceMetal::ApplyViewportAndScissor()
{
    MTLRenderCommandEncoder* encoder = MetalContext::Get().GetEncoder().get();
    if (encoder == nullptr || m_PassState != kMetalPassOpen)
        return;
    encoder->setViewport(MTLViewport{double(m_AppliedViewport.x), double(m_AppliedViewport.y),
                                     double(m_AppliedViewport.width), double(m_AppliedViewport.height), 0.0, 1.0});
    encoder->setScissorRect(
        MTLScissorRect{uint32_t(std::max(m_AppliedScissor.x, 0)), uint32_t(std::max(m_AppliedScissor.y, 0)),
                       uint32_t(std::max(m_AppliedScissor.width, 0)), uint32_t(std::max(m_AppliedScissor.height, 0))});
}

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

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_AppliedScissor = FlipForTarget(rect);
    ApplyViewportAndScissor();
}

void GfxDeviceMetal::DisableScissor()
{
    const RenderSurfaceBase* color = m_Targets.color[0];
    m_AppliedScissor = RectInt{0, 0, color != nullptr ? color->width : 0, color != nullptr ? color->height : 0};
    ApplyViewportAndScissor();
}

void GfxDeviceMetal::GetScissorRect(RectInt& outRect)
{
    outRect = m_Scissor;
}
