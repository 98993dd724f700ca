#pragma once
// The player's start-up and shutdown phases, called by the platform's process entry in this order:
//   PlayerInitProcess();                                   // PlayerInitProcess.h
//   StartScriptingRuntimeOrExit(dataFolder, argc, argv);   // Runtime/Mono/ScriptingRuntime.h
//   PlayerInitEngineNoGraphics(dataFolder, appFolder);     // the global managers load
//   PlayerInitEngineGraphics();                            // their assets load
//   LoadFirstScene();                                      // Runtime/Objects/Scenes/RuntimeSceneManager.h
//   ... frames ...
//   PlayerCleanup(true);
//   PlayerCleanupProcess();                                // PlayerInitProcess.h
// A phase that returns false has printed why; the process is expected to end (nothing it did is
// undone).

#include <string>

// Makes the data folder the current directory, creates the persistent manager, installs the
// player's scene and game-object services (PlayerSceneServices.h, GameObjectServices.h), points
// the built-in
// resource names at their files, initialises the engine, mounts "data.orvex3d" of the data folder
// (its loose files serve when there is no archive), requires "globalgamemanagers" ("No
// GlobalGameManagers file was found, quitting player!\n") and loads the start-up global managers
// ("PlayerInitEngineNoGraphics settings: %s\n" on failure). Then runs the globalManagersLoaded
// callbacks with the two folders.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);

// Initialises the engine's graphics half (it makes no graphics device), refuses a current device
// below the engine's requirements ("PlayerInitEngineGraphics: GPU not supported; %s\n" with the
// reason), then loads the other global managers and the assets of "globalgamemanagers.assets"
// ("PlayerInitEngineGraphics: %s\n" on failure).
bool PlayerInitEngineGraphics();

// Registers with the persistent manager the file of "library/orvex default resources" (the
// application folder joined with "Data/orvex default resources") and the lower-case name of
// "Resources/orvex_builtin_extra" (that path, relative to the data folder).
void RegisterBuiltinResourcePaths(const std::string& applicationFolder);

// The quit request: raises the quit-requested flag and sends "OnApplicationQuit" to every active
// game object; a handler that clears the flag cancels an unforced quit (false). A quit that goes
// ahead resets the cursor and stops the loading thread. True at once without loaded managers.
bool RequestPlayerQuit(bool force);

// Shuts the player down: pause state 2 while the quit request runs, then, when it was granted, the
// quit callbacks, the loading thread, the preferences written out, the engine, the game-object and
// scene services, the script runtime and the persistent manager, in this order. A refused quit
// answers false with the player running again (pause state 0).
bool PlayerCleanup(bool force);
