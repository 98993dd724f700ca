#pragma once
// The player's side of scene loading: immediate destruction with the engine's rules
// (ObjectDestruction.h), the teardown of the previous scenes in a single-scene load, the
// housekeeping after a scene load and the broadcast of a message to every active game object. The
// start-up installs them for the object model (IPlayerSceneServices) and the shutdown removes them
// again.

void InstallPlayerSceneServices();
void UninstallPlayerSceneServices();
