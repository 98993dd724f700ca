#pragma once
// Touches and the touch screen that reports them to views.
//
// A Touch is one finger on the screen, from the moment it comes down until it lifts: the view it
// came down on, where it is and was at the previous report, its phase, the time of its last report
// (seconds), its tap count and what touched (finger, indirect pointer, stylus). Touches are
// reference counted: whoever keeps one past the callback that handed it over retains it.
//
// TouchScreen is the system's side: a source (the window system's pointer, a test, a script) names
// its fingers by numbers of its own and reports their changes; each report is one event, after
// which every view touched hears of its changed touches, by phase (began, moved, ended, cancelled),
// through its Touches... callbacks. Main thread only.
//
//   TouchScreen& screen = TouchScreen::Get();
//   screen.Deliver({{0, Touch::kBegan, Point{10, 20}, &rootView}}, 1.0);
//   screen.Deliver({{0, Touch::kMoved, Point{12, 20}}}, 1.016);
//   screen.Deliver({{0, Touch::kEnded, Point{12, 20}}}, 1.032);

#include "Platform/UIKit/View.h"

#include <vector>

class Touch
{
public:
    enum Phase : int
    {
        kBegan = 0,
        kMoved = 1,
        kStationary = 2,
        kEnded = 3,
        kCancelled = 4,
    };
    enum Type : int
    {
        kDirect = 0,
        kIndirect = 1,
        kStylus = 2,
    };

    // A touch in its began phase on the view, at a point of the view's window, with one reference
    // (the creator's).
    Touch(View* view, const Point& windowPoint, double timestamp);
    Touch(const Touch&) = delete;
    Touch& operator=(const Touch&) = delete;

    void Retain() { ++m_References; }
    // The last release deletes the touch.
    void Release();
    int GetReferenceCount() const { return m_References; }

    View* GetView() const { return m_View; }
    int GetPhase() const { return m_Phase; }
    double GetTimestamp() const { return m_Timestamp; }
    int GetTapCount() const { return m_TapCount; }
    int GetType() const { return m_Type; }
    float GetForce() const { return m_Force; }
    float GetMaximumPossibleForce() const { return m_MaximumForce; }
    float GetMajorRadius() const { return m_MajorRadius; }
    float GetMajorRadiusTolerance() const { return m_MajorRadiusTolerance; }
    float GetAltitudeAngle() const { return m_AltitudeAngle; }
    // The stylus's azimuth in the view (views are not turned here: the same in every view).
    float GetAzimuthAngle(const View*) const { return m_AzimuthAngle; }

    // The location in the view's bounds; a null view gives the window's points.
    Point LocationInView(const View* view) const;
    Point PreviousLocationInView(const View* view) const;
    // Positions are not finer than points on this machine: the same as the plain locations.
    Point PreciseLocationInView(const View* view) const { return LocationInView(view); }
    Point PrecisePreviousLocationInView(const View* view) const { return PreviousLocationInView(view); }

    // The source's side: a report moves the previous location to the current one first.
    void Report(int phase, const Point& windowPoint, double timestamp);
    void SetTapCount(int count) { m_TapCount = count; }
    void SetType(int type) { m_Type = type; }
    void SetForce(float force, float maximum);
    void SetMajorRadius(float radius, float tolerance);
    void SetStylusAngles(float altitude, float azimuth);

private:
    ~Touch() = default;

    int m_References = 1;
    View* m_View;
    Point m_Location;
    Point m_PreviousLocation;
    double m_Timestamp;
    int m_Phase = kBegan;
    int m_TapCount = 1;
    int m_Type = kDirect;
    float m_Force = 0.0F;
    float m_MaximumForce = 0.0F;
    float m_MajorRadius = 20.0F;
    float m_MajorRadiusTolerance = 5.0F;
    float m_AltitudeAngle = 0.0F;
    float m_AzimuthAngle = 0.0F;
};

// The touches of one report: every touch on the screen, the changed ones included (also those
// that just ended).
class TouchEvent
{
public:
    explicit TouchEvent(std::vector<Touch*> touches) : m_Touches(std::move(touches)) {}
    const std::vector<Touch*>& GetAllTouches() const { return m_Touches; }
    bool Contains(const Touch* touch) const;

private:
    std::vector<Touch*> m_Touches;
};

class TouchScreen
{
public:
    static TouchScreen& Get();
    TouchScreen() = default;
    ~TouchScreen();
    TouchScreen(const TouchScreen&) = delete;
    TouchScreen& operator=(const TouchScreen&) = delete;

    // One finger's change. A began change names the view the point is in (the root of the views
    // under the pointer: the deepest subview that holds the point gets the touch) and the point in
    // that view's bounds; later changes give the point in the same view. A finger that is already
    // down ignores another began; a finger that is not down ignores every other change.
    struct Change
    {
        int finger = 0;
        int phase = Touch::kMoved;
        Point point;
        View* view = nullptr;
        int type = Touch::kDirect;
    };

    // One event: the changes apply in order, then the views hear of them. Ended and cancelled
    // fingers leave the screen afterwards. A finger that comes down within 0.35 s and 20 points of
    // where the last finger lifted counts one tap more.
    void Deliver(const std::vector<Change>& changes, double timestamp);
    // Cancels every finger down (the window lost the pointer, the application went inactive).
    void CancelAll(double timestamp);

    // A view going away: the fingers on it or under it leave the screen without a report.
    void ForgetView(const View* view);

    // The touch of a finger that is down, or null.
    Touch* FindFinger(int finger) const;
    int GetActiveCount() const { return int(m_Fingers.size()); }

private:
    struct Finger
    {
        int number;
        Touch* touch;
        View* root;
    };

    std::vector<Finger> m_Fingers;
    Point m_LastLiftPoint;
    double m_LastLiftTime = -1.0;
    int m_LastTapCount = 0;
};
