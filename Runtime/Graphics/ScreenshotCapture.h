#pragma once
// Screenshots. A request names a PNG file and a supersize factor; when one is pending, the
// present preparation calls the capture, which reads the frame back from the graphics device into
// an image (with a factor of 2 or more it renders the frame again in factor x factor jittered
// passes and interleaves them into an image factor times larger each way). A writer thread then
// converts the image to RGB and stores it as PNG, so the frame does not wait for encoding and
// file output. At most one writer runs; a new capture waits for the previous one first.
//
//   RequestScreenshot("/tmp/frame.png", 1);
//   ...
//   if (IsScreenshotRequested())           // in the present preparation, target bound
//       CaptureScreenshotIfRequested();
//   WaitForScreenshotWriter();             // at shutdown (the runtime cleanup does it too)

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <string>

// What the capture needs from the layers above the device, installed by them. Any entry may be
// null.
struct ScreenshotServices
{
    // The rectangle to capture: the screen in whole pixels, adjusted for the device; false while
    // there is no screen. Without one the device's current target is captured whole.
    bool (*getScreenRect)(RectInt& rect);
    // Supersized captures: before the passes, remember and adjust what the passes change (camera
    // viewports and projections, texture mip biases, anisotropic limits) ...
    void (*beginSupersizedPasses)(int factor);
    // ... render the frame again with the projections jittered for pass (h, v) ...
    void (*renderSupersizedPass)(int factor, int h, int v);
    // ... and put everything back.
    void (*endSupersizedPasses)();
};

// Null removes them. The record must outlive its installation.
void SetScreenshotServices(const ScreenshotServices* services);

// Files a request; a factor below 2 captures one pass at screen size. A pending request is
// replaced.
void RequestScreenshot(const std::string& path, int superSize);
bool IsScreenshotRequested();
// Captures the pending request from the current graphics device and hands the image to the
// writer; the request is cleared in any case. A failed read-back logs "Failed to capture screen
// shot"; a file that cannot be written logs "Failed to store screen shot" from the writer.
void CaptureScreenshotIfRequested();
// Waits until the writer has stored the last capture.
void WaitForScreenshotWriter();
// After the wait: false when the last capture failed or its file could not be written whole (a
// file that failed part way holds part of the picture). True before any capture.
bool LastScreenshotWasStored();
