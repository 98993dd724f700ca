#pragma once
// The native side of OrvexEngine.TouchScreenKeyboard: each script keyboard owns an engine keyboard
// record, which opens the shell's one keyboard and forwards to it.

// Frees a keyboard record (the text it was opened with and itself); the keyboard on screen stays.
// The finaliser hands it to the main thread.
void ReleaseKeyboardRecord(void* record);

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineTouchScreenKeyboardBindings();
