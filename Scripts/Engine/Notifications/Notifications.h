#pragma once
// The script side of the platform's notifications. A LocalNotification owns a platform holder
// from its constructor to its finaliser; every property goes through an internal call to it. A
// RemoteNotification carries a record the platform layer parsed from a received payload (one made
// by its own constructor carries none, and its getters then raise the null-reference error).
//   auto* notification = LocalNotification::New();
//   notification->set_fireDate(Kestro::DateTime{ticks, Kestro::DateTimeKind::Utc});
//   notification->set_alertBody(Kestro::String::New("Tiles are ready"));

#include "Platform/Kestro/Collections.h"
#include "Platform/Kestro/String.h"

namespace OrvexEngine::iOS
{
// The platform's calendar-unit bits, passed through unchanged (0: no repetition).
enum class CalendarUnit : std::int32_t
{
    None = 0,
    Era = 2,
    Year = 4,
    Month = 8,
    Day = 16,
    Hour = 32,
    Minute = 64,
    Second = 128,
    Week = 256,
    Weekday = 512,
    WeekdayOrdinal = 1024,
};

// Index into the platform layer's calendar table (0 Gregorian ... 10 ISO 8601).
enum class CalendarIdentifier : std::int32_t
{
    GregorianCalendar = 0,
    BuddhistCalendar = 1,
    ChineseCalendar = 2,
    HebrewCalendar = 3,
    IslamicCalendar = 4,
    IslamicCivilCalendar = 5,
    JapaneseCalendar = 6,
    RepublicOfChinaCalendar = 7,
    PersianCalendar = 8,
    IndianCalendar = 9,
    ISO8601Calendar = 10,
};

struct LocalNotification : Kestro::Object
{
    Kestro::IntPtr m_NotificationWrapper;

    // 2001-01-01 00:00:00 UTC in ticks: the platform's reference date.
    static constexpr std::int64_t kReferenceDateTicks = 631139040000000000;
    static std::int64_t s_ReferenceDateTicks;

    static LocalNotification* New();
    void Ctor();
    void Finalize();

    Kestro::DateTime get_fireDate();
    void set_fireDate(Kestro::DateTime value);
    Kestro::String* get_timeZone();
    void set_timeZone(Kestro::String* value);
    CalendarUnit get_repeatInterval();
    void set_repeatInterval(CalendarUnit value);
    CalendarIdentifier get_repeatCalendar();
    void set_repeatCalendar(CalendarIdentifier value);
    Kestro::String* get_alertBody();
    void set_alertBody(Kestro::String* value);
    Kestro::String* get_alertAction();
    void set_alertAction(Kestro::String* value);
    bool get_hasAction();
    void set_hasAction(bool value);
    Kestro::String* get_alertLaunchImage();
    void set_alertLaunchImage(Kestro::String* value);
    std::int32_t get_applicationIconBadgeNumber();
    void set_applicationIconBadgeNumber(std::int32_t value);
    Kestro::String* get_soundName();
    void set_soundName(Kestro::String* value);
    static Kestro::String* get_defaultSoundName();
    // A Hashtable of the user data (string keys).
    Kestro::Object* get_userInfo();
    // Any dictionary; a key that is not a string raises OrvexException "Invalid key/value type.".
    void set_userInfo(Kestro::Object* value);
};

struct RemoteNotification : Kestro::Object
{
    Kestro::IntPtr m_NotificationWrapper;

    void Ctor() {}
    void Finalize();

    Kestro::String* get_alertBody();
    bool get_hasAction();
    std::int32_t get_applicationIconBadgeNumber();
    Kestro::String* get_soundName();
    Kestro::Object* get_userInfo();
};
} // namespace OrvexEngine::iOS
