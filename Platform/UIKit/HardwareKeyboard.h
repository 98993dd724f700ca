#pragma once
// The hardware keyboard: the window system reports keys going down and up by the engine's key names
// ("a", "left", "space", "left shift", ...), and the handler the application installed hears of
// them. Without a handler keys are dropped. Main thread only.

typedef void (*HardwareKeyHandler)(const char* keyName, bool down);

// Null removes the handler.
void SetHardwareKeyHandler(HardwareKeyHandler handler);
void ReportHardwareKey(const char* keyName, bool down);
