/*
 * Follows fingers from touch-down to lift and tells views about them. Deliver first applies a
 * whole report to the m_Fingers list, hit testing new fingers and updating known ones, and only
 * then calls the views, phase by phase and view by view. Lifted fingers are dropped last.
 * CancelAll builds a report of its own and goes through Deliver, while ForgetView edits the list
 * directly. The list holds one reference to each of its touches, and locations are stored in
 * window points.
 */
#include "Platform/UIKit/Touch.h"

#include <algorithm>
#include <cmath>

namespace TouchDetail
{
const double kMultiTapSeconds = 0.35;
const float kMultiTapDistance = 20.0F;

bool IsLiftPhase(int phase)
{
    return phase == Touch::kEnded || phase == Touch::kCancelled;
}
} // namespace TouchDetail

Touch::Touch(View* view, const Point& windowPoint, double timestamp)
    : m_View(view), m_Location(windowPoint), m_PreviousLocation(windowPoint), m_Timestamp(timestamp)
{
}

void Touch::Release()
{
    // Nothing may use the object after this call, as it may be gone. The private destructor makes
    // this the way a touch is deleted.
    if (--m_References == 0)
        delete this;
}

Point Touch::LocationInView(const View* view) const
{
    return view != nullptr ? view->ConvertPointFromWindow(m_Location) : m_Location;
}

Point Touch::PreviousLocationInView(const View* view) const
{
    return view != nullptr ? view->ConvertPointFromWindow(m_PreviousLocation) : m_PreviousLocation;
}

void Touch::Report(int phase, const Point& windowPoint, double timestamp)
{
    m_PreviousLocation = m_Location;
    m_Location = windowPoint;
    m_Phase = phase;
    m_Timestamp = timestamp;
}

void Touch::SetForce(float force, float maximum)
{
    m_Force = force;
    m_MaximumForce = maximum;
}

void Touch::SetMajorRadius(float radius, float tolerance)
{
    m_MajorRadius = radius;
    m_MajorRadiusTolerance = tolerance;
}

void Touch::SetStylusAngles(float altitude, float azimuth)
{
    m_AltitudeAngle = altitude;
    m_AzimuthAngle = azimuth;
}

bool TouchEvent::Contains(const Touch* touch) const
{
    return std::find(m_Touches.begin(), m_Touches.end(), touch) != m_Touches.end();
}

TouchScreen& TouchScreen::Get()
{
    // Never destroyed: views may go at the end of the process after any other static.
    static TouchScreen* s_Screen = new TouchScreen();
    return *s_Screen;
}

TouchScreen::~TouchScreen()
{
    // Gives back only the list's reference; a touch retained elsewhere lives on.
    for (Finger& finger : m_Fingers)
        finger.touch->Release();
}

Touch* TouchScreen::FindFinger(int number) const
{
    for (const Finger& finger : m_Fingers)
    {
        if (finger.number == number)
            return finger.touch;
    }
    return nullptr;
}

