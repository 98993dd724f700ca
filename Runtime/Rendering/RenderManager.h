#pragma once
// The render manager: the registry of enabled cameras and the driver of each frame's camera
// rendering. Cameras file themselves while enabled: those with a target texture in the off-screen
// list, the others in the on-screen list, each list in ascending depth (equal depths in the order
// they were filed). Requests made while a pass renders are queued and applied after it. Beside
// the cameras it keeps the objects drawn at a fixed render queue without a renderer (Renderable)
// and the receivers of "OnRenderObject".
//
//   GetRenderManager().RenderOffscreenCameras();
//   GetRenderManager().RenderCameras(0);
//
// It exists exactly while the GraphicsSettings class is registered (its class callbacks create and
// destroy it). Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Behaviour/RenderObjectReceivers.h"

#include <map>

class Camera;
class RenderTexture;
struct CullResults;
struct RenderSurfaceBase;
struct ShaderPassContext;

// An object drawn by the forward loop when its walk over the render queues reaches the queue the
// object was added at (the halos at 3000).
class Renderable
{
public:
    virtual ~Renderable() = default;
    // Appends a render node standing for this renderable, carrying `value`.
    virtual void AddRenderNode(void* renderNodeQueue, int value) = 0;
    virtual void Render(CullResults& results, ShaderPassContext& context) = 0;
};

class RenderManager final : public IRenderObjectReceivers
{
public:
    typedef dynamic_array<SInt32> CameraList; // instance IDs
    typedef std::multimap<int, Renderable*> Renderables;

    RenderManager();
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    // Files the camera by its target and depth; while rendering, queues the request instead.
    void AddCamera(Camera& camera);
    // Unfiles it (queued while rendering); a current camera hands over to the first on-screen one.
    void RemoveCamera(Camera& camera);
    // The queued removals, then the queued additions.
    void ApplyDelayedCameraChanges();

    // Culls and renders every off-screen camera in list order, whatever its display, then runs the
    // hook that renders the realtime reflection probes.
    void RenderOffscreenCameras();
    // What the lighting installs to update its realtime reflection probes once a frame (null: none).
    typedef void (*OffscreenUpdateHook)();
    static void SetReflectionProbeUpdateHook(OffscreenUpdateHook hook);
    // Culls and renders the on-screen cameras of the display in list order.
    void RenderCameras(int display);

    // Destroys every camera's and the scene's intermediate renderers (frame end).
    void ClearAllIntermediateRenderers();
    // The frame step of a frame that renders nothing: the scene's dirty bounds are refreshed and
    // every camera's immediate draws (off-screen cameras first) are dropped, so they do not pile up.
    void UpdateWithoutRendering();

    void OnScreenSizeChanged();
    void OnRenderTextureReleased(RenderSurfaceBase* surface, RenderTexture* texture);

    // Inserts after the renderables already at the queue.
    void AddRenderable(int renderQueue, Renderable* renderable);
    // Erases every entry of the renderable.
    void RemoveRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    // Script components whose script has "OnRenderObject" join while they are enabled (the manager
    // is their list while it exists).
    void AddOnRenderObject(RenderObjectReceiver& receiver) override;
    void RemoveOnRenderObject(RenderObjectReceiver& receiver);
    // Sends "OnRenderObject" to every receiver; receivers may join or leave during the walk.
    void InvokeOnRenderObject();

    // The camera being culled or rendered (0: none); it stays set after a pass.
    SInt32 GetCurrentCameraID() const { return m_CurrentCamera; }
    Camera* GetCurrentCamera() const;
    void SetCurrentCameraID(SInt32 instanceID) { m_CurrentCamera = instanceID; }
    bool IsInsideRender() const { return m_InsideRender; }

    const CameraList& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }

private:
    void RenderOneCamera(Camera& camera);

    SInt32 m_CurrentCamera;
    CameraList m_OnscreenCameras;
    CameraList m_OffscreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRender;
    Renderables m_Renderables;
    List<RenderObjectReceiver> m_OnRenderObjectReceivers;
};

// The manager; it must exist.
RenderManager& GetRenderManager();
// Null while the GraphicsSettings class is not registered.
RenderManager* GetRenderManagerPtr();

// The GraphicsSettings class's init and clean-up callbacks.
void InitializeRenderManager();
void CleanupRenderManager();
