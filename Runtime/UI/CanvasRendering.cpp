// The canvas module's stages of the player loop and its drawing: screen-space rects driven, the
// scripts' will-render hook and every canvas updated, render nodes per draw group for world-space
// and camera canvases, overlay canvases drawn straight through the device, and the per-camera
// callback of cameras rendered on demand.
#include "Runtime/UI/CanvasRendering.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasManager.h"

namespace CanvasRenderingDetail
{
// Depth compare functions the UI shaders read from "orvex_GUIZTestMode".
constexpr float kZTestLessEqual = 4.0F;
constexpr float kZTestAlways = 8.0F;

// The value stays in the shared shader pass context until the next call, so each stage below sets
// its own mode before it adds nodes or draws.
void SetGUIZTestMode(float mode)
{
    static const FastPropertyName kGUIZTestMode("orvex_GUIZTestMode");
    GetShaderPassContext().properties.SetFloat(kGUIZTestMode.GetID(), mode);
}

// A copy: updating a canvas can change the list.
dynamic_array<UI::Canvas*> ListedCanvases()
{
    dynamic_array<UI::Canvas*> canvases(kMemTempAlloc);
    // Without a manager the copy stays empty and the loops over it do nothing.
    if (UI::CanvasManager* manager = UI::GetCanvasManagerPtr())
        canvases.assign(manager->GetCanvases().begin(), manager->GetCanvases().end());
    return canvases;
}

// Null when the id no longer leads to a camera; callers have to test for it.
Camera* ResolveCamera(SInt32 instanceID)
{
    return CastObjectTo<Camera>(Object::IDToPointer(instanceID));
}

void CanvasBeforeJobSync()
{
    UI::AddWorldSpaceCanvasRenderNodes();
}

void CanvasAfterJobSync()
{
    UI::AddCameraCanvasRenderNodes();
}

void CanvasRenderOverlays(int display)
{
    UI::RenderOverlayCanvases(display);
}

void CanvasUpdateAll()
{
    for (UI::Canvas* canvas : ListedCanvases())
        canvas->DriveRectTransform(false);
}

void CanvasRenderForCamera(int)
{
    for (UI::Canvas* canvas : ListedCanvases())
    {
        if (canvas->GetRenderMode() == UI::Canvas::kScreenSpaceCamera)
            canvas->UpdateCameraPlacement();
    }
}

void CanvasWillRender()
{
    UI::UpdateCanvasesForRendering();
}

void CanvasRenderForOnDemandCamera(Camera& camera)
{
    UI::AddCanvasRenderNodesForCamera(camera);
}

// Searches by class instead of reading the manager's list, so a canvas need not be registered
// there to give up its render data. The search for the Canvas class is what makes the unchecked
// cast below valid.
void ReleaseAllCanvasRenderData()
{
    dynamic_array<Object*> canvases(kMemTempAlloc);
    FindObjectsOfType(ClassID(Canvas), canvases);
    for (Object* canvas : canvases)
        static_cast<UI::Canvas*>(canvas)->ReleaseRenderData();
}
} // namespace CanvasRenderingDetail

