/*
 * Binds the script classes Canvas, CanvasGroup, CanvasRenderer and RectTransformUtility to the
 * engine's canvas module. Most bound functions turn the script wrapper into its native object,
 * make one engine call and convert the result back to a script value. The stream functions work
 * instead on the runtime's generic lists, splitting UI vertices into one list per channel or
 * building them from such lists. Control also runs the other way: the canvas manager calls a
 * callback installed here, which invokes a cached script method. That cache is the one piece of
 * state the functions share, and it is dropped and refilled together with the script class caches.
 */
#include "Scripts/Engine/Canvas/OrvexEngineCanvasBindings.h"

#include "Platform/Kestro/List.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/TextureAssets/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Scripts/Engine/Canvas/Canvases.h"
#include "Scripts/Engine/Core/Colors.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Core/VectorMath.h"
#include "Scripts/Engine/Text/TextGenerator.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The size follows from the members: position 12, normal 12, colour 4, two texture coordinates of
// 8 each and tangent 16 make 60. The stream functions step through script lists with this stride,
// so a member added on one side alone must stop the build.
static_assert(sizeof(OrvexEngine::UIVertex) == 60, "a UI vertex is the canvas's 60-byte vertex");

namespace orvex_engine_canvas_bindings
{
// Turns a script value type into the engine's equivalent, or back, by copying its bits. No member
// is converted, so both types must keep their members in the same order with the same types.
template<typename To, typename From>
To Reinterpreted(const From& value)
{
    // Equal size is all the compiler can check here; two swapped floats would pass.
    static_assert(sizeof(To) == sizeof(From), "a script value type keeps the engine's layout");
    return std::bit_cast<To>(value);
}

// The engine object behind an argument that may be none: a null or dead wrapper gives null.
template<typename T>
T* Optional(ScriptingObjectPtr wrapper)
{
    // The cast to T is unchecked, so T has to be the native class of the type that the script
    // declares for this argument.
    return wrapper != nullptr ? static_cast<T*>(ScriptingObjectGetCachedPtr(wrapper)) : nullptr;
}

// Resolves the object a call is made on. The pointer is dereferenced at once, so this helper and
// the two after it serve mandatory objects, while arguments that may be none go through Optional.
UI::Canvas& CanvasOf(ScriptingObjectPtr self)
{
    return *ScriptingReference<UI::Canvas>::GetNative(self);
}
UI::CanvasGroup& GroupOf(ScriptingObjectPtr self)
{
    return *ScriptingReference<UI::CanvasGroup>::GetNative(self);
}
UI::CanvasRenderer& RendererOf(ScriptingObjectPtr self)
{
    return *ScriptingReference<UI::CanvasRenderer>::GetNative(self);
}

// Canvas.
OrvexEngine::RenderMode Canvas_get_renderMode(ScriptingObjectPtr self)
{
    // The enum is converted by number, so both enums must give each mode the same value.
    return OrvexEngine::RenderMode(CanvasOf(self).GetRenderMode());
}
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    // Being a root is not stored: a canvas is one exactly when it has no parent canvas.
    return CanvasOf(self).GetParentCanvas() == nullptr;
}
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    // A canvas without a camera yields the script's null, and no wrapper is asked for.
    Camera* camera = CanvasOf(self).GetWorldCamera();
    return camera != nullptr ? GetScriptingWrapper(camera) : nullptr;
}
float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetScaleFactor();
}
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    // The change is noted before the canvas is touched and without comparing the new value with
    // the old one, so setting the same value again counts as a change too. The other set_
    // functions follow the same pattern.
    NotePictureChange("script setter");
    CanvasOf(self).SetScaleFactor(value);
}
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetReferencePixelsPerUnit();
}
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    NotePictureChange("script setter");
    CanvasOf(self).SetReferencePixelsPerUnit(value);
}
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetPixelPerfect();
}
std::int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetRenderOrder();
}
bool Canvas_get_overrideSorting(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetOverrideSorting();
}
void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value)
{
    NotePictureChange("script setter");
    CanvasOf(self).SetOverrideSorting(value);
}
std::int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetSortingOrder();
}
// The script side passes 32 bits although fewer are kept. Masking to the low 16 bits before the
// signed conversion preserves small negative orders: -1 becomes 65535 and then -1 again. Values
// outside -32768 to 32767 wrap around, so 40000 is stored as -25536.
void Canvas_set_sortingOrder(ScriptingObjectPtr self, std::int32_t value)
{
    NotePictureChange("script setter");
    // The order is stored in 16 bits: 70000 keeps 4464.
    CanvasOf(self).SetSortingOrder(SInt16(UInt16(UInt32(value) & 0xFFFFu)));
}
std::int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self)
{
    return CanvasOf(self).GetSortingLayerID();
}
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, std::int32_t value)
{
    NotePictureChange("script setter");
    CanvasOf(self).SetSortingLayerID(value);
}
// A static call, so there is no self to resolve; a null material is returned as the script's null.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    Orvex::Material* material = UI::Canvas::GetDefaultCanvasMaterial();
    return material != nullptr ? GetScriptingWrapper(material) : nullptr;
}

