#pragma once
// UI::Canvas (class 223): the root of a tree of UI elements. It decides how its content is placed
// and drawn (render mode, camera, plane distance, scale factor, pixel snapping, sorting), owns the
// instruction list of the canvas renderers below it (its CanvasData) and the batches built from it
// (its CanvasBatchState), and links itself into a tree of canvases. A canvas below another is a
// nested canvas: it batches its own renderers and is drawn at its place in its parent's drawing
// order, unless it overrides sorting, in which case it is drawn on its own like a root.
//
//   canvas->UpdateCanvas(false);        // once per frame: rebuild, sync renderers, re-batch
//   const CanvasBatchState& batches = canvas->GetBatchState();
//
// Terms: the root follows the parent links to the end; the sorting root follows them while the
// canvas has a parent and does not override sorting.
//
// Main thread only; the batch jobs read the instruction list, so every change waits for the
// canvas's batch fence first.

#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/UI/CanvasBatchRecords.h"
#include "Runtime/UI/CanvasData.h"

class Camera;
class CanvasBatchIntermediateRenderer;
namespace Orvex
{
class Material;
}

namespace UI
{
class Canvas : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    ORVEX_DECLARE_SERIALIZE

public:
    enum RenderMode
    {
        kScreenSpaceOverlay = 0,
        kScreenSpaceCamera = 1,
        kWorldSpace = 2,
    };

    explicit Canvas(MemoryLabel label);
    ~Canvas() override;

    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;

