#pragma once
// A stand-in for the canvas module, for the tests of the UI's graphics: canvases and canvas
// renderers are script components of the tests (TestCanvas, TestCanvasRenderer) whose fields the
// tests set and read, rects are kept per transform (100 x 100 at the transform's position unless
// set), and the world is the screen (one unit a pixel, no camera).
//   CanvasStandIn canvas;                          // installed while it lives
//   canvas.SetRect(image->get_transform(), Rect{0, 0, 50, 20});

#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/Core/Graphic.h"

#include <map>

namespace UITestScripts
{
struct TestCanvas : OrvexEngine::MonoBehaviour
{
    bool m_OverrideSorting;
    bool m_PixelPerfect;
    std::int32_t m_SortingOrder;
    float m_ScaleFactor = 1.0F;
};

// A canvas group: its two flags as fields.
struct TestCanvasGroup : OrvexEngine::MonoBehaviour
{
    bool m_Interactable = true;
    bool m_IgnoreParentGroups;
};

// Mostly a record of what a graphic sent to its renderer. Depth, cull and moved state go the other
// way: the test sets them and the UI code reads them back.
struct TestCanvasRenderer : OrvexEngine::MonoBehaviour
{
    std::int32_t m_Depth = -1;
    bool m_Cull;
    bool m_HasMoved;
    bool m_ClipEnabled;
    OrvexEngine::Rect m_Clip;
    bool m_HasPopInstruction;
    std::int32_t m_PopMaterialCount;
    OrvexEngine::Material* m_PopMaterial;
    OrvexEngine::Material* m_Material;
    OrvexEngine::Texture* m_Texture;
    // -1 means that no mesh is set, as at the start and after RendererClear; an uploaded mesh
    // without vertices gives 0.
    std::int32_t m_MeshVertices = -1;
    // Counts uploads over the renderer's whole life; clearing the renderer does not reset it.
    std::int32_t m_MeshUploads;
    // Changed only by a mesh with at least three UVs; a smaller mesh leaves the earlier values in
    // place.
    OrvexEngine::Vector2 m_FirstUV;
    OrvexEngine::Vector2 m_ThirdUV;
    OrvexEngine::Color m_Color = OrvexEngine::Color{1, 1, 1, 1};
};

class CanvasStandIn final : public OrvexEngine::UI::CanvasServices
{
public:
    CanvasStandIn() { Install(this); }
    ~CanvasStandIn() override { Install(nullptr); }

    void SetRect(OrvexEngine::Transform* transform, OrvexEngine::Rect rect)
    {
        // A later call for the same transform replaces its rect.
        m_Rects[transform->GetInstanceID()] = rect;
    }
    // Gives what was last passed to SetSizeDelta, not the transform's own value; a transform not
    // seen before gets a default entry.
    OrvexEngine::Vector2 SizeDelta(OrvexEngine::Transform* transform) { return m_Sizes[transform->GetInstanceID()]; }
    OrvexEngine::Vector2 AnchorMax(OrvexEngine::Transform* transform)
    {
        return m_AnchorMax[transform->GetInstanceID()];
    }

    using Component = OrvexEngine::Component;
    using Rect = OrvexEngine::Rect;
    using Vector2 = OrvexEngine::Vector2;

    // Unchecked, like the cast below: the component must really be of that test type, which
    // IsCanvas can tell for canvases.
    static TestCanvas* AsCanvas(Component* c) { return static_cast<TestCanvas*>(c); }
    static TestCanvasRenderer* AsRenderer(Component* c) { return static_cast<TestCanvasRenderer*>(c); }

