/*
 * Implements the sprite-drawing graphic: setters store a value and mark the graphic dirty, and a
 * later OnPopulateMesh turns the stored state into geometry through ImageMeshes. Drawing, layout
 * size and hit testing all start from get_activeSprite, so an override affects them together. Hit
 * testing converts a screen point to the rect's local space, then to sprite pixels, then to a
 * texture coordinate whose alpha is compared with the threshold. The registrations at the end
 * expose the enums, fields and methods to scripts and to serialization.
 */
#include "Scripts/UI/Image/Image.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/Engine/Materials/Materials.h"
#include "Scripts/Engine/Textures/Textures.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/Layout/RectLayout.h"

#include <cmath>
#include <string>

namespace OrvexEngine
{
namespace UI
{
namespace
{
// Called by its signature text with the canvas as the instance argument, since get_canvas hands
// out a plain Component.
Kestro::InternalCall<float(Kestro::Object*)>
    s_ReferencePixelsPerUnit("OrvexEngine.Canvas::get_referencePixelsPerUnit()");

// Null and a destroyed sprite count as the same, as neither can be drawn. Assigning null over a
// destroyed sprite therefore causes no rebuild and leaves the old reference stored.
bool SameSprite(Sprite* a, Sprite* b)
{
    if (a == b)
        return true;
    return !Alive(a) && !Alive(b);
}

// Walks up the parent classes, so exceptions derived from the engine's own match as well. The
// comparison is by full name and needs no C++ type for the class.
bool IsEngineException(Kestro::Exception* exception)
{
    for (const Kestro::Class* klass = exception->GetClass(); klass != nullptr; klass = klass->GetParent())
        if (klass->GetFullName() == "OrvexEngine.OrvexException")
            return true;
    return false;
}

// NaN, from a script or stored, counts as nothing filled.
float Clamp01(float value)
{
    // The comparison is negated so that NaN, for which every ordering test is false, takes the 0
    // branch. Written as value <= 0, it would let NaN through.
    return !(value > 0.0F) ? 0.0F : (value > 1.0F ? 1.0F : value);
}
} // namespace

void Image::Ctor()
{
    m_FillCenter = true;
    m_FillMethod = FillShape::FullCircle;
    m_FillAmount = 1.0F;
    m_FillClockwise = true;
    // At 1 the alpha test is off: AcceptsRaycastAt returns before it touches any texture.
    m_HitAlphaThreshold = 1.0F;
    set_legacyMeshBuild(false);
}

void Image::set_sprite(Sprite* value)
{
    if (SameSprite(m_Sprite, value))
        return;
    m_Sprite = value;
    // A new sprite can change the texture and the preferred size as well as the vertices, so
    // everything is marked; the setters for kind, aspect and fill mark the vertices alone.
    MarkAllDirty();
}

void Image::set_overrideSprite(Sprite* value)
{
    if (SameSprite(m_OverrideSprite, value))
        return;
    m_OverrideSprite = value;
    MarkAllDirty();
}

void Image::set_imageKind(ImageKind value)
{
    if (m_Type == value)
        return;
    m_Type = value;
    MarkVerticesDirty();
}

void Image::set_preserveAspect(bool value)
{
    if (m_PreserveAspect == value)
        return;
    m_PreserveAspect = value;
    MarkVerticesDirty();
}

void Image::set_fillCenter(bool value)
{
    if (m_FillCenter == value)
        return;
    m_FillCenter = value;
    MarkVerticesDirty();
}

void Image::set_fillShape(FillShape value)
{
    if (m_FillMethod == value)
        return;
    m_FillMethod = value;
    MarkVerticesDirty();
    // An origin is a number whose valid range depends on the shape: 3 is valid for a circle but
    // not for Horizontal. Setting the current shape again returns earlier and keeps the origin.
    m_FillOrigin = 0;
}

void Image::set_fillAmount(float value)
{
    // Clamping comes before the comparison, so 1.5 on an already full image equals the stored 1
    // and causes no rebuild.
    const float clamped = Clamp01(value);
    if (m_FillAmount == clamped)
        return;
    m_FillAmount = clamped;
    MarkVerticesDirty();
}

void Image::set_fillClockwise(bool value)
{
    if (m_FillClockwise == value)
        return;
    m_FillClockwise = value;
    MarkVerticesDirty();
}

void Image::set_fillOrigin(std::int32_t value)
{
    if (m_FillOrigin == value)
        return;
    m_FillOrigin = value;
    MarkVerticesDirty();
}

// A destroyed override falls back to the assigned sprite without being cleared. The result may
// itself be null or destroyed, which is why callers test it with Alive again.
Sprite* Image::get_activeSprite()
{
    return Alive(m_OverrideSprite) ? m_OverrideSprite : m_Sprite;
}

// Tries the active sprite's texture, then the material's main texture, then the base class's
// choice. A living sprite settles it, even when the material has a texture of its own.
Texture* Image::get_mainTexture()
{
    Sprite* sprite = get_activeSprite();
    if (Alive(sprite))
        return sprite->get_texture();
    Material* material = get_material();
    if (Alive(material))
    {
        Texture* texture = material->get_mainTexture();
        if (Alive(texture))
            return texture;
    }
    return Graphic::get_mainTexture();
}

bool Image::get_hasBorder()
{
    Sprite* sprite = get_activeSprite();
    if (!Alive(sprite))
        return false;
    const Vector4 border = sprite->get_border();
    // One non-zero side is enough.
    return border.x != 0.0F || border.y != 0.0F || border.z != 0.0F || border.w != 0.0F;
}

// Divides sprite pixels to give rect units. A sprite at 200 pixels per unit on a canvas with
// reference 100 gives 2, so 64 sprite pixels cover 32 units. The assigned sprite sets the ratio;
// an override does not change it.
float Image::get_pixelsPerUnit()
{
    const float spritePixelsPerUnit = Alive(m_Sprite) ? m_Sprite->get_pixelsPerUnit() : 100.0F;
    Component* canvas = get_canvas();
    const float referencePixelsPerUnit = Alive(canvas) ? s_ReferencePixelsPerUnit(canvas) : 100.0F;
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

// Stored data bypasses the setters, so the ranges are restored here. Linear shapes have origins 0
// and 1, the circular ones 0 to 3: a stored 3 becomes 0 for Vertical and stays for HalfCircle. The
// fields are written directly, with no dirty marking.
void Image::OnAfterDeserialize()
{
    const bool linear = m_FillMethod == FillShape::Horizontal || m_FillMethod == FillShape::Vertical;
    if (m_FillOrigin < 0 || (linear && m_FillOrigin > 1) || (!linear && m_FillOrigin > 3))
        m_FillOrigin = 0;
    m_FillAmount = Clamp01(m_FillAmount);
}

// Gathers what the mesh generators need into a plain value, so they never touch the sprite object.
// For a null or destroyed sprite the zeroed data is returned with present false.
ImageSpriteData Image::ReadSprite(Sprite* sprite)
{
    ImageSpriteData data{};
    if (!Alive(sprite))
        return data;
    data.present = true;
    data.outerUV = Sprites::DataUtility::GetOuterUV(sprite);
    data.innerUV = Sprites::DataUtility::GetInnerUV(sprite);
    data.padding = Sprites::DataUtility::GetPadding(sprite);
    data.border = sprite->get_border();
    const Rect rect = sprite->get_rect();
    data.size = Vector2{rect.m_Width, rect.m_Height};
    data.minSize = Sprites::DataUtility::GetMinSize(sprite);
    return data;
}

Vector2 Image::Pivot()
{
    RectTransform* rect = RectLayout::AsRect(get_rectTransform());
    // The centre stands in when the transform is not a RectTransform.
    return rect != nullptr ? RectLayout::GetPivot(rect) : Vector2{0.5F, 0.5F};
}

void Image::SnapToNativeSize()
{
    Sprite* sprite = get_activeSprite();
    if (!Alive(sprite))
        return;
    const Rect spriteRect = sprite->get_rect();
    const float pixelsPerUnit = get_pixelsPerUnit();
    RectTransform* rect = RectLayout::AsRect(get_rectTransform());
    // The size delta is measured relative to the distance between the anchors. Bringing the
    // anchors together makes it the actual size; with stretched anchors the rect would come out
    // larger than the sprite.
    RectLayout::SetAnchorMax(rect, RectLayout::GetAnchorMin(rect));
    // A 128 by 64 pixel sprite at ratio 2 gives a rect of 64 by 32.
    RectLayout::SetSizeDelta(rect, Vector2{spriteRect.m_Width / pixelsPerUnit, spriteRect.m_Height / pixelsPerUnit});
    MarkAllDirty();
}

// Reads the sprite and the rect once, then hands them to the generator for the current kind.
// Aspect preservation reaches only Simple and Filled, the centre flag and pixel ratio only Sliced
// and Tiled. A kind outside the four adds nothing to the helper.
void Image::OnPopulateMesh(VertexHelper* helper)
{
    Sprite* sprite = get_activeSprite();
    if (!Alive(sprite))
    {
        // Without a living sprite the base class supplies the mesh, so the image kind and fill
        // settings have no effect.
        Graphic::OnPopulateMesh(helper);
        return;
    }
    const ImageSpriteData data = ReadSprite(sprite);
    const Rect rect = PixelAdjustedRect();
    const Color32 color = Color32::op_Implicit(get_color());
    switch (m_Type)
    {
        case ImageKind::Simple:
            ImageMeshes::GenerateSimple(helper, data, rect, Pivot(), color, m_PreserveAspect);
            break;
        case ImageKind::Sliced:
            ImageMeshes::GenerateSliced(helper, data, rect, Pivot(), color, m_FillCenter, get_pixelsPerUnit());
            break;
        case ImageKind::Tiled:
            ImageMeshes::GenerateTiled(helper, data, rect, color, m_FillCenter, get_pixelsPerUnit());
            break;
        case ImageKind::Filled:
            ImageMeshes::GenerateFilled(helper, data, rect, Pivot(), color, m_PreserveAspect, m_FillMethod,
                                        m_FillAmount, m_FillClockwise, m_FillOrigin);
            break;
    }
}

// Axis 0 is the width, any other value the height. Sliced and tiled images can stretch or repeat,
// so they ask only for the sprite's minimum size; the other kinds ask for its full rect. A 100
// pixel wide simple sprite at ratio 2 prefers 50 units.
float Image::PreferredSize(std::int32_t axis)
{
    Sprite* sprite = get_activeSprite();
    if (!Alive(sprite))
        return 0.0F;
    float size = 0.0F;
    if (m_Type == ImageKind::Sliced || m_Type == ImageKind::Tiled)
    {
        const Vector2 minSize = Sprites::DataUtility::GetMinSize(sprite);
        size = axis == 0 ? minSize.x : minSize.y;
    }
    else
    {
        const Rect rect = sprite->get_rect();
        size = axis == 0 ? rect.m_Width : rect.m_Height;
    }
    return size / get_pixelsPerUnit();
}

float Image::get_preferredWidth()
{
    return PreferredSize(0);
}

float Image::get_preferredHeight()
{
    return PreferredSize(1);
}

Vector2 Image::MapCoordinate(Vector2 local, Rect rect)
{
    // Without an assigned sprite the override sprite is what is drawn, so it maps.
    Sprite* sprite = Alive(m_Sprite) ? m_Sprite : get_activeSprite();
    return ImageMeshes::MapCoordinate(local, rect, m_Type, ReadSprite(sprite), get_pixelsPerUnit());
}

// Decides whether a pointer hit counts, by sampling the sprite's alpha under the point. With the
// test off, no living sprite or no living texture the hit is accepted.
bool Image::AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera)
{
    if (m_HitAlphaThreshold >= 1.0F)
        return true;
    Sprite* sprite = get_activeSprite();
    if (!Alive(sprite))
        return true;
    Vector2 local{};
    ScreenPointToLocalPointInRect(get_rectTransform(), screenPoint, eventCamera, local);
    const Rect rect = PixelAdjustedRect();
    const Vector2 pivot = Pivot();
    // Local coordinates have their origin at the pivot, while MapCoordinate expects the
    // bottom-left corner. In a rect 200 wide with pivot 0.5, a local x of -100 becomes 0.
    local.x += pivot.x * rect.m_Width;
    local.y += pivot.y * rect.m_Height;
    local = MapCoordinate(local, rect);

    bool accepted = true;
    // Reading pixels raises a script exception when the texture is not readable, so the sampling
    // runs under a catch. A return inside the lambda leaves only the lambda, with accepted still
    // true.
    Kestro::Exception* exception = Kestro::CatchExceptions([&] {
        const Rect textureRect = sprite->get_textureRect();
        Texture2D* texture = sprite->get_texture();
        if (!Alive(texture))
            return;
        // Clamping keeps the sample inside the sprite's own part of the texture, so a point past
        // its edge does not read a neighbour in an atlas.
        const float nx = Clamp01(local.x / textureRect.m_Width);
        const float ny = Clamp01(local.y / textureRect.m_Height);
        // Moves from the sprite's part to the whole texture. With a part starting at 64, 32 wide,
        // in a texture 256 wide, a local x of 8 gives nx 0.25 and u = 72 / 256 = 0.28125.
        const float u = (textureRect.m_XMin + textureRect.m_Width * nx) / static_cast<float>(texture->get_width());
        const float v = (textureRect.m_YMin + textureRect.m_Height * ny) / static_cast<float>(texture->get_height());
        // An alpha equal to the threshold still counts as a hit.
        accepted = texture->GetPixelBilinear(u, v).a >= m_HitAlphaThreshold;
    });
    if (exception == nullptr)
        return accepted;
    // Only the engine's own exceptions are turned into a log entry; others go on to the caller.
    if (!IsEngineException(exception))
        Kestro::Raise(exception);
    Debug::LogErrorWithContext(
        Kestro::String::New(std::string(kUnreadableLead) + exception->GetMessageUTF8() + kUnreadableClose), this);
    return true;
}

// Intersects a ray with the rect's plane and converts the meeting point to local space. The plane
// is unbounded, so true does not mean that the point lies within the rect.
bool ScreenPointToLocalPointInRect(Transform* rect, Vector2 screenPoint, Camera* camera, Vector2& localPoint)
{
    // Set first, so that both failing returns leave a defined value.
    localPoint = Vector2{0.0F, 0.0F};
    Ray ray{};
    if (Alive(camera))
        ray = camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0.0F});
    else
    {
        // Without a camera, screen pixels are taken directly as world x and y.
        ray.m_Origin = Vector3{screenPoint.x, screenPoint.y, -100.0F};
        ray.m_Direction = Vector3{0.0F, 0.0F, 1.0F};
    }
    const Vector3 normal = rect->get_rotation() * Vector3{0.0F, 0.0F, -1.0F};
    const Vector3 point = rect->get_position();
    const float facing = normal.x * ray.m_Direction.x + normal.y * ray.m_Direction.y + normal.z * ray.m_Direction.z;
    // The dot product is close to 0 when the ray runs along the plane, and the division below
    // would blow up.
    if (std::fabs(facing) < 1e-6F)
        return false;
    const Vector3 toPlane{point.x - ray.m_Origin.x, point.y - ray.m_Origin.y, point.z - ray.m_Origin.z};
    // For an unrotated rect at z 0 and no camera, facing is -1 and toPlane.z is 100, so the
    // distance is -100 / -1 = 100 and the point lands at z 0. The normal's sign cancels out, so a
    // rect seen from behind works too.
    const float distance = (normal.x * toPlane.x + normal.y * toPlane.y + normal.z * toPlane.z) / facing;
    if (distance < 0.0F)
        return false;
    const Vector3 world{ray.m_Origin.x + ray.m_Direction.x * distance, ray.m_Origin.y + ray.m_Direction.y * distance,
                        ray.m_Origin.z + ray.m_Direction.z * distance};
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2{local.x, local.y};
    return true;
}
} // namespace UI
} // namespace OrvexEngine

