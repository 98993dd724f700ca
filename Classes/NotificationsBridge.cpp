/*
 * Carries local and remote notifications between the platform and the scripts. Two recursive
 * converters turn property lists into script objects and back, raising one script exception for
 * whatever has no counterpart. Script notification objects hold a native pointer in their wrapper
 * field, which the internal calls read, change and free. What the platform delivers is gathered in
 * shared lists and strings by the Record functions until ClearReceivedNotifications empties them,
 * and NewRemoteNotificationObject gives a script its own copy of a record.
 * RegisterNotificationsBridge ties the internal calls to their script names.
 */
#include "Classes/NotificationsBridge.h"

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Collections.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/Engine/Notifications/Notifications.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace NotificationsBridgeDetail
{
using OrvexEngine::iOS::LocalNotification;
using OrvexEngine::iOS::RemoteNotification;

const char kInvalidKeyValue[] = "Invalid key/value type.";
// The script ticks that stand for second 0 of a platform date. Both date conversions use it, one
// adding and the other subtracting, so they must share this value.
const std::int64_t kReferenceDateTicks = 631139040000000000;
const std::int64_t kTicksPerSecond = 10000000;

// The calendar table, built with the program's statics; 7 to 10 only from system version 4.0.
struct CalendarIdentifierTable
{
    // Runs during static initialisation, so the version text and the identifier array must already
    // be usable then. The array must hold at least 11 entries.
    CalendarIdentifierTable()
    {
        // strtod reads just the leading number: "4.3.1" gives 4.3 and so 11 entries, values 0 to
        // 10, while "3.2" gives 7, values 0 to 6.
        const int count = std::strtod(GetSystemVersionText(), nullptr) >= 4.0 ? 11 : 7;
        for (int value = 0; value < count; ++value)
        {
            forward[value] = kLocalNotificationCalendarIdentifiers[value];
            // Both maps are filled from the same entry, so a value and its identifier lead back to
            // each other.
            reverse[kLocalNotificationCalendarIdentifiers[value]] = value;
        }
    }
    std::map<int, std::string> forward;
    std::map<std::string, int> reverse;
};
const CalendarIdentifierTable s_Calendars;

// Inside this namespace the bare name LocalNotification is the script class; the leading colons
// pick the platform's own type. Entries stay in order of arrival.
std::vector<::LocalNotification> s_ReceivedLocal;
std::vector<RemoteNotificationRecord> s_ReceivedRemote;
std::string s_DeviceToken;
std::string s_RegistrationError;

// Marked noreturn because the converters rely on it: their code after a failed check goes on as if
// the check had passed, and some end on this call without returning a value.
[[noreturn]] void RaiseInvalidKeyValue()
{
    RaiseOrvexException("%s", kInvalidKeyValue);
}

// An absent text becomes a null script string, while a present but empty one stays an empty
// string. OptionalText keeps the same distinction the other way.
Kestro::String* TextOrNull(const std::optional<std::string>& text)
{
    return text ? Kestro::String::New(*text) : nullptr;
}

std::optional<std::string> OptionalText(Kestro::String* text)
{
    if (text == nullptr)
        return std::nullopt;
    return text->ToUTF8();
}

// ----- platform to script -----

Kestro::Object* ToScript(const PropertyList& value, int depth);

// Tests the depth itself, because PlatformDictionaryToScript comes here without passing through
// ToScript.
Kestro::Object* DictionaryToScript(const PropertyList& dictionary, int depth)
{
    if (depth > kMaxUserInfoDepth)
        RaiseInvalidKeyValue();
    Kestro::Hashtable* table = Kestro::Hashtable::New();
    for (const auto& [key, value] : dictionary.GetEntries())
    {
        // Script keys are made as strings, so a key of another kind fails the whole conversion and
        // is not just left out.
        if (!key.Is(PropertyList::kString))
            RaiseInvalidKeyValue();
        // A null result means a value the script side can't hold, such as a date out of range.
        // That entry is dropped and the rest of the dictionary survives.
        Kestro::Object* converted = ToScript(value, depth + 1);
        if (converted != nullptr)
            table->Add(Kestro::String::New(key.GetText()), converted);
    }
    return table;
}

// Has two ways to refuse a value: it returns null for one that the enclosing container may leave
// out, and raises for one that spoils the whole conversion. A caller at the top level must
// therefore expect null too.
Kestro::Object* ToScript(const PropertyList& value, int depth)
{
    if (depth > kMaxUserInfoDepth)
        RaiseInvalidKeyValue();
    switch (value.GetKind())
    {
        // Passes the depth unchanged, since this is still the same level; the dictionary's values
        // are then converted one deeper.
        case PropertyList::kDictionary: return DictionaryToScript(value, depth);
        case PropertyList::kArray:
        {
            Kestro::ArrayList* list = Kestro::ArrayList::New();
            for (const PropertyList& item : value.GetItems())
            {
                // Skipped items close the gap, so later items can have a lower index in the script
                // list than in the platform array.
                if (Kestro::Object* converted = ToScript(item, depth + 1))
                    list->Add(converted);
            }
            return list;
        }
        case PropertyList::kString: return Kestro::String::New(value.GetText());
        case PropertyList::kData:
        {
            // Bytes become a list of boxed bytes, the form that ToPlatform turns back into data.
            // Empty data gives an empty list, which would come back as an empty array because no
            // first byte marks it.
            Kestro::ArrayList* list = Kestro::ArrayList::New();
            for (std::uint8_t byte : value.GetBytes())
                list->Add(Kestro::Box(Kestro::ClassOf<std::uint8_t>(), &byte));
            return list;
        }
        case PropertyList::kDate:
        {
            // Fractions of a tick are cut toward zero. For example, 1.5 seconds is 15000000 ticks,
            // which gives a date of 631139040015000000 ticks.
            const double ticks = std::trunc(value.GetSecondsSince2001() * double(kTicksPerSecond));
            // Tested before the cast below, because casting a NaN, an infinity or a double too
            // large for the integer type is undefined. The lower bound is the date with 0 ticks.
            if (!std::isfinite(ticks) || ticks < -double(kReferenceDateTicks) ||
                ticks > double(Kestro::DateTime::kMaxTicks - kReferenceDateTicks))
                return nullptr;
            const Kestro::DateTime date{kReferenceDateTicks + std::int64_t(ticks), Kestro::DateTimeKind::Unspecified};
            return Kestro::Box(Kestro::ClassOf<Kestro::DateTime>(), &date);
        }
        case PropertyList::kNumber:
            // The type letter picks the boxed class, so a script that unboxes to the exact type
            // gets the width the platform stored. A letter not listed gives null, and the
            // containers leave that number out.
            switch (value.GetNumberType())
            {
                case 'c': return Kestro::BoxBoolean(value.BoolValue());
                case 'd':
                {
                    const double number = value.DoubleValue();
                    return Kestro::Box(Kestro::ClassOf<double>(), &number);
                }
                case 'f':
                {
                    const float number = float(value.DoubleValue());
                    return Kestro::Box(Kestro::ClassOf<float>(), &number);
                }
                case 'i': return Kestro::BoxInt32(value.Int32Value());
                case 'q':
                {
                    const std::int64_t number = value.Int64Value();
                    return Kestro::Box(Kestro::ClassOf<std::int64_t>(), &number);
                }
                default: return nullptr;
            }
        // An explicit null is not skipped like an unlisted number type: it leaves the switch and
        // raises.
        case PropertyList::kNull: break;
    }
    RaiseInvalidKeyValue();
}

// ----- script to platform -----

PropertyList ToPlatform(Kestro::Object* value, int depth);

// Looks for the exact byte class, and accepts null because list elements may be null.
bool IsByte(Kestro::Object* value)
{
    return value != nullptr && value->GetClass() == Kestro::ClassOf<std::uint8_t>();
}

// The elements of a script list, boxed when the list holds values: ArrayList, List`1 and arrays.
bool ListElements(Kestro::Object* list, std::vector<Kestro::Object*>& elements)
{
    // Appends to the given vector and returns false for a list of another class. ToPlatform
    // accepts whatever implements IList, so a script's own list class gets this far and is refused
    // through that result.
    Kestro::Class* klass = list->GetClass();
    if (list->IsInstanceOf(Kestro::ClassOf<Kestro::ArrayList*>()))
    {
        Kestro::ArrayList* arrayList = static_cast<Kestro::ArrayList*>(list);
        for (std::int32_t i = 0; i < arrayList->get_Count(); ++i)
            elements.push_back(arrayList->get_Item(i));
        return true;
    }
    // Generic lists are recognised by the name of their generic definition, as each element type
    // has its own class. List of int and List of string both match here.
    if (klass->GetGenericDefinition() != nullptr && klass->GetGenericDefinition()->GetName() == "List`1")
    {
        Kestro::ListObject* generic = static_cast<Kestro::ListObject*>(list);
        // Elements lie in the list's storage as raw values, so each is boxed with the element
        // class to give the converter an object whose class it can test.
        for (std::int32_t i = 0; i < generic->GetSize(); ++i)
            elements.push_back(Kestro::Box(generic->GetElementClass(), generic->GetValueAddress(i)));
        return true;
    }
    if (klass->IsArray())
    {
        Kestro::Array* array = static_cast<Kestro::Array*>(list);
        for (std::int32_t i = 0; i < array->GetLength(); ++i)
            elements.push_back(Kestro::Box(klass->GetElementClass(), array->GetElementAddress(i)));
        return true;
    }
    return false;
}

PropertyList DictionaryToPlatform(Kestro::Object* dictionary, int depth)
{
    // Only a Hashtable or a class derived from it is taken, although ToPlatform sends every
    // IDictionary here. Another dictionary class, or null, raises.
    if (depth > kMaxUserInfoDepth || dictionary == nullptr ||
        !dictionary->IsInstanceOf(Kestro::ClassOf<Kestro::Hashtable*>()))
        RaiseInvalidKeyValue();
    Kestro::Hashtable* table = static_cast<Kestro::Hashtable*>(dictionary);
    PropertyList result = PropertyList::Dictionary();
    for (std::int32_t i = 0; i < table->get_Count(); ++i)
    {
        Kestro::Object* key = table->KeyAt(i);
        if (key == nullptr || key->GetClass() != Kestro::ClassOf<Kestro::String*>())
            RaiseInvalidKeyValue();
        // A null value in the table raises inside ToPlatform, unlike a null list element, which is
        // skipped.
        PropertyList value = ToPlatform(table->ValueAt(i), depth + 1);
        if (!value.Is(PropertyList::kNull))
            result.Set(static_cast<Kestro::String*>(key)->ToUTF8(), std::move(value));
    }
    return result;
}

PropertyList ToPlatform(Kestro::Object* value, int depth)
{
    // The top value has depth 0 and each container adds 1. The limit also ends the recursion when
    // a script table or list contains itself, with an exception in place of a stack overflow.
    if (depth > kMaxUserInfoDepth || value == nullptr)
        RaiseInvalidKeyValue();
    Kestro::Class* klass = value->GetClass();
    // Dictionaries are picked out before lists, so an object that is both is treated as a
    // dictionary.
    if (value->IsInstanceOf(Kestro::ClassOf<Kestro::IDictionary>()))
        return DictionaryToPlatform(value, depth);
    std::vector<Kestro::Object*> elements;
    // Arrays and generic lists are tested for by themselves as well as through IList, matching the
    // kinds that ListElements can read.
    if (value->IsInstanceOf(Kestro::ClassOf<Kestro::IList>()) || klass->IsArray() ||
        (klass->GetGenericDefinition() != nullptr && klass->GetGenericDefinition()->GetName() == "List`1"))
    {
        if (!ListElements(value, elements))
            RaiseInvalidKeyValue();
        // The first element decides between data and array. If it is a byte, all the others must
        // be bytes: byte 1 followed by int 2 raises. Int 2 followed by byte 1 raises as well,
        // since a byte by itself has no conversion below.
        if (!elements.empty() && IsByte(elements[0]))
        {
            std::vector<std::uint8_t> bytes;
            bytes.reserve(elements.size());
            for (Kestro::Object* element : elements)
            {
                if (!IsByte(element))
                    RaiseInvalidKeyValue();
                bytes.push_back(Kestro::UnboxAs<std::uint8_t>(element));
            }
            return PropertyList::Data(std::move(bytes));
        }
        PropertyList array = PropertyList::Array();
        for (Kestro::Object* element : elements)
        {
            // A null element has no conversion: skipped.
            if (element == nullptr)
                continue;
            PropertyList converted = ToPlatform(element, depth + 1);
            if (!converted.Is(PropertyList::kNull))
                array.Append(std::move(converted));
        }
        return array;
    }
    // From here on the class must match exactly, as each value is unboxed as that very type. A
    // short, an unsigned number or an enum matches none of the cases and raises at the end.
    if (klass == Kestro::ClassOf<Kestro::String*>())
        return PropertyList::String(static_cast<Kestro::String*>(value)->ToUTF8());
    if (klass == Kestro::ClassOf<Kestro::DateTime>())
    {
        // Brought to universal time first, because the platform date counts seconds from a fixed
        // instant. Universal ticks of 631139040015000000 give 15000000 / 10000000 = 1.5 seconds.
        const Kestro::DateTime universal = Kestro::UnboxAs<Kestro::DateTime>(value).ToUniversalTime();
        return PropertyList::Date(double(universal.m_Ticks - kReferenceDateTicks) / double(kTicksPerSecond));
    }
    if (klass == Kestro::ClassOf<std::int32_t>())
        return PropertyList::Int32(Kestro::UnboxAs<std::int32_t>(value));
    if (klass == Kestro::ClassOf<std::int64_t>())
        return PropertyList::Int64(Kestro::UnboxAs<std::int64_t>(value));
    if (klass == Kestro::ClassOf<float>())
        return PropertyList::Float(Kestro::UnboxAs<float>(value));
    if (klass == Kestro::ClassOf<double>())
        return PropertyList::Double(Kestro::UnboxAs<double>(value));
    if (klass == Kestro::ClassOf<bool>())
        return PropertyList::Boolean(Kestro::UnboxAs<bool>(value));
    RaiseInvalidKeyValue();
}

// ----- the internal calls -----

LocalNotificationHolder* HolderOf(LocalNotification* self)
{
    // Gives null both for a null object and for one whose native part was never made or is already
    // destroyed. The Local accessors build on this: getters then return a default and setters do
    // nothing.
    return self != nullptr ? static_cast<LocalNotificationHolder*>(self->m_NotificationWrapper.m_Value) : nullptr;
}

::LocalNotification* NotificationOf(LocalNotification* self)
{
    LocalNotificationHolder* holder = HolderOf(self);
    return holder != nullptr ? holder->notification : nullptr;
}

// Meant to run once per script object, before its properties are used: the wrapper pointer is
// overwritten without a look at its old value. The object then owns the holder and the
// notification until Local_Destroy.
void Local_InitWrapper(LocalNotification* self)
{
    LocalNotificationHolder* holder = ORVEX_NEW(LocalNotificationHolder, kMemDefault)();
    holder->notification = ORVEX_NEW(::LocalNotification, kMemDefault)();
    self->m_NotificationWrapper.m_Value = holder;
}

void Local_Destroy(LocalNotification* self)
{
    LocalNotificationHolder* holder = HolderOf(self);
    if (holder == nullptr)
        return;
    // The notification goes first, as the holder has the pointer to it.
    if (holder->notification != nullptr)
        ORVEX_DELETE(holder->notification, kMemDefault);
    ORVEX_DELETE(holder, kMemDefault);
    // Cleared so that a second Destroy returns early and later property calls find no
    // notification, not freed memory.
    self->m_NotificationWrapper.m_Value = nullptr;
}

double Local_GetFireDate(LocalNotification* self)
{
    ::LocalNotification* notification = NotificationOf(self);
    // 0.0 also stands for no date, so a script can't tell an unset date from one set to 0.0.
    return notification != nullptr && notification->fireDate ? *notification->fireDate : 0.0;
}

void Local_SetFireDate(LocalNotification* self, double seconds)
{
    // Whatever number is passed counts as a set date, 0.0 included; this call does not return the
    // notification to having none.
    if (::LocalNotification* notification = NotificationOf(self))
        notification->fireDate = seconds;
}

Kestro::String* Local_GetTimeZone(LocalNotification* self)
{
    ::LocalNotification* notification = NotificationOf(self);
    return notification != nullptr ? TextOrNull(notification->timeZone) : nullptr;
}

void Local_SetTimeZone(LocalNotification* self, Kestro::String* name)
{
    ::LocalNotification* notification = NotificationOf(self);
    if (notification == nullptr)
        return;
    // A name the system has no zone of gives no zone, as the platform's lookup does.
    std::optional<std::string> text = OptionalText(name);
    // A null name clears the zone too, without a lookup.
    notification->timeZone = text && IsKnownTimeZone(*text) ? text : std::nullopt;
}

OrvexEngine::iOS::CalendarUnit Local_GetRepeatInterval(LocalNotification* self)
{
    ::LocalNotification* notification = NotificationOf(self);
    return OrvexEngine::iOS::CalendarUnit(notification != nullptr ? notification->repeatInterval : 0);
}

void Local_SetRepeatInterval(LocalNotification* self, OrvexEngine::iOS::CalendarUnit unit)
{
    // The number is kept as given, without a check that it is one of the enum's units.
    if (::LocalNotification* notification = NotificationOf(self))
        notification->repeatInterval = int(unit);
}

OrvexEngine::iOS::CalendarIdentifier Local_GetRepeatCalendar(LocalNotification* self)
{
    ::LocalNotification* notification = NotificationOf(self);
    // With no calendar set, the answer is the user's current calendar. An identifier missing from
    // the table, such as a later one on a system before 4.0, reads as 0, which is also the value
    // of the first table entry.
    const std::string identifier = notification != nullptr && notification->repeatCalendar
                                       ? *notification->repeatCalendar
                                       : std::string(GetCurrentCalendarIdentifier());
    return OrvexEngine::iOS::CalendarIdentifier(CalendarValueOfIdentifier(identifier));
}

void Local_SetRepeatCalendar(LocalNotification* self, OrvexEngine::iOS::CalendarIdentifier value)
{
    ::LocalNotification* notification = NotificationOf(self);
    const char* identifier = CalendarIdentifierOfValue(int(value));
    // A value outside the table is ignored and the earlier calendar stays. On a system before 4.0
    // that holds for values 7 to 10.
    if (notification != nullptr && identifier != nullptr)
        notification->repeatCalendar = identifier;
}

// Makes a getter and a setter for one optional text of the notification. The first argument forms
// the function names that RegisterNotificationsBridge takes the address of, the second is the
// member. Setting null removes the text; setting an empty string keeps an empty one.
#define ORVEX_NOTIFICATION_TEXT(name, member)                                        \
    Kestro::String* Local_Get_##name(LocalNotification* self)                        \
    {                                                                                \
        ::LocalNotification* notification = NotificationOf(self);                    \
        return notification != nullptr ? TextOrNull(notification->member) : nullptr; \
    }                                                                                \
    void Local_Set_##name(LocalNotification* self, Kestro::String* text)             \
    {                                                                                \
        if (::LocalNotification* notification = NotificationOf(self))                \
            notification->member = OptionalText(text);                               \
    }
ORVEX_NOTIFICATION_TEXT(alertBody, alertBody)
ORVEX_NOTIFICATION_TEXT(alertAction, alertAction)
ORVEX_NOTIFICATION_TEXT(alertLaunchImage, alertLaunchImage)
ORVEX_NOTIFICATION_TEXT(soundName, soundName)
#undef ORVEX_NOTIFICATION_TEXT

bool Local_GetHasAction(LocalNotification* self)
{
    ::LocalNotification* notification = NotificationOf(self);
    return notification != nullptr && notification->hasAction;
}

void Local_SetHasAction(LocalNotification* self, bool value)
{
    if (::LocalNotification* notification = NotificationOf(self))
        notification->hasAction = value;
}

std::int32_t Local_GetBadge(LocalNotification* self)
{
    ::LocalNotification* notification = NotificationOf(self);
    return notification != nullptr ? notification->applicationIconBadgeNumber : 0;
}

void Local_SetBadge(LocalNotification* self, std::int32_t value)
{
    if (::LocalNotification* notification = NotificationOf(self))
        notification->applicationIconBadgeNumber = value;
}

Kestro::String* Local_GetDefaultSoundName()
{
    return Kestro::String::New(kLocalNotificationDefaultSoundName);
}

// Builds a new table on each call, so a script that changes the result must assign it back for the
// notification to change. Returns null when no dictionary is set.
Kestro::Object* Local_GetUserInfo(LocalNotification* self)
{
    ::LocalNotification* notification = NotificationOf(self);
    if (notification == nullptr || !notification->userInfo.Is(PropertyList::kDictionary))
        return nullptr;
    return PlatformDictionaryToScript(notification->userInfo);
}

void Local_SetUserInfo(LocalNotification* self, Kestro::Object* dictionary)
{
    ::LocalNotification* notification = NotificationOf(self);
    if (notification == nullptr)
        return;
    // Built whole before it replaces the old one: a raised exception leaves the notification as it was.
    notification->userInfo = dictionary != nullptr ? ScriptDictionaryToPlatform(dictionary) : PropertyList();
}

// The wrapper of a remote notification points straight at its record, with no holder between.
// Unlike the Local calls, which fall back to defaults, use of a null or destroyed object raises a
// null reference exception here.
RemoteNotificationRecord& RecordOf(RemoteNotification* self)
{
    auto* record =
        self != nullptr ? static_cast<RemoteNotificationRecord*>(self->m_NotificationWrapper.m_Value) : nullptr;
    if (record == nullptr)
        RaiseNullReferenceException("%s", "");
    return *record;
}

Kestro::String* Remote_GetAlertBody(RemoteNotification* self)
{
    return Kestro::String::New(RecordOf(self).alertBody);
}
bool Remote_GetHasAction(RemoteNotification* self)
{
    return RecordOf(self).hasAction;
}
std::int32_t Remote_GetBadge(RemoteNotification* self)
{
    return RecordOf(self).badge;
}
Kestro::String* Remote_GetSoundName(RemoteNotification* self)
{
    return Kestro::String::New(RecordOf(self).soundName);
}
Kestro::Object* Remote_GetUserInfo(RemoteNotification* self)
{
    const RemoteNotificationRecord& record = RecordOf(self);
    // A payload without user info gives an empty table, where the local counterpart gives null, so
    // scripts can read the result without a null test.
    if (!record.userInfo.Is(PropertyList::kDictionary))
        return Kestro::Hashtable::New();
    return PlatformDictionaryToScript(record.userInfo);
}

void Remote_Destroy(RemoteNotification* self)
{
    // Reads the object directly, so it must not be null, but an object already destroyed is
    // accepted.
    auto* record = static_cast<RemoteNotificationRecord*>(self->m_NotificationWrapper.m_Value);
    if (record != nullptr)
        ORVEX_DELETE(record, kMemDefault);
    self->m_NotificationWrapper.m_Value = nullptr;
}
} // namespace NotificationsBridgeDetail

