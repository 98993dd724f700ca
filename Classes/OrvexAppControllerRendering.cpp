// The application controller's rendering: the rendering API chosen at launch, the window and main
// view, the display link that drives one engine frame per refresh, the graphics device's callbacks
// and the small interface through which the engine reaches the selected API and the main display.
#include "Classes/DisplayManager.h"
#include "Classes/GameCenterBridge.h"
#include "Classes/GlesHelper.h"
#include "Classes/MetalHelper.h"
#include "Classes/OrvexAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellSensors.h"
#include "Classes/StartupGuard.h"
#include "Classes/UI/OrvexView.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/EAGL/EGLDisplayConnection.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Posix/ProcessorCount.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/View.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceMetal/DisplaySurfacesMetal.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/RenderSurfaceGlue.h"
#include "Runtime/Player/PlayerLoop.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace OrvexAppControllerRenderingDetail
{
// Main thread only; kept until the process ends.
int s_SelectedAPI = 0;
std::shared_ptr<EAGLContext> s_SelectionContext;
bool s_RenderingInitialized = false;
// Read where frames are presented: the worker thread, behind the threaded device.
std::atomic<bool> s_SkipPresent{false};

bool CreateSelectionContext(int api)
{
    // A context nothing could render with would only fail later: the back end must be linked too.
    if (!HasGfxDeviceCreator(RendererFromRenderingAPI(api)))
        return false;
    s_SelectionContext = EAGLContext::Create(api, nullptr);
    return s_SelectionContext != nullptr;
}

// The Metal-shaped device over Vulkan, only when the run asks for it: OpenGL ES stays the default.
std::shared_ptr<MTLDevice> s_MetalDevice;

bool CreateMetalDevice()
{
    if (!HasGfxDeviceCreator(kGfxRendererMetal))
        return false;
    s_MetalDevice = ProbeShellMetalDevice();
    return s_MetalDevice != nullptr;
}

OrvexDisplaySurfaceBase* MainSurface()
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    return main != nullptr ? main->GetSurface() : nullptr;
}
} // namespace OrvexAppControllerRenderingDetail

int SelectRenderingAPIFromCandidates(const int* candidates, int count, const RenderingAPIProbes& probes)
{
    for (int i = 0; i < count; ++i)
    {
        switch (candidates[i])
        {
            case 2:
                if (probes.createGLESContext(2))
                    return 2;
                break;
            case 3:
                if (probes.systemAtLeast7 && probes.createGLESContext(3))
                    return 3;
                break;
            case 4:
                if (probes.systemAtLeast8 && probes.createMetalDevice())
                    return 4;
                break;
            default: break;
        }
    }
    return 0;
}

int FrameIntervalForRate(int rate)
{
    if (rate < 1)
        rate = 30;
    else if (rate > 60)
        rate = 60;
    return int(60.0 / double(rate));
}

void OrvexAppController::SelectRenderingAPI()
{
    using namespace OrvexAppControllerRenderingDetail;
    if (s_SelectedAPI != 0)
    {
        std::fprintf(stderr,
                     "Assertion failure in -[OrvexAppController selectRenderingAPI], "
                     "OrvexAppController+Rendering:104: [OrvexAppController selectRenderingApi] called twice\n");
        std::abort();
    }
    // The graphics driver makes its threads with its first context and does not survive failing
    // to: a launch without the room for them ends here.
    std::string shortage;
    if (!EGLDisplayConnection::HasAddressSpaceForDriver(shortage))
        EndFailedStartup(shortage.c_str());
    const int kMaxCandidates = 3;
    int candidates[kMaxCandidates];
    int count = SelectRenderingAPIs(kMaxCandidates, candidates);
    // A run that asks for Metal tries it first, whatever the build settings list.
    if (IsMetalRequested() && std::find(candidates, candidates + count, 4) == candidates + count)
    {
        count = std::min(count, kMaxCandidates - 1);
        std::copy_backward(candidates, candidates + count, candidates + count + 1);
        candidates[0] = 4;
        ++count;
    }
    const RenderingAPIProbes probes = {IsPlatformVersionAtLeast(kPlatformVersion7_0),
                                       IsPlatformVersionAtLeast(kPlatformVersion8_0), &CreateSelectionContext,
                                       &CreateMetalDevice};
    s_SelectedAPI = SelectRenderingAPIFromCandidates(candidates, count, probes);
    m_RenderingAPI = s_SelectedAPI;
    SetSelectedRenderingAPI(s_SelectedAPI);
    if (s_SelectedAPI == 4)
    {
        InstallMetalShellServices(s_MetalDevice);
        PrintConsole("Display: Metal on %s\n", s_MetalDevice->name().c_str());
    }
    else if (s_SelectedAPI == 2 || s_SelectedAPI == 3)
    {
        InstallGfxDevicePlatformGlue();
        PrintConsole("Display: %s\n", EGLDisplayConnection::Get()->Describe().c_str());
    }
    else
    {
        // Without an API the launch goes on headless, on the null device.
        const std::string& why = EGLDisplayConnection::Get() == nullptr ? EGLDisplayConnection::GetOpenError()
                                                                        : std::string("no context could be made");
        PrintConsole("Display: none (%s); rendering headless without a graphics device.\n", why.c_str());
    }
}

