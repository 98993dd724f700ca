/*
 * Implements the base of drawable UI elements and the registry that lists graphics by canvas. A
 * change sets a dirty flag and queues the element; the scheduler later calls Rebuild, which pushes
 * geometry and material to the canvas renderer. Other components on the same object can alter the
 * mesh and the material on the way. The enable, disable and parent-change messages keep the cached
 * canvas and the registry in step, so removal from the old canvas comes before m_Canvas is
 * replaced or forgotten, or uses a saved copy. One mesh and one vertex helper are shared, so
 * graphics are built one at a time.
 */
#include "Scripts/UI/Core/Graphic.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Scripts/Engine/Canvas/Canvases.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/EventSystems/Recyclers.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
// Null until some code assigns it. Graphics reach layout through this pointer and so need no
// direct dependency on it.
void (*LayoutRebuildHook::s_MarkLayoutForRebuild)(Transform*) = nullptr;

// Shared by all graphics and filled on first use. The mesh and the helper hold the latest
// graphic's data and are overwritten by the next build, so nothing may rely on their contents
// later.
Material* Graphic::s_DefaultGraphicMaterial = nullptr;
Texture2D* Graphic::s_WhiteTexture = nullptr;
Mesh* Graphic::s_SharedMesh = nullptr;
VertexHelper* Graphic::s_SharedVertexHelper = nullptr;
CanvasGraphicRegistry* CanvasGraphicRegistry::s_Instance = nullptr;
IndexedList* CanvasGraphicRegistry::s_Empty = nullptr;

// The list is taken by reference because it is created at the first listener; a graphic without
// listeners keeps null. Delegates are stored as plain objects, and Notify turns them back into
// delegates.
void Graphic::AddListener(Kestro::ListRef<Kestro::Object*>& listeners, Kestro::DelegateRef<void()> action)
{
    if (!listeners)
        listeners = Kestro::ListRef<Kestro::Object*>::New();
    listeners.Add(action.Get());
}

void Graphic::RemoveListener(Kestro::ListRef<Kestro::Object*> listeners, Kestro::DelegateRef<void()> action)
{
    if (listeners)
        listeners.Remove(action.Get());
}

// An equal colour costs nothing. A new one dirties the vertices, not the material, because
// OnPopulateMesh writes the colour into each vertex.
void Graphic::set_color(Color color)
{
    if (color.r == m_Color.r && color.g == m_Color.g && color.b == m_Color.b && color.a == m_Color.a)
        return;
    m_Color = color;
    MarkVerticesDirty();
}

// A graphic without a renderer gives -1, the same value the services give for one not drawn yet.
std::int32_t Graphic::get_depth()
{
    Component* renderer = get_canvasRenderer();
    return renderer != nullptr ? Canvas().RendererAbsoluteDepth(renderer) : -1;
}

Transform* Graphic::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = get_transform();
    return m_RectTransform;
}

// Uses the engine's presence test, so a cached renderer that has been destroyed is looked up
// again. While none exists, each call repeats the lookup and may answer null.
Component* Graphic::get_canvasRenderer()
{
    if (!Alive(m_CanvasRenderer))
        m_CanvasRenderer = Canvas().CanvasRendererOf(get_gameObject());
    return m_CanvasRenderer;
}

// Searches again when the cached canvas is missing or destroyed. The result can still be null,
// which callers here check.
Component* Graphic::get_canvas()
{
    if (!Alive(m_Canvas))
        FindCanvas();
    return m_Canvas;
}

// The list runs from the nearest canvas outwards and the first active and enabled one wins: with a
// disabled parent canvas and two enabled ones above it, the lower of those two is taken. The list
// is borrowed from the recycler and handed back at the end, so no path may return in between.
void Graphic::FindCanvas()
{
    Kestro::ListRef<Component*> canvases = ListRecycler<Component*>::Take();
    Canvas().CanvasesInParents(get_gameObject(), canvases);
    if (canvases.Count() == 0)
        m_Canvas = nullptr;
    else
        for (std::int32_t i = 0; i < canvases.Count(); ++i)
            if (Canvas().CanvasIsActiveAndEnabled(canvases.GetAt(i)))
            {
                m_Canvas = canvases.GetAt(i);
                break;
            }
    ListRecycler<Component*>::Give(canvases);
}

