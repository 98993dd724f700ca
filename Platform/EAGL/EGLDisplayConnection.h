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
//
// The X server may go away while the application runs (it is killed, its machine's session ends),
// and another X client may destroy a window of ours. Either ends the application cleanly: a lost
// connection (Xlib's I/O error, a hang-up seen on its socket, or an EGL error on a present) marks
// the connection lost, after which no X or EGL call reaches it again (a present on a dead
// connection could wait for ever); a window destroyed by another client counts as a close. Both
// print a line saying so and ask the application to terminate. X protocol errors (a request on a
// window that is already gone) are printed and never end the process.

#include "Platform/EAGL/WindowInput.h"

#include <map>
#include <set>
#include <string>

class Layer;
class View;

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
    // The connection when it was opened (and could be), without opening it.
    static EGLDisplayConnection* GetIfOpened();
    // Whether the address space the process may still take holds what the OpenGL ES driver makes
    // with its first context: Mesa's software rasterizer starts two threads per processor the
    // process may run on (and one more), each with a stack and a heap arena of the C library, and
    // it does not survive failing to start them. False, with the shortfall in words, when a limit
    // on the address space leaves less; without a limit always true.
    static bool HasAddressSpaceForDriver(std::string& shortage);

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

    // Reads the window system's pending events (a window being closed, or destroyed by another
    // client, asks the application to terminate; the pointer's first button and the keys become the
    // touch screen's fingers and the hardware keyboard's keys, see WindowInput.h). A finger that
    // goes down ends the reading: the events after it wait for the next call, so the touch's first
    // frame reports where it went down (a touch that begins and moves within one frame reports
    // its last position, and a drag read late would lose its first steps). Nothing when headless
    // or lost.
    void ProcessEvents();

    // The X server's connection broke: its drawables are gone and nothing may be sent to it.
    bool IsLost() const { return m_Lost; }
    // Looks for a broken connection without reading from the server (a hang-up on its socket) and
    // marks it lost when broken. False when lost.
    bool CheckConnection();
    // Marks the connection lost (once): a line saying so, and the application asked to terminate.
    void MarkLost(const char* why);

    // The windows of the application's layers: a window another client destroys is no longer
    // alive, and its destruction asks the application to terminate. Pointer input on a window goes
    // to the view of its layer.
    void AddWindow(unsigned long window, const Layer* layer = nullptr);
    // Before the layer destroys its window itself.
    void RemoveWindow(unsigned long window);
    // A top-level window "Orvex" of the pixel size for the layer, mapped and added (AddWindow),
    // with the input ProcessEvents reads: the pointer's first button and its drags, the wheel,
    // keys, the focus, the window manager's close. Its visual is EGL's configuration's for an EGL
    // window surface, else the screen's 24-bit true-colour one (a Vulkan surface's). 0 when the
    // drawables are not windows or it cannot be made; `colormap` is the window's own.
    unsigned long CreateLayerWindow(const Layer* layer, int width, int height, bool eglVisual, unsigned long& colormap);
    // Removes and destroys a window CreateLayerWindow made (a window another client destroyed is
    // only forgotten) and frees its colormap; nothing reaches a connection that was lost.
    void DestroyLayerWindow(unsigned long window, unsigned long colormap);
    // Sizes a window of ours to the pixel size (it shows the new size at its next present).
    void ResizeWindow(unsigned long window, int width, int height);
    // A window of ours that exists and can be drawn to: added, not destroyed by another client, on
    // a connection that is not lost.
    bool IsWindowAlive(unsigned long window) const;
    // A present to the window failed for good (EGL could not show the surface): as a close.
    void MarkWindowUnusable(unsigned long window, int eglError);
    // The X11 atom that names the window manager's close request.
    unsigned long GetDeleteWindowAtom() const { return m_DeleteWindowAtom; }
    // Sends the window the close request a window manager sends when the user closes it (tests and
    // tools; the next ProcessEvents reads it). False when the drawables are not windows.
    bool SendCloseRequest(unsigned long window);
    // Sends the window a pointer event as the X server would (tests and tools): kind 0 the first
    // button pressed, 1 the pointer moved with it held, 2 released, 3 the wheel turned up a notch, 4
    // down; Ctrl held when asked.
    bool SendPointerEvent(unsigned long window, int kind, int x, int y, bool control);

private:
    EGLDisplayConnection() = default;
    bool Open(std::string& error);
    bool OpenWindowed(std::string& error);
    bool OpenHeadless(std::string& error);
    bool ChooseConfig(int surfaceBits);
    // The view whose layer has the window, or null.
    View* ViewOfWindow(unsigned long window) const;
    // True when the event put a finger down.
    bool HandlePointerEvent(const void* event);

    void* m_Display = nullptr;
    void* m_Config = nullptr;
    void* m_NativeDisplay = nullptr;
    void* m_IdleSurface = nullptr;
    unsigned long m_DeleteWindowAtom = 0;
    std::string m_NativeDisplayName;
    DrawableKind m_Kind = kNone;
    bool m_SupportsES3 = false;
    bool m_Lost = false;
    std::set<unsigned long> m_Windows;
    std::set<unsigned long> m_GoneWindows;
    std::map<unsigned long, const Layer*> m_WindowLayers;
    // The window the pointer's fingers came down on (0: none).
    unsigned long m_PointerWindow = 0;
    // Let go of when a window of ours loses the keyboard's focus.
    HeldKeys m_HeldKeys;
};