namespace UI
{
// Six stages go into plain slots, which hold one function each, while the on-demand camera and
// render-data callbacks join lists that others may share. RemoveCanvasStages has to undo both
// kinds.
void InstallCanvasStages()
{
    using namespace CanvasRenderingDetail;
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.canvasBeforeJobSync = &CanvasBeforeJobSync;
    callbacks.canvasAfterJobSync = &CanvasAfterJobSync;
    callbacks.canvasRenderOverlays = &CanvasRenderOverlays;
    callbacks.canvasUpdateAll = &CanvasUpdateAll;
    callbacks.canvasRenderForCamera = &CanvasRenderForCamera;
    callbacks.canvasWillRender = &CanvasWillRender;
    GetGlobalCallbacks().beforeStandaloneRender.Register(&CanvasRenderForOnDemandCamera);
    GetGfxDeviceCallbacks(kGfxCallbacksFrameDraws).Register(&ReleaseAllCanvasRenderData);
}

void RemoveCanvasStages()
{
    using namespace CanvasRenderingDetail;
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // One slot stands for all six: if the will-render slot no longer holds this module's function,
    // the whole table is left as it is. The two list registrations are withdrawn in either case.
    if (callbacks.canvasWillRender == &CanvasWillRender)
    {
        callbacks.canvasBeforeJobSync = nullptr;
        callbacks.canvasAfterJobSync = nullptr;
        callbacks.canvasRenderOverlays = nullptr;
        callbacks.canvasUpdateAll = nullptr;
        callbacks.canvasRenderForCamera = nullptr;
        callbacks.canvasWillRender = nullptr;
    }
    GetGlobalCallbacks().beforeStandaloneRender.Unregister(&CanvasRenderForOnDemandCamera);
    GetGfxDeviceCallbacks(kGfxCallbacksFrameDraws).Unregister(&ReleaseAllCanvasRenderData);
}

void UpdateCanvasesForRendering()
{
    // The hook runs before the list is copied, so a canvas that a script adds to the list here is
    // updated in the same pass, and one that it removes is not visited.
    SendWillRenderCanvases();
    for (Canvas* canvas : CanvasRenderingDetail::ListedCanvases())
        canvas->UpdateCanvas(false);
}

void AddWorldSpaceCanvasRenderNodes()
{
    using namespace CanvasRenderingDetail;
    SetGUIZTestMode(kZTestLessEqual);
    dynamic_array<SInt32> cameras(kMemTempAlloc);
    if (RenderManager* renderManager = GetRenderManagerPtr())
    {
        // Offscreen cameras come first, so for each canvas their nodes get lower counter values
        // than those of the onscreen cameras.
        cameras.assign(renderManager->GetOffscreenCameras().begin(), renderManager->GetOffscreenCameras().end());
        for (SInt32 id : renderManager->GetOnscreenCameras())
            cameras.push_back(id);
    }
    // Passed by reference through every canvas and camera, so numbers do not repeat from one
    // camera to the next: a canvas with three draw groups seen by two cameras takes 1 to 3 in the
    // first and 4 to 6 in the second.
    UInt16 counter = 0;
    for (Canvas* canvas : ListedCanvases())
    {
        if (canvas->GetRenderMode() != Canvas::kWorldSpace)
            continue;
        // A listed camera that no longer resolves is passed over: nodes made for no camera would
        // join the scene's list, which nothing clears from frame to frame.
        for (SInt32 id : cameras)
        {
            if (Camera* camera = ResolveCamera(id))
                canvas->AddRenderNodes(camera, counter, false);
        }
    }
}

void AddCameraCanvasRenderNodes()
{
    using namespace CanvasRenderingDetail;
    SetGUIZTestMode(kZTestLessEqual);
    UInt16 counter = 0;
    for (Canvas* canvas : ListedCanvases())
    {
        // The camera is read from the root canvas, not from the listed canvas itself.
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera)
            canvas->AddRenderNodes(canvas->GetRootCanvas()->GetWorldCamera(), counter, false);
    }
}

void AddCanvasRenderNodesForCamera(Camera& camera)
{
    using namespace CanvasRenderingDetail;
    SetGUIZTestMode(kZTestLessEqual);
    // Starts afresh for each camera rendered on demand, so its first node is numbered 1.
    UInt16 counter = 0;
    for (Canvas* canvas : ListedCanvases())
    {
        const int mode = canvas->GetRenderMode();
        // A screen-space camera canvas belongs to one camera, so it is left out when any other
        // camera is rendered on demand.
        const bool ownCamera =
            mode == Canvas::kScreenSpaceCamera && (Camera*)canvas->GetRootCanvas()->GetWorldCamera() == &camera;
        if (mode == Canvas::kWorldSpace || ownCamera)
            canvas->AddRenderNodes(&camera, counter, true);
    }
}

