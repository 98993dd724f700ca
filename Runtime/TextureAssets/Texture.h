#pragma once
// Texture: the abstract base of every texture asset (2D, cube, volume and render textures). It
// owns what they share: the sampler settings, the GPU texture ID handed out at construction, the
// usage mode and colour space, the texel size and mip count, and the operations through which
// materials, cameras and the GUI reach any texture without knowing its kind.
//
// Process-wide texture state lives here too: the map from texture ID back to the texture that
// owns it, the anisotropy limits with the quality setting that drives them, and the global mip
// limit (texture quality) with the reload that applies it to every texture.
//
//   texture.SetFilterMode(kTexFilterTrilinear);   // applied to the device at once when it changes
//   Texture::SetGlobalMipLimit(1, 1);              // every texture re-uploads without its top level
//
// Everything here runs on the main thread. Without a graphics device nothing reaches a GPU: the
// textures keep their pixels and settings, and upload once a device exists and they are asked to.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Textures/TextureFormat.h"

class GfxDevice;
class RasterView;

enum TextureFilterMode
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// Shadow-sampling modes a texture asks its sampler for.
enum TextureShadowSamplingMode
{
    kShadowSamplingCompareDepths = 0,
    kShadowSamplingRawDepth = 1,
    kShadowSamplingNone = 2,
};

// The usage mode whose non-power-of-two images are padded, not rescaled.
enum
{
    kTexUsageLightmapPadded = 6
};

// Sampler state, serialized as "GLTextureSettings" in this field order.
struct GLTextureSettings
{
    int m_FilterMode;
    int m_Aniso; // 0 switches anisotropic filtering off for the texture
    float m_MipBias;
    int m_WrapMode; // every axis

    GLTextureSettings() { Reset(); }
    void Reset();
    // Clamps the filter into 0..2 and the wrap mode into 0..1; aniso and bias stay as they are.
    void CheckConsistency();
    // 1 without filtering or with m_Aniso 0; else m_Aniso raised to the global minimum and
    // limited by the global maximum.
    int GetEffectiveAniso() const;
    // One SetTextureParams call on the device (the current one in the second form; none, nothing).
    void ApplyToDevice(GfxDevice& device, TextureID texture, int dimension, bool hasMips, int colorSpace,
                       int shadowSamplingMode) const;
    void ApplyToDevice(TextureID texture, int dimension, bool hasMips, int colorSpace, int shadowSamplingMode) const;

    static const char* GetTypeString() { return "GLTextureSettings"; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

class Texture : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture, NamedObject)

    explicit Texture(MemoryLabel label);
    ~Texture() override;

    // Object.
    // Gives the texture ID back; subclasses delete their GPU storage first.
    void PrepareForDestroy() override;
    void CheckConsistency() override { m_TextureSettings.CheckConsistency(); }
    void InitializeDefaults() override;
    bool IsLeafForUnusedAssetScan() const override { return true; }

    // The texture operations, in slot order.
    // 2 two-dimensional, 3 volume, 4 cube.
    virtual int SerializedDimension() const = 0;
    virtual int ShadowSamplingMode() const { return kShadowSamplingNone; }
    // The ID materials bind: the texture ID unless a subclass keeps a second GPU copy.
    virtual TextureID GPUTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    // Whether the device can use the texture at its own, possibly non-power-of-two, size.
    virtual bool SupportsNPOTSize() const { return false; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipLevels() const { return m_MipCount > 1; }
    virtual int MipLevelCount() const { return m_MipCount; }
    // Applies the sampler settings to the texture ID on the current device.
    virtual void PushSamplerSettings();
    // Deletes the GPU copy; force also deletes a copy that is the only one left.
    virtual void DropGPUCopy(bool force) = 0;
    // Creates the GPU copy again from what the object holds.
    virtual void ReuploadToGPU() = 0;
    // Copies the pixels (level 0, or with selectLevelBySize the level that fits the destination
    // best) of an image into the destination through a blit of the mode; false without pixels.
    virtual bool CopyPixelsToImage(const RasterView& destination, int blitMode, bool selectLevelBySize,
                                   int imageIndex) const = 0;

    TextureID GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettingsForWriting() { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    // Each stores the value and, when it differs from the stored one, applies the settings.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetLightmapFormat(int format);
    void SetColorSpace(int colorSpace);
    // Stores the colour space without applying it (before the first upload).
    void SetColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }

    // The sRGB flag of uploads and samplers: the stored colour space while the project renders
    // in linear space, else 0.
    int GetUploadColorSpace() const;

    // The anisotropy limits every texture's effective level keeps to. Bad limits are reported
    // ("gUserMinAniso < 1", "gUserMaxAniso > 16") but kept.
    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);
    // The quality setting: 0 off, 1 each texture's own level up to 16, 2 at least 9 for every
    // filtered texture with anisotropy. Applies the limits and every texture's sampler; an
    // unchanged mode does nothing unless forced.
    static void SetAnisotropicFiltering(int mode, bool force = false);
    static int GetAnisotropicFiltering();
    // The number of top mip levels every upload skips. A new value with reload 1 drops and
    // re-uploads every texture; otherwise later uploads use it.
    static void SetGlobalMipLimit(int limit, int reload);
    static int GetGlobalMipLimit();
    // Every live texture in instance-ID order: drops its GPU copy (unload 1, with the drop
    // argument) and re-creates it (upload 1). The device's reload of textures calls (1, 1, 0).
    static void ReloadAllTextures(int unload, int upload, bool dropArgument);
    // Heard with (true, true) after a reloading mip-limit change and after a reload of every
    // texture that drops and uploads: textures whose pixels are generated (procedural outputs)
    // keep their GPU copy through the plain reload and are regenerated by the listener.
    typedef void (*TextureSettingsListener)(bool drop, bool reload);
    static void SetTextureSettingsListener(TextureSettingsListener listener);

    // The class's init and cleanup: the texture-ID map, and the texture services of the device
    // layer (asynchronous upload work, reloads).
    static void InitializeClass();
    static void CleanupClass();

protected:
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    int m_LightmapFormat;
    int m_ColorSpace;
    float m_TexelSizeX;
    float m_TexelSizeY;
    int m_MipCount;
};

// The map from texture ID to the texture that owns it. Inserting an ID already present keeps the
// first entry; removing answers whether an entry went.
void RegisterTextureIdMapping(TextureID texture, Texture* owner);
bool UnregisterTextureIdMapping(TextureID texture);
Texture* FindTextureByID(TextureID texture);

// The size of the GPU copy of one side of a 2D image: rounded up to the format's block size, then
// to a power of two when the device cannot take the size as it is (with mips only under full
// non-power-of-two support; compressed formats not at all under restricted support when the
// device says so).
int ComputeGLTextureSize(int size, bool hasMips, TextureFormat format);

inline bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
int NextPowerOfTwo(int value);
