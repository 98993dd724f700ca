/*
 * Answers questions about the device from platform queries and turns two raw texts, the model name
 * and the locale, into the engine's own numbers. The model leads to the generation, and the
 * generation to the stylus and density answers; the preferred language leads to the language
 * number. The mapping functions take their input as an argument and keep no state, so they work
 * for other devices' values too. Most of the remaining answers sit in function-local statics and
 * are fixed by the first call.
 */
#include "Runtime/Platform/iPhone/Shell/DeviceInfo.h"

#include "Platform/Foundation/AdvertisingIdentifier.h"
#include "Platform/Posix/ProcessorCount.h"
#include "Platform/Posix/SystemQueries.h"
#include "Platform/UIKit/Device.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace DeviceInfoDetail
{
// Text answers are copied once and kept for the process, so callers may hold the pointers.
const char* KeepText(const std::string& text)
{
    return strdup(text.c_str());
}

// Guards the two identifier statics, which can be assigned after the first call. The other kept
// answers are set by static initialisers, which the language runs once even when several threads
// arrive together.
std::mutex s_Mutex;

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The decimal number after the prefix, as atoi reads it.
int NumberAfter(const char* model, const char* prefix)
{
    // The caller must have matched the prefix first, or the offset could pass the end of the text.
    // No digits give 0, so "iPad5," counts as number 0.
    return std::atoi(model + std::strlen(prefix));
}

struct LanguageEntry
{
    const char* code;
    int language;
};

// Order matters for codes without an exact entry, because the fallback takes the first row with
// the same two letters. "zh" must stay ahead of "zh-Hans" and "zh-Hant": "zh-Hant-TW" then gives
// 6. Several codes may share a number, as "he" and "iw" do.
const LanguageEntry kLanguages[] = {
    {"af", 0},       {"ar", 1},     {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"zh-Hans", 40},
    {"zh-Hant", 41}, {"zh-HK", 41}, {"hr", 31}, {"cs", 7},  {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11},
    {"fo", 12},      {"fi", 13},    {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18},
    {"is", 19},      {"id", 20},    {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25},
    {"no", 26},      {"nb", 26},    {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32},
    {"sl", 33},      {"es", 34},    {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};
const int kUnknownLanguage = 42;
} // namespace DeviceInfoDetail

// Asks the platform on every call. A new copy is made only when the text differs, and the earlier
// copy is not freed, so pointers already handed out stay valid.
const char* GetAdvertisingIdentifier()
{
    // The last identifier the platform gave stays when it later gives none.
    static const char* s_Identifier = nullptr;
    std::lock_guard<std::mutex> lock(DeviceInfoDetail::s_Mutex);
    std::string identifier;
    bool tracking = false;
    if (GetPlatformAdvertisingIdentifier(identifier, tracking) &&
        (s_Identifier == nullptr || identifier != s_Identifier))
        s_Identifier = DeviceInfoDetail::KeepText(identifier);
    return s_Identifier;
}

// The result of the query is not needed: tracking starts as false and stays so unless the platform
// sets it.
bool IsAdvertisingTrackingEnabled()
{
    std::string identifier;
    bool tracking = false;
    GetPlatformAdvertisingIdentifier(identifier, tracking);
    return tracking;
}

const char* GetVendorIdentifier()
{
    static const char* s_Identifier = nullptr;
    std::lock_guard<std::mutex> lock(DeviceInfoDetail::s_Mutex);
    // An empty answer is not kept, so the next call asks again. Once an identifier has arrived it
    // stays for the process.
    if (s_Identifier == nullptr)
    {
        const std::string identifier = Device::Current().GetIdentifierForVendor();
        if (!identifier.empty())
            s_Identifier = DeviceInfoDetail::KeepText(identifier);
    }
    return s_Identifier;
}

const char* GetDeviceIdentifier()
{
    return GetVendorIdentifier();
}

const char* GetDeviceModel()
{
    static const char* s_Model = DeviceInfoDetail::KeepText(QueryMachineName());
    return s_Model;
}

// Specific models are tested first and the family names last, so a model that matches no specific
// rule still gets its family's code: "iPhone2,2" gives 10001. Null, and names outside the three
// families, give 0.
int DeviceGenerationFromModel(const char* model)
{
    using namespace DeviceInfoDetail;
    if (model == nullptr)
        return 0;
    if (std::strcmp(model, "iPhone2,1") == 0)
        return 3;
    if (StartsWith(model, "iPhone3,"))
        return 8;
    if (StartsWith(model, "iPhone4,"))
        return 11;
    // The number after the comma splits one model line into two generations: "iPhone5,2" gives 13
    // and "iPhone5,3" gives 17.
    if (StartsWith(model, "iPhone5,"))
        return NumberAfter(model, "iPhone5,") < 3 ? 13 : 17;
    if (StartsWith(model, "iPhone6,"))
        return 18;
    if (StartsWith(model, "iPhone7,2"))
        return 21;
    if (StartsWith(model, "iPhone7,1"))
        return 22;
    if (StartsWith(model, "iPhone8,1"))
        return 25;
    if (StartsWith(model, "iPhone8,2"))
        return 26;
    if (StartsWith(model, "iPhone8,4"))
        return 29;
    if (std::strcmp(model, "iPod4,1") == 0)
        return 9;
    if (StartsWith(model, "iPod5,"))
        return 14;
    if (StartsWith(model, "iPad2,"))
        return NumberAfter(model, "iPad2,") < 5 ? 10 : 15;
    if (StartsWith(model, "iPad3,"))
        return NumberAfter(model, "iPad3,") < 4 ? 12 : 16;
    if (StartsWith(model, "iPad4,"))
    {
        const int number = NumberAfter(model, "iPad4,");
        // Up to 3 gives 19, 4 to 6 gives 20, and 7 and above gives 23.
        return number >= 7 ? 23 : (number < 4 ? 19 : 20);
    }
    if (StartsWith(model, "iPad5,"))
    {
        // Only 0 or less matches neither test; "iPad5,0" then falls through to the pad family
        // code, 10002.
        const int number = NumberAfter(model, "iPad5,");
        if (number == 1 || number == 2)
            return 28;
        if (number >= 3)
            return 24;
    }
    else if (StartsWith(model, "iPad6,"))
    {
        // Numbers other than 3, 4, 7 and 8 fall through, so "iPad6,5" ends as 10002.
        const int number = NumberAfter(model, "iPad6,");
        if (number == 7 || number == 8)
            return 27;
        if (number == 3 || number == 4)
            return 30;
    }
    // Unknown and unmatched models by family.
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    return 0;
}

int GetDeviceGeneration()
{
    static const int s_Generation = DeviceGenerationFromModel(GetDeviceModel());
    return s_Generation;
}

bool IsStylusCapableModel()
{
    const int generation = GetDeviceGeneration();
    return generation == 27 || generation == 30;
}

// The family codes have densities too, so an unrecognised phone, pad or pod still gets a usable
// figure. Only codes missing from the switch, 0 among them, give 0.
float ScreenDPIForGeneration(int generation)
{
    switch (generation)
    {
        case 3:
        case 15: return 163.0F;
        case 10: return 132.0F;
        case 12:
        case 16:
        case 19:
        case 24:
        case 27:
        case 30:
        case 10002: return 264.0F;
        case 8:
        case 9:
        case 11:
        case 13:
        case 14:
        case 17:
        case 18:
        case 20:
        case 21:
        case 23:
        case 25:
        case 28:
        case 29:
        case 10001:
        case 10003: return 326.0F;
        case 22:
        case 26: return 401.0F;
        default: return 0.0F;
    }
}

float GetScreenDPI()
{
    return ScreenDPIForGeneration(GetDeviceGeneration());
}

const char* GetOperatingSystemName()
{
    // Unlike the vendor identifier, an empty answer is final here: the initialiser runs once and
    // null is kept.
    static const char* s_Name = [] {
        const std::string name = Device::Current().GetSystemName();
        return name.empty() ? nullptr : DeviceInfoDetail::KeepText(name);
    }();
    return s_Name;
}

const char* GetOperatingSystemVersion()
{
    static const char* s_Version = [] {
        const std::string version = Device::Current().GetSystemVersion();
        return version.empty() ? nullptr : DeviceInfoDetail::KeepText(version);
    }();
    return s_Version;
}

const char* GetOperatingSystem()
{
    static const char* s_System = [] {
        const char* name = GetOperatingSystemName();
        const char* version = GetOperatingSystemVersion();
        // A null pointer must not reach std::string, so a missing part is spelled "(null)".
        return DeviceInfoDetail::KeepText(std::string(name != nullptr ? name : "(null)") + " " +
                                          (version != nullptr ? version : "(null)"));
    }();
    return s_System;
}

const char* GetProcessorType()
{
    static const char* s_Type = [] {
        const std::string machine = QueryMachineName();
        return DeviceInfoDetail::KeepText(machine.empty() ? std::string("UNKNOWN") : machine);
    }();
    return s_Type;
}

int GetProcessorCount()
{
    return QueryProcessorCount();
}

int GetProcessorFrequency()
{
    return 0;
}

// Cuts at the first ":", then ".", then "@". A mark that is absent gives npos, and substr then
// keeps the whole text.
std::string LanguageCodeFromLocale(const char* locale)
{
    if (locale == nullptr)
        return std::string();
    std::string code(locale);
    code = code.substr(0, code.find(':'));
    code = code.substr(0, code.find('.'));
    code = code.substr(0, code.find('@'));
    // Compared after the cuts, so that "C.UTF-8" is recognised as "C" too.
    if (code == "C" || code == "POSIX")
        return std::string();
    for (char& c : code)
    {
        if (c == '_')
            c = '-';
    }
    return code;
}

const char* GetPreferredLanguage()
{
    static const char* s_Language = [] {
        static const char* const kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        // A variable that is unset, empty, "C" or "POSIX" gives an empty code, and the search
        // moves on to the next one.
        for (const char* variable : kVariables)
        {
            const std::string code = LanguageCodeFromLocale(std::getenv(variable));
            if (!code.empty())
                return DeviceInfoDetail::KeepText(code);
        }
        // The cast gives both returns the type const char*, without which the lambda's return type
        // could not be deduced.
        return static_cast<const char*>(nullptr);
    }();
    return s_Language;
}

// Both passes are case-sensitive. "pt-BR" has no exact row, so the second pass compares "pt" and
// gives 28. A one-letter code never reaches that pass.
int SystemLanguageFromCode(const char* code)
{
    using namespace DeviceInfoDetail;
    if (code == nullptr)
        return kUnknownLanguage;
    for (const LanguageEntry& entry : kLanguages)
    {
        if (std::strcmp(entry.code, code) == 0)
            return entry.language;
    }
    if (std::strlen(code) >= 2)
    {
        for (const LanguageEntry& entry : kLanguages)
        {
            if (std::strncmp(entry.code, code, 2) == 0)
                return entry.language;
        }
    }
    return kUnknownLanguage;
}

int GetSystemLanguage()
{
    // Fixed on the first call; later changes to the environment variables have no effect.
    static const int s_Language = SystemLanguageFromCode(GetPreferredLanguage());
    return s_Language;
}
