/*
 * Exercises Orvex::GameObject through its public interface: activation walks, active lists,
 * component entries, the message mask, serialization and the repairs made after loading. Test
 * components write their hooks as text to the shared log behind TestHookLog, and comparing that
 * text proves the order of calls as well as their effect. Damaged component lists come from
 * hand-built byte images read into a bare game object, which lets an entry name a missing, foreign
 * or repeated component. The fixture destroys the hierarchies whose roots it holds; an object
 * outside them has to be destroyed by the test that made it.
 */
#include "Runtime/Objects/GameObject/GameObject.h"

#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/SerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Two component classes with different class IDs, so that typed lookups and class IDs in entries
// can tell them apart. Their hooks land in the log as name, hook and argument, for example
// "child.Deactivate(0)".
typedef RecordingComponent<ClassID(MeshFilter)> FilterComponent;
typedef RecordingComponent<ClassID(Camera)> CameraComponent;

// Copies the addresses in list order, so a test can ask for the last entry as well as for
// membership. The copy does not follow later changes: take a new one after a tag or active switch
// changes.
std::vector<Orvex::GameObject*> ListContents(List<Orvex::GameObject>& list)
{
    std::vector<Orvex::GameObject*> contents;
    for (Orvex::GameObject& gameObject : list)
        contents.push_back(&gameObject);
    return contents;
}

bool IsInList(List<Orvex::GameObject>& list, Orvex::GameObject* gameObject)
{
    const std::vector<Orvex::GameObject*> contents = ListContents(list);
    return std::find(contents.begin(), contents.end(), gameObject) != contents.end();
}

// The transform belongs to no game object yet. A test attaches it with AddComponentInternal, or
// puts its instance ID into an image and lets the repair set the link back to the owner.
Transform* ProduceTransform(int classID)
{
    Transform* transform = static_cast<Transform*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    transform->InitializeDefaults();
    return transform;
}

// A component that switches its game object back on while it is being switched off.
class ReactivatingComponent : public Orvex::Component
{
public:
    explicit ReactivatingComponent(MemoryLabel label) : Component(label) {}
    int QueryClassID() const override { return ClassID(MeshFilter); }
    // Runs in the middle of the owner's deactivation walk, so this call tries to start a second
    // walk on an object that is still being walked.
    void Deactivate(int) override { GetGameObject().Activate(); }
};

// A component whose post-load walks its game object's list, as components do that join their
// managers (an audio listener looking for its filters).
class ListWalkingComponent : public Orvex::Component
{
public:
    explicit ListWalkingComponent(MemoryLabel label) : Component(label) {}
    int QueryClassID() const override { return ClassID(MeshFilter); }
    // Records what the list looks like at the moment of the post-load: mode, number of entries,
    // null entries and the component's own index. A post-load that comes too early, before a
    // repair has dropped its entries, therefore shows up as different text in the log.
    void PostLoad(int mode) override
    {
        const Orvex::GameObject& gameObject = GetGameObject();
        int missing = 0;
        // GetComponentPtrAtIndex is needed here because GetComponentAtIndex dereferences the
        // entry, and an entry whose component was not found holds null.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            missing += gameObject.GetComponentPtrAtIndex(i) == nullptr ? 1 : 0;
        TestHookLog().push_back("PostLoad(" + std::to_string(mode) + ") over " +
                                std::to_string(gameObject.GetComponentCount()) + " entries, " +
                                std::to_string(missing) + " missing, at " +
                                std::to_string(gameObject.GetComponentIndex(this)));
    }
};

} // namespace

// Owns the root objects of a test. The hook log outlives a single test, so SetUp empties it;
// without that, hooks logged by an earlier test's teardown would appear in the next comparison.
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { TestHookLog().clear(); }
    void TearDown() override
    {
        // Destroying a root takes its hierarchy along, which is why children are not registered.
        // Objects a test builds without MakeRoot must be pushed to m_Roots or destroyed in the
        // test itself.
        for (Orvex::GameObject* gameObject : m_Roots)
            DestroyTestHierarchy(gameObject);
    }

    // The true passed on asks for a game object that already has a transform; tests that need one
    // without a transform call NewTestGameObject with false and register the result themselves.
    Orvex::GameObject* MakeRoot(const char* name, bool active = true)
    {
        m_Roots.push_back(NewTestGameObject(name, true, active));
        return m_Roots.back();
    }

    // A child whose transform is parented under the parent's transform.
    Orvex::GameObject* MakeChild(Orvex::GameObject* parent, const char* name, bool active = true)
    {
        // The child starts as a root of its own and is parented afterwards, so its state in the
        // hierarchy depends on the parent change: under an inactive parent it ends up inactive
        // although its own switch stays on.
        Orvex::GameObject* child = NewTestGameObject(name, true, active);
        child->QueryTransform()->SetParent(parent->QueryTransform(), Transform::kWorldValuesStay);
        return child;
    }

    // Roots to destroy in TearDown. An object that is already under a registered root must not be
    // added, or it would be destroyed twice.
    std::vector<Orvex::GameObject*> m_Roots;
};