void Graphic::Notify(Kestro::ListRef<Kestro::Object*> listeners)
{
    if (!listeners)
        return;
    for (std::int32_t i = 0; i < listeners.Count(); ++i)
        Kestro::DelegateRef<void()>::FromObject(listeners.GetAt(i))();
}

// Each of the three calls checks for itself that the element is active, so on an inactive one this
// does nothing; OnEnable makes up for it.
void Graphic::MarkAllDirty()
{
    MarkLayoutDirty();
    MarkVerticesDirty();
    MarkMaterialDirty();
}

// Unlike the other two marks this sets no flag of its own: the request goes to the layout hook
// with the element's transform.
void Graphic::MarkLayoutDirty()
{
    if (!IsActiveElement())
        return;
    LayoutRebuildHook::MarkLayoutForRebuild(get_rectTransform());
    Notify(m_LayoutDirtyListeners);
}

// The flag is set before queueing and the queue's answer is ignored. False may just mean that a
// material change already queued the element, and one Rebuild handles both flags. If the queue
// refuses, the flag still stands for a later rebuild.
void Graphic::MarkVerticesDirty()
{
    if (!IsActiveElement())
        return;
    m_VerticesDirty = true;
    CanvasRebuildScheduler::TryQueueGraphicRebuild(this);
    Notify(m_VerticesDirtyListeners);
}

void Graphic::MarkMaterialDirty()
{
    if (!IsActiveElement())
        return;
    m_MaterialDirty = true;
    CanvasRebuildScheduler::TryQueueGraphicRebuild(this);
    Notify(m_MaterialDirtyListeners);
}

Material* Graphic::get_defaultMaterial()
{
    if (s_DefaultGraphicMaterial == nullptr)
        s_DefaultGraphicMaterial = Canvas().DefaultCanvasMaterial();
    return s_DefaultGraphicMaterial;
}

// An unset or destroyed material falls back to the shared default, so a graphic can be drawn
// without one assigned.
Material* Graphic::get_material()
{
    return Alive(m_Material) ? m_Material : get_defaultMaterial();
}

void Graphic::set_material(Material* material)
{
    // Compares with the assigned field, not with get_material, so assigning the default material
    // explicitly to a graphic that has none still counts as a change.
    if (m_Material == material)
        return;
    m_Material = material;
    MarkMaterialDirty();
}

// Passes the material through the adjusters on the object in component order, each receiving the
// result of the one before: with adjusters A and then B the renderer gets B's answer to A's
// answer. Components without the interface give a null call table and are passed over. The
// assigned material field is left as it was.
Material* Graphic::get_materialForRendering()
{
    Kestro::ListRef<Component*> components = ListRecycler<Component*>::Take();
    get_gameObject()->GetComponents<Component>(components);
    Material* current = get_material();
    for (std::int32_t i = 0; i < components.Count(); ++i)
        if (IMaterialAdjuster::Calls* adjuster = Kestro::CallsOf<IMaterialAdjuster>(components.GetAt(i)))
            current = adjuster->AdjustMaterial(current);
    ListRecycler<Component*>::Give(components);
    return current;
}

// Null until the first graphic is enabled, since OnEnable fetches the texture.
Texture* Graphic::get_mainTexture()
{
    return s_WhiteTexture;
}