// CanvasGroup.
float CanvasGroup_get_alpha(ScriptingObjectPtr self)
{
    return GroupOf(self).GetAlpha();
}
void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value)
{
    NotePictureChange("script setter");
    GroupOf(self).SetAlpha(value);
}
bool CanvasGroup_get_interactable(ScriptingObjectPtr self)
{
    return GroupOf(self).GetInteractable();
}
bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return GroupOf(self).GetBlocksRaycasts();
}
bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return GroupOf(self).GetIgnoreParentGroups();
}

// CanvasRenderer.
void CanvasRenderer_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, OrvexEngine::Color& color)
{
    // The colour arrives by reference, and its four components are handed over unchanged, with no
    // clamping here.
    RendererOf(self).SetColor(Reinterpreted<ColorRGBA>(color));
}
void CanvasRenderer_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, OrvexEngine::Color& color)
{
    // The result goes out through the reference parameter instead of a return value, which is the
    // form the INTERNAL_CALL functions use for structs.
    color = Reinterpreted<OrvexEngine::Color>(RendererOf(self).GetColor());
}
void CanvasRenderer_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, OrvexEngine::Rect& rect)
{
    // The last two numbers are a size and not the far corner: a rectangle at (10, 20) with width
    // 100 and height 50 reaches to (110, 70), yet 100 and 50 are what is passed.
    RendererOf(self).EnableRectClipping(Rectf(rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height));
}
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self)
{
    RendererOf(self).DisableRectClipping();
}
void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value)
{
    NotePictureChange("script setter");
    RendererOf(self).SetHasPopInstruction(value);
}
std::int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self)
{
    return RendererOf(self).GetMaterialCount();
}
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, std::int32_t count)
{
    NotePictureChange("script setter");
    RendererOf(self).SetMaterialCount(count);
}
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, std::int32_t index)
{
    // The renderer is resolved in a statement of its own, so self is dealt with before the
    // material wrapper is looked at. A material of none travels on as null, and the index is
    // passed through without a range check here. SetPopMaterial, SetTexture and SetMesh resolve
    // their objects in the same order.
    UI::CanvasRenderer& renderer = RendererOf(self);
    renderer.SetMaterial(Optional<Orvex::Material>(material), index);
}
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, std::int32_t count)
{
    NotePictureChange("script setter");
    RendererOf(self).SetPopMaterialCount(count);
}
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, std::int32_t index)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    renderer.SetPopMaterial(Optional<Orvex::Material>(material), index);
}
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    // None is a legal argument and reaches the renderer as a null texture.
    renderer.SetTexture(Optional<Texture>(texture));
}
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    renderer.SetMesh(Optional<Mesh>(mesh));
}
void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    RendererOf(self).Clear();
}
bool CanvasRenderer_get_cull(ScriptingObjectPtr self)
{
    return RendererOf(self).GetCull();
}
void CanvasRenderer_set_cull(ScriptingObjectPtr self, bool value)
{
    NotePictureChange("script setter");
    RendererOf(self).SetCull(value);
}
std::int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    return RendererOf(self).GetAbsoluteDepth();
}
bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self)
{
    return RendererOf(self).HasMoved();
}

// The stream helpers read and write the runtime's generic lists.
Kestro::ListObject* ListOf(ScriptingObjectPtr list)
{
    // The null check comes before the cast, so the stream functions can use the result directly.
    // The cast does not verify that the object really is a list; the parameter types declared on
    // the script side have to guarantee it.
    return static_cast<Kestro::ListObject*>(RaiseNullReferenceIfNull(list));
}

template<typename T>
const T* Elements(Kestro::ListObject* list)
{
    return list->GetSize() == 0 ? nullptr : static_cast<const T*>(list->GetValueAddress(0));
}

// Stores n elements made by make(i) from index 0: the list's own array when it is long enough,
// else a new one of exactly n elements; the count becomes n and the version moves on.
template<typename T, typename Make>
void WriteList(Kestro::ListObject* list, std::int32_t count, Make make)
{
    // The array is fetched once and kept in a local, because it may be replaced below before the
    // list itself is changed.
    ScriptingArrayPtr items = list->GetItems();
    // Capacity decides, not the current size. A list of capacity 8 that receives 6 elements keeps
    // its array, whereas 9 elements need a new one.
    if (list->GetCapacity() < count)
    {
        // Nothing is copied from the old array, since the loop below fills all count elements of
        // the new one.
        items = ScriptingArrayNew(list->GetElementClass(), count);
        // Out of memory (the runtime logged it): the list stays as it was.
        if (items == nullptr)
            return;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The value is complete in a local before the destination address is taken, so whatever
        // make does to read its source happens before the write.
        const T value = make(i);
        // The bytes are copied raw and sizeof(T) is the stride, so T must be a plain value of
        // exactly the size of the list's element type.
        std::memcpy(ScriptingArrayElementAddress(items, i, SInt32(sizeof(T))), &value, sizeof(T));
    }
    // The list learns of a new array and of the count only here, after all elements are written.
    // With a count of 0 the loop does nothing and this call just empties the list.
    list->SetItems(items, count);
}

// Splits a list of vertices into six parallel lists, so element i of each output comes from vertex
// i. Each channel is written separately: if one of them cannot get its array, that list keeps its
// old content while the others are still replaced. Watch the parameter order, where colours and
// texture coordinates come before normals.
void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents)
{
    using namespace OrvexEngine;
    Kestro::ListObject* source = ListOf(vertices);
    // All lists pass through ListOf before the first write, so a null one is met while the outputs
    // are still untouched. The array's order differs from the parameters', and the indices used
    // below follow the array.
    Kestro::ListObject* outputs[] = {ListOf(positions), ListOf(normals), ListOf(colors),
                                     ListOf(uv0s),      ListOf(uv1s),    ListOf(tangents)};
    // The count is read once, which keeps all six outputs at the same length. An empty source
    // empties them all.
    const std::int32_t n = source->GetSize();
    // Each write may collect: the vertices are read through the list at every step.
    auto vertex = [source](std::int32_t i) { return *static_cast<const UIVertex*>(source->GetValueAddress(i)); };
    // With 4 vertices, a positions list of capacity 2 gets a new array of 4, while one of capacity
    // 16 is reused and ends with size 4.
    WriteList<Vector3>(outputs[0], n, [&](std::int32_t i) { return vertex(i).position; });
    WriteList<Vector3>(outputs[1], n, [&](std::int32_t i) { return vertex(i).normal; });
    WriteList<Color32>(outputs[2], n, [&](std::int32_t i) { return vertex(i).color; });
    WriteList<Vector2>(outputs[3], n, [&](std::int32_t i) { return vertex(i).uv0; });
    WriteList<Vector2>(outputs[4], n, [&](std::int32_t i) { return vertex(i).uv1; });
    WriteList<Vector4>(outputs[5], n, [&](std::int32_t i) { return vertex(i).tangent; });
}

void CanvasRenderer_SplitIndiciesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices)
{
    // Only the number of vertices matters here; their content is not read.
    const std::int32_t n = ListOf(vertices)->GetSize();
    // The split keeps vertices in order and merges no duplicates, so the matching index list is
    // simply 0 to n - 1: 4 vertices give 0, 1, 2, 3. Feeding these indices to
    // CreateUIVertexStreamInternal along with the split channels gives the same vertices back.
    WriteList<std::int32_t>(ListOf(indices), n, [](std::int32_t i) { return i; });
}

