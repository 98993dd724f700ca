#pragma once
// Image filters: script components on a camera's game object whose script has "OnRenderImage".
// After the camera has drawn, each filter in turn gets the image drawn so far as its source render
// texture and writes its result into the destination (null: the camera's own target or the
// screen). The rendering installs the host that finds the camera of a game object and keeps its
// filters; without a host nobody joins.
//   if (IImageFilterHost* host = GetImageFilterHost())
//       host->AddImageFilter(ImageFilter{this, &CallOnRenderImage, false, false});
//
// Main thread only.

class Behaviour;
class Object;

// Source and destination are render textures (a null destination: the screen); they come as
// objects so that layers below the textures can call scripts with them.
typedef void (*ImageFilterCallback)(Behaviour& behaviour, Object* source, Object* destination);

struct ImageFilter
{
    Behaviour* behaviour;
    ImageFilterCallback callback;
    // The filter turns a high-range image into an ordinary one.
    bool transformsToLDR;
    // The filter runs after the opaque geometry instead of at the end.
    bool opaque;
};

class IImageFilterHost
{
public:
    // Adds the filter to the camera on its behaviour's game object, after the filters of components
    // that come before it there; false when the game object has no camera.
    virtual bool AddImageFilter(const ImageFilter& filter) = 0;
    // Removes every filter of the same behaviour and callback from that camera.
    virtual void RemoveImageFilter(const ImageFilter& filter) = 0;

protected:
    ~IImageFilterHost() = default;
};

// Null while none is installed.
IImageFilterHost* GetImageFilterHost();
void SetImageFilterHost(IImageFilterHost* host);
