#include "Platform/UIKit/Application.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/RemoteNotificationPayload.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ApplicationDetail
{
std::mutex s_ClassesMutex;
std::map<std::string, ApplicationDelegateFactory>& Classes()
{
    static auto* s_Classes = new std::map<std::string, ApplicationDelegateFactory>();
    return *s_Classes;
}

Application* s_Shared = nullptr;
// Main thread only.
int s_StatusBarOrientation = 1;
// Written by signal handlers and any thread: a lock-free atomic is safe for both.
std::atomic<int> s_TerminationRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);
Application::URLOpener s_URLOpener = nullptr;

bool IsOpenableURL(const std::string& url)
{
    static const char* const kSchemes[] = {"http://", "https://", "mailto:"};
    for (const char* scheme : kSchemes)
    {
        const std::string prefix(scheme);
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0)
        {
            for (char c : url)
            {
                // Control characters and blanks have no place in a URL handed to another program.
                if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
                    return false;
            }
            return true;
        }
    }
    return false;
}

bool OpenWithDesktopHandler(const std::string& url)
{
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    // The handler may outlive the request; reap it without holding anyone up.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

// How long the main loop has to take up a termination signal before the process ends without a
// clean quit: a turn that never ends (a load stuck on damaged data) must not keep it alive.
constexpr unsigned kUnansweredSignalSeconds = 5;
// The signal that asked for the end, and whether the main loop took the request up. Written by
// signal handlers and the main thread.
volatile std::sig_atomic_t s_TerminationSignal = 0;
std::atomic<int> s_TerminationTakenUp{0};

void OnTerminationSignal(int signal)
{
    s_TerminationRequested.store(1);
    // A second signal while the clean quit runs ends the process the usual way.
    std::signal(signal, SIG_DFL);
    if (s_TerminationSignal == 0)
    {
        s_TerminationSignal = signal;
        alarm(kUnansweredSignalSeconds);
    }
    RunLoop::Main().Wake();
}

// The main loop did not take the signal up in time: the process ends as the signal's default
// would have ended it. Only async-signal-safe calls here.
void OnUnansweredTerminationSignal(int)
{
    if (s_TerminationTakenUp.load() != 0 || s_TerminationSignal == 0)
        return;
    static const char kMessage[] = "The application did not come back to its main loop within 5 seconds of the "
                                   "request to quit (a step that never ends): ending it now.\n";
    const ssize_t written = write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
    (void)written;
    std::signal(s_TerminationSignal, SIG_DFL);
    std::raise(s_TerminationSignal);
}
} // namespace ApplicationDetail

void RegisterApplicationDelegateClass(const std::string& name, ApplicationDelegateFactory factory)
{
    std::lock_guard<std::mutex> lock(ApplicationDetail::s_ClassesMutex);
    ApplicationDetail::Classes()[name] = std::move(factory);
}

ApplicationDelegate* CreateApplicationDelegate(const std::string& name)
{
    ApplicationDelegateFactory factory;
    {
        std::lock_guard<std::mutex> lock(ApplicationDetail::s_ClassesMutex);
        auto found = ApplicationDetail::Classes().find(name);
        if (found == ApplicationDetail::Classes().end())
            return nullptr;
        factory = found->second;
    }
    return factory();
}

Application* Application::Shared()
{
    return ApplicationDetail::s_Shared;
}

Application::Application(ApplicationDelegate* delegate) : m_Delegate(delegate)
{
    ApplicationDetail::s_Shared = this;
}

Application::~Application()
{
    if (ApplicationDetail::s_Shared == this)
        ApplicationDetail::s_Shared = nullptr;
}

void Application::Launch()
{
    if (m_Launched)
        return;
    m_Launched = true;
    if (m_Delegate == nullptr)
        return;
    m_Delegate->WillFinishLaunching(*this);
    m_Delegate->DidFinishLaunching(*this);
    NotificationCenter::Default().Post(kApplicationDidFinishLaunchingNotification, this);
}

void Application::BecomeActive()
{
    if (m_State == kStateActive || m_Terminating)
        return;
    if (m_State == kStateBackground)
        EnterForeground();
    m_State = kStateActive;
    if (m_Delegate != nullptr)
        m_Delegate->DidBecomeActive(*this);
    NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification, this);
}

void Application::ResignActive()
{
    if (m_State != kStateActive)
        return;
    m_State = kStateInactive;
    if (m_Delegate != nullptr)
        m_Delegate->WillResignActive(*this);
    NotificationCenter::Default().Post(kApplicationWillResignActiveNotification, this);
}

void Application::EnterBackground()
{
    if (m_State == kStateBackground)
        return;
    ResignActive();
    m_State = kStateBackground;
    if (m_Delegate != nullptr)
        m_Delegate->DidEnterBackground(*this);
    NotificationCenter::Default().Post(kApplicationDidEnterBackgroundNotification, this);
}

