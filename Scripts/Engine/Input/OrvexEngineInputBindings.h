#pragma once
// The native side of the device input's internal calls: OrvexEngine.Input (keys, mouse buttons,
// axes and buttons by name, the mouse, the frame's touches, composition) over the input manager
// and the platform's touch table, and OrvexEngine.LocationService and OrvexEngine.Compass over the
// platform's location service and its last-location and last-heading records.

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineInputBindings();
