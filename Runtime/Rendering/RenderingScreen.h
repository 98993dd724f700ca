#pragma once
// What cameras need of the screen and the displays: the screen's size in pixels, whether it shows
// stereo, how many displays there are, which of them are rendered and their sizes. The player
// installs it over its screen manager and the platform's displays; while none is installed the
// screen is 0 x 0 pixels, there is one display, only display 0 renders and no display has a size
// of its own.
//   IRenderingScreen& screen = GetRenderingScreen();
//   camera.GetScreenViewportRect();   // sized by screen.GetScreenSize when it has no target

class IRenderingScreen
{
public:
    virtual ~IRenderingScreen() = default;
    virtual void GetScreenSize(int& outWidth, int& outHeight) = 0;
    virtual bool IsStereoscopic() = 0;
    virtual int GetDisplayCount() = 0;
    virtual bool IsDisplayRenderable(int display) = 0;
    // The size of a display other than the main one; false when the display does not exist.
    virtual bool GetDisplaySize(int display, int& outWidth, int& outHeight) = 0;
};

// The installed screen, or the defaults above; never null.
IRenderingScreen& GetRenderingScreen();
// Null restores the defaults.
void SetRenderingScreen(IRenderingScreen* screen);
