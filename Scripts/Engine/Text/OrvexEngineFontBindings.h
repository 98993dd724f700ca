#pragma once
// The native side of OrvexEngine.Font's internal calls, and the engine's notice to the scripts that
// a font's glyph texture was rebuilt.

// Registers the calls and installs the font texture-rebuilt handler; the runtime start-up runs it
// (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineFontBindings();