void RenderOverlayCanvases(int display)
{
    using namespace CanvasRenderingDetail;
    // Without a device only the viewport and screen parameters are skipped. The canvases are still
    // walked, and DrawOverlay then waits for their batches but draws nothing.
    GfxDevice* device = IsGfxDeviceCreated() ? GetGfxDevice() : nullptr;
    if (device != nullptr)
    {
        float width = 0.0F;
        float height = 0.0F;
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            width = float(screen->GetWidth());
            height = float(screen->GetHeight());
        }
        device->SetViewport(RoundRectToPixels(Rectf(0.0F, 0.0F, width, height)));
        // Holds width, height, 1 + 1/width and 1 + 1/height: 1920 by 1080 gives about 1.00052 and
        // 1.00093 in the last two. A zero size, as when there is no screen manager, gives 2 there
        // instead of a division by zero.
        device->GetBuiltinParamValues().GetVector(kShaderVecScreenParams) =
            Vector4f(width, height, 1.0F + (width != 0.0F ? 1.0F / width : 1.0F),
                     1.0F + (height != 0.0F ? 1.0F / height : 1.0F));
    }
    SetGUIZTestMode(kZTestAlways);
    for (Canvas* canvas : ListedCanvases())
    {
        // With the depth test always passing, list order alone decides what covers what: a later
        // canvas is drawn over an earlier one.
        if (canvas->GetTargetDisplay() == display && canvas->GetRenderMode() == Canvas::kScreenSpaceOverlay)
            canvas->DrawOverlay();
    }
}

// Call this before reading draw groups, draw calls or buffers, since jobs may still be writing
// them. A geometry job of 0 means that there is none to wait for.
void Canvas::WaitForBatches()
{
    SyncFence(m_BatchState.batchFence);
    if (m_BatchState.geometryJob != 0 && IsGfxDeviceCreated())
        GetGfxDevice()->SyncGeometryJob(m_BatchState.geometryJob);
}

// Walks the canvas and its nested canvases in drawing order and makes one node per draw group.
// Unless forced, a camera that is disabled, has no game object or sits on an inactive one gets
// nothing, nested canvases included.
void Canvas::AddRenderNodes(Camera* camera, UInt16& counter, bool forced)
{
    WaitForBatches();
    if (!forced && camera != nullptr &&
        !(camera->GetEnabled() && camera->GetGameObjectPtr() != nullptr &&
          camera->GetGameObject().IsActiveInHierarchy()))
        return;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    const int layer = gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
    // Nested canvases use the root canvas's matrix as well, not one of their own; it stays
    // identity when the root has no game object.
    Matrix4x4f rootMatrix = Matrix4x4f::identity;
    if (Orvex::GameObject* root = GetRootCanvas()->GetGameObjectPtr())
        root->QueryTransform()->GetLocalToWorldMatrix(rootMatrix);

    // Pairs the marker groups with the nested canvases by position: with groups draw, nested,
    // draw, nested, the first marker visits entry 0 and the second entry 1. The order of
    // m_NestedCanvases must therefore match the order of the markers.
    size_t nextNested = 0;
    const dynamic_array<CanvasDrawGroup>& groups = m_BatchState.drawGroups;
    // With no groups there are no markers either, so the nested canvases are visited directly;
    // otherwise they would be lost along with their empty parent.
    if (groups.empty())
    {
        for (Canvas* nested : m_NestedCanvases)
            nested->AddRenderNodes(camera, counter, forced);
        return;
    }
    for (const CanvasDrawGroup& group : groups)
    {
        if (group.nestedCanvas)
        {
            if (nextNested < m_NestedCanvases.size())
                m_NestedCanvases[nextNested++]->AddRenderNodes(camera, counter, forced);
            continue;
        }
        // Raised before use, so numbering starts at 1, and nested canvases continue the same
        // count. A group whose node cannot be created still uses up its number.
        ++counter;
        // Bounds, layer and order come from the sorting root, so all groups beneath it share them
        // and only the counter tells their nodes apart in drawing order.
        Canvas* sortingRoot = GetSortingRootCanvas();
        const MinMaxAABB& bounds = sortingRoot->GetHierarchyBounds();
        // An id that does not resolve is passed on as a null material; the group is not skipped
        // here, unlike in DrawOverlayGroup.
        Orvex::Material* material = CastObjectTo<Orvex::Material>(Object::IDToPointer(SInt32(group.materialID)));
        CanvasBatchIntermediateRenderer* node = CanvasBatchIntermediateRenderer::CreateForCanvasBox(
            &m_RenderNodes, m_BatchState.vertexBuffer, m_BatchState.vertexDeclaration, int(m_BatchState.vertexStride),
            m_BatchState.indexBuffer, rootMatrix, int(counter), bounds, material, layer,
            sortingRoot->GetSortingLayerValue(), sortingRoot->GetSortingOrder(), camera);
        if (node == nullptr)
            continue;
        // A group owns a consecutive run of the shared draw-call array: first 4 and count 2 mean
        // entries 4 and 5.
        for (UInt32 i = 0; i < group.drawCallCount; ++i)
        {
            const CanvasDrawCall& call = m_BatchState.drawCalls[group.firstDrawCall + i];
            node->AddBatch(call.range, call.properties);
        }
    }
}

