/*
 * Carries canvas calls from the script classes to the engine's internal calls, which are looked up
 * by name, and describes those classes to the runtime. Instance wrappers send the object itself as
 * the first argument and store nothing on it. The one piece of state held here is the static
 * delegate that the add and remove functions replace and SendWillRenderCanvases runs. Colours and
 * rectangles take a further step through by-reference INTERNAL_CALL functions, and the vertex
 * stream helpers unwrap their lists to plain object pointers first. The class blocks at the end
 * bind script names to these functions, so a method renamed here needs its entry there changed
 * too.
 */
#include "Scripts/Engine/Canvas/Canvases.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"

namespace OrvexEngine
{
// One event for all canvases, not one per instance. The Canvas class block hands its address to
// the runtime as a static field, so it has to stay a static object.
Canvas::WillRenderCanvases Canvas::s_WillRenderCanvases;

// The event is replaced by the combined delegate, not edited in place, which lets a
// SendWillRenderCanvases already under way finish with the handlers it started with.
void Canvas::add_willRenderCanvases(WillRenderCanvases handler)
{
    s_WillRenderCanvases = WillRenderCanvases::Combine(s_WillRenderCanvases, handler);
}

// The result has to be stored back here as well. With handlers A, B, A, removing A leaves A, B, so
// a handler added twice must be removed twice.
void Canvas::remove_willRenderCanvases(WillRenderCanvases handler)
{
    s_WillRenderCanvases = WillRenderCanvases::Remove(s_WillRenderCanvases, handler);
}

// Raises the event synchronously: the handlers have run by the time it returns. A handler must not
// call this unconditionally, as the event would then be raised again from inside itself without
// end.
void Canvas::UpdateCanvasesNow()
{
    SendWillRenderCanvases();
}

// An event without handlers is a normal case: the null delegate tests false and nothing is called.
void Canvas::SendWillRenderCanvases()
{
    // The handlers of this moment: one that subscribes or leaves while they run changes the next
    // event, not this one.
    if (const WillRenderCanvases handlers = s_WillRenderCanvases)
        handlers();
}

// One wrapper per getter and setter of a plain value, each resolving its internal call once.
#define ORVEX_CANVAS_GETTER(Class, Type, name)                                                       \
    Type Class::name()                                                                               \
    {                                                                                                \
        static Kestro::InternalCall<Type(Kestro::Object*)> s_Call("OrvexEngine." #Class "::" #name); \
        return s_Call(this);                                                                         \
    }
// The setter passes its value on unchanged, so any clamping or narrowing is left to the engine
// side. The lookup string is built from the macro arguments: Canvas with set_scaleFactor gives
// "OrvexEngine.Canvas::set_scaleFactor". Renaming a method in the list below therefore also
// changes the internal call it asks for.
#define ORVEX_CANVAS_SETTER(Class, Type, name)                                                             \
    void Class::name(Type value)                                                                           \
    {                                                                                                      \
        static Kestro::InternalCall<void(Kestro::Object*, Type)> s_Call("OrvexEngine." #Class "::" #name); \
        s_Call(this, value);                                                                               \
    }
// The type in each line must agree with the header, which the compiler checks, and with the engine
// function found by name, which it cannot check. A value with one line offers one direction only:
// get_renderMode has no setter, and set_hasPopInstruction has no getter.
ORVEX_CANVAS_GETTER(Canvas, RenderMode, get_renderMode)
ORVEX_CANVAS_GETTER(Canvas, bool, get_isRootCanvas)
ORVEX_CANVAS_GETTER(Canvas, float, get_scaleFactor)
ORVEX_CANVAS_SETTER(Canvas, float, set_scaleFactor)
ORVEX_CANVAS_GETTER(Canvas, float, get_referencePixelsPerUnit)
ORVEX_CANVAS_SETTER(Canvas, float, set_referencePixelsPerUnit)
ORVEX_CANVAS_GETTER(Canvas, bool, get_pixelPerfect)
ORVEX_CANVAS_GETTER(Canvas, std::int32_t, get_renderOrder)
ORVEX_CANVAS_GETTER(Canvas, bool, get_overrideSorting)
ORVEX_CANVAS_SETTER(Canvas, bool, set_overrideSorting)
ORVEX_CANVAS_GETTER(Canvas, std::int32_t, get_sortingOrder)
ORVEX_CANVAS_SETTER(Canvas, std::int32_t, set_sortingOrder)
ORVEX_CANVAS_GETTER(Canvas, std::int32_t, get_sortingLayerID)
ORVEX_CANVAS_SETTER(Canvas, std::int32_t, set_sortingLayerID)
ORVEX_CANVAS_GETTER(CanvasGroup, float, get_alpha)
ORVEX_CANVAS_SETTER(CanvasGroup, float, set_alpha)
ORVEX_CANVAS_GETTER(CanvasGroup, bool, get_interactable)
ORVEX_CANVAS_GETTER(CanvasGroup, bool, get_blocksRaycasts)
ORVEX_CANVAS_GETTER(CanvasGroup, bool, get_ignoreParentGroups)
ORVEX_CANVAS_SETTER(CanvasRenderer, bool, set_hasPopInstruction)
ORVEX_CANVAS_GETTER(CanvasRenderer, std::int32_t, get_materialCount)
ORVEX_CANVAS_SETTER(CanvasRenderer, std::int32_t, set_materialCount)
ORVEX_CANVAS_SETTER(CanvasRenderer, std::int32_t, set_popMaterialCount)
ORVEX_CANVAS_GETTER(CanvasRenderer, bool, get_cull)
ORVEX_CANVAS_SETTER(CanvasRenderer, bool, set_cull)
ORVEX_CANVAS_GETTER(CanvasRenderer, std::int32_t, get_absoluteDepth)
ORVEX_CANVAS_GETTER(CanvasRenderer, bool, get_hasMoved)
#undef ORVEX_CANVAS_GETTER
#undef ORVEX_CANVAS_SETTER

Camera* Canvas::get_worldCamera()
{
    // Written out by hand because the call's signature returns the base object pointer, where the
    // getter macro would have put Camera* in it.
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call("OrvexEngine.Canvas::get_worldCamera");
    // The cast checks nothing at run time: it relies on the engine returning a Camera or null, and
    // null stays null.
    return static_cast<Camera*>(s_Call(this));
}

Material* Canvas::GetDefaultCanvasMaterial()
{
    // No object is passed, as the method is static and the material does not depend on a
    // particular canvas.
    static Kestro::InternalCall<Kestro::Object*()> s_Call("OrvexEngine.Canvas::GetDefaultCanvasMaterial");
    return static_cast<Material*>(s_Call());
}

void CanvasRenderer::SetColor(Color color)
{
    // The internal call wants a non-const reference. It gets this function's own copy, so the
    // caller's colour cannot change whatever the engine does with it.
    INTERNAL_CALL_SetColor(this, color);
}

Color CanvasRenderer::GetColor()
{
    // The result comes back through the reference, not as a return value, so the colour has to
    // exist before the call, and the braces give it a defined start.
    Color color{};
    INTERNAL_CALL_GetColor(this, color);
    return color;
}

// The reference passed on points to this call's own copy of the rectangle, which is gone after the
// return. The engine side has to copy what it wants to keep.
void CanvasRenderer::EnableRectClipping(Rect rect)
{
    INTERNAL_CALL_EnableRectClipping(this, rect);
}

void CanvasRenderer::DisableRectClipping()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.CanvasRenderer::DisableRectClipping");
    s_Call(this);
}

void CanvasRenderer::SetMaterial(Material* material, std::int32_t index)
{
    // The lookup name carries no parameter types, so it can stand for one overload only. That is
    // this indexed one; the overload taking a texture is built on top of it. The index is passed
    // on without a bounds test here.
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.CanvasRenderer::SetMaterial");
    s_Call(this, material, index);
}

// The order matters: the list must have an entry before index 0 is written, or the indexed
// overload would find that index out of bounds on an empty list and the material would not be set.
void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    // Raises the count to at least one and never lowers it: 0 becomes 1, while 3 stays 3, so
    // materials at the higher indices keep their slots.
    set_materialCount(get_materialCount() > 1 ? get_materialCount() : 1);
    // The literal 0 selects the index overload, because an integer match beats the conversion to a
    // null Texture pointer. Writing nullptr here would call this same function again, without end.
    SetMaterial(material, 0);
    SetTexture(texture);
}

// Nothing here grows the pop list, whose size is set separately through set_popMaterialCount. The
// class has no getter for that count, so the caller has to keep track of it.
void CanvasRenderer::SetPopMaterial(Material* material, std::int32_t index)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.CanvasRenderer::SetPopMaterial");
    s_Call(this, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.CanvasRenderer::SetTexture");
    s_Call(this, texture);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call("OrvexEngine.CanvasRenderer::SetMesh");
    s_Call(this, mesh);
}

void CanvasRenderer::Clear()
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call("OrvexEngine.CanvasRenderer::Clear");
    s_Call(this);
}