int CalendarValueOfIdentifier(const std::string& identifier)
{
    const auto& reverse = NotificationsBridgeDetail::s_Calendars.reverse;
    const auto found = reverse.find(identifier);
    // 0 serves as the fallback for unknown identifiers, so the result alone does not prove that
    // the identifier was found.
    return found != reverse.end() ? found->second : 0;
}

const char* CalendarIdentifierOfValue(int value)
{
    const auto& forward = NotificationsBridgeDetail::s_Calendars.forward;
    const auto found = forward.find(value);
    // The pointer leads into the constant table, so callers may keep it while the program runs and
    // must not free it.
    return found != forward.end() ? found->second.c_str() : nullptr;
}

// Outside the namespace above, LocalNotification is the platform's type. The list keeps a copy, so
// the caller's object may go away.
void RecordLocalNotification(const LocalNotification& notification)
{
    NotificationsBridgeDetail::s_ReceivedLocal.push_back(notification);
}

void RecordRemoteNotification(const PropertyList& payload)
{
    // The payload is parsed on arrival, so readers get finished records and the raw property list
    // is not kept here.
    NotificationsBridgeDetail::s_ReceivedRemote.push_back(ParseRemoteNotification(payload));
}

void RecordDeviceToken(const std::string& token)
{
    // Replaces the earlier token. The registration error is left as it is, and the reverse holds
    // for RecordRegistrationError.
    NotificationsBridgeDetail::s_DeviceToken = token;
}

