#pragma once
// The object model's steps in the engine's start-up and shutdown. The player calls, in its
// engine initialisation without graphics:
//   InitializeObjectModel();        // classes registered, derivation matrix, message IDs
//   ...                             // manager table, engine modules, ...
//   CallClassInitCallbacks();       // last (ClassRegistry.h)
// in its graphics initialisation:
//   InitializeObjectModelGraphics(); // class post-init callbacks, message tables
// and in its engine clean-up, after every object is destroyed:
//   CallClassCleanupCallbacks();    // (ClassRegistry.h)

// The class registration list, made from the engine class list (EngineClassList.h): stores the
// registration callbacks of every engine class the program links (MonoManager and
// RuntimeInitializeOnLoadManager, say, come with the scripting bridge's library).
void RegisterAllClasses();

// RegisterAllClasses, CallClassRegisterCallbacks (class types and the derivation matrix) and
// MessageRegistry::Create.
void InitializeObjectModel();

// CallClassPostInitCallbacks and MessageRegistry::Build.
void InitializeObjectModelGraphics();
