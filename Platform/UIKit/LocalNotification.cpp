#include "Platform/UIKit/LocalNotification.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <libnotify/notify.h>

#include <cstdlib>
#include <filesystem>

namespace LocalNotificationDetail
{
bool s_SaidUnavailable = false;
bool s_Initialised = false;
int s_Shown = 0;

void SayUnavailableOnce(const char* why)
{
    if (s_SaidUnavailable)
        return;
    s_SaidUnavailable = true;
    PrintConsole("Notifications: %s; they reach the application only.\n", why);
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
    if (!s_Initialised)
    {
        if (!notify_init("orvex-player"))
        {
            SayUnavailableOnce("the desktop's notification service cannot be reached");
            return false;
        }
        s_Initialised = true;
    }
    NotifyNotification* notification = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    const bool shown = notify_notification_show(notification, &error);
    if (!shown)
    {
        SayUnavailableOnce("the desktop's notification service refused a notification");
        if (error != nullptr)
            g_error_free(error);
    }
    g_object_unref(G_OBJECT(notification));
    if (shown)
        ++s_Shown;
    return shown;
}

int GetDesktopNotificationsShown()
{
    return LocalNotificationDetail::s_Shown;
}
