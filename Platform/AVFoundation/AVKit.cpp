/*
 * Models a framework bundle with process-wide flags: loading compares the path and sets a flag,
 * and the class lookup succeeds only while that flag is set and the movie layer is enabled. Making
 * a controller goes through the same lookup, so it gives null until a load has succeeded. A
 * controller brings its own view and takes its orientations from one replaceable answer shared by
 * all controllers.
 */
#include "Platform/AVFoundation/AVKit.h"

#include "Platform/UIKit/View.h"

#include <cstdlib>
#include <cstring>

const char* const kVideoGravityResize = "AVLayerVideoGravityResize";
const char* const kVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const kVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";

namespace AVKitDetail
{
const char* const kBundlePath = "/System/Library/Frameworks/AVKit.framework";
bool s_Loaded = false;
int s_Enabled = -1; // -1: as the environment says

std::function<int()>& OrientationAnswer()
{
    static std::function<int()> s_Answer;
    return s_Answer;
}
} // namespace AVKitDetail

PlayerViewController::PlayerViewController() : m_OwnView(new View(Rect{})), m_VideoGravity(kVideoGravityResizeAspect)
{
    SetView(m_OwnView.get());
}

PlayerViewController::~PlayerViewController()
{
    // Members are destroyed before the base class, so the base must let go of the view before
    // m_OwnView deletes it.
    SetView(nullptr);
}

int PlayerViewController::SupportedInterfaceOrientations() const
{
    // 30 sets bits 1 to 4 (2 + 4 + 8 + 16).
    return AVKitDetail::OrientationAnswer() ? AVKitDetail::OrientationAnswer()() : 30;
}

void PlayerViewController::ViewWillDisappear(bool animated)
{
    // Set before the call, so a delegate that asks IsBeingDismissed hears true.
    m_BeingDismissed = true;
    if (m_Transitioning != nullptr)
        m_Transitioning->AnimationControllerForDismissedController(this);
}

void PlayerViewController::ReplaceSupportedInterfaceOrientations(std::function<int()> answer)
{
    AVKitDetail::OrientationAnswer() = std::move(answer);
}

bool AVKitBundle::Load(const std::string& path)
{
    if (path != AVKitDetail::kBundlePath)
        return false;
    AVKitDetail::s_Loaded = true;
    return true;
}

void AVKitBundle::Unload()
{
    AVKitDetail::s_Loaded = false;
}

bool AVKitBundle::IsLoaded()
{
    return AVKitDetail::s_Loaded;
}

bool AVKitBundle::HasClass(const std::string& name)
{
    return AVKitDetail::s_Loaded && IsMovieLayerEnabled() && name == "AVPlayerViewController";
}

std::unique_ptr<PlayerViewController> AVKitBundle::MakePlayerViewController()
{
    if (!HasClass("AVPlayerViewController"))
        return nullptr;
    return std::make_unique<PlayerViewController>();
}

void AVKitBundle::SetMovieLayerEnabled(bool enabled)
{
    AVKitDetail::s_Enabled = enabled ? 1 : 0;
}

bool AVKitBundle::IsMovieLayerEnabled()
{
    // A value set in code wins; otherwise the environment is read afresh at each call.
    if (AVKitDetail::s_Enabled >= 0)
        return AVKitDetail::s_Enabled == 1;
    const char* setting = std::getenv("ORVEX_MOVIE_LAYER");
    return setting == nullptr || std::strcmp(setting, "0") != 0;
}