// Fixes the assembly and namespace shared by the three registrations below, leaving type, base and
// name to vary.
#define ORVEX_IMAGE_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_IMAGE_CLASS(OrvexEngine::UI::ImageKind, void, "ImageKind")
{
    using OrvexEngine::UI::ImageKind;
    c.Value("Simple", ImageKind::Simple);
    c.Value("Sliced", ImageKind::Sliced);
    c.Value("Tiled", ImageKind::Tiled);
    c.Value("Filled", ImageKind::Filled);
}

ORVEX_IMAGE_CLASS(OrvexEngine::UI::FillShape, void, "FillShape")
{
    using OrvexEngine::UI::FillShape;
    c.Value("Horizontal", FillShape::Horizontal);
    c.Value("Vertical", FillShape::Vertical);
    c.Value("QuarterCircle", FillShape::QuarterCircle);
    c.Value("HalfCircle", FillShape::HalfCircle);
    c.Value("FullCircle", FillShape::FullCircle);
}

ORVEX_IMAGE_CLASS(OrvexEngine::UI::Image, OrvexEngine::UI::MaskableGraphic, "Image")
{
    // Static because the attribute receives its address rather than a value.
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Image", 11};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using namespace OrvexEngine;
    using UI::Image;
    constexpr std::uint16_t kImageVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    Kestro::ImplementCalls<UI::IRaycastLocationFilter, Image>(c);
    c.Implements<UI::ILayoutSizeSource>();
    c.Implements<ISerializationCallbackReceiver>();
    // The second attribute lets data saved under the field's former name, m_Frame, still load into
    // m_Sprite.
    c.Field("m_Sprite", &Image::m_Sprite, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<SerializeField*>())
        .AddAttribute(Kestro::ClassOf<Serialization::FormerlySerializedAsAttribute*>(), "m_Frame");
    // Registered without SerializeField, as is the alpha threshold below: both are run-time state,
    // not saved with the component.
    c.Field("m_OverrideSprite", &Image::m_OverrideSprite, Kestro::kFieldPrivate);
    // The generic member parameter lets one helper take pointers to fields of different types.
    const auto serialized = [&c](const char* name, auto member) {
        c.Field(name, member, Kestro::kFieldPrivate).AddAttribute(Kestro::ClassOf<SerializeField*>());
    };
    // These names are the keys of the saved data, so renaming one without a former-name attribute
    // loses the stored values.
    serialized("m_Type", &Image::m_Type);
    serialized("m_PreserveAspect", &Image::m_PreserveAspect);
    serialized("m_FillCenter", &Image::m_FillCenter);
    serialized("m_FillMethod", &Image::m_FillMethod);
    serialized("m_FillAmount", &Image::m_FillAmount);
    serialized("m_FillClockwise", &Image::m_FillClockwise);
    serialized("m_FillOrigin", &Image::m_FillOrigin);
    c.Field("m_HitAlphaThreshold", &Image::m_HitAlphaThreshold, Kestro::kFieldPrivate);
    c.Constructor<&Image::Ctor>(Kestro::kMethodFamily);
    c.Method<&Image::get_sprite>("get_sprite");
    c.Method<&Image::set_sprite>("set_sprite");
    c.Method<&Image::get_overrideSprite>("get_overrideSprite");
    c.Method<&Image::set_overrideSprite>("set_overrideSprite");
    c.Method<&Image::get_imageKind>("get_imageKind");
    c.Method<&Image::set_imageKind>("set_imageKind");
    c.Method<&Image::get_preserveAspect>("get_preserveAspect");
    c.Method<&Image::set_preserveAspect>("set_preserveAspect");
    c.Method<&Image::get_fillCenter>("get_fillCenter");
    c.Method<&Image::set_fillCenter>("set_fillCenter");
    c.Method<&Image::get_fillShape>("get_fillShape");
    c.Method<&Image::set_fillShape>("set_fillShape");
    c.Method<&Image::get_fillAmount>("get_fillAmount");
    c.Method<&Image::set_fillAmount>("set_fillAmount");
    c.Method<&Image::get_fillClockwise>("get_fillClockwise");
    c.Method<&Image::set_fillClockwise>("set_fillClockwise");
    c.Method<&Image::get_fillOrigin>("get_fillOrigin");
    c.Method<&Image::set_fillOrigin>("set_fillOrigin");
    c.Method<&Image::get_hitAlphaThreshold>("get_hitAlphaThreshold");
    c.Method<&Image::set_hitAlphaThreshold>("set_hitAlphaThreshold");
    // Private to scripts although public in C++; the same holds for MapCoordinate.
    c.Method<&Image::get_activeSprite>("get_activeSprite", Kestro::kMethodPrivate);
    c.Method<&Image::get_hasBorder>("get_hasBorder");
    c.Method<&Image::get_pixelsPerUnit>("get_pixelsPerUnit");
    // The methods from here to AcceptsRaycastAt are registered as virtual because they fill the
    // slots of the interfaces declared above.
    c.Method<&Image::OnBeforeSerialize>("OnBeforeSerialize", kImageVirtual);
    c.Method<&Image::OnAfterDeserialize>("OnAfterDeserialize", kImageVirtual);
    c.Method<&Image::ComputeSizesHorizontal>("ComputeSizesHorizontal", kImageVirtual);
    c.Method<&Image::ComputeSizesVertical>("ComputeSizesVertical", kImageVirtual);
    c.Method<&Image::get_minWidth>("get_minWidth", kImageVirtual);
    c.Method<&Image::get_preferredWidth>("get_preferredWidth", kImageVirtual);
    c.Method<&Image::get_flexibleWidth>("get_flexibleWidth", kImageVirtual);
    c.Method<&Image::get_minHeight>("get_minHeight", kImageVirtual);
    c.Method<&Image::get_preferredHeight>("get_preferredHeight", kImageVirtual);
    c.Method<&Image::get_flexibleHeight>("get_flexibleHeight", kImageVirtual);
    c.Method<&Image::get_sizePriority>("get_sizePriority", kImageVirtual);
    c.Method<&Image::AcceptsRaycastAt>("AcceptsRaycastAt", kImageVirtual);
    c.Method<&Image::MapCoordinate>("MapCoordinate", Kestro::kMethodPrivate);
}
