/*
 * Stores the layer's size and scale, announcing real changes only after the new values are in
 * place, so an override of OnBoundsChanged reads current sizes.
 */
#include "Platform/QuartzCore/Layer.h"

#include <cmath>

void Layer::SetBoundsSize(float width, float height)
{
    if (width == m_Width && height == m_Height)
        return;
    m_Width = width;
    m_Height = height;
    OnBoundsChanged();
}

void Layer::SetContentsScale(float scale)
{
    // Written as a negation so that NaN is refused too.
    if (!(scale > 0.0F) || scale == m_ContentsScale)
        return;
    m_ContentsScale = scale;
    OnBoundsChanged();
}

int Layer::GetPixelWidth() const
{
    return int(std::lround(double(m_Width) * double(m_ContentsScale)));
}

int Layer::GetPixelHeight() const
{
    return int(std::lround(double(m_Height) * double(m_ContentsScale)));
}
