/*
 * Holds the view tree: geometry, layout, layers and the default handling of touches, and on top of
 * it the window that shows a view controller's content. Parents and children point at each other
 * without owning, while a view owns its layer, which is made on demand. Size changes run downwards
 * through SetBounds and mark views for LayoutIfNeeded; touches run upwards from the view that was
 * hit. A window turns its interface by changing its bounds and keeping its frame. The key window,
 * the animation switch and the map from layers to views are shared by the process.
 */
#include "Platform/UIKit/View.h"

#include "Platform/QuartzCore/Layer.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/ViewController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace ViewDetail
{
// Main thread only.
bool s_AnimationsEnabled = true;
// Not owned: null until a window is made key, and null again when that window is destroyed.
Window* s_KeyWindow = nullptr;
// The views of the layers made so far. Never destroyed: views held by other statics go at the end of
// the process in any order.
std::map<const Layer*, View*>& LayerViews()
{
    static std::map<const Layer*, View*>* s_LayerViews = new std::map<const Layer*, View*>();
    return *s_LayerViews;
}

bool IsLandscapeInterface(int orientation)
{
    return orientation == 3 || orientation == 4;
}

// How far the content of an interface orientation is turned from portrait.
double InterfaceAngle(int orientation)
{
    switch (orientation)
    {
        // The angles are signed, so a turn is a plain difference: from 1 to 3 is a quarter turn,
        // from 3 to 4 is minus a half turn.
        case 2: return std::numbers::pi;
        case 3: return std::numbers::pi / 2.0;
        case 4: return -std::numbers::pi / 2.0;
        default: return 0.0;
    }
}
} // namespace ViewDetail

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
    // The result applies this transform first and o second. Moving by (10, 0) and then doubling
    // gives a tx of 10 * 2 = 20.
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
    // A transform that flattens the plane has no inverse; it comes back unchanged instead of
    // dividing by zero.
    if (determinant == 0.0)
        return *this;
    AffineTransform t;
    t.a = d / determinant;
    t.b = -b / determinant;
    t.c = -c / determinant;
    t.d = a / determinant;
    // Uses the inverted a to d computed just above. For a doubling with tx 10 the determinant is
    // 4, a becomes 0.5 and tx becomes -5, which takes 16 back to 3.
    t.tx = -(tx * t.a + ty * t.c);
    t.ty = -(tx * t.b + ty * t.d);
    return t;
}

bool AffineTransform::IsIdentity() const
{
    return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && tx == 0.0 && ty == 0.0;
}

View::View(const Rect& frame) : m_Frame(frame), m_Bounds{0.0F, 0.0F, frame.width, frame.height} {}

View::~View()
{
    // The controller may have been given another view since, and that one must stay.
    if (m_ViewController != nullptr && m_ViewController->GetView() == this)
        m_ViewController->SetView(nullptr);
    TouchScreen::Get().ForgetView(this);
    RemoveFromSuperview();
    // The children are not deleted, only cut loose, so that none keeps a pointer to this view.
    for (View* child : m_Subviews)
        child->m_Superview = nullptr;
    // The entry goes before the layer does, as a later layer could get the same address and be
    // found under this view.
    if (m_Layer != nullptr)
        ViewDetail::LayerViews().erase(m_Layer);
    delete m_Layer;
}

void View::SetFrame(const Rect& frame)
{
    m_Frame = frame;
    // The origin of the bounds is kept, so a scrolled view stays scrolled when it is moved or
    // resized.
    SetBounds(Rect{m_Bounds.x, m_Bounds.y, frame.width, frame.height});
}

