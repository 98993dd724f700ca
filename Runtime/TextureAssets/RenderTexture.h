#pragma once
// RenderTexture (class 84): a texture the device renders into. It holds a description (size,
// anti-aliasing, colour and depth formats, dimension, mipmaps, sRGB) until Create validates it
// against the device's capabilities (adjusting some values, refusing others with a message) and
// asks the device for colour and depth render surfaces. While created the description is frozen:
// every setter refuses, naming its property. Binding render textures (or the back buffer) as the
// current target, the map from render surfaces back to their texture and the list of every render
// texture live here too.
//
//   RenderTexture* target = ...;              // made from code, PostLoad(kPostLoadCreatedFromCode)
//   target->SetWidth(256);
//   if (target->Create())
//       RenderTexture::BindTarget(target);    // null binds the back buffer
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/TextureAssets/Texture.h"

struct ShaderPassContext;

// Colour formats of render textures (0 to 21).
enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatDefault = 7,    // the device's default format
    kRTFormatDefaultHDR = 9, // the device's default high-dynamic-range format
    kRTFormatCount = 22,
};

enum DepthBufferFormat
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2, // four bytes a pixel
    kDepthFormatCount = 3,
};

// Bytes of one pixel of the colour format (0 outside 0..21), of the depth format (0 outside 0..2).
int GetRenderTextureFormatBytes(int colorFormat);
int GetDepthBufferFormatBytes(int depthFormat);

// Flags of RenderTexture::BindTarget and BindSurfaces.
enum RenderTargetBindFlags
{
    kBindKeepViewport = 1 << 0,  // the viewport is left alone
    kBindFlagBit1 = 1 << 1,      // passed to the device as setup bit 3
    kBindDontLoadColor = 1 << 2, // the colour's old contents are not needed (load action 2)
    kBindDontLoadDepth = 1 << 3, // the depth's old contents are not needed (load action 2)
    kBindForce = 1 << 4,         // the device switches even to an equal setup
};

class RenderTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit RenderTexture(MemoryLabel label);
    ~RenderTexture() override;

    // Object.
    void PrepareForDestroy() override;
    // Makes the description consistent (sizes at least 1, anti-aliasing 1..8, no mips for depth
    // formats, square cubes, clamped non-power-of-two and depth textures), joins the list of
    // render textures and recomputes texel size and mips. Creates nothing.
    void PostLoad(int mode) override;
    size_t GetMemoryFootprint() const override;

    // Texture.
    int SerializedDimension() const override { return m_Dimension; }
    int ShadowSamplingMode() const override { return m_ShadowSamplingMode; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void PushSamplerSettings() override;
    void DropGPUCopy(bool) override {}
    void ReuploadToGPU() override {}
    bool CopyPixelsToImage(const RasterView&, int, bool, int) const override { return false; }

    // --- Description -----------------------------------------------------------------------------
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetDimension() const { return m_Dimension; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetMemorylessHint() const { return m_MemorylessHint; }
    bool GetReadableDepth() const { return m_ReadableDepth; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }

    // Each refuses on a created texture (logging "Setting <property> of already created render
    // texture is not supported!") and changes nothing.
    void SetWidth(int width);
    void SetHeight(int height);
    // 1, 2, 4 or 8 ("Invalid antiAliasing value (must be 1, 2, 4 or 8)" first).
    void SetAntiAliasing(int samples);
    // 0..2 ("Invalid DepthBufferFormat!" first).
    void SetDepthFormat(int format);
    // 7 stands for the device's default; 22 or more logs "Invalid RenderTextureFormat!".
    void SetColorFormat(int format);
    void SetDimension(int dimension);
    // Only as far as the device has mipmapped render textures of the dimension.
    void SetMipMap(bool mipmap);
    void SetGenerateMips(bool generate);
    // True only under the linear colour space and not for the default high-dynamic-range format.
    void SetSRGBReadWrite(bool sRGB);
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    // The device is told the surfaces need not be kept.
    void SetMemorylessHint(bool memoryless) { m_MemorylessHint = memoryless; }
    // The depth surface can be resolved into a texture.
    void SetReadableDepth(bool readable) { m_ReadableDepth = readable; }
    // Shadow maps only: applies the sampler when the mode changes.
    void SetShadowSamplingMode(int mode);

    // --- Surfaces --------------------------------------------------------------------------------
    bool IsCreated() const { return m_ColorHandle.IsValid() || m_DepthHandle.IsValid(); }
    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolvedColorSurfaceHandle() const { return m_ResolvedColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    bool IsDepthSampled() const { return m_DepthSampled; }

    // Validates the description and creates the surfaces; false (with the reason logged) when
    // refused. True at once when created already.
    bool Create();
    // Destroys the surfaces; the description may change again.
    void Release();
    // Release, but first the back buffer is bound when this texture is the current target
    // ("Releasing render texture that is set to be RenderTexture.active!").
    void ReleaseChecked();
    // Binds the back buffer, then ReleaseChecked on every render texture (device reloads).
    static void ReleaseAll();
    // The contents need not be preserved (null: the back buffer's). Only created textures.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    // Null without render-texture support; else the texture, created when needed, when it has a
    // surface.
    static RenderTexture* CreatedOrNull(RenderTexture* texture);
    // Binds the texture (null or unusable: the back buffer) at the mip level and cube face.
    static bool BindTarget(RenderTexture* texture, int mipLevel = 0, int face = -1, UInt32 flags = 0);
    // Binds the surfaces (missing ones replaced by the back buffer's); the texture, when given,
    // owns them. False, logging once, for a volume texture.
    static bool BindSurfaces(int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                             RenderTexture* texture, int mipLevel, int face, UInt32 flags);
    // The render texture owning the device's active colour surface of the index (else its active
    // depth surface); null for the back buffer or unknown surfaces.
    static RenderTexture* GetCurrentTarget(int index = 0);
    // The render texture a surface belongs to, or null.
    static RenderTexture* FindBySurface(const RenderSurfaceBase* surface);
    // Copies the region of the current target into the texture (creating it when needed).
    void GrabScreenRegion(int x, int y, int width, int height);
    // Makes the vertical texel size's sign fit the flip; true only when it was negative already
    // and flipped is 0. Nothing (false) where render textures need no flip.
    bool FixTexelSizeSign(int flipped);

    // The class's init and cleanup: the render-surface map.
    static void InitializeClass();
    static void CleanupClass();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The steps of Create: the size (halved to what the device takes), format and dimension checked,
    // each refusal logged; and, once the surfaces exist, their registration, names and sampler.
    bool CheckCreatable(GfxDevice& device);
    void FinishCreate(GfxDevice& device, bool mipsUsable);
    bool IsDepthLikeFormat() const { return m_ColorFormat == kRTFormatDepth || m_ColorFormat == kRTFormatShadowMap; }
    // Refuses (logging) a change while created.
    bool RefuseWhenCreated(const char* property) const;
    void UpdateTexelSizeAndMips(bool useMips);
    bool MipsSupportedForDimension() const;
    bool IsNativeDepthTexture() const;

    int m_Width;
    int m_Height;
    int m_AntiAliasing;
    int m_VolumeDepth;
    int m_ColorFormat;
    int m_DepthFormat;
    int m_Dimension;
    int m_ShadowSamplingMode;
    bool m_MipMap;
    bool m_GenerateMips;
    bool m_SRGB;
    bool m_MemorylessHint;
    bool m_ReadableDepth;
    TextureID m_SecondaryTexID;
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_ResolvedColorHandle;
    RenderSurfaceHandle m_DepthHandle;
    int m_MemorySize;
    ListNode<RenderTexture> m_ListNode;
    bool m_DepthSampled;
};

template<typename TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

// Binds the texture to the property of the context's global sheet with scale (1, 1) and offset
// (0, 0); null unbinds.
void SetGlobalTextureProperty(int nameID, Texture* texture, ShaderPassContext& context);
