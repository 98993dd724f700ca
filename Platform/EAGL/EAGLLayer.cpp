/*
 * Gives a layer the drawable its renderbuffer is shown through, keeps it at the layer's pixel size
 * and reads its pixels back. EnsureDrawable makes a window, a pbuffer or only a recorded size, as
 * the connection's drawable kind demands, and DestroyDrawable takes any of them down. Constructed
 * layers sit in one process-wide list, through which FindByRenderbuffer gets from a renderbuffer
 * name and its share group back to the layer.
 */
#include "Platform/EAGL/EAGLLayer.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Platform/EAGL/EAGLGLFunctions.h"
#include "Platform/EAGL/EGLDisplayConnection.h"

#include <EGL/egl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace EAGLLayerDetail
{
std::vector<EAGLLayer*>& Layers()
{
    // Built on first use, so a layer constructed during static initialisation finds the list
    // ready. The pointers are not owned.
    static std::vector<EAGLLayer*> s_Layers;
    return s_Layers;
}

// X rows are top first with the pixel's channels in the visual's masks; GL's are bottom first.
void ConvertXImage(XImage& image, std::vector<unsigned char>& rgba)
{
    const int width = image.width;
    const int height = image.height;
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    // Scales a channel of any width to 0..255. With mask 0xF800 the shift is 11 and the maximum
    // 31, so a field value of 16 gives 16 * 255 / 31 = 131.
    auto channel = [](unsigned long pixel, unsigned long mask) -> unsigned char {
        // A zero mask has no lowest set bit for the loop below to stop at.
        if (mask == 0)
            return 255;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const unsigned long value = (pixel & mask) >> shift;
        const unsigned long maximum = mask >> shift;
        return static_cast<unsigned char>(value * 255 / maximum);
    };
    for (int y = 0; y < height; ++y)
    {
        unsigned char* row = &rgba[size_t(height - 1 - y) * size_t(width) * 4];
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel(&image, x, y);
            row[x * 4 + 0] = channel(pixel, image.red_mask);
            row[x * 4 + 1] = channel(pixel, image.green_mask);
            row[x * 4 + 2] = channel(pixel, image.blue_mask);
            row[x * 4 + 3] = 255;
        }
    }
}
} // namespace EAGLLayerDetail

EAGLLayer::EAGLLayer()
{
    EAGLLayerDetail::Layers().push_back(this);
}

EAGLLayer::~EAGLLayer()
{
    std::vector<EAGLLayer*>& layers = EAGLLayerDetail::Layers();
    // Leaves the list first, so no lookup returns a layer whose drawable is being taken down.
    layers.erase(std::remove(layers.begin(), layers.end(), this), layers.end());
    DestroyDrawable();
}

bool EAGLLayer::EnsureDrawable()
{
    EGLDisplayConnection* egl = EGLDisplayConnection::Get();
    const int width = GetPixelWidth();
    const int height = GetPixelHeight();
    if (egl == nullptr || width < 1 || height < 1)
        return false;
    // A window another client destroyed, or a display that went away, takes no new drawable: the
    // application is ending.
    if (egl->IsLost() || (m_Window != 0 && !egl->IsWindowAlive(m_Window)))
        return false;
    // There is no surface to make here: m_Surface stays null, and ReadDrawablePixels returns
    // false.
    if (egl->GetDrawableKind() == EGLDisplayConnection::kNone)
    {
        m_DrawableWidth = width;
        m_DrawableHeight = height;
        return true;
    }
    if (m_Surface != nullptr && width == m_DrawableWidth && height == m_DrawableHeight)
        return true;

    if (egl->GetDrawableKind() == EGLDisplayConnection::kWindow)
    {
        if (m_Window != 0)
        {
            // The window surface follows the window's size at the next present.
            egl->ResizeWindow(m_Window, width, height);
            m_DrawableWidth = width;
            m_DrawableHeight = height;
            return true;
        }
        // The window must have the visual of the EGL config, hence the true argument; EGL refuses
        // a window surface on a window that does not match.
        m_Window = egl->CreateLayerWindow(this, width, height, true, m_Colormap);
        if (m_Window == 0)
            return false;
        EGLSurface surface = eglCreateWindowSurface(egl->GetDisplay(), egl->GetConfig(), m_Window, nullptr);
        if (surface == EGL_NO_SURFACE)
        {
            // Releases the new window too. Were m_Window left set, the next call would take the
            // resize path and report success without a surface.
            DestroyDrawable();
            return false;
        }
        m_Surface = surface;
    }
    else
    {
        // A pbuffer's size is fixed when it is made, so a new size means a new surface and the old
        // contents are lost.
        DestroyDrawable();
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(egl->GetDisplay(), egl->GetConfig(), size);
        if (surface == EGL_NO_SURFACE)
            return false;
        m_Surface = surface;
    }
    m_DrawableWidth = width;
    m_DrawableHeight = height;
    return true;
}

