/*
 * Keeps cameras in an on-screen and an off-screen list sorted by depth, and takes each one through
 * culling, rendering and clean-up. Cameras are held by instance ID and looked up at each use, so
 * one that has been destroyed is found missing and skipped. While a list is being rendered,
 * requests to add or remove cameras are queued, and they are applied once the walk has ended. The
 * single manager is created by InitializeRenderManager, which also connects it to the texture,
 * object callback and image filter hooks; CleanupRenderManager undoes this. Renderables and render
 * object receivers are stored alongside, independently of the cameras.
 */
#include "Runtime/Rendering/RenderManager.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/FramePhases.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/HaloManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/RenderingScreen.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTargetServices.h"

#include <algorithm>

namespace RenderManagerDetail
{
// Null before initialisation and after clean-up; the callbacks in this namespace test it because
// they can be reached at those times.
RenderManager* s_Manager = nullptr;
RenderManager::OffscreenUpdateHook s_ReflectionProbeUpdate = nullptr;

// What rendering does to the current camera's render.
const int kRenderFlagsStandard = 2;

// Gives null when the ID does not lead to a camera, so each caller has to check the result.
Camera* CameraOfID(SInt32 instanceID)
{
    return CastObjectTo<Camera>(Object::IDToPointer(instanceID));
}

// Removes every occurrence, and does nothing if the ID is absent, so callers need not look first.
void Erase(RenderManager::CameraList& list, SInt32 instanceID)
{
    list.erase(std::remove(list.begin(), list.end(), instanceID), list.end());
}

// Render textures, the temporary pool and pass application ask for the camera being rendered.
class TargetServices : public IRenderTargetServices
{
public:
    bool GetCurrentCamera(CurrentCameraInfo& outCamera) override
    {
        // With no manager or no current camera the answer is false and the output is left
        // untouched.
        Camera* camera = s_Manager != nullptr ? s_Manager->GetCurrentCamera() : nullptr;
        if (camera == nullptr)
            return false;
        outCamera.pixelRect = camera->GetScreenViewportRectInt();
        // True when the camera has no target texture, which an ID of 0 stands for.
        outCamera.viewportRectOnBack = camera->GetTargetTextureInstanceID() == 0;
        outCamera.hdr = camera->GetHDR();
        return true;
    }
    bool GetScreenSize(int& outWidth, int& outHeight) override
    {
        GetRenderingScreen().GetScreenSize(outWidth, outHeight);
        return true;
    }
    void OnRenderTextureReleased(RenderSurfaceBase* surface, RenderTexture* texture) override
    {
        if (s_Manager != nullptr)
            s_Manager->OnRenderTextureReleased(surface, texture);
    }
};

// Lives as long as the process; its address is also how clean-up recognises that the hook is still
// its own.
TargetServices s_TargetServices;

// At frame end (and when the device drops its frame's draws): every camera's intermediate
// renderers and the scene's.
void ClearAllIntermediateRenderers()
{
    // The camera part needs a manager, but the scene's own renderers are dropped even without one.
    if (s_Manager != nullptr)
    {
        for (const RenderManager::CameraList* list :
             {&s_Manager->GetOnscreenCameras(), &s_Manager->GetOffscreenCameras()})
        {
            for (SInt32 id : *list)
            {
                if (Camera* camera = CameraOfID(id))
                    camera->ClearIntermediateRenderers();
            }
        }
    }
    GetRendererScene().ClearIntermediateRenderers(0);
}
} // namespace RenderManagerDetail

RenderManager::RenderManager()
    : m_CurrentCamera(0), m_OnscreenCameras(kMemRenderer), m_OffscreenCameras(kMemRenderer),
      m_CamerasToAdd(kMemRenderer), m_CamerasToRemove(kMemRenderer), m_InsideRender(false)
{
}

// The list links nodes that belong to the receivers, so they are unlinked here and not deleted.
RenderManager::~RenderManager()
{
    m_OnRenderObjectReceivers.Clear();
}

Camera* RenderManager::GetCurrentCamera() const
{
    return RenderManagerDetail::CameraOfID(m_CurrentCamera);
}

