#pragma once
// How one camera is drawn. The render loops install it; while none is installed the render manager
// still walks its cameras in order (making each current in turn and culling it) but nothing is
// drawn.

class Camera;
struct CullResults;
struct ShaderPassContext;

class ICameraRenderSteps
{
public:
    virtual ~ICameraRenderSteps() = default;
    // After the camera culled into valid results: adds what the loops need of their own.
    virtual void Cull(Camera& camera, CullResults& results) = 0;
    // Draws what culling found into the camera's target.
    virtual void Render(Camera& camera, CullResults& results, ShaderPassContext& context, int renderFlags) = 0;
};

// Null while none is installed.
ICameraRenderSteps* GetCameraRenderSteps();
void SetCameraRenderSteps(ICameraRenderSteps* steps);
