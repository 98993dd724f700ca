/*
 * Creates, binds, resolves and releases the colour and depth surfaces behind RenderTexture
 * objects. The setters that shape the surfaces only change a description and refuse once surfaces
 * exist; Create checks that description against the device, makes the surfaces and lets
 * FinishCreate book their memory and enter them in a global map. Binding uses the map to get from
 * a device surface back to its RenderTexture, for example to resolve an anti-aliased texture that
 * stops being the target. Release undoes this in reverse, taking the map entries out before the
 * surfaces are destroyed. The map, the list of loaded textures and the installed services are
 * statics shared by all render textures.
 */
#include "Runtime/TextureAssets/RenderTexture.h"

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTargetServices.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <functional>

ORVEX_IMPLEMENT_CLASS(RenderTexture, RenderTexture, &RenderTexture::InitializeClass, nullptr,
                      &RenderTexture::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(RenderTexture)

namespace RenderTextureDetail
{
struct SurfaceHash
{
    size_t operator()(const RenderSurfaceBase* surface) const { return std::hash<const void*>()(surface); }
};

typedef google::dense_hash_map<
    const RenderSurfaceBase*, RenderTexture*, SurfaceHash, std::equal_to<const RenderSurfaceBase*>,
    LabelledAllocator<std::pair<const RenderSurfaceBase* const, RenderTexture*>, kMemRenderer>>
    SurfaceMap;

// Leads from a created texture's colour and depth surfaces to the texture. Entries are added in
// FinishCreate and taken out in Release; the pointers are not owned.
SurfaceMap* s_SurfaceMap = nullptr;
// Textures join in PostLoad and leave in PrepareForDestroy; ReleaseAll walks the list.
List<RenderTexture> s_RenderTextures;
// Borrowed: it is stored and called here but not deleted. It may be null, so each use tests it
// first.
IRenderTargetServices* s_Services = nullptr;

// dense_hash_map needs two key values of its own to mark empty and erased slots. These two are not
// addresses a surface can have, and neither may be looked up or inserted as a real key.
const RenderSurfaceBase* const kEmptyKey = reinterpret_cast<const RenderSurfaceBase*>(intptr_t(-1));
const RenderSurfaceBase* const kDeletedKey = reinterpret_cast<const RenderSurfaceBase*>(intptr_t(-2));

// Made by the class's initialisation; made on first use too, for code that runs before it.
SurfaceMap& Surfaces()
{
    if (s_SurfaceMap == nullptr)
    {
        s_SurfaceMap = ORVEX_NEW(SurfaceMap, kMemRenderer)();
        // The empty key has to be set before the map is used in any other way, and the deleted key
        // before the first erase.
        s_SurfaceMap->set_empty_key(kEmptyKey);
        s_SurfaceMap->set_deleted_key(kDeletedKey);
    }
    return *s_SurfaceMap;
}

void MapSurface(const RenderSurfaceHandle& handle, RenderTexture* texture)
{
    if (handle.IsValid())
        Surfaces()[handle.object] = texture;
}

void UnmapSurface(const RenderSurfaceHandle& handle)
{
    // Tests the pointer instead of calling Surfaces(), so a release that comes after CleanupClass
    // doesn't make a new map that nobody would delete.
    if (handle.IsValid() && s_SurfaceMap != nullptr)
        s_SurfaceMap->erase(handle.object);
}

// Bytes per pixel, indexed by format number, so the entries must stay in the order of the format
// values. A format added without an entry here would count as 0 bytes, because C++ fills the rest
// of the array with zeros.
const int kColorBytes[kRTFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};
const int kDepthBytes[kDepthFormatCount] = {0, 2, 4};

bool HasRenderTextures(const GfxDevice* device)
{
    return device != nullptr && GetGraphicsCaps().hasRenderToTexture;
}

// Render textures draw upside down on devices whose texture coordinates start at the top.
bool RenderTexturesNeedFlip()
{
    return !GetGraphicsCaps().usesOpenGLTextureCoords;
}

bool IsPowerOfTwoSize(int width, int height)
{
    return IsPowerOfTwo(width) && IsPowerOfTwo(height);
}

int FullMipChain(int width, int height)
{
    return ComputeMipLevelCount(std::max(width, 1), std::max(height, 1), 1);
}

// Samples the device takes for the formats: the request halved until both masks have its bit.
int ChooseSampleCount(int requested, int deviceFormat, int depthFormat, bool sRGB)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Bit n of a mask stands for n samples, so 8 samples are bit 0x100. With a request of 8, a
    // colour mask for 1, 2 and 4 and a depth mask for 1 and 2, the loop goes 8, 4, 2 and returns
    // 2.
    int samples = std::clamp(requested, 1, 8);
    if (!caps.hasMSAARenderBuffers)
        return 1;
    // A format outside the table gets a mask with only the bit for one sample, which brings the
    // result down to 1 without reading past the array.
    const UInt32 colorMask =
        deviceFormat >= 0 && deviceFormat < kRenderTextureFormatCount
            ? (sRGB ? caps.renderTextureSampleMaskSRGB : caps.renderTextureSampleMask)[deviceFormat]
            : (1U << 1);
    const UInt32 depthMask =
        depthFormat >= 0 && depthFormat < kDepthFormatCount ? caps.depthBufferSampleMask[depthFormat] : (1U << 1);
    while (samples > 1 && ((colorMask & (1U << samples)) == 0 || (depthMask & (1U << samples)) == 0))
    {
        // From 2 or 3 the next half is 1, which needs no mask bit, so the search ends here.
        if (samples <= 3)
        {
            samples /= 2;
            break;
        }
        samples /= 2;
    }
    return std::max(samples, 1);
}

// Bits of the caller's flags as the device's setup takes them.
UInt32 SetupFlags(UInt32 flags)
{
    // Bit 1 moves to bit 3, bits 2 and 3 move to bits 0 and 1, and kBindForce keeps its place. So
    // 0x2 becomes 0x8 and 0xC becomes 0x3; other bits are for BindSurfaces itself and are dropped.
    return ((flags >> 1) & 1U) << 3 | ((flags >> 2) & 3U) | (flags & kBindForce);
}
} // namespace RenderTextureDetail