void TouchScreen::Deliver(const std::vector<Change>& changes, double timestamp)
{
    using namespace TouchDetail;
    // Per phase, the changed touches in the order of the changes.
    std::vector<Touch*> changed[5];
    for (const Change& change : changes)
    {
        // The accepted phases also serve as indexes into the changed array, so this test keeps
        // them within its five slots.
        if (change.phase < Touch::kBegan || change.phase > Touch::kCancelled || change.phase == Touch::kStationary)
            continue;
        auto found = std::find_if(m_Fingers.begin(), m_Fingers.end(),
                                  [&change](const Finger& finger) { return finger.number == change.finger; });
        if (change.phase == Touch::kBegan)
        {
            // A finger lifted earlier in the same report is still in the list here, so a new began
            // for it is ignored until a later report.
            if (found != m_Fingers.end() || change.view == nullptr)
                continue;
            View* hit = change.view->HitTest(change.point);
            if (hit == nullptr)
                continue;
            const Point windowPoint = change.view->ConvertPointToWindow(change.point);
            // The creator's reference passes to m_Fingers and is given back when the finger is
            // removed.
            Touch* touch = new Touch(hit, windowPoint, timestamp);
            touch->SetType(change.type);
            const float dx = windowPoint.x - m_LastLiftPoint.x;
            const float dy = windowPoint.y - m_LastLiftPoint.y;
            // The lift time is negative until a first finger has ended, which rules out a repeat.
            // With a lift at 1.0 s at (10, 20) after one tap, a finger down at 1.3 s at (22, 36)
            // is 0.3 s and exactly 20 points away, so its count is 2.
            const bool again = m_LastLiftTime >= 0.0 && timestamp - m_LastLiftTime <= kMultiTapSeconds &&
                               std::sqrt(dx * dx + dy * dy) <= kMultiTapDistance;
            touch->SetTapCount(again ? m_LastTapCount + 1 : 1);
            // The root view is kept beside the touch because later changes give their points in
            // its bounds, not in those of the view that was hit.
            m_Fingers.push_back(Finger{change.finger, touch, change.view});
            changed[Touch::kBegan].push_back(touch);
            continue;
        }
        // The second test drops changes that follow a lift in the same report, so a touch ends or
        // is cancelled once.
        if (found == m_Fingers.end() || IsLiftPhase(found->touch->GetPhase()))
            continue;
        Touch* touch = found->touch;
        touch->Report(change.phase, found->root->ConvertPointToWindow(change.point), timestamp);
        // Only an ended touch can start a multiple tap; a cancelled one leaves the last lift as it
        // was.
        if (change.phase == Touch::kEnded)
        {
            m_LastLiftPoint = touch->LocationInView(nullptr);
            m_LastLiftTime = timestamp;
            m_LastTapCount = touch->GetTapCount();
        }
        changed[change.phase].push_back(touch);
    }

    std::vector<Touch*> all;
    for (const Finger& finger : m_Fingers)
        all.push_back(finger.touch);
    // Every touch stays alive through the callbacks, even one a view does not retain.
    for (Touch* touch : all)
        touch->Retain();
    const TouchEvent event(all);
    // A finger that comes down and lifts in one report is in two lists: its view hears began
    // before ended, though the touch's phase already reads kEnded in the first callback.
    for (int phase : {Touch::kBegan, Touch::kMoved, Touch::kEnded, Touch::kCancelled})
    {
        // The changed touches of each view together, views in the order of their first touch.
        std::vector<Touch*>& touches = changed[phase];
        while (!touches.empty())
        {
            View* view = touches.front()->GetView();
            std::vector<Touch*> ofView;
            for (Touch* touch : touches)
            {
                if (touch->GetView() == view)
                    ofView.push_back(touch);
            }
            // Taking out the whole group makes the loop end. With touches A and C on one view and
            // B on another, in the order A, B, C, the calls are {A, C} and then {B}.
            touches.erase(std::remove_if(touches.begin(), touches.end(),
                                         [view](Touch* touch) { return touch->GetView() == view; }),
                          touches.end());
            switch (phase)
            {
                case Touch::kBegan: view->TouchesBegan(ofView, event); break;
                case Touch::kMoved: view->TouchesMoved(ofView, event); break;
                case Touch::kEnded: view->TouchesEnded(ofView, event); break;
                default: view->TouchesCancelled(ofView, event); break;
            }
        }
    }
    // The list is walked afresh because a callback may have destroyed a view and so removed
    // fingers through ForgetView. Waiting until now also lets FindFinger still find a lifted
    // finger during the callbacks.
    for (auto finger = m_Fingers.begin(); finger != m_Fingers.end();)
    {
        if (IsLiftPhase(finger->touch->GetPhase()))
        {
            finger->touch->Release();
            finger = m_Fingers.erase(finger);
        }
        else
            ++finger;
    }
    for (Touch* touch : all)
        touch->Release();
}

void TouchScreen::CancelAll(double timestamp)
{
    std::vector<Change> changes;
    for (const Finger& finger : m_Fingers)
    {
        Change change;
        change.finger = finger.number;
        change.phase = Touch::kCancelled;
        // Deliver converts from the root's bounds to the window, so the stored window point is
        // converted back first and the touch is cancelled where it was.
        change.point = finger.root->ConvertPointFromWindow(finger.touch->LocationInView(nullptr));
        changes.push_back(change);
    }
    // Runs on a finished copy of the fingers, since Deliver removes them from m_Fingers.
    Deliver(changes, timestamp);
}

void TouchScreen::ForgetView(const View* view)
{
    for (auto finger = m_Fingers.begin(); finger != m_Fingers.end();)
    {
        if (finger->root == view || finger->touch->GetView() == view)
        {
            // Only the list's reference goes. During a Deliver the touch is kept alive by the
            // extra reference taken there.
            finger->touch->Release();
            finger = m_Fingers.erase(finger);
        }
        else
            ++finger;
    }
}