void OrvexAppController::CreateWindowAndViews()
{
    OrvexRenderingView::InitializeForAPI(m_RenderingAPI);
    Screen& screen = Screen::Main();
    m_Window = std::make_unique<Window>(Rect{0.0F, 0.0F, screen.GetWidth(), screen.GetHeight()}, &screen);
    m_OrvexView.reset(CreateOrvexView());
    DisplayManager::Initialize();
    m_MainDisplay = DisplayManager::Instance().GetMainDisplay();
    if (m_MainDisplay != nullptr)
        m_MainDisplay->CreateWithWindowAndView(m_Window.get(), m_OrvexView.get());
}

void OrvexAppController::CreateDisplayLink()
{
    const int interval = FrameIntervalForRate(GetDisplayLinkFrameRate());
    if (interval < 1)
    {
        std::fprintf(stderr,
                     "Assertion failed: (animationFrameInterval >= 1), function -[OrvexAppController(Rendering) "
                     "createDisplayLink]\n");
        std::abort();
    }
    m_DisplayLink = std::make_unique<DisplayLink>([this] { RepaintDisplayLink(); });
    m_DisplayLink->SetFrameInterval(interval);
    m_DisplayLink->AddToRunLoop(RunLoop::Main());
    m_RunLoopInput = interval == 1 && QueryProcessorCount() > 1;
}

void OrvexAppController::RepaintDisplayLink()
{
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPaused(true);
    if (!IsInactive())
        Repaint();
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPaused(false);
}

void OrvexAppController::Repaint()
{
    if (IsInactive())
        return;
    CheckOrientationRequest();
    if (m_OrvexView != nullptr)
        m_OrvexView->RecreateGLESSurfaceIfNeeded();
    // What the location source reports between frames reaches the service now.
    DeliverShellLocationEvents();
    ShowPendingKeyboard();
    if (!IsPlayerPaused())
        RunFrameFunction();
}

void OrvexAppController::RunFrameFunction()
{
    OrvexRepaint();
}

void OrvexRepaint()
{
    using namespace OrvexAppControllerRenderingDetail;
    OrvexDisplaySurfaceBase* surface = MainSurface();
    // Metal displays have no context to switch to.
    ScopedContextGLES scope(surface != nullptr && surface->api != apiMetal ? GetMainDisplayContextGLES() : nullptr);
    UpdateInputForFrame();
    BindMainDisplaySurface(surface != nullptr ? surface->orvexColorBuffer : nullptr,
                           surface != nullptr ? surface->orvexDepthBuffer : nullptr);
    const UInt64 leftOutBefore = GetSkippedFrameCount();
    RunFrame();
    // A frame left out presented nothing, and the present is where the window's input is read.
    const bool leftOut = GetSkippedFrameCount() != leftOutBefore;
    GameCenterBridge::DeliverGameCenterCallback();
    DisplayManager::Instance().EndFrameRendering();
    CommitMetalFrame();
    OrvexAppController* controller = OrvexAppController::Get();
    if (surface != nullptr && surface->api == apiMetal)
    {
        // A Metal display's frame is presented as it is committed, and the window's input is read
        // then, as an OpenGL ES display's is at its present. A headless run opened no connection.
        if (EGLDisplayConnection* egl = EGLDisplayConnection::GetIfOpened())
            egl->ProcessEvents();
    }
    else if (leftOut || (controller != nullptr && controller->ReadsInputAfterFrame()))
    {
        // Pending window-system input is read now rather than after the next frame.
        if (EGLDisplayConnection* egl = EGLDisplayConnection::Get())
            egl->ProcessEvents();
    }
}

