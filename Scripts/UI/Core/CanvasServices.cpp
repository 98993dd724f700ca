/*
 * Forwards the UI's canvas, canvas group, canvas renderer and rect transform calls to the engine's
 * script-facing classes. Callers hold plain Component and Transform pointers; the calls cast them
 * to the engine type without a check and pass the work on, so the caller must already know what a
 * pointer is. Current picks the installed implementation if there is one and the engine-backed one
 * otherwise. The choice is made at each call of Current, so a reference kept from before an
 * Install still names the old services.
 */
#include "Scripts/UI/Core/CanvasServices.h"

#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Canvas/Canvases.h"
#include "Scripts/Engine/Core/RectTransforms.h"

namespace OrvexEngine
{
namespace UI
{
namespace
{
using Obj = Kestro::Object*;

// The rect transform face's wrapper of a transform the caller knows to be a rect transform.
RectTransform* AsRect(Transform* transform)
{
    // Nothing is checked here: a plain Transform passed in would be treated as a RectTransform all
    // the same.
    return static_cast<RectTransform*>(transform);
}

// The type is written with its namespace because inside UI the bare name Canvas is the function
// that returns the current services. IsCanvas is the test to use first on a component of unknown
// type.
OrvexEngine::Canvas* AsCanvas(Component* canvas)
{
    return static_cast<OrvexEngine::Canvas*>(canvas);
}
CanvasRenderer* AsRenderer(Component* renderer)
{
    return static_cast<CanvasRenderer*>(renderer);
}
CanvasGroup* AsGroup(Component* group)
{
    return static_cast<CanvasGroup*>(group);
}

// The canvas face's classes.
class EngineCanvasServices final : public CanvasServices
{
public:
    Component* CanvasRendererOf(GameObject* gameObject) override { return gameObject->GetComponent<CanvasRenderer>(); }
    void CanvasesInParents(GameObject* gameObject, Kestro::ListRef<Component*> canvases) override
    {
        // Results are appended below, so whatever a reused list still holds has to go first.
        canvases.Clear();
        // False leaves out canvases on inactive objects. The nearest-first order of the result
        // matters: Graphic::FindCanvas takes the first enabled canvas it meets.
        Kestro::ArrayRef<OrvexEngine::Canvas*> found = gameObject->GetComponentsInParent<OrvexEngine::Canvas>(false);
        // A null array counts as no canvases: found is tested before its length is read, and the
        // list stays empty.
        for (std::int32_t i = 0; found && i < found.Length(); ++i)
            canvases.Add(found.GetAt(i));
    }
    bool IsCanvas(Component* component) override
    {
        // Null answers false before the class is read, so callers can pass a component they have
        // not checked.
        return component != nullptr && component->GetClass()->IsSubclassOf(Kestro::ClassOf<OrvexEngine::Canvas*>());
    }
    bool IsCanvasGroup(Component* component) override
    {
        return component != nullptr && component->GetClass()->IsSubclassOf(Kestro::ClassOf<CanvasGroup*>());
    }

    bool CanvasIsActiveAndEnabled(Component* canvas) override { return AsCanvas(canvas)->get_isActiveAndEnabled(); }
    bool CanvasOverrideSorting(Component* canvas) override { return AsCanvas(canvas)->get_overrideSorting(); }
    bool CanvasPixelPerfect(Component* canvas) override { return AsCanvas(canvas)->get_pixelPerfect(); }
    CanvasRenderMode CanvasRenderModeOf(Component* canvas) override
    {
        // The mode is converted by number alone, so the enumerators of CanvasRenderMode have to
        // stay numbered as the engine's modes are.
        return static_cast<CanvasRenderMode>(AsCanvas(canvas)->get_renderMode());
    }
    Camera* CanvasWorldCamera(Component* canvas) override { return AsCanvas(canvas)->get_worldCamera(); }
    std::int32_t CanvasSortingOrder(Component* canvas) override { return AsCanvas(canvas)->get_sortingOrder(); }
    std::int32_t CanvasRenderOrder(Component* canvas) override { return AsCanvas(canvas)->get_renderOrder(); }
    std::int32_t CanvasSortingLayerID(Component* canvas) override { return AsCanvas(canvas)->get_sortingLayerID(); }
    float CanvasScaleFactor(Component* canvas) override { return AsCanvas(canvas)->get_scaleFactor(); }
    Material* DefaultCanvasMaterial() override { return OrvexEngine::Canvas::GetDefaultCanvasMaterial(); }
    void AddWillRenderCanvases(Kestro::DelegateRef<void()> handler) override
    {
        OrvexEngine::Canvas::add_willRenderCanvases(handler);
    }

    // A group lets raycasts through unless it blocks none.
    bool CanvasGroupAcceptsRaycastAt(Component* group, Vector2, Camera*) override
    {
        // The point and the camera play no part: a group gives the same answer wherever the
        // pointer is.
        return AsGroup(group)->get_blocksRaycasts();
    }
    bool CanvasGroupIgnoreParentGroups(Component* group) override { return AsGroup(group)->get_ignoreParentGroups(); }
    bool CanvasGroupInteractable(Component* group) override { return AsGroup(group)->get_interactable(); }

