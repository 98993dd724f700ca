/*
 * Carries one pending screenshot request from the caller that files it to a PNG file on disk. The
 * capture copies the request, picks the device and rectangle, reads the pixels in one or many
 * passes, and gives the image to a writer thread that encodes and frees it. The request fields are
 * guarded by one mutex and the writer thread object by another. The result of the last capture is
 * an atomic, since both the capturing thread and the writer set it.
 */
#include "Runtime/Graphics/ScreenshotCapture.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace ScreenshotCaptureDetail
{
// Passes beyond this many per axis would need an image no device can read back in one frame.
const int kMaxSuperSize = 16;

// Owned by the writer once its thread runs, together with the image; until then the capture owns
// both.
struct WriterJob
{
    std::string path;
    RasterImage* image;
};

std::atomic<const ScreenshotServices*> s_Services{nullptr};
std::mutex s_RequestMutex;
bool s_Requested = false;
std::string s_RequestPath;
int s_RequestSuperSize = 0;

// Callers hold s_WriterMutex while they use the returned thread, so waiting for it and starting it
// again cannot interleave between two threads.
Thread& Writer()
{
    static Thread s_Writer;
    return s_Writer;
}

// The writer is started where the capture runs (the device's thread when it has one) and waited
// for on the main thread: one at a time.
std::mutex s_WriterMutex;
std::atomic<bool> s_LastStored{true};

// Runs on the writer thread and deletes the job and its image whether or not the file was stored.
void* WriteScreenshot(void* data)
{
    WriterJob* job = static_cast<WriterJob*>(data);
    const RasterImage& captured = *job->image;
    RasterImage rgb(captured.GetWidth(), captured.GetHeight(), kTexFormatRGB24);
    // The read-back has four channels; the copy to RGB24 drops alpha, so the PNG has none.
    RasterView::Blit(rgb, captured, 0);
    const bool stored = SaveImageToPNGFile(rgb, job->path);
    s_LastStored.store(stored);
    if (!stored)
        ErrorString("Failed to store screen shot");
    ORVEX_DELETE(job->image, kMemTexture);
    ORVEX_DELETE(job, kMemTexture);
    return nullptr;
}

// The installed service decides first; without one, or when it returns false, the whole current
// target is used. The rectangle can still have no area, which the caller checks.
bool CaptureRect(GfxDevice& device, RectInt& rect)
{
    const ScreenshotServices* services = s_Services.load();
    if (services != nullptr && services->getScreenRect != nullptr && services->getScreenRect(rect))
        return true;
    rect = RectInt{0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight()};
    return true;
}

// Null when the frame could not be read.
RasterImage* CaptureOnePass(GfxDevice& device, const RectInt& rect)
{
    RasterImage* image = ORVEX_NEW(RasterImage, kMemTexture)(rect.width, rect.height, kTexFormatRGBA32);
    // The empty test comes first, so the device is not asked to write into an image without
    // pixels.
    if (image->IsEmpty() || !device.CaptureScreenshot(rect.x, rect.y, rect.width, rect.height, image->GetPixels()))
    {
        ORVEX_DELETE(image, kMemTexture);
        return nullptr;
    }
    return image;
}

// Pixel (x, y) of pass (h, v) lands at (x * factor + h, y * factor + v).
RasterImage* CaptureSupersized(GfxDevice& device, const RectInt& rect, int factor)
{
    const ScreenshotServices* services = s_Services.load();
    // A 4 x 3 rectangle with factor 3 gives a 12 x 9 image, while the tile each pass is read into
    // stays 4 x 3.
    RasterImage* result =
        ORVEX_NEW(RasterImage, kMemTexture)(rect.width * factor, rect.height * factor, kTexFormatRGBA32);
    RasterImage tile(rect.width, rect.height, kTexFormatRGBA32);
    if (result->IsEmpty() || tile.IsEmpty())
    {
        ORVEX_DELETE(result, kMemTexture);
        return nullptr;
    }
    // Taken before any pass is rendered, because rendering may change the sRGB write state; it is
    // put back below even when a read-back failed.
    const bool sRGBWrite = device.GetSRGBWrite();
    if (services != nullptr && services->beginSupersizedPasses != nullptr)
        services->beginSupersizedPasses(factor);
    bool captured = true;
    // A failed read-back ends both loops, but the code after them still runs, so begin and end
    // stay paired.
    for (int v = 0; v < factor && captured; ++v)
    {
        for (int h = 0; h < factor && captured; ++h)
        {
            if (services != nullptr && services->renderSupersizedPass != nullptr)
                services->renderSupersizedPass(factor, h, v);
            captured = device.CaptureScreenshot(rect.x, rect.y, rect.width, rect.height, tile.GetPixels());
            for (int y = 0; y < rect.height && captured; ++y)
            {
                const UInt8* source = tile.GetRow(y);
                UInt8* destination = result->GetRow(y * factor + v);
                // Each pass fills every factor-th pixel of every factor-th row. With factor 3,
                // pixel (1, 2) of pass (2, 0) goes to row 2 * 3 + 0 = 6 and column 1 * 3 + 2 = 5,
                // which is byte 20 of that row.
                for (int x = 0; x < rect.width; ++x)
                    std::memcpy(destination + size_t(x * factor + h) * 4, source + size_t(x) * 4, 4);
            }
        }
    }
    if (services != nullptr && services->endSupersizedPasses != nullptr)
        services->endSupersizedPasses();
    device.SetSRGBWrite(sRGBWrite);
    if (!captured)
    {
        ORVEX_DELETE(result, kMemTexture);
        return nullptr;
    }
    return result;
}

void ClearRequest()
{
    std::lock_guard<std::mutex> lock(s_RequestMutex);
    s_Requested = false;
    s_RequestPath.clear();
    s_RequestSuperSize = 0;
}

// The writer's last job is stored before the runtime goes.
RuntimeInitializeAndCleanup s_WriterCleanup(
    nullptr, [](void*) { WaitForScreenshotWriter(); }, 0);
} // namespace ScreenshotCaptureDetail