// Reads the vertices and fills the other lists, in two internal calls: the six channels first,
// then the indices. The channel call is separate because AddUIVertexStream uses it alone.
void CanvasRenderer::SplitUIVertexStreams(Kestro::ListRef<UIVertex> vertices, Kestro::ListRef<Vector3> positions,
                                          Kestro::ListRef<Color32> colors, Kestro::ListRef<Vector2> uv0s,
                                          Kestro::ListRef<Vector2> uv1s, Kestro::ListRef<Vector3> normals,
                                          Kestro::ListRef<Vector4> tangents, Kestro::ListRef<std::int32_t> indices)
{
    SplitUIVertexStreamsInternal(vertices.Get(), positions.Get(), colors.Get(), uv0s.Get(), uv1s.Get(), normals.Get(),
                                 tangents.Get());
    // The indices depend on the vertex list alone. Two triangles arrive as six vertices and give
    // 0, 1, 2, 3, 4, 5; corners shared by both triangles are not merged.
    SplitIndiciesStreamsInternal(vertices.Get(), indices.Get());
}

void CanvasRenderer::AddUIVertexStream(Kestro::ListRef<UIVertex> vertices, Kestro::ListRef<Vector3> positions,
                                       Kestro::ListRef<Color32> colors, Kestro::ListRef<Vector2> uv0s,
                                       Kestro::ListRef<Vector2> uv1s, Kestro::ListRef<Vector3> normals,
                                       Kestro::ListRef<Vector4> tangents)
{
    // Despite the name, the data flows out of the vertex list into the channel lists, exactly as
    // in the first step of SplitUIVertexStreams. The caller supplies its own indices.
    SplitUIVertexStreamsInternal(vertices.Get(), positions.Get(), colors.Get(), uv0s.Get(), uv1s.Get(), normals.Get(),
                                 tangents.Get());
}

