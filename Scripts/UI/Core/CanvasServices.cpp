#include "Scripts/UI/Core/CanvasServices.h"

#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/InternalCalls.h"

namespace OrvexEngine
{
namespace UI
{
namespace
{
using Obj = Kestro::Object*;

// The canvas module's script classes, looked up by name in the loaded assemblies (null while the
// face is not loaded).
Kestro::SystemType* EngineType(const char* name)
{
    Kestro::Class* klass = Kestro::FindClass(Kestro::GetImages(), "OrvexEngine", name);
    return klass != nullptr ? static_cast<Kestro::SystemType*>(klass->GetSystemType()) : nullptr;
}

bool IsOfEngineClass(Component* component, const char* name)
{
    Kestro::Class* klass = Kestro::FindClass(Kestro::GetImages(), "OrvexEngine", name);
    return component != nullptr && klass != nullptr && component->GetClass()->IsSubclassOf(klass);
}

#define ORVEX_CANVAS_CALL(variable, type, name) Kestro::InternalCall<type> variable(name)
ORVEX_CANVAS_CALL(s_OverrideSorting, bool(Obj), "OrvexEngine.Canvas::get_overrideSorting()");
ORVEX_CANVAS_CALL(s_PixelPerfect, bool(Obj), "OrvexEngine.Canvas::get_pixelPerfect()");
ORVEX_CANVAS_CALL(s_RenderMode, std::int32_t(Obj), "OrvexEngine.Canvas::get_renderMode()");
ORVEX_CANVAS_CALL(s_WorldCamera, Obj(Obj), "OrvexEngine.Canvas::get_worldCamera()");
ORVEX_CANVAS_CALL(s_SortingOrder, std::int32_t(Obj), "OrvexEngine.Canvas::get_sortingOrder()");
ORVEX_CANVAS_CALL(s_RenderOrder, std::int32_t(Obj), "OrvexEngine.Canvas::get_renderOrder()");
ORVEX_CANVAS_CALL(s_SortingLayerID, std::int32_t(Obj), "OrvexEngine.Canvas::get_sortingLayerID()");
ORVEX_CANVAS_CALL(s_DefaultMaterial, Obj(), "OrvexEngine.Canvas::GetDefaultCanvasMaterial()");
ORVEX_CANVAS_CALL(s_AddWillRender, void(Obj), "OrvexEngine.Canvas::add_willRenderCanvases(OrvexEngine.Canvas/WillRenderCanvases)");
ORVEX_CANVAS_CALL(s_IgnoreParentGroups, bool(Obj), "OrvexEngine.CanvasGroup::get_ignoreParentGroups()");
ORVEX_CANVAS_CALL(s_GroupAccepts, bool(Obj, Vector2, Obj), "OrvexEngine.CanvasGroup::IsRaycastLocationValid(OrvexEngine.Vector2,OrvexEngine.Camera)");
ORVEX_CANVAS_CALL(s_GetColor, void(Obj, Color&), "OrvexEngine.CanvasRenderer::INTERNAL_CALL_GetColor(OrvexEngine.CanvasRenderer,OrvexEngine.Color&)");
ORVEX_CANVAS_CALL(s_SetColor, void(Obj, Color&), "OrvexEngine.CanvasRenderer::INTERNAL_CALL_SetColor(OrvexEngine.CanvasRenderer,OrvexEngine.Color&)");
ORVEX_CANVAS_CALL(s_EnableRectClipping, void(Obj, Rect&), "OrvexEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(OrvexEngine.CanvasRenderer,OrvexEngine.Rect&)");
ORVEX_CANVAS_CALL(s_DisableRectClipping, void(Obj), "OrvexEngine.CanvasRenderer::DisableRectClipping()");
ORVEX_CANVAS_CALL(s_SetHasPopInstruction, void(Obj, bool), "OrvexEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)");
ORVEX_CANVAS_CALL(s_SetMaterialCount, void(Obj, std::int32_t), "OrvexEngine.CanvasRenderer::set_materialCount(System.Int32)");
ORVEX_CANVAS_CALL(s_SetMaterial, void(Obj, Obj, std::int32_t), "OrvexEngine.CanvasRenderer::SetMaterial(OrvexEngine.Material,System.Int32)");
ORVEX_CANVAS_CALL(s_SetPopMaterialCount, void(Obj, std::int32_t), "OrvexEngine.CanvasRenderer::set_popMaterialCount(System.Int32)");
ORVEX_CANVAS_CALL(s_SetPopMaterial, void(Obj, Obj, std::int32_t), "OrvexEngine.CanvasRenderer::SetPopMaterial(OrvexEngine.Material,System.Int32)");
ORVEX_CANVAS_CALL(s_SetTexture, void(Obj, Obj), "OrvexEngine.CanvasRenderer::SetTexture(OrvexEngine.Texture)");
ORVEX_CANVAS_CALL(s_SetMesh, void(Obj, Obj), "OrvexEngine.CanvasRenderer::SetMesh(OrvexEngine.Mesh)");
ORVEX_CANVAS_CALL(s_Clear, void(Obj), "OrvexEngine.CanvasRenderer::Clear()");
ORVEX_CANVAS_CALL(s_GetCull, bool(Obj), "OrvexEngine.CanvasRenderer::get_cull()");
ORVEX_CANVAS_CALL(s_SetCull, void(Obj, bool), "OrvexEngine.CanvasRenderer::set_cull(System.Boolean)");
ORVEX_CANVAS_CALL(s_AbsoluteDepth, std::int32_t(Obj), "OrvexEngine.CanvasRenderer::get_absoluteDepth()");
ORVEX_CANVAS_CALL(s_HasMoved, bool(Obj), "OrvexEngine.CanvasRenderer::get_hasMoved()");
ORVEX_CANVAS_CALL(s_GetRect, void(Obj, Rect&), "OrvexEngine.RectTransform::INTERNAL_get_rect(OrvexEngine.Rect&)");
ORVEX_CANVAS_CALL(s_GetWorldCorners, void(Obj, Kestro::Array*), "OrvexEngine.RectTransform::GetWorldCorners(OrvexEngine.Vector3[])");
ORVEX_CANVAS_CALL(s_GetAnchorMin, void(Obj, Vector2&), "OrvexEngine.RectTransform::INTERNAL_get_anchorMin(OrvexEngine.Vector2&)");
ORVEX_CANVAS_CALL(s_SetAnchorMax, void(Obj, Vector2&), "OrvexEngine.RectTransform::INTERNAL_set_anchorMax(OrvexEngine.Vector2&)");
ORVEX_CANVAS_CALL(s_SetSizeDelta, void(Obj, Vector2&), "OrvexEngine.RectTransform::INTERNAL_set_sizeDelta(OrvexEngine.Vector2&)");
ORVEX_CANVAS_CALL(s_ContainsScreenPoint, bool(Obj, Vector2&, Obj), "OrvexEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(OrvexEngine.RectTransform,OrvexEngine.Vector2&,OrvexEngine.Camera)");
ORVEX_CANVAS_CALL(s_PixelAdjustRect, void(Obj, Obj, Rect&), "OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(OrvexEngine.RectTransform,OrvexEngine.Canvas,OrvexEngine.Rect&)");
ORVEX_CANVAS_CALL(s_PixelAdjustPoint, void(Vector2&, Obj, Obj, Vector2&), "OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(OrvexEngine.Vector2&,OrvexEngine.Transform,OrvexEngine.Canvas,OrvexEngine.Vector2&)");
#undef ORVEX_CANVAS_CALL

class EngineCanvasServices final : public CanvasServices
{
public:
    Component* CanvasRendererOf(GameObject* gameObject) override
    {
        Kestro::SystemType* type = EngineType("CanvasRenderer");
        return type != nullptr ? gameObject->GetComponent(type) : nullptr;
    }
    void CanvasesInParents(GameObject* gameObject, Kestro::ListRef<Component*> canvases) override
    {
        canvases.Clear();
        Kestro::SystemType* type = EngineType("Canvas");
        if (type == nullptr)
            return;
        Kestro::ArrayRef<Component*> found = gameObject->GetComponentsInParent(type, false);
        for (std::int32_t i = 0; found && i < found.Length(); ++i)
            canvases.Add(found.GetAt(i));
    }
    bool IsCanvas(Component* component) override { return IsOfEngineClass(component, "Canvas"); }
    bool IsCanvasGroup(Component* component) override { return IsOfEngineClass(component, "CanvasGroup"); }

