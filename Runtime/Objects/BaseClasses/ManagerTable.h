#pragma once
// The process-wide table of managers: 27 slots, 0-22 for the global managers (settings and
// services stored once per player in "globalgamemanagers", each under local identifier slot + 1),
// 23-26 for the managers of the active scene. Code reaches a manager through its slot; a manager
// clears its slots itself when it is destroyed. Each slot expects one class (the engine class
// list gives each manager class its slot), looked up by name at start-up
// (InitializeManagerTableClassIDs); a slot whose class this system does not register expects -1
// and stays empty.
//   Object* settings = GetManagerFromTable(ManagerSlotOf(ClassID(BuildSettings)));

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Objects/BaseClasses/ClassIDs.h"

class Object;

enum
{
    kManagerTableSlotCount = 27,
    kGlobalManagerSlotCount = 23,
};

// The slot of a manager class, -1 for other classes.
constexpr int ManagerSlotOf(int classID)
{
#define ORVEX_MANAGER_SLOT_OF(id, name, ns, base, library, kind, slot) \
    if (classID == id)                                                 \
        return slot;
    ORVEX_ENGINE_CLASSES(ORVEX_MANAGER_SLOT_OF)
#undef ORVEX_MANAGER_SLOT_OF
    return -1;
}

struct ManagerTable
{
    Object* managers[kManagerTableSlotCount];
    // The class each slot expects; -1 when that class is not registered in this system.
    SInt32 expectedClassIDs[kManagerTableSlotCount];
};

ManagerTable& GetManagerTable();

// The manager of a slot, null when the slot is empty.
Object* GetManagerFromTable(int slot);
// The same read, for callers to whom a missing manager is normal.
Object* PeekManagerTable(int slot);
bool HasManagerInTable(int slot);
void SetManagerInTable(int slot, Object* manager);

// The name of the class a slot expects ("PlayerSettings" for slot 0).
const char* GetManagerTableSlotClassName(int slot);
// Sets every expected class ID to -1, then looks each slot's class name up in the class registry.
// Runs once every class is registered and before any manager is loaded.
void InitializeManagerTableClassIDs();
