#include "Runtime/Objects/BaseClasses/ManagerTable.h"

namespace
{
constexpr ManagerTable MakeEmptyManagerTable()
{
    ManagerTable table{};
    for (SInt32& classID : table.expectedClassIDs)
        classID = -1;
    return table;
}

ManagerTable s_ManagerTable = MakeEmptyManagerTable();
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
