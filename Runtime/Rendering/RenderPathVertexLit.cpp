// The vertex-lit rendering path: both lists drawn by the forward object loop with the objects'
// vertex-lit sub-shaders only (their lightmapped ones for lightmapped objects), so no pass has
// pixel lights.
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderPaths.h"

namespace RenderPathVertexLitDetail
{
void RenderOpaque(RenderLoop& loop, ShaderPassContext& context)
{
    ForwardListOptions options;
    options.opaque = true;
    options.clearTarget = true;
    options.vertexLitOnly = true;
    RenderForwardObjects(loop, loop.GetOpaqueObjects(), options, context);
}

void RenderTransparent(RenderLoop& loop, ShaderPassContext& context)
{
    ForwardListOptions options;
    options.opaque = false;
    options.vertexLitOnly = true;
    RenderForwardObjects(loop, loop.GetTransparentObjects(), options, context);
}

const RenderPathSteps kVertexLitPath = {"Vertex Lit", &RenderOpaque, &RenderTransparent};
const RenderPathRegistration s_Registration(kCameraRenderPathVertexLit, kVertexLitPath);
} // namespace RenderPathVertexLitDetail