void RecordRegistrationError(const std::string& error)
{
    NotificationsBridgeDetail::s_RegistrationError = error.empty() ? std::string("unknown error") : error;
}

// Refers to the live list: a later Record call may move its elements and a clear removes them, so
// copy what must last longer.
const std::vector<LocalNotification>& GetReceivedLocalNotifications()
{
    return NotificationsBridgeDetail::s_ReceivedLocal;
}

const std::vector<RemoteNotificationRecord>& GetReceivedRemoteNotifications()
{
    return NotificationsBridgeDetail::s_ReceivedRemote;
}

const std::string& GetRemoteNotificationDeviceToken()
{
    return NotificationsBridgeDetail::s_DeviceToken;
}

const std::string& GetRemoteNotificationRegistrationError()
{
    return NotificationsBridgeDetail::s_RegistrationError;
}

void ClearReceivedNotifications()
{
    using namespace NotificationsBridgeDetail;
    s_ReceivedLocal.clear();
    s_ReceivedRemote.clear();
    s_DeviceToken.clear();
    s_RegistrationError.clear();
}

Kestro::Object* PlatformObjectToScript(const PropertyList& value)
{
    return NotificationsBridgeDetail::ToScript(value, 0);
}

Kestro::Object* PlatformDictionaryToScript(const PropertyList& dictionary)
{
    // DictionaryToScript reads the entries without looking at the kind, so other kinds are turned
    // away here.
    if (!dictionary.Is(PropertyList::kDictionary))
        NotificationsBridgeDetail::RaiseInvalidKeyValue();
    return NotificationsBridgeDetail::DictionaryToScript(dictionary, 0);
}