// Called for each graphic stage, but works in BeforeRender alone. The flags are cleared after
// their push, so an early return leaves them set and the work pending.
void Graphic::Rebuild(CanvasRebuildStage stage)
{
    Component* renderer = get_canvasRenderer();
    // A culled graphic is not rebuilt. Its dirty flags survive, and a rebuild after it becomes
    // visible again brings it up to date.
    if (renderer == nullptr || Canvas().RendererGetCull(renderer))
        return;
    if (stage != CanvasRebuildStage::BeforeRender)
        return;
    if (m_VerticesDirty)
    {
        PushGeometry();
        m_VerticesDirty = false;
    }
    if (m_MaterialDirty)
    {
        PushMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::PushMaterial()
{
    if (!IsActiveElement())
        return;
    Component* renderer = get_canvasRenderer();
    // The count comes first so that index 0 exists when the material is stored there.
    Canvas().RendererSetMaterialCount(renderer, 1);
    Canvas().RendererSetMaterial(renderer, get_materialForRendering(), 0);
    Canvas().RendererSetTexture(renderer, get_mainTexture());
}

// The two paths differ in what modifiers receive: BuildMesh gives them the vertex helper before
// the mesh is filled, BuildMeshLegacy gives them the finished mesh.
void Graphic::PushGeometry()
{
    if (m_LegacyMeshBuild)
        BuildMeshLegacy();
    else
        BuildMesh();
}

Mesh* Graphic::get_sharedMesh()
{
    // The mesh is an engine object that can be destroyed while the static still points to it, so
    // the presence test is used and a new one is made when needed.
    if (!Alive(s_SharedMesh))
    {
        s_SharedMesh = Mesh::New();
        s_SharedMesh->set_name(Kestro::String::New(kSharedMeshName));
        s_SharedMesh->set_hideFlags(HideFlags::HideAndDontSave);
    }
    return s_SharedMesh;
}

VertexHelper* Graphic::get_sharedVertexHelper()
{
    if (s_SharedVertexHelper == nullptr)
        s_SharedVertexHelper = VertexHelper::New();
    return s_SharedVertexHelper;
}

// Fills the helper, lets the modifiers change it, and copies it into the shared mesh for the
// renderer. FillMesh has to follow the modifiers, or their changes would be missing from what is
// drawn.
void Graphic::BuildMesh()
{
    VertexHelper* helper = get_sharedVertexHelper();
    Transform* rectTransform = get_rectTransform();
    const Rect rect = rectTransform != nullptr ? Canvas().RectOf(rectTransform) : Rect{0, 0, -1, -1};
    if (rectTransform != nullptr && rect.m_Width >= 0 && rect.m_Height >= 0)
        OnPopulateMesh(helper);
    else
        helper->Clear();
    Kestro::ListRef<Component*> components = ListRecycler<Component*>::Take();
    get_gameObject()->GetComponents<Component>(components);
    // Modifiers run even when the helper was just cleared, so they must cope with no vertices and
    // may add some.
    for (std::int32_t i = 0; i < components.Count(); ++i)
        if (IMeshModifier::Calls* modifier = Kestro::CallsOf<IMeshModifier>(components.GetAt(i)))
            modifier->ModifyMesh(helper);
    ListRecycler<Component*>::Give(components);
    Mesh* mesh = get_sharedMesh();
    helper->FillMesh(mesh);
    Canvas().RendererSetMesh(get_canvasRenderer(), mesh);
}

// Same steps as BuildMesh, but the mesh is filled before the modifiers run and they edit it
// directly.
void Graphic::BuildMeshLegacy()
{
    Mesh* mesh = get_sharedMesh();
    Transform* rectTransform = get_rectTransform();
    const Rect rect = rectTransform != nullptr ? Canvas().RectOf(rectTransform) : Rect{0, 0, -1, -1};
    if (rectTransform != nullptr && rect.m_Width >= 0 && rect.m_Height >= 0)
        OnPopulateMesh(mesh);
    else
        mesh->Clear(true);
    Kestro::ListRef<Component*> components = ListRecycler<Component*>::Take();
    get_gameObject()->GetComponents<Component>(components);
    for (std::int32_t i = 0; i < components.Count(); ++i)
        if (IMeshModifier::Calls* modifier = Kestro::CallsOf<IMeshModifier>(components.GetAt(i)))
            modifier->ModifyMesh(mesh);
    ListRecycler<Component*>::Give(components);
    Canvas().RendererSetMesh(get_canvasRenderer(), mesh);
}

// Builds through the helper version and copies the result, so the base quad is the same on both
// build paths.
void Graphic::OnPopulateMesh(Mesh* mesh)
{
    VertexHelper* helper = get_sharedVertexHelper();
    OnPopulateMesh(helper);
    helper->FillMesh(mesh);
}

// Draws one quad over the pixel-adjusted rectangle, corners in the order bottom-left, top-left,
// top-right, bottom-right. A rectangle at (-50, -20) sized 100 by 40 gives (-50, -20), (-50, 20),
// (50, 20) and (50, -20), with texture coordinates running from 0 to 1 on both axes.
void Graphic::OnPopulateMesh(VertexHelper* helper)
{
    const Rect r = PixelAdjustedRect();
    const Color32 c = Color32::op_Implicit(get_color());
    // The helper is shared and still holds the previous graphic's vertices, so without this the
    // indices below would point at the wrong ones.
    helper->Clear();
    helper->AddVert(Vector3{r.m_XMin, r.m_YMin, 0}, c, Vector2{0, 0});
    helper->AddVert(Vector3{r.m_XMin, r.m_YMin + r.m_Height, 0}, c, Vector2{0, 1});
    helper->AddVert(Vector3{r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, 0}, c, Vector2{1, 1});
    helper->AddVert(Vector3{r.m_XMin + r.m_Width, r.m_YMin, 0}, c, Vector2{1, 0});
    // The two triangles share the diagonal from corner 0 to corner 2 and turn the same way, so
    // both face the same side.
    helper->AddTriangle(0, 1, 2);
    helper->AddTriangle(2, 3, 0);
}

// Without a canvas, or on one that is not pixel perfect, the plain rectangle is used.
Rect Graphic::PixelAdjustedRect()
{
    Component* canvas = get_canvas();
    if (canvas == nullptr || !Canvas().CanvasPixelPerfect(canvas))
        return Canvas().RectOf(get_rectTransform());
    return Canvas().PixelAdjustRect(get_rectTransform(), canvas);
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    Component* canvas = get_canvas();
    if (canvas == nullptr || !Canvas().CanvasPixelPerfect(canvas))
        return point;
    return Canvas().PixelAdjustPoint(point, get_transform(), canvas);
}

// Walks from the graphic up through its ancestors and stops at the first refusal. On each object,
// canvas groups and raycast filters are asked in component order. The walk ends at the root or
// after an object whose canvas overrides sorting.
bool Graphic::AcceptsRaycast(Vector2 screenPoint, Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    Kestro::ListRef<Component*> components = ListRecycler<Component*>::Take();
    bool ignoreParentGroups = false;
    bool accepted = true;
    for (Transform* current = get_transform(); current != nullptr && accepted;)
    {
        current->get_gameObject()->GetComponents<Component>(components);
        bool lastLevel = false;
        for (std::int32_t i = 0; i < components.Count() && accepted; ++i)
        {
            Component* component = components.GetAt(i);
            // The flag ends the climb, not this level: the remaining components on the same object
            // are still asked.
            if (Canvas().IsCanvas(component) && Canvas().CanvasOverrideSorting(component))
                lastLevel = true;
            if (Canvas().IsCanvasGroup(component))
            {
                // Set by a group lower down or earlier on this object. Further groups are then
                // skipped, but ordinary filters on the ancestors are still asked.
                if (ignoreParentGroups)
                    continue;
                // A refusal counts before the ignore setting is read. A child group that accepts
                // and ignores its parents shields the graphic from a parent group that blocks no
                // raycasts; a child group that refuses ends the walk at once.
                accepted = Canvas().CanvasGroupAcceptsRaycastAt(component, screenPoint, eventCamera);
                if (accepted && Canvas().CanvasGroupIgnoreParentGroups(component))
                    ignoreParentGroups = true;
                continue;
            }
            if (IRaycastLocationFilter::Calls* filter = Kestro::CallsOf<IRaycastLocationFilter>(component))
                accepted = filter->AcceptsRaycastAt(screenPoint, eventCamera);
        }
        current = lastLevel ? nullptr : current->get_parent();
    }
    ListRecycler<Component*>::Give(components);
    return accepted;
}

// Fades the renderer's colour from its current value, leaving m_Color alone, so no vertices are
// rebuilt during the fade. Nothing starts without a renderer, with both channel switches off, or
// when the renderer already has the target colour in all four channels.
void Graphic::FadeColorTo(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    Component* renderer = get_canvasRenderer();
    if (renderer == nullptr || (!useAlpha && !useRGB))
        return;
    const Color current = Canvas().RendererGetColor(renderer);
    if (current.r == target.r && current.g == target.g && current.b == target.b && current.a == target.a)
        return;
    ColorTransition fade{};
    // Both switches give All and RGB alone gives RGB. The last case must be alpha alone, since
    // neither was ruled out above.
    fade.m_TweenMode = useRGB && useAlpha ? ColorTransitionMode::All
                       : useRGB           ? ColorTransitionMode::RGB
                                          : ColorTransitionMode::Alpha;
    fade.m_Duration = duration;
    fade.m_StartColor = current;
    fade.m_TargetColor = target;
    fade.AddChangedListener(ColorTransitionCallback::Listener::Bind<&Graphic::SetRendererColor>(this));
    fade.m_IgnoreTimeScale = ignoreTimeScale;
    // The runner is made at the first fade and kept for later ones; graphics that never fade carry
    // none.
    if (m_ColorRunner == nullptr)
    {
        m_ColorRunner = ColorTransitionRunner::New();
        m_ColorRunner->Init(this);
    }
    m_ColorRunner->StartTween(fade);
}

// Receives the colour at each step of a fade. The renderer is looked up each time because it may
// be gone by then.
void Graphic::SetRendererColor(Color color)
{
    if (Component* renderer = get_canvasRenderer())
        Canvas().RendererSetColor(renderer, color);
}

// The canvas is found before registering, since the registry files graphics by canvas and ignores
// a missing one. Marking comes last, so the first rebuild finds the canvas and the white texture
// in place.
void Graphic::OnEnable()
{
    FindCanvas();
    CanvasGraphicRegistry::AddGraphic(get_canvas(), this);
    if (s_WhiteTexture == nullptr)
        s_WhiteTexture = Texture2D::get_whiteTexture();
    MarkAllDirty();
}

void Graphic::OnDisable()
{
    // Uses the field, not get_canvas, which could search again and name a canvas the graphic was
    // never registered with.
    CanvasGraphicRegistry::RemoveGraphic(m_Canvas, this);
    CanvasRebuildScheduler::DequeueTarget(this);
    // Clears what the renderer holds, so the disabled graphic stops being drawn.
    if (Component* renderer = get_canvasRenderer())
        Canvas().RendererClear(renderer);
    // Goes to the hook directly because MarkLayoutDirty does nothing for an inactive element, yet
    // the layout around it has to close the gap.
    LayoutRebuildHook::MarkLayoutForRebuild(get_rectTransform());
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    MarkVerticesDirty();
    // During the layout stages the size change can come from layout itself, and marking again
    // would queue the work just being done. The vertices are still marked, because the graphic
    // stages run afterwards in the same frame.
    if (!CanvasRebuildScheduler::IsRebuildingLayout())
        MarkLayoutDirty();
}

// Runs while the old parent is still in place: the registry entry is removed under the old canvas,
// and the layout that is losing the element is marked.
void Graphic::OnBeforeTransformParentChanged()
{
    CanvasGraphicRegistry::RemoveGraphic(m_Canvas, this);
    LayoutRebuildHook::MarkLayoutForRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    // Forgotten even when inactive, so an old parent's canvas is not kept; OnEnable searches again
    // later.
    m_Canvas = nullptr;
    if (!IsActiveElement())
        return;
    FindCanvas();
    CanvasGraphicRegistry::AddGraphic(m_Canvas, this);
    MarkAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    // Kept because the field is cleared next and the registry needs the old canvas to find the
    // entry to remove.
    Component* old = m_Canvas;
    m_Canvas = nullptr;
    if (!IsActiveElement())
        return;
    FindCanvas();
    // Registration moves when the canvas found differs from the old one; otherwise the existing
    // entry stands.
    if (!OrvexEngine::Object::CompareBaseObjects(m_Canvas, old))
    {
        CanvasGraphicRegistry::RemoveGraphic(old, this);
        if (IsActiveElement())
            CanvasGraphicRegistry::AddGraphic(m_Canvas, this);
    }
}

// Makes the registry and the shared empty list together at first use, so s_Empty may be read once
// this has been called.
CanvasGraphicRegistry* CanvasGraphicRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        auto* registry =
            static_cast<CanvasGraphicRegistry*>(Kestro::Object::New(Kestro::ClassOf<CanvasGraphicRegistry*>()));
        registry->m_Canvases = Kestro::ListRef<Kestro::Object*>::New();
        registry->m_Lists = Kestro::ListRef<Kestro::Object*>::New();
        s_Instance = registry;
        s_Empty = IndexedList::New();
    }
    return s_Instance;
}

