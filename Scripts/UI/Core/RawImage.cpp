/*
 * Supplies a textured UI quad with its texture, its vertices and its native size. The setters
 * store a changed value and mark vertices or material dirty, and OnPopulateMesh builds the quad
 * from what is stored by then. Drawing and native sizing both go through get_mainTexture, so they
 * agree on which texture counts. The block at the end registers the fields and accessors with the
 * script runtime.
 */
#include "Scripts/UI/Core/RawImage.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
Texture* RawImage::get_mainTexture()
{
    // A destroyed texture fails this test just as null does, so the lookup moves on to the
    // material.
    if (OrvexEngine::Object::op_Implicit(m_Texture))
        return m_Texture;
    Material* material = get_material();
    if (OrvexEngine::Object::op_Implicit(material))
        if (Texture* texture = material->get_mainTexture(); OrvexEngine::Object::op_Implicit(texture))
            return texture;
    return s_WhiteTexture;
}

void RawImage::set_texture(Texture* texture)
{
    if (m_Texture == texture)
        return;
    m_Texture = texture;
    // The vertices depend on the texture too: OnPopulateMesh emits no quad without one, so going
    // from none to some changes the geometry.
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void RawImage::set_uvRect(Rect rect)
{
    if (rect.m_XMin == m_UVRect.m_XMin && rect.m_YMin == m_UVRect.m_YMin && rect.m_Width == m_UVRect.m_Width &&
        rect.m_Height == m_UVRect.m_Height)
        return;
    m_UVRect = rect;
    // The uvRect reaches the mesh only as texture coordinates, so the material stays as it is.
    MarkVerticesDirty();
}

void RawImage::SnapToNativeSize()
{
    Texture* texture = get_mainTexture();
    if (!OrvexEngine::Object::op_Implicit(texture))
        return;
    // A 256 pixel wide texture with a uvRect width of 0.5 gives 128.
    const std::int32_t width = Mathf::RoundToInt(static_cast<float>(texture->get_width()) * m_UVRect.m_Width);
    const std::int32_t height = Mathf::RoundToInt(static_cast<float>(texture->get_height()) * m_UVRect.m_Height);
    CanvasServices& canvas = CanvasServices::Current();
    // Once both anchors coincide, the size delta is the element's whole size; with stretched
    // anchors it would be added to the parent's span.
    canvas.SetAnchorMax(get_rectTransform(), canvas.AnchorMin(get_rectTransform()));
    canvas.SetSizeDelta(get_rectTransform(), Vector2{static_cast<float>(width), static_cast<float>(height)});
}

void RawImage::OnPopulateMesh(VertexHelper* helper)
{
    // Only a texture of its own or of the material is drawn; the white fallback draws nothing.
    Texture* texture = get_mainTexture();
    // Clearing before the early return keeps old geometry from surviving when there is nothing to
    // draw.
    helper->Clear();
    if (!OrvexEngine::Object::op_Implicit(texture) || texture == s_WhiteTexture)
        return;
    const Rect r = PixelAdjustedRect();
    const Color32 c = Color32::op_Implicit(get_color());
    const float xMin = m_UVRect.m_XMin, yMin = m_UVRect.m_YMin;
    // A uvRect of x 1 and width -1 runs from 1 to 0, which mirrors the image.
    const float xMax = m_UVRect.m_XMin + m_UVRect.m_Width, yMax = m_UVRect.m_YMin + m_UVRect.m_Height;
    // The corners go lower left, upper left, upper right, lower right, so the two triangles below
    // share the diagonal from 0 to 2.
    helper->AddVert(Vector3{r.m_XMin, r.m_YMin, 0}, c, Vector2{xMin, yMin});
    helper->AddVert(Vector3{r.m_XMin, r.m_YMin + r.m_Height, 0}, c, Vector2{xMin, yMax});
    helper->AddVert(Vector3{r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, 0}, c, Vector2{xMax, yMax});
    helper->AddVert(Vector3{r.m_XMin + r.m_Width, r.m_YMin, 0}, c, Vector2{xMax, yMin});
    helper->AddTriangle(0, 1, 2);
    helper->AddTriangle(2, 3, 0);
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::RawImage, OrvexEngine::UI::MaskableGraphic, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "RawImage")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Raw Image", 12};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::RawImage;
    using namespace OrvexEngine;
    c.Field("m_Texture", &RawImage::m_Texture, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<SerializeField*>())
        .AddAttribute(Kestro::ClassOf<Serialization::FormerlySerializedAsAttribute*>(), "m_Tex");
    c.Field("m_UVRect", &RawImage::m_UVRect, Kestro::kFieldPrivate).AddAttribute(Kestro::ClassOf<SerializeField*>());
    c.Method<&RawImage::get_texture>("get_texture");
    c.Method<&RawImage::set_texture>("set_texture");
    c.Method<&RawImage::get_uvRect>("get_uvRect");
    c.Method<&RawImage::set_uvRect>("set_uvRect");
}
