#pragma once
// The core runtime's part of process start-up and shutdown.

// Prepares the calling (main) thread's memory and runs the runtime initialise registry (the file
// system is created first by its registration, when the program links it).
// A second call does nothing.
void RuntimeInitialize();

// Runs the runtime cleanup registry (the file system goes last and the current directory becomes
// empty), runs the final memory maintenance (which reports job-temporary leftovers), cleans up the
// log and releases the main thread's memory state last.
// A call before RuntimeInitialize does nothing.
void RuntimeCleanup();

bool IsRuntimeInitialized();