    Color RendererGetColor(Component* renderer) override { return AsRenderer(renderer)->GetColor(); }
    void RendererSetColor(Component* renderer, Color color) override { AsRenderer(renderer)->SetColor(color); }
    void RendererEnableRectClipping(Component* renderer, Rect rect) override
    {
        AsRenderer(renderer)->EnableRectClipping(rect);
    }
    void RendererDisableRectClipping(Component* renderer) override { AsRenderer(renderer)->DisableRectClipping(); }
    void RendererSetHasPopInstruction(Component* renderer, bool value) override
    {
        AsRenderer(renderer)->set_hasPopInstruction(value);
    }
    void RendererSetMaterialCount(Component* renderer, std::int32_t count) override
    {
        // Set before the materials themselves, which are then stored by index below this count;
        // Graphic sets 1 and then fills index 0.
        AsRenderer(renderer)->set_materialCount(count);
    }
    void RendererSetMaterial(Component* renderer, Material* material, std::int32_t index) override
    {
        AsRenderer(renderer)->SetMaterial(material, index);
    }
    void RendererSetPopMaterialCount(Component* renderer, std::int32_t count) override
    {
        AsRenderer(renderer)->set_popMaterialCount(count);
    }
    void RendererSetPopMaterial(Component* renderer, Material* material, std::int32_t index) override
    {
        AsRenderer(renderer)->SetPopMaterial(material, index);
    }
    void RendererSetTexture(Component* renderer, Texture* texture) override
    {
        AsRenderer(renderer)->SetTexture(texture);
    }
    void RendererSetMesh(Component* renderer, Mesh* mesh) override { AsRenderer(renderer)->SetMesh(mesh); }
    void RendererClear(Component* renderer) override { AsRenderer(renderer)->Clear(); }
    bool RendererGetCull(Component* renderer) override { return AsRenderer(renderer)->get_cull(); }
    void RendererSetCull(Component* renderer, bool cull) override { AsRenderer(renderer)->set_cull(cull); }
    std::int32_t RendererAbsoluteDepth(Component* renderer) override
    {
        return AsRenderer(renderer)->get_absoluteDepth();
    }
    bool RendererHasMoved(Component* renderer) override { return AsRenderer(renderer)->get_hasMoved(); }

    Rect RectOf(Transform* rectTransform) override { return AsRect(rectTransform)->get_rect(); }
    void WorldCorners(Transform* rectTransform, Vector3 (&corners)[4]) override
    {
        // The engine call writes into a managed array, so a temporary one of four is made for each
        // call and copied into the caller's plain array.
        Kestro::ArrayRef<Vector3> array = Kestro::ArrayRef<Vector3>::New(4);
        AsRect(rectTransform)->GetWorldCorners(array);
        for (std::int32_t i = 0; i < 4; ++i)
            corners[i] = array.GetAt(i);
    }
    Vector2 AnchorMin(Transform* rectTransform) override { return AsRect(rectTransform)->get_anchorMin(); }
    void SetAnchorMax(Transform* rectTransform, Vector2 anchor) override
    {
        AsRect(rectTransform)->set_anchorMax(anchor);
    }
    void SetSizeDelta(Transform* rectTransform, Vector2 size) override { AsRect(rectTransform)->set_sizeDelta(size); }
    bool RectangleContainsScreenPoint(Transform* rectTransform, Vector2 screenPoint, Camera* camera) override
    {
        return RectTransformUtility::RectangleContainsScreenPoint(static_cast<RectTransform*>(rectTransform),
                                                                  screenPoint, camera);
    }
    Rect PixelAdjustRect(Transform* rectTransform, Component* canvas) override
    {
        return RectTransformUtility::PixelAdjustRect(static_cast<RectTransform*>(rectTransform), AsCanvas(canvas));
    }
    Vector2 PixelAdjustPoint(Vector2 point, Transform* transform, Component* canvas) override
    {
        return RectTransformUtility::PixelAdjustPoint(point, transform, AsCanvas(canvas));
    }
};

// It has no fields, so one instance can serve all callers.
EngineCanvasServices s_EngineServices;
// Not owned: whoever installs an object keeps it alive until another one, or null, is installed.
CanvasServices* s_Installed = nullptr;
} // namespace

// Adds through the engine, then answers with the virtual lookup instead of the result of
// AddComponent. An implementation that overrides CanvasRendererOf therefore decides which
// component the caller gets, even if it leaves this method alone.
Component* CanvasServices::AddCanvasRenderer(GameObject* gameObject)
{
    gameObject->AddComponent<CanvasRenderer>();
    return CanvasRendererOf(gameObject);
}

CanvasServices& CanvasServices::Current()
{
    return s_Installed != nullptr ? *s_Installed : s_EngineServices;
}

void CanvasServices::Install(CanvasServices* services)
{
    s_Installed = services;
}
} // namespace UI
} // namespace OrvexEngine
