/*
 * Holds the process's one table of manager pointers, together with the class expected in each
 * slot. The slot names are gathered from the engine class lists at compile time;
 * InitializeManagerTableClassIDs later turns them into class IDs through the class registry, which
 * must be filled by then. The accessors index the arrays directly, so a slot must lie in 0 to 26.
 */
#include "Runtime/Objects/BaseClasses/ManagerTable.h"

#include "Runtime/Objects/BaseClasses/ClassRegistry.h"

namespace
{
constexpr ManagerTable MakeEmptyManagerTable()
{
    ManagerTable table{};
    for (SInt32& classID : table.expectedClassIDs)
        classID = -1;
    return table;
}

// The initialiser is a constant expression, so the table is ready before any constructor of a
// global object runs.
ManagerTable s_ManagerTable = MakeEmptyManagerTable();

// Each slot's class name, from the engine class list: the managers it gives slots to and the
// slots of classes this system does not have.
struct SlotClassNames
{
    const char* names[kManagerTableSlotCount] = {};
    // How many classes claimed the slot; anything but 1 is a mistake in the lists.
    int namings[kManagerTableSlotCount] = {};
};

constexpr SlotClassNames MakeSlotClassNames()
{
    SlotClassNames result;
// Classes without a slot carry a negative number in the list and are passed over.
#define ORVEX_NAME_MANAGER_SLOT(id, name, ns, base, library, kind, slot) \
    if (slot >= 0)                                                       \
    {                                                                    \
        result.names[slot] = #name;                                      \
        ++result.namings[slot];                                          \
    }
#define ORVEX_NAME_ABSENT_MANAGER_SLOT(slot, name) \
    result.names[slot] = #name;                    \
    ++result.namings[slot];
    ORVEX_ENGINE_CLASSES(ORVEX_NAME_MANAGER_SLOT)
    ORVEX_ABSENT_MANAGER_CLASSES(ORVEX_NAME_ABSENT_MANAGER_SLOT)
#undef ORVEX_NAME_MANAGER_SLOT
#undef ORVEX_NAME_ABSENT_MANAGER_SLOT
    return result;
}

constexpr bool EverySlotNamedOnce(const SlotClassNames& names)
{
    for (int count : names.namings)
    {
        if (count != 1)
            return false;
    }
    return true;
}

constexpr SlotClassNames kSlotClassNames = MakeSlotClassNames();
// A slot claimed twice or by no class stops the build here, so each name looked up below is
// present.
static_assert(EverySlotNamedOnce(kSlotClassNames), "every manager-table slot has exactly one class");
} // namespace

ManagerTable& GetManagerTable()
{
    return s_ManagerTable;
}

Object* GetManagerFromTable(int slot)
{
    return s_ManagerTable.managers[slot];
}

Object* PeekManagerTable(int slot)
{
    return s_ManagerTable.managers[slot];
}

bool HasManagerInTable(int slot)
{
    return s_ManagerTable.managers[slot] != nullptr;
}

void SetManagerInTable(int slot, Object* manager)
{
    s_ManagerTable.managers[slot] = manager;
}

const char* GetManagerTableSlotClassName(int slot)
{
    return kSlotClassNames.names[slot];
}

void InitializeManagerTableClassIDs()
{
    for (SInt32& classID : s_ManagerTable.expectedClassIDs)
        classID = -1;
    for (int slot = 0; slot < kManagerTableSlotCount; ++slot)
        s_ManagerTable.expectedClassIDs[slot] = GetClassRegistry().StringToClassID(kSlotClassNames.names[slot]);
}