// Checks both sides of the upper limit: 31 is stored, 32 logs the error and leaves the earlier 31
// in place rather than clamping or clearing it.
TEST_F(GameObjectTest, LayersOutsideTheRangeAreRefused)
{
    Orvex::GameObject* gameObject = MakeRoot("Layered");
    gameObject->SetLayer(31);
    {
        LogCapture log;
        log.ExpectError("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        gameObject->SetLayer(32);
    }
    EXPECT_EQ(31u, gameObject->GetLayer());
}

TEST_F(GameObjectTest, ActiveObjectsSitInTheListOfTheirTag)
{
    Orvex::ActiveGameObjectLists& lists = *Orvex::GetActiveGameObjectLists();
    Orvex::GameObject* first = MakeRoot("First");
    Orvex::GameObject* tagged = MakeRoot("Tagged");
    Orvex::GameObject* inactive = MakeRoot("Inactive", false);
    // Gives the tagged list an entry of its own, so that finding a later arrival at the back shows
    // that it was appended and is not merely the sole entry.
    first->SetTag(3);
    EXPECT_TRUE(IsInList(lists.untagged, tagged));
    EXPECT_FALSE(IsInList(lists.untagged, inactive));
    EXPECT_FALSE(IsInList(lists.tagged, inactive));

    tagged->SetTag(5);
    EXPECT_FALSE(IsInList(lists.untagged, tagged));
    EXPECT_EQ(tagged, ListContents(lists.tagged).back());

    // A tag alone does not put an inactive object into a list. The tag is kept, and the activation
    // that follows uses it to choose the tagged list, where the object lands behind the one tagged
    // just before.
    inactive->SetTag(5);
    EXPECT_FALSE(IsInList(lists.tagged, inactive));
    inactive->Activate();
    EXPECT_EQ(inactive, ListContents(lists.tagged).back());
    inactive->Deactivate(kDeactivateNormal);
    EXPECT_FALSE(IsInList(lists.tagged, inactive));
}

TEST_F(GameObjectTest, ActiveStateFollowsParentAndPersistence)
{
    Orvex::GameObject* parent = MakeRoot("Parent", false);
    Orvex::GameObject* child = MakeChild(parent, "Child");
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_FALSE(IsInList(Orvex::GetActiveGameObjectLists()->untagged, child));

    // The child's switch is not touched. The walk started at the parent reaches it, recomputes its
    // state and links it into the untagged list.
    parent->Activate();
    EXPECT_TRUE(child->IsActiveInHierarchy());
    EXPECT_TRUE(IsInList(Orvex::GetActiveGameObjectLists()->untagged, child));

    // An object stored in a file is never active, whatever its switch says.
    Orvex::GameObject* prefab = NewTestGameObject("Prefab", true, false);
    m_Roots.push_back(prefab);
    // Persistence is set before the switch goes on, so the object was never active and the call to
    // Activate is the one that has to respect the flag.
    prefab->SetIsPersistent(true);
    prefab->Activate();
    EXPECT_TRUE(prefab->IsSelfActive());
    EXPECT_FALSE(prefab->IsActiveInHierarchy());
}

// Shows the two timings of a walk. Deactivate reaches components during the walk, while
// PostLoad(8) is queued until the walk ends; in both cases the child's entry comes before the
// parent's.
TEST_F(GameObjectTest, WalksVisitChildrenBeforeTheParentsOwnComponents)
{
    Orvex::GameObject* parent = MakeRoot("Parent");
    Orvex::GameObject* child = MakeChild(parent, "Child");
    parent->AddComponentInternal(*FilterComponent::Create("parent"));
    child->AddComponentInternal(*FilterComponent::Create("child"));
    // Adding components to active objects has already logged a PostLoad(8) for both, which would
    // otherwise stand in front of the deactivation entries compared below.
    TestHookLog().clear();

    parent->Deactivate(kDeactivateNormal);
    EXPECT_EQ((std::vector<std::string>{"child.Deactivate(0)", "parent.Deactivate(0)"}), TestHookLog());

    // Activation queues the children's components first and post-loads only after the walk.
    TestHookLog().clear();
    parent->Activate();
    EXPECT_EQ((std::vector<std::string>{"child.PostLoad(8)", "parent.PostLoad(8)"}), TestHookLog());

    // A child that is switched off does not change, so it hears nothing.
    child->Deactivate(kDeactivateGameObjectDestroyed);
    TestHookLog().clear();
    parent->Deactivate(kDeactivateNormal);
    EXPECT_EQ((std::vector<std::string>{"parent.Deactivate(0)"}), TestHookLog());
}

TEST_F(GameObjectTest, ANestedWalkOnTheSameObjectIsRefused)
{
    Orvex::GameObject* gameObject = MakeRoot("Nested");
    // Built directly instead of through Object::Produce, so it has to be given an instance ID
    // before it joins the game object.
    Orvex::Component* reactivating = ORVEX_NEW(ReactivatingComponent, kMemBaseObject)(kMemBaseObject);
    Object::AllocateInstanceID(reactivating);
    gameObject->AddComponentInternal(*reactivating);
    {
        LogCapture log;
        log.ExpectError("GameObject is already being activated or deactivated.");
        gameObject->Deactivate(kDeactivateNormal);
    }
    // The nested Activate turns the switch back on before its walk is refused, so the outer walk's
    // result stands: the switch says on, the hierarchy state says inactive. The walking flag must
    // be cleared all the same, or later activation changes on this object would be refused too.
    EXPECT_FALSE(gameObject->IsActivating());
    EXPECT_TRUE(gameObject->IsSelfActive());
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
}

TEST_F(GameObjectTest, AddingAComponentAttachesItAndUpdatesTheMessageMask)
{
    Orvex::GameObject* gameObject = MakeRoot("Mask");
    // Set before any component is added, so the first component can only have the value 2 by
    // taking it over in AddComponentInternal.
    gameObject->SetHideFlags(2);
    FilterComponent* first = FilterComponent::Create("first", 0x1);
    gameObject->AddComponentInternal(*first);
    EXPECT_EQ(gameObject, first->GetGameObjectPtr());
    EXPECT_EQ(2u, first->GetHideFlags());
    EXPECT_EQ(0x1u, gameObject->GetSupportedMessages());

    CameraComponent* second = CameraComponent::Create("second", 0x8);
    gameObject->AddComponentInternal(*second);
    // The mask is the union of the components' masks: 0x1 | 0x8 = 0x9.
    EXPECT_EQ(0x9u, gameObject->GetSupportedMessages());
    // A component is post-loaded before the mask is updated, so its PostLoad stands ahead of the
    // notice. When the mask goes from 1 to 9 the notice reaches all components, the first one
    // again included, not just the newcomer.
    EXPECT_EQ(
        (std::vector<std::string>{"first.PostLoad(8)", "first.SupportedMessagesDidChange(1)", "second.PostLoad(8)",
                                  "first.SupportedMessagesDidChange(9)", "second.SupportedMessagesDidChange(9)"}),
        TestHookLog());

    // While the object is being destroyed the mask stays 0.
    TestHookLog().clear();
    gameObject->PrepareComponentsForDestroy();
    EXPECT_EQ((std::vector<std::string>{"first.WillDestroyComponent(0)", "second.WillDestroyComponent(0)"}),
              TestHookLog());
    gameObject->UpdateSupportedMessages();
    EXPECT_EQ(0u, gameObject->GetSupportedMessages());

    // New flags replace the old ones on the components: the 2 taken over earlier becomes 4, not 2
    // | 4 = 6.
    gameObject->SetHideFlags(kHideFlagsSurvivesSceneLoad);
    EXPECT_EQ(4u, second->GetHideFlags());
    // An attached component has no name of its own: it reads and writes the name of its game
    // object. Once detached it falls back to its class name, as the check for "Camera" below
    // shows.
    EXPECT_STREQ("Mask", second->GetName());
    second->SetName("Renamed");
    EXPECT_STREQ("Renamed", gameObject->GetName());

    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(second));
    EXPECT_EQ(nullptr, second->GetGameObjectPtr());
    EXPECT_STREQ("Camera", second->GetName());
    EXPECT_EQ(-1, gameObject->GetComponentIndex(second));
    // Removal detaches the component without destroying it, and the fixture's teardown can no
    // longer reach it through the game object.
    DestroySingleObject(second);
}

