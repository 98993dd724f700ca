#pragma once
// Masking of UI content. A Mask turns its object's graphic into a stencil writer: every
// MaskableGraphic below draws only where the mask drew, and after the children the canvas renderer
// draws a pop material that takes the marks away again. Each nesting level uses one more stencil bit,
// up to eight. The materials are variants of the graphics' own, shared with reference counts through
// StencilMaterialCache. RectMask2D clips the maskable graphics below it to its rectangle (the
// intersection of all rect masks above) without the stencil, and culls those wholly outside.
//   gameObject->AddComponent<Mask>();       // with a graphic on the same object
//   panel->AddComponent<RectMask2D>();      // clips what lies below

#include "Scripts/UI/Core/Graphic.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct RectMask2D;

// The stencil values the materials take (the engine's own numbers).
enum class StencilOp : std::int32_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
};
enum class CompareFunction : std::int32_t
{
    Equal = 3,
    Always = 8,
};
constexpr std::int32_t kColorWriteNone = 0;
constexpr std::int32_t kColorWriteAll = 15;

// The shader properties and keyword through which the UI shaders ("UI/Default" in Data/Shaders) take
// their stencil state: the names are the shader's own.
struct StencilProperties
{
    static constexpr const char* kNames[6] = {"_Stencil",         "_StencilOp",        "_StencilComp",
                                              "_StencilReadMask", "_StencilWriteMask", "_ColorMask"};
    static constexpr const char kAlphaClip[] = "_UseAlphaClip";
    static constexpr const char kAlphaClipKeyword[] = "ORVEX_UI_ALPHACLIP";
};

struct IClipTarget : Kestro::Interface
{
    struct Calls
    {
        virtual void RefreshClipParent() = 0;
        virtual Transform* get_clipRectTransform() = 0;
        virtual void CullAgainst(Rect clipRect, bool valid) = 0;
        virtual void SetClipRectangle(Rect clipRect, bool valid) = 0;
    };
};

struct IStencilMaskable : Kestro::Interface
{
    struct Calls
    {
        virtual void RefreshStencil() = 0;
    };
};

struct StencilMaterialEntry : Kestro::Object
{
    Material* m_BaseMaterial;
    Material* m_Variant;
    std::int32_t m_RefCount;
    std::int32_t m_StencilId;
    StencilOp m_Operation;
    CompareFunction m_Compare = CompareFunction::Always;
    std::int32_t m_ReadMask;
    std::int32_t m_WriteMask;
    bool m_AlphaClip;
    std::int32_t m_ColorMask;
};

struct StencilMaterialCache : Kestro::Object
{
    static Kestro::ListRef<StencilMaterialEntry*> s_Entries;

    static Kestro::ListRef<StencilMaterialEntry*> Entries();
    // A shared variant of the base material with that stencil state (counted); the base itself when
    // there is nothing to add (id 0 or below with all colours) or its shader cannot take a stencil.
    static Material* Acquire(Material* baseMaterial, std::int32_t stencilId, StencilOp operation,
                             CompareFunction compare, std::int32_t colorMask, std::int32_t readMask,
                             std::int32_t writeMask);
    static Material* Acquire(Material* baseMaterial, std::int32_t stencilId, StencilOp operation,
                             CompareFunction compare, std::int32_t colorMask)
    {
        return Acquire(baseMaterial, stencilId, operation, compare, colorMask, 255, 255);
    }
    // The old request by stencil id alone: it never made a variant and gives none.
    static Material* Acquire(Material*, std::int32_t) { return nullptr; }
    // One use less; the variant is destroyed with its last use.
    static void Release(Material* variant);
    // Every variant destroyed and the cache emptied.
    static void ClearAll();
};