int GetRenderTextureFormatBytes(int colorFormat)
{
    // Unknown formats count as 0 bytes instead of reading outside the table.
    return colorFormat >= 0 && colorFormat < kRTFormatCount ? RenderTextureDetail::kColorBytes[colorFormat] : 0;
}

int GetDepthBufferFormatBytes(int depthFormat)
{
    return depthFormat >= 0 && depthFormat < kDepthFormatCount ? RenderTextureDetail::kDepthBytes[depthFormat] : 0;
}

IRenderTargetServices* GetRenderTargetServices()
{
    return RenderTextureDetail::s_Services;
}

void SetRenderTargetServices(IRenderTargetServices* services)
{
    RenderTextureDetail::s_Services = services;
}

RenderTexture::RenderTexture(MemoryLabel label)
    : Texture(label), m_Width(256), m_Height(256), m_AntiAliasing(1), m_VolumeDepth(1), m_ColorFormat(kRTFormatARGB32),
      m_DepthFormat(kDepthFormat24), m_Dimension(kTexDim2D), m_ShadowSamplingMode(kShadowSamplingNone), m_MipMap(false),
      m_GenerateMips(true), m_SRGB(false), m_MemorylessHint(false), m_ReadableDepth(false), m_SecondaryTexID(0),
      m_MemorySize(0), m_ListNode(this), m_DepthSampled(false)
{
    GfxDevice* device = GetRealGfxDevice();
    // A second texture id beside the base class's m_TexID. Create gives it to the depth surface
    // when the depth buffer can be sampled too, so colour and depth can be bound as two textures.
    m_SecondaryTexID = device != nullptr ? device->CreateTextureID() : CreateTextureIDWithoutDevice();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    // Only the second id is freed here. The surfaces, the list node and the id mapping are the
    // business of PrepareForDestroy, which has to run earlier.
    if (GfxDevice* device = GetRealGfxDevice())
        device->FreeTextureID(m_SecondaryTexID);
}

void RenderTexture::InitializeClass()
{
    RenderTextureDetail::Surfaces();
}

void RenderTexture::CleanupClass()
{
    ORVEX_DELETE(RenderTextureDetail::s_SurfaceMap, kMemRenderer);
    // UnmapSurface and FindBySurface take null for "no map", so they still work after this.
    RenderTextureDetail::s_SurfaceMap = nullptr;
}

void RenderTexture::PrepareForDestroy()
{
    // Comes first because it may have to unbind this texture and report an error naming it, which
    // needs the object still whole.
    ReleaseChecked();
    m_ListNode.RemoveFromList();
    UnregisterTextureIdMapping(m_SecondaryTexID);
    Texture::PrepareForDestroy();
}

void RenderTexture::PostLoad(int mode)
{
    (void)mode;
    // Loaded values haven't passed through the setters, so they are brought into range here.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    // A stored 3 or 5 stays as it is; ChooseSampleCount later brings it down to a count the device
    // takes.
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthLikeFormat())
        m_MipMap = false;
    // A cube has one side length and the width decides it. This comes before the wrap-mode test,
    // which must see the final height: a cube stored as 256 x 100 becomes 256 x 256 and keeps its
    // wrap mode unless its format is depth-like.
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    if (!RenderTextureDetail::IsPowerOfTwoSize(m_Width, m_Height) || IsDepthLikeFormat())
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    // PostLoad can run again on the same object, and the node may be in the list only once.
    if (!m_ListNode.IsInList())
        RenderTextureDetail::s_RenderTextures.PushBack(m_ListNode);
    UpdateTexelSizeAndMips(m_MipMap);
}

