#pragma once
// The platform's advertising identifier: a per-device identifier for advertising, and whether the
// user allows advertising tracking.

#include <string>

// Sets trackingEnabled; stores the identifier text and answers true when the platform gives one,
// else leaves the text alone and answers false.
bool GetPlatformAdvertisingIdentifier(std::string& identifier, bool& trackingEnabled);