// Files a camera by target and depth. Calling it again for a filed camera moves it, which is how a
// changed depth or target takes effect.
void RenderManager::AddCamera(Camera& camera)
{
    using namespace RenderManagerDetail;
    const SInt32 id = camera.GetInstanceID();
    if (m_InsideRender)
    {
        // The latest request wins: adding cancels a queued removal, and RemoveCamera cancels a
        // queued addition, so an ID is never in both queues.
        Erase(m_CamerasToRemove, id);
        // An ID may be queued twice; applying it twice just files the camera again.
        m_CamerasToAdd.push_back(id);
        return;
    }
    // Taken out of all four lists first, so the camera cannot end up listed twice or in both the
    // on-screen and the off-screen list.
    Erase(m_CamerasToAdd, id);
    Erase(m_CamerasToRemove, id);
    Erase(m_OnscreenCameras, id);
    Erase(m_OffscreenCameras, id);

    CameraList& list = camera.GetTargetTexture() != nullptr ? m_OffscreenCameras : m_OnscreenCameras;
    const float depth = camera.GetDepth();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const Camera* filed = CameraOfID(list[i]);
        // Strictly greater, so cameras of equal depth keep the order in which they were added:
        // with depths 0, 1, 1, 3 a new 1 goes in front of the 3.
        if (filed != nullptr && filed->GetDepth() > depth)
        {
            list.insert(list.begin() + i, id);
            return;
        }
    }
    list.push_back(id);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    using namespace RenderManagerDetail;
    const SInt32 id = camera.GetInstanceID();
    Erase(m_CamerasToAdd, id);
    Erase(m_CamerasToRemove, id);
    if (m_InsideRender)
    {
        // The ID stays in its list until the walk is over, so the index loops neither skip nor
        // repeat a camera.
        m_CamerasToRemove.push_back(id);
    }
    else
    {
        Erase(m_OnscreenCameras, id);
        Erase(m_OffscreenCameras, id);
    }
    // The head of the on-screen list takes over, or 0, meaning no camera, if that list is empty.
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras[0];
}

// Must run with m_InsideRender false; otherwise AddCamera and RemoveCamera would only queue the
// requests again.
void RenderManager::ApplyDelayedCameraChanges()
{
    using namespace RenderManagerDetail;
    // The requests are copied first: filing a camera edits the request lists.
    CameraList removals(m_CamerasToRemove.begin(), m_CamerasToRemove.end(), kMemTempAlloc);
    m_CamerasToRemove.clear();
    for (SInt32 id : removals)
    {
        if (Camera* camera = CameraOfID(id))
            RemoveCamera(*camera);
        else
        {
            // The camera object is gone, so RemoveCamera cannot be called with it and the bare ID
            // is removed instead.
            Erase(m_OnscreenCameras, id);
            Erase(m_OffscreenCameras, id);
        }
    }
    CameraList additions(m_CamerasToAdd.begin(), m_CamerasToAdd.end(), kMemTempAlloc);
    m_CamerasToAdd.clear();
    for (SInt32 id : additions)
    {
        // An addition whose camera has been destroyed in the meantime is dropped.
        if (Camera* camera = CameraOfID(id))
            AddCamera(*camera);
    }
}

// A disabled camera is neither culled nor rendered, but the clean-up at the end still runs for it.
void RenderManager::RenderOneCamera(Camera& camera)
{
    CullResults results;
    if (camera.GetEnabled())
    {
        {
            // The inner braces end the culling phase before rendering starts.
            ScopedFramePhase phase(kFramePhaseCulling);
            camera.Cull(results);
        }
        // A camera may switch itself off while it is culled.
        if (camera.GetEnabled() && HasShaderPassContext() && results.isValid)
            camera.Render(results, GetShaderPassContext(), RenderManagerDetail::kRenderFlagsStandard);
    }
    // The results are local to this call, so their jobs are waited for before anything is cleaned
    // up and before the results go out of scope.
    results.SyncJobs();
    // The camera's own per-frame draws are done; renderers removed by its scripts leave now.
    camera.ClearIntermediateRenderers();
    GetRendererScene().ApplyPendingRemovals();
}

