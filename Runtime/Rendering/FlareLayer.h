#pragma once
// FlareLayer (class 124): the camera behaviour that makes its camera draw lens flares. While it is
// in the behaviour lists its camera has visibility values in the flare manager; camera rendering
// draws the flares after the render loop when the camera's game object has an enabled one.
//
//   if (FlareLayer* layer = FindEnabledFlareLayer(camera))
//       GetFlareManager().RenderFlares();
//
// Main thread only.

#include "Runtime/Objects/Behaviour/Behaviour.h"

class Camera;

class FlareLayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)

public:
    explicit FlareLayer(MemoryLabel label) : Behaviour(label) {}

protected:
    // The camera of the layer's game object gets (or loses) its flare visibility values.
    void AddToManager() override;
    void RemoveFromManager() override;
};

// The enabled flare layer of the camera's game object, or null.
FlareLayer* FindEnabledFlareLayer(const Camera& camera);
