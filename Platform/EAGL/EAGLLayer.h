#pragma once
// The OpenGL ES layer of a view: the drawable a renderbuffer's storage comes from, presented to
// the screen through the context. Its drawable follows the layer's pixel size: an X11 window
// when the EGL connection has windows, a pbuffer when headless, none when headless without
// pbuffers. The drawable is made when a renderbuffer first takes the layer's storage.

#include "Platform/QuartzCore/Layer.h"

#include <memory>
#include <string>
#include <vector>

class EAGLSharegroup;

class EAGLLayer : public Layer
{
public:
    EAGLLayer();
    ~EAGLLayer() override;

    // Drawable properties: whether the contents survive a present, and the colour format.
    bool IsRetainedBacking() const { return m_RetainedBacking; }
    void SetRetainedBacking(bool retained) { m_RetainedBacking = retained; }
    const std::string& GetColorFormat() const { return m_ColorFormat; }
    void SetColorFormat(const std::string& format) { m_ColorFormat = format; }

    // The EGL surface of the drawable (EGL_NO_SURFACE when there is none), and its size.
    void* GetSurface() const { return m_Surface; }
    int GetDrawableWidth() const { return m_DrawableWidth; }
    int GetDrawableHeight() const { return m_DrawableHeight; }
    // The X11 window (0 when the drawable is not a window).
    unsigned long GetWindow() const { return m_Window; }

    // Makes or resizes the drawable to the layer's pixel size; false when it cannot be made.
    bool EnsureDrawable();

    // The renderbuffer whose storage is this layer's, in the share group it was made in.
    unsigned GetRenderbuffer() const { return m_Renderbuffer; }
    const std::shared_ptr<EAGLSharegroup>& GetSharegroup() const { return m_Sharegroup; }
    void BindRenderbuffer(const std::shared_ptr<EAGLSharegroup>& sharegroup, unsigned renderbuffer);
    void UnbindRenderbuffer();
    // The layer whose storage the renderbuffer of the share group has, or null.
    static EAGLLayer* FindByRenderbuffer(const EAGLSharegroup* sharegroup, unsigned renderbuffer);

    // How many frames were presented to the drawable.
    int GetPresentCount() const { return m_PresentCount; }
    void CountPresent() { ++m_PresentCount; }

    // What the drawable shows now, as RGBA bytes, bottom row first: the window's pixels read
    // from the X server, or the pbuffer's read through GL (with the calling thread's current
    // context, which is restored). False without a drawable.
    bool ReadDrawablePixels(std::vector<unsigned char>& rgba, int& width, int& height);

private:
    void DestroyDrawable();

    bool m_RetainedBacking = false;
    std::string m_ColorFormat = "RGBA8";
    void* m_Surface = nullptr;
    unsigned long m_Window = 0;
    unsigned long m_Colormap = 0;
    int m_DrawableWidth = 0;
    int m_DrawableHeight = 0;
    unsigned m_Renderbuffer = 0;
    std::shared_ptr<EAGLSharegroup> m_Sharegroup;
    int m_PresentCount = 0;
};
