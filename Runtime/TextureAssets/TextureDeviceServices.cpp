/*
 * Connects three lower layers to texture code through tables of function pointers and one layer
 * object. Installing fills the upload manager's and the reload code's tables and, if no graphics
 * layer is set, creates one that tracks upload fences by number. Uninstalling overwrites both
 * tables with default ones and removes the layer object made here. The fence numbers and their
 * table are guarded by one mutex.
 */
#include "Runtime/TextureAssets/TextureDeviceServices.h"

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Loading/IGraphicsDeviceLayer.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <map>
#include <mutex>

namespace TextureDeviceServicesDetail
{
bool UploadTexture2DWithMipLimit(GfxDevice& device, TextureID texture, const UInt8* data, size_t dataSize, int width,
                                 int height, int format, int mipCount, int uploadFlags, int usage, int colorSpace)
{
    // The limit is read at each upload, so a changed limit takes effect from the next one. Mind
    // the argument order: mipCount precedes format here, the reverse of this function's own
    // parameters.
    UploadTexture2DData(device, texture, data, dataSize, width, height, mipCount, format, UInt32(uploadFlags), usage,
                        colorSpace, Texture::GetGlobalMipLimit());
    return true;
}

void ReuploadAllTextures()
{
    Texture::ReloadAllTextures(1, 1, false);
}

// The back buffer bound as render textures bind it: with the current camera's viewport.
void BindBackBufferTarget()
{
    RenderTexture::BindTarget(nullptr, 0, -1, 0);
}

// Loaded textures whose streamed upload is queued are integrated once it is done. The loading
// code keeps a 64-bit number per texture; this table turns it back into the manager's fence.
class TextureUploadFences final : public IGraphicsDeviceLayer
{
public:
    void AsyncUploadTimeSliceUpdate() override { ::AsyncUploadTimeSliceUpdate(); }

    // Zero means there is nothing to wait for: the object is no Texture2D or its fence has no
    // request. Otherwise each call adds a new entry, so asking twice about one texture gives two
    // numbers that complete separately.
    UInt64 GetTextureUploadFence(Object& object) override
    {
        Texture2D* texture = CastObjectTo<Texture2D>(&object);
        if (texture == nullptr || texture->GetAsyncUploadFence().request == nullptr)
            return 0;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Incremented before use, so the first number is 1 and 0 stays free to mean no fence.
        const UInt64 number = ++m_LastNumber;
        m_Fences.emplace(number, texture->GetAsyncUploadFence());
        return number;
    }

    // An unknown number counts as complete. That covers 0 and numbers whose entry an earlier call
    // erased, so asking again after true gives true again.
    bool IsUploadFenceComplete(UInt64 number) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Fences.find(number);
        if (found == m_Fences.end())
            return true;
        if (!AsyncUploadManager::IsRequestDone(found->second.request, found->second.generation))
            return false;
        m_Fences.erase(found);
        return true;
    }

private:
    std::mutex m_Mutex;
    UInt64 m_LastNumber = 0;
    std::map<UInt64, AsyncUploadFence> m_Fences;
};

TextureUploadFences* s_Fences = nullptr;
} // namespace TextureDeviceServicesDetail

void InstallTextureDeviceServices()
{
    using namespace TextureDeviceServicesDetail;
    AsyncUploadTextureServices services{};
    services.uploadTexture2D = &UploadTexture2DWithMipLimit;
    services.convertRequestData = &ConvertAsyncUploadRequest;
    services.bytesPerPixelIfUncompressed = &GetBytesPerPixelIfUncompressed;
    GetAsyncUploadManager().SetTextureServices(services);
    GfxDeviceReloadHooks hooks{};
    hooks.reuploadAllTextures = &ReuploadAllTextures;
    hooks.releaseAllRenderTextures = &RenderTexture::ReleaseAll;
    hooks.bindBackBuffer = &BindBackBufferTarget;
    SetGfxDeviceReloadHooks(hooks);
    // A layer set by other code is left in place, and the second test keeps a repeated install
    // from allocating another object.
    if (GetIGraphicsDeviceLayer() == nullptr && s_Fences == nullptr)
    {
        s_Fences = ORVEX_NEW(TextureUploadFences, kMemTexture)();
        SetIGraphicsDeviceLayer(s_Fences);
    }
}

void UninstallTextureDeviceServices()
{
    using namespace TextureDeviceServicesDetail;
    GetAsyncUploadManager().SetTextureServices(AsyncUploadTextureServices{});
    SetGfxDeviceReloadHooks(GfxDeviceReloadHooks{});
    if (s_Fences != nullptr)
    {
        // Another layer may have been set since, and that one must stay. Clearing comes before the
        // delete so that the global pointer never refers to a destroyed object.
        if (GetIGraphicsDeviceLayer() == s_Fences)
            SetIGraphicsDeviceLayer(nullptr);
        ORVEX_DELETE(s_Fences, kMemTexture);
        s_Fences = nullptr;
    }
}
