/*
 * Answers the cameras' questions about the screen by looking up the screen manager on each call,
 * so a manager created or released later is picked up without a new install. Without a manager the
 * size is 0 by 0 and the output is not stereoscopic.
 */
#include "Runtime/Player/PlayerRenderingScreen.h"

#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/Rendering/RenderingScreen.h"

namespace PlayerRenderingScreenDetail
{
class PlayerScreen : public IRenderingScreen
{
public:
    void GetScreenSize(int& outWidth, int& outHeight) override
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        outWidth = screen != nullptr ? screen->GetWidth() : 0;
        outHeight = screen != nullptr ? screen->GetHeight() : 0;
    }
    bool IsStereoscopic() override
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && screen->IsStereoscopic();
    }
    int GetDisplayCount() override { return 1; }
    bool IsDisplayRenderable(int display) override { return display == 0; }
    // Both outputs stay untouched, for display 0 as well, so a caller must not read them after
    // this result.
    bool GetDisplaySize(int, int&, int&) override { return false; }
};

PlayerScreen s_Screen;
} // namespace PlayerRenderingScreenDetail

void InstallPlayerRenderingScreen()
{
    SetRenderingScreen(&PlayerRenderingScreenDetail::s_Screen);
}

void UninstallPlayerRenderingScreen()
{
    // A screen installed by someone else in the meantime stays in place.
    if (&GetRenderingScreen() == &PlayerRenderingScreenDetail::s_Screen)
        SetRenderingScreen(nullptr);
}