// For a frame that draws nothing: bounds are still brought up to date, and the cameras' per-frame
// renderers are dropped here because no render will do it.
void RenderManager::UpdateWithoutRendering()
{
    GetRendererScene().UpdateDirtyBounds();
    for (const CameraList* list : {&m_OffscreenCameras, &m_OnscreenCameras})
    {
        for (SInt32 id : *list)
        {
            if (Camera* camera = RenderManagerDetail::CameraOfID(id))
                camera->ClearIntermediateRenderers();
        }
    }
}

void RenderManager::ClearAllIntermediateRenderers()
{
    // The qualified name is needed; without it the member would call itself.
    RenderManagerDetail::ClearAllIntermediateRenderers();
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRender = true;
    // The lists do not change while inside render: requests are queued.
    for (size_t i = 0; i < m_OffscreenCameras.size(); ++i)
    {
        const SInt32 id = m_OffscreenCameras[i];
        Camera* camera = RenderManagerDetail::CameraOfID(id);
        // A missing camera sets the current one to 0, so a query in between does not get the
        // camera before it.
        m_CurrentCamera = camera != nullptr ? id : 0;
        if (camera != nullptr)
            RenderOneCamera(*camera);
    }
    // Called with the render flag still up, so cameras added or removed by the hook are queued
    // like the others.
    if (RenderManagerDetail::s_ReflectionProbeUpdate != nullptr)
        RenderManagerDetail::s_ReflectionProbeUpdate();
    // Has to be lowered before the queued changes are applied.
    m_InsideRender = false;
    ApplyDelayedCameraChanges();
}

void RenderManager::SetReflectionProbeUpdateHook(OffscreenUpdateHook hook)
{
    RenderManagerDetail::s_ReflectionProbeUpdate = hook;
}

void RenderManager::RenderCameras(int display)
{
    m_InsideRender = true;
    IRenderingScreen& screen = GetRenderingScreen();
    for (size_t i = 0; i < m_OnscreenCameras.size(); ++i)
    {
        const SInt32 id = m_OnscreenCameras[i];
        Camera* camera = RenderManagerDetail::CameraOfID(id);
        if (camera == nullptr)
            continue;
        // Skipped before m_CurrentCamera is set, so cameras of other displays never become current
        // during this walk.
        if (camera->GetTargetDisplay() != display || !screen.IsDisplayRenderable(display))
            continue;
        m_CurrentCamera = id;
        RenderOneCamera(*camera);
    }
    m_InsideRender = false;
    ApplyDelayedCameraChanges();
}

void RenderManager::OnScreenSizeChanged()
{
    // Only on-screen cameras are told; those with a target texture are not in this list.
    for (SInt32 id : m_OnscreenCameras)
    {
        if (Camera* camera = RenderManagerDetail::CameraOfID(id))
            camera->OnScreenSizeChanged();
    }
}

void RenderManager::OnRenderTextureReleased(RenderSurfaceBase* surface, RenderTexture* texture)
{
    // A camera may re-file itself when it drops its target: walk a copy.
    CameraList cameras(m_OffscreenCameras.begin(), m_OffscreenCameras.end(), kMemTempAlloc);
    for (SInt32 id : cameras)
    {
        if (Camera* camera = RenderManagerDetail::CameraOfID(id))
            camera->OnRenderTextureReleased(surface, texture);
    }
}

void RenderManager::AddRenderable(int renderQueue, Renderable* renderable)
{
    // A multimap inserts after the entries of an equal key.
    m_Renderables.insert(std::make_pair(renderQueue, renderable));
}

// One renderable may have been added under several queues, so the whole map is searched by value
// and each match removed; erase returns the next entry, which keeps the walk going.
void RenderManager::RemoveRenderable(Renderable* renderable)
{
    for (auto entry = m_Renderables.begin(); entry != m_Renderables.end();)
    {
        if (entry->second == renderable)
            entry = m_Renderables.erase(entry);
        else
            ++entry;
    }
}

void RenderManager::AddOnRenderObject(RenderObjectReceiver& receiver)
{
    m_OnRenderObjectReceivers.PushBack(receiver.GetRenderObjectNode());
}

