/*
 * Opens the process's one EGL display, on an X server when DISPLAY names one that works and
 * headless otherwise, and looks after the X windows that layers draw into. The drawable kind
 * settled while opening decides how layers make their drawables afterwards. ProcessEvents drains
 * the X queue and hands keys, touches and close requests to the application. A broken connection
 * is remembered in m_Lost and a window that can no longer be used in m_GoneWindows; both only
 * request termination, so the code runs on for a while and the window methods check m_Lost before
 * they send X requests.
 */
#include "Platform/EAGL/EGLDisplayConnection.h"

#include "Platform/EAGL/WindowInput.h"
#include "Platform/Posix/AddressSpace.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/HardwareKeyboard.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Strings/StringUtility.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

namespace EGLDisplayConnectionDetail
{
EGLDisplayConnection* s_Connection = nullptr;
// Turns true at the first attempt, whatever its outcome, so a failed open is not tried again and
// s_OpenError keeps its reason.
bool s_Opened = false;
std::string s_OpenError;

// Xlib calls this when the connection breaks. It would end the process once the handlers return;
// the exit handler below keeps it alive, and Xlib answers every later call on the display with
// nothing instead.
int OnConnectionBroken(::Display*)
{
    // The handler is installed inside Open, but Get publishes the connection only after Open
    // returns, so null is possible here.
    if (s_Connection != nullptr)
        s_Connection->MarkLost("the connection broke");
    return 0;
}

void KeepProcessAfterBrokenConnection(::Display*, void*) {}

// A protocol error (most often a request on a window that another client destroyed): printed, and
// the application goes on. Xlib's default would end the process.
int OnProtocolError(::Display* display, XErrorEvent* error)
{
    // X requests are asynchronous: the one that failed may be older than the Xlib call during
    // which this runs, so the request code is printed to tell what it was.
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    PrintConsole("X request %d failed: %s.\n", int(error->request_code), text);
    return 0;
}

EGLDisplay PlatformDisplay(EGLenum platform, void* nativeDisplay)
{
    // eglGetProcAddress may return a pointer even for a function the EGL library does not support,
    // so callers test the client extensions before they come here.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    return getPlatformDisplay(platform, nativeDisplay, nullptr);
}
} // namespace EGLDisplayConnectionDetail

EGLDisplayConnection* EGLDisplayConnection::Get()
{
    using namespace EGLDisplayConnectionDetail;
    if (!s_Opened)
    {
        // Set before the attempt, so a Get reached from within Open returns null and does not
        // start a second connection.
        s_Opened = true;
        EGLDisplayConnection* connection = new EGLDisplayConnection();
        if (connection->Open(s_OpenError))
            s_Connection = connection;
        else
            delete connection;
    }
    return s_Connection;
}

EGLDisplayConnection* EGLDisplayConnection::GetIfOpened()
{
    // Does not start an open: null means either that Get has not been called yet or that its
    // attempt failed.
    return EGLDisplayConnectionDetail::s_Connection;
}

const std::string& EGLDisplayConnection::GetOpenError()
{
    // Holds the reason of the headless attempt; the failure of an X display is printed by Open and
    // not kept. Empty before any attempt and after a successful one.
    return EGLDisplayConnectionDetail::s_OpenError;
}

// Estimates what the driver's threads reserve and asks whether that much address space is left.
// Without a limit, or when the limit cannot be read, the answer is true. The shortage text is
// written only when the answer is false.
bool EGLDisplayConnection::HasAddressSpaceForDriver(std::string& shortage)
{
    rlimit addressSpace{};
    if (getrlimit(RLIMIT_AS, &addressSpace) != 0 || addressSpace.rlim_cur == RLIM_INFINITY)
        return true;
    cpu_set_t processors;
    CPU_ZERO(&processors);
    // Counts the processors this process may run on, which can be fewer than the machine has; one
    // is assumed when the set cannot be read.
    const size_t processorCount =
        sched_getaffinity(0, sizeof(processors), &processors) == 0 ? size_t(CPU_COUNT(&processors)) : 1;
    // A thread's stack is the stack limit's size (8 MB without one); its heap arena is 64 MB.
    rlimit stack{};
    const size_t stackSize = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                                 ? size_t(stack.rlim_cur)
                                 : size_t(8) << 20;
    // With 8 processors and 8 MB stacks this is 17 threads, and the sum below is 17 * (8 + 64) +
    // 256 = 1480 MB.
    const size_t threads = 2 * processorCount + 1;
    // And room for the driver's compiler and buffers.
    const size_t needed = threads * (stackSize + (size_t(64) << 20)) + (size_t(256) << 20);
    if (AddressSpaceHasRoomFor(needed))
        return true;
    shortage = "The address space limit of " + std::to_string(addressSpace.rlim_cur >> 20) +
               " MB leaves less than the " + std::to_string(needed >> 20) + " MB the OpenGL ES driver takes for its " +
               std::to_string(threads) + " threads.";
    return false;
}

