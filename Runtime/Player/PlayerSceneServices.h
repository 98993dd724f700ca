#pragma once
// The player's side of scene loading: immediate destruction with the engine's rules, the teardown
// of the previous scenes in a single-scene load, the housekeeping after a scene load and the
// broadcast of a message to every active game object. The start-up installs them for the object
// model (IPlayerSceneServices) and the shutdown removes them again.
//   DestroyObjectChecked(gameObject);   // the game object, its descendants and all their components

class Object;

// Destroys the object now; null does nothing. A game object goes with its whole subtree:
// descendants depth first, then its own components, then itself. A component is removed from its
// game object first. Refusals are logged as errors and leave the object as it was.
void DestroyObjectChecked(Object* object);

void InstallPlayerSceneServices();
void UninstallPlayerSceneServices();