void OrvexAppController::CallbackGfxInited()
{
    using namespace OrvexAppControllerRenderingDetail;
    if (IDisplaySurfaces* surfaces = GetDisplaySurfaces())
        surfaces->InitRendering();
    s_RenderingInitialized = true;
    if (RenderDelegate* delegate = RenderDelegateFor(RenderDelegate::kMainDisplayInited))
        delegate->MainDisplayInited(MainSurface());
    if (m_OrvexView != nullptr)
        m_OrvexView->RecreateGLESSurface();
    // Only the main display serves screenshots.
    if (OrvexDisplaySurfaceBase* surface = MainSurface())
        surface->allowScreenshot = 1;
}

void OrvexAppController::CallbackPresent(const GfxFrameStatistics*)
{
    using namespace OrvexAppControllerRenderingDetail;
    if (IsInactive() || s_SkipPresent)
        return;
    DisplayManager::Instance().Present();
}

void OrvexAppController::CallbackFramerateChange(int rate)
{
    const int interval = rate < 1 ? 1 : std::max(1, int(60.0 / double(rate)));
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetFrameInterval(interval);
}

RenderDelegate* OrvexAppController::RenderDelegateFor(unsigned call)
{
    OrvexAppController* controller = Get();
    RenderDelegate* delegate = controller != nullptr ? controller->m_RenderDelegate.get() : nullptr;
    return delegate != nullptr && (delegate->GetImplementedCalls() & call) != 0 ? delegate : nullptr;
}

int OrvexSelectedRenderingAPI()
{
    return OrvexAppControllerRenderingDetail::s_SelectedAPI;
}

bool IsRenderingInitialized()
{
    return OrvexAppControllerRenderingDetail::s_RenderingInitialized;
}

bool IsSkipPresent()
{
    return OrvexAppControllerRenderingDetail::s_SkipPresent;
}

void SetSkipPresent(bool skip)
{
    // Behind the threaded device its worker presents the frames recorded so far later: they are
    // presented (or not) under the choice they were recorded with before it changes.
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && device != GetRealGfxDevice())
    {
        device->AcquireThreadOwnership();
        device->ReleaseThreadOwnership();
    }
    OrvexAppControllerRenderingDetail::s_SkipPresent = skip;
}

void ResetRenderingState()
{
    using namespace OrvexAppControllerRenderingDetail;
    s_SelectedAPI = 0;
    s_SelectionContext.reset();
    s_RenderingInitialized = false;
    s_SkipPresent = false;
    SetSelectedRenderingAPI(0);
    RemoveGfxDevicePlatformGlue();
    RemoveMetalShellServices();
    s_MetalDevice.reset();
}

void OrvexGfxInitedCallback()
{
    if (OrvexAppController* controller = OrvexAppController::Get())
        controller->CallbackGfxInited();
}

void OrvexPresentCallback(const GfxFrameStatistics* statistics)
{
    if (OrvexAppController* controller = OrvexAppController::Get())
        controller->CallbackPresent(statistics);
}

void OrvexInitMainDisplayRendering()
{
    if (DisplayConnection* main = DisplayManager::Instance().GetMainDisplay())
        main->InitRendering();
}

const std::shared_ptr<EAGLContext>& OrvexGetSelectionContextGLES()
{
    return OrvexAppControllerRenderingDetail::s_SelectionContext;
}

RenderSurfaceBase* OrvexGetMainDisplayColorBuffer()
{
    OrvexDisplaySurfaceBase* surface = OrvexAppControllerRenderingDetail::MainSurface();
    return surface != nullptr ? surface->orvexColorBuffer : nullptr;
}

RenderSurfaceBase* OrvexGetMainDisplayDepthBuffer()
{
    OrvexDisplaySurfaceBase* surface = OrvexAppControllerRenderingDetail::MainSurface();
    return surface != nullptr ? surface->orvexDepthBuffer : nullptr;
}

void* OrvexGetMetalBundle()
{
    return nullptr;
}

void* OrvexGetMetalDevice()
{
    return OrvexAppControllerRenderingDetail::s_MetalDevice.get();
}

void* OrvexGetMetalCommandQueue()
{
    OrvexDisplaySurfaceMTL* surface =
        dynamic_cast<OrvexDisplaySurfaceMTL*>(OrvexAppControllerRenderingDetail::MainSurface());
    return surface != nullptr ? surface->commandQueue.get() : nullptr;
}
