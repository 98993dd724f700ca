/*
 * Holds the one process-wide pointer to the installed preferences; it is not owned and starts as
 * null.
 */
#include "Runtime/Objects/Managers/IPlayerPreferences.h"

namespace IPlayerPreferencesDetail
{
IPlayerPreferences* s_Preferences = nullptr;
}

IPlayerPreferences* GetIPlayerPreferences()
{
    return IPlayerPreferencesDetail::s_Preferences;
}

void SetIPlayerPreferences(IPlayerPreferences* preferences)
{
    IPlayerPreferencesDetail::s_Preferences = preferences;
}