void SetScreenshotServices(const ScreenshotServices* services)
{
    ScreenshotCaptureDetail::s_Services.store(services);
}

void RequestScreenshot(const std::string& path, int superSize)
{
    using namespace ScreenshotCaptureDetail;
    std::lock_guard<std::mutex> lock(s_RequestMutex);
    s_Requested = true;
    s_RequestPath = path;
    s_RequestSuperSize = superSize;
}

bool IsScreenshotRequested()
{
    using namespace ScreenshotCaptureDetail;
    std::lock_guard<std::mutex> lock(s_RequestMutex);
    return s_Requested;
}

void CaptureScreenshotIfRequested()
{
    using namespace ScreenshotCaptureDetail;
    std::string path;
    int factor = 0;
    {
        // The request is copied out under the lock and the lock dropped, so that rendering and
        // reading back do not block threads that ask about or file requests.
        std::lock_guard<std::mutex> lock(s_RequestMutex);
        if (!s_Requested)
            return;
        path = s_RequestPath;
        factor = s_RequestSuperSize;
    }

    RasterImage* image = nullptr;
    // Behind the threaded client the frame is captured where it is presented, on the worker, with
    // the device the worker owns; the cameras cannot be rendered again from there.
    GfxDevice* device = GetGfxDeviceOfThisThread();
    // The two devices differ when this thread has a device other than the published one.
    const bool onWorker = device != GetGfxDevice();
    RectInt rect = {};
    if (device != nullptr && CaptureRect(*device, rect) && rect.width > 0 && rect.height > 0)
    {
        // A factor of 16 is still accepted; 17 matches no branch. In that case, as with a
        // supersized request on the worker, the image stays null and the general failure below is
        // logged too.
        if (factor < 2)
            image = CaptureOnePass(*device, rect);
        else if (onWorker)
            ErrorString("Supersized screenshots need the graphics device without threading");
        else if (factor <= kMaxSuperSize)
            image = CaptureSupersized(*device, rect, factor);
    }

    if (image != nullptr)
    {
        WriterJob* job = ORVEX_NEW(WriterJob, kMemTexture)(WriterJob{path, image});
        std::lock_guard<std::mutex> lock(s_WriterMutex);
        Thread& writer = Writer();
        // The thread object is reused, so the previous job must have ended before Run. Holding the
        // mutex during this wait is no deadlock, because WriteScreenshot does not take it.
        writer.WaitForExit(true);
        writer.SetName("ScreenshotWriter");
        // When the thread does not start, WriteScreenshot never runs, so its share of the work,
        // recording the failure and freeing the image and job, is done here.
        if (!writer.Run(&WriteScreenshot, job))
        {
            s_LastStored.store(false);
            ErrorString("Failed to store screen shot");
            ORVEX_DELETE(job->image, kMemTexture);
            ORVEX_DELETE(job, kMemTexture);
        }
    }
    else
    {
        s_LastStored.store(false);
        ErrorString("Failed to capture screen shot");
    }
    ClearRequest();
}

void WaitForScreenshotWriter()
{
    std::lock_guard<std::mutex> lock(ScreenshotCaptureDetail::s_WriterMutex);
    ScreenshotCaptureDetail::Writer().WaitForExit(true);
}

bool LastScreenshotWasStored()
{
    // The writer sets this near the end of its job, so before WaitForScreenshotWriter the value
    // may still be that of an earlier capture.
    return ScreenshotCaptureDetail::s_LastStored.load();
}