size_t RenderTexture::GetMemoryFootprint() const
{
    // Native depth textures keep their image in the depth surface, so their colour part counts as
    // nothing. For 256 x 256 with 4 bytes of colour and 4 of depth the sum is 524288; mips add a
    // third of the colour part, 87381 more, and the samples multiply the whole.
    const bool nativeDepth = IsNativeDepthTexture();
    size_t color = nativeDepth ? 0 : size_t(GetRenderTextureFormatBytes(m_ColorFormat));
    color *= size_t(std::max(m_Width, 0)) * size_t(std::max(m_Height, 0));
    if (m_Dimension == kTexDimCube)
        color *= 6;
    else if (m_Dimension == kTexDim3D)
        color *= size_t(std::max(m_VolumeDepth, 1));
    if (m_MipMap && GetGraphicsCaps().hasRenderTextureMips)
        color += color / 3;
    const size_t depth =
        size_t(std::max(m_Width, 0)) * size_t(std::max(m_Height, 0)) * size_t(GetDepthBufferFormatBytes(m_DepthFormat));
    return (color + depth) * size_t(std::max(m_AntiAliasing, 1));
}

bool RenderTexture::IsNativeDepthTexture() const
{
    // True when the format is itself a depth image that the device can sample. Create then gives
    // m_TexID to the depth surface and marks the colour surface as not used.
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (m_ColorFormat == kRTFormatDepth && caps.hasDepthTextures) ||
           (m_ColorFormat == kRTFormatShadowMap && caps.hasShadowSamplers);
}

bool RenderTexture::MipsSupportedForDimension() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderTextureMips)
        return false;
    if (m_Dimension == kTexDimCube && caps.renderTextureMipsExcludeCube)
        return false;
    if (m_Dimension == kTexDim3D && caps.renderTextureMipsExclude3D)
        return false;
    return true;
}

void RenderTexture::UpdateTexelSizeAndMips(bool useMips)
{
    // A zero side leaves one mip and the old texel size, which avoids dividing by zero. Otherwise
    // 256 x 128 gives 1/256, 1/128 and, with mips, 9 levels. The Y size comes out positive, so a
    // sign put there by FixTexelSizeSign is lost.
    m_MipCount = 1;
    if (m_Width != 0 && m_Height != 0)
    {
        SetTexelSize(1.0F / float(m_Width), 1.0F / float(m_Height));
        m_MipCount = useMips ? RenderTextureDetail::FullMipChain(m_Width, m_Height) : 1;
    }
}

