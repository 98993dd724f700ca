#pragma once
// Player preferences: the small key/value store that survives between runs, on the application's
// user defaults. Keys are stored with every "@" replaced by "_" (so both spellings name one
// entry). Integers and strings only; a missing or mistyped entry reads as the caller's default.
// Keys and values must be valid UTF-8: anything else is refused (false) or reads as the default.
// Main thread.

#include <string>

namespace PlayerPrefs
{
// The stored form of a key.
std::string EscapeKey(const std::string& key);

bool SetInt(const std::string& key, int value);
bool SetString(const std::string& key, const std::string& value);
// The integer stored under the key (numbers of an integer or boolean type), else the default.
int GetInt(const std::string& key, int defaultValue);
// The string stored under the key, else the default.
std::string GetString(const std::string& key, const std::string& defaultValue);
// Writes the preferences to their file: false when it could not be written.
bool Sync();
} // namespace PlayerPrefs