void CanvasRenderer::CreateUIVertexStream(Kestro::ListRef<UIVertex> vertices, Kestro::ListRef<Vector3> positions,
                                          Kestro::ListRef<Color32> colors, Kestro::ListRef<Vector2> uv0s,
                                          Kestro::ListRef<Vector2> uv1s, Kestro::ListRef<Vector3> normals,
                                          Kestro::ListRef<Vector4> tangents, Kestro::ListRef<std::int32_t> indices)
{
    // The opposite direction: the first argument is the output and the others are read. Four
    // positions with the indices 0, 1, 2, 2, 3, 0 give six vertices, with corners 0 and 2 written
    // twice. Splitting that result yields the indices 0 to 5, not the original six.
    CreateUIVertexStreamInternal(vertices.Get(), positions.Get(), colors.Get(), uv0s.Get(), uv1s.Get(), normals.Get(),
                                 tangents.Get(), indices.Get());
}

// Static, with the object as an explicit first parameter, so that it has the same shape as the
// internal call behind it.
void CanvasRenderer::INTERNAL_CALL_SetColor(CanvasRenderer* self, Color& color)
{
    static Kestro::InternalCall<void(Kestro::Object*, Color&)> s_Call(
        "OrvexEngine.CanvasRenderer::INTERNAL_CALL_SetColor");
    s_Call(self, color);
}

// Here the colour is an output: the engine writes it and GetColor returns it.
void CanvasRenderer::INTERNAL_CALL_GetColor(CanvasRenderer* self, Color& color)
{
    static Kestro::InternalCall<void(Kestro::Object*, Color&)> s_Call(
        "OrvexEngine.CanvasRenderer::INTERNAL_CALL_GetColor");
    s_Call(self, color);
}

void CanvasRenderer::INTERNAL_CALL_EnableRectClipping(CanvasRenderer* self, Rect& rect)
{
    static Kestro::InternalCall<void(Kestro::Object*, Rect&)> s_Call(
        "OrvexEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping");
    s_Call(self, rect);
}

