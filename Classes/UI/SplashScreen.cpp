/*
 * Builds the launch image name from a device description and keeps the path of the matching bundle
 * file as the current splash. Showing replaces that path and hiding empties it, so an empty path
 * means no picture. The activity indicator is a separate flag that neither of them touches.
 */
#include "Classes/UI/SplashScreen.h"

#include "Platform/Foundation/ApplicationFolders.h"

#include <algorithm>
#include <filesystem>

namespace SplashScreenDetail
{
std::string s_ImagePath;
bool s_IndicatorShown = false;

// Taking the longer side makes 320 x 568 and 568 x 320 select the same image.
float LongSide(const LaunchImageQuery& query)
{
    return std::max(query.screenWidth, query.screenHeight);
}

std::string OrientationPart(const LaunchImageQuery& query)
{
    if (!query.rotatesWithDevice)
        return "";
    const int o = query.orientation;
    if ((o == 1 || o == 2) && query.portraitSupported)
        return "-Portrait";
    if ((o == 3 || o == 4) && query.landscapeSupported)
        return "-Landscape";
    // Reached when the device's orientation is unsupported or outside 1 to 4: orientation 3 with
    // only portrait supported gives "-Portrait". With neither supported the result is
    // "-Landscape".
    return query.portraitSupported ? "-Portrait" : "-Landscape";
}

std::string ScalePart(float scale, float limit)
{
    // The limit caps the suffix at the largest one wanted: scale 3 with limit 2 gives "@2x".
    // Scales in between round up, so 1.5 also gives "@2x".
    scale = std::min(scale, limit);
    return scale <= 1.0F ? "" : scale <= 2.0F ? "@2x" : "@3x";
}
} // namespace SplashScreenDetail

std::string LaunchImageCatalogName(const LaunchImageQuery& query)
{
    if (!query.phone)
        return "LaunchImage~iPad";
    const float side = SplashScreenDetail::LongSide(query);
    if (side == 568.0F)
        return "LaunchImage~568h";
    if (side == 667.0F)
        return "LaunchImage~667h";
    if (side == 736.0F)
        return "LaunchImage~736h";
    return "LaunchImage";
}

std::string LaunchImageName(const LaunchImageQuery& query)
{
    using namespace SplashScreenDetail;
    std::string version = query.systemAtLeast7 ? "-700" : "";
    const std::string orientation = OrientationPart(query);
    if (!query.phone)
        return "LaunchImage" + version + orientation + ScalePart(query.screenScale, 2.0F) + "~ipad";
    std::string size;
    std::string scale = ScalePart(query.screenScale, 3.0F);
    const float side = LongSide(query);
    if (side == 568.0F)
    {
        size = "-568h";
    }
    else if (side == 667.0F)
    {
        size = "-667h";
        // This size replaces the version part whatever systemAtLeast7 says, and its scale stops at
        // "@2x": a 375 x 667 screen at scale 3 gives "LaunchImage-800-667h@2x".
        version = "-800";
        if (query.screenScale > 2.0F)
            scale = "@2x";
    }
    else if (side == 736.0F)
    {
        size = "-736h";
        version = "-800";
    }
    return "LaunchImage" + version + orientation + size + scale;
}

void ShowSplashScreen(const LaunchImageQuery& query)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::path(GetBundlePath()) / (LaunchImageName(query) + ".png");
    // The error_code overload makes a failed file check count as no image instead of throwing.
    SplashScreenDetail::s_ImagePath = std::filesystem::is_regular_file(path, error) ? path.string() : std::string();
}

void HideSplashScreen()
{
    SplashScreenDetail::s_ImagePath.clear();
}

const std::string& GetSplashScreenImagePath()
{
    return SplashScreenDetail::s_ImagePath;
}

void ShowActivityIndicator(int style)
{
    // A negative style leaves the flag as it was; it does not hide an indicator already shown.
    if (style >= 0)
        SplashScreenDetail::s_IndicatorShown = true;
}

void HideActivityIndicator()
{
    SplashScreenDetail::s_IndicatorShown = false;
}

bool IsActivityIndicatorShown()
{
    return SplashScreenDetail::s_IndicatorShown;
}
