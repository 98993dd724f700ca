/*
 * Stores the anchored position of a UI element and seeds it from local x and y when another
 * transform's values are taken over.
 */
#include "Runtime/Objects/Transform/RectTransform.h"

ORVEX_IMPLEMENT_CLASS(RectTransform, UI::RectTransform, nullptr, nullptr, nullptr)

namespace UI
{
void RectTransform::SetAnchoredPosition(float x, float y)
{
    m_AnchoredPosition = Vector2f(x, y);
}

void RectTransform::TakeLocalValuesFrom(const Transform& source)
{
    Transform::TakeLocalValuesFrom(source);
    SetAnchoredPosition(source.GetLocalPosition().x, source.GetLocalPosition().y);
}
} // namespace UI
