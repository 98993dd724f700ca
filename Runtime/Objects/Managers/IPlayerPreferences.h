#pragma once
// What the settings managers read from the player preferences (the platform's store that survives
// between runs). The platform installs its implementation before the global managers load; while
// none is installed every preference reads as absent.

class IPlayerPreferences
{
public:
    // The integer stored under the key; the default when it is absent or not an integer.
    virtual int GetInt(const char* key, int defaultValue) = 0;
    // Writes the store out (the player's shutdown); true when it was written.
    virtual bool Sync() { return true; }

protected:
    ~IPlayerPreferences() = default;
};

IPlayerPreferences* GetIPlayerPreferences();
void SetIPlayerPreferences(IPlayerPreferences* preferences);
