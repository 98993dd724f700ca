#pragma once
// The application object and its delegate: the process's life cycle as the shell sees it.
//
// ApplicationMain creates the application, makes the delegate of the class registered under the
// given name, tells it that launching finished, makes the application active and runs the main
// run loop. SIGINT and SIGTERM (and RequestTermination, from any thread) ask for the end: on the
// next turn of the main loop the application resigns active, enters the background, tells its
// delegate that it will terminate, and the process exits with status 0. A second such signal
// while that runs ends the process at once, and so does the first one when the main loop has not
// come back to take it up within 5 seconds (a step stuck on damaged data): a line on the standard
// error says so and the signal then ends the process as its default action would.
//
//   RegisterApplicationDelegateClass("MyController", [] { return new MyController(); });
//   return ApplicationMain(argc, argv, nullptr, "MyController");

#include "Platform/UIKit/LocalNotification.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class Application;

// The notifications the application posts on the default notification centre after telling its
// delegate of each life-cycle step (the application is the notification's object).
inline constexpr const char kApplicationDidFinishLaunchingNotification[] = "ApplicationDidFinishLaunching";
inline constexpr const char kApplicationDidBecomeActiveNotification[] = "ApplicationDidBecomeActive";
inline constexpr const char kApplicationWillResignActiveNotification[] = "ApplicationWillResignActive";
inline constexpr const char kApplicationDidEnterBackgroundNotification[] = "ApplicationDidEnterBackground";
inline constexpr const char kApplicationWillEnterForegroundNotification[] = "ApplicationWillEnterForeground";
inline constexpr const char kApplicationWillTerminateNotification[] = "ApplicationWillTerminate";

// What the application tells its delegate. Every message has a default that does nothing.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool WillFinishLaunching(Application&) { return true; }
    virtual bool DidFinishLaunching(Application&) { return true; }
    virtual void DidBecomeActive(Application&) {}
    virtual void WillResignActive(Application&) {}
    virtual void DidEnterBackground(Application&) {}
    virtual void WillEnterForeground(Application&) {}
    virtual void DidReceiveMemoryWarning(Application&) {}
    virtual void WillTerminate(Application&) {}
    // Notifications the system delivers: a local notification, a remote payload (a dictionary),
    // the device token of a registration or the reason it failed. The fetch variant of a remote
    // payload comes with a handler to call with the fetch result (0 new data, 1 no data, 2 failed).
    typedef std::map<std::string, std::string> Payload;
    virtual void DidReceiveLocalNotification(Application&, const LocalNotification& /*notification*/) {}
    virtual void DidReceiveRemoteNotification(Application&, const PropertyList& /*payload*/) {}
    virtual void DidReceiveRemoteNotificationForFetch(Application&, const PropertyList& /*payload*/,
                                                      const std::function<void(int)>& /*completion*/)
    {
    }
    virtual void DidRegisterForRemoteNotifications(Application&, const std::string& /*deviceToken*/) {}
    virtual void DidFailToRegisterForRemoteNotifications(Application&, const std::string& /*error*/) {}
    // A request to open a URL; the source application and the annotation may be absent (null).
    virtual bool OpenURL(Application&, const std::string& /*url*/, const std::string* /*sourceApplication*/,
                         const std::string* /*annotation*/)
    {
        return false;
    }
};

typedef std::function<ApplicationDelegate*()> ApplicationDelegateFactory;

// Makes the delegate class known under a name (a later registration of the name replaces it).
void RegisterApplicationDelegateClass(const std::string& name, ApplicationDelegateFactory factory);
// A new delegate of the named class, or null when no class has that name.
ApplicationDelegate* CreateApplicationDelegate(const std::string& name);

class Application
{
public:
    enum State
    {
        kStateActive,
        kStateInactive,
        kStateBackground,
    };

    // The application of the process (the most recently created one), or null.
    static Application* Shared();

    // The application does not own the delegate.
    explicit Application(ApplicationDelegate* delegate);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    ApplicationDelegate* GetDelegate() const { return m_Delegate; }
    State GetState() const { return m_State; }
    bool IsTerminating() const { return m_Terminating; }

    // The life-cycle steps, on the main thread. ApplicationMain and the termination request run
    // them; tests drive them directly. Each step that does not apply in the current state (becoming
    // active while active, say) does nothing.
    // WillFinishLaunching then DidFinishLaunching; their answers are not acted on.
    void Launch();
    void BecomeActive();
    void ResignActive();
    void EnterBackground();
    void EnterForeground();
    void ReceiveMemoryWarning();
    // Resigns active and enters the background when needed, then WillTerminate; once only. Does
    // not end the process (ApplicationMain does, after this).
    void Terminate();

    // Whether the device may sleep while the application runs (the idle timer).
    bool IsIdleTimerDisabled() const { return m_IdleTimerDisabled; }
    void SetIdleTimerDisabled(bool disabled) { m_IdleTimerDisabled = disabled; }

    // The interface orientation the status bar shows, process-wide (1 to 4; 1 until set). The
    // window sets it when it turns its interface; the application controller sets it too.
    static int GetStatusBarOrientation();
    static void SetStatusBarOrientation(int orientation);

    // Opens a URL with the desktop's handler. Only absolute http, https and mailto URLs are
    // handed on, as one argument and without a shell; anything else answers false.
    bool OpenURL(const std::string& url);
    // Replaces what opens URLs (tests); null restores the desktop's handler.
    typedef bool (*URLOpener)(const std::string& url);
    static void SetURLOpener(URLOpener opener);

    // Local notifications: a scheduled copy is delivered once when its fire date has come (a
    // notification without a fire date at once): shown through the desktop's notification
    // service (ShowDesktopNotification) and handed to the delegate. The main run loop delivers at
    // each turn by the system clock; tests call DeliverDueLocalNotifications with their own time.
    void ScheduleLocalNotification(const LocalNotification& notification);
    void CancelAllLocalNotifications() { m_Scheduled.clear(); }
    const std::vector<LocalNotification>& GetScheduledLocalNotifications() const { return m_Scheduled; }
    // Delivers every scheduled notification due at the time (seconds since 2001-01-01 00:00:00
    // UTC), in schedule order; answers how many.
    int DeliverDueLocalNotifications(double nowSince2001);
    // The system clock in those seconds.
    static double CurrentTimeSince2001();
    // A remote payload the system received: handed to the delegate.
    void DeliverRemoteNotification(const PropertyList& payload);

    // Asks the application to end, from any thread or a signal handler: the main run loop runs
    // Terminate at its next turn and ApplicationMain ends the process.
    static void RequestTermination();
    static bool IsTerminationRequested();

private:
    ApplicationDelegate* m_Delegate;
    State m_State = kStateInactive;
    bool m_Launched = false;
    bool m_Terminating = false;
    bool m_IdleTimerDisabled = false;
    std::vector<LocalNotification> m_Scheduled;
};

// Creates the application with a delegate of the named class, launches it, makes it active and
// runs the main run loop until termination (a remote payload in the JSON file that
// ORVEX_REMOTE_NOTIFICATION names is delivered once it is active, as a notification that launched
// the application would be; a damaged one is refused with a line on the standard error); then the process exits with
// status 0. The principal class name is accepted for form only (there is one application class). Returns 1, after a
// line on the standard error, only when the delegate class is unknown.
int ApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);
