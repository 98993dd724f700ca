#pragma once
// What the UI's graphics use of the native canvas module: finding a graphic's canvas renderer, its
// canvases and canvas groups, the calls on them, the rect-transform queries and the per-frame
// will-render-canvases event. The script-facing canvas classes reach the module through internal
// calls; CanvasServices is the one place the graphics go through, so that a program can put a
// recording stand-in in its place (Install). The default goes through the canvas face
// (OrvexEngine.Canvas, CanvasGroup, CanvasRenderer, RectTransformUtility) and reaches the rect
// transform's accessors by their internal-call names.
//   CanvasServices& canvas = CanvasServices::Current();
//   if (Component* renderer = canvas.CanvasRendererOf(gameObject)) canvas.SetMesh(renderer, mesh);

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Materials/Materials.h"
#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/Engine/Textures/Textures.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
// Screen space overlay 0, screen space with a camera 1, world space 2.
enum class CanvasRenderMode : std::int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

class CanvasServices
{
public:
    virtual ~CanvasServices() = default;

    // The services in use: the installed ones, else the default.
    static CanvasServices& Current();
    // Null puts the default back.
    static void Install(CanvasServices* services);

    // Lookups. Canvases of the object and its ancestors on active objects, nearest first, replace the
    // list's contents.
    virtual Component* CanvasRendererOf(GameObject* gameObject) = 0;
    // Adds a canvas renderer to the object and answers it (controls that draw on an object of their
    // own, like the input field's caret).
    virtual Component* AddCanvasRenderer(GameObject* gameObject);
    virtual void CanvasesInParents(GameObject* gameObject, Kestro::ListRef<Component*> canvases) = 0;
    virtual bool IsCanvas(Component* component) = 0;
    virtual bool IsCanvasGroup(Component* component) = 0;

    // Canvases.
    virtual bool CanvasIsActiveAndEnabled(Component* canvas) = 0;
    virtual bool CanvasOverrideSorting(Component* canvas) = 0;
    virtual bool CanvasPixelPerfect(Component* canvas) = 0;
    virtual CanvasRenderMode CanvasRenderModeOf(Component* canvas) = 0;
    virtual Camera* CanvasWorldCamera(Component* canvas) = 0;
    virtual std::int32_t CanvasSortingOrder(Component* canvas) = 0;
    virtual std::int32_t CanvasRenderOrder(Component* canvas) = 0;
    virtual std::int32_t CanvasSortingLayerID(Component* canvas) = 0;
    // The canvas's scale of its units to screen pixels.
    virtual float CanvasScaleFactor(Component* canvas) = 0;
    virtual Material* DefaultCanvasMaterial() = 0;
    // The will-render-canvases event: raised every frame before the canvases are batched.
    virtual void AddWillRenderCanvases(Kestro::DelegateRef<void()> handler) = 0;

    // Canvas groups, as raycast filters.
    virtual bool CanvasGroupAcceptsRaycastAt(Component* group, Vector2 screenPoint, Camera* camera) = 0;
    virtual bool CanvasGroupIgnoreParentGroups(Component* group) = 0;
    virtual bool CanvasGroupInteractable(Component* group) = 0;

    // Canvas renderers.
    virtual Color RendererGetColor(Component* renderer) = 0;
    virtual void RendererSetColor(Component* renderer, Color color) = 0;
    virtual void RendererEnableRectClipping(Component* renderer, Rect rect) = 0;
    virtual void RendererDisableRectClipping(Component* renderer) = 0;
    virtual void RendererSetHasPopInstruction(Component* renderer, bool value) = 0;
    virtual void RendererSetMaterialCount(Component* renderer, std::int32_t count) = 0;
    virtual void RendererSetMaterial(Component* renderer, Material* material, std::int32_t index) = 0;
    virtual void RendererSetPopMaterialCount(Component* renderer, std::int32_t count) = 0;
    virtual void RendererSetPopMaterial(Component* renderer, Material* material, std::int32_t index) = 0;
    virtual void RendererSetTexture(Component* renderer, Texture* texture) = 0;
    virtual void RendererSetMesh(Component* renderer, Mesh* mesh) = 0;
    virtual void RendererClear(Component* renderer) = 0;
    virtual bool RendererGetCull(Component* renderer) = 0;
    virtual void RendererSetCull(Component* renderer, bool cull) = 0;
    // -1 while the canvas has not drawn it.
    virtual std::int32_t RendererAbsoluteDepth(Component* renderer) = 0;
    virtual bool RendererHasMoved(Component* renderer) = 0;

    // Rect transforms (the transform of a UI object) and their utilities.
    virtual Rect RectOf(Transform* rectTransform) = 0;
    // Bottom-left, top-left, top-right, bottom-right, in world space.
    virtual void WorldCorners(Transform* rectTransform, Vector3 (&corners)[4]) = 0;
    virtual Vector2 AnchorMin(Transform* rectTransform) = 0;
    virtual void SetAnchorMax(Transform* rectTransform, Vector2 anchor) = 0;
    virtual void SetSizeDelta(Transform* rectTransform, Vector2 size) = 0;
    virtual bool RectangleContainsScreenPoint(Transform* rectTransform, Vector2 screenPoint, Camera* camera) = 0;
    virtual Rect PixelAdjustRect(Transform* rectTransform, Component* canvas) = 0;
    virtual Vector2 PixelAdjustPoint(Vector2 point, Transform* transform, Component* canvas) = 0;
};

// The services in use, and the engine's presence test (a destroyed object counts as none).
inline CanvasServices& Canvas()
{
    return CanvasServices::Current();
}
inline bool Alive(OrvexEngine::Object* object)
{
    return OrvexEngine::Object::op_Implicit(object);
}
} // namespace UI
} // namespace OrvexEngine