// Builds one output vertex per index, expanding shared corners. With 4 positions and the indices
// 0, 1, 2, 2, 3, 0 the result has 6 vertices, and the third and fourth are equal. The length comes
// from the index list alone, never from a channel.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    using namespace OrvexEngine;
    // As in the split, all lists pass the null check before the target is written.
    Kestro::ListObject* target = ListOf(vertices);
    Kestro::ListObject* p = ListOf(positions);
    Kestro::ListObject* c = ListOf(colors);
    Kestro::ListObject* t0 = ListOf(uv0s);
    Kestro::ListObject* t1 = ListOf(uv1s);
    Kestro::ListObject* nrm = ListOf(normals);
    Kestro::ListObject* tan = ListOf(tangents);
    Kestro::ListObject* idx = ListOf(indices);
    // A channel without an element for an index gives that vertex the channel's default: nothing
    // is read outside a list.
    auto read = [](Kestro::ListObject* list, std::int32_t e, auto fallback) {
        using T = decltype(fallback);
        // The test runs per channel, so lists of different lengths can be mixed: with 4 positions
        // and an empty uv1 list, index 3 takes its real position and the default uv1. Negative
        // indices take the default as well.
        if (e < 0 || e >= list->GetSize())
            return fallback;
        T value;
        // The type of the fallback fixes how many bytes are read, so each fallback must have the
        // element type of its list.
        std::memcpy(&value, list->GetValueAddress(e), sizeof(T));
        return value;
    };
    const std::int32_t n = idx->GetSize();
    WriteList<UIVertex>(target, n, [&](std::int32_t j) {
        // The index is read through the list at each step, because the target's array may have
        // been allocated after the lists were resolved.
        std::int32_t e = 0;
        std::memcpy(&e, idx->GetValueAddress(j), sizeof(e));
        UIVertex vertex{};
        vertex.position = read(p, e, Vector3{0.0F, 0.0F, 0.0F});
        // Normal, colour and tangent have defaults other than zero. A zero colour would be fully
        // transparent black, so missing colours become opaque white; the normal and tangent are
        // given unit length instead of no direction at all.
        vertex.normal = read(nrm, e, Vector3{0.0F, 0.0F, -1.0F});
        vertex.color = read(c, e, Color32{255, 255, 255, 255});
        vertex.uv0 = read(t0, e, Vector2{0.0F, 0.0F});
        vertex.uv1 = read(t1, e, Vector2{0.0F, 0.0F});
        vertex.tangent = read(tan, e, Vector4{1.0F, 0.0F, 0.0F, -1.0F});
        return vertex;
    });
}

// RectTransformUtility.
bool RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rect,
                                                                     OrvexEngine::Vector2& screenPoint,
                                                                     ScriptingObjectPtr camera)
{
    // The rectangle is mandatory and is resolved like a self, while the camera may be none and
    // then arrives as null.
    UI::RectTransform* transform = ScriptingReference<UI::RectTransform>::GetNative(rect);
    return UI::RectangleContainsScreenPoint(Vector2f(screenPoint.x, screenPoint.y), transform,
                                            Optional<Camera>(camera));
}
void RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(OrvexEngine::Vector2& point, ScriptingObjectPtr element,
                                                         ScriptingObjectPtr canvas, OrvexEngine::Vector2& result)
{
    // The adjusted point is kept in a local and stored only after the call returns, so point and
    // result may refer to the same variable. Element and canvas may both be none.
    const Vector2f adjusted =
        UI::PixelAdjustPoint(Vector2f(point.x, point.y), Optional<Transform>(element), Optional<UI::Canvas>(canvas));
    result = OrvexEngine::Vector2{adjusted.x, adjusted.y};
}
void RectTransformUtility_INTERNAL_CALL_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas,
                                                        OrvexEngine::Rect& result)
{
    // Unlike in the containment test, the rectangle itself is optional here, and a null one is
    // left to the utility to handle.
    const Rectf adjusted = UI::PixelAdjustRect(Optional<UI::RectTransform>(rect), Optional<UI::Canvas>(canvas));
    result = OrvexEngine::Rect{adjusted.x, adjusted.y, adjusted.width, adjusted.height};
}