void EAGLLayer::DestroyDrawable()
{
    EGLDisplayConnection* egl = EGLDisplayConnection::Get();
    if (egl == nullptr)
        return;
    // Nothing reaches a display that went away: the process is ending, and EGL could wait for it.
    const bool lost = egl->IsLost();
    // The surface goes before the window it draws into.
    if (m_Surface != nullptr && !lost)
        eglDestroySurface(egl->GetDisplay(), static_cast<EGLSurface>(m_Surface));
    m_Surface = nullptr;
    egl->DestroyLayerWindow(m_Window, m_Colormap);
    m_Window = 0;
    m_Colormap = 0;
    m_DrawableWidth = 0;
    m_DrawableHeight = 0;
}

void EAGLLayer::BindRenderbuffer(const std::shared_ptr<EAGLSharegroup>& sharegroup, unsigned renderbuffer)
{
    // Holding the share group keeps its address from being reused, so the pointer comparison in
    // FindByRenderbuffer cannot match a later group.
    m_Sharegroup = sharegroup;
    m_Renderbuffer = renderbuffer;
}

void EAGLLayer::UnbindRenderbuffer()
{
    m_Sharegroup.reset();
    m_Renderbuffer = 0;
}

EAGLLayer* EAGLLayer::FindByRenderbuffer(const EAGLSharegroup* sharegroup, unsigned renderbuffer)
{
    // 0 marks an unbound layer; without this test, 0 with a null share group would find one.
    if (renderbuffer == 0)
        return nullptr;
    for (EAGLLayer* layer : EAGLLayerDetail::Layers())
    {
        if (layer->m_Renderbuffer == renderbuffer && layer->m_Sharegroup.get() == sharegroup)
            return layer;
    }
    return nullptr;
}

bool EAGLLayer::ReadDrawablePixels(std::vector<unsigned char>& rgba, int& width, int& height)
{
    EGLDisplayConnection* egl = EGLDisplayConnection::Get();
    if (egl == nullptr || m_Surface == nullptr)
        return false;
    // Written before steps that can still fail, so the size means something only when the result
    // is true.
    width = m_DrawableWidth;
    height = m_DrawableHeight;
    if (m_Window != 0)
    {
        if (!egl->IsWindowAlive(m_Window))
            return false;
        ::Display* x = static_cast<::Display*>(egl->GetNativeDisplay());
        XSync(x, False);
        // Fails when the window is not viewable or the rectangle leaves the screen; the
        // connection's error handler prints that and the image is null.
        XImage* image = XGetImage(x, m_Window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        EAGLLayerDetail::ConvertXImage(*image, rgba);
        XDestroyImage(image);
        return true;
    }
    const std::shared_ptr<EAGLContext>& current = EAGLContext::GetCurrent();
    if (current == nullptr)
        return false;
    EGLSurface surface = static_cast<EGLSurface>(m_Surface);
    if (!eglMakeCurrent(egl->GetDisplay(), surface, surface, static_cast<EGLContext>(current->GetHandle())))
        return false;
    const EAGLGLFunctions& gl = GetEAGLGLFunctions();
    GLint readFramebuffer = 0;
    // The application may have its own framebuffer bound for reading. Name 0 is the pbuffer just
    // made current, and the old binding is put back after the read.
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    EAGLContext::SetCurrent(current);
    return true;
}
