#pragma once
// The manager base classes. GameManager is the base of every manager in the manager table;
// GlobalGameManager is the base of the project-wide managers (stored once per player in
// "globalgamemanagers"), LevelGameManager of the per-scene managers. All three are abstract and
// serialize nothing of their own.

#include "Runtime/Objects/BaseClasses/Object.h"

class GameManager : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(GameManager, Object)

    explicit GameManager(MemoryLabel label) : Object(label) {}

    // Leaves every manager-table slot that holds this manager.
    void PrepareForDestroy() override;
    // Called when the player quits and once per frame, on the managers of slots 13 and 14.
    virtual void ShutdownOnQuit() {}
    virtual void FrameUpdate() {}
};

class GlobalGameManager : public GameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)

    explicit GlobalGameManager(MemoryLabel label) : GameManager(label) {}

    // A manager is named after its class.
    const char* GetName() const override { return GetClassName(); }
};

class LevelGameManager : public GameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)

    explicit LevelGameManager(MemoryLabel label) : GameManager(label) {}

    const char* GetName() const override { return GetClassName(); }
};
