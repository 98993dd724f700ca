/*
 * Checks which classes are integrated early or in time slices, then runs load operations in two
 * ways. One test calls Perform and the integration steps by hand, with fake graphics and
 * procedural-material systems, to see what holds an operation back. The other leaves the whole
 * sequence to the preload manager. The fixture writes one asset file that both use, and the tests
 * destroy the integrated objects themselves.
 */
#include "Runtime/Objects/Loading/LoadOperation.h"

#include "Runtime/Objects/Loading/PreloadManager.h"
#include "Runtime/Objects/Testing/LoadingTestSupport.h"
#include "Runtime/Objects/Testing/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace LoadOperationTests
{
// Operations go through Release; the test keeps the creator's reference.
LoadOperation* NewLoadOperation(const std::vector<SInt32>& instanceIDs)
{
    LoadOperation* operation = ORVEX_NEW(LoadOperation, kMemNewDelete)();
    operation->GetInstanceIDs().assign(instanceIDs.begin(), instanceIDs.end());
    return operation;
}

class LoadOperationTest : public DataFolderTest
{
protected:
    // "assets": two textures (fences 1 and 2), a mesh and an asset of no early class.
    void WriteAssets()
    {
        // The number after each object is its local identifier in the file, the one IDOf and
        // Loaded look it up by.
        WriteFile("assets", {{NewTestObject<Object>(ClassID(Texture2D), "first texture"), 1},
                             {NewTestObject<Object>(ClassID(Texture2D), "second texture"), 2},
                             {NewTestObject<Object>(ClassID(Mesh), "mesh"), 3},
                             {SerializedTestAsset::Make(4, "plain"), 4}});
    }
    std::vector<SInt32> AssetIDs()
    {
        return {IDOf("assets", 1), IDOf("assets", 2), IDOf("assets", 3), IDOf("assets", 4)};
    }
    // Looks the objects up by ID, so it belongs after integration, when the lookup finds them.
    void DestroyAssets()
    {
        for (SInt32 instanceID : AssetIDs())
            DestroySingleObject(Object::IDToPointer(instanceID));
    }
};
} // namespace LoadOperationTests

using LoadOperationTests::LoadOperationTest;

TEST(LoadOperationClasses, EarlyAndTimeSlicedClassesIncludeTheirDerivedClasses)
{
    const struct
    {
        // Each row gives the expected answers of both functions. No row is early without being
        // time sliced, while Material and Sprite are time sliced only.
        int classID;
        bool early;
        bool timeSliced;
    } rows[] = {
        {ClassID(Texture2D), true, true},     {ClassID(Cubemap), true, true},
        {ClassID(RenderTexture), true, true}, {ClassID(Mesh), true, true},
        {ClassID(AnimationClip), true, true}, {ClassID(Material), false, true},
        {ClassID(Sprite), false, true},       {ClassID(GameObject), false, false},
        {ClassID(Shader), false, false},      {ClassID(PreloadData), false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(ClassIDToString(row.classID));
        EXPECT_EQ(row.early, IsEarlyIntegrationClass(row.classID));
        EXPECT_EQ(row.timeSliced, IsTimeSlicedIntegrationClass(row.classID));
    }
}

TEST_F(LoadOperationTest, AnUnfinishedUploadHoldsBackTheFencedQueueWhileTheEarlyQueueDrains)
{
    using namespace LoadOperationTests;
    WriteAssets();
    FakeGraphicsDeviceLayer graphics;
    // The textures get nonzero fences by name, which sends their records to the fenced queue. The
    // fakes are set up before Perform because it consults both systems while loading.
    graphics.fencesByName = {{"first texture", 1}, {"second texture", 2}};
    FakeProceduralMaterials proceduralMaterials;
    proceduralMaterials.processing = false;

    LoadOperation* operation = NewLoadOperation(AssetIDs());
    operation->Perform();
    // Progress is complete although nothing is integrated yet: it covers the loading thread's
    // work, and the objects cannot be found by ID until the main thread takes them.
    EXPECT_EQ(1.0f, operation->GetProgress());
    EXPECT_EQ(1, proceduralMaterials.loadsStarted.load());
    for (SInt32 instanceID : AssetIDs())
        EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));

    // The mesh and everything still pending went through the early queue; the textures' records
    // wait for their fences.
    EXPECT_FALSE(operation->IntegrateTimeSliced(1000));
    EXPECT_NE(nullptr, Loaded("assets", 3));
    EXPECT_NE(nullptr, Loaded("assets", 4));
    EXPECT_EQ((std::vector<std::string>{"plain(3)"}), TestHookLog());
    // With fence 1 still open the fenced queue cannot become empty, so the next step must return
    // false even though the other upload has finished.
    graphics.CompleteFence(2);
    EXPECT_FALSE(operation->IntegrateTimeSliced(1000));
    graphics.CompleteFence(1);
    // Both fences are complete and the budget is ample, so this step empties the fenced queue and
    // reports true.
    EXPECT_TRUE(operation->IntegrateTimeSliced(1000));
    for (SInt32 instanceID : AssetIDs())
        EXPECT_NE(nullptr, Object::IDToPointer(instanceID));

    // A procedural-material system that still works holds the operation back.
    proceduralMaterials.processing = true;
    // The queues are already empty here, so the false can come only from the procedural-material
    // check.
    EXPECT_FALSE(operation->IntegrateTimeSliced(1000));
    // Frees the queues. That is allowed because Perform has returned and no further step will read
    // them.
    operation->IntegrateMainThread();
    operation->Release();
    DestroyAssets();
}

TEST_F(LoadOperationTest, ThePreloadManagerLoadsAndIntegratesTheList)
{
    using namespace LoadOperationTests;
    WriteAssets();
    LoadOperation* operation = NewLoadOperation(AssetIDs());
    GetPreloadManager().AddToQueue(operation);
    // An operation without IDs must still finish and not stall the manager's queue.
    LoadOperation* empty = NewLoadOperation({});
    GetPreloadManager().AddToQueue(empty);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();

    // The creator's reference is still held, which keeps the operation valid for these checks
    // after the manager is done with it.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1.0f, operation->GetProgress());
    for (SInt32 instanceID : AssetIDs())
    {
        Object* object = Object::IDToPointer(instanceID);
        ASSERT_NE(nullptr, object);
        EXPECT_TRUE(object->IsPersistent());
    }
    EXPECT_TRUE(empty->IsDone());
    // With no objects there is no callback to report progress; the value comes from the end of
    // Perform.
    EXPECT_EQ(1.0f, empty->GetProgress());
    operation->Release();
    empty->Release();
    DestroyAssets();
}
