/*
 * Makes a dying manager take itself out of the manager table, so that no slot keeps a pointer to
 * freed memory.
 */
#include "Runtime/Objects/BaseClasses/GameManager.h"

#include "Runtime/Objects/BaseClasses/ManagerTable.h"

ORVEX_IMPLEMENT_ABSTRACT_CLASS(GameManager, GameManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(GlobalGameManager, GlobalGameManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(LevelGameManager, LevelGameManager, nullptr, nullptr, nullptr)

void GameManager::PrepareForDestroy()
{
    // One manager may hold several slots, so the search goes on after a match.
    for (int slot = 0; slot < kManagerTableSlotCount; ++slot)
    {
        if (GetManagerFromTable(slot) == this)
            SetManagerInTable(slot, nullptr);
    }
}
