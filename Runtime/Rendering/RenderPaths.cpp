#include "Runtime/Rendering/RenderPaths.h"

#include "Runtime/Rendering/Camera.h"

namespace RenderPathsDetail
{
const int kPathCount = kCameraRenderPathDeferredShading + 1;
// Constant-initialised, so that registrations from static objects of other files find it ready.
const RenderPathSteps* s_Paths[kPathCount] = {};
const ShadowPassSteps* s_ShadowPasses = nullptr;

// Until the forward path's file registers (it always does when the library is linked whole).
void DrawNothing(RenderLoop&, ShaderPassContext&) {}
const RenderPathSteps kNoSteps = {"None", &DrawNothing, &DrawNothing};
} // namespace RenderPathsDetail

const RenderPathSteps& GetRenderPathSteps(int renderingPath)
{
    using namespace RenderPathsDetail;
    if (renderingPath >= 0 && renderingPath < kPathCount && s_Paths[renderingPath] != nullptr)
        return *s_Paths[renderingPath];
    const RenderPathSteps* forward = s_Paths[kCameraRenderPathForward];
    return forward != nullptr ? *forward : kNoSteps;
}

void RegisterRenderPathSteps(int renderingPath, const RenderPathSteps* steps)
{
    if (renderingPath >= 0 && renderingPath < RenderPathsDetail::kPathCount)
        RenderPathsDetail::s_Paths[renderingPath] = steps;
}

const ShadowPassSteps* GetShadowPassSteps()
{
    return RenderPathsDetail::s_ShadowPasses;
}

void SetShadowPassSteps(const ShadowPassSteps* steps)
{
    RenderPathsDetail::s_ShadowPasses = steps;
}