// A linear search by pointer. A canvas and its graphics sit at the same index in the two lists, so
// both must grow together.
IndexedList* CanvasGraphicRegistry::Find(Component* canvas)
{
    for (std::int32_t i = 0; i < m_Canvases.Count(); ++i)
        if (m_Canvases.GetAt(i) == canvas)
            return static_cast<IndexedList*>(m_Lists.GetAt(i));
    return nullptr;
}

void CanvasGraphicRegistry::AddGraphic(Component* canvas, Graphic* graphic)
{
    if (!Alive(canvas))
        return;
    CanvasGraphicRegistry* self = get_instance();
    IndexedList* graphics = self->Find(canvas);
    if (graphics == nullptr)
    {
        graphics = IndexedList::New();
        self->m_Canvases.Add(canvas);
        self->m_Lists.Add(graphics);
    }
    // A graphic already listed is not added twice, so a repeated registration does no harm.
    graphics->AddIfAbsent(graphic);
}

// The list stays paired with its canvas even when this empties it, and a later add uses it again.
void CanvasGraphicRegistry::RemoveGraphic(Component* canvas, Graphic* graphic)
{
    if (!Alive(canvas))
        return;
    if (IndexedList* graphics = get_instance()->Find(canvas))
        graphics->Remove(graphic);
}

