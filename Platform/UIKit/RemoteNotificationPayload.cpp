/*
 * Turns a received notification payload into a flat record, in two steps the caller chains.
 * ReadRemoteNotificationFile loads a local JSON file into a PropertyList, and
 * ParseRemoteNotification sorts that list's top-level entries into the record's fields and its
 * user info. The parser has no error path: whatever it cannot use leaves the field's default. For
 * example {"aps": {"alert": "Hi", "badge": 3}, "id": 7} gives alertBody "Hi", badge 3 and a
 * userInfo holding only "id".
 */
#include "Platform/UIKit/RemoteNotificationPayload.h"

#include <cstdio>
#include <sys/stat.h>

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
            // The dictionary is made at the first such entry, so a payload with nothing but "aps"
            // leaves userInfo null rather than empty.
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

bool ReadRemoteNotificationFile(const std::string& path, PropertyList& payload, std::string& error,
                                const PropertyListLimits& limits)
{
    // Cleared before anything can fail, so a caller that reuses a list does not keep the previous
    // payload after a refusal.
    payload = PropertyList();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = "The payload file \"" + path + "\" cannot be opened.";
        return false;
    }
    struct stat status = {};
    // The check is made on the open file, so it concerns the same file that is read below. It also
    // refuses a directory, which fopen can open for reading on some systems.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
    {
        std::fclose(file);
        error = "The payload file \"" + path + "\" is no regular file.";
        return false;
    }
    if (std::uint64_t(status.st_size) > limits.maxBytes)
    {
        std::fclose(file);
        error = "The payload is longer than " + std::to_string(limits.maxBytes) + " bytes.";
        return false;
    }
    std::string text(size_t(status.st_size), '\0');
    const size_t read = text.empty() ? 0 : std::fread(&text[0], 1, text.size(), file);
    std::fclose(file);
    // A short read leaves fewer bytes than the size announced; cutting the text keeps the zero
    // padding away from the JSON reader.
    text.resize(read);
    return ReadPropertyListJSON(text.data(), text.size(), payload, error, limits);
}