TEST_F(GameObjectTest, ComponentQueriesUseTheEntriesClasses)
{
    FakeGameObjectServices services;
    // Two conflicting classes are listed so that the search has to go on past the first. Neither
    // the transform nor the camera derives from Renderer, so the result is the filter, found
    // through the second class.
    services.conflicts[ClassID(MeshRenderer)] = {ClassID(Renderer), ClassID(MeshFilter)};
    Orvex::GameObject* gameObject = MakeRoot("Queries");
    CameraComponent* camera = CameraComponent::Create("camera");
    FilterComponent* filter = FilterComponent::Create("filter");
    gameObject->AddComponentInternal(*camera);
    gameObject->AddComponentInternal(*filter);

    EXPECT_EQ(camera, gameObject->QueryComponentExact(ClassID(Camera)));
    // The exact query compares class IDs and ignores ancestry: a Camera is a Behaviour, yet asking
    // for exactly Behaviour finds nothing, while the derived query on the next line finds the
    // camera.
    EXPECT_EQ(nullptr, gameObject->QueryComponentExact(ClassID(Behaviour)));
    EXPECT_EQ(camera, gameObject->QueryComponentDerived(ClassID(Behaviour)));
    // Every entry derives from Component, so the answer is simply the first in list order, which
    // is the transform at index 0.
    EXPECT_EQ(gameObject->QueryTransform(), gameObject->QueryComponentDerived(ClassID(Component)));
    EXPECT_EQ(3, gameObject->CountDerivedComponents(ClassID(Component)));
    EXPECT_EQ(filter, gameObject->FindConflictingComponent(ClassID(MeshRenderer)));
    EXPECT_EQ(nullptr, gameObject->FindConflictingComponent(ClassID(Camera)));
}

