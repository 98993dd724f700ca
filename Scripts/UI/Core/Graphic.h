#pragma once
// Graphic: the base of every UI element that draws. A change only raises a dirty flag and queues the
// graphic with the rebuild scheduler; in the frame's BeforeRender stage the graphic builds its mesh
// into the one mesh all graphics share, lets the mesh modifiers on its object rewrite it, and hands
// mesh, material and texture to its canvas renderer. While enabled it is listed under its canvas in
// CanvasGraphicRegistry, which the graphic raycaster hit-tests.
//   struct Swatch : Graphic { void OnPopulateMesh(VertexHelper* helper) override; };
//   swatch->set_color(red);   // rebuilt once before the canvases render
//
// The component interfaces a graphic consults on its object (InterfaceCalls.h):
// IMaterialAdjuster (its material, in component order), IMeshModifier (its mesh), and
// IRaycastLocationFilter (raycasts, on its object and the objects above it).

#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Materials/Materials.h"
#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/Engine/Textures/Textures.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/EventSystems/IndexedList.h"
#include "Scripts/UI/EventSystems/Transitions.h"
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct IMaterialAdjuster : Kestro::Interface
{
    struct Calls
    {
        virtual Material* AdjustMaterial(Material* baseMaterial) = 0;
    };
};

struct IMeshModifier : Kestro::Interface
{
    struct Calls
    {
        virtual void ModifyMesh(Mesh* mesh) = 0;
        virtual void ModifyMesh(VertexHelper* helper) = 0;
    };
};

struct IRaycastLocationFilter : Kestro::Interface
{
    struct Calls
    {
        virtual bool AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera) = 0;
    };
};

// Where a graphic announces that its layout must be computed again; the layout rebuilder installs
// its own operation here (nothing is done while none is installed).
struct LayoutRebuildHook
{
    static void (*s_MarkLayoutForRebuild)(Transform* rectTransform);
    static void MarkLayoutForRebuild(Transform* rectTransform)
    {
        if (s_MarkLayoutForRebuild != nullptr)
            s_MarkLayoutForRebuild(rectTransform);
    }
};

struct Graphic : EventSystems::UIElementBehaviour, ICanvasRebuildTarget::Calls
{
    static constexpr const char kSharedMeshName[] = "Shared UI Mesh";

    // Serialized.
    Material* m_Material = nullptr;
    Color m_Color = Color{1, 1, 1, 1};
    bool m_ReceivesRaycasts = true;

    // Run-time.
    Transform* m_RectTransform;
    Component* m_CanvasRenderer;
    Component* m_Canvas;
    bool m_VerticesDirty;
    bool m_MaterialDirty;
    bool m_LegacyMeshBuild = true;
    Kestro::ListRef<Kestro::Object*> m_LayoutDirtyListeners;
    Kestro::ListRef<Kestro::Object*> m_VerticesDirtyListeners;
    Kestro::ListRef<Kestro::Object*> m_MaterialDirtyListeners;
    // Made on the first fade.
    ColorTransitionRunner* m_ColorRunner;

    static Material* s_DefaultGraphicMaterial;
    static Texture2D* s_WhiteTexture;
    static Mesh* s_SharedMesh;
    static VertexHelper* s_SharedVertexHelper;

    virtual Color get_color() { return m_Color; }
    // Stored and the vertices marked dirty only when a component differs.
    virtual void set_color(Color color);
    virtual bool get_receivesRaycasts() { return m_ReceivesRaycasts; }
    virtual void set_receivesRaycasts(bool value) { m_ReceivesRaycasts = value; }
    bool get_legacyMeshBuild() { return m_LegacyMeshBuild; }
    void set_legacyMeshBuild(bool value) { m_LegacyMeshBuild = value; }
    // The canvas renderer's depth; -1 while the canvas has not drawn the graphic.
    std::int32_t get_depth();
    Transform* get_rectTransform();
    Component* get_canvasRenderer();
    Component* get_canvas();

