#pragma once
// BoxCollider: a box of m_Size around m_Center in the transform's space. Its shape's half extents
// are |size x lossy world scale| / 2 per axis, raised to 1.1920929e-7 (zero or negative sizes are
// taken by their magnitude, nothing reported); its pose is the transform's world rotation at the
// transformed centre.
//   BoxCollider* box = ...;
//   box->SetSize(Vector3f(2, 1, 2));   // the shape follows at once
//   AABB bounds = box->GetBounds();

#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    ORVEX_DECLARE_SERIALIZE

    explicit BoxCollider(MemoryLabel label);

    // Size (1, 1, 1), centre (0, 0, 0).
    void InitializeDefaults() override;
    // Size and centre from the game object's renderer bounds when it has one (none exist yet).
    void Reset() override;
    // With a shape, size and centre are applied again before the collider's own post-load.
    void PostLoad(int mode) override;

    void Create() override;
    void ScaleChanged() override;
    void GetWorldPose(const Transform& transform, Vector3f& position, Quaternionf& rotation) const override;
    void TransformChanged(int mask) override;
    void UpdateStaticPose() override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);

    // The shape's half extents for the size at the transform's world scale.
    Vector3f ComputeHalfExtents() const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f m_Center;
    Vector3f m_Size;
};

template<typename TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Colliders stored before version 2 kept half the size under another name.
    if (transfer.IsVersionAtMost(1))
    {
        Vector3f extents = m_Size * 0.5F;
        transfer.Transfer(extents, "m_Extents", kNotEditableMetaFlag);
        m_Size = extents * 2.0F;
    }
    else
        transfer.Transfer(m_Size, "m_Size", kNotEditableMetaFlag);
    transfer.Transfer(m_Center, "m_Center");
}
