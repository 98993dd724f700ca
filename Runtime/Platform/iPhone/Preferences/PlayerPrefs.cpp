#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/Strings/UTF16String.h"

#include <cstring>
#include <vector>

namespace PlayerPrefsDetail
{
bool IsValidUTF8(const std::string& text)
{
    if (text.empty())
        return true;
    std::vector<UInt16> units(text.size());
    return ConvertUTF8ToUTF16(text.data(), text.size(), units.data(), units.size()) >= 0;
}
} // namespace PlayerPrefsDetail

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
    if (!PlayerPrefsDetail::IsValidUTF8(key))
        return false;
    UserDefaults::Standard().SetInteger(EscapeKey(key), value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    if (!PlayerPrefsDetail::IsValidUTF8(key) || !PlayerPrefsDetail::IsValidUTF8(value))
        return false;
    UserDefaults::Standard().SetString(EscapeKey(key), value);
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    if (!PlayerPrefsDetail::IsValidUTF8(key))
        return defaultValue;
    std::optional<UserDefaults::Value> value = UserDefaults::Standard().ValueForKey(EscapeKey(key));
    if (!value || value->kind != UserDefaults::Value::kNumber || value->objCType == 0 || std::strchr("cCiIsSlLqQ", value->objCType) == nullptr)
        return defaultValue;
    return int(value->integer);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    if (!PlayerPrefsDetail::IsValidUTF8(key))
        return defaultValue;
    std::optional<UserDefaults::Value> value = UserDefaults::Standard().ValueForKey(EscapeKey(key));
    if (!value || value->kind != UserDefaults::Value::kString)
        return defaultValue;
    return value->text;
}

bool PlayerPrefs::Sync()
{
    return UserDefaults::Standard().Synchronize();
}
