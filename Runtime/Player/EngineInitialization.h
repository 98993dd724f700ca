#pragma once
// The engine-wide initialise and cleanup sequences behind the player's start-up phases:
//   InitializeEngineNoGraphics();   // classes, the asynchronous reads, manager table, modules
//   ... the global managers load ...
//   InitializeEngineGraphics();     // job system, message tables, built-in resources
//   ...
//   CleanupEngine();                // every object, class and module clean-up, job system

// Records the main thread, starts the "BatchDeleteObjects" thread (ObjectDestruction.h), registers
// every engine class, creates the asynchronous read manager,
// fills the manager table's expected classes, registers and initialises the engine modules,
// creates the platform's screen manager, then runs the classes' initialise hooks. Never fails:
// returns true.
bool InitializeEngineNoGraphics();

// Once per process (a second call returns true at once): prints "Initialize engine version: %s\n",
// creates the job system, runs the classes' graphics initialise hooks, builds the message tables,
// builds the built-in resource table and loads the error shader, then runs the
// initializedEngineGraphics callbacks. Returns true.
bool InitializeEngineGraphics();

// Destroys every object (managers last, the player settings at the very end), runs the classes'
// cleanup hooks and the modules' cleanups (in registration order), releases the built-in resources,
// stops the deletion thread (once it deleted what it was given), destroys the job system and
// releases the screen manager.
void CleanupEngine();

// CleanupEngine's first step: the beforeDestroyAllObjects callbacks; the game objects through the
// engine's destruction (not those from files; those kept across scene loads last); then, under the
// object-registry lock, plain deletion of every other object (kept ones after the
// afterDestroyNonManagerObjects callbacks), the managers from manager-table slot 26 down to 1, and
// last whatever remains, the player settings of slot 0 among it.
void DestroyAllObjects();

// The engine version and the build revision, "5.3.4p5 (<revision>)".
const char* GetEngineVersionText();