void View::SetBounds(const Rect& bounds)
{
    const bool resized = bounds.width != m_Bounds.width || bounds.height != m_Bounds.height;
    m_Bounds = bounds;
    // A change of origin alone needs no layout and leaves the layer's size and the children's
    // frames as they are.
    if (!resized)
        return;
    m_NeedsLayout = true;
    if (m_Layer != nullptr)
        m_Layer->SetBoundsSize(bounds.width, bounds.height);
    for (View* child : m_Subviews)
    {
        // Flexible children take the full new size, and through SetFrame the change reaches their
        // own flexible children.
        if (child->m_FlexibleSize)
            child->SetFrame(Rect{0.0F, 0.0F, bounds.width, bounds.height});
    }
}

void View::SetContentScaleFactor(float scale)
{
    // Written this way round so that a scale that is not a number is refused along with zero and
    // negative ones.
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
        ViewDetail::LayerViews()[m_Layer] = this;
        // The setters pass scale and size on only to a layer that exists, so a new one has to
        // catch up here.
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
    // Leaves any earlier parent first, so a view is in one list at a time. Adding a view again to
    // the same parent moves it to the end, where HitTest looks first.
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
        // Cleared before the callbacks, so that a layout asked for during them is kept for the
        // next call.
        m_NeedsLayout = false;
        LayoutSubviews();
        if (m_ViewController != nullptr)
            m_ViewController->ViewDidLayoutSubviews();
    }
    // A copy: layout may add or remove subviews.
    const std::vector<View*> children = m_Subviews;
    // Children come after their parent, so one that the parent's layout has just resized is laid
    // out in the same pass.
    for (View* child : children)
        child->LayoutIfNeeded();
}

Point View::ConvertPointToWindow(const Point& point) const
{
    Point result = point;
    // Stops at the view without a superview, whose own frame is not added. For a child with frame
    // origin (10, 20) and bounds origin (0, 5), the point (1, 7) becomes (11, 22).
    for (const View* view = this; view->m_Superview != nullptr; view = view->m_Superview)
    {
        result.x += view->m_Frame.x - view->m_Bounds.x;
        result.y += view->m_Frame.y - view->m_Bounds.y;
    }
    return result;
}

Point View::ConvertPointFromWindow(const Point& point) const
{
    // Each step up only adds an offset, so converting (0, 0) gives the whole offset to subtract.
    // In the same example that is (10, 15), and (11, 22) goes back to (1, 7).
    const Point origin = ConvertPointToWindow(Point{});
    return Point{point.x - origin.x, point.y - origin.y};
}

View* View::HitTest(const Point& point)
{
    // The right and bottom edges lie outside, so views side by side never both hold a point.
    // Testing this first also means that a child's part beyond its parent's bounds gets no
    // touches.
    if (point.x < m_Bounds.x || point.y < m_Bounds.y || point.x >= m_Bounds.x + m_Bounds.width ||
        point.y >= m_Bounds.y + m_Bounds.height)
        return nullptr;
    // From the last added to the first, so among overlapping siblings the latest one wins.
    for (auto child = m_Subviews.rbegin(); child != m_Subviews.rend(); ++child)
    {
        const View& sub = **child;
        const Point inChild{point.x - sub.m_Frame.x + sub.m_Bounds.x, point.y - sub.m_Frame.y + sub.m_Bounds.y};
        if (View* hit = (*child)->HitTest(inChild))
            return hit;
    }
    return this;
}

View* View::FromLayer(const Layer* layer)
{
    const std::map<const Layer*, View*>& views = ViewDetail::LayerViews();
    auto found = views.find(layer);
    return found != views.end() ? found->second : nullptr;
}

void View::TouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    // The default of all four callbacks hands the same touches and event to the superview; past
    // the top of the tree they go unheard.
    if (m_Superview != nullptr)
        m_Superview->TouchesBegan(touches, event);
}

void View::TouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesMoved(touches, event);
}

void View::TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesEnded(touches, event);
}

void View::TouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    if (m_Superview != nullptr)
        m_Superview->TouchesCancelled(touches, event);
}

bool View::AreAnimationsEnabled()
{
    return ViewDetail::s_AnimationsEnabled;
}