TEST_F(GameObjectTest, CheckConsistencyMovesTheTransformToTheFront)
{
    Orvex::GameObject* gameObject = MakeRoot("Late transform", false);
    Transform* transform = gameObject->QueryTransform();
    // Removal leaves the transform alive but detached; the pointer taken above is what brings it
    // back at the end of the list, giving filter, camera, transform.
    gameObject->RemoveComponentAtIndex(0);
    gameObject->AddComponentInternal(*FilterComponent::Create("filter"));
    gameObject->AddComponentInternal(*CameraComponent::Create("camera"));
    gameObject->AddComponentInternal(*transform);
    ASSERT_EQ(2, gameObject->GetComponentIndex(transform));

    LogCapture log;
    gameObject->CheckConsistency();
    EXPECT_EQ(0, gameObject->GetComponentIndex(transform));
    // The move keeps the other entries in order: filter, camera, transform becomes transform,
    // filter, camera. Exchanging the first and last entries instead would give transform, camera,
    // filter and fail here.
    EXPECT_EQ(ClassID(MeshFilter), gameObject->GetComponentClassIDAtIndex(1));
    EXPECT_EQ(ClassID(Camera), gameObject->GetComponentClassIDAtIndex(2));
}

TEST_F(GameObjectTest, CheckConsistencyAddsAMissingTransform)
{
    FakeGameObjectServices services;
    Orvex::GameObject* gameObject = NewTestGameObject("No transform", false, false);
    m_Roots.push_back(gameObject);
    gameObject->AddComponentInternal(*FilterComponent::Create("filter"));
    {
        LogCapture log;
        log.ExpectError("Transform component could not be found on game object. Adding one!");
        gameObject->CheckConsistency();
    }
    // The new transform must end up in front of the filter that was there first. The assertion
    // leaves the test when the count is wrong, so the index below is not read from a list of
    // unexpected size.
    ASSERT_EQ(2, gameObject->GetComponentCount());
    EXPECT_EQ(ClassID(Transform), gameObject->GetComponentClassIDAtIndex(0));
}

namespace
{
// Builds the binary image of a game object as the test transfer reads it (no file flag: each
// reference is the instance ID and eight zero bytes).
std::vector<UInt8> GameObjectImage(const std::vector<std::pair<SInt32, SInt32>>& components, UInt32 layer,
                                   const char* name, UInt16 tag, bool active)
{
    // Writes the fields one by one instead of calling GameObject::Transfer, which makes it an
    // independent statement of the layout and allows entries whose class or reference is wrong.
    // The order must follow Transfer: components, layer, name, tag, active switch. An entry takes
    // 4 + 4 + 8 = 16 bytes.
    return WriteBytes(kNoTransferInstructionFlags, [&](auto& writer) {
        SInt32 count = SInt32(components.size());
        writer.Transfer(count, "size");
        for (std::pair<SInt32, SInt32> entry : components)
        {
            SInt64 pathID = 0;
            writer.Transfer(entry.first, "first");
            writer.Transfer(entry.second, "m_FileID");
            writer.Transfer(pathID, "m_PathID");
        }
        writer.Transfer(layer, "m_Layer");
        CoreString text(name);
        writer.Transfer(text, "m_Name");
        writer.Transfer(tag, "m_Tag");
        writer.Transfer(active, "m_IsActive");
    });
}

// Runs nothing but the transfer: no consistency check and no post-load. The list is therefore
// exactly what the data gave, with null and repeated entries still in it, and the components do
// not yet point back to this object. The caller has to destroy the result or register it as a
// root.
Orvex::GameObject* ReadGameObject(std::vector<UInt8> bytes)
{
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    ReadBytes(bytes, kNoTransferInstructionFlags, [&](auto& reader) { gameObject->Transfer(reader); });
    return gameObject;
}
} // namespace

