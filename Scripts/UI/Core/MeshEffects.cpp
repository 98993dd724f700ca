/*
 * Rewrites a graphic's built geometry as a flat triangle list. Shadow and Outline unpack the
 * helper into a pooled vertex list, run ApplyShadowZeroAlloc over it and pack the result back.
 * That step turns the given range into the shadow in place and appends the untouched vertices, so
 * the originals come later in the mesh and draw on top. Setters and the enable, disable and
 * animation callbacks change no geometry; they only mark the graphic dirty, and its next rebuild
 * calls ModifyMesh. The blocks at the end register the classes with the script runtime.
 */
#include "Scripts/UI/Core/MeshEffects.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/EventSystems/Recyclers.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
Graphic* BaseMeshEffect::get_graphic()
{
    // The engine's own test is also false for a destroyed object whose script side still exists,
    // which a plain null check would keep using.
    if (!OrvexEngine::Object::op_Implicit(m_Graphic))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void BaseMeshEffect::MarkGraphicVerticesDirty()
{
    Graphic* graphic = get_graphic();
    if (OrvexEngine::Object::op_Implicit(graphic))
        graphic->MarkVerticesDirty();
}

void BaseMeshEffect::ModifyMesh(Mesh* mesh)
{
    VertexHelper* helper = VertexHelper::NewFromMesh(mesh);
    try
    {
        // A virtual call: the derived effect's overload does the work, and the base one is empty.
        ModifyMesh(helper);
        helper->FillMesh(mesh);
    }
    catch (const Kestro::ScriptException&)
    {
        // FillMesh can raise, for instance when an outline makes the mesh too large. The helper's
        // pooled lists must go back before the exception travels on.
        helper->Dispose();
        throw;
    }
    helper->Dispose();
}

void BaseMeshEffect::OnEnable()
{
    MarkGraphicVerticesDirty();
}

void BaseMeshEffect::OnDisable()
{
    // The built mesh still holds the effect's triangles. The rebuild drops them, because Shadow
    // and Outline return early while inactive.
    MarkGraphicVerticesDirty();
}

void BaseMeshEffect::OnDidApplyAnimationProperties()
{
    MarkGraphicVerticesDirty();
}

void Shadow::Ctor()
{
    // The fields are written directly, since the setters would look up the graphic while the
    // component is still being constructed.
    m_EffectColor = Color{0.0F, 0.0F, 0.0F, 0.5F};
    m_EffectDistance = Vector2{1.0F, -1.0F};
    m_UseGraphicAlpha = true;
}

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    MarkGraphicVerticesDirty();
}

void Shadow::set_effectDistance(Vector2 value)
{
    // Clamped before the comparison, so asking for 1000 when 600 is already stored counts as
    // unchanged and causes no rebuild.
    value.x = Mathf::Clamp(value.x, -kMaxEffectDistance, kMaxEffectDistance);
    value.y = Mathf::Clamp(value.y, -kMaxEffectDistance, kMaxEffectDistance);
    const float dx = value.x - m_EffectDistance.x;
    const float dy = value.y - m_EffectDistance.y;
    // Compares the squared length, so a move shorter than about 0.00001 is ignored. The ignored
    // value is not stored either, so tiny steps in one direction add up until one passes.
    if (dx * dx + dy * dy < 9.9999994e-11F)
        return;
    m_EffectDistance = value;
    MarkGraphicVerticesDirty();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    MarkGraphicVerticesDirty();
}

std::int32_t Shadow::ApplyShadowZeroAlloc(Kestro::ListRef<UIVertex> vertices, Color32 color, std::int32_t start,
                                          std::int32_t end, float x, float y)
{
    // With 6 vertices and the range 0 to 6 this is 12; a second pass over 6 to 12 needs 18.
    const std::int32_t needed = vertices.Count() + end - start;
    if (vertices.Get()->GetCapacity() < needed)
        vertices.Get()->EnsureCapacity(needed);
    // The bound is the fixed end, not the growing count, so the copies appended here are not
    // shadowed in the same pass.
    for (std::int32_t i = start; i < end; ++i)
    {
        UIVertex vertex = vertices.GetAt(i);
        // Appended before any change, because this copy is the untouched original.
        vertices.Add(vertex);
        // Read before the colour is overwritten below.
        const std::uint8_t ownAlpha = vertex.color.a;
        vertex.position.x += x;
        vertex.position.y += y;
        vertex.color = color;
        // The product is computed as an int and truncated: 128 * 100 / 255 gives 50.
        if (m_UseGraphicAlpha)
            vertex.color.a = static_cast<std::uint8_t>(color.a * ownAlpha / 255);
        // The vertex is a local copy, so the list changes only through this write.
        vertices.SetAt(i, vertex);
    }
    return end;
}

