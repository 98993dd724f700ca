/*
 * Keeps a physics box shape in step with a size, a centre and the owning transform. Create and
 * ScaleChanged both take their half extents from ComputeHalfExtents, so a new shape and a resized
 * one agree. Size and scale go into the shape's geometry, while the centre, position and rotation
 * make up the pose that GetWorldPose returns. While m_Shape is null the setters just store their
 * value, and the next Create takes it up.
 */
#include "Runtime/Physics/BoxCollider.h"

#include "Platform/PhysX/PxScene.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_CLASS(BoxCollider, BoxCollider, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(BoxCollider)

namespace BoxColliderDetail
{
// The smallest half extent a box shape takes.
constexpr float kMinimumHalfExtent = 1.1920929e-7F;
} // namespace BoxColliderDetail

BoxCollider::BoxCollider(MemoryLabel label) : Collider(label), m_Center(0.0F, 0.0F, 0.0F), m_Size(1.0F, 1.0F, 1.0F) {}

void BoxCollider::InitializeDefaults()
{
    Super::InitializeDefaults();
    // Written straight to the fields, unlike Reset, whose setters also bring an existing shape up
    // to date.
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
    m_Size = Vector3f(1.0F, 1.0F, 1.0F);
}

void BoxCollider::Reset()
{
    Super::Reset();
    // A renderer's local bounds would give the box; no renderer component exists yet.
    SetSize(Vector3f(1.0F, 1.0F, 1.0F));
    SetCenter(Vector3f(0.0F, 0.0F, 0.0F));
}

void BoxCollider::PostLoad(int mode)
{
    // Size and centre may have been read anew under an existing shape.
    if (m_Shape != nullptr)
    {
        // The size lives in the geometry and the centre in the pose, so both are refreshed.
        ScaleChanged();
        UpdateStaticPose();
    }
    Super::PostLoad(mode);
}

Vector3f BoxCollider::ComputeHalfExtents() const
{
    // Without a game object or a transform the scale counts as 1 and the size alone decides.
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0F, 1.0F, 1.0F);
    Vector3f half;
    for (int i = 0; i < 3; ++i)
        half[i] = std::max(std::fabs(m_Size[i] * scale[i] * 0.5F), BoxColliderDetail::kMinimumHalfExtent);
    return half;
}

void BoxCollider::Create()
{
    // An existing shape goes first, so a repeated Create replaces it.
    if (m_Shape != nullptr)
        Cleanup();
    const Vector3f half = ComputeHalfExtents();
    CreateStaticShape(physx::PxGeometry::Box(physx::PxVec3(half.x, half.y, half.z)));
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    const Vector3f half = ComputeHalfExtents();
    m_Shape->setGeometry(physx::PxGeometry::Box(physx::PxVec3(half.x, half.y, half.z)));
}

void BoxCollider::GetWorldPose(const Transform& transform, Vector3f& position, Quaternionf& rotation) const
{
    rotation = transform.GetRotation();
    position = transform.TransformPoint(m_Center);
}

void BoxCollider::TransformChanged(int mask)
{
    Super::TransformChanged(mask);
    if (m_Shape == nullptr)
        return;
    if (mask & kTransformScaleChanged)
        ScaleChanged();
    // The actor is the collider's own static actor.
    UpdateStaticPose();
}

void BoxCollider::UpdateStaticPose()
{
    Super::UpdateStaticPose();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (m_Size == size)
        return;
    // Stored before the call, because ScaleChanged reads m_Size back through ComputeHalfExtents.
    m_Size = size;
    ScaleChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (m_Center == center)
        return;
    m_Center = center;
    // The centre is part of the pose, so a change takes the same path as a moved transform.
    if (m_Shape != nullptr)
        TransformChanged(int(0x80000003U));
}
