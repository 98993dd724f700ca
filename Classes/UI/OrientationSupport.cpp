/*
 * Converts between orientation numbers and rotation matrices and applies the result to a view. Two
 * functions build the rotation for one orientation or between two, and OrientationAfterTransform
 * goes the other way by reading the angle back from the matrix. OrientView uses the same rotations
 * to turn a view and resize its bounds.
 */
#include "Classes/UI/OrientationSupport.h"

#include "Classes/OrvexAppController.h"
#include "Platform/UIKit/ViewController.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

// Negative values also become 1, so the result is always within 0 to 4.
int NormalizeInterfaceOrientation(int orientation)
{
    return orientation >= 0 && orientation <= 4 ? orientation : 1;
}

int ViewControllerOrientation(const ViewController& controller)
{
    return NormalizeInterfaceOrientation(controller.GetInterfaceOrientation());
}

AffineTransform TransformForOrientation(int orientation)
{
    switch (orientation)
    {
        case 2: return AffineTransform::Rotation(std::numbers::pi);
        case 3: return AffineTransform::Rotation(std::numbers::pi / 2.0);
        case 4: return AffineTransform::Rotation(-std::numbers::pi / 2.0);
        default: return AffineTransform::Identity();
    }
}

AffineTransform TransformBetweenOrientations(int from, int to)
{
    // From 3 to 2 this is -90 degrees and then 180, a turn of 90.
    return TransformForOrientation(from).Invert().Concat(TransformForOrientation(to));
}

int OrientationAfterTransform(int orientation, const AffineTransform& transform)
{
    // Rounding to whole degrees absorbs floating-point error. A half turn can come out as 180 or
    // -180, so both are accepted below.
    const int rotDeg = int(std::lround(std::atan2(transform.b, transform.a) * 180.0 / std::numbers::pi));
    if (rotDeg == 0)
        return orientation;
    static const int kAfter90[] = {3, 4, 2, 1};
    static const int kAfterMinus90[] = {4, 3, 1, 2};
    static const int kAfter180[] = {2, 1, 4, 3};
    const int* table = rotDeg == 90                      ? kAfter90
                       : rotDeg == -90                   ? kAfterMinus90
                       : rotDeg == 180 || rotDeg == -180 ? kAfter180
                                                         : nullptr;
    if (table == nullptr)
    {
        std::fprintf(stderr, "Assertion failed: (rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || "
                             "rotDeg == -180), function OrientationAfterTransform\n");
        std::abort();
    }
    if (orientation < 1 || orientation > 4)
    {
        PrintConsole("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // The tables start at orientation 1: orientation 1 turned by 90 reads kAfter90[0], which is 3.
    return table[orientation - 1];
}

void OrientView(const ViewController& controller, View& view, int orientation)
{
    const AffineTransform target =
        IsPlatformVersionAtLeast(kPlatformVersion8_0)
            ? TransformBetweenOrientations(ViewControllerOrientation(controller), orientation)
            : TransformForOrientation(orientation);
    // Read before the new transform replaces it: the bounds turn by the difference between the
    // two, so an unchanged transform leaves the size alone.
    const AffineTransform previous = view.GetTransform();
    view.SetTransform(target);
    const AffineTransform m = previous.Invert().Concat(target);
    const double w = view.GetBounds().width;
    const double h = view.GetBounds().height;
    // For a quarter turn a and d are about 0 and b and c are 1 and -1, or the reverse, so 320 by
    // 568 becomes 568 by 320. fabs drops the sign the rotation brings in.
    view.SetBounds(Rect{0.0F, 0.0F, float(std::fabs(w * m.a + h * m.c)), float(std::fabs(w * m.b + h * m.d))});
}