bool RenderTexture::RefuseWhenCreated(const char* property) const
{
    // The surfaces were made from the old values, so a change now would make the description
    // disagree with them. Callers must leave the field alone when this returns true; Release makes
    // the setters usable again.
    if (!IsCreated())
        return false;
    ErrorStringObject(std::string("Setting ") + property + " of already created render texture is not supported!",
                      this);
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("width"))
        return;
    m_Width = width;
    UpdateTexelSizeAndMips(m_MipMap);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("height"))
        return;
    m_Height = height;
    UpdateTexelSizeAndMips(m_MipMap);
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", this);
        return;
    }
    if (RefuseWhenCreated("anti-aliasing"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format < 0 || format >= kDepthFormatCount)
    {
        ErrorStringObject("Invalid DepthBufferFormat!", this);
        return;
    }
    if (RefuseWhenCreated("depth format"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    // The default is turned into a real format at once, so the field holds what the device
    // preferred at the time of the call.
    if (format == kRTFormatDefault)
    {
        GfxDevice* device = GetGfxDevice();
        format = device != nullptr ? device->GetDefaultRTFormat() : kRTFormatARGB32;
    }
    if (format < 0 || format >= kRTFormatCount)
    {
        ErrorStringObject("Invalid RenderTextureFormat!", this);
        return;
    }
    if (RefuseWhenCreated("color format"))
        return;
    m_ColorFormat = format;
    if (IsDepthLikeFormat())
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    if (RefuseWhenCreated("dimension"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipmap)
{
    if (RefuseWhenCreated("mipmap mode"))
        return;
    // Judged by the dimension set at this moment. Create tests the support again, so a dimension
    // changed later doesn't lead to mips the device can't make.
    m_MipMap = mipmap && MipsSupportedForDimension();
    UpdateTexelSizeAndMips(m_MipMap);
}

void RenderTexture::SetGenerateMips(bool generate)
{
    // Manual mips and a depth buffer exclude each other, so the request is turned back into
    // automatic generation with a warning. The test sees only the mip and depth settings made so
    // far.
    if (!generate && m_MipMap && m_DepthFormat != kDepthFormatNone)
    {
        WarningStringObject("Mipmapped RenderTextures with manual mip generation can't have depth buffer", this);
        generate = true;
    }
    if (RefuseWhenCreated("mipmap generation"))
        return;
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (RefuseWhenCreated("sRGB mode"))
        return;
    GfxDevice* device = GetGfxDevice();
    const int hdrFormat = device != nullptr ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    // Quietly stays false in gamma space and for the device's default HDR format. The colour
    // format is read now, so it should be set before this is called.
    m_SRGB = sRGB && GetActiveColorSpace() == kLinearColorSpace && m_ColorFormat != hdrFormat;
}

void RenderTexture::SetShadowSamplingMode(int mode)
{
    // Has no created check, unlike the setters above: this is sampler state, which can change on
    // live surfaces and is pushed at once. Formats other than the shadow map ignore the call.
    if (m_ColorFormat != kRTFormatShadowMap || m_ShadowSamplingMode == mode)
        return;
    m_ShadowSamplingMode = mode;
    PushSamplerSettings();
}

void RenderTexture::PushSamplerSettings()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GfxDevice* device = GetGfxDevice();
    const int renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
    {
        const int f = m_ColorFormat;
        const bool halfFormat = f == 1 || f == 2 || f == 3 || f == 13 || f == 15;
        const bool floatFormat = f == 11 || f == 12 || f == 14;
        // On the GL renderers a format that can't be filtered linearly falls back to nearest. The
        // stored setting itself is overwritten, so the earlier filter mode doesn't come back by
        // itself.
        if ((halfFormat && !caps.gles.hasHalfFloatLinearFilter) || (floatFormat && !caps.gles.hasFloatLinearFilter) ||
            (f == kRTFormatDepth && !caps.hasDepthTextures))
            m_TextureSettings.m_FilterMode = kTexFilterNearest;
    }
    if (IsDepthLikeFormat() || m_DepthSampled)
        m_TextureSettings.m_Aniso = 0;
    // The texture's own colour space counts only while the project is linear; in gamma the device
    // is given 0.
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
    m_TextureSettings.ApplyToDevice(m_TexID, m_Dimension, HasMipLevels(), colorSpace, ShadowSamplingMode());
    // The sampled depth buffer has its own texture id and so needs the same settings applied a
    // second time.
    if (m_DepthSampled)
        m_TextureSettings.ApplyToDevice(m_SecondaryTexID, m_Dimension, HasMipLevels(), colorSpace,
                                        ShadowSamplingMode());
}

// Besides checking, this may shrink the size and change the depth format, so Create must call it
// before it reads either of them.
bool RenderTexture::CheckCreatable(GfxDevice& device)
{
    using namespace RenderTextureDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (m_Width <= 0 || m_Height <= 0)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", this);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!IsPowerOfTwoSize(m_Width, m_Height) || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          this);
        return false;
    }
    if (!device.IsRenderTextureSizeSupported(m_Width, m_Height))
    {
        // Only power-of-two sizes are shrunk, since halving keeps them powers of two; other sizes
        // that are too large fail. On a device that takes sides up to 1024, 4096 x 1024 goes to
        // 2048 x 512 and then 1024 x 256.
        if (!IsPowerOfTwoSize(m_Width, m_Height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", this);
            return false;
        }
        // The loop below doesn't go under 4 on a side, so a device limited to 3 or less could not
        // be satisfied by it.
        if (caps.maxRenderBufferSize <= 3)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", this);
            return false;
        }
        // Halving stops at 4 on each side; a device that still refuses keeps the smallest size.
        while (!device.IsRenderTextureSizeSupported(m_Width, m_Height) && (m_Width > 4 || m_Height > 4))
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range tests come first because the format then serves as an index into the caps table.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatCount || !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", this);
        return false;
    }
    if (!IsPowerOfTwoSize(m_Width, m_Height) && caps.npotSupportCopy == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!caps.hasRenderToCubemap || IsDepthLikeFormat()))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", this);
        return false;
    }
    if (m_Dimension == kTexDim3D && (!caps.has3DTextures || !caps.hasRenderTo3D))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", this);
        return false;
    }
    if (IsNativeDepthTexture() && m_DepthFormat == kDepthFormatNone)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                            "Changing to a 16 bit depth buffer.",
                            this);
        // The image lives in the depth surface here, so without depth bits there would be nothing
        // to render into. The change stays in the description.
        m_DepthFormat = kDepthFormat16;
    }
    return true;
}

