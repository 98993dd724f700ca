#pragma once
// What the loading code needs of the graphics device layer: its asynchronous uploads of textures
// and meshes advance in time slices on the main thread while loading is integrated. The device
// layer installs its implementation when it starts; while none is installed there are no uploads.

class IGraphicsDeviceLayer
{
public:
    // Runs one time slice of the asynchronous texture and mesh uploads.
    virtual void AsyncUploadTimeSliceUpdate() = 0;

protected:
    ~IGraphicsDeviceLayer() = default;
};

IGraphicsDeviceLayer* GetIGraphicsDeviceLayer();
void SetIGraphicsDeviceLayer(IGraphicsDeviceLayer* layer);