// Answers the live list, not a copy. An unknown or null canvas gives the one shared empty list, so
// callers must treat the result as read-only; an element added to it would show up for other
// canvases.
IndexedList* CanvasGraphicRegistry::GraphicsOf(Component* canvas)
{
    CanvasGraphicRegistry* self = get_instance();
    IndexedList* graphics = canvas != nullptr ? self->Find(canvas) : nullptr;
    return graphics != nullptr ? graphics : s_Empty;
}
} // namespace UI
} // namespace OrvexEngine

#ifndef ORVEX_UI_CORE_CLASS
// Fixes the image and namespace, so each registration below states just its type, base and name.
#define ORVEX_UI_CORE_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)
#endif

// These three interfaces have no base and register no members; the code above reaches them through
// their native call tables.
ORVEX_UI_CORE_CLASS(OrvexEngine::UI::IMaterialAdjuster, void, "IMaterialAdjuster") {}
ORVEX_UI_CORE_CLASS(OrvexEngine::UI::IMeshModifier, void, "IMeshModifier") {}
ORVEX_UI_CORE_CLASS(OrvexEngine::UI::IRaycastLocationFilter, void, "IRaycastLocationFilter") {}

// Describes Graphic to the script runtime: its flags, required component, interface, fields and
// methods. The registered strings are the names scripts see, so changing one breaks scripts that
// use it, even if the C++ member keeps its name.
ORVEX_UI_CORE_CLASS(OrvexEngine::UI::Graphic, OrvexEngine::EventSystems::UIElementBehaviour, "Graphic")
{
    using OrvexEngine::UI::Graphic;
    using namespace OrvexEngine;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    c.Flags(Kestro::kClassAbstract);
    // The engine adds a canvas renderer with every graphic.
    static const RequiredComponentTypes s_RequiresRenderer{{Kestro::ClassOf<CanvasRenderer*>()}};
    // Passed by address, which is why the list of types is static and outlives this function.
    c.Attribute<RequireComponent>(&s_RequiresRenderer);
    Kestro::ImplementCalls<UI::ICanvasRebuildTarget, Graphic>(c);
    // Data saved under the older field name m_Mat still loads into this field through the second
    // attribute.
    c.Field("m_Material", &Graphic::m_Material, Kestro::kFieldFamily)
        .AddAttribute(Kestro::ClassOf<SerializeField*>())
        .AddAttribute(Kestro::ClassOf<Serialization::FormerlySerializedAsAttribute*>(), "m_Mat");
    c.Field("m_Color", &Graphic::m_Color, Kestro::kFieldPrivate).AddAttribute(Kestro::ClassOf<SerializeField*>());
    c.Field("m_ReceivesRaycasts", &Graphic::m_ReceivesRaycasts, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<SerializeField*>());
    c.Field("m_RectTransform", &Graphic::m_RectTransform, Kestro::kFieldPrivate);
    c.Field("m_CanvasRenderer", &Graphic::m_CanvasRenderer, Kestro::kFieldPrivate);
    c.Field("m_Canvas", &Graphic::m_Canvas, Kestro::kFieldPrivate);
    c.Field("m_VerticesDirty", &Graphic::m_VerticesDirty, Kestro::kFieldPrivate);
    c.Field("m_MaterialDirty", &Graphic::m_MaterialDirty, Kestro::kFieldPrivate);
    c.Field("m_LegacyMeshBuild", &Graphic::m_LegacyMeshBuild, Kestro::kFieldPrivate);
    c.Field("m_LayoutDirtyListeners", &Graphic::m_LayoutDirtyListeners, Kestro::kFieldFamily);
    c.Field("m_VerticesDirtyListeners", &Graphic::m_VerticesDirtyListeners, Kestro::kFieldFamily);
    c.Field("m_MaterialDirtyListeners", &Graphic::m_MaterialDirtyListeners, Kestro::kFieldFamily);
    c.Field("m_ColorRunner", &Graphic::m_ColorRunner, Kestro::kFieldPrivate);
    c.StaticField("s_DefaultGraphicMaterial", &Graphic::s_DefaultGraphicMaterial, Kestro::kFieldFamily);
    c.StaticField("s_WhiteTexture", &Graphic::s_WhiteTexture, Kestro::kFieldFamily);
    c.StaticField("s_SharedMesh", &Graphic::s_SharedMesh, Kestro::kFieldFamily);
    c.StaticField("s_SharedVertexHelper", &Graphic::s_SharedVertexHelper, Kestro::kFieldFamily);
    c.Method<&Graphic::get_color>("get_color", kVirtual);
    c.Method<&Graphic::SetRendererColor>("SetRendererColor", Kestro::kMethodPrivate);
    c.Method<&Graphic::FadeAlphaTo>("FadeAlphaTo");
    c.Method<&Graphic::set_color>("set_color", kVirtual);
    c.Method<&Graphic::get_receivesRaycasts>("get_receivesRaycasts", kVirtual);
    c.Method<&Graphic::set_receivesRaycasts>("set_receivesRaycasts", kVirtual);
    c.Method<&Graphic::get_depth>("get_depth");
    c.Method<&Graphic::get_rectTransform>("get_rectTransform");
    c.Method<&Graphic::get_canvasRenderer>("get_canvasRenderer");
    c.Method<&Graphic::get_canvas>("get_canvas");
    c.Method<&Graphic::MarkAllDirty>("MarkAllDirty", kVirtual);
    c.Method<&Graphic::MarkLayoutDirty>("MarkLayoutDirty", kVirtual);
    c.Method<&Graphic::MarkVerticesDirty>("MarkVerticesDirty", kVirtual);
    c.Method<&Graphic::MarkMaterialDirty>("MarkMaterialDirty", kVirtual);
    c.Method<&Graphic::get_defaultMaterial>("get_defaultMaterial", kVirtual);
    c.Method<&Graphic::get_material>("get_material", kVirtual);
    c.Method<&Graphic::set_material>("set_material", kVirtual);
    // Scripts see this method under another name than the C++ one: get_renderMaterial.
    c.Method<&Graphic::get_materialForRendering>("get_renderMaterial", kVirtual);
    c.Method<&Graphic::get_mainTexture>("get_mainTexture", kVirtual);
    c.Method<&Graphic::SnapToNativeSize>("SnapToNativeSize", kVirtual);
    c.Method<&Graphic::AcceptsRaycast>("AcceptsRaycast", kVirtual);
    c.Method<&Graphic::get_sharedMesh>("get_sharedMesh");
}

ORVEX_UI_CORE_CLASS(OrvexEngine::UI::CanvasGraphicRegistry, Kestro::Object, "CanvasGraphicRegistry")
{
    using OrvexEngine::UI::CanvasGraphicRegistry;
    c.Field("m_Canvases", &CanvasGraphicRegistry::m_Canvases, Kestro::kFieldPrivate);
    c.Field("m_Lists", &CanvasGraphicRegistry::m_Lists, Kestro::kFieldPrivate);
    c.StaticField("s_Instance", &CanvasGraphicRegistry::s_Instance, Kestro::kFieldPrivate);
    c.StaticField("s_Empty", &CanvasGraphicRegistry::s_Empty, Kestro::kFieldPrivate);
    c.Method<&CanvasGraphicRegistry::AddGraphic>("AddGraphic");
    c.Method<&CanvasGraphicRegistry::RemoveGraphic>("RemoveGraphic");
    c.Method<&CanvasGraphicRegistry::GraphicsOf>("GraphicsOf");
}