void Application::EnterForeground()
{
    if (m_State != kStateBackground)
        return;
    m_State = kStateInactive;
    if (m_Delegate != nullptr)
        m_Delegate->WillEnterForeground(*this);
    NotificationCenter::Default().Post(kApplicationWillEnterForegroundNotification, this);
}

void Application::ReceiveMemoryWarning()
{
    if (m_Delegate != nullptr)
        m_Delegate->DidReceiveMemoryWarning(*this);
}

void Application::Terminate()
{
    if (m_Terminating)
        return;
    EnterBackground();
    m_Terminating = true;
    if (m_Delegate != nullptr)
        m_Delegate->WillTerminate(*this);
    NotificationCenter::Default().Post(kApplicationWillTerminateNotification, this);
}

bool Application::OpenURL(const std::string& url)
{
    if (!ApplicationDetail::IsOpenableURL(url))
        return false;
    if (ApplicationDetail::s_URLOpener != nullptr)
        return ApplicationDetail::s_URLOpener(url);
    return ApplicationDetail::OpenWithDesktopHandler(url);
}

void Application::SetURLOpener(URLOpener opener)
{
    ApplicationDetail::s_URLOpener = opener;
}

void Application::RequestTermination()
{
    ApplicationDetail::s_TerminationRequested.store(1);
    RunLoop::Main().Wake();
}

bool Application::IsTerminationRequested()
{
    return ApplicationDetail::s_TerminationRequested.load() != 0;
}

int ApplicationMain(int, char**, const char*, const char* delegateClassName)
{
    ApplicationDelegate* delegate = CreateApplicationDelegate(delegateClassName != nullptr ? delegateClassName : "");
    if (delegate == nullptr)
    {
        std::fprintf(stderr, "No application delegate class named \"%s\".\n",
                     delegateClassName != nullptr ? delegateClassName : "");
        return 1;
    }
    // Both live until the process exits: callbacks may still reach them from exit handlers.
    Application* application = new Application(delegate);

    // The loop exists before any signal handler may wake it.
    RunLoop& loop = RunLoop::Main();
    struct sigaction action = {};
    action.sa_handler = &ApplicationDetail::OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction unanswered = {};
    unanswered.sa_handler = &ApplicationDetail::OnUnansweredTerminationSignal;
    sigemptyset(&unanswered.sa_mask);
    sigaction(SIGALRM, &unanswered, nullptr);

    loop.AddTurnObserver([application, &loop] {
        if (Application::IsTerminationRequested() && !application->IsTerminating())
        {
            // The clean quit has begun: it may take its time.
            ApplicationDetail::s_TerminationTakenUp.store(1);
            alarm(0);
            application->Terminate();
            loop.Stop();
            return;
        }
        if (!application->GetScheduledLocalNotifications().empty())
            application->DeliverDueLocalNotifications(Application::CurrentTimeSince2001());
        CheckDesktopNotifications();
    });

    application->Launch();
    application->BecomeActive();
    if (const char* payloadFile = std::getenv("ORVEX_REMOTE_NOTIFICATION"); payloadFile != nullptr && *payloadFile)
    {
        PropertyList payload;
        std::string error;
        if (ReadRemoteNotificationFile(payloadFile, payload, error))
            application->DeliverRemoteNotification(payload);
        else
            std::fprintf(stderr, "Remote notification: %s\n", error.c_str());
    }
    // A request that came during launch is seen at the first turn.
    if (Application::IsTerminationRequested())
        loop.Wake();
    loop.Run();
    std::fflush(nullptr);
    std::exit(0);
}

void Application::ScheduleLocalNotification(const LocalNotification& notification)
{
    m_Scheduled.push_back(notification);
}

int Application::DeliverDueLocalNotifications(double nowSince2001)
{
    // Taken out first: a delegate may schedule more while it is told.
    std::vector<LocalNotification> due;
    for (auto it = m_Scheduled.begin(); it != m_Scheduled.end();)
    {
        if (!it->fireDate || *it->fireDate <= nowSince2001)
        {
            due.push_back(std::move(*it));
            it = m_Scheduled.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (const LocalNotification& notification : due)
    {
        if (notification.alertBody)
            ShowDesktopNotification(notification.alertAction.value_or(""), *notification.alertBody);
        if (m_Delegate != nullptr)
            m_Delegate->DidReceiveLocalNotification(*this, notification);
    }
    return int(due.size());
}

double Application::CurrentTimeSince2001()
{
    // 2001-01-01 00:00:00 UTC in seconds since 1970.
    const double kReferenceSince1970 = 978307200.0;
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) - kReferenceSince1970 + double(now.tv_nsec) / 1e9;
}

void Application::DeliverRemoteNotification(const PropertyList& payload)
{
    if (m_Delegate != nullptr)
        m_Delegate->DidReceiveRemoteNotification(*this, payload);
}

int Application::GetStatusBarOrientation()
{
    return ApplicationDetail::s_StatusBarOrientation;
}

void Application::SetStatusBarOrientation(int orientation)
{
    ApplicationDetail::s_StatusBarOrientation = orientation;
}
