#pragma once
// What the GI kit writes its system outputs through: the engine hands it a texture per output,
// whose updater says where the output's texels go.

#include "Platform/Enlighten/GeoCore.h"

namespace Enlighten
{
class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    // The first texel the kit writes and the bytes from one row to the next.
    virtual void* GetTextureData() = 0;
    virtual int GetRowBytes() const = 0;
    // The texels live on the GPU (the kit would not write them itself), or in memory.
    virtual bool IsGpuResident() const = 0;
    virtual bool IsCpuResident() const = 0;
    // The kit finished writing the texels.
    virtual void UpdateFinished() = 0;
    virtual void BeginUpdate() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool SupportsFormat(int format) const = 0;
};

class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

class IGpuTextureAllocator
{
public:
    virtual ~IGpuTextureAllocator() = default;
    virtual IGpuTexture* CreateTexture(int width, int height, int format) = 0;
    virtual IGpuTexture* CreateVolumeTexture(int width, int height, int depth, int format) = 0;
    virtual IGpuTexture* CreateCubeMap(int size, int format) = 0;
    virtual IGpuTexture* CreateProbeTexture(int count, int format) = 0;
};
}
