/*
 * Forwards the script-side notification objects to the platform layer through internal calls, and
 * registers both classes and two enums with the script runtime. A local notification gets its
 * platform holder in Ctor, which New runs, and gives it up in Finalize; the property wrappers in
 * between keep no copy of a value here. The fire date is the one property converted on this side,
 * between script ticks and seconds from a fixed reference date. Macros build most call names from
 * the property names, so renaming a property also changes the name it is looked up by.
 */
#include "Scripts/Engine/Notifications/Notifications.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"

#include <cmath>

namespace OrvexEngine::iOS
{
// Both fire date conversions read this one value, so a date written and one read back are measured
// from the same origin.
std::int64_t LocalNotification::s_ReferenceDateTicks = LocalNotification::kReferenceDateTicks;

#define ORVEX_LOCAL_NOTIFICATION "OrvexEngine.iOS.LocalNotification::"
#define ORVEX_REMOTE_NOTIFICATION "OrvexEngine.iOS.RemoteNotification::"

LocalNotification* LocalNotification::New()
{
    // Allocation and construction are separate steps; skipping Ctor would leave an object without
    // a platform holder.
    auto* notification = static_cast<LocalNotification*>(Kestro::Object::New(Kestro::ClassOf<LocalNotification*>()));
    notification->Ctor();
    return notification;
}

void LocalNotification::Ctor()
{
    // The static is built on the first call and reused by later ones, a pattern shared by the
    // other wrappers here.
    static Kestro::InternalCall<void(LocalNotification*)> s_Call(ORVEX_LOCAL_NOTIFICATION "InitWrapper()");
    s_Call(this);
}

void LocalNotification::Finalize()
{
    static Kestro::InternalCall<void(LocalNotification*)> s_Call(ORVEX_LOCAL_NOTIFICATION "Destroy()");
    s_Call(this);
}

// Scales the platform's seconds to ticks and adds the reference date: 1.5 seconds is 15,000,000
// ticks past 2001-01-01. Negative seconds give dates before it.
Kestro::DateTime LocalNotification::get_fireDate()
{
    static Kestro::InternalCall<double(LocalNotification*)> s_Call(ORVEX_LOCAL_NOTIFICATION "GetFireDate()");
    const double seconds = s_Call(this);
    // Truncated toward zero; a value beyond the date range reads as the range's end.
    const double ticks = std::trunc(seconds * double(Kestro::DateTime::kTicksPerSecond));
    // Starting from the reference date also settles NaN: it fails the finite test and both sign
    // tests, so the reference date itself is returned.
    std::int64_t result = s_ReferenceDateTicks;
    // The range is tested as double before the cast, since converting a double that does not fit
    // an int64 is undefined behaviour. Infinities fail isfinite and go by their sign to the
    // largest tick count or to 0.
    if (std::isfinite(ticks) && ticks > -double(s_ReferenceDateTicks) &&
        ticks < double(Kestro::DateTime::kMaxTicks - s_ReferenceDateTicks))
        result += std::int64_t(ticks);
    else if (ticks > 0)
        result = Kestro::DateTime::kMaxTicks;
    else if (ticks < 0)
        result = 0;
    return Kestro::DateTime{result, Kestro::DateTimeKind::Unspecified};
}

void LocalNotification::set_fireDate(Kestro::DateTime value)
{
    static Kestro::InternalCall<void(LocalNotification*, double)> s_Call(ORVEX_LOCAL_NOTIFICATION
                                                                         "SetFireDate(System.Double)");
    // The reference date is in UTC, so a local time has to be converted before the subtraction.
    const Kestro::DateTime universal = value.ToUniversalTime();
    // Subtracting as integers keeps the difference exact; around 6.3e17 a double can only step in
    // units of 128 ticks. One day past the reference is 864,000,000,000 ticks, sent as 86400.0,
    // and earlier dates are sent as negative seconds.
    s_Call(this, double(universal.m_Ticks - s_ReferenceDateTicks) / double(Kestro::DateTime::kTicksPerSecond));
}

// Defines a getter and a setter whose call names come from the property name: timeZone gives
// get_timeZone() and set_timeZone(System.String). scriptType is passed separately because the
// signature needs the script's type name, not the C++ one.
#define ORVEX_NOTIFICATION_PROPERTY(Owner, prefix, Type, name, scriptType)                              \
    Type Owner::get_##name()                                                                            \
    {                                                                                                   \
        static Kestro::InternalCall<Type(Owner*)> s_Call(prefix "get_" #name "()");                     \
        return s_Call(this);                                                                            \
    }                                                                                                   \
    void Owner::set_##name(Type value)                                                                  \
    {                                                                                                   \
        static Kestro::InternalCall<void(Owner*, Type)> s_Call(prefix "set_" #name "(" scriptType ")"); \
        s_Call(this, value);                                                                            \
    }

ORVEX_NOTIFICATION_PROPERTY(LocalNotification, ORVEX_LOCAL_NOTIFICATION, Kestro::String*, timeZone, "System.String")
ORVEX_NOTIFICATION_PROPERTY(LocalNotification, ORVEX_LOCAL_NOTIFICATION, CalendarUnit, repeatInterval,
                            "OrvexEngine.iOS.CalendarUnit")
ORVEX_NOTIFICATION_PROPERTY(LocalNotification, ORVEX_LOCAL_NOTIFICATION, CalendarIdentifier, repeatCalendar,
                            "OrvexEngine.iOS.CalendarIdentifier")
ORVEX_NOTIFICATION_PROPERTY(LocalNotification, ORVEX_LOCAL_NOTIFICATION, Kestro::String*, alertBody, "System.String")
ORVEX_NOTIFICATION_PROPERTY(LocalNotification, ORVEX_LOCAL_NOTIFICATION, Kestro::String*, alertAction, "System.String")
ORVEX_NOTIFICATION_PROPERTY(LocalNotification, ORVEX_LOCAL_NOTIFICATION, bool, hasAction, "System.Boolean")
ORVEX_NOTIFICATION_PROPERTY(LocalNotification, ORVEX_LOCAL_NOTIFICATION, Kestro::String*, alertLaunchImage,
                            "System.String")
ORVEX_NOTIFICATION_PROPERTY(LocalNotification, ORVEX_LOCAL_NOTIFICATION, std::int32_t, applicationIconBadgeNumber,
                            "System.Int32")
ORVEX_NOTIFICATION_PROPERTY(LocalNotification, ORVEX_LOCAL_NOTIFICATION, Kestro::String*, soundName, "System.String")
#undef ORVEX_NOTIFICATION_PROPERTY

Kestro::String* LocalNotification::get_defaultSoundName()
{
    // Takes no object, since the default sound name is not tied to one notification.
    static Kestro::InternalCall<Kestro::String*()> s_Call(ORVEX_LOCAL_NOTIFICATION "get_defaultSoundName()");
    return s_Call();
}

Kestro::Object* LocalNotification::get_userInfo()
{
    static Kestro::InternalCall<Kestro::Object*(LocalNotification*)> s_Call(ORVEX_LOCAL_NOTIFICATION "get_userInfo()");
    return s_Call(this);
}

void LocalNotification::set_userInfo(Kestro::Object* value)
{
    static Kestro::InternalCall<void(LocalNotification*, Kestro::Object*)> s_Call(
        ORVEX_LOCAL_NOTIFICATION "set_userInfo(System.Collections.IDictionary)");
    s_Call(this, value);
}

void RemoteNotification::Finalize()
{
    // Runs also for an object made by the empty constructor, so in that case Destroy() is called
    // with no record attached.
    static Kestro::InternalCall<void(RemoteNotification*)> s_Call(ORVEX_REMOTE_NOTIFICATION "Destroy()");
    s_Call(this);
}

// Defines getters alone: the class has no setters, so scripts cannot change a received
// notification through it.
#define ORVEX_REMOTE_GETTER(Type, name)                                                                             \
    Type RemoteNotification::get_##name()                                                                           \
    {                                                                                                               \
        static Kestro::InternalCall<Type(RemoteNotification*)> s_Call(ORVEX_REMOTE_NOTIFICATION "get_" #name "()"); \
        return s_Call(this);                                                                                        \
    }
ORVEX_REMOTE_GETTER(Kestro::String*, alertBody)
ORVEX_REMOTE_GETTER(bool, hasAction)
ORVEX_REMOTE_GETTER(std::int32_t, applicationIconBadgeNumber)
ORVEX_REMOTE_GETTER(Kestro::String*, soundName)
ORVEX_REMOTE_GETTER(Kestro::Object*, userInfo)
#undef ORVEX_REMOTE_GETTER

KESTRO_CLASS(CalendarUnit, void, "OrvexEngine.dll", "OrvexEngine.iOS", "CalendarUnit") {}
// An enum is registered by name alone, with void as its base and no members.
KESTRO_CLASS(CalendarIdentifier, void, "OrvexEngine.dll", "OrvexEngine.iOS", "CalendarIdentifier") {}

KESTRO_CLASS(LocalNotification, Kestro::Object, "OrvexEngine.dll", "OrvexEngine.iOS", "LocalNotification")
{
    c.Flags(Kestro::kClassPublic | Kestro::kClassSealed);
    c.Field("m_NotificationWrapper", &LocalNotification::m_NotificationWrapper, Kestro::kFieldPrivate);
    c.Constructor<&LocalNotification::Ctor>();
    c.Finalizer<&LocalNotification::Finalize>();
// One token supplies both the function and its registered name, so the two cannot drift apart.
// get_defaultSoundName has no setter and is therefore registered by itself.
#define ORVEX_PROPERTY(name)                                \
    c.Method<&LocalNotification::get_##name>("get_" #name); \
    c.Method<&LocalNotification::set_##name>("set_" #name);
    ORVEX_PROPERTY(fireDate)
    ORVEX_PROPERTY(timeZone)
    ORVEX_PROPERTY(repeatInterval)
    ORVEX_PROPERTY(repeatCalendar)
    ORVEX_PROPERTY(alertBody)
    ORVEX_PROPERTY(alertAction)
    ORVEX_PROPERTY(hasAction)
    ORVEX_PROPERTY(alertLaunchImage)
    ORVEX_PROPERTY(applicationIconBadgeNumber)
    ORVEX_PROPERTY(soundName)
    ORVEX_PROPERTY(userInfo)
#undef ORVEX_PROPERTY
    c.Method<&LocalNotification::get_defaultSoundName>("get_defaultSoundName");
}

KESTRO_CLASS(RemoteNotification, Kestro::Object, "OrvexEngine.dll", "OrvexEngine.iOS", "RemoteNotification")
{
    c.Flags(Kestro::kClassPublic | Kestro::kClassSealed);
    c.Field("m_NotificationWrapper", &RemoteNotification::m_NotificationWrapper, Kestro::kFieldPrivate);
    // Registered although its body is empty, so that scripts can construct the object.
    c.Constructor<&RemoteNotification::Ctor>();
    c.Finalizer<&RemoteNotification::Finalize>();
    c.Method<&RemoteNotification::get_alertBody>("get_alertBody");
    c.Method<&RemoteNotification::get_hasAction>("get_hasAction");
    c.Method<&RemoteNotification::get_applicationIconBadgeNumber>("get_applicationIconBadgeNumber");
    c.Method<&RemoteNotification::get_soundName>("get_soundName");
    c.Method<&RemoteNotification::get_userInfo>("get_userInfo");
}
} // namespace OrvexEngine::iOS
