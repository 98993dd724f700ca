#pragma once
// Views, windows and the affine transforms that turn them. A view has a frame (in its superview's
// points), bounds (its own points), a content scale, a transform, a layer made on first use by
// CreateLayer, and subviews it does not own. Layout runs LayoutSubviews when it was asked for
// (SetNeedsLayout) or when the bounds size changed.
//
//   View root(Rect{0, 0, 320, 568});
//   root.SetContentScaleFactor(2.0F);      // the layer is 640 x 1136 pixels
//   root.AddSubview(&child);
//   root.LayoutIfNeeded();

#include <vector>

class Layer;
class Screen;
class Touch;
class TouchEvent;
class ViewController;

struct Point
{
    float x = 0.0F;
    float y = 0.0F;
};

struct Rect
{
    float x = 0.0F;
    float y = 0.0F;
    float width = 0.0F;
    float height = 0.0F;
};

// (x', y') = (a x + c y + tx, b x + d y + ty).
struct AffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static AffineTransform Identity() { return AffineTransform(); }
    // A rotation by the angle in radians.
    static AffineTransform Rotation(double radians);
    // This transform followed by the other.
    AffineTransform Concat(const AffineTransform& other) const;
    // The inverse; a transform that cannot be inverted comes back unchanged.
    AffineTransform Invert() const;
    bool IsIdentity() const;
};

class View
{
public:
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Rect& GetFrame() const { return m_Frame; }
    // The frame's size becomes the bounds' size.
    void SetFrame(const Rect& frame);
    const Rect& GetBounds() const { return m_Bounds; }
    // A new size asks for layout and resizes the layer.
    void SetBounds(const Rect& bounds);

    float GetContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(float scale);

    const AffineTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const AffineTransform& transform) { m_Transform = transform; }

    // The layer, made by CreateLayer on first use and kept for the view's life.
    Layer& GetLayer();

    void AddSubview(View* view);
    void RemoveFromSuperview();
    View* GetSuperview() const { return m_Superview; }
    const std::vector<View*>& GetSubviews() const { return m_Subviews; }

    void SetNeedsLayout() { m_NeedsLayout = true; }
    bool NeedsLayout() const { return m_NeedsLayout; }
    // Runs LayoutSubviews when layout was asked for (then tells the view's controller), then lays
    // out the subviews likewise.
    void LayoutIfNeeded();

    // The controller whose view this is (set by ViewController::SetView), or null.
    ViewController* GetViewController() const { return m_ViewController; }
    void SetViewController(ViewController* controller) { m_ViewController = controller; }

    bool IsMultipleTouchEnabled() const { return m_MultipleTouch; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouch = enabled; }
    bool IsExclusiveTouch() const { return m_ExclusiveTouch; }
    void SetExclusiveTouch(bool exclusive) { m_ExclusiveTouch = exclusive; }
    // Whether the view follows its superview's size.
    bool HasFlexibleSize() const { return m_FlexibleSize; }
    void SetFlexibleSize(bool flexible) { m_FlexibleSize = flexible; }

    // Points between this view's bounds and its window's (the root of its tree): frame origins and
    // bounds origins only; transforms are not applied.
    Point ConvertPointToWindow(const Point& point) const;
    Point ConvertPointFromWindow(const Point& point) const;
    // The deepest view of this tree, the view itself included, whose frame holds the point (this
    // view's bounds); later subviews lie on top. Null when the point is outside the view.
    View* HitTest(const Point& point);
    // The view whose layer this is, or null.
    static View* FromLayer(const Layer* layer);

    // The touch screen reports the touches that changed, with the event that holds every touch
    // down. A view that does not handle them hands them to its superview.
    virtual void TouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event);
    virtual void TouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event);
    virtual void TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event);
    virtual void TouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event);

    // Whether the touches on this view report their force (false until set: no touch screen of this
    // machine measures it).
    bool IsForceTouchAvailable() const { return m_ForceTouch; }
    void SetForceTouchAvailable(bool available) { m_ForceTouch = available; }

    // Whether changes of views animate, process-wide (true until set). Nothing animates on this
    // machine; the flag is kept for the code that turns it off around rotations.
    static bool AreAnimationsEnabled();
    static void SetAnimationsEnabled(bool enabled);

protected:
    virtual Layer* CreateLayer();
    virtual void LayoutSubviews() {}

private:
    Rect m_Frame;
    Rect m_Bounds;
    float m_ContentScale = 1.0F;
    AffineTransform m_Transform;
    Layer* m_Layer = nullptr;
    View* m_Superview = nullptr;
    ViewController* m_ViewController = nullptr;
    std::vector<View*> m_Subviews;
    bool m_NeedsLayout = true;
    bool m_MultipleTouch = false;
    bool m_ExclusiveTouch = false;
    bool m_FlexibleSize = false;
    bool m_ForceTouch = false;
};

// A window on a screen: the root of a view tree, with the view controller that owns its content.
//
// The window turns its interface to the orientation its root controller has (1 portrait,
// 2 portrait upside down, 3 landscape right, 4 landscape left): its bounds, and the root
// controller's view that fills them, take the orientation's shape, taller than wide for 1 and 2,
// wider than tall for 3 and 4, so a turn between the two swaps width and height. A drawable that
// follows a view's size (an X11 window) takes the turned shape; no rotation is applied to the
// pixels.
class Window : public View
{
public:
    Window(const Rect& frame, Screen* screen) : View(frame), m_Screen(screen) {}
    ~Window() override;

    // The window made key last (MakeKeyAndVisible), or null once it is gone.
    static Window* GetKeyWindow();

    Screen* GetScreen() const { return m_Screen; }
    void SetScreen(Screen* screen) { m_Screen = screen; }
    ViewController* GetRootViewController() const { return m_RootViewController; }
    // The controller's view becomes the window's only content: the old controller hears that its
    // view will disappear and the new one that its view will appear, the interface turns to the
    // new controller's preferred orientation (the status bar's when it supports it), then the
    // views hear that they did disappear and appear.
    void SetRootViewController(ViewController* controller);
    // Turns the interface as the device's rotation would when the root controller autorotates and
    // supports the orientation: the controller hears of the size transition with the rotation as
    // the coordinator's target transform, the interface turns, and the transition's completions
    // run. False (nothing happens) otherwise or when the interface has that orientation already.
    bool RotateInterfaceTo(int orientation);
    // The window's bounds for an orientation: the frame's sides, the longer one up for 1 and 2,
    // across for 3 and 4.
    Rect BoundsForOrientation(int orientation) const;

    void MakeKeyAndVisible();
    bool IsVisible() const { return m_Visible; }
    void SetHidden(bool hidden) { m_Visible = !hidden; }

private:
    void TurnInterfaceTo(int orientation);

    Screen* m_Screen;
    ViewController* m_RootViewController = nullptr;
    bool m_Visible = false;
};
