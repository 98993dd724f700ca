#pragma once
// The native side of the application services' internal calls: OrvexEngine.Application's play
// state, platform, folders and URL opening, OrvexEngine.SystemInfo, OrvexEngine.Time over the time
// manager, and OrvexEngine.PlayerPrefs over the player preferences.

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineApplicationBindings();
