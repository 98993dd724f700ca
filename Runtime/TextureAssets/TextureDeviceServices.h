#pragma once
// What the texture classes install into the layers below them while the Texture class is
// initialised: the asynchronous upload manager's texture work (uploads that keep to the global mip
// limit, the conversion job of streamed pixels), the device's reloads (every texture uploaded again,
// every render texture released with the back buffer bound first), and, when
// no other graphics layer is installed, the loading code's view of upload fences.

struct AsyncUploadRequest;

void InstallTextureDeviceServices();
void UninstallTextureDeviceServices();

// The conversion job of a streamed upload (Texture2DUpload.cpp).
void ConvertAsyncUploadRequest(AsyncUploadRequest& request);
