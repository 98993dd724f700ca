#pragma once
// Where the engine's built-in resource files are and the names they are known by. The persistent
// manager knows the default resources as "Library/orvex default resources" (matched without regard
// to case); the player points that name at "Data/orvex default resources" under the application
// folder. The extra built-in file is read from "Resources/orvex_builtin_extra" in the data folder.
// Both lie beside the player data archive, not inside it.

// The name under which the default resources file is known (and referred to by other files).
inline constexpr const char kBuiltinResourcesPathName[] = "Library/orvex default resources";
// The lower-case form the player registers with the persistent manager.
inline constexpr const char kBuiltinResourcesLookupName[] = "library/orvex default resources";
// The file, relative to the application folder; its name inside the data folder.
inline constexpr const char kBuiltinResourcesLocation[] = "Data/orvex default resources";
inline constexpr const char kBuiltinResourcesFileName[] = "orvex default resources";
// The extra built-in file: its name and its place relative to the data folder are the same.
inline constexpr const char kBuiltinExtraResourcesPathName[] = "Resources/orvex_builtin_extra";