    Component* CanvasRendererOf(OrvexEngine::GameObject* gameObject) override
    {
        TestCanvasRenderer* renderer = gameObject->GetComponent<TestCanvasRenderer>();
        // By default a missing renderer stays null, so a test can see how a graphic copes without
        // one.
        if (renderer == nullptr && m_AddsRenderers)
            renderer = gameObject->AddComponent<TestCanvasRenderer>();
        return renderer;
    }
    // Whether a graphic's object without a test renderer gets one when asked for it, as the
    // engine gives every graphic its canvas renderer (for code that makes graphics itself).
    bool m_AddsRenderers = false;
    Component* AddCanvasRenderer(OrvexEngine::GameObject* gameObject) override
    {
        return gameObject->AddComponent<TestCanvasRenderer>();
    }
    void CanvasesInParents(OrvexEngine::GameObject* gameObject, Kestro::ListRef<Component*> canvases) override
    {
        // The caller's list is filled in place, so entries from an earlier query have to go first.
        canvases.Clear();
        Kestro::ArrayRef<TestCanvas*> found = gameObject->GetComponentsInParent<TestCanvas>(false);
        // The array is tested along with the index, so a null result leaves the list empty.
        for (std::int32_t i = 0; found && i < found.Length(); ++i)
            canvases.Add(found.GetAt(i));
    }
    bool IsCanvas(Component* c) override
    {
        // Subclasses of the test canvas count too, and null gives false.
        return c != nullptr && c->GetClass()->IsSubclassOf(Kestro::ClassOf<TestCanvas*>());
    }
    bool IsCanvasGroup(Component* c) override
    {
        return c != nullptr && c->GetClass()->IsSubclassOf(Kestro::ClassOf<TestCanvasGroup*>());
    }
    bool CanvasIsActiveAndEnabled(Component* c) override { return AsCanvas(c)->get_isActiveAndEnabled(); }
    bool CanvasOverrideSorting(Component* c) override { return AsCanvas(c)->m_OverrideSorting; }
    bool CanvasPixelPerfect(Component* c) override { return AsCanvas(c)->m_PixelPerfect; }
    // Overlay mode goes with the null world camera below: points are compared in screen units
    // without a projection.
    OrvexEngine::UI::CanvasRenderMode CanvasRenderModeOf(Component*) override
    {
        return OrvexEngine::UI::CanvasRenderMode::ScreenSpaceOverlay;
    }
    OrvexEngine::Camera* CanvasWorldCamera(Component*) override { return nullptr; }
    std::int32_t CanvasSortingOrder(Component* c) override { return AsCanvas(c)->m_SortingOrder; }
    std::int32_t CanvasRenderOrder(Component*) override { return 0; }
    std::int32_t CanvasSortingLayerID(Component*) override { return 0; }
    // Passed on as the test stored it, so 0 or NaN reaches the UI code.
    float CanvasScaleFactor(Component* c) override { return AsCanvas(c)->m_ScaleFactor; }
    OrvexEngine::Material* DefaultCanvasMaterial() override { return nullptr; }
    // Holds a single handler: a later call replaces the earlier one. Nothing here invokes it, so a
    // test that wants the callback calls s_WillRender itself.
    void AddWillRenderCanvases(Kestro::DelegateRef<void()> handler) override { s_WillRender = handler; }
    bool CanvasGroupAcceptsRaycastAt(Component*, Vector2, OrvexEngine::Camera*) override { return true; }
    bool CanvasGroupIgnoreParentGroups(Component* c) override
    {
        return static_cast<TestCanvasGroup*>(c)->m_IgnoreParentGroups;
    }
    bool CanvasGroupInteractable(Component* c) override { return static_cast<TestCanvasGroup*>(c)->m_Interactable; }

    OrvexEngine::Color RendererGetColor(Component* r) override { return AsRenderer(r)->m_Color; }
    void RendererSetColor(Component* r, OrvexEngine::Color color) override { AsRenderer(r)->m_Color = color; }
    void RendererEnableRectClipping(Component* r, Rect rect) override
    {
        // The flag and the rect are stored apart. Disabling clears just the flag, so m_Clip is
        // meaningful only while m_ClipEnabled is true.
        AsRenderer(r)->m_ClipEnabled = true;
        AsRenderer(r)->m_Clip = rect;
    }
    void RendererDisableRectClipping(Component* r) override { AsRenderer(r)->m_ClipEnabled = false; }
    void RendererSetHasPopInstruction(Component* r, bool value) override { AsRenderer(r)->m_HasPopInstruction = value; }
    // The count is dropped, and the setter below ignores its index, so m_Material is the last
    // material set at whatever index.
    void RendererSetMaterialCount(Component*, std::int32_t) override {}
    void RendererSetMaterial(Component* r, OrvexEngine::Material* m, std::int32_t) override
    {
        AsRenderer(r)->m_Material = m;
    }
    void RendererSetPopMaterialCount(Component* r, std::int32_t count) override
    {
        AsRenderer(r)->m_PopMaterialCount = count;
    }
    void RendererSetPopMaterial(Component* r, OrvexEngine::Material* m, std::int32_t) override
    {
        AsRenderer(r)->m_PopMaterial = m;
    }
    void RendererSetTexture(Component* r, OrvexEngine::Texture* t) override { AsRenderer(r)->m_Texture = t; }
    void RendererSetMesh(Component* r, OrvexEngine::Mesh* mesh) override
    {
        TestCanvasRenderer* renderer = AsRenderer(r);
        // The UVs may be null or shorter than the vertices, so their length is tested before two
        // of them are kept.
        Kestro::ArrayRef<OrvexEngine::Vector2> uv = mesh->get_uv();
        renderer->m_MeshVertices = mesh->get_vertices().Length();
        ++renderer->m_MeshUploads;
        if (uv && uv.Length() >= 3)
        {
            // UVs 0 and 2 are opposite corners when a quad's vertices go round its outline, enough
            // to tell which part of the texture it shows.
            renderer->m_FirstUV = uv.GetAt(0);
            renderer->m_ThirdUV = uv.GetAt(2);
        }
    }
    // Resets the vertex count alone; material, texture, colour and upload count stay as they were.
    void RendererClear(Component* r) override { AsRenderer(r)->m_MeshVertices = -1; }
    bool RendererGetCull(Component* r) override { return AsRenderer(r)->m_Cull; }
    void RendererSetCull(Component* r, bool cull) override { AsRenderer(r)->m_Cull = cull; }
    std::int32_t RendererAbsoluteDepth(Component* r) override { return AsRenderer(r)->m_Depth; }
    bool RendererHasMoved(Component* r) override { return AsRenderer(r)->m_HasMoved; }