struct MaskQueries
{
    static void NotifyStencilMaskChanged(Component* mask);
    static void NotifyRectMaskChanged(Component* mask);
    static Transform* FindSortingRootCanvas(Transform* transform);
    static std::int32_t StencilDepthOf(Transform* transform, Transform* stopAfter);
    static RectMask2D* NearestRectMask(IClipTarget::Calls* target);
    static void CollectRectMasks(RectMask2D* mask, Kestro::ListRef<RectMask2D*> masks);
};

struct ObjectDisposal
{
    static void DestroyObject(OrvexEngine::Object* object);
    static void DestroyObjectNow(OrvexEngine::Object* object);
};

struct Mask : EventSystems::UIElementBehaviour, IRaycastLocationFilter::Calls, IMaterialAdjuster::Calls
{
    static constexpr const char kTooDeep[] =
        "Stencil masks nest at most 8 deep: this mask is left unmasked. Flatten the masks above it.";

    bool m_DrawMaskGraphic = true;
    Transform* m_RectTransform;
    Graphic* m_Graphic;
    Material* m_StencilMaterial;
    Material* m_UnmaskMaterial;

    Transform* get_rectTransform();
    Graphic* get_graphic();
    bool get_drawMaskGraphic() { return m_DrawMaskGraphic; }
    void set_drawMaskGraphic(bool value);
    bool AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera) override;
    Material* AdjustMaterial(Material* baseMaterial) override;
    void OnEnable() override;
    void OnDisable() override;
};

struct MaskableGraphic : Graphic, IClipTarget::Calls, IStencilMaskable::Calls, IMaterialAdjuster::Calls
{
    bool m_IsMaskable = true;
    bool m_StencilDirty = true;
    std::int32_t m_StencilDepth;
    Material* m_MaskMaterial;
    RectMask2D* m_ParentRectMask;
    // Callbacks taking the new cull state.
    Kestro::ListRef<Kestro::Object*> m_CullStateListeners;
    Vector3 m_Corners[4];

    bool get_isMaskable() { return m_IsMaskable; }
    void set_isMaskable(bool value);
    void AddCullStateListener(Kestro::DelegateRef<void(bool)> action);
    Material* AdjustMaterial(Material* baseMaterial) override;
    void CullAgainst(Rect clipRect, bool valid) override;
    void ApplyCull(bool cull);
    void SetClipRectangle(Rect clipRect, bool valid) override;
    Rect get_canvasSpaceRect();
    void RefreshClipParent() override;
    Transform* get_clipRectTransform() override { return get_rectTransform(); }
    void RefreshStencil() override;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;
};

struct ClipMath
{
    // The intersection of the masks' canvas rectangles; valid false (and all zero) when empty.
    static Rect CombineClipRects(Kestro::ListRef<RectMask2D*> masks, bool& valid);
    // Touching rectangles give zero width or height; disjoint ones all zero.
    static Rect IntersectRects(Rect a, Rect b);
};

struct RectMask2D : EventSystems::UIElementBehaviour, IClipRegion::Calls, IRaycastLocationFilter::Calls
{
    Transform* m_RectTransform;
    Kestro::ListRef<Kestro::Object*> m_ClipTargets;
    bool m_ClipRectsDirty;
    Kestro::ListRef<RectMask2D*> m_MaskChain;
    Rect m_LastClipRect;
    bool m_LastClipRectValid;
    bool m_ForceClip;

    Transform* get_rectTransform();
    // The mask's rectangle in its outermost canvas's space; all zero without a canvas.
    Rect get_canvasRect();
    void AddClipTarget(Kestro::Object* target);
    void RemoveClipTarget(Kestro::Object* target);
    bool AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera) override;
    void ApplyClipping() override;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override { m_ClipRectsDirty = true; }
    void OnCanvasHierarchyChanged() override { m_ClipRectsDirty = true; }

private:
    void EnsureLists();
};

// The rectangle of a rect transform in the space of a canvas's transform.
Rect CanvasRectOf(Transform* rectTransform, Component* canvas);
} // namespace UI
} // namespace OrvexEngine
