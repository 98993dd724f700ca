#pragma once
// The hardware keyboard: the window system reports keys going down and up by the engine's key names
// ("a", "left", "space", "left shift", ...), and the handler the application installed hears of
// them. Without a handler keys are dropped. Main thread only.

typedef void (*HardwareKeyHandler)(const char* keyName, bool down);

// Null removes the handler.
void SetHardwareKeyHandler(HardwareKeyHandler handler);
void ReportHardwareKey(const char* keyName, bool down);

// The text a key press types (UTF-8, printable characters only, after the key's own report), to the
// handler the application installed; without one it is dropped. Main thread only.
typedef void (*TypedTextHandler)(const char* text);
void SetTypedTextHandler(TypedTextHandler handler);
void ReportTypedText(const char* text);

// The mouse wheel beside the keyboard: notches turned (y: 1 up, -1 down; x: 1 right, -1 left), to
// the handler the application installed; without one they are dropped. Main thread only.
typedef void (*ScrollWheelHandler)(float x, float y);
void SetScrollWheelHandler(ScrollWheelHandler handler);
void ReportScrollWheel(float x, float y);
