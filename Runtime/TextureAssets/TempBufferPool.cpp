/*
 * Lends out render textures and takes them back, moving their instance IDs between two containers:
 * inUse while borrowed, freeList while waiting. GetTempBuffer first turns the request into
 * concrete formats and sizes, then searches freeList, and produces a new texture only when nothing
 * there fits. ReleaseTempBuffer stamps the returned ID with frameCounter, which ReleaseStale
 * advances and measures ages against. The functions at the end manage the single shared pool
 * pointer.
 */
#include "Runtime/TextureAssets/TempBufferPool.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/TextureAssets/RenderTargetServices.h"
#include "Runtime/TextureAssets/RenderTexture.h"

namespace TempBufferPoolDetail
{
TempBufferPool* s_Pool = nullptr;
// Hidden everywhere, never saved, never unloaded.
constexpr UInt32 kTempBufferHideFlags = 61;

RenderTexture* TextureOfID(SInt32 instanceID)
{
    return CastObjectTo<RenderTexture>(Object::IDToPointer(instanceID));
}

void DestroyTexture(SInt32 instanceID)
{
    if (RenderTexture* texture = TextureOfID(instanceID))
        DestroySingleObject(texture);
}

// A side of a camera-sized request.
int CameraSide(int requested, int cameraSide)
{
    // With a camera side of 1024, -2 gives 512, while 0 or a positive request gives the full 1024.
    return requested < 0 ? cameraSide / -requested : cameraSide;
}
} // namespace TempBufferPoolDetail

RenderTexture* TempBufferPool::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, UInt32 flags,
                                             int sRGBMode, int antiAliasing)
{
    using namespace TempBufferPoolDetail;
    GfxDevice* device = GetGfxDevice();
    // The default formats are replaced by real ones before the search, since free textures are
    // compared by the format they actually have.
    const int hdrFormat = device != nullptr ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = hdrFormat;
    else if (colorFormat == kRTFormatDefault)
        colorFormat = device != nullptr ? device->GetDefaultRTFormat() : kRTFormatARGB32;
    bool sRGB = sRGBMode == kTempBufferSRGBAlways ||
                (sRGBMode == kTempBufferSRGBWhenLinear && GetActiveColorSpace() == kLinearColorSpace);
    // This also applies when the caller names the HDR format directly, and it overrides
    // kTempBufferSRGBAlways.
    if (colorFormat == hdrFormat)
        sRGB = false;
    const bool cube = (flags & kTempBufferCube) != 0;

    // One side of 0 or less is enough to replace both, so 256 x 0 does not keep its 256.
    if (width <= 0 || height <= 0)
    {
        CurrentCameraInfo camera;
        IRenderTargetServices* services = GetRenderTargetServices();
        if (cube || services == nullptr || !services->GetCurrentCamera(camera))
            return nullptr;
        width = CameraSide(width, camera.pixelRect.width);
        height = CameraSide(height, camera.pixelRect.height);
    }
    if (antiAliasing < 1 || antiAliasing > 8 || !IsPowerOfTwo(antiAliasing))
        return nullptr;
    if (cube && (width != height || !IsPowerOfTwo(width)))
        return nullptr;

    const int dimension = cube ? kTexDimCube : kTexDim2D;
    const bool readableDepth = (flags & kTempBufferReadableDepth) != 0;
    const bool noCreate = (flags & kTempBufferNoCreate) != 0;
    // Returned textures are appended at the back, so scanning from the front reuses the one that
    // has waited longest. Entries whose texture is gone are passed over here and stay listed until
    // ReleaseStale or ReleaseAll drops them.
    for (auto entry = freeList.begin(); entry != freeList.end(); ++entry)
    {
        RenderTexture* texture = TextureOfID(entry->textureInstanceID);
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat ||
            texture->GetColorFormat() != colorFormat || texture->GetDimension() != dimension ||
            texture->GetSRGBReadWrite() != sRGB || texture->GetAntiAliasing() != antiAliasing ||
            texture->GetReadableDepth() != readableDepth || texture->GetWidth() != width ||
            texture->GetHeight() != height)
            continue;
        freeList.erase(entry);
        inUse.insert(texture->GetInstanceID());
        // The previous borrower may have changed the sampler, which is not part of the match, so
        // it is put back to a known state.
        GLTextureSettings& settings = texture->GetSettingsForWriting();
        settings.Reset();
        settings.m_WrapMode = kTexWrapClamp;
        settings.m_Aniso = 0;
        texture->PushSamplerSettings();
        // Set in both directions, because noCreate is not compared above and a hint left by an
        // earlier borrower would otherwise carry over.
        texture->SetMemorylessHint(noCreate);
        if (noCreate)
            RenderTexture::DiscardContents(texture, true, true);
        return texture;
    }

    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->InitializeDefaults();
    texture->SetHideFlags(kTempBufferHideFlags);
    // The number counts textures produced, not requests served; a reused texture keeps the name
    // and size it was given here.
    texture->SetName(FormatString("TempBuffer %d %ix%i", ++createdTextureCount, width, height).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    texture->SetSRGBReadWrite(sRGB);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetReadableDepth(readableDepth);
    texture->PostLoad(kPostLoadCreatedFromCode);
    if (!noCreate)
        texture->Create();
    // Recorded whether or not Create succeeded, so the caller can still hand a failed texture
    // back.
    inUse.insert(texture->GetInstanceID());
    return texture;
}

