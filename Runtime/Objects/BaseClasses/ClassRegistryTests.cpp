/*
 * Checks the class registry from two sides. The first four tests query the process's registry
 * through the free functions, so the engine classes must be registered and the derivation matrix
 * built before they run. The last three each fill a local ClassRegistry with made-up classes or
 * callbacks, which leaves the process's registry untouched. Class ID 7, which no engine class
 * uses, serves as the unregistered ID in the queries of the process's registry.
 */
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"

#include "Runtime/Objects/BaseClasses/Object.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Copies the result into a std::vector, which owns its elements after the temporary array is gone
// and which gtest can compare and print.
std::vector<int> DerivedClasses(int baseClassID, bool onlyConcrete)
{
    dynamic_array<int> result(kMemTempAlloc);
    FindDerivedClasses(baseClassID, result, onlyConcrete);
    return std::vector<int>(result.begin(), result.end());
}

// Neither function is ever run: the registration test compares their addresses to see which
// registration an entry holds.
void NoOpClassCallback() {}
void OtherClassCallback() {}
} // namespace

TEST(ClassRegistry, NamesAndIDsAreLookedUpExactly)
{
    struct Case
    {
        const char* name;
        int classID;
    };
    // The lookup must match case and full length: "gameobject" and the prefix "GameObjec" both
    // give -1. RectTransform is found without its C++ namespace.
    const Case cases[] = {
        {"GameObject", 1},       {"gameobject", -1}, {"Transform", 4}, {"RectTransform", 224},
        {"DirectorPlayer", 320}, {"Object", 0},      {"", -1},         {"GameObjec", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.classID, StringToClassID(c.name)) << c.name;
    EXPECT_EQ(1, StringToClassID(CoreString("GameObject")));
    EXPECT_EQ(-1, StringToClassID(static_cast<const char*>(nullptr)));

    EXPECT_STREQ("", ClassIDToString(7));
    EXPECT_STREQ("MonoBehaviour", ClassIDToString(114));
    // 0 is also Object's own ID, so this result alone can't tell Object from an unregistered class
    // such as 7 below.
    EXPECT_EQ(0, GetBaseClassID(ClassID(Object)));
    EXPECT_EQ(ClassID(Transform), GetBaseClassID(ClassID(RectTransform)));
    // A base may have the larger ID: Animator is 95 and its base DirectorPlayer is 320.
    EXPECT_EQ(ClassID(DirectorPlayer), GetBaseClassID(ClassID(Animator)));
    EXPECT_EQ(0, GetBaseClassID(7));
}

// Checked against the registry itself, so that a class added to the engine class list needs no
// edit here.
TEST(ClassRegistry, FindDerivedClassesListsTheHierarchyInAscendingOrder)
{
    for (int base : {int(ClassID(Component)), int(ClassID(LevelGameManager)), int(ClassID(Texture))})
    {
        SCOPED_TRACE(ClassIDToString(base));
        std::vector<int> expectedAll;
        std::vector<int> expectedConcrete;
        // Walking the IDs upwards makes the expected lists ascending, so the vector comparisons
        // below check order as well as content.
        for (int classID = 0; classID < kClassIDSlotCount; ++classID)
        {
            const ClassTypeRecord* record = FindClassTypeRecord(classID);
            if (record == nullptr || !IsDerivedFromClassID(classID, base))
                continue;
            expectedAll.push_back(classID);
            if (!record->isAbstract)
                expectedConcrete.push_back(classID);
        }
        EXPECT_EQ(expectedAll, DerivedClasses(base, false));
        EXPECT_EQ(expectedConcrete, DerivedClasses(base, true));
    }
    // The expected lists above rely on the same derivation test as the code under test, so an
    // error common to both would go unnoticed. These fixed IDs guard against that: 2 is Component
    // itself, 4 derives from it directly, and 224 reaches it through Transform.
    const std::vector<int> components = DerivedClasses(ClassID(Component), false);
    for (int member : {2, 4, 8, 25, 114, 224, 320})
        EXPECT_NE(components.end(), std::find(components.begin(), components.end(), member)) << member;
    EXPECT_TRUE(DerivedClasses(7, false).empty());
}

TEST(ClassRegistry, EveryRegisteredClassDerivesFromItselfAndObject)
{
    int registered = 0;
    // Starts one below and ends one above the valid range, so both out-of-range IDs must come back
    // as unregistered and derived from nothing.
    for (int classID = -1; classID <= kClassIDSlotCount; ++classID)
    {
        const bool isRegistered = FindClassTypeRecord(classID) != nullptr;
        registered += isRegistered;
        EXPECT_EQ(isRegistered, IsDerivedFromClassID(classID, classID)) << classID;
        EXPECT_EQ(isRegistered, IsDerivedFromClassID(classID, ClassID(Object))) << classID;
    }
    EXPECT_GT(registered, 0); // which ones: ObjectModelStartup.RegistersEveryEngineClassBelowTheSlotCount
    // Takes two steps up the hierarchy: Cubemap derives from Texture2D, which derives from
    // Texture. The reverse question below must be false.
    EXPECT_TRUE(IsDerivedFromClassID(ClassID(Cubemap), ClassID(Texture)));
    EXPECT_TRUE(IsDerivedFromClassID(ClassID(Shader), ClassID(TextAsset)));
    EXPECT_FALSE(IsDerivedFromClassID(ClassID(Texture), ClassID(Cubemap)));
    EXPECT_FALSE(IsDerivedFromClassID(ClassID(Transform), ClassID(GameManager)));
}

TEST(ClassRegistry, RecordsCarryFactoryAndAbstractFlag)
{
    const ClassTypeRecord* object = FindClassTypeRecord(ClassID(Object));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(nullptr, object->base);
    EXPECT_EQ(nullptr, object->factory);
    EXPECT_TRUE(object->isAbstract);

    const ClassTypeRecord* renderer = FindClassTypeRecord(ClassID(Renderer));
    ASSERT_NE(nullptr, renderer);
    EXPECT_TRUE(renderer->isAbstract);
    // Compares addresses: the base pointer must lead to the very record that a lookup of Component
    // returns.
    EXPECT_EQ(FindClassTypeRecord(ClassID(Component)), renderer->base);

    const ClassTypeRecord* gameObject = FindClassTypeRecord(ClassID(GameObject));
    ASSERT_NE(nullptr, gameObject);
    EXPECT_FALSE(gameObject->isAbstract);
    EXPECT_STREQ("GameObject", gameObject->name);
    EXPECT_GT(gameObject->size, int(sizeof(Object)));
}

TEST(ClassRegistry, SecondCallbackRegistrationIsReportedAndReplacesTheFirst)
{
    ClassRegistry registry;
    registry.RegisterClassCallbacks(7, &NoOpClassCallback, &NoOpClassCallback, nullptr, nullptr);
    {
        LogCapture log;
        log.ExpectError("ClassID: 7 is already registered. ClassID's have to be unique");
        // The new registration replaces the whole entry and merges nothing: initialize held
        // NoOpClassCallback and must be null afterwards.
        registry.RegisterClassCallbacks(7, &OtherClassCallback, nullptr, nullptr, &OtherClassCallback);
    }
    const ClassRegistrationEntry* entry = registry.FindRegistrationEntry(7);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(&OtherClassCallback, entry->registerClass);
    EXPECT_EQ(nullptr, entry->initialize);
    EXPECT_EQ(&OtherClassCallback, entry->cleanup);
    // Entries below the registered one exist and are empty.
    ASSERT_NE(nullptr, registry.FindRegistrationEntry(3));
    EXPECT_EQ(nullptr, registry.FindRegistrationEntry(3)->registerClass);
}

TEST(ClassRegistry, TypesRegisterOnceAndTheMatrixFollowsBasePointers)
{
    ClassRegistry registry;
    registry.RegisterClassType(0, -1, "Object", 8, nullptr, true);
    registry.RegisterClassType(10, 0, "Base", 8, nullptr, false);
    registry.RegisterClassType(20, 10, "Derived", 8, nullptr, false);
    // Class 20 is already registered, so this call must change neither its name nor its base, and
    // "Again" must not become a known name.
    registry.RegisterClassType(20, 0, "Again", 8, nullptr, false);
    // A base that is not registered yet leaves the record without a base.
    registry.RegisterClassType(30, 40, "Orphan", 8, nullptr, false);
    // Until the matrix is built, IsDerivedFrom answers false for every pair.
    registry.BuildDerivationMatrix();

    EXPECT_STREQ("Derived", registry.ClassIDToString(20));
    EXPECT_EQ(-1, registry.StringToClassID("Again"));
    EXPECT_TRUE(registry.IsDerivedFrom(20, 10));
    EXPECT_TRUE(registry.IsDerivedFrom(20, 0));
    EXPECT_FALSE(registry.IsDerivedFrom(10, 20));
    // The orphan still derives from itself, but without a base pointer it does not reach Object.
    // Class 40 was only named as a base, never registered, so it does not even derive from itself.
    EXPECT_TRUE(registry.IsDerivedFrom(30, 30));
    EXPECT_FALSE(registry.IsDerivedFrom(30, 0));
    EXPECT_FALSE(registry.IsDerivedFrom(40, 40));
    EXPECT_FALSE(registry.IsDerivedFrom(-1, 0));
    EXPECT_FALSE(registry.IsDerivedFrom(0, kClassIDSlotCount));
}

TEST(ClassRegistry, CallbackPassesRunInAscendingClassIDOrderAndCleanupFreesTheTable)
{
    // The callbacks are plain function pointers, so the lambdas can't capture; they reach the
    // local vector through this static pointer.
    static std::vector<int>* s_Calls;
    std::vector<int> calls;
    s_Calls = &calls;
    ClassRegistry registry;
    // Class 9 is registered before class 2, so the expected order can't come from the order of
    // registration. Positive numbers record the init pass, negative ones the cleanup pass.
    registry.RegisterClassCallbacks(
        9, nullptr, [] { s_Calls->push_back(9); }, nullptr, [] { s_Calls->push_back(-9); });
    registry.RegisterClassCallbacks(
        2, nullptr, [] { s_Calls->push_back(2); }, nullptr, [] { s_Calls->push_back(-2); });
    registry.CallInitCallbacks();
    registry.CallCleanupCallbacks();
    // Cleanup also runs in ascending order, not in reverse: -2 comes before -9. The null entries
    // for the IDs in between are passed over.
    EXPECT_EQ((std::vector<int>{2, 9, -2, -9}), calls);
    EXPECT_EQ(nullptr, registry.FindRegistrationEntry(2));
}
