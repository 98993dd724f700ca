#pragma once
// Every screen gets one DisplayConnection: the screen, its window and view, and its render surface.
// The DisplayManager keeps the connections by screen, follows screens connecting and
// disconnecting ("UIScreenDidConnectNotification", "UIScreenDidDisconnectNotification", posted with
// the screen as object), tells the engine which screens exist, and runs the per-frame steps (start,
// end, present) over every connection that has a surface. Main thread only.
//
//   DisplayManager::Initialize();
//   DisplayConnection& main = *DisplayManager::Instance().GetMainDisplay();
//   main.CreateWithWindowAndView(&window, &view);
//   main.RecreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 0});   // the screen's own size
//   ...
//   DisplayManager::Instance().Present();

#include "Classes/GlesHelper.h"

#include <functional>
#include <map>
#include <memory>

class Screen;
class View;
class Window;

// The request that (re)creates a display's surface.
struct RenderingSurfaceParams
{
    int msaaSampleCount = 0; // 0 or 1: none
    int renderW = -1;        // 0 or less: the screen's width
    int renderH = -1;
    int srgb = 0;                   // sRGB colour target (Metal only)
    int disableDepthAndStencil = 0; // no depth and stencil buffer
    int useCVTextureCache = 0;      // the target comes from a video texture cache
};

// What a request re-creates, decided from the record's state, which it updates with the request.
SurfaceRecreation DecideSurfaceRecreation(OrvexDisplaySurfaceBase& record, const RenderingSurfaceParams& request,
                                          float systemWidth, float systemHeight, bool multisampleSupported,
                                          bool systemBufferExists);

class DisplayConnection
{
public:
    // The screen's size in pixels until a view tells it.
    explicit DisplayConnection(Screen* screen);
    // Destroys the surface (system, rendering, depth and engine buffers) and what the connection
    // made itself.
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The main screen's window and view come from the application controller (not owned).
    void CreateWithWindowAndView(Window* window, View* view);
    // For other screens: a window and a view of its own (a rendering view when asked), shown at
    // once unless asked not to.
    void CreateView(bool useForRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    // Creates the drawable once, with its context sharing the main shared context, and the
    // selected device's surface record for it.
    void InitRendering();
    void RecreateSurface(const RenderingSurfaceParams& request);
    // Prepares and presents the surface; then a requested rendering size takes effect.
    void Present();
    void RequestRenderingResolution(float width, float height);

    Screen* GetScreen() const { return m_Screen; }
    Window* GetWindow() const { return m_Window; }
    View* GetView() const { return m_View; }
    float GetScreenWidth() const { return m_ScreenWidth; }
    float GetScreenHeight() const { return m_ScreenHeight; }
    OrvexDisplaySurfaceBase* GetSurface() const { return m_Surface.get(); }
    // The window's layer and the display's context (null before rendering is initialised).
    EAGLLayer* GetLayer() const;
    std::shared_ptr<EAGLContext> GetContext() const;

private:
    bool m_NeedRecreateSurface = false;
    float m_RequestedWidth = -1.0F;
    float m_RequestedHeight = -1.0F;
    Screen* m_Screen;
    Window* m_Window = nullptr;
    View* m_View = nullptr;
    std::unique_ptr<Window> m_OwnedWindow;
    std::unique_ptr<View> m_OwnedView;
    float m_ScreenWidth = 0.0F;
    float m_ScreenHeight = 0.0F;
    std::unique_ptr<DisplayDrawableGLES> m_Drawable;
    // A Metal display's window side (its layer).
    std::unique_ptr<IDisplayDrawable> m_MetalDrawable;
    // The device's record for the display; it goes before the drawable it draws into.
    std::unique_ptr<OrvexDisplaySurfaceBase> m_Surface;
};

class DisplayManager
{
public:
    // Creates the instance; a second call reports "[DisplayManager Initialize] called after
    // creating handler" and keeps the first.
    static void Initialize();
    // The instance, created on first use.
    static DisplayManager& Instance();
    // The instance when one was made, else null (makes none).
    static DisplayManager* InstanceIfMade();
    // Destroys the instance and its connections (shutdown, tests).
    static void Destroy();

    ~DisplayManager();

    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    size_t GetDisplayCount() const { return m_Connections.size(); }
    DisplayConnection* GetDisplay(const Screen* screen) const;
    bool IsDisplayAvailable(const Screen* screen) const { return GetDisplay(screen) != nullptr; }

    // A new connection for the screen, replacing an earlier one.
    void RegisterScreen(Screen* screen);
    void UpdateDisplayListInOrvex();
    // Every connection with a surface, in the screens' order.
    void EnumerateDisplays(const std::function<void(DisplayConnection&)>& visit);
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();
    void ScreenDidConnect(Screen* screen);
    void ScreenDidDisconnect(Screen* screen);

private:
    DisplayManager();

    std::map<const Screen*, std::unique_ptr<DisplayConnection>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// The engine's view of the displays.
unsigned GetDisplayCount();
int IsDisplayAvailable(const Screen* screen);
// Prepares the screen's connection for rendering and writes its rendering size; nothing for a
// screen without a connection.
void ActivateDisplay(Screen* screen, unsigned& width, unsigned& height);
std::shared_ptr<EAGLContext> GetMainDisplayContextGLES();
void StartDisplaysFrameRendering();
// Pixels per point of the screen.
float ScreenScaleFactor(const Screen& screen);

// The context every display context shares with (the rendering API selection's), set by the
// OpenGL ES device's start.
void SetMainSharedContextGLES(const std::shared_ptr<EAGLContext>& context);
const std::shared_ptr<EAGLContext>& GetMainSharedContextGLES();
