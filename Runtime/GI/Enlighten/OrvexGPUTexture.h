#pragma once
// The textures the GI kit writes its system outputs through. The outputs live in the CPU pixels of
// the atlas textures (GIOutputTextures.h): an updater only tells the kit where to write, and the
// engine uploads the changed atlas textures itself each frame.
//
//   OrvexGPUTextureUpdater* updater = OrvexGPUTextureUpdater::Create(format, rowBytes, pixels, w, h,
//                                                                    GetActiveColorSpace(), 5, output);
//   OrvexGPUTexture* texture = OrvexGPUTexture::Create(updater);   // owns the updater
//   texture->Release();                                              // releases both

#include "Platform/Enlighten/EnlightenGpuTextures.h"

class OrvexGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    // Null when the allocation fails.
    static OrvexGPUTextureUpdater* Create(int format, int rowBytes, void* pixels, int width, int height, int colorSpace,
                                          int kind, int outputIndex);

    void Release() override;
    void* GetTextureData() override { return m_Pixels; }
    int GetRowBytes() const override { return m_RowBytes; }
    bool IsGpuResident() const override { return false; }
    bool IsCpuResident() const override { return true; }
    // The owner marks the atlas texture changed itself.
    void UpdateFinished() override {}
    void BeginUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool SupportsFormat(int format) const override { return format == m_Format; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorSpace() const { return m_ColorSpace; }
    int GetKind() const { return m_Kind; }
    int GetOutputIndex() const { return m_OutputIndex; }

private:
    OrvexGPUTextureUpdater() = default;
    ~OrvexGPUTextureUpdater() override = default;

    int m_Format = 0;
    int m_RowBytes = 0;
    int m_Width = 0;
    int m_Height = 0;
    void* m_Pixels = nullptr;
    int m_ColorSpace = 0;
    int m_Kind = 5;
    int m_OutputIndex = 0;
};

class OrvexGPUTexture : public Enlighten::IGpuTexture
{
public:
    // Null for a null updater (nothing allocated) or when the allocation fails.
    static OrvexGPUTexture* Create(OrvexGPUTextureUpdater* updater);

    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    explicit OrvexGPUTexture(OrvexGPUTextureUpdater* updater) : m_Updater(updater) {}
    ~OrvexGPUTexture() override = default;

    OrvexGPUTextureUpdater* m_Updater;
};

// Hands the kit no textures of its own; a cube-map request creates a GI cube map the engine keeps
// no reference to.
class OrvexGPUTextureAllocator : public Enlighten::IGpuTextureAllocator
{
public:
    Enlighten::IGpuTexture* CreateTexture(int, int, int) override { return nullptr; }
    Enlighten::IGpuTexture* CreateVolumeTexture(int, int, int, int) override { return nullptr; }
    // Logs "Error allocating texture for dynamic cubemap." when the cube map cannot be made.
    Enlighten::IGpuTexture* CreateCubeMap(int size, int format) override;
    Enlighten::IGpuTexture* CreateProbeTexture(int, int) override { return nullptr; }
};
