#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Strings/UTFConversion.h"

#include <cstring>
#include <string>

namespace
{
// The store, after saying once what was wrong with its file when it was read: a damaged file
// reads as fewer entries (or none), which a person should hear of rather than find a fresh start.
UserDefaults& Store()
{
    UserDefaults& store = UserDefaults::Standard();
    const std::string damage = store.TakeDamage();
    if (!damage.empty())
        WarningString("The preferences file " + store.GetPath() + " is damaged (" + damage +
                      "): what could not be read is lost, and the file is written whole at the next save.");
    return store;
}
} // namespace

std::string PlayerPrefs::EscapeKey(const std::string& key)
{
    std::string escaped = key;
    for (char& c : escaped)
    {
        if (c == '@')
            c = '_';
    }
    return escaped;
}

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    if (!IsValidUTF8(key))
        return false;
    Store().SetInteger(EscapeKey(key), value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    if (!IsValidUTF8(key) || !IsValidUTF8(value))
        return false;
    Store().SetString(EscapeKey(key), value);
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    if (!IsValidUTF8(key))
        return defaultValue;
    std::optional<UserDefaults::Value> value = Store().ValueForKey(EscapeKey(key));
    if (!value || value->kind != UserDefaults::Value::kNumber || value->objCType == 0 ||
        std::strchr("cCiIsSlLqQ", value->objCType) == nullptr)
        return defaultValue;
    return int(value->integer);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    if (!IsValidUTF8(key))
        return defaultValue;
    std::optional<UserDefaults::Value> value = Store().ValueForKey(EscapeKey(key));
    // The file may hold text of another writer's: what is not UTF-8 is not answered.
    if (!value || value->kind != UserDefaults::Value::kString || !IsValidUTF8(value->text))
        return defaultValue;
    return value->text;
}

bool PlayerPrefs::Sync()
{
    return Store().Synchronize();
}
