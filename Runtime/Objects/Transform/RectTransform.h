#pragma once
// UI::RectTransform: the transform of UI elements. This is the part the object model relies on:
// it is a Transform, and it places its element by an anchored position.

#include "Runtime/Objects/Transform/Transform.h"

namespace UI
{
class RectTransform : public Transform
{
    ORVEX_DECLARE_OBJECT_CLASS(RectTransform, Transform)

    explicit RectTransform(MemoryLabel label) : Transform(label) {}

    float GetAnchoredPositionX() const { return m_AnchoredPosition[0]; }
    float GetAnchoredPositionY() const { return m_AnchoredPosition[1]; }
    void SetAnchoredPosition(float x, float y);

protected:
    // Also takes the source's local x and y as the anchored position.
    void TakeLocalValuesFrom(const Transform& source) override;

private:
    float m_AnchoredPosition[2] = {0.0F, 0.0F};
};
} // namespace UI
