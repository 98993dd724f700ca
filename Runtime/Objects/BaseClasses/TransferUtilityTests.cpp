#include "Runtime/Objects/BaseClasses/TransferUtility.h"

#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
typedef RecordingComponent<ClassID(MeshFilter)> CopiedFilter;
typedef RecordingComponent<ClassID(Camera)> CopiedCamera;

const char* const kReadPastEndMessage =
    "The file 'MemoryStream' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";

// Collects every ID it is handed, in order.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32) override
    {
        seen.push_back(instanceID);
        return instanceID;
    }
    std::vector<SInt32> seen;
};
} // namespace

TEST(TransferUtility, CopyBetweenDifferentClassesChangesNothing)
{
    Orvex::GameObject* owner = NewTestGameObject("Owner", false, false);
    CopiedFilter* filter = CopiedFilter::Create("filter");
    CopiedCamera* camera = CopiedCamera::Create("camera");
    owner->AddComponentInternal(*filter);
    TestHookLog().clear();
    {
        LogCapture log;
        log.ExpectError("Source and Destination Types do not match");
        CopySerializedObject(*filter, *camera);
    }
    EXPECT_EQ(nullptr, camera->GetGameObjectPtr());
    EXPECT_TRUE(TestHookLog().empty());
    DestroySingleObject(camera);
    DestroyTestHierarchy(owner);
}

TEST(TransferUtility, CopyKeepsTheDestinationsLinksAndRunsPostLoad)
{
    Orvex::GameObject* source = NewTestGameObject("Source", true, false);
    source->SetLayer(6);
    Orvex::GameObject* destination = NewTestGameObject("Destination", false, false);
    CopySerializedObject(*source, *destination);
    EXPECT_STREQ("Source", destination->GetName());
    EXPECT_EQ(6u, destination->GetLayer());
    EXPECT_EQ(0, destination->GetComponentCount());
    DestroyTestHierarchy(source);
    DestroyTestHierarchy(destination);
}

TEST(TransferUtility, ReadingPastTheVectorReportsAndReadsZeros)
{
    Orvex::GameObject* source = NewTestGameObject("Named", false, false);
    source->SetLayer(3);
    source->SetTag(9);
    source->SetActive(true);
    dynamic_array<UInt8> data(kMemTempAlloc);
    {
        LogCapture log;
        WriteObjectToVector(*source, data, kIgnoreObjectLinks);
    }
    // Layer 4, name 4 + 5 + 3, tag 2, active flag 1.
    ASSERT_EQ(19u, data.size());
    data.resize(16);

    Orvex::GameObject* read = NewTestGameObject("Before", false, false);
    read->SetTag(5);
    {
        LogCapture log;
        log.ExpectError(kReadPastEndMessage);
        log.ExpectError(kReadPastEndMessage);
        log.ExpectError("Error while reading serialized data.");
        ReadObjectFromVector(*read, data, kIgnoreObjectLinks);
    }
    EXPECT_EQ(3u, read->GetLayer());
    EXPECT_STREQ("Named", read->GetName());
    EXPECT_EQ(0u, read->GetTag());
    EXPECT_FALSE(read->IsSelfActive());
    DestroyTestHierarchy(source);
    DestroyTestHierarchy(read);
}

TEST(TransferUtility, ObjectsWithoutFieldsWriteNothing)
{
    Object* object = Object::Produce(ClassID(EditorExtension), 0, kMemBaseObject, kCreateObjectDefault);
    dynamic_array<UInt8> data(4, kMemTempAlloc);
    {
        LogCapture log;
        WriteObjectToVector(*object, data, 0);
        ReadObjectFromVector(*object, data, 0);
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_TRUE(data.empty());
    TypeTree tree;
    GenerateTypeTree(*object, tree, 0);
    EXPECT_EQ(1u, tree.GetNodeCount());
    EXPECT_STREQ("EditorExtension", tree.Root().GetType());
    DestroySingleObject(object);
}

TEST(TransferUtility, CollectorVisitsEveryReachableObjectOnce)
{
    Orvex::GameObject* gameObject = NewTestGameObject("Root", true, false);
    CopiedFilter* filter = CopiedFilter::Create("filter");
    gameObject->AddComponentInternal(*filter);
    std::set<SInt32> collected;
    CollectReferencedObjectIDs(*gameObject, collected);
    const std::set<SInt32> expected = {gameObject->GetInstanceID(), gameObject->QueryTransform()->GetInstanceID(),
                                       filter->GetInstanceID()};
    EXPECT_EQ(expected, collected);

    // Remapping a component hands over its game object link with the link's meta flags.
    RecordingFunctor functor;
    ObjectRefRemapTransfer transfer(0, functor, false);
    filter->RemapObjectRefs(transfer);
    EXPECT_EQ(std::vector<SInt32>{gameObject->GetInstanceID()}, functor.seen);
    DestroyTestHierarchy(gameObject);
}