// The seven parameters share one type, so the compiler cannot notice two lists being swapped. Keep
// this order the same in the callers, in the signature and on the engine side.
void CanvasRenderer::SplitUIVertexStreamsInternal(Kestro::Object* vertices, Kestro::Object* positions,
                                                  Kestro::Object* colors, Kestro::Object* uv0s, Kestro::Object* uv1s,
                                                  Kestro::Object* normals, Kestro::Object* tangents)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, Kestro::Object*, Kestro::Object*,
                                     Kestro::Object*, Kestro::Object*, Kestro::Object*)>
        s_Call("OrvexEngine.CanvasRenderer::SplitUIVertexStreamsInternal");
    s_Call(vertices, positions, colors, uv0s, uv1s, normals, tangents);
}

// The spelling of the name is part of the lookup string, so it can change only together with the
// engine's registration.
void CanvasRenderer::SplitIndiciesStreamsInternal(Kestro::Object* vertices, Kestro::Object* indices)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*)> s_Call(
        "OrvexEngine.CanvasRenderer::SplitIndiciesStreamsInternal");
    s_Call(vertices, indices);
}

// Takes the lists in the order of the split call, with the indices added last, but here the vertex
// list is the one written.
void CanvasRenderer::CreateUIVertexStreamInternal(Kestro::Object* vertices, Kestro::Object* positions,
                                                  Kestro::Object* colors, Kestro::Object* uv0s, Kestro::Object* uv1s,
                                                  Kestro::Object* normals, Kestro::Object* tangents,
                                                  Kestro::Object* indices)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, Kestro::Object*, Kestro::Object*,
                                     Kestro::Object*, Kestro::Object*, Kestro::Object*, Kestro::Object*)>
        s_Call("OrvexEngine.CanvasRenderer::CreateUIVertexStreamInternal");
    s_Call(vertices, positions, colors, uv0s, uv1s, normals, tangents, indices);
}
} // namespace OrvexEngine

// Fixes the assembly and namespace shared by the blocks below. The braces after each use are the
// body that fills in the class through the builder c.
#define ORVEX_ENGINE_CANVAS_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

// An enum, so no base class is given and the body lists named values instead of methods.
ORVEX_ENGINE_CANVAS_CLASS(OrvexEngine::RenderMode, void, "RenderMode")
{
    using OrvexEngine::RenderMode;
    c.Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay);
    c.Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera);
    c.Value("WorldSpace", RenderMode::WorldSpace);
}

ORVEX_ENGINE_CANVAS_CLASS(OrvexEngine::Canvas, OrvexEngine::Behaviour, "Canvas")
{
    using OrvexEngine::Canvas;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    // Registers the address of the C++ variable, so the runtime and the functions above work on
    // the same delegate and not on two copies.
    c.StaticField("willRenderCanvases", &Canvas::s_WillRenderCanvases);
    c.Method<&Canvas::add_willRenderCanvases>("add_willRenderCanvases");
    c.Method<&Canvas::remove_willRenderCanvases>("remove_willRenderCanvases");
    c.Method<&Canvas::UpdateCanvasesNow>("UpdateCanvasesNow");
    c.Method<&Canvas::ForceUpdateCanvases>("ForceUpdateCanvases");
    // Private on the script side: script code raises the event through UpdateCanvasesNow or
    // ForceUpdateCanvases, which both end up here.
    c.Method<&Canvas::SendWillRenderCanvases>("SendWillRenderCanvases", kPrivate);
    c.Method<&Canvas::get_renderMode>("get_renderMode");
    c.Method<&Canvas::get_isRootCanvas>("get_isRootCanvas");
    c.Method<&Canvas::get_worldCamera>("get_worldCamera");
    c.Method<&Canvas::get_scaleFactor>("get_scaleFactor");
    c.Method<&Canvas::set_scaleFactor>("set_scaleFactor");
    c.Method<&Canvas::get_referencePixelsPerUnit>("get_referencePixelsPerUnit");
    c.Method<&Canvas::set_referencePixelsPerUnit>("set_referencePixelsPerUnit");
    c.Method<&Canvas::get_pixelPerfect>("get_pixelPerfect");
    c.Method<&Canvas::get_renderOrder>("get_renderOrder");
    c.Method<&Canvas::get_overrideSorting>("get_overrideSorting");
    c.Method<&Canvas::set_overrideSorting>("set_overrideSorting");
    c.Method<&Canvas::get_sortingOrder>("get_sortingOrder");
    c.Method<&Canvas::set_sortingOrder>("set_sortingOrder");
    c.Method<&Canvas::get_sortingLayerID>("get_sortingLayerID");
    c.Method<&Canvas::set_sortingLayerID>("set_sortingLayerID");
    c.Method<&Canvas::GetDefaultCanvasMaterial>("GetDefaultCanvasMaterial");
}