    bool CanvasIsActiveAndEnabled(Component* canvas) override
    {
        return static_cast<Behaviour*>(canvas)->get_isActiveAndEnabled();
    }
    bool CanvasOverrideSorting(Component* canvas) override { return s_OverrideSorting(canvas); }
    bool CanvasPixelPerfect(Component* canvas) override { return s_PixelPerfect(canvas); }
    CanvasRenderMode CanvasRenderModeOf(Component* canvas) override
    {
        return static_cast<CanvasRenderMode>(s_RenderMode(canvas));
    }
    Camera* CanvasWorldCamera(Component* canvas) override { return static_cast<Camera*>(s_WorldCamera(canvas)); }
    std::int32_t CanvasSortingOrder(Component* canvas) override { return s_SortingOrder(canvas); }
    std::int32_t CanvasRenderOrder(Component* canvas) override { return s_RenderOrder(canvas); }
    std::int32_t CanvasSortingLayerID(Component* canvas) override { return s_SortingLayerID(canvas); }
    Material* DefaultCanvasMaterial() override { return static_cast<Material*>(s_DefaultMaterial()); }
    void AddWillRenderCanvases(Kestro::DelegateRef<void()> handler) override { s_AddWillRender(handler.Get()); }

    bool CanvasGroupAcceptsRaycastAt(Component* group, Vector2 screenPoint, Camera* camera) override
    {
        return s_GroupAccepts(group, screenPoint, camera);
    }
    bool CanvasGroupIgnoreParentGroups(Component* group) override { return s_IgnoreParentGroups(group); }