void RenderTexture::FinishCreate(GfxDevice& device, bool mipsUsable)
{
    using namespace RenderTextureDetail;
    // The booked size is kept so that Release can subtract the same number, whatever has become of
    // the description by then.
    m_MemorySize = int(GetMemoryFootprint());
    device.AddRenderTextureBytes(m_MemorySize);
    RegisterTextureIdMapping(m_TexID, this);
    if (m_DepthSampled)
        RegisterTextureIdMapping(m_SecondaryTexID, this);
    if (m_MemorylessHint)
    {
        device.RenderSurfaceUsageHint(m_ColorHandle.object, 2, -4);
        device.RenderSurfaceUsageHint(m_DepthHandle.object, 2, -4);
    }
    device.SetRenderSurfaceName(m_ColorHandle.object, GetName());
    device.SetRenderSurfaceName(m_DepthHandle.object, GetName());
    // The resolved surface isn't entered, so FindBySurface finds a texture by its colour or depth
    // surface but not by that one.
    MapSurface(m_ColorHandle, this);
    MapSurface(m_DepthHandle, this);
    SetColorSpaceNoApply(m_SRGB ? 1 : 0);
    // Takes what Create could really provide and not the wish in m_MipMap: a texture that asked
    // for mips but is multisampled reports one level.
    UpdateTexelSizeAndMips(mipsUsable);
    // Stays last, so that the sampler is set up with the final colour space and mip count.
    PushSamplerSettings();
}

bool RenderTexture::Create()
{
    using namespace RenderTextureDetail;
    GfxDevice* device = GetGfxDevice();
    if (!HasRenderTextures(device))
        return false;
    // Creating twice is harmless: an existing texture keeps its surfaces and contents.
    if (IsCreated())
        return true;
    // Clears handles that may be left over even though the texture doesn't count as created, so
    // that the assignments below can't leak a surface.
    Release();
    const GraphicsCaps& caps = GetGraphicsCaps();

    if (!CheckCreatable(*device))
        return false;
    const bool nativeDepth = IsNativeDepthTexture();

    int deviceFormat = m_ColorFormat;
    if (deviceFormat == kRTFormatDefaultHDR)
        deviceFormat = device->GetDefaultHDRRTFormat();
    else if (deviceFormat == kRTFormatDefault)
        deviceFormat = device->GetDefaultRTFormat();

    // Uses the resolved device format, since a "default" format has no sample mask of its own.
    // Dimensions other than 2D are then put back to one sample.
    int samples = ChooseSampleCount(m_AntiAliasing, deviceFormat, m_DepthFormat, m_SRGB);
    if (m_Dimension != kTexDim2D)
        samples = 1;
    const bool multisampled = samples > 1;
    const bool mipsUsable =
        m_MipMap && MipsSupportedForDimension() && IsPowerOfTwoSize(m_Width, m_Height) && !multisampled;
    // Without multisampled render-to-texture, the device draws into a multisampled surface that
    // can't be sampled, and a second surface with one sample receives the resolved image.
    const bool explicitResolve = multisampled && !caps.hasMultisampledRenderToTexture;

    // At most one surface gets m_TexID, the one shaders should read: the depth surface for native
    // depth, the resolved surface when there is one, otherwise the colour surface. With 4 samples
    // and an explicit resolve, colour and depth get 0 and the resolved surface gets m_TexID.
    TextureID colorTexture = 0;
    TextureID resolvedTexture = 0;
    TextureID depthTexture = 0;
    m_DepthSampled = false;
    if (nativeDepth)
    {
        depthTexture = multisampled ? 0 : m_TexID;
    }
    else
    {
        if (explicitResolve)
            resolvedTexture = m_TexID;
        else
            colorTexture = m_TexID;
        // The depth buffer becomes a second texture only for a 2D target with one sample and a
        // depth format, and only if the device allows it. m_DepthSampled records this for
        // FinishCreate and PushSamplerSettings.
        if (m_Dimension == kTexDim2D && !multisampled && m_DepthFormat != kDepthFormatNone &&
            caps.canSampleDepthBuffers)
        {
            depthTexture = m_SecondaryTexID;
            m_DepthSampled = true;
        }
    }

    UInt32 colorFlags = 0;
    if (m_GenerateMips)
        colorFlags |= kSurfaceCreateAutoGenMips;
    if (mipsUsable)
        colorFlags |= kSurfaceCreateMipmap;
    if (m_SRGB)
        colorFlags |= kSurfaceCreateSRGB;
    if (nativeDepth || (!multisampled && colorTexture == 0))
        colorFlags |= kSurfaceCreateNeverUsed;
    UInt32 depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
    {
        depthFlags |= 8;
        m_ShadowSamplingMode = kShadowSamplingCompareDepths;
    }
    if (m_ReadableDepth)
        depthFlags |= 0x20;
    // A texture without depth still gets a depth surface, only marked as not used, because the
    // check after creation wants both handles valid.
    if (depthTexture == 0 && m_DepthFormat == kDepthFormatNone)
        depthFlags |= kSurfaceCreateNeverUsed;

    m_ColorHandle = device->CreateRenderColorSurface(colorTexture, m_Width, m_Height, samples, m_VolumeDepth,
                                                     m_Dimension, deviceFormat, colorFlags);
    if (explicitResolve)
        m_ResolvedColorHandle =
            device->CreateRenderColorSurface(resolvedTexture, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension,
                                             deviceFormat, colorFlags | kSurfaceCreateResolveTarget);
    m_DepthHandle = device->CreateRenderDepthSurface(depthTexture, m_Width, m_Height, samples, m_Dimension,
                                                     m_DepthFormat, depthFlags);
    if (!m_ColorHandle.IsValid() || !m_DepthHandle.IsValid())
    {
        ErrorStringObject("RenderTexture.Create failed", this);
        // One of the surfaces may have been made, and Release destroys whichever exist. Nothing
        // has been booked or mapped yet, so there is no count to undo.
        Release();
        return false;
    }

    FinishCreate(*device, mipsUsable);
    return true;
}

