#pragma once
// What the loading code needs of the graphics device layer: its asynchronous uploads of textures
// and meshes advance in time slices on the main thread while loading is integrated, and a texture
// whose upload was queued while it loaded is integrated only once its upload fence has passed. The
// device layer installs its implementation when it starts; while none is installed there are no
// uploads.

#include "Runtime/Core/Kernel/BaseTypes.h"

class Object;

class IGraphicsDeviceLayer
{
public:
    // Runs one time slice of the asynchronous texture and mesh uploads.
    virtual void AsyncUploadTimeSliceUpdate() = 0;
    // The fence of the upload queued for a loaded texture (classes derived from Texture2D); 0 when
    // it has none. Asked on the loading thread.
    virtual UInt64 GetTextureUploadFence(Object& object) = 0;
    // True once the upload behind the fence has finished. Asked on the main thread.
    virtual bool IsUploadFenceComplete(UInt64 fence) = 0;

protected:
    ~IGraphicsDeviceLayer() = default;
};

IGraphicsDeviceLayer* GetIGraphicsDeviceLayer();
void SetIGraphicsDeviceLayer(IGraphicsDeviceLayer* layer);
