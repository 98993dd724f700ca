#pragma once
// The script-facing canvas classes: OrvexEngine.Canvas (render mode, scale, sorting, the
// will-render-canvases event raised once a frame before the canvases are batched),
// OrvexEngine.CanvasGroup (alpha and the group's flags), OrvexEngine.CanvasRenderer (what one UI
// element draws: colour, materials, texture, mesh, clipping, culling, and the helpers that move
// vertex streams between script lists and UI vertices). Each call goes through an internal call of
// the canvas face (OrvexEngineCanvasBindings.cpp), which also serves the screen-point tests and pixel
// snapping of OrvexEngine.RectTransformUtility (Scripts/Engine/Core/RectTransforms.h); a null or
// destroyed component raises System.NullReferenceException.
//
//   Canvas::add_willRenderCanvases(Canvas::WillRenderCanvases::New([] { ... rebuild ... }));
//   renderer->SetMaterial(Canvas::GetDefaultCanvasMaterial(), nullptr);
//   renderer->SetMesh(mesh);
//   if (RectTransformUtility::RectangleContainsScreenPoint(rect, touch, camera)) ...

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Core/Colors.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Core/VectorMath.h"
#include "Scripts/Engine/Materials/Materials.h"
#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/Engine/Text/TextGenerator.h"
#include "Scripts/Engine/Textures/Textures.h"

#include <cstdint>

namespace OrvexEngine
{
enum class RenderMode : std::int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

struct Canvas : Behaviour
{
    typedef Kestro::DelegateRef<void()> WillRenderCanvases;
    // The handlers, one combined delegate (null until the first is added) that runs them in the
    // order they were added.
    static WillRenderCanvases s_WillRenderCanvases;

    static void add_willRenderCanvases(WillRenderCanvases handler);
    // Removes the last subscription equal to that delegate (the same one, or one of the same
    // function and target); nothing when it has none.
    static void remove_willRenderCanvases(WillRenderCanvases handler);
    // Runs the handlers now (the engine does so once a frame through SendWillRenderCanvases).
    static void UpdateCanvasesNow();
    static void ForceUpdateCanvases() { UpdateCanvasesNow(); }
    static void SendWillRenderCanvases();

    // The root's mode; a camera canvas without a usable camera counts as an overlay.
    RenderMode get_renderMode();
    bool get_isRootCanvas();
    Camera* get_worldCamera();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    // The canvas's place among the canvases drawn on their own; their count when it is not one.
    std::int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    // The sorting root's order; the setter keeps the low 16 bits, signed.
    std::int32_t get_sortingOrder();
    void set_sortingOrder(std::int32_t value);
    std::int32_t get_sortingLayerID();
    void set_sortingLayerID(std::int32_t value);
    static Material* GetDefaultCanvasMaterial();
};

struct CanvasGroup : Behaviour
{
    float get_alpha();
    // Clamped to 0..1.
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
    // A raycast through the group's elements counts where the group blocks raycasts, wherever the
    // point and whichever the camera.
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) { return get_blocksRaycasts(); }
};

struct CanvasRenderer : Component
{
    void SetColor(Color color);
    Color GetColor();
    // The rectangle is in the canvas's space.
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    void set_hasPopInstruction(bool value);
    std::int32_t get_materialCount();
    void set_materialCount(std::int32_t value);
    // An index outside the list logs "Failed setting material. Index is out of bounds.".
    void SetMaterial(Material* material, std::int32_t index);
    // The first material (the list grows to one entry when empty) and the texture.
    void SetMaterial(Material* material, Texture* texture);
    void set_popMaterialCount(std::int32_t value);
    void SetPopMaterial(Material* material, std::int32_t index);
    void SetTexture(Texture* texture);
    // Copies the mesh's geometry; null clears it.
    void SetMesh(Mesh* mesh);
    void Clear();
    bool get_cull();
    void set_cull(bool value);
    // The element's depth as the canvas last sorted it; -1 without a main instruction.
    std::int32_t get_absoluteDepth();
    bool get_hasMoved();

    // From a list of three vertices per triangle into the seven lists (indices 0 .. n-1).
    static void SplitUIVertexStreams(Kestro::ListRef<UIVertex> vertices, Kestro::ListRef<Vector3> positions,
                                     Kestro::ListRef<Color32> colors, Kestro::ListRef<Vector2> uv0s,
                                     Kestro::ListRef<Vector2> uv1s, Kestro::ListRef<Vector3> normals,
                                     Kestro::ListRef<Vector4> tangents, Kestro::ListRef<std::int32_t> indices);
    // The same into the six channel lists only, the indices left alone.
    static void AddUIVertexStream(Kestro::ListRef<UIVertex> vertices, Kestro::ListRef<Vector3> positions,
                                  Kestro::ListRef<Color32> colors, Kestro::ListRef<Vector2> uv0s,
                                  Kestro::ListRef<Vector2> uv1s, Kestro::ListRef<Vector3> normals,
                                  Kestro::ListRef<Vector4> tangents);
    // One vertex per index into the vertex list.
    static void CreateUIVertexStream(Kestro::ListRef<UIVertex> vertices, Kestro::ListRef<Vector3> positions,
                                     Kestro::ListRef<Color32> colors, Kestro::ListRef<Vector2> uv0s,
                                     Kestro::ListRef<Vector2> uv1s, Kestro::ListRef<Vector3> normals,
                                     Kestro::ListRef<Vector4> tangents, Kestro::ListRef<std::int32_t> indices);

    // The internal calls behind them.
    static void INTERNAL_CALL_SetColor(CanvasRenderer* self, Color& color);
    static void INTERNAL_CALL_GetColor(CanvasRenderer* self, Color& color);
    static void INTERNAL_CALL_EnableRectClipping(CanvasRenderer* self, Rect& rect);
    static void SplitUIVertexStreamsInternal(Kestro::Object* vertices, Kestro::Object* positions,
                                             Kestro::Object* colors, Kestro::Object* uv0s, Kestro::Object* uv1s,
                                             Kestro::Object* normals, Kestro::Object* tangents);
    static void SplitIndiciesStreamsInternal(Kestro::Object* vertices, Kestro::Object* indices);
    static void CreateUIVertexStreamInternal(Kestro::Object* vertices, Kestro::Object* positions,
                                             Kestro::Object* colors, Kestro::Object* uv0s, Kestro::Object* uv1s,
                                             Kestro::Object* normals, Kestro::Object* tangents,
                                             Kestro::Object* indices);
};

} // namespace OrvexEngine