    Color RendererGetColor(Component* renderer) override
    {
        Color color{};
        s_GetColor(renderer, color);
        return color;
    }
    void RendererSetColor(Component* renderer, Color color) override { s_SetColor(renderer, color); }
    void RendererEnableRectClipping(Component* renderer, Rect rect) override { s_EnableRectClipping(renderer, rect); }
    void RendererDisableRectClipping(Component* renderer) override { s_DisableRectClipping(renderer); }
    void RendererSetHasPopInstruction(Component* renderer, bool value) override
    {
        s_SetHasPopInstruction(renderer, value);
    }
    void RendererSetMaterialCount(Component* renderer, std::int32_t count) override
    {
        s_SetMaterialCount(renderer, count);
    }
    void RendererSetMaterial(Component* renderer, Material* material, std::int32_t index) override
    {
        s_SetMaterial(renderer, material, index);
    }
    void RendererSetPopMaterialCount(Component* renderer, std::int32_t count) override
    {
        s_SetPopMaterialCount(renderer, count);
    }
    void RendererSetPopMaterial(Component* renderer, Material* material, std::int32_t index) override
    {
        s_SetPopMaterial(renderer, material, index);
    }
    void RendererSetTexture(Component* renderer, Texture* texture) override { s_SetTexture(renderer, texture); }
    void RendererSetMesh(Component* renderer, Mesh* mesh) override { s_SetMesh(renderer, mesh); }
    void RendererClear(Component* renderer) override { s_Clear(renderer); }
    bool RendererGetCull(Component* renderer) override { return s_GetCull(renderer); }
    void RendererSetCull(Component* renderer, bool cull) override { s_SetCull(renderer, cull); }
    std::int32_t RendererAbsoluteDepth(Component* renderer) override { return s_AbsoluteDepth(renderer); }
    bool RendererHasMoved(Component* renderer) override { return s_HasMoved(renderer); }

    Rect RectOf(Transform* rectTransform) override
    {
        Rect rect{};
        s_GetRect(rectTransform, rect);
        return rect;
    }
    void WorldCorners(Transform* rectTransform, Vector3 (&corners)[4]) override
    {
        Kestro::ArrayRef<Vector3> array = Kestro::ArrayRef<Vector3>::New(4);
        s_GetWorldCorners(rectTransform, array.Get());
        for (std::int32_t i = 0; i < 4; ++i)
            corners[i] = array.GetAt(i);
    }
    Vector2 AnchorMin(Transform* rectTransform) override
    {
        Vector2 anchor{};
        s_GetAnchorMin(rectTransform, anchor);
        return anchor;
    }
    void SetAnchorMax(Transform* rectTransform, Vector2 anchor) override { s_SetAnchorMax(rectTransform, anchor); }
    void SetSizeDelta(Transform* rectTransform, Vector2 size) override { s_SetSizeDelta(rectTransform, size); }
    bool RectangleContainsScreenPoint(Transform* rectTransform, Vector2 screenPoint, Camera* camera) override
    {
        return s_ContainsScreenPoint(rectTransform, screenPoint, camera);
    }
    Rect PixelAdjustRect(Transform* rectTransform, Component* canvas) override
    {
        Rect rect{};
        s_PixelAdjustRect(rectTransform, canvas, rect);
        return rect;
    }
    Vector2 PixelAdjustPoint(Vector2 point, Transform* transform, Component* canvas) override
    {
        Vector2 result{};
        s_PixelAdjustPoint(point, transform, canvas, result);
        return result;
    }
};

EngineCanvasServices s_EngineServices;
CanvasServices* s_Installed = nullptr;
} // namespace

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