PropertyList ScriptObjectToPlatform(Kestro::Object* value)
{
    // Starts at depth 0. A null object raises and does not become a null property.
    return NotificationsBridgeDetail::ToPlatform(value, 0);
}

PropertyList ScriptDictionaryToPlatform(Kestro::Object* dictionary)
{
    return NotificationsBridgeDetail::DictionaryToPlatform(dictionary, 0);
}

Kestro::Object* NewRemoteNotificationObject(const RemoteNotificationRecord& record)
{
    using OrvexEngine::iOS::RemoteNotification;
    auto* object = static_cast<RemoteNotification*>(Kestro::Object::New(Kestro::ClassOf<RemoteNotification*>()));
    // The script object owns this copy, so it stays valid after ClearReceivedNotifications.
    // Remote_Destroy frees it under the same memory label.
    object->m_NotificationWrapper.m_Value = ORVEX_NEW(RemoteNotificationRecord, kMemDefault)(record);
    return object;
}

void RegisterNotificationsBridge()
{
    using namespace NotificationsBridgeDetail;
    // Each name is class, two colons and method, and has to match the script declaration exactly,
    // as must the function's parameters. Properties use the get_ and set_ names of their
    // accessors.
    const std::string local = "OrvexEngine.iOS.LocalNotification::";
    Kestro::RegisterInternalCall(local + "InitWrapper", &Local_InitWrapper);
    Kestro::RegisterInternalCall(local + "Destroy", &Local_Destroy);
    Kestro::RegisterInternalCall(local + "GetFireDate", &Local_GetFireDate);
    Kestro::RegisterInternalCall(local + "SetFireDate", &Local_SetFireDate);
    Kestro::RegisterInternalCall(local + "get_timeZone", &Local_GetTimeZone);
    Kestro::RegisterInternalCall(local + "set_timeZone", &Local_SetTimeZone);
    Kestro::RegisterInternalCall(local + "get_repeatInterval", &Local_GetRepeatInterval);
    Kestro::RegisterInternalCall(local + "set_repeatInterval", &Local_SetRepeatInterval);
    Kestro::RegisterInternalCall(local + "get_repeatCalendar", &Local_GetRepeatCalendar);
    Kestro::RegisterInternalCall(local + "set_repeatCalendar", &Local_SetRepeatCalendar);
    Kestro::RegisterInternalCall(local + "get_alertBody", &Local_Get_alertBody);
    Kestro::RegisterInternalCall(local + "set_alertBody", &Local_Set_alertBody);
    Kestro::RegisterInternalCall(local + "get_alertAction", &Local_Get_alertAction);
    Kestro::RegisterInternalCall(local + "set_alertAction", &Local_Set_alertAction);
    Kestro::RegisterInternalCall(local + "get_alertLaunchImage", &Local_Get_alertLaunchImage);
    Kestro::RegisterInternalCall(local + "set_alertLaunchImage", &Local_Set_alertLaunchImage);
    Kestro::RegisterInternalCall(local + "get_soundName", &Local_Get_soundName);
    Kestro::RegisterInternalCall(local + "set_soundName", &Local_Set_soundName);
    Kestro::RegisterInternalCall(local + "get_hasAction", &Local_GetHasAction);
    Kestro::RegisterInternalCall(local + "set_hasAction", &Local_SetHasAction);
    Kestro::RegisterInternalCall(local + "get_applicationIconBadgeNumber", &Local_GetBadge);
    Kestro::RegisterInternalCall(local + "set_applicationIconBadgeNumber", &Local_SetBadge);
    Kestro::RegisterInternalCall(local + "get_defaultSoundName", &Local_GetDefaultSoundName);
    Kestro::RegisterInternalCall(local + "get_userInfo", &Local_GetUserInfo);
    Kestro::RegisterInternalCall(local + "set_userInfo", &Local_SetUserInfo);
    // Remote notifications have no setters, since scripts just read them, and no InitWrapper,
    // since NewRemoteNotificationObject attaches the record.
    const std::string remote = "OrvexEngine.iOS.RemoteNotification::";
    Kestro::RegisterInternalCall(remote + "get_alertBody", &Remote_GetAlertBody);
    Kestro::RegisterInternalCall(remote + "get_hasAction", &Remote_GetHasAction);
    Kestro::RegisterInternalCall(remote + "get_applicationIconBadgeNumber", &Remote_GetBadge);
    Kestro::RegisterInternalCall(remote + "get_soundName", &Remote_GetSoundName);
    Kestro::RegisterInternalCall(remote + "get_userInfo", &Remote_GetUserInfo);
    Kestro::RegisterInternalCall(remote + "Destroy", &Remote_Destroy);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterNotificationsBridge);
