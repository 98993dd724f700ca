#pragma once
// What the player's platform library asks of the application shell (Classes/): the few calls
// back into it that the entry points make. The shell installs its implementation when it
// launches; until then (and in tests of the library alone) every request does what the defaults
// below say: nothing, or no display and no keyboard.

#include <string>

struct GfxFrameStatistics;

class ShellServices
{
public:
    virtual ~ShellServices() = default;

    // The graphics device exists: the shell sets rendering up for the selected API.
    virtual void GraphicsDeviceCreated() {}

    // The motion sensors: started with graphics, stepped once per unpaused frame, stopped at
    // termination.
    virtual void StartMotionSensors() {}
    virtual void UpdateMotionSensors() {}
    virtual void StopMotionSensors() {}
    // The location service: 0 stopped, 1 initialising, 2 running, 3 failed. Started and stopped for
    // the scripts (accuracy and distance filter in metres); the compass with it when asked.
    virtual bool IsLocationServiceEnabledByUser() { return false; }
    virtual void StartLocationService(float desiredAccuracy, float distanceFilter) {}
    virtual void StopLocationService() {}
    virtual void SetCompassEnabled(bool enabled) {}
    virtual int GetLocationServiceStatus() { return 0; }
    // The game controllers' buttons and axes, read once per unpaused frame after the touches.
    virtual void UpdateGameControllers() {}

    // The end of the application after the engine shut down: the shell's quit handler when it has
    // one, else the end of the process with status 0.
    virtual void QuitApplication() {}

    // The display manager: how many screens have a usable display, the native handle of the n-th
    // of them, and the size of its main render surface (false when there is no such display).
    virtual int GetDisplayCount() { return 0; }
    virtual const void* GetDisplayHandle(int display) { return nullptr; }
    virtual bool GetDisplaySurfaceSize(int display, int& width, int& height) { return false; }

    // The OpenGL ES device's start on the shell's contexts: the main display sets rendering up and
    // its context becomes current; false when the shell has no context.
    virtual bool InitMainDisplayRenderingGLES() { return false; }
    // The main display's context current on the calling thread, or no context at all.
    virtual void MakeMainDisplayContextCurrent() {}
    virtual void ReleaseCurrentContext() {}
    // The device presents a frame: the shell shows every display (unless it must not).
    virtual void PresentFrame(const GfxFrameStatistics& statistics) {}
    // The frame binds the main display: every display begins its frame.
    virtual void StartDisplaysFrameRendering() {}
};

// The shell's on-screen keyboard. Without one every flag is false and the text is empty.
class ShellKeyboard
{
public:
    virtual ~ShellKeyboard() = default;

    struct Parameters
    {
        std::string text;
        std::string placeholder;
        int keyboardType = 0;
        bool autocorrection = false;
        bool multiline = false;
        bool secure = false;
        bool alert = false;
    };

    virtual void SetParameters(const Parameters& parameters) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsActive() const = 0;
    virtual bool IsDone() const = 0;
    virtual bool WasCanceled() const = 0;
    // Stores the flag; an active keyboard updates its input field at once.
    virtual void SetInputHidden(bool hidden) = 0;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

// The installed services (the defaults above while none is installed).
ShellServices& GetShellServices();
// Installs the shell's services; null goes back to the defaults. The caller keeps ownership.
void SetShellServices(ShellServices* services);

// The installed keyboard, or null.
ShellKeyboard* GetShellKeyboard();
void SetShellKeyboard(ShellKeyboard* keyboard);
