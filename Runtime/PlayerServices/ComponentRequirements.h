#pragma once
// The engine's rules for the components of one game object: the classes a component requires
// beside it, the classes it conflicts with, and the classes of which a game object may carry
// several. A rule given for a class applies to every registered class derived from it. The tables
// are built from the class registry on first use and kept for the process (main thread only).
//   for (int required : GetRequiredComponentClasses(ClassID(FlareLayer))) ...   // Camera

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

// The classes required beside the class, ascending.
const dynamic_array<int>& GetRequiredComponentClasses(int classID);
// The classes the class conflicts with: a component of one of them, or of a class derived from
// one, keeps it off the game object.
const dynamic_array<int>& GetConflictingComponentClasses(int classID);
// True when a game object may carry several components of the class.
bool IsMultipleComponentAllowed(int classID);

// Builds the tables from the classes registered now (done by the first lookup).
void BuildComponentRequirementTables();
