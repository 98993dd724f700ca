#include "Platform/UIKit/View.h"

#include "Platform/QuartzCore/Layer.h"
#include "Platform/UIKit/ViewController.h"

#include <algorithm>
#include <cmath>

AffineTransform AffineTransform::Rotation(double radians)
{
    AffineTransform t;
    t.a = std::cos(radians);
    t.b = std::sin(radians);
    t.c = -t.b;
    t.d = t.a;
    return t;
}

AffineTransform AffineTransform::Concat(const AffineTransform& o) const
{
    AffineTransform t;
    t.a = a * o.a + b * o.c;
    t.b = a * o.b + b * o.d;
    t.c = c * o.a + d * o.c;
    t.d = c * o.b + d * o.d;
    t.tx = tx * o.a + ty * o.c + o.tx;
    t.ty = tx * o.b + ty * o.d + o.ty;
    return t;
}

AffineTransform AffineTransform::Invert() const
{
    const double determinant = a * d - b * c;
    if (determinant == 0.0)
        return *this;
    AffineTransform t;
    t.a = d / determinant;
    t.b = -b / determinant;
    t.c = -c / determinant;
    t.d = a / determinant;
    t.tx = -(tx * t.a + ty * t.c);
    t.ty = -(tx * t.b + ty * t.d);
    return t;
}

bool AffineTransform::IsIdentity() const
{
    return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && tx == 0.0 && ty == 0.0;
}

View::View(const Rect& frame) : m_Frame(frame), m_Bounds{0.0F, 0.0F, frame.width, frame.height}
{
}

View::~View()
{
    RemoveFromSuperview();
    for (View* child : m_Subviews)
        child->m_Superview = nullptr;
    delete m_Layer;
}

void View::SetFrame(const Rect& frame)
{
    m_Frame = frame;
    SetBounds(Rect{m_Bounds.x, m_Bounds.y, frame.width, frame.height});
}

void View::SetBounds(const Rect& bounds)
{
    const bool resized = bounds.width != m_Bounds.width || bounds.height != m_Bounds.height;
    m_Bounds = bounds;
    if (!resized)
        return;
    m_NeedsLayout = true;
    if (m_Layer != nullptr)
        m_Layer->SetBoundsSize(bounds.width, bounds.height);
    for (View* child : m_Subviews)
    {
        if (child->m_FlexibleSize)
            child->SetFrame(Rect{0.0F, 0.0F, bounds.width, bounds.height});
    }
}

void View::SetContentScaleFactor(float scale)
{
    if (!(scale > 0.0F))
        return;
    m_ContentScale = scale;
    if (m_Layer != nullptr)
        m_Layer->SetContentsScale(scale);
}

Layer& View::GetLayer()
{
    if (m_Layer == nullptr)
    {
        m_Layer = CreateLayer();
        m_Layer->SetContentsScale(m_ContentScale);
        m_Layer->SetBoundsSize(m_Bounds.width, m_Bounds.height);
    }
    return *m_Layer;
}

Layer* View::CreateLayer()
{
    return new Layer();
}

void View::AddSubview(View* view)
{
    if (view == nullptr || view == this)
        return;
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void View::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    std::vector<View*>& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

void View::LayoutIfNeeded()
{
    if (m_NeedsLayout)
    {
        m_NeedsLayout = false;
        LayoutSubviews();
    }
    // A copy: layout may add or remove subviews.
    const std::vector<View*> children = m_Subviews;
    for (View* child : children)
        child->LayoutIfNeeded();
}

void Window::SetRootViewController(ViewController* controller)
{
    if (m_RootViewController != nullptr && m_RootViewController->GetView() != nullptr)
        m_RootViewController->GetView()->RemoveFromSuperview();
    m_RootViewController = controller;
    if (controller != nullptr && controller->GetView() != nullptr)
    {
        View* content = controller->GetView();
        AddSubview(content);
        content->SetFrame(Rect{0.0F, 0.0F, GetBounds().width, GetBounds().height});
        content->SetNeedsLayout();
    }
}
