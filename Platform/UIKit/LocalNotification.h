#pragma once
// The platform's local notification: what is shown when, with its texts, badge, sound and user
// info. Every optional property is absent until set (the getters of the platform answer nil).
// Fire dates are seconds since 2001-01-01 00:00:00 UTC; calendars are named by their identifier
// ("gregorian", ...: LocalNotificationCalendarIdentifiers). The application schedules copies and
// delivers each once at its fire date (Application::ScheduleLocalNotification).

#include "Platform/Foundation/PropertyList.h"

#include <optional>
#include <string>

struct LocalNotification
{
    std::optional<double> fireDate;
    std::optional<std::string> timeZone;
    // The calendar-field mask of the repetition (0: none).
    int repeatInterval = 0;
    std::optional<std::string> repeatCalendar;
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    std::optional<std::string> alertLaunchImage;
    std::optional<std::string> soundName;
    bool hasAction = true;
    int applicationIconBadgeNumber = 0;
    // A dictionary, or null for none.
    PropertyList userInfo;
};

// The name of the default notification sound.
inline constexpr const char kLocalNotificationDefaultSoundName[] = "UILocalNotificationDefaultSoundName";

// The calendar identifiers the platform knows, in the engine's table order (0 to 10), and the
// calendar of the device's locale.
inline constexpr const char* kLocalNotificationCalendarIdentifiers[] = {
    "gregorian", "buddhist", "chinese", "hebrew", "islamic", "islamic-civil",
    "japanese",  "roc",      "persian", "indian", "iso8601",
};
const char* GetCurrentCalendarIdentifier();
// The platform's version text ("4.0" and later knows the last four calendars).
const char* GetSystemVersionText();

// Whether a named time zone exists on this system ("Europe/Paris", "UTC").
bool IsKnownTimeZone(const std::string& name);

// Shows a delivered notification through the desktop's notification service (D-Bus), when the
// process has a session bus: it is handed to a thread that asks the service, and this answers at
// once whether it was handed on. Without a bus it says so once in the log and answers false. A
// service that refuses, fails or does not answer within 3 seconds is given up for the session,
// said once in the log; from then on this answers false. Main thread.
bool ShowDesktopNotification(const std::string& title, const std::string& body);
// Gives up a service that has not answered in time (the main loop's turn calls it).
void CheckDesktopNotifications();
// How many notifications the desktop service accepted (tests).
int GetDesktopNotificationsShown();
// Tests: waits, at most the seconds given, until no notification waits for the service; whether
// none does. And: makes the service wanted again after a test gave it up.
bool WaitForDesktopNotificationsIdle(double seconds);
void ResetDesktopNotificationServiceForTests();