bool EGLDisplayConnection::Open(std::string& error)
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && display[0] != '\0')
    {
        // The window attempt has a string of its own, so its reason does not stay in the caller's
        // error when the headless way then succeeds.
        std::string windowError;
        if (OpenWindowed(windowError))
            return true;
        // A desktop that cannot be reached still leaves the headless way.
        PrintConsole("The X display \"%s\" cannot be used (%s); rendering headless.\n", display, windowError.c_str());
    }
    // Each failure in OpenWindowed leaves m_Display and m_NativeDisplay null, so this starts from
    // an unused object.
    return OpenHeadless(error);
}

bool EGLDisplayConnection::ChooseConfig(int surfaceBits)
{
    // All bits of the renderable mask must be present in a config, so the first round accepts only
    // those for both ES 2 and ES 3, and the second settles for ES 2. m_SupportsES3 records which
    // round succeeded.
    for (const EGLint renderable : {EGL_OPENGL_ES2_BIT | EGL_OPENGL_ES3_BIT, EGL_OPENGL_ES2_BIT})
    {
        const EGLint attributes[] = {
            EGL_RENDERABLE_TYPE, renderable, EGL_SURFACE_TYPE, surfaceBits, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
            EGL_BLUE_SIZE,       8,          EGL_ALPHA_SIZE,   8,           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig also succeeds when nothing matches and then reports a count of 0, so
        // both have to be tested.
        if (eglChooseConfig(m_Display, attributes, &config, 1, &count) && count > 0)
        {
            m_Config = config;
            m_SupportsES3 = (renderable & EGL_OPENGL_ES3_BIT) != 0;
            return true;
        }
    }
    return false;
}

bool EGLDisplayConnection::OpenWindowed(std::string& error)
{
    using namespace EGLDisplayConnectionDetail;
    // Client extensions can be read without a display, so an EGL library that has no X11 platform
    // is found out before the X server is contacted.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasBlankSeparatedName(clientExtensions, "EGL_KHR_platform_x11") &&
        !HasBlankSeparatedName(clientExtensions, "EGL_EXT_platform_x11"))
    {
        error = "EGL has no X11 platform";
        return false;
    }
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
    {
        error = "the X server does not answer";
        return false;
    }
    m_Display = PlatformDisplay(EGL_PLATFORM_X11_KHR, x);
    if (m_Display == EGL_NO_DISPLAY || !eglInitialize(m_Display, nullptr, nullptr))
    {
        error = "EGL cannot be initialised on it";
        XCloseDisplay(x);
        m_Display = nullptr;
        return false;
    }
    if (!ChooseConfig(EGL_WINDOW_BIT))
    {
        error = "EGL offers no RGBA8 OpenGL ES window configuration";
        // EGL is shut down before the X connection it works through is closed.
        eglTerminate(m_Display);
        XCloseDisplay(x);
        m_Display = nullptr;
        return false;
    }
    // Set only after the last step that can fail, so in the other methods a null m_NativeDisplay
    // means there are no windows at all.
    m_NativeDisplay = x;
    m_NativeDisplayName = DisplayString(x);
    m_DeleteWindowAtom = XInternAtom(x, "WM_DELETE_WINDOW", False);
    m_Kind = kWindow;
    // Installed last, so a failed attempt leaves Xlib's own handlers in place. The exit handler
    // belongs to this display; the other two apply to the whole process.
    XSetIOErrorHandler(&OnConnectionBroken);
    XSetIOErrorExitHandler(x, &KeepProcessAfterBrokenConnection, nullptr);
    XSetErrorHandler(&OnProtocolError);
    return true;
}

