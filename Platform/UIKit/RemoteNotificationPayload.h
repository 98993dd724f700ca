#pragma once
// The record the platform makes of a received remote notification's payload: the "aps"
// dictionary gives the alert ("alert" as a text, or a dictionary whose "body" is the text and whose
// "show-view" gives has-action, true when absent), "badge" and "sound"; every other top-level
// entry goes into the user info. The payload comes from outside: every value's type is checked,
// and an entry of the wrong type ("aps" that is no dictionary, a "badge" that is no number, a key
// that is no text) is skipped without reading it as another.

#include "Platform/Foundation/PropertyList.h"

#include <string>

struct RemoteNotificationRecord
{
    std::string alertBody;
    bool hasAction = true;
    int badge = 0;
    std::string soundName;
    // A dictionary once a key other than "aps" was met; null before.
    PropertyList userInfo;
};

RemoteNotificationRecord ParseRemoteNotification(const PropertyList& payload);

// Reads a payload kept in a local file (JSON, ReadPropertyListJSON): a file larger than the
// limits allow is refused before it is read. False with a sentence in the error otherwise.
bool ReadRemoteNotificationFile(const std::string& path, PropertyList& payload, std::string& error,
                                const PropertyListLimits& limits = PropertyListLimits());
