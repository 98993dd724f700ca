#pragma once
// The seam between the render loop and its rendering paths: each path (forward, vertex-lit, the
// deferred ones) is one file beside the render loop that registers how it draws the loop's opaque
// and transparent lists; the loop runs the camera's path through the steps registered for it. A
// path without steps of its own draws as the forward path does. Shadow passes are the lighting's
// (installed from Runtime/Lighting) and run before a path draws its opaque list.
//
//   void RenderOpaque(RenderLoop& loop, ShaderPassContext& context);
//   void RenderTransparent(RenderLoop& loop, ShaderPassContext& context);
//   const RenderPathSteps kPath = {"Deferred Shading", &RenderOpaque, &RenderTransparent};
//   const RenderPathRegistration s_Registration(kCameraRenderPathDeferredShading, kPath);
//
// Main thread only.

class RenderLoop;
struct ShaderPassContext;

struct RenderPathSteps
{
    const char* name;
    // Draws the opaque list (queues up to 2500), the first to draw into the camera's target.
    void (*renderOpaque)(RenderLoop& loop, ShaderPassContext& context);
    // Draws the transparent list, after the skybox and the filters that follow the opaque objects.
    void (*renderTransparent)(RenderLoop& loop, ShaderPassContext& context);
};

// The steps of a rendering path (the camera's kCameraRenderPath values, 0 to 3); unknown paths and
// paths without steps of their own get the forward path's.
const RenderPathSteps& GetRenderPathSteps(int renderingPath);
// The steps must outlive their registration; null removes a path's own steps.
void RegisterRenderPathSteps(int renderingPath, const RenderPathSteps* steps);

// Registers a path's steps from a static object of its file.
struct RenderPathRegistration
{
    RenderPathRegistration(int renderingPath, const RenderPathSteps& steps)
    {
        RegisterRenderPathSteps(renderingPath, &steps);
    }
};

// The shadow passes of one camera's render: they draw what the lit objects' shadows need before the
// path draws its opaque list.
struct ShadowPassSteps
{
    void (*renderShadows)(RenderLoop& loop, ShaderPassContext& context);
};
// Null while none is installed: nothing casts shadows.
const ShadowPassSteps* GetShadowPassSteps();
void SetShadowPassSteps(const ShadowPassSteps* steps);
