#pragma once
// Small answers the player gives other subsystems: the language code of a system language number
// and this platform's number.

#include <string>

// The ISO 639-1 code of system language 0 to 39 ("af", "ar", ... "en" for 10 ... "vi"); the empty
// text for any other number (the Chinese variants 40 and 41 and "unknown" 42 included).
void GetSystemLanguageCode(std::string& code, int language);

// This platform's number in the engine's platform numbering (the script-facing platform query and
// the hardware report use it).
constexpr int kRuntimePlatform = 8;
inline int GetRuntimePlatform()
{
    return kRuntimePlatform;
}