// The will-render method, looked up on first use and forgotten with the script class caches.
struct WillRenderMethodCache
{
    // Null when the lookup found no such method. That outcome is cached too, so a missing method
    // is not searched for again on every frame.
    ScriptingMethodPtr method;
    bool found;
};
// Null means that no lookup has been made since the start or since the last clear. A record whose
// method is null means something else: the lookup was made and failed.
WillRenderMethodCache* s_WillRenderCache = nullptr;

// Called both by the script class cache callbacks and by GetSendWillRenderCanvasesMethod. The
// early return lets either come first without leaking a record or repeating the lookup.
void FillWillRenderCache()
{
    if (s_WillRenderCache != nullptr)
        return;
    // The trailing parentheses zero the record, so it holds a null method until the lookup has
    // returned. The memory label must match the one in ClearWillRenderCache.
    s_WillRenderCache = ORVEX_NEW(WillRenderMethodCache, kMemScriptManager)();
    s_WillRenderCache->method =
        GetScriptingMethodOrError("OrvexEngine.dll", "OrvexEngine", "Canvas", "SendWillRenderCanvases", 0);
    s_WillRenderCache->found = s_WillRenderCache->method != nullptr;
}

// Frees the record and resets the pointer. Without the reset, the next frame would use a method
// from a freed record and FillWillRenderCache would refuse to look it up again.
void ClearWillRenderCache()
{
    ORVEX_DELETE(s_WillRenderCache, kMemScriptManager);
    s_WillRenderCache = nullptr;
}

// The canvas manager's callback. It invokes the script method without arguments, or does nothing
// when there is no runtime or no such method.
void RaiseWillRenderCanvases()
{
    // This test must come first, because fetching the method may start a lookup, which needs a
    // running script runtime.
    if (!IsScriptingRuntimeRunning())
        return;
    ScriptingMethodPtr method = GetSendWillRenderCanvasesMethod();
    if (method == nullptr)
        return;
    // A handler's exception is logged at the boundary and stays on the script side.
    ScriptingInvocationNoArgs invocation(method);
    invocation.InvokeIgnoringException();
}
} // namespace orvex_engine_canvas_bindings

// Returns the cached method, filling the cache when it is empty. Once it is filled, a call costs
// one pointer test, which suits its use on every frame.
ScriptingMethodPtr GetSendWillRenderCanvasesMethod()
{
    using namespace orvex_engine_canvas_bindings;
    if (s_WillRenderCache == nullptr)
    {
        // The callbacks are to be registered once, however often the cache is cleared. The flag
        // keeps the result of the registration, so a failed attempt is repeated the next time the
        // cache is empty.
        static bool s_Registered = false;
        if (!s_Registered)
            s_Registered = RegisterScriptingClassCacheCallbacks(&FillWillRenderCache, &ClearWillRenderCache);
        // Needed even when the callbacks are registered, as the cache may have been cleared since.
        // If it has been filled in the meantime, the call returns at once.
        FillWillRenderCache();
    }
    return s_WillRenderCache->method;
}

