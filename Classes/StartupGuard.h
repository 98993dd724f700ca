#pragma once
// From the application's launch to the engine's first scene, what the start-up cannot do without
// ends it: a thread it cannot create, memory it cannot have, an exception nobody catches. The first
// such failure prints one message and ends the process with exit status 1, before the engine, or a
// library under it (the graphics driver), goes on without what it lacks and ends by a signal.
//   BeginStartupGuard(); ...launch, graphics, first scene... EndStartupGuard();

void BeginStartupGuard();
void EndStartupGuard();
bool IsStartupGuarded();

// Prints "<what> The player cannot start, quitting player!" on the console and ends the process
// with exit status 1, without the clean-up (the engine is half started). The first caller prints;
// one on another thread meanwhile waits for the end. It allocates nothing of its own (memory may
// be what failed).
[[noreturn]] void EndFailedStartup(const char* what);
