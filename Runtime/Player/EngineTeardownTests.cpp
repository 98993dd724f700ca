#include "Runtime/Player/EngineInitialization.h"

#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace EngineTeardownTests
{
std::string s_Order;

void RecordDestruction(void* label, Object*, int eventKind)
{
    if (eventKind == kObjectWillBeDestroyedEvent)
        s_Order += std::string(static_cast<const char*>(label)) + " ";
}

void Watch(Object& object, const char* label)
{
    object.AddEventCallback(&RecordDestruction, const_cast<char*>(label));
}

// Managers in a few slots (the player settings among them, registered first), a game object kept
// across scene loads and one that is not, then the teardown; the order of destruction is printed.
void TearDownAFilledEngine()
{
    const int managers[] = {ClassID(PlayerSettings), ClassID(TimeManager),   ClassID(QualitySettings),
                            ClassID(InputManager),   ClassID(BuildSettings), ClassID(DelayedCallManager)};
    for (int classID : managers)
    {
        Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        Watch(*manager, manager->GetClassName());
        SetManagerInTable(ManagerSlotOf(classID), manager);
    }
    Orvex::GameObject* kept = NewTestGameObject("kept");
    kept->SetHideFlags(kHideFlagsSurvivesSceneLoad);
    Watch(*kept, "kept");
    Watch(*NewTestGameObject("plain"), "plain");

    DestroyAllObjects();
    bool tableEmpty = true;
    for (int slot = 0; slot < kManagerTableSlotCount; ++slot)
        tableEmpty = tableEmpty && GetManagerFromTable(slot) == nullptr;
    std::fprintf(stderr, "order: %s| table %s\n", s_Order.c_str(), tableEmpty ? "empty" : "not empty");
    std::fflush(stderr);
    _exit(0);
}
} // namespace EngineTeardownTests

// In a process of its own: the teardown deletes every object of the process.
TEST(EngineTeardownDeathTest, GameObjectsGoFirstThenTheManagersFromTheHighestSlotWithThePlayerSettingsLast)
{
    EXPECT_EXIT(EngineTeardownTests::TearDownAFilledEngine(), ::testing::ExitedWithCode(0),
                "order: plain kept QualitySettings BuildSettings DelayedCallManager TimeManager InputManager "
                "PlayerSettings \\| table empty");
}
