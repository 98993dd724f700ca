#pragma once
// What the engine asks about the device: identifiers, model and generation, screen density,
// operating system, processor, memory and the user's language. Each answer is computed on first
// use and kept for the process; text answers stay valid for the process.
//
// The device identifier is always the vendor identifier, a random identifier of this
// installation: nothing here is derived from a hardware address.

#include <cstdint>
#include <string>

// Null while the platform gives no advertising identifier (this one never does); tracking is then
// off.
const char* GetAdvertisingIdentifier();
bool IsAdvertisingTrackingEnabled();

// The random per-installation identifier ("8-4-4-4-12" upper-case hexadecimal digits).
const char* GetVendorIdentifier();
const char* GetDeviceIdentifier();

// The machine's model identifier (the hardware name, "x86_64" on a PC).
const char* GetDeviceModel();
// The generation code of the model (0 for a model that is not a phone, pad or pod).
int GetDeviceGeneration();
int DeviceGenerationFromModel(const char* model);
// Generations 27 and 30 take a stylus.
bool IsStylusCapableModel();
// The screen density of the generation (0 when unknown).
float GetScreenDPI();
float ScreenDPIForGeneration(int generation);

// The system's name and version ("Linux", the kernel release), and both as "%s %s".
const char* GetOperatingSystemName();
const char* GetOperatingSystemVersion();
const char* GetOperatingSystem();
// The processor architecture's name, or "UNKNOWN".
const char* GetProcessorType();
int GetProcessorCount();
// This platform does not report a frequency: 0.
int GetProcessorFrequency();
// Physical memory in megabytes is the device layer's GetPhysicalMemoryMB (GraphicsCaps.h), over the
// same system query (Platform/Posix/SystemQueries.h).

// The user's preferred language as a language code ("pt-BR"), from LANGUAGE, LC_ALL, LC_MESSAGES
// or LANG in that order (the first entry of a list, without encoding and modifier); null when none
// is set or it is "C" or "POSIX".
const char* GetPreferredLanguage();
// The engine's language number of the preferred language (42 when none matches).
int GetSystemLanguage();
// The language number of a code: an exact match in the table first, else the first entry that
// shares the code's first two characters, else 42 (also for null).
int SystemLanguageFromCode(const char* code);
// The language code of a locale text ("pt_BR.UTF-8@euro" -> "pt-BR", "de:en" -> "de"); empty for
// "C", "POSIX" and empty texts.
std::string LanguageCodeFromLocale(const char* locale);