bool EGLDisplayConnection::OpenHeadless(std::string& error)
{
    using namespace EGLDisplayConnectionDetail;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    m_Display = EGL_NO_DISPLAY;
    if (HasBlankSeparatedName(clientExtensions, "EGL_MESA_platform_surfaceless"))
        m_Display = PlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
    // The default display is the fallback both when the surfaceless platform is missing and when
    // it does not initialise.
    if (m_Display == EGL_NO_DISPLAY || !eglInitialize(m_Display, nullptr, nullptr))
    {
        m_Display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (m_Display == EGL_NO_DISPLAY || !eglInitialize(m_Display, nullptr, nullptr))
        {
            error = "no EGL display could be opened (neither Mesa's surfaceless platform nor the default display)";
            m_Display = nullptr;
            return false;
        }
    }
    // Pbuffers come first because they give a layer a surface of its own. A surface mask of 0 asks
    // for no surface type, so the second try accepts configs without pbuffers, and layers then
    // only record their size.
    if (ChooseConfig(EGL_PBUFFER_BIT))
        m_Kind = kPbuffer;
    else if (ChooseConfig(0))
        m_Kind = kNone;
    else
    {
        error = "EGL offers no RGBA8 OpenGL ES configuration";
        eglTerminate(m_Display);
        m_Display = nullptr;
        return false;
    }
    // Without this extension a context may need a surface to be made current, so a 1 by 1 pbuffer
    // is kept for that. If it cannot be made, m_IdleSurface is null and opening still succeeds.
    if (!HasBlankSeparatedName(eglQueryString(m_Display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context") &&
        m_Kind == kPbuffer)
    {
        const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        EGLSurface idle = eglCreatePbufferSurface(m_Display, m_Config, size);
        m_IdleSurface = idle != EGL_NO_SURFACE ? idle : nullptr;
    }
    return true;
}

std::string EGLDisplayConnection::Describe() const
{
    switch (m_Kind)
    {
        case kWindow: return "X11 window on " + m_NativeDisplayName;
        case kPbuffer: return "headless pbuffer";
        default: return "headless surfaceless";
    }
}

void EGLDisplayConnection::ProcessEvents()
{
    ::Display* x = static_cast<::Display*>(m_NativeDisplay);
    if (x == nullptr || !CheckConnection())
        return;
    // XPending is asked first because XNextEvent would block on an empty queue. m_Lost is tested
    // on each round because an Xlib call in the loop can run OnConnectionBroken.
    while (!m_Lost && XPending(x) > 0)
    {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == ClientMessage && static_cast<unsigned long>(event.xclient.data.l[0]) == m_DeleteWindowAtom)
            Application::RequestTermination();
        else if (event.type == ButtonPress || event.type == ButtonRelease || event.type == MotionNotify)
        {
            // True after a press that put a finger down. Stopping leaves later events queued for
            // the next call, so a quick press and its release are not both handled in the same
            // one.
            if (HandlePointerEvent(&event))
                break;
        }
        else if ((event.type == KeyPress || event.type == KeyRelease) && m_Windows.count(event.xkey.window) != 0)
        {
            // Index 0 asks for the key's unshifted symbol, so a press and its release name the
            // same key even when Shift changes in between.
            const char* keysym = XKeysymToString(XLookupKeysym(&event.xkey, 0));
            m_HeldKeys.Note(KeyNameOfKeysym(keysym), event.type == KeyPress);
            ReportHardwareKey(KeyNameOfKeysym(keysym), event.type == KeyPress);
            if (event.type == KeyPress)
            {
                char typed[32];
                // Unlike the key report above, this applies Shift and the other modifiers. The
                // bytes are Latin-1 without a terminator, so the count has to go along; it is 0
                // for a key that types nothing.
                const int count = XLookupString(&event.xkey, typed, int(sizeof typed), nullptr, nullptr);
                ReportTypedText(TypedTextOfLatin1(typed, count).c_str());
            }
        }
        else if (event.type == FocusOut && m_Windows.count(event.xfocus.window) != 0)
            m_HeldKeys.ReleaseAll();
        else if (event.type == DestroyNotify && m_Windows.count(event.xdestroywindow.window) != 0 &&
                 m_GoneWindows.insert(event.xdestroywindow.window).second)
        {
            // The insert in the condition succeeds once per window, so one already marked by
            // MarkWindowUnusable is not announced again. A window the application destroys itself
            // has left m_Windows before its DestroyNotify arrives and does not get here.
            PrintConsole("The window was destroyed by another program; the application ends.\n");
            Application::RequestTermination();
        }
    }
}

bool EGLDisplayConnection::CheckConnection()
{
    ::Display* x = static_cast<::Display*>(m_NativeDisplay);
    // Headless, there is no connection to lose and the answer is true; a lost one stays lost and
    // is not polled again.
    if (x == nullptr || m_Lost)
        return !m_Lost;
    // The socket alone tells whether the server hung up; nothing is read, so Xlib's view stays
    // whole for a connection that is fine.
    pollfd socket = {ConnectionNumber(x), POLLRDHUP, 0};
    // The timeout of 0 makes poll return at once. POLLHUP, POLLERR and POLLNVAL are reported
    // without being asked for.
    if (poll(&socket, 1, 0) > 0 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0)
        MarkLost("the server hung up");
    return !m_Lost;
}

void EGLDisplayConnection::MarkLost(const char* why)
{
    // The socket check and Xlib's handler can both notice the same break; only the first prints
    // and requests termination.
    if (m_Lost)
        return;
    m_Lost = true;
    PrintConsole("The X display \"%s\" was lost (%s); the application ends.\n", m_NativeDisplayName.c_str(), why);
    Application::RequestTermination();
}

void EGLDisplayConnection::AddWindow(unsigned long window, const Layer* layer)
{
    m_Windows.insert(window);
    // X can hand out an id again, and a stale entry would make the new window count as dead.
    m_GoneWindows.erase(window);
    m_WindowLayers[window] = layer;
}

void EGLDisplayConnection::RemoveWindow(unsigned long window)
{
    // A finger still down in this window will get no release event, so its touch ends here:
    // cancelled when the window's view is the touched one, otherwise just forgotten. This must
    // come before m_WindowLayers is erased, since ViewOfWindow finds the view through it.
    if (window == m_PointerWindow)
    {
        PointerTouches& pointer = PointerTouches::Get();
        // A view that is going has let go of its fingers already.
        if (ViewOfWindow(window) != nullptr && pointer.GetView() == ViewOfWindow(window))
            pointer.Cancel(0.0);
        else
            pointer.Forget();
        m_PointerWindow = 0;
    }
    m_Windows.erase(window);
    m_GoneWindows.erase(window);
    m_WindowLayers.erase(window);
}

// Returns the mapped window, or 0 with a colormap of 0 when none can be made. The caller owns both
// and gives them back through DestroyLayerWindow. With eglVisual the window matches the EGL
// config; otherwise it gets a 24-bit TrueColor visual.
unsigned long EGLDisplayConnection::CreateLayerWindow(const Layer* layer, int width, int height, bool eglVisual,
                                                      unsigned long& colormap)
{
    ::Display* x = static_cast<::Display*>(m_NativeDisplay);
    colormap = 0;
    if (x == nullptr || m_Lost || m_Kind != kWindow || width < 1 || height < 1)
        return 0;
    XVisualInfo* visual = nullptr;
    XVisualInfo found = {};
    if (eglVisual)
    {
        EGLint visualID = 0;
        eglGetConfigAttrib(m_Display, m_Config, EGL_NATIVE_VISUAL_ID, &visualID);
        XVisualInfo pattern = {};
        pattern.visualid = VisualID(visualID);
        int count = 0;
        visual = XGetVisualInfo(x, VisualIDMask, &pattern, &count);
    }
    else if (XMatchVisualInfo(x, DefaultScreen(x), 24, TrueColor, &found) != 0)
        visual = &found;
    if (visual == nullptr)
        return 0;
    const ::Window root = DefaultRootWindow(x);
    XSetWindowAttributes attributes = {};
    attributes.colormap = XCreateColormap(x, root, visual->visual, AllocNone);
    // The first button and its drags are the touch screen's finger; keys are the keyboard's,
    // let go of when the window loses the focus.
    attributes.event_mask = StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                            KeyPressMask | KeyReleaseMask | FocusChangeMask;
    // The visual's depth can differ from the root window's. X then refuses the border and colormap
    // a window would take from its parent by default, so both are given explicitly.
    attributes.border_pixel = 0;
    colormap = attributes.colormap;
    const ::Window window =
        XCreateWindow(x, root, 0, 0, unsigned(width), unsigned(height), 0, visual->depth, InputOutput, visual->visual,
                      CWColormap | CWEventMask | CWBorderPixel, &attributes);
    // XGetVisualInfo allocates its result, while XMatchVisualInfo fills the local variable, which
    // must not be freed.
    if (visual != &found)
        XFree(visual);
    AddWindow(window, layer);
    Atom deleteWindow = Atom(m_DeleteWindowAtom);
    // Has the window manager send a message on close, which ProcessEvents turns into a termination
    // request; otherwise it could end the X connection outright.
    XSetWMProtocols(x, window, &deleteWindow, 1);
    XStoreName(x, window, "Orvex");
    XMapWindow(x, window);
    // Waits until the server has handled these requests, so an error in them is reported here and
    // not during some later call.
    XSync(x, False);
    return window;
}

void EGLDisplayConnection::DestroyLayerWindow(unsigned long window, unsigned long colormap)
{
    ::Display* x = static_cast<::Display*>(m_NativeDisplay);
    if (x == nullptr || window == 0)
        return;
    // Asked before RemoveWindow, which erases the very records IsWindowAlive looks in; afterwards
    // the answer would be false and the window would stay on the screen.
    const bool alive = IsWindowAlive(window);
    RemoveWindow(window);
    // With a lost display only the records above are cleared, and no request is sent.
    if (m_Lost)
        return;
    // A window another client destroyed is gone already; its colormap is still ours.
    if (alive)
        XDestroyWindow(x, window);
    if (colormap != 0)
        XFreeColormap(x, colormap);
    XSync(x, False);
}

void EGLDisplayConnection::ResizeWindow(unsigned long window, int width, int height)
{
    ::Display* x = static_cast<::Display*>(m_NativeDisplay);
    if (x == nullptr || !IsWindowAlive(window) || width < 1 || height < 1)
        return;
    XResizeWindow(x, window, unsigned(width), unsigned(height));
    XSync(x, False);
}

View* EGLDisplayConnection::ViewOfWindow(unsigned long window) const
{
    auto found = m_WindowLayers.find(window);
    return found != m_WindowLayers.end() && found->second != nullptr ? ViewOfLayer(found->second) : nullptr;
}

// Returns true only for a press that left a finger down, which ProcessEvents takes as its sign to
// stop.
bool EGLDisplayConnection::HandlePointerEvent(const void* data)
{
    const XEvent& event = *static_cast<const XEvent*>(data);
    PointerTouches& pointer = PointerTouches::Get();
    // Only the first button is a finger; the others are not. The wheel's notches (buttons 4 to 7,
    // each a press and a release) are scrolls of a window of ours.
    if ((event.type == ButtonPress || event.type == ButtonRelease) && event.xbutton.button != Button1)
    {
        if (event.type == ButtonPress && event.xbutton.button >= Button4 && event.xbutton.button <= 7 &&
            m_Windows.count(event.xbutton.window) != 0)
        {
            // Button 4 gives vertical +1 and 5 gives -1; button 6 gives horizontal -1 and 7 gives
            // +1. Only the press half is reported, so one notch counts once.
            const unsigned button = event.xbutton.button;
            ReportScrollWheel(button == 6   ? -1.0F
                              : button == 7 ? 1.0F
                                            : 0.0F,
                              button == Button4   ? 1.0F
                              : button == Button5 ? -1.0F
                                                  : 0.0F);
        }
        return false;
    }
    const unsigned long window = event.type == MotionNotify ? event.xmotion.window : event.xbutton.window;
    View* view = ViewOfWindow(window);
    // The fingers' view went away without its window: nothing is left to report to.
    if (pointer.IsDown() && ViewOfWindow(m_PointerWindow) != pointer.GetView())
    {
        pointer.Forget();
        m_PointerWindow = 0;
    }
    // While a finger is down, only its window's events count.
    if (pointer.IsDown() && window != m_PointerWindow)
        return false;
    if (view == nullptr)
        return false;
    if (event.type == ButtonPress)
    {
        // A second press does not restart a touch that is under way.
        if (pointer.IsDown())
            return false;
        m_PointerWindow = window;
        // X times are in milliseconds and are passed on in seconds, so 1500 becomes 1.5.
        pointer.Press(view, float(event.xbutton.x), float(event.xbutton.y), (event.xbutton.state & ControlMask) != 0,
                      double(event.xbutton.time) / 1000.0);
        return pointer.IsDown();
    }
    else if (event.type == MotionNotify)
        pointer.Motion(float(event.xmotion.x), float(event.xmotion.y), double(event.xmotion.time) / 1000.0);
    else
    {
        pointer.Release(float(event.xbutton.x), float(event.xbutton.y), double(event.xbutton.time) / 1000.0);
        m_PointerWindow = 0;
    }
    return false;
}

bool EGLDisplayConnection::IsWindowAlive(unsigned long window) const
{
    // Answers from local records without asking the server, so a window another client destroyed
    // counts as alive until ProcessEvents has read its DestroyNotify.
    return !m_Lost && m_Windows.count(window) != 0 && m_GoneWindows.count(window) == 0;
}

void EGLDisplayConnection::MarkWindowUnusable(unsigned long window, int eglError)
{
    // The window stays in m_Windows but no longer counts as alive, so DestroyLayerWindow clears
    // its records and frees its colormap without sending a destroy request. A repeated call for
    // the same window does nothing.
    if (m_Lost || !m_GoneWindows.insert(window).second)
        return;
    PrintConsole("The window can no longer be shown (EGL error 0x%04X); the application ends.\n", unsigned(eglError));
    Application::RequestTermination();
}

// Sends a made-up event through the X server, to come back through ProcessEvents like a real one.
// Kind 0 presses the first button, 1 drags, 2 releases it; 3 and 4 are wheel notches on buttons 4
// and 5.
bool EGLDisplayConnection::SendPointerEvent(unsigned long window, int kind, int x, int y, bool control)
{
    ::Display* display = static_cast<::Display*>(m_NativeDisplay);
    if (display == nullptr || window == 0 || m_Lost)
        return false;
    static unsigned long s_Time = 1000;
    // Each event is 16 ms later than the one before, whichever window it goes to: the first
    // carries 1016, the next 1032.
    s_Time += 16;
    XEvent event = {};
    long mask = 0;
    if (kind == 1)
    {
        event.xmotion.type = MotionNotify;
        event.xmotion.window = window;
        event.xmotion.x = x;
        event.xmotion.y = y;
        event.xmotion.time = s_Time;
        event.xmotion.state = Button1Mask | (control ? ControlMask : 0);
        mask = Button1MotionMask;
    }
    else
    {
        event.xbutton.type = kind == 0 || kind >= 3 ? ButtonPress : ButtonRelease;
        event.xbutton.window = window;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.time = s_Time;
        event.xbutton.button = kind == 3 ? Button4 : kind == 4 ? Button5 : Button1;
        // X reports the buttons as they were just before the event, so the first button is in the
        // state of its release but not of its press.
        event.xbutton.state = (kind == 2 ? Button1Mask : 0) | (control ? ControlMask : 0);
        mask = kind == 0 || kind >= 3 ? ButtonPressMask : ButtonReleaseMask;
    }
    // The server delivers this to clients that selected the mask on the window, as
    // CreateLayerWindow does for all three masks used here. A true result means the request went
    // out, not that the event was handled.
    const bool sent = XSendEvent(display, window, False, mask, &event) != 0;
    XSync(display, False);
    return sent;
}

bool EGLDisplayConnection::SendCloseRequest(unsigned long window)
{
    ::Display* x = static_cast<::Display*>(m_NativeDisplay);
    if (x == nullptr || window == 0 || m_Lost)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // ProcessEvents compares this first data word with the same atom, so the request takes the
    // path of a close from the window manager.
    event.xclient.data.l[0] = long(m_DeleteWindowAtom);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events it selected.
    const bool sent = XSendEvent(x, window, False, NoEventMask, &event) != 0;
    XSync(x, False);
    return sent;
}
