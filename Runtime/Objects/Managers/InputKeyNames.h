#pragma once
// Key codes 0 to 569 and their fixed names: keyboard keys, pointer buttons ("mouse 0" to
// "mouse 6" are 323 to 329), buttons of any joystick ("joystick button 0" to "joystick button 19",
// 330 to 349) and of joysticks 1 to 11 ("joystick N button M", 350 + 20 (N - 1) + M). Input axes
// name their keys in serialized data.

#include "Runtime/Core/Kernel/BaseTypes.h"

enum : int
{
    kKeyCodeCount = 570,
    kFirstMouseButtonKey = 323,
    kMouseButtonKeyCount = 7,
    kFirstJoystickButtonKey = 330,
};

// The code of a name: exact and case-sensitive; an empty or unknown name gives 0.
int StringToKey(const char* name);
// The name of a code: empty for codes without a name and for codes out of range.
const char* KeyToString(int key);

// The name-to-code map is built by the input manager's class initialisation and dropped by its
// cleanup; without it StringToKey searches the table.
void InitializeKeyNameMap();
void CleanupKeyNameMap();
