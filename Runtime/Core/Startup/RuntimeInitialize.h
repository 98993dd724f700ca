#pragma once
// The core runtime's part of process start-up and shutdown.

// Prepares the calling (main) thread's memory, creates the file system and runs the runtime
// initialise registry.
// A second call does nothing.
void RuntimeInitialize();

// Runs the runtime cleanup registry, destroys the file system (the current directory becomes
// empty), runs the final memory maintenance (which reports job-temporary leftovers), cleans up
// the log and releases the main thread's memory state last.
// A call before RuntimeInitialize does nothing.
void RuntimeCleanup();

bool IsRuntimeInitialized();