TEST_F(GameObjectTest, SerializedLayoutIsComponentsLayerNameTagAndActiveFlag)
{
    Orvex::GameObject* gameObject = MakeRoot("Hello");
    gameObject->SetLayer(5);
    gameObject->SetTag(7);
    const SInt32 transformID = gameObject->QueryTransform()->GetInstanceID();

    const std::vector<UInt8> bytes =
        WriteBytes(kNoTransferInstructionFlags, [&](auto& writer) { gameObject->Transfer(writer); });
    const std::vector<UInt8> expected = GameObjectImage({{ClassID(Transform), transformID}}, 5, "Hello", 7, true);
    EXPECT_EQ(expected, bytes);
    // 4 count + 16 entry + 4 layer + 4 length + 5 characters + 3 padding + 2 tag + 1 flag.
    EXPECT_EQ(39u, bytes.size());

    // Copies between objects leave the component list out.
    const std::vector<UInt8> copy = WriteBytes(kIgnoreObjectLinks, [&](auto& writer) { gameObject->Transfer(writer); });
    // The first 20 bytes are the component list: 4 for the count and 16 for the one entry. As 20
    // is a multiple of four, the padding after the name is the same in the shorter image.
    EXPECT_EQ(std::vector<UInt8>(expected.begin() + 20, expected.end()), copy);

    // Reading resolves the component pointers at once.
    Orvex::GameObject* read = ReadGameObject(bytes);
    ASSERT_EQ(1, read->GetComponentCount());
    EXPECT_EQ(gameObject->QueryTransform(), &read->GetComponentAtIndex(0));
    EXPECT_STREQ("Hello", read->GetName());
    EXPECT_EQ(5u, read->GetLayer());
    EXPECT_EQ(7u, read->GetTag());
    EXPECT_TRUE(read->IsSelfActive());
    // The transform stays with the original: only the copy itself goes.
    DestroySingleObject(read);
}

TEST_F(GameObjectTest, ComponentsSerializeTheirGameObjectLink)
{
    Orvex::GameObject* gameObject = MakeRoot("Owner");
    FilterComponent* filter = FilterComponent::Create("filter");
    gameObject->AddComponentInternal(*filter);

    const std::vector<UInt8> bytes =
        WriteBytes(kNoTransferInstructionFlags, [&](auto& writer) { filter->Transfer(writer); });
    // The component writes nothing but its link here: 4 bytes of instance ID and 8 zero bytes. The
    // ID comes first, so copying the first four bytes is enough to compare it.
    ASSERT_EQ(12u, bytes.size());
    SInt32 writtenID;
    std::memcpy(&writtenID, bytes.data(), sizeof(writtenID));
    EXPECT_EQ(gameObject->GetInstanceID(), writtenID);

    const std::vector<UInt8> ignored = WriteBytes(kIgnoreObjectLinks, [&](auto& writer) { filter->Transfer(writer); });
    EXPECT_TRUE(ignored.empty());

    // A component that names a game object which does not list it is added back.
    FilterComponent* loaded = FilterComponent::Create("loaded");
    // Reading the first component's bytes into a second one gives it a link to the game object
    // while that object's list knows nothing of it, which is the one-sided link the check has to
    // mend.
    ReadBytes(bytes, kNoTransferInstructionFlags, [&](auto& reader) { loaded->Transfer(reader); });
    EXPECT_EQ(gameObject, loaded->GetGameObjectPtr());
    {
        LogCapture log;
        log.ExpectError("CheckConsistency: GameObject does not reference component MeshFilter. Fixing.");
        loaded->CheckConsistency();
    }
    // Appended behind the transform at 0 and the first filter at 1. The second check below meets a
    // component that is now listed, so there is nothing left to add back.
    EXPECT_EQ(2, gameObject->GetComponentIndex(loaded));
    loaded->CheckConsistency();
}

