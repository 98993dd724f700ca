#pragma once
// The process's connection to the system's EGL, through which every OpenGL ES context and drawable
// of the application is made. With DISPLAY set it opens that X server and the drawables are
// windows on it (this works under Xvfb too); otherwise, or when the X server cannot be opened, it
// runs headless on Mesa's surfaceless platform, where the drawables are pbuffers (none when the
// driver offers no pbuffer configuration: the frames then stay in the renderbuffers).
//
//   EGLDisplayConnection* egl = EGLDisplayConnection::Get();   // null: no EGL at all
//   if (egl != nullptr && egl->GetDrawableKind() == EGLDisplayConnection::kWindow) ...
//
// Main thread only. Opened on first use, kept until the process ends.

#include <string>

class EGLDisplayConnection
{
public:
    enum DrawableKind
    {
        kWindow,  // X11 windows
        kPbuffer, // headless, offscreen pbuffers
        kNone,    // headless without drawables
    };

    // The connection, opened on the first call; null (with the reason from GetOpenError) when no
    // EGL display can be initialised.
    static EGLDisplayConnection* Get();
    static const std::string& GetOpenError();

    void* GetDisplay() const { return m_Display; }
    // The one configuration every context and drawable uses: RGBA 8 bits, OpenGL ES 2 and (when the
    // driver has it) 3 renderable, window or pbuffer drawables as the kind needs.
    void* GetConfig() const { return m_Config; }
    bool SupportsES3() const { return m_SupportsES3; }
    DrawableKind GetDrawableKind() const { return m_Kind; }
    // The X11 display (an Xlib Display*) when the drawables are windows, else null.
    void* GetNativeDisplay() const { return m_NativeDisplay; }
    // A surface any context may be current with when it has no drawable of its own (EGL without
    // surfaceless contexts); EGL_NO_SURFACE when none is needed.
    void* GetIdleSurface() const { return m_IdleSurface; }
    // "X11 window on :99", "headless pbuffer", "headless surfaceless".
    std::string Describe() const;

    // Reads the window system's pending events (a window being closed asks the application to
    // terminate). Nothing when headless.
    void ProcessEvents();
    // The X11 atom that names the window manager's close request.
    unsigned long GetDeleteWindowAtom() const { return m_DeleteWindowAtom; }
    // Sends the window the close request a window manager sends when the user closes it (tests and
    // tools; the next ProcessEvents reads it). False when the drawables are not windows.
    bool SendCloseRequest(unsigned long window);

private:
    EGLDisplayConnection() = default;
    bool Open(std::string& error);
    bool OpenWindowed(std::string& error);
    bool OpenHeadless(std::string& error);
    bool ChooseConfig(int surfaceBits);

    void* m_Display = nullptr;
    void* m_Config = nullptr;
    void* m_NativeDisplay = nullptr;
    void* m_IdleSurface = nullptr;
    unsigned long m_DeleteWindowAtom = 0;
    std::string m_NativeDisplayName;
    DrawableKind m_Kind = kNone;
    bool m_SupportsES3 = false;
};