void Canvas::DetachRenderNodes()
{
    // Takes the first node each time instead of stepping an iterator, because detaching unlinks
    // the node from this list; the loop ends only because of that.
    while (!m_RenderNodes.IsEmpty())
        m_RenderNodes.begin()->DetachFromCanvas();
}

// Same walk as AddRenderNodes, but drawing at once: a nested canvas is drawn where its marker
// stands, over the groups before it and under those after it.
void Canvas::DrawOverlay()
{
    WaitForBatches();
    size_t nextNested = 0;
    const dynamic_array<CanvasDrawGroup>& groups = m_BatchState.drawGroups;
    if (groups.empty())
    {
        for (Canvas* nested : m_NestedCanvases)
            nested->DrawOverlay();
        return;
    }
    for (const CanvasDrawGroup& group : groups)
    {
        if (group.nestedCanvas)
        {
            if (nextNested < m_NestedCanvases.size())
                m_NestedCanvases[nextNested++]->DrawOverlay();
            continue;
        }
        if (!IsGfxDeviceCreated())
            continue;
        // Set again for every group, because a nested canvas drawn in between sets up matrices of
        // its own.
        SetupOverlayMatrices();
        DrawOverlayGroup(group);
    }
}

// Passes form the outer loop, so each is activated once and then draws all calls: two passes and
// three calls give calls 0, 1, 2 in pass 0, then the same three in pass 1.
void Canvas::DrawOverlayGroup(const CanvasDrawGroup& group)
{
    // Resolved at draw time from the stored id, so a material destroyed since the batches were
    // built drops its group instead of leaving a stale pointer.
    Orvex::Material* found = CastObjectTo<Orvex::Material>(Object::IDToPointer(SInt32(group.materialID)));
    if (found == nullptr)
        return;
    Orvex::Material& material = *found;
    Shader* shader = material.GetShader();
    if (shader == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    ShaderPassContext& context = GetShaderPassContext();
    const int subShader = shader->ActiveSubShaderIndex();
    const int passCount = material.CountPasses();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // Null means that the pass gave no vertex bindings to draw with; the remaining passes are
        // still tried.
        const VertexInputBindings* channels = material.ActivatePass(pass, context, subShader);
        if (channels == nullptr)
            continue;
        for (UInt32 i = 0; i < group.drawCallCount; ++i)
        {
            if (m_BatchState.vertexBuffer == nullptr || m_BatchState.indexBuffer == nullptr)
                continue;
            const CanvasDrawCall& call = m_BatchState.drawCalls[group.firstDrawCall + i];
            if (call.properties != nullptr)
                device.SetShaderPropertiesCopied(*call.properties);
            const VertexStreamSource stream = {m_BatchState.vertexBuffer, m_BatchState.vertexStride};
            device.DrawBuffers(m_BatchState.indexBuffer, &stream, 1, &call.range, 1, m_BatchState.vertexDeclaration,
                               channels);
        }
    }
}
} // namespace UI
