/*
 * Holds one screen pointer for the whole program and falls back to a built-in default object while
 * it is null, so callers always get a usable reference.
 */
#include "Runtime/Rendering/RenderingScreen.h"

namespace RenderingScreenDetail
{
class DefaultScreen : public IRenderingScreen
{
public:
    void GetScreenSize(int& outWidth, int& outHeight) override
    {
        outWidth = 0;
        outHeight = 0;
    }
    bool IsStereoscopic() override { return false; }
    int GetDisplayCount() override { return 1; }
    bool IsDisplayRenderable(int display) override { return display == 0; }
    bool GetDisplaySize(int, int&, int&) override { return false; }
};

DefaultScreen s_DefaultScreen;
IRenderingScreen* s_Screen = nullptr;
} // namespace RenderingScreenDetail

IRenderingScreen& GetRenderingScreen()
{
    using namespace RenderingScreenDetail;
    return s_Screen != nullptr ? *s_Screen : static_cast<IRenderingScreen&>(s_DefaultScreen);
}

void SetRenderingScreen(IRenderingScreen* screen)
{
    // Only the pointer is kept, so the screen must outlive its installation.
    RenderingScreenDetail::s_Screen = screen;
}