    Rect RectOf(OrvexEngine::Transform* t) override
    {
        // Uses find, so that asking for a rect does not add an entry and the default of 100 x 100
        // keeps applying.
        auto found = m_Rects.find(t->GetInstanceID());
        return found != m_Rects.end() ? found->second : Rect{0, 0, 100, 100};
    }
    void WorldCorners(OrvexEngine::Transform* t, OrvexEngine::Vector3 (&corners)[4]) override
    {
        const Rect r = RectOf(t);
        const OrvexEngine::Vector3 p = t->get_position();
        // The corners go round from the lower left through upper left and upper right to the lower
        // right. Position (10, 20) with rect {0, 0, 50, 20} gives (10, 20) first and (60, 40)
        // third. Rotation and scale are left out.
        corners[0] = OrvexEngine::Vector3{p.x + r.m_XMin, p.y + r.m_YMin, p.z};
        corners[1] = OrvexEngine::Vector3{p.x + r.m_XMin, p.y + r.m_YMin + r.m_Height, p.z};
        corners[2] = OrvexEngine::Vector3{p.x + r.m_XMin + r.m_Width, p.y + r.m_YMin + r.m_Height, p.z};
        corners[3] = OrvexEngine::Vector3{p.x + r.m_XMin + r.m_Width, p.y + r.m_YMin, p.z};
    }
    // The same for every transform, so expected anchors in a test can be worked out from these two
    // numbers.
    Vector2 AnchorMin(OrvexEngine::Transform*) override { return Vector2{0.25F, 0.5F}; }
    void SetAnchorMax(OrvexEngine::Transform* t, Vector2 anchor) override { m_AnchorMax[t->GetInstanceID()] = anchor; }
    void SetSizeDelta(OrvexEngine::Transform* t, Vector2 size) override { m_Sizes[t->GetInstanceID()] = size; }
    bool RectangleContainsScreenPoint(OrvexEngine::Transform* t, Vector2 point, OrvexEngine::Camera*) override
    {
        OrvexEngine::Vector3 corners[4];
        WorldCorners(t, corners);
        // Corners 0 and 2 are enough because the rect is not rotated. Points on an edge count as
        // inside; a rect of negative width or height contains none.
        return point.x >= corners[0].x && point.x <= corners[2].x && point.y >= corners[0].y && point.y <= corners[2].y;
    }
    // No snapping takes place here, even for a canvas whose m_PixelPerfect is set, so rects and
    // points come back unchanged.
    Rect PixelAdjustRect(OrvexEngine::Transform* t, Component*) override { return RectOf(t); }
    Vector2 PixelAdjustPoint(Vector2 point, OrvexEngine::Transform*, Component*) override { return point; }

    inline static Kestro::DelegateRef<void()> s_WillRender;

private:
    // Keyed by ID, so no transform pointers are held and entries of destroyed transforms do no
    // more than take up room.
    std::map<std::int32_t, Rect> m_Rects;
    std::map<std::int32_t, Vector2> m_Sizes;
    std::map<std::int32_t, Vector2> m_AnchorMax;
};
} // namespace UITestScripts