    // The root's render mode; a screen-space camera root without a camera counts as overlay.
    int GetRenderMode() const;
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    // The root's camera reference.
    PPtr<Camera> GetWorldCamera() const;
    void SetWorldCamera(PPtr<Camera> camera) { m_Camera = camera; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    // The flag of the nearest canvas upward that has no parent or overrides pixel perfect.
    bool GetPixelPerfect() const;
    void SetPixelPerfect(bool value) { m_PixelPerfect = value; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    void SetReceivesEvents(bool value) { m_ReceivesEvents = value; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    void SetSortingBucketNormalizedSize(float value) { m_SortingBucketNormalizedSize = value; }

    // Kept on the root: at least 0.0001, NaN ignored; a change lays the rects out again.
    void SetScaleFactor(float value);
    float GetScaleFactor() const;
    void SetReferencePixelsPerUnit(float value);
    float GetReferencePixelsPerUnit() const;

    bool GetOverrideSorting() const { return m_OverrideSorting; }
    // On a nested canvas: moves it between its parent's nested list and the canvas manager.
    void SetOverrideSorting(bool value);
    // The sorting root's values.
    SInt32 GetSortingLayerID() const;
    void SetSortingLayerID(SInt32 id);
    SInt16 GetSortingOrder() const;
    void SetSortingOrder(SInt16 value);
    SInt16 GetSortingLayerValue() const { return m_SortingLayerValue; }
    // The root's display.
    SInt8 GetTargetDisplay() const;
    void SetTargetDisplay(SInt8 display) { m_TargetDisplay = display; }
    // The canvas's position in the manager's list.
    int GetRenderOrder() const;

    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas* GetRootCanvas();
    const Canvas* GetRootCanvas() const;
    Canvas* GetSortingRootCanvas();
    const Canvas* GetSortingRootCanvas() const;
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    float GetNestedRenderOrder() const { return m_RenderOrder; }
    bool IsInManager() const { return m_InManager; }

    CanvasData& GetCanvasData() { return m_Data; }
    CanvasBatchState& GetBatchState() { return m_BatchState; }

    // The batch bounds of this canvas grown by its nested canvases', cached until marked dirty.
    const MinMaxAABB& GetHierarchyBounds();
    // Marks the hierarchy-bounds cache of this canvas and every canvas above it.
    void MarkHierarchyBoundsDirty();
    // The hierarchy flag of this canvas and, recursively, of its nested canvases.
    void MarkHierarchyDirtyRecursive();
    void MarkRectUpdatePending() { m_RectUpdatePending = 1; }

    // The per-frame update of this canvas and its nested canvases.
    void UpdateCanvas(bool forceRectUpdate);
    // Rebuilds the instruction list from the hierarchy when the hierarchy flag is set.
    void RebuildInstructions();
    // The canvas-group alpha that applies to the whole canvas.
    float GetCanvasAlpha() const;
    // The smallest depth-grid cell the canvas's depth sort may use.
    SInt32 GetMinimumSortCellSize() const;
    // The sort settings the update hands to the build.
    CanvasSortSettings GetSortSettings() const;

    // Screen-space placement of a root canvas: anchors and pivot fixed, size and scale from the
    // screen (overlay) or the camera's view at the plane distance (camera mode), then the same for
    // the nested canvases. World-space and nested canvases keep their own layout.
    void DriveRectTransform(bool includeCameraPlacement);
    // Puts a camera-mode root canvas at the plane distance in front of its camera, facing the same
    // way; the change bits (0x01 position, 0x02 rotation) are or-ed into changed.
    void PlaceInFrontOfCamera(UInt32& changed);
    // PlaceInFrontOfCamera, then the transform-change notification when anything moved.
    void UpdateCameraPlacement();
    // Orthographic projection of the whole screen (depth -1000..1000) times the root's
    // local-to-world matrix; computed again on every call.
    Matrix4x4f GetOverlayMatrix();
    // Loads the overlay projection with identity view and world matrices into the device.
    void SetupOverlayMatrices();
    // Drops the batch output (the device drops its render data) and marks the canvas for rebuild;
    // render nodes made from it are detached first.
    virtual void ReleaseRenderData();

    // Waits for the canvas's batch jobs and its geometry job on the device.
    void WaitForBatches();
    // One render node per material draw group (nested canvases at their places, recursively) in
    // the camera (the scene's list without one); a camera that is not enabled and active gets none
    // unless forced. The counter advances once per node.
    void AddRenderNodes(Camera* camera, UInt16& counter, bool forced);
    // Draws the canvas's groups and nested canvases through the device with the overlay matrices.
    void DrawOverlay();
    // Tells every render node made from this canvas that the canvas's batches go away.
    void DetachRenderNodes();
    const List<CanvasBatchIntermediateRenderer>& GetRenderNodes() const { return m_RenderNodes; }

    // "Default UI Material": made once for the "UI/Default" shader (the error shader without it).
    static Orvex::Material* GetDefaultCanvasMaterial();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageData& data);
    static void OnCanvasHierarchyChangedMessage(Object* receiver, int messageID, MessageData& data);
    void OnTransformChanged(int mask);
    void OnCanvasHierarchyChanged();

    // Finds the enabled canvas above and moves between the manager and nested lists accordingly.
    void UpdateParentCanvas();
    void LeavePlace();
    void EnterPlace();
    void UpdateCanvasMatrix();
    void MarkRebuild() { m_Data.MarkFlags(CanvasData::kRebatchNeeded | CanvasData::kHierarchyChanged); }
    void UpdateSortingLayerValue();
    void SendToHierarchy(const MessageDescriptor& message);
    void SortNestedCanvases();
    void AssignAbsoluteDepths(SInt32& counter);
    void AppendNestedPlaceholder(Canvas& nested);
    Canvas* NestedCanvasContaining(Canvas* canvas);
    void DrawOverlayGroup(const CanvasDrawGroup& group);

    Matrix4x4f m_OverlayMatrix;
    CanvasData m_Data;
    CanvasBatchState m_BatchState;
    Canvas* m_ParentCanvas;
    float m_RenderOrder;
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;

    SInt32 m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance;
    bool m_PixelPerfect;
    bool m_ReceivesEvents;
    bool m_OverrideSorting;
    bool m_OverridePixelPerfect;
    float m_SortingBucketNormalizedSize;
    SInt32 m_SortingLayerID;
    SInt16 m_SortingOrder;
    SInt8 m_TargetDisplay;

    MinMaxAABB m_HierarchyBounds;
    UInt8 m_HierarchyBoundsDirty;
    UInt8 m_RectUpdatePending;
    SInt16 m_SortingLayerValue;
    bool m_InManager;
    dynamic_array<Canvas*> m_NestedCanvases;
    // Render nodes made from this canvas link themselves in here.
    List<CanvasBatchIntermediateRenderer> m_RenderNodes;
};

template<typename TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_Camera, "m_Camera", kNotEditableMetaFlag);
        return;
    }
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", kNotEditableMetaFlag);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHiddenPartMetaFlag);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHiddenPartMetaFlag);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kHiddenPartMetaFlag);
}
} // namespace UI