// A component that its game object does not list is taken back while the game object's own list
// still holds what its repair drops: it is post-loaded only once every repair of the load is done.
TEST_F(GameObjectTest, ComponentsTakenBackInARepairArePostLoadedOnceTheListIsRepaired)
{
    FakePersistentManager manager;
    Transform* transform = ProduceTransform(ClassID(Transform));
    Orvex::GameObject* gameObject = nullptr;
    {
        LogCapture log;
        log.ExpectError("The reference m_Component of an object names a GameObject, which is not a Component; it "
                        "reads as null.");
        Orvex::GameObject* self = MakeRoot("Self");
        // The second entry names a game object that exists but is no component, so it reads as
        // null. The list the repair starts from is thus the transform, not yet linked back,
        // followed by one missing entry.
        gameObject = ReadGameObject(GameObjectImage(
            {{ClassID(Transform), transform->GetInstanceID()}, {ClassID(MeshFilter), self->GetInstanceID()}}, 0,
            "Loaded", 0, true));
    }
    m_Roots.push_back(gameObject);
    // A walking component read as naming the game object, which does not list it.
    const auto readNaming = [](Orvex::GameObject* owner) {
        ListWalkingComponent* component = ORVEX_NEW(ListWalkingComponent, kMemBaseObject)(kMemBaseObject);
        Object::AllocateInstanceID(component);
        // Writes the link the way a component serializes it and reads it back. That sets the
        // component's side alone; AddComponentInternal would also have added it to the owner's
        // list and post-loaded it.
        const std::vector<UInt8> link = WriteBytes(kNoTransferInstructionFlags, [&](auto& writer) {
            ObjectPointerReference<Orvex::GameObject> reference(owner, "m_GameObject");
            writer.Transfer(reference, "m_GameObject");
        });
        ReadBytes(link, kNoTransferInstructionFlags, [&](auto& reader) { component->Transfer(reader); });
        return component;
    };
    ListWalkingComponent* walker = readNaming(gameObject);

    PostLoadQueue queue(kMemTempAlloc);
    queue.Add(*gameObject);
    queue.Add(*transform);
    queue.Add(*walker);
    TestHookLog().clear();
    {
        LogCapture log;
        log.ExpectError("CheckConsistency: GameObject does not reference component MeshFilter. Fixing.");
        log.ExpectError("Failed to load component (MeshFilter)! Removing it!");
        log.ExpectError("Component (Transform) has a broken GameObject reference. Fixing!");
        queue.CheckConsistencyOfLoaded();
    }
    // Taken back, the walker stands third behind the transform and the null entry; a post-load at
    // that moment would log 3 entries, 1 missing, at 2. Dropping the null entry first moves it to
    // index 1 of 2. The mode is 8 because the object was read with its switch on and is active.
    EXPECT_EQ(std::vector<std::string>{"PostLoad(8) over 2 entries, 0 missing, at 1"}, TestHookLog());

    // Outside a repair the component is post-loaded as it is taken back.
    Orvex::GameObject* other = MakeRoot("Other", false);
    // This owner is inactive, hence mode 0 below, and its list needs no repair: the component
    // simply follows the transform at index 1.
    ListWalkingComponent* second = readNaming(other);
    TestHookLog().clear();
    {
        LogCapture log;
        log.ExpectError("CheckConsistency: GameObject does not reference component MeshFilter. Fixing.");
        second->CheckConsistency();
    }
    EXPECT_EQ(std::vector<std::string>{"PostLoad(0) over 2 entries, 0 missing, at 1"}, TestHookLog());
}

TEST_F(GameObjectTest, CheckConsistencyRepairsLoadedComponentLists)
{
    // Must outlive the check: it answers the request for the object with ID 12002.
    FakePersistentManager manager;
    Orvex::GameObject* other = MakeRoot("Other", false);
    FilterComponent* foreign = FilterComponent::Create("foreign");
    other->AddComponentInternal(*foreign);
    FilterComponent* unattached = FilterComponent::Create("unattached");
    CameraComponent* duplicated = CameraComponent::Create("duplicated");
    Transform* transform = ProduceTransform(ClassID(Transform));
    // Loaded on request but not loadable any more: its entry is dropped.
    Object* stale = Object::Produce(ClassID(MeshFilter), 12002, kMemBaseObject, kCreateObjectFromLoadingThread);
    manager.loadableObjects[12002] = stale;

    // Seven entries, of which three survive. The transform, the camera and the unattached filter
    // have no owner yet and are adopted. The camera's second entry, the filter that belongs to
    // another object, the ID that finds nothing and the stale object are dropped, each with its
    // own error; the three adoptions are logged as well.
    Orvex::GameObject* gameObject = ReadGameObject(GameObjectImage({{ClassID(Transform), transform->GetInstanceID()},
                                                                    {ClassID(Camera), duplicated->GetInstanceID()},
                                                                    {ClassID(MeshFilter), unattached->GetInstanceID()},
                                                                    {ClassID(Camera), duplicated->GetInstanceID()},
                                                                    {ClassID(MeshFilter), foreign->GetInstanceID()},
                                                                    {ClassID(BoxCollider), -99998},
                                                                    {ClassID(MeshFilter), 12002}},
                                                                   0, "Loaded", 0, true));
    m_Roots.push_back(gameObject);

    {
        LogCapture log;
        log.ExpectError("Object GameObject (named 'Loaded') has multiple entries of the same Camera component. "
                        "Removing it!");
        log.ExpectError("Component MeshFilter could not be loaded when loading game object. Cleaning up!");
        log.ExpectError("Failed to load component (BoxCollider)! Removing it!");
        log.ExpectError("Component (Transform) has a broken GameObject reference. Fixing!");
        log.ExpectError("Component (Camera) has a broken GameObject reference. Fixing!");
        log.ExpectError("Component (MeshFilter) has a broken GameObject reference. Fixing!");
        log.ExpectError("Failed to load component (MeshFilter)! Removing it!");
        gameObject->CheckConsistency();
    }

    ASSERT_EQ(3, gameObject->GetComponentCount());
    EXPECT_EQ(transform, &gameObject->GetComponentAtIndex(0));
    EXPECT_EQ(duplicated, &gameObject->GetComponentAtIndex(1));
    EXPECT_EQ(unattached, &gameObject->GetComponentAtIndex(2));
    EXPECT_EQ(gameObject, unattached->GetGameObjectPtr());
    EXPECT_EQ(gameObject, transform->GetGameObjectPtr());
    // A component that names another game object is not taken over: its entry here goes, its link
    // to its real owner stays, and it is marked with the flags for dropped components.
    EXPECT_EQ(other, foreign->GetGameObjectPtr());
    EXPECT_EQ(unsigned(kHideFlagsDroppedComponent), foreign->GetHideFlags());
    // Its entry was dropped, so no registered root leads to it any more. It has to stay alive
    // until the check above has asked the manager for it.
    DeleteObjectWithoutCleanup(stale);
}