void View::SetAnimationsEnabled(bool enabled)
{
    ViewDetail::s_AnimationsEnabled = enabled;
}

Window::~Window()
{
    if (ViewDetail::s_KeyWindow == this)
        ViewDetail::s_KeyWindow = nullptr;
}

Window* Window::GetKeyWindow()
{
    return ViewDetail::s_KeyWindow;
}

void Window::MakeKeyAndVisible()
{
    m_Visible = true;
    ViewDetail::s_KeyWindow = this;
}

Rect Window::BoundsForOrientation(int orientation) const
{
    const Rect& frame = GetFrame();
    // Taken from the frame, which SetBounds does not change, so repeated turns keep starting from
    // the same sides. A frame of 320 x 568 gives 568 x 320 for orientations 3 and 4 and 320 x 568
    // for the others.
    const float longSide = std::max(frame.width, frame.height);
    const float shortSide = std::min(frame.width, frame.height);
    if (ViewDetail::IsLandscapeInterface(orientation))
        return Rect{0.0F, 0.0F, longSide, shortSide};
    return Rect{0.0F, 0.0F, shortSide, longSide};
}

void Window::TurnInterfaceTo(int orientation)
{
    Application::SetStatusBarOrientation(orientation);
    SetBounds(BoundsForOrientation(orientation));
    if (m_RootViewController == nullptr)
        return;
    m_RootViewController->SetInterfaceOrientation(orientation);
    if (View* content = m_RootViewController->GetView())
    {
        content->SetFrame(Rect{0.0F, 0.0F, GetBounds().width, GetBounds().height});
        // SetFrame marks the view only when its size changes; a half turn keeps the size and still
        // needs a layout.
        content->SetNeedsLayout();
    }
}

void Window::SetRootViewController(ViewController* controller)
{
    ViewController* old = m_RootViewController;
    if (old == controller)
        return;
    if (old != nullptr)
        old->ViewWillDisappear(false);
    if (controller != nullptr)
        controller->ViewWillAppear(false);
    if (old != nullptr)
    {
        // The view may have been moved to another parent meanwhile, and is then left there.
        if (old->GetView() != nullptr && old->GetView()->GetSuperview() == this)
            old->GetView()->RemoveFromSuperview();
        old->SetInterfaceOrientation(0);
    }
    // Set before the turn, because TurnInterfaceTo works on the member. The two "did" calls wait
    // until the new content is in place.
    m_RootViewController = controller;
    if (controller != nullptr)
    {
        const int orientation = controller->PreferredInterfaceOrientation();
        if (controller->GetView() != nullptr)
            AddSubview(controller->GetView());
        TurnInterfaceTo(orientation);
    }
    if (old != nullptr)
        old->ViewDidDisappear(false);
    if (controller != nullptr)
        controller->ViewDidAppear(false);
}

bool Window::RotateInterfaceTo(int orientation)
{
    ViewController* root = m_RootViewController;
    // Supported orientations are a mask with bit n standing for orientation n: orientation 3 needs
    // the bit 1 << 3 = 8. The range test comes first and keeps the shift within bits 1 to 4.
    if (root == nullptr || orientation < 1 || orientation > 4 || !root->ShouldAutorotate() ||
        (root->SupportedInterfaceOrientations() & (1 << orientation)) == 0)
        return false;
    const int from = root->GetInterfaceOrientation();
    if (from == orientation)
        return false;
    TransitionCoordinator coordinator(
        AffineTransform::Rotation(ViewDetail::InterfaceAngle(orientation) - ViewDetail::InterfaceAngle(from)));
    const Rect bounds = BoundsForOrientation(orientation);
    // The controller hears of the new size while the window still has the old one; the coordinator
    // is completed only after the turn.
    root->ViewWillTransitionToSize(bounds.width, bounds.height, &coordinator);
    TurnInterfaceTo(orientation);
    coordinator.Complete();
    return true;
}