// Pairs each script method name with its native function. The strings must match the script
// declarations exactly, and the parameter lists must agree by hand, since a name carries no types
// for the compiler to check.
void RegisterOrvexEngineCanvasBindings()
{
    using namespace orvex_engine_canvas_bindings;
    RegisterInternalCall("OrvexEngine.Canvas::get_renderMode", &Canvas_get_renderMode);
    RegisterInternalCall("OrvexEngine.Canvas::get_isRootCanvas", &Canvas_get_isRootCanvas);
    RegisterInternalCall("OrvexEngine.Canvas::get_worldCamera", &Canvas_get_worldCamera);
    RegisterInternalCall("OrvexEngine.Canvas::get_scaleFactor", &Canvas_get_scaleFactor);
    RegisterInternalCall("OrvexEngine.Canvas::set_scaleFactor", &Canvas_set_scaleFactor);
    RegisterInternalCall("OrvexEngine.Canvas::get_referencePixelsPerUnit", &Canvas_get_referencePixelsPerUnit);
    RegisterInternalCall("OrvexEngine.Canvas::set_referencePixelsPerUnit", &Canvas_set_referencePixelsPerUnit);
    RegisterInternalCall("OrvexEngine.Canvas::get_pixelPerfect", &Canvas_get_pixelPerfect);
    RegisterInternalCall("OrvexEngine.Canvas::get_renderOrder", &Canvas_get_renderOrder);
    RegisterInternalCall("OrvexEngine.Canvas::get_overrideSorting", &Canvas_get_overrideSorting);
    RegisterInternalCall("OrvexEngine.Canvas::set_overrideSorting", &Canvas_set_overrideSorting);
    RegisterInternalCall("OrvexEngine.Canvas::get_sortingOrder", &Canvas_get_sortingOrder);
    RegisterInternalCall("OrvexEngine.Canvas::set_sortingOrder", &Canvas_set_sortingOrder);
    RegisterInternalCall("OrvexEngine.Canvas::get_sortingLayerID", &Canvas_get_sortingLayerID);
    RegisterInternalCall("OrvexEngine.Canvas::set_sortingLayerID", &Canvas_set_sortingLayerID);
    RegisterInternalCall("OrvexEngine.Canvas::GetDefaultCanvasMaterial", &Canvas_GetDefaultCanvasMaterial);
    RegisterInternalCall("OrvexEngine.CanvasGroup::get_alpha", &CanvasGroup_get_alpha);
    RegisterInternalCall("OrvexEngine.CanvasGroup::set_alpha", &CanvasGroup_set_alpha);
    RegisterInternalCall("OrvexEngine.CanvasGroup::get_interactable", &CanvasGroup_get_interactable);
    RegisterInternalCall("OrvexEngine.CanvasGroup::get_blocksRaycasts", &CanvasGroup_get_blocksRaycasts);
    RegisterInternalCall("OrvexEngine.CanvasGroup::get_ignoreParentGroups", &CanvasGroup_get_ignoreParentGroups);
    // The INTERNAL_CALL_ names belong to the functions that take or return structs through
    // references; plain numbers, flags and objects use the ordinary names.
    RegisterInternalCall("OrvexEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &CanvasRenderer_INTERNAL_CALL_SetColor);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::INTERNAL_CALL_GetColor", &CanvasRenderer_INTERNAL_CALL_GetColor);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping",
                         &CanvasRenderer_INTERNAL_CALL_EnableRectClipping);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::DisableRectClipping", &CanvasRenderer_DisableRectClipping);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::set_hasPopInstruction", &CanvasRenderer_set_hasPopInstruction);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::get_materialCount", &CanvasRenderer_get_materialCount);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::set_materialCount", &CanvasRenderer_set_materialCount);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::SetMaterial", &CanvasRenderer_SetMaterial);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::set_popMaterialCount", &CanvasRenderer_set_popMaterialCount);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::SetPopMaterial", &CanvasRenderer_SetPopMaterial);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::SetTexture", &CanvasRenderer_SetTexture);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::SetMesh", &CanvasRenderer_SetMesh);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::Clear", &CanvasRenderer_Clear);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::SplitUIVertexStreamsInternal",
                         &CanvasRenderer_SplitUIVertexStreamsInternal);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::SplitIndiciesStreamsInternal",
                         &CanvasRenderer_SplitIndiciesStreamsInternal);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::CreateUIVertexStreamInternal",
                         &CanvasRenderer_CreateUIVertexStreamInternal);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::get_cull", &CanvasRenderer_get_cull);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::set_cull", &CanvasRenderer_set_cull);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::get_absoluteDepth", &CanvasRenderer_get_absoluteDepth);
    RegisterInternalCall("OrvexEngine.CanvasRenderer::get_hasMoved", &CanvasRenderer_get_hasMoved);
    RegisterInternalCall("OrvexEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                         &RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint);
    RegisterInternalCall("OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
                         &RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint);
    RegisterInternalCall("OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
                         &RectTransformUtility_INTERNAL_CALL_PixelAdjustRect);
    // This is the opposite direction to the calls above: the canvas manager receives a function to
    // call, and so needs to know nothing of the script runtime.
    UI::SetWillRenderCanvasesCallback(&RaiseWillRenderCanvases);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineCanvasBindings);