void Shadow::ModifyMesh(VertexHelper* helper)
{
    if (!IsActiveElement())
        return;
    if (helper == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    Kestro::ListRef<UIVertex> stream = ListRecycler<UIVertex>::Take();
    // Unpacked to three vertices per triangle: a quad with 4 shared vertices gives 6 here.
    helper->GetUIVertexStream(stream);
    ApplyShadow(stream, Color32::op_Implicit(m_EffectColor), 0, stream.Count(), m_EffectDistance.x, m_EffectDistance.y);
    // The stream already contains the graphic's own triangles, so the helper is emptied before
    // taking it.
    helper->Clear();
    helper->AddUIVertexTriangleStream(stream);
    ListRecycler<UIVertex>::Give(stream);
}

void Outline::ModifyMesh(VertexHelper* helper)
{
    if (!IsActiveElement())
        return;
    Kestro::ListRef<UIVertex> stream = ListRecycler<UIVertex>::Take();
    helper->GetUIVertexStream(stream);
    // A quad's 6 vertices need room for 30. Reserved once here, the capacity check in each of the
    // four passes finds enough.
    const std::int32_t count = stream.Count();
    // Room for all five copies at once.
    if (stream.Get()->GetCapacity() < count * 5)
        stream.Get()->EnsureCapacity(count * 5);
    const float x = m_EffectDistance.x;
    const float y = m_EffectDistance.y;
    std::int32_t start = 0;
    std::int32_t end = stream.Count();
    ApplyShadowZeroAlloc(stream, Color32::op_Implicit(m_EffectColor), start, end, x, y);
    // The untouched vertices now lie from the old end onward, so the next pass takes that range.
    // For one quad the passes cover 0-6, 6-12, 12-18 and 18-24, leaving the originals at 24-30.
    start = end;
    end = stream.Count();
    ApplyShadowZeroAlloc(stream, Color32::op_Implicit(m_EffectColor), start, end, x, -y);
    start = end;
    end = stream.Count();
    ApplyShadowZeroAlloc(stream, Color32::op_Implicit(m_EffectColor), start, end, -x, y);
    start = end;
    end = stream.Count();
    ApplyShadowZeroAlloc(stream, Color32::op_Implicit(m_EffectColor), start, end, -x, -y);
    helper->Clear();
    helper->AddUIVertexTriangleStream(stream);
    ListRecycler<UIVertex>::Give(stream);
}

// Works on the helper's vertices in place, without unpacking, because the new value depends on the
// vertex alone and the triangles can stay shared.
void PositionAsUV1::ModifyMesh(VertexHelper* helper)
{
    UIVertex vertex{};
    const std::int32_t count = helper->get_currentVertCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        helper->PopulateUIVertex(vertex, i);
        vertex.uv1 = Vector2{vertex.position.x, vertex.position.y};
        helper->SetUIVertex(vertex, i);
    }
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::BaseMeshEffect, OrvexEngine::EventSystems::UIElementBehaviour,
             OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, "BaseMeshEffect")
{
    using OrvexEngine::UI::BaseMeshEffect;
    c.Flags(Kestro::kClassAbstract);
    Kestro::ImplementCalls<OrvexEngine::UI::IMeshModifier, BaseMeshEffect>(c);
    // Only a cache that get_graphic can fill again, so it is not saved.
    c.Field("m_Graphic", &BaseMeshEffect::m_Graphic, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Method<&BaseMeshEffect::get_graphic>("get_graphic");
}

KESTRO_CLASS(OrvexEngine::UI::Shadow, OrvexEngine::UI::BaseMeshEffect, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "Shadow")
{
    // Static, so the address given to the attribute stays valid after this block ends.
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Effects/Shadow", 14};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::Shadow;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    c.Field("m_EffectColor", &Shadow::m_EffectColor, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_EffectDistance", &Shadow::m_EffectDistance, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_UseGraphicAlpha", &Shadow::m_UseGraphicAlpha, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Constructor<&Shadow::Ctor>();
    c.Method<&Shadow::get_effectColor>("get_effectColor");
    c.Method<&Shadow::set_effectColor>("set_effectColor");
    c.Method<&Shadow::get_effectDistance>("get_effectDistance");
    c.Method<&Shadow::set_effectDistance>("set_effectDistance");
    c.Method<&Shadow::get_useGraphicAlpha>("get_useGraphicAlpha");
    c.Method<&Shadow::set_useGraphicAlpha>("set_useGraphicAlpha");
    // Protected for scripts, though public in C++, where the tests call it directly.
    c.Method<&Shadow::ApplyShadowZeroAlloc>("ApplyShadowZeroAlloc", Kestro::kMethodFamily);
    c.Method<&Shadow::ApplyShadow>("ApplyShadow", Kestro::kMethodFamily);
}

KESTRO_CLASS(OrvexEngine::UI::Outline, OrvexEngine::UI::Shadow, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "Outline")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Effects/Outline", 15};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
}

KESTRO_CLASS(OrvexEngine::UI::PositionAsUV1, OrvexEngine::UI::BaseMeshEffect, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "PositionAsUV1")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Effects/Position As UV1", 16};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
}