void RenderTexture::Release()
{
    using namespace RenderTextureDetail;
    GfxDevice* device = GetGfxDevice();
    if (IsCreated())
    {
        UnmapSurface(m_ColorHandle);
        UnmapSurface(m_DepthHandle);
        if (device != nullptr)
            device->AddRenderTextureBytes(-SInt64(m_MemorySize));
        // Set to zero so that a later Release can't subtract the same bytes again.
        m_MemorySize = 0;
    }
    // Runs outside the created check so that a half-made texture is cleaned up too. The services
    // are told before the surface is destroyed, while the pointer they compare against still names
    // a living one.
    for (RenderSurfaceHandle* handle : {&m_ColorHandle, &m_ResolvedColorHandle, &m_DepthHandle})
    {
        if (!handle->IsValid())
            continue;
        if (s_Services != nullptr)
            s_Services->OnRenderTextureReleased(handle->object, this);
        if (device != nullptr)
            device->DestroyRenderSurface(*handle);
        // Cleared even without a device, which makes a second Release do nothing.
        handle->object = nullptr;
    }
}

void RenderTexture::ReleaseChecked()
{
    if (IsCreated() && GetCurrentTarget(0) == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", this);
        // Puts the back buffer in place first, so the device isn't left drawing into surfaces that
        // the next step destroys.
        BindTarget(nullptr, 0, -1, 0);
    }
    Release();
}

void RenderTexture::ReleaseAll()
{
    // Unbinding first spares the active texture the error that ReleaseChecked would otherwise
    // report.
    BindTarget(nullptr, 0, -1, 0);
    // Releasing never unlinks, so the walk is safe.
    for (RenderTexture& texture : RenderTextureDetail::s_RenderTextures)
        texture.ReleaseChecked();
}

void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Null stands for the back buffer, as it does in BindTarget.
    if (texture == nullptr)
    {
        RenderSurfaceHandle backColor = device->GetBackBufferColorSurface();
        RenderSurfaceHandle backDepth = device->GetBackBufferDepthSurface();
        if (color)
            device->DiscardContents(backColor);
        if (depth)
            device->DiscardContents(backDepth);
        return;
    }
    if (!texture->IsCreated())
        return;
    for (RenderSurfaceHandle* handle :
         {&texture->m_ColorHandle, &texture->m_ResolvedColorHandle, &texture->m_DepthHandle})
    {
        // The resolved surface goes with the colour choice, as it holds the same image.
        const bool wanted = handle == &texture->m_DepthHandle ? depth : color;
        if (wanted && handle->IsValid())
            device->DiscardContents(*handle);
    }
}