    virtual void MarkAllDirty();
    virtual void MarkLayoutDirty();
    virtual void MarkVerticesDirty();
    virtual void MarkMaterialDirty();
    // A callback added twice runs twice; removal takes out one occurrence.
    void AddLayoutDirtyListener(Kestro::DelegateRef<void()> action) { AddListener(m_LayoutDirtyListeners, action); }
    void RemoveLayoutDirtyListener(Kestro::DelegateRef<void()> action)
    {
        RemoveListener(m_LayoutDirtyListeners, action);
    }
    void AddVerticesDirtyListener(Kestro::DelegateRef<void()> action) { AddListener(m_VerticesDirtyListeners, action); }
    void RemoveVerticesDirtyListener(Kestro::DelegateRef<void()> action)
    {
        RemoveListener(m_VerticesDirtyListeners, action);
    }
    void AddMaterialDirtyListener(Kestro::DelegateRef<void()> action) { AddListener(m_MaterialDirtyListeners, action); }
    void RemoveMaterialDirtyListener(Kestro::DelegateRef<void()> action)
    {
        RemoveListener(m_MaterialDirtyListeners, action);
    }

    virtual Material* get_defaultMaterial();
    // The serialized material, else the default one.
    virtual Material* get_material();
    virtual void set_material(Material* material);
    // The material passed through every material adjuster on the object, in component order.
    virtual Material* get_materialForRendering();
    virtual Texture* get_mainTexture();

    // ICanvasRebuildTarget.
    void Rebuild(CanvasRebuildStage stage) override;
    Transform* get_rebuildTransform() override { return get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsRebuildTargetDestroyed() override { return IsDestroyedElement(); }

    virtual void PushMaterial();
    virtual void PushGeometry();
    virtual void OnPopulateMesh(Mesh* mesh);
    // One quad over the pixel-adjusted rect in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper* helper);
    virtual void SnapToNativeSize() {}
    // The graphic and the raycast filters above it accept the point.
    virtual bool AcceptsRaycast(Vector2 screenPoint, Camera* eventCamera);

    // Fades the canvas renderer's colour (never `color`, and nothing is dirtied) from its current
    // value to the target, stopping any fade of this graphic still under way. Nothing without a
    // renderer, with both channel flags off, or when the renderer already shows the target.
    void FadeColorTo(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    void FadeColorTo(Color target, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        FadeColorTo(target, duration, ignoreTimeScale, useAlpha, true);
    }
    void FadeAlphaTo(float alpha, float duration, bool ignoreTimeScale)
    {
        FadeColorTo(AlphaOnlyColor(alpha), duration, ignoreTimeScale, true, false);
    }
    static Color AlphaOnlyColor(float alpha) { return Color{0, 0, 0, alpha}; }
    // The fade's callback.
    void SetRendererColor(Color color);

    Rect PixelAdjustedRect();
    Vector2 PixelAdjustPoint(Vector2 point);

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override { MarkAllDirty(); }
    void OnCanvasHierarchyChanged() override;

    static Mesh* get_sharedMesh();
    static VertexHelper* get_sharedVertexHelper();

protected:
    void FindCanvas();
    void BuildMesh();
    void BuildMeshLegacy();
    static void Notify(Kestro::ListRef<Kestro::Object*> listeners);
    static void AddListener(Kestro::ListRef<Kestro::Object*>& listeners, Kestro::DelegateRef<void()> action);
    static void RemoveListener(Kestro::ListRef<Kestro::Object*> listeners, Kestro::DelegateRef<void()> action);
};

struct CanvasGraphicRegistry : Kestro::Object
{
    // Canvas instance ID to its graphics; entries stay once made.
    Kestro::ListRef<Kestro::Object*> m_Canvases;
    Kestro::ListRef<Kestro::Object*> m_Lists;

    static CanvasGraphicRegistry* s_Instance;
    static IndexedList* s_Empty;

    static CanvasGraphicRegistry* get_instance();
    static void AddGraphic(Component* canvas, Graphic* graphic);
    static void RemoveGraphic(Component* canvas, Graphic* graphic);
    // The canvas's graphics, or a shared empty list.
    static IndexedList* GraphicsOf(Component* canvas);

private:
    IndexedList* Find(Component* canvas);
};
} // namespace UI
} // namespace OrvexEngine
