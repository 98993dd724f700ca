#include "Runtime/Objects/Transform/RectTransform.h"

ORVEX_IMPLEMENT_CLASS(RectTransform, UI::RectTransform, nullptr, nullptr, nullptr)

namespace UI
{
void RectTransform::SetAnchoredPosition(float x, float y)
{
    m_AnchoredPosition[0] = x;
    m_AnchoredPosition[1] = y;
}

void RectTransform::TakeLocalValuesFrom(const Transform& source)
{
    Transform::TakeLocalValuesFrom(source);
    SetAnchoredPosition(source.GetLocalValues().position[0], source.GetLocalValues().position[1]);
}
} // namespace UI