ORVEX_ENGINE_CANVAS_CLASS(OrvexEngine::CanvasGroup, OrvexEngine::Behaviour, "CanvasGroup")
{
    using OrvexEngine::CanvasGroup;
    c.Method<&CanvasGroup::get_alpha>("get_alpha");
    c.Method<&CanvasGroup::set_alpha>("set_alpha");
    c.Method<&CanvasGroup::get_interactable>("get_interactable");
    c.Method<&CanvasGroup::get_blocksRaycasts>("get_blocksRaycasts");
    c.Method<&CanvasGroup::get_ignoreParentGroups>("get_ignoreParentGroups");
    // The flags are spelled out in full, public as well as virtual. The virtual mark belongs to
    // this registration; the C++ member is a plain inline function that returns get_blocksRaycasts
    // and ignores both arguments.
    c.Method<&CanvasGroup::IsRaycastLocationValid>("IsRaycastLocationValid",
                                                   Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_ENGINE_CANVAS_CLASS(OrvexEngine::CanvasRenderer, OrvexEngine::Component, "CanvasRenderer")
{
    using OrvexEngine::CanvasRenderer;
    using OrvexEngine::Material;
    using OrvexEngine::Texture;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Method<&CanvasRenderer::SetColor>("SetColor");
    c.Method<&CanvasRenderer::GetColor>("GetColor");
    c.Method<&CanvasRenderer::EnableRectClipping>("EnableRectClipping");
    c.Method<&CanvasRenderer::DisableRectClipping>("DisableRectClipping");
    c.Method<&CanvasRenderer::set_hasPopInstruction>("set_hasPopInstruction");
    c.Method<&CanvasRenderer::get_materialCount>("get_materialCount");
    c.Method<&CanvasRenderer::set_materialCount>("set_materialCount");
    // The cast is needed because the bare name stands for two overloads and a template argument
    // must name one. Both are registered under the same script name and differ by their
    // parameters, so a changed parameter type has to be changed in the cast too.
    c.Method<static_cast<void (CanvasRenderer::*)(Material*, std::int32_t)>(&CanvasRenderer::SetMaterial)>(
        "SetMaterial");
    c.Method<static_cast<void (CanvasRenderer::*)(Material*, Texture*)>(&CanvasRenderer::SetMaterial)>("SetMaterial");
    c.Method<&CanvasRenderer::set_popMaterialCount>("set_popMaterialCount");
    c.Method<&CanvasRenderer::SetPopMaterial>("SetPopMaterial");
    c.Method<&CanvasRenderer::SetTexture>("SetTexture");
    c.Method<&CanvasRenderer::SetMesh>("SetMesh");
    c.Method<&CanvasRenderer::Clear>("Clear");
    c.Method<&CanvasRenderer::get_cull>("get_cull");
    c.Method<&CanvasRenderer::set_cull>("set_cull");
    c.Method<&CanvasRenderer::get_absoluteDepth>("get_absoluteDepth");
    c.Method<&CanvasRenderer::get_hasMoved>("get_hasMoved");
    c.Method<&CanvasRenderer::SplitUIVertexStreams>("SplitUIVertexStreams");
    c.Method<&CanvasRenderer::CreateUIVertexStream>("CreateUIVertexStream");
    c.Method<&CanvasRenderer::AddUIVertexStream>("AddUIVertexStream");
    // The by-reference helpers are registered as private, leaving SetColor, GetColor and
    // EnableRectClipping as the way in for script code.
    c.Method<&CanvasRenderer::INTERNAL_CALL_SetColor>("INTERNAL_CALL_SetColor", kPrivate);
    c.Method<&CanvasRenderer::INTERNAL_CALL_GetColor>("INTERNAL_CALL_GetColor", kPrivate);
    c.Method<&CanvasRenderer::INTERNAL_CALL_EnableRectClipping>("INTERNAL_CALL_EnableRectClipping", kPrivate);
}
