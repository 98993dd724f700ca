#pragma once
// Process-level start-up and shutdown of the engine runtime, called by the platform's process
// entry before anything else and after everything else.

// Records the main thread, prepares its memory and runs the runtime initialise registry.
// A second call does nothing.
void PlayerInitProcess();

// Runs the runtime cleanup registry and releases the main thread's memory state. Does nothing
// before PlayerInitProcess.
void PlayerCleanupProcess();

bool IsPlayerProcessInitialized();
