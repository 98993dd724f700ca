#pragma once
// UI::RectTransform: the transform of UI elements. This is the part the object model relies on:
// it is a Transform, and it places its element by an anchored position.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace UI
{
class RectTransform : public Transform
{
    ORVEX_DECLARE_OBJECT_CLASS(RectTransform, Transform)

    explicit RectTransform(MemoryLabel label) : Transform(label) {}

    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    void SetAnchoredPosition(float x, float y);

protected:
    // Also takes the source's local x and y as the anchored position.
    void TakeLocalValuesFrom(const Transform& source) override;

private:
    Vector2f m_AnchoredPosition;
};
} // namespace UI