// Makes the texture on demand. Null comes back for a null argument, for a device without render
// textures and for a failed Create, and BindTarget takes all three as the back buffer.
RenderTexture* RenderTexture::CreatedOrNull(RenderTexture* texture)
{
    if (texture == nullptr || !RenderTextureDetail::HasRenderTextures(GetGfxDevice()))
        return nullptr;
    if (!texture->IsCreated())
        texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

bool RenderTexture::BindTarget(RenderTexture* texture, int mipLevel, int face, UInt32 flags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    RenderTexture* usable = CreatedOrNull(texture);
    if (usable != nullptr)
    {
        RenderSurfaceBase* color = usable->m_ColorHandle.object;
        // A texture without mips is bound at level 0 whatever level was asked for.
        return BindSurfaces(1, &color, usable->m_DepthHandle.object, usable, usable->HasMipLevels() ? mipLevel : 0,
                            face, flags);
    }
    RenderSurfaceBase* color = device->GetBackBufferColorSurface().object;
    return BindSurfaces(1, &color, device->GetBackBufferDepthSurface().object, nullptr, 0, face, flags);
}

bool RenderTexture::BindSurfaces(int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                 RenderTexture* texture, int mipLevel, int face, UInt32 flags)
{
    using namespace RenderTextureDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    if (!HasRenderTextures(device))
        colorCount = 1;
    colorCount = std::clamp(colorCount, 1, int(kMaxSupportedRenderTargets));

    RenderTargetSetup setup = {};
    setup.colorCount = colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors != nullptr ? colors[i] : nullptr;
        // Empty slots, or no array at all, fall back to the back buffer's colour surface; a null
        // depth is treated likewise below.
        if (surface == nullptr)
            surface = device->GetBackBufferColorSurface().object;
        setup.color[i] = surface;
        if (surface != nullptr)
        {
            // Load and store actions serve for one bind: they move into the setup and go back to 0
            // on the surface, so the next bind starts from the defaults.
            setup.colorLoadAction[i] = surface->loadAction;
            setup.colorStoreAction[i] = surface->storeAction;
            surface->loadAction = 0;
            surface->storeAction = 0;
        }
        // Comes after the copy so that the caller's flag wins over the surface's own load action.
        if ((flags & kBindDontLoadColor) != 0)
            setup.colorLoadAction[i] = 2;
    }
    if (depth == nullptr)
        depth = device->GetBackBufferDepthSurface().object;
    setup.depth = depth;
    if (depth != nullptr)
    {
        setup.depthLoadAction = depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        depth->loadAction = 0;
        depth->storeAction = 0;
    }
    if ((flags & kBindDontLoadDepth) != 0)
        setup.depthLoadAction = 2;

    const RenderSurfaceBase* first = setup.color[0];
    const bool backBuffer = first == nullptr || first->backBuffer != 0;
    // A 256 x 256 surface has 9 levels, so a request for level 12 becomes 8. The first colour
    // surface decides the size and whether this counts as a back-buffer bind.
    setup.mipLevel = backBuffer ? 0 : std::clamp(mipLevel, 0, FullMipChain(first->width, first->height) - 1);
    setup.cubemapFace = face;
    setup.flags = SetupFlags(flags);

    // Callers that pass bare surfaces give no texture, so the owner is looked up; the surface's
    // own dimension covers one that isn't in the map.
    const RenderTexture* owner = texture != nullptr ? texture : FindBySurface(first);
    if ((owner != nullptr && owner->m_Dimension == kTexDim3D) || (first != nullptr && first->dim == kTexDim3D))
    {
        LogOnce("3D RenderTexture cannot be set as active render target", kError,
                owner != nullptr ? owner->GetInstanceID() : 0);
        return false;
    }

    // Anti-aliased textures that stop being (or, forced, stay) targets are resolved first.
    const int activeCount = device->GetActiveRenderTargetCount();
    // Has to run before SetRenderTargets, while the old targets are still the active ones.
    for (int i = 0; i < activeCount; ++i)
    {
        RenderSurfaceBase* active = device->GetActiveRenderColorSurface(i).object;
        if (active == nullptr)
            continue;
        bool stays = false;
        for (int j = 0; j < colorCount; ++j)
            stays = stays || setup.color[j] == active;
        // A surface that stays bound is usually not resolved yet, as drawing into it goes on;
        // kBindDontLoadDepth forces the resolve all the same.
        if (stays && (flags & kBindDontLoadDepth) == 0)
            continue;
        RenderTexture* activeTexture = FindBySurface(active);
        // Only textures with a separate resolved surface need this. The back buffer isn't in the
        // map, gives null and is passed over.
        if (activeTexture != nullptr && activeTexture->m_AntiAliasing > 1 &&
            activeTexture->m_ResolvedColorHandle.IsValid())
            device->ResolveColorSurface(activeTexture->m_ColorHandle, activeTexture->m_ResolvedColorHandle);
    }

    device->SetRenderTargets(setup);

    if ((flags & kBindKeepViewport) == 0)
    {
        RectInt viewport = {0, 0, 0, 0};
        if (backBuffer)
        {
            // For the back buffer the choice goes from the current camera's rectangle, if it asks
            // for that, to the screen size and last to the surface's size.
            CurrentCameraInfo camera;
            int width = 0, height = 0;
            if (s_Services != nullptr && s_Services->GetCurrentCamera(camera) && camera.viewportRectOnBack)
                viewport = camera.pixelRect;
            else if (s_Services != nullptr && s_Services->GetScreenSize(width, height))
                viewport = RectInt{0, 0, width, height};
            else if (first != nullptr)
                viewport = RectInt{0, 0, first->width, first->height};
        }
        else
        {
            // The viewport follows the bound mip, with at least one pixel a side: 256 x 64 at
            // level 7 gives 2 x 1, as 64 >> 7 would be 0. The first surface can't be null here,
            // because null counts as the back buffer.
            viewport = RectInt{0, 0, std::max(first->width >> setup.mipLevel, 1),
                               std::max(first->height >> setup.mipLevel, 1)};
        }
        device->SetViewport(viewport);
    }

    // The back buffer itself is never flipped here: its surface carries no flip of its own.
    device->SetInvertProjectionMatrix(RenderTexturesNeedFlip() && !backBuffer);
    return true;
}

