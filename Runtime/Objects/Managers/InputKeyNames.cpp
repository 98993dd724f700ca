/*
 * Builds a fixed table of key names on first use and answers look-ups in both directions from it.
 * A code is an index into the table; a name is found through a sorted map while one exists, and
 * otherwise by scanning the table. Both routes give the lowest code for a name.
 */
#include "Runtime/Objects/Managers/InputKeyNames.h"

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace InputKeyNamesDetail
{
struct NamedRange
{
    // The code of the first name; the others follow one by one, so {8, {"backspace", "tab"}} names
    // 8 and 9.
    int first;
    std::initializer_list<const char*> names;
};

// The names given one by one; ranges filled by rule are added in BuildKeyNames.
const NamedRange kNamedKeys[] = {
    {8, {"backspace", "tab"}},
    {12, {"clear", "return"}},
    {19, {"pause"}},
    {27, {"escape"}},
    {32, {"space"}},
    {127, {"delete"}},
    {266,
     {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals", "up", "down", "right", "left", "insert", "home", "end",
      "page up", "page down"}},
    {300,
     {"numlock",      "caps lock", "scroll lock", "right shift", "left shift",  "right ctrl", "left ctrl", "right alt",
      "left alt",     "right cmd", "left cmd",    "left super",  "right super", "alt gr",     "compose",   "help",
      "print screen", "sys req",   "break",       "menu",        "power",       "euro",       "undo"}},
};

struct KeyNames
{
    std::string names[kKeyCodeCount];

    KeyNames()
    {
        for (const NamedRange& range : kNamedKeys)
        {
            // A list must end before the next range: the 16 names from 266 end at 281, just before
            // "f1" at 282, and the 23 from 300 end at 322, just before "mouse 0".
            int code = range.first;
            for (const char* name : range.names)
                names[code++] = name;
        }
        // Printable ASCII: the character itself ('%' has no name; upper-case letters neither).
        for (int code = 33; code <= 122; ++code)
        {
            if (code != 37 && !(code >= 65 && code <= 90))
                names[code] = std::string(1, char(code));
        }
        for (int i = 0; i < 96; ++i)
            names[160 + i] = FormatString("world %d", i);
        for (int i = 0; i < 10; ++i)
            names[256 + i] = FormatString("[%d]", i);
        for (int i = 0; i < 15; ++i)
            names[282 + i] = FormatString("f%d", i + 1);
        for (int i = 0; i < kMouseButtonKeyCount; ++i)
            names[kFirstMouseButtonKey + i] = FormatString("mouse %d", i);
        for (int i = 0; i < 20; ++i)
            names[kFirstJoystickButtonKey + i] = FormatString("joystick button %d", i);
        for (int joystick = 1; joystick <= 11; ++joystick)
        {
            // Joystick 2 button 3 is 350 + 20 + 3 = 373. The last one, joystick 11 button 19, is
            // 569, the table's final index.
            for (int button = 0; button < 20; ++button)
                names[350 + 20 * (joystick - 1) + button] = FormatString("joystick %d button %d", joystick, button);
        }
    }
};

const KeyNames& GetKeyNames()
{
    // Built on the first call, so it is ready whichever static initialisation asks for it first.
    static const KeyNames s_Names;
    return s_Names;
}

// The transparent comparison lets find take a string_view without building a string.
typedef std::map<std::string, int, std::less<>, LabelledAllocator<std::pair<const std::string, int>, kMemInput>>
    NameMap;
NameMap* s_NameMap = nullptr;
} // namespace InputKeyNamesDetail

int StringToKey(const char* name)
{
    using namespace InputKeyNamesDetail;
    // Code 0 has no name, so 0 can stand for "no key".
    if (name == nullptr || name[0] == '\0')
        return 0;
    if (s_NameMap != nullptr)
    {
        auto found = s_NameMap->find(std::string_view(name));
        return found == s_NameMap->end() ? 0 : found->second;
    }
    const KeyNames& keys = GetKeyNames();
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        if (keys.names[code] == name)
            return code;
    }
    return 0;
}

const char* KeyToString(int key)
{
    // A returned name points into the static table and needs no freeing.
    if (key < 0 || key >= kKeyCodeCount)
        return "";
    return InputKeyNamesDetail::GetKeyNames().names[key].c_str();
}

void InitializeKeyNameMap()
{
    using namespace InputKeyNamesDetail;
    // A repeated initialisation replaces the map instead of leaking it.
    CleanupKeyNameMap();
    s_NameMap = ORVEX_NEW(NameMap, kMemInput)();
    const KeyNames& keys = GetKeyNames();
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        // Codes without a name are left out, and emplace keeps the first code if a name occurs
        // again, as the table scan does.
        if (!keys.names[code].empty())
            s_NameMap->emplace(keys.names[code], code);
    }
}

void CleanupKeyNameMap()
{
    ORVEX_DELETE(InputKeyNamesDetail::s_NameMap, kMemInput);
    // Null sends StringToKey back to the table instead of to the freed map.
    InputKeyNamesDetail::s_NameMap = nullptr;
}
