#include "Platform/UIKit/LocalNotification.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <libnotify/notify.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace LocalNotificationDetail
{
bool s_SaidUnavailable = false;

void SayUnavailableOnce(const char* why)
{
    if (s_SaidUnavailable)
        return;
    s_SaidUnavailable = true;
    PrintConsole("Notifications: %s; they reach the application only.\n", why);
}

// The desktop's notification service is asked on a thread of its own: a service that is slow or
// never answers (D-Bus waits 25 seconds for an answer) holds that thread, never the main loop. A
// service that refuses, fails or has not answered within kAnswerDeadline is given up for the
// session, said once; the notifications after that reach the application only.
constexpr std::chrono::seconds kAnswerDeadline(3);
constexpr std::size_t kMaxWaiting = 32;

struct Delivery
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<std::string, std::string>> waiting;
    bool started = false;
    bool givenUp = false;
    bool startAfresh = false; // the next show first forgets what libnotify knew of the service
    bool busy = false;
    std::chrono::steady_clock::time_point busySince;
    std::atomic<int> shown{0};
};

// Lives to the end of the process: the worker may still wait for the service then.
Delivery& TheDelivery()
{
    static Delivery* s_Delivery = new Delivery();
    return *s_Delivery;
}

// Under the delivery's lock.
void GiveUp(Delivery& delivery, const char* why)
{
    if (delivery.givenUp)
        return;
    delivery.givenUp = true;
    delivery.waiting.clear();
    PrintConsole("Notifications: %s; the desktop's notification service is given up for this session and "
                 "notifications reach the application only.\n",
                 why);
}

// Under the delivery's lock: a show that has waited past the deadline gives the service up.
void CheckDeadline(Delivery& delivery)
{
    if (delivery.busy && std::chrono::steady_clock::now() - delivery.busySince > kAnswerDeadline)
        GiveUp(delivery, "the desktop's notification service did not answer within 3 seconds");
}

// The worker's own: every call into libnotify is made here.
void Deliver(Delivery& delivery)
{
    bool initialised = false;
    std::unique_lock<std::mutex> lock(delivery.mutex);
    for (;;)
    {
        delivery.changed.wait(lock, [&] { return !delivery.waiting.empty(); });
        const std::pair<std::string, std::string> next = std::move(delivery.waiting.front());
        delivery.waiting.pop_front();
        delivery.busy = true;
        delivery.busySince = std::chrono::steady_clock::now();
        const bool afresh = std::exchange(delivery.startAfresh, false);
        lock.unlock();
        if (afresh && initialised)
        {
            notify_uninit();
            initialised = false;
        }
        const char* failure = nullptr;
        if (!initialised && !(initialised = notify_init("orvex-player")))
            failure = "the desktop's notification service cannot be reached";
        else
        {
            NotifyNotification* notification =
                notify_notification_new(next.first.c_str(), next.second.c_str(), nullptr);
            GError* error = nullptr;
            if (!notify_notification_show(notification, &error))
                failure = "the desktop's notification service refused or failed a notification";
            if (error != nullptr)
                g_error_free(error);
            g_object_unref(G_OBJECT(notification));
        }
        lock.lock();
        delivery.busy = false;
        if (failure == nullptr)
            delivery.shown.fetch_add(1);
        else
            GiveUp(delivery, failure);
        delivery.changed.notify_all();
    }
}
} // namespace LocalNotificationDetail

const char* GetCurrentCalendarIdentifier()
{
    return kLocalNotificationCalendarIdentifiers[0];
}

const char* GetSystemVersionText()
{
    return "9.0";
}

bool IsKnownTimeZone(const std::string& name)
{
    if (name == "UTC" || name == "GMT")
        return true;
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/')
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file("/usr/share/zoneinfo/" + name, error);
}

bool ShowDesktopNotification(const std::string& title, const std::string& body)
{
    using namespace LocalNotificationDetail;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0')
    {
        SayUnavailableOnce("no session bus");
        return false;
    }
    Delivery& delivery = TheDelivery();
    {
        std::lock_guard<std::mutex> lock(delivery.mutex);
        CheckDeadline(delivery);
        if (delivery.givenUp || delivery.waiting.size() >= kMaxWaiting)
            return false;
        delivery.waiting.emplace_back(title, body);
        if (!delivery.started)
        {
            delivery.started = true;
            std::thread([&delivery] { Deliver(delivery); }).detach();
        }
    }
    delivery.changed.notify_all();
    return true;
}

void CheckDesktopNotifications()
{
    LocalNotificationDetail::Delivery& delivery = LocalNotificationDetail::TheDelivery();
    std::lock_guard<std::mutex> lock(delivery.mutex);
    LocalNotificationDetail::CheckDeadline(delivery);
}

int GetDesktopNotificationsShown()
{
    return LocalNotificationDetail::TheDelivery().shown.load();
}

bool WaitForDesktopNotificationsIdle(double seconds)
{
    LocalNotificationDetail::Delivery& delivery = LocalNotificationDetail::TheDelivery();
    std::unique_lock<std::mutex> lock(delivery.mutex);
    return delivery.changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                     [&] { return !delivery.busy && delivery.waiting.empty(); });
}

void ResetDesktopNotificationServiceForTests()
{
    LocalNotificationDetail::Delivery& delivery = LocalNotificationDetail::TheDelivery();
    std::lock_guard<std::mutex> lock(delivery.mutex);
    delivery.givenUp = false;
    delivery.startAfresh = true;
    LocalNotificationDetail::s_SaidUnavailable = false;
}