void TempBufferPool::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const SInt32 instanceID = texture->GetInstanceID();
    // The erase doubles as the ownership check: a second release finds the ID already gone, so a
    // texture cannot enter freeList twice.
    if (inUse.erase(instanceID) == 0)
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture);
        return;
    }
    freeList.push_back(FreeEntry{frameCounter, instanceID});
}

void TempBufferPool::ReleaseStale(int maxAge)
{
    ++frameCounter;
    for (auto entry = freeList.begin(); entry != freeList.end();)
    {
        // Unsigned, so that a wrapped counter gives a negative age rather than overflowing.
        const SInt32 age = SInt32(UInt32(frameCounter) - UInt32(entry->frameReturned));
        // The limit itself is still allowed: with maxAge 15, a texture returned in frame 1
        // survives frame 16 (age 15) and goes in frame 17 (age 16). A negative age means the
        // counter is behind the stamp and counts as too old, or the entry could linger almost
        // indefinitely.
        if (age > maxAge || age < 0)
        {
            TempBufferPoolDetail::DestroyTexture(entry->textureInstanceID);
            entry = freeList.erase(entry);
        }
        else
            ++entry;
    }
}

void TempBufferPool::ReleaseAll()
{
    // Taken out first: destroying a texture may reach the pool again.
    std::set<SInt32, std::less<SInt32>, LabelledAllocator<SInt32, kMemPoolAlloc>> taken;
    taken.swap(inUse);
    for (SInt32 instanceID : taken)
        TempBufferPoolDetail::DestroyTexture(instanceID);
    std::list<FreeEntry, LabelledAllocator<FreeEntry, kMemPoolAlloc>> free;
    free.swap(freeList);
    for (const FreeEntry& entry : free)
        TempBufferPoolDetail::DestroyTexture(entry.textureInstanceID);
}

TempBufferPool* GetTempBufferPool()
{
    return TempBufferPoolDetail::s_Pool;
}

void CreateTempBufferPool()
{
    // Replacing a pool frees only its record, so textures it still lists must be destroyed with
    // ReleaseAll beforehand if they are to go.
    DestroyTempBufferPool();
    TempBufferPoolDetail::s_Pool = ORVEX_NEW(TempBufferPool, kMemRenderer)();
}

void DestroyTempBufferPool()
{
    ORVEX_DELETE(TempBufferPoolDetail::s_Pool, kMemRenderer);
    TempBufferPoolDetail::s_Pool = nullptr;
}