void RenderManager::RemoveOnRenderObject(RenderObjectReceiver& receiver)
{
    // Unlinks the node from whichever list it is in, including the local one used while receivers
    // are being called.
    receiver.GetRenderObjectNode().RemoveFromList();
}

void RenderManager::InvokeOnRenderObject()
{
    // Every receiver moves to a local list first and back before it is called, so receivers that
    // leave or join during a call never break the walk (and joiners wait for the next one).
    List<RenderObjectReceiver> pending;
    // A node can be in one list only, so each PushBack also takes it out of the old list, and that
    // is what ends this loop.
    while (!m_OnRenderObjectReceivers.IsEmpty())
        pending.PushBack(*m_OnRenderObjectReceivers.begin().GetNode());
    while (!pending.IsEmpty())
    {
        ListNode<RenderObjectReceiver>& node = *pending.begin().GetNode();
        // Put back before the call, because the receiver may unlink itself during it; the node is
        // not used again afterwards.
        m_OnRenderObjectReceivers.PushBack(node);
        node.GetData()->OnRenderObject();
    }
}

RenderManager& GetRenderManager()
{
    // Dereferences the pointer without a check, so it is valid only between initialisation and
    // clean-up; GetRenderManagerPtr returns null outside that time.
    return *RenderManagerDetail::s_Manager;
}

RenderManager* GetRenderManagerPtr()
{
    return RenderManagerDetail::s_Manager;
}

namespace RenderManagerDetail
{
// Filters join the camera on their behaviour's game object.
class CameraImageFilterHost final : public IImageFilterHost
{
public:
    // Returns false when there is no camera beside the filter's behaviour, and then nothing has
    // been added.
    bool AddImageFilter(const ImageFilter& filter) override
    {
        Camera* camera = CameraOf(filter);
        if (camera == nullptr)
            return false;
        camera->AddImageFilter(filter);
        return true;
    }
    void RemoveImageFilter(const ImageFilter& filter) override
    {
        if (Camera* camera = CameraOf(filter))
            camera->RemoveImageFilter(filter);
    }

private:
    static Camera* CameraOf(const ImageFilter& filter)
    {
        Orvex::GameObject* gameObject = filter.behaviour != nullptr ? filter.behaviour->GetGameObjectPtr() : nullptr;
        // Asks for the exact class, so the cast to Camera fits whatever is found.
        return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentExact(ClassID(Camera))) : nullptr;
    }
};
CameraImageFilterHost s_ImageFilterHost;
} // namespace RenderManagerDetail

void InitializeRenderManager()
{
    using namespace RenderManagerDetail;
    // A second call changes nothing, so the hooks are not registered twice.
    if (s_Manager != nullptr)
        return;
    s_Manager = ORVEX_NEW(RenderManager, kMemRenderer)();
    // Takes the manager by reference, so it comes after the manager's creation and is destroyed
    // before it in clean-up.
    CreateHaloManager(*s_Manager);
    GetGfxDeviceCallbacks(kGfxCallbacksFrameDraws).Register(&ClearAllIntermediateRenderers);
    SetRenderTargetServices(&s_TargetServices);
    SetRenderObjectReceivers(s_Manager);
    SetImageFilterHost(&s_ImageFilterHost);
}

void CleanupRenderManager()
{
    using namespace RenderManagerDetail;
    if (s_Manager == nullptr)
        return;
    // Each hook is cleared only if it still points here, so a replacement installed by someone
    // else stays in place.
    if (GetRenderTargetServices() == &s_TargetServices)
        SetRenderTargetServices(nullptr);
    if (GetRenderObjectReceivers() == s_Manager)
        SetRenderObjectReceivers(nullptr);
    if (GetImageFilterHost() == &s_ImageFilterHost)
        SetImageFilterHost(nullptr);
    GetGfxDeviceCallbacks(kGfxCallbacksFrameDraws).Unregister(&ClearAllIntermediateRenderers);
    DestroyHaloManager(*s_Manager);
    ORVEX_DELETE(s_Manager, kMemRenderer);
    // Reset so that the null checks above hold again and a later initialisation can create a new
    // manager.
    s_Manager = nullptr;
}