TEST_F(GameObjectTest, EntriesTakeTheClassOfTheComponentTheyFind)
{
    Orvex::GameObject* owner = MakeRoot("Owner", false);
    Transform* transform = owner->QueryTransform();
    CameraComponent* camera = CameraComponent::Create("camera");
    owner->AddComponentInternal(*camera);

    // Swapped class IDs: typed lookups follow the components, not what the data claims.
    Orvex::GameObject* swapped = ReadGameObject(
        GameObjectImage({{ClassID(Camera), transform->GetInstanceID()}, {ClassID(Transform), camera->GetInstanceID()}},
                        0, "Swapped", 0, false));
    // Reading replaces the class ID of an entry whose component was found. Typed lookups cast on
    // the strength of that ID, so an uncorrected entry would hand out the camera as a Transform.
    EXPECT_EQ(transform, swapped->QueryTransform());
    EXPECT_EQ(ClassID(Transform), swapped->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(camera, swapped->QueryComponentExact(ClassID(Camera)));
    // Both components still belong to the owner, which the fixture destroys with them; destroying
    // a hierarchy here would take them away too early.
    DestroySingleObject(swapped);

    // An entry naming a game object is no component: it reads as null, as a missing one would.
    Orvex::GameObject* wrong = nullptr;
    {
        LogCapture log;
        log.ExpectError("The reference m_Component of an object names a GameObject, which is not a Component; it "
                        "reads as null.");
        wrong = ReadGameObject(GameObjectImage({{ClassID(Transform), owner->GetInstanceID()}}, 0, "Wrong", 0, false));
    }
    ASSERT_EQ(1, wrong->GetComponentCount());
    EXPECT_EQ(nullptr, wrong->GetComponentPtrAtIndex(0));
    // A null entry keeps the class ID from the data, so the entry still claims to be a Transform.
    // QueryTransform goes by the component itself and must neither trust that claim nor
    // dereference the null.
    EXPECT_EQ(nullptr, wrong->QueryTransform());
    DestroySingleObject(wrong);
}

TEST_F(GameObjectTest, ARectTransformTakesOverAPlainTransform)
{
    Orvex::GameObject* parent = MakeRoot("Parent");
    Orvex::GameObject* sibling = MakeChild(parent, "Sibling");
    Orvex::GameObject* gameObject = MakeChild(parent, "Merged");
    Orvex::GameObject* child = MakeChild(gameObject, "Child");
    Transform* plain = gameObject->QueryTransform();
    // Values that differ from the defaults in position, rotation and scale, so that the checks at
    // the end can tell a copied value from an untouched one.
    plain->SetLocalValues(Quaternionf(0.0F, 0.0F, 1.0F, 0.0F), Vector3f(3.0F, 4.0F, 5.0F), Vector3f(2.0F, 2.0F, 2.0F));
    plain->SetHasChangeReceivers(true);

    // Added second, so the list holds the plain transform first. The RectTransform still wins in
    // the consistency check: here the kind decides, not the position in the list.
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(ProduceTransform(ClassID(RectTransform)));
    gameObject->AddComponentInternal(*rect);
    {
        LogCapture log;
        log.ExpectError("GameObject has multiple Transform components! Merged into single one.");
        gameObject->CheckConsistency();
    }

    ASSERT_EQ(1, gameObject->GetComponentCount());
    EXPECT_EQ(rect, gameObject->QueryTransform());
    EXPECT_EQ(parent->QueryTransform(), rect->GetParent());
    // Two children, not three: the RectTransform takes the plain one's place under the parent
    // instead of joining beside it, and the sibling keeps index 0.
    ASSERT_EQ(2, parent->QueryTransform()->GetChildCount());
    EXPECT_EQ(sibling->QueryTransform(), &parent->QueryTransform()->GetChild(0));
    EXPECT_EQ(rect, &parent->QueryTransform()->GetChild(1));
    ASSERT_EQ(1, rect->GetChildCount());
    EXPECT_EQ(child->QueryTransform(), &rect->GetChild(0));
    // The link has to be changed on both sides. A child still pointing to the removed transform
    // would be found in the new parent's child list but walk up to the wrong object.
    EXPECT_EQ(rect, child->QueryTransform()->GetParent());

    EXPECT_TRUE(rect->HasChangeReceivers());
    EXPECT_EQ(Vector3f(3.0F, 4.0F, 5.0F), rect->GetLocalPosition());
    EXPECT_EQ(Quaternionf(0.0F, 0.0F, 1.0F, 0.0F), rect->GetLocalRotation());
    EXPECT_EQ(Vector3f(2.0F, 2.0F, 2.0F), rect->GetLocalScale());
    EXPECT_EQ(1, rect->GetScaleClass());
    // The anchored position follows from the copied local position: x and y of (3, 4, 5) give (3,
    // 4).
    EXPECT_EQ(Vector2f(3.0F, 4.0F), rect->GetAnchoredPosition());
}

TEST_F(GameObjectTest, SingleTransformRulesByKindAndPersistence)
{
    // Two transforms of one kind: the first stays and keeps its values.
    Orvex::GameObject* twice = MakeRoot("Twice");
    Transform* first = twice->QueryTransform();
    twice->AddComponentInternal(*ProduceTransform(ClassID(Transform)));
    // Preferring the later one has no effect between two of the same kind. The result is false
    // although one transform remains, because the object had several when the call began.
    EXPECT_FALSE(twice->EnsureSingleTransform(true, true));
    EXPECT_EQ(1, twice->GetComponentCount());
    EXPECT_EQ(first, twice->QueryTransform());

    // Preferring the later one keeps an added plain Transform over a RectTransform.
    Orvex::GameObject* preferLater = NewTestGameObject("Later", false, true);
    m_Roots.push_back(preferLater);
    preferLater->AddComponentInternal(*ProduceTransform(ClassID(RectTransform)));
    Transform* later = ProduceTransform(ClassID(Transform));
    preferLater->AddComponentInternal(*later);
    EXPECT_FALSE(preferLater->EnsureSingleTransform(true, true));
    EXPECT_EQ(later, preferLater->QueryTransform());

    // A stored object with two transforms is left alone.
    Orvex::GameObject* prefab = MakeRoot("Prefab", false);
    prefab->AddComponentInternal(*ProduceTransform(ClassID(Transform)));
    prefab->SetIsPersistent(true);
    {
        LogCapture log;
        log.ExpectError("Prefab has multiple Transform components! Removing them automatically would not be safe.");
        prefab->CheckConsistency();
    }
    EXPECT_EQ(2, prefab->GetComponentCount());
    // The two calls return false for different reasons. Without permission for persistent objects
    // both transforms stay; with it one is removed, but the object had several, so the answer is
    // still false and only the count shows the difference.
    EXPECT_FALSE(prefab->EnsureSingleTransform(false, false));
    EXPECT_FALSE(prefab->EnsureSingleTransform(false, true));
    EXPECT_EQ(1, prefab->GetComponentCount());
    prefab->SetIsPersistent(false);
}

TEST_F(GameObjectTest, CopyBasicPropertiesMarksTheActiveStateUnknown)
{
    Orvex::GameObject* source = MakeRoot("Source");
    source->SetLayer(9);
    source->SetTag(2);
    Orvex::GameObject* target = MakeRoot("Target", false);
    // This query also stores "inactive" in the target's cache. Had the copy not marked the state
    // unknown, the last check would get that stored answer back instead of one computed from the
    // copied switch.
    EXPECT_FALSE(target->IsActiveInHierarchy());
    Orvex::GameObject::CopyBasicProperties(*source, *target);
    EXPECT_STREQ("Source", target->GetName());
    EXPECT_EQ(9u, target->GetLayer());
    EXPECT_EQ(2u, target->GetTag());
    EXPECT_TRUE(target->IsActiveInHierarchy());
}