RenderTexture* RenderTexture::FindBySurface(const RenderSurfaceBase* surface)
{
    using namespace RenderTextureDetail;
    if (surface == nullptr || s_SurfaceMap == nullptr)
        return nullptr;
    // Uses find and not the index operator, which would insert a null entry for each unknown
    // surface.
    SurfaceMap::const_iterator found = s_SurfaceMap->find(surface);
    return found != s_SurfaceMap->end() ? found->second : nullptr;
}

RenderTexture* RenderTexture::GetCurrentTarget(int index)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceHandle color = device->GetActiveRenderColorSurface(index);
    // When the colour slot holds the back buffer or an unknown surface, the depth surface is
    // tried, so a texture bound only for its depth is found too. The index applies to the colour
    // slot alone.
    if (color.IsValid() && color.object->backBuffer == 0)
    {
        if (RenderTexture* texture = FindBySurface(color.object))
            return texture;
    }
    RenderSurfaceHandle depth = device->GetActiveRenderDepthSurface();
    if (depth.IsValid() && depth.object->backBuffer == 0)
        return FindBySurface(depth.object);
    return nullptr;
}

void RenderTexture::GrabScreenRegion(int x, int y, int width, int height)
{
    GfxDevice* device = GetGfxDevice();
    // Makes the surfaces if need be; without them there is nowhere to put the grabbed pixels.
    if (device == nullptr || !Create())
        return;
    // Takes the resolved surface when there is one, since that is the one shaders read.
    const RenderSurfaceHandle source = m_ResolvedColorHandle.IsValid() ? m_ResolvedColorHandle : m_ColorHandle;
    if (!source.IsValid())
        return;
    if (x < 0)
    {
        // Cuts off the part left of the screen: x = -10 with width 100 becomes x = 0 with width
        // 90. The height is treated the same way, and both are then limited to the texture's size.
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    device->GrabIntoRenderTexture(source, m_DepthHandle, x, y, width, height);
    device->CountGrab();
}

// Keeps the flip in the sign of the Y texel size, on devices that need one: positive when flipped
// is 1, negative otherwise. The result tells whether the sign was already negative before a call
// that wants it so: from 0.01 the first such call stores -0.01 and returns false, the next returns
// true.
bool RenderTexture::FixTexelSizeSign(int flipped)
{
    if (!RenderTextureDetail::RenderTexturesNeedFlip())
        return false;
    const float y = m_TexelSizeY;
    if (flipped == 1)
    {
        SetTexelSize(m_TexelSizeX, y < 0.0F ? -y : y);
        return false;
    }
    SetTexelSize(m_TexelSizeX, y > 0.0F ? -y : y);
    return y < 0.0F;
}

void SetGlobalTextureProperty(int nameID, Texture* texture, ShaderPassContext& context)
{
    if (texture == nullptr)
    {
        // A null texture still sets the property, with scale 1 and offset 0, so the texture set
        // earlier under this name doesn't stay in use.
        context.properties.SetTextureWithScaleOffset(nameID, nullptr, Vector2f(1.0F, 1.0F), Vector2f(0.0F, 0.0F));
        return;
    }
    // The fields are filled with what the texture reports at this moment, including the sign that
    // FixTexelSizeSign left in the Y texel size, so that fix has to come before this call.
    ShaderTextureDescription description = {};
    description.textureID = texture->GetTextureID();
    description.gpuTextureID = texture->GPUTextureID();
    description.dimension = texture->SerializedDimension();
    description.glWidth = texture->GetGLWidth();
    description.glHeight = texture->GetGLHeight();
    description.dataWidth = texture->GetDataWidth();
    description.dataHeight = texture->GetDataHeight();
    description.texelSizeX = texture->GetTexelSizeX();
    description.texelSizeY = texture->GetTexelSizeY();
    description.lightmapFormat = texture->GetLightmapFormat();
    description.colorSpace = texture->GetStoredColorSpace();
    context.properties.SetTextureWithScaleOffset(nameID, &description, Vector2f(1.0F, 1.0F), Vector2f(0.0F, 0.0F));
}
