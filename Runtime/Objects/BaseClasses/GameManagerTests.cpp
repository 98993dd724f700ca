/*
 * Checks that destroying a manager empties the slots that hold it and no others, and that a
 * manager is named after its class, on objects made by Object::Produce.
 */
#include "Runtime/Objects/BaseClasses/GameManager.h"

#include "Runtime/Objects/BaseClasses/ManagerTable.h"

#include <gtest/gtest.h>

TEST(GameManager, DestroyingAManagerClearsEverySlotThatHoldsIt)
{
    Object* timeManager = Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault);
    Object* tagManager = Object::Produce(ClassID(TagManager), 0, kMemBaseObject, kCreateObjectDefault);
    // Slots 7 and 21 share one object, so clearing only the first match would fail; slot 2 holds
    // another manager, which must stay.
    SetManagerInTable(7, timeManager);
    SetManagerInTable(21, timeManager);
    SetManagerInTable(2, tagManager);

    DestroySingleObject(timeManager);
    EXPECT_FALSE(HasManagerInTable(7));
    EXPECT_FALSE(HasManagerInTable(21));
    EXPECT_EQ(tagManager, PeekManagerTable(2));

    DestroySingleObject(tagManager);
    EXPECT_FALSE(HasManagerInTable(2));
}

TEST(GameManager, ManagersAreNamedAfterTheirClass)
{
    for (int classID : {5, 129, 104, 157})
    {
        Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, manager) << classID;
        EXPECT_STREQ(ClassIDToString(classID), manager->GetName());
        EXPECT_NE(nullptr, CastObjectTo<GameManager>(manager));
        DestroySingleObject(manager);
    }
}
