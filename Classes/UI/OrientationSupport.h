#pragma once
// Interface orientations (0 none, 1 portrait, 2 portrait upside down, 3 landscape right,
// 4 landscape left) and the rotations between them, shared by the main view, the splash screen
// and the view controllers.

#include "Platform/UIKit/View.h"

class ViewController;

// The value itself for 0 to 4, portrait (1) for anything above.
int NormalizeInterfaceOrientation(int orientation);
// The controller's interface orientation, normalised.
int ViewControllerOrientation(const ViewController& controller);
// The content's rotation for an orientation: 2 by pi, 3 by pi/2, 4 by -pi/2, else none.
AffineTransform TransformForOrientation(int orientation);
// Undoes the first orientation's rotation, then applies the second's.
AffineTransform TransformBetweenOrientations(int from, int to);
// The orientation a rotation by the transform turns the orientation into (quarter and half turns;
// an orientation outside 1..4 prints "rotation unhandled: <degrees>" and stays). Any other angle
// is a programming error and aborts.
int OrientationAfterTransform(int orientation, const AffineTransform& transform);
// Turns the view to the orientation: its transform, and its bounds to the rotated size (a quarter
// turn swaps width and height).
void OrientView(const ViewController& controller, View& view, int orientation);
