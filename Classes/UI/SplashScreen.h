#pragma once
// The launch picture shown again while the engine loads, chosen the way the system chose it: the
// launch storyboard's view, or the launch image for the device, its screen size, scale, system
// version and orientation; and an optional activity indicator over it. This platform has no
// storyboards and no asset catalog, so the splash is the launch image file of the bundle when it
// has one, else empty.

#include <string>

// What the choice of a launch image depends on.
struct LaunchImageQuery
{
    bool phone = true;
    float screenWidth = 320.0F; // points
    float screenHeight = 568.0F;
    float screenScale = 2.0F;
    bool systemAtLeast7 = true;
    // The orientation the image is for (1 to 4), and whether the splash turns with the device.
    int orientation = 1;
    bool rotatesWithDevice = false;
    bool portraitSupported = true;
    bool landscapeSupported = false;
};

// The bundle resource name (without ".png"): "LaunchImage" followed by the version, orientation,
// size and scale parts on a phone ("LaunchImage-700-568h@2x"), or "LaunchImage<version>
// <orientation><scale>~ipad" otherwise.
std::string LaunchImageName(const LaunchImageQuery& query);
// The asset-catalog name tried first from system 7 on ("LaunchImage~568h", "LaunchImage~iPad", ...).
std::string LaunchImageCatalogName(const LaunchImageQuery& query);

// The splash: the path of the launch image file shown (empty when the bundle has none).
void ShowSplashScreen(const LaunchImageQuery& query);
void HideSplashScreen();
const std::string& GetSplashScreenImagePath();

// An activity indicator of the style (0 or more; -1, the default without a setting, shows none).
void ShowActivityIndicator(int style);
void HideActivityIndicator();
bool IsActivityIndicatorShown();
