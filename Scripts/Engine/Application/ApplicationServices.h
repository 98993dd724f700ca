#pragma once
// The script-facing application services: OrvexEngine.SystemInfo (the processor count),
// OrvexEngine.Time (the frame clock), OrvexEngine.PlayerPrefs (small values kept across runs),
// OrvexEngine.Screen (the screen's size, density and orientation) and the internal calls behind
// OrvexEngine.Application's questions (whose class is the core face's).
//
//   float step = Time::get_deltaTime();
//   if (PlayerPrefs::GetInt(String::New("firstRun"), 1) == 1) ShowWelcome();
//   PlayerPrefs::SetInt(String::New("firstRun"), 0);
//   PlayerPrefs::Save();
//
// Main thread only.

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"

namespace OrvexEngine
{
struct SystemInfo : Kestro::Object
{
    // The same for every call of a process.
    static std::int32_t get_processorCount();
};

// Seconds, as single-precision numbers narrowed once per call from the engine's clocks.
struct Time : Kestro::Object
{
    // The frame's time and delta, or the fixed step's inside a fixed update.
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    // Real time since start-up: it goes on while the game is paused or its time scale is 0.
    static float get_realtimeSinceStartup();
};

// The installed screen manager's answers. Orientation: 1 portrait, 2 portrait upside down, 3
// landscape left, 4 landscape right. The density is 0 where the platform reports none.
struct Screen : Kestro::Object
{
    static std::int32_t get_width();
    static std::int32_t get_height();
    static float get_dpi();
    static std::int32_t get_orientation();
};

// Raised by the setters when the store refuses a value.
struct PlayerPrefsException : Kestro::Exception
{
    void Ctor(Kestro::String* message) { m_Message = message; }
};

// Keys are kept with every "@" replaced by "_", so both spellings name one entry. A null key or
// value is the empty text.
struct PlayerPrefs : Kestro::Object
{
    static void SetInt(Kestro::String* key, std::int32_t value);
    static void SetString(Kestro::String* key, Kestro::String* value);
    // The stored integer; the default for a missing key or one holding a string or a real number.
    static std::int32_t GetInt(Kestro::String* key, std::int32_t defaultValue);
    static std::int32_t GetInt(Kestro::String* key) { return GetInt(key, 0); }
    // Writes the values to storage; they are visible to GetInt before that too.
    static void Save();

    static bool TrySetInt(Kestro::String* key, std::int32_t value);
    static bool TrySetSetString(Kestro::String* key, Kestro::String* value);
};
} // namespace OrvexEngine
