#pragma once
// The native side of the scripts' notifications: the holder of a local notification behind each
// OrvexEngine.iOS.LocalNotification, the record parsed from a received remote payload behind each
// RemoteNotification, the calendar table between the engine's values and the platform's
// identifiers, the stores of what the system delivered (kept until exit; no script reads them),
// and the conversion of user info between property lists and script dictionaries. Main thread.
//
// Remote payloads are parsed by the platform layer (Platform/UIKit/RemoteNotificationPayload.h),
// which checks the type of every value it reads.

#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/LocalNotification.h"
#include "Platform/UIKit/RemoteNotificationPayload.h"

#include <string>
#include <vector>

namespace Kestro
{
struct Object;
}

struct LocalNotificationHolder
{
    // Null when the platform has no local notifications (never on this platform).
    LocalNotification* notification = nullptr;
};

// The engine's calendar value of a platform identifier (0 when not in the table), and the
// identifier of a value (null outside the table, or for 7 to 10 before system version 4.0).
int CalendarValueOfIdentifier(const std::string& identifier);
const char* CalendarIdentifierOfValue(int value);

// The receiving entry points the application controller calls.
void RecordLocalNotification(const LocalNotification& notification);
void RecordRemoteNotification(const PropertyList& payload);
void RecordDeviceToken(const std::string& token);
void RecordRegistrationError(const std::string& error);
const std::vector<LocalNotification>& GetReceivedLocalNotifications();
const std::vector<RemoteNotificationRecord>& GetReceivedRemoteNotifications();
const std::string& GetRemoteNotificationDeviceToken();
const std::string& GetRemoteNotificationRegistrationError();
// Forgets every store (tests).
void ClearReceivedNotifications();

// The conversions of user info. Platform to script: dictionaries become Hashtables, arrays and data
// ArrayLists (data as boxed bytes), dates DateTimes, numbers boxed values by their type code ('c'
// Boolean, 'i' Int32, 'q' Int64, 'f' Single, 'd' Double; others null); a key that is not a string
// raises OrvexException "Invalid key/value type.". Script to platform: the reverse, a list whose
// first element is a byte becoming data (every element must be a byte). Anything else raises the
// same exception, and so does a structure nested deeper than kMaxUserInfoDepth (one that holds
// itself would never end).
constexpr int kMaxUserInfoDepth = 32;
Kestro::Object* PlatformObjectToScript(const PropertyList& value);
Kestro::Object* PlatformDictionaryToScript(const PropertyList& dictionary);
PropertyList ScriptObjectToPlatform(Kestro::Object* value);
PropertyList ScriptDictionaryToPlatform(Kestro::Object* dictionary);

// A script RemoteNotification carrying a copy of the record (the platform layer's answer for a
// received notification).
Kestro::Object* NewRemoteNotificationObject(const RemoteNotificationRecord& record);

// Registers the internal calls of OrvexEngine.iOS.LocalNotification and RemoteNotification.
void RegisterNotificationsBridge();
