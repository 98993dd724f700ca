#include "Platform/UIKit/RemoteNotificationPayload.h"

RemoteNotificationRecord ParseRemoteNotification(const PropertyList& payload)
{
    RemoteNotificationRecord record;
    if (!payload.Is(PropertyList::kDictionary))
        return record;
    for (const auto& [key, value] : payload.GetEntries())
    {
        // User info keys must be texts for the scripts' dictionary: any other key is skipped.
        if (!key.Is(PropertyList::kString))
            continue;
        if (key.GetText() != "aps")
        {
            if (!record.userInfo.Is(PropertyList::kDictionary))
                record.userInfo = PropertyList::Dictionary();
            record.userInfo.Set(key.GetText(), value);
            continue;
        }
        if (!value.Is(PropertyList::kDictionary))
            continue;
        if (const PropertyList* alert = value.Find("alert"))
        {
            if (alert->Is(PropertyList::kDictionary))
            {
                const PropertyList* body = alert->Find("body");
                if (body != nullptr && body->Is(PropertyList::kString))
                    record.alertBody = body->GetText();
                const PropertyList* showView = alert->Find("show-view");
                if (showView != nullptr && showView->Is(PropertyList::kNumber))
                    record.hasAction = showView->BoolValue();
            }
            else if (alert->Is(PropertyList::kString))
            {
                record.alertBody = alert->GetText();
            }
        }
        const PropertyList* badge = value.Find("badge");
        if (badge != nullptr && badge->Is(PropertyList::kNumber))
            record.badge = badge->Int32Value();
        const PropertyList* sound = value.Find("sound");
        if (sound != nullptr && sound->Is(PropertyList::kString))
            record.soundName = sound->GetText();
    }
    return record;
}
