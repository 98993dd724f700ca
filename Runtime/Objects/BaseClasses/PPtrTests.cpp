/*
 * Checks how an object reference turns into bytes and back, and how it then becomes a pointer.
 * WriteReference and ReadReference send one PPtr through its Transfer with chosen flags, so the
 * tests can compare raw bytes and instance IDs. A reference takes 12 bytes: four, then eight,
 * whose meaning depends on kReadWriteFromSerializedFile. A FakePersistentManager is never passed
 * in; once a test declares it, later transfers and lookups use its preset answers, and the test
 * then reads the requests it recorded.
 */
#include "Runtime/Objects/BaseClasses/PPtr.h"

#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/SerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds the reference from a bare ID, so no object with that ID has to exist; the flags alone
// choose the layout of the result.
std::vector<UInt8> WriteReference(SInt32 instanceID, UInt32 flags)
{
    PPtr<Object> reference = PPtr<Object>::FromInstanceID(instanceID);
    return WriteBytes(flags, [&](auto& transfer) { reference.Transfer(transfer); });
}

// Starts from a null reference and answers the ID that Transfer leaves in it, without
// dereferencing, so a read here does not load the target.
SInt32 ReadReference(std::vector<UInt8> bytes, UInt32 flags, bool swapped)
{
    PPtr<Object> reference;
    ReadBytes(
        bytes, flags, [&](auto& transfer) { reference.Transfer(transfer); }, swapped);
    return reference.GetInstanceID();
}
} // namespace

TEST(PPtr, WithoutFileFlagTheInstanceIDIsWrittenWithEightZeroBytes)
{
    // -12346 is 0xFFFFCFC6, stored low byte first as C6 CF FF FF. The eight zeros after it keep
    // the record as long as one with a file pair.
    const std::vector<UInt8> bytes = WriteReference(-12346, kNoTransferInstructionFlags);
    EXPECT_EQ((std::vector<UInt8>{0xC6, 0xCF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}), bytes);
    EXPECT_EQ(-12346, ReadReference(bytes, kNoTransferInstructionFlags, false));

    // The path ID is ignored when reading without the flag.
    EXPECT_EQ(8, ReadReference({8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, kNoTransferInstructionFlags, false));
}

TEST(PPtr, WithFileFlagThePersistentManagerGivesTheFilePair)
{
    // A null reference, and any reference without a persistent manager, is file 0 and path 0.
    EXPECT_EQ(std::vector<UInt8>(12, 0), WriteReference(0, kReadWriteFromSerializedFile));
    EXPECT_EQ(std::vector<UInt8>(12, 0), WriteReference(-20, kReadWriteFromSerializedFile));

    // Declared only now, because the two writes above must run with no persistent manager present.
    FakePersistentManager manager;
    LocalSerializedObjectIdentifier local;
    local.localSerializedFileIndex = 2;
    local.localIdentifierInFile = 0x0102030405LL;
    // Maps ID 7002 to file 2 and path 0x0102030405. The file index fills four bytes, low byte
    // first, and the path eight, so the path shows up as 5, 4, 3, 2, 1 and three zeros.
    manager.identifiersForWrite[7002] = local;
    EXPECT_EQ((std::vector<UInt8>{2, 0, 0, 0, 5, 4, 3, 2, 1, 0, 0, 0}),
              WriteReference(7002, kReadWriteFromSerializedFile));
}

TEST(PPtr, SwappedReadReversesFileAndPathIDs)
{
    // Big-endian data: the first four bytes are file 1 and the last eight are path 5. Each number
    // is reversed within its own width, not the 12 bytes as a whole.
    const std::vector<UInt8> bytes = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5};
    FakePersistentManager manager;
    // The fake answers this ID for the pair it is asked about, so the pair itself has to be
    // checked through readIdentifiers.
    manager.instanceIDForRead = 9002;
    EXPECT_EQ(9002, ReadReference(bytes, kReadWriteFromSerializedFile | kSwapEndianess, true));
    ASSERT_EQ(1u, manager.readIdentifiers.size());
    EXPECT_EQ(1, manager.readIdentifiers[0].localSerializedFileIndex);
    EXPECT_EQ(5, manager.readIdentifiers[0].localIdentifierInFile);

    // The same bytes without the file flag: the leading four are now the instance ID itself, so
    // the result is 1 and not the manager's 9002.
    EXPECT_EQ(1, ReadReference(bytes, kSwapEndianess, true));
}

TEST(PPtr, DereferenceAsksThePersistentManagerOnlyForPositiveIDs)
{
    FakePersistentManager manager;
    Object* mesh = Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault);
    // The ID must be taken while the mesh is alive. Producing with ID 0 gives the object a runtime
    // ID, which is not positive, so a failed lookup of it has nothing to load.
    const SInt32 destroyedID = mesh->GetInstanceID();
    PPtr<Object> live(mesh);
    EXPECT_EQ(mesh, live.Dereference());
    DestroySingleObject(mesh);

    EXPECT_EQ(nullptr, PPtr<Object>().Dereference());
    EXPECT_EQ(nullptr, PPtr<Object>::FromInstanceID(destroyedID).Dereference());
    EXPECT_EQ(nullptr, PPtr<Object>::FromInstanceID(destroyedID).DereferenceNoZeroCheck());
    // Covers the null reference and both lookups of the destroyed object: none of the three may
    // have reached the manager.
    EXPECT_TRUE(manager.loadRequests.empty());

    Object* fileObject = Object::Produce(ClassID(Mesh), 6002, kMemBaseObject, kCreateObjectFromLoadingThread);
    manager.loadableObjects[6002] = fileObject;
    // The cast to a pointer dereferences too. 6002 is positive and not yet registered, so the
    // manager is asked and hands over the object set up above.
    EXPECT_EQ(fileObject, static_cast<Object*>(PPtr<Object>::FromInstanceID(6002)));
    // The manager has no object for 6004, so the answer is null, yet the request is still
    // recorded.
    EXPECT_EQ(nullptr, PPtr<Object>::FromInstanceID(6004).Dereference());
    EXPECT_EQ((std::vector<SInt32>{6002, 6004}), manager.loadRequests);
    // The object came from the loading-thread path and was not registered by this test, so it is
    // deleted directly instead of through DestroySingleObject.
    DeleteObjectWithoutCleanup(fileObject);
}

TEST(PPtr, TypeStringsNameTheTargetClass)
{
    // The name leaves out the C++ namespace, and ObjectPointerReference gives the same form as
    // PPtr, so a raw pointer field and a PPtr field have the same type name in stored data.
    EXPECT_STREQ("PPtr<Object>", PPtr<Object>::GetTypeString());
    EXPECT_STREQ("PPtr<GameObject>", PPtr<Orvex::GameObject>::GetTypeString());
    EXPECT_STREQ("PPtr<Component>", ObjectPointerReference<Orvex::Component>::GetTypeString());
    EXPECT_STREQ("PPtr<Transform>", PPtr<Transform>::GetTypeString());
}

TEST(PPtr, DirectPointersResolveWhileReading)
{
    FakePersistentManager manager;
    Object* pending = Object::Produce(ClassID(Mesh), 8002, kMemBaseObject, kCreateObjectFromLoadingThread);
    manager.pendingObjects[8002] = pending;
    // The bytes below hold file 0 and path 3; the fake turns that pair into 8002, the ID both
    // reads then resolve.
    manager.instanceIDForRead = 8002;
    const std::vector<UInt8> bytes = {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};

    // A load by instance ID takes the object of the load in progress, without loading.
    Object* pointer = nullptr;
    {
        ObjectPointerReference<Object> reference(pointer, "m_Pointer");
        ReadBytes(bytes, kReadWriteFromSerializedFile | kLoadByInstanceID,
                  [&](auto& transfer) { reference.Transfer(transfer); });
    }
    EXPECT_EQ(pending, pointer);
    EXPECT_EQ((std::vector<SInt32>{8002}), manager.produceRequests);
    EXPECT_TRUE(manager.loadRequests.empty());

    // An ordinary file read dereferences, which loads.
    {
        // The pointer still holds the pending object here. The fake has nothing loadable under
        // 8002, so the read must replace it with null, which shows that an old value does not
        // survive a failed load.
        ObjectPointerReference<Object> reference(pointer, "m_Pointer");
        ReadBytes(bytes, kReadWriteFromSerializedFile, [&](auto& transfer) { reference.Transfer(transfer); });
    }
    EXPECT_EQ(nullptr, pointer);
    EXPECT_EQ((std::vector<SInt32>{8002}), manager.loadRequests);

    // Writing a pointer writes its instance ID; null writes 0.
    Object* mesh = Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault);
    Object* none = nullptr;
    ObjectPointerReference<Object> reference(mesh, "m_Mesh");
    ObjectPointerReference<Object> noReference(none, "m_None");
    const std::vector<UInt8> written = WriteBytes(kNoTransferInstructionFlags, [&](auto& transfer) {
        reference.Transfer(transfer);
        noReference.Transfer(transfer);
    });
    // Two references of 12 bytes each: the mesh's record starts at 0 and the null one at 12.
    ASSERT_EQ(24u, written.size());
    SInt32 writtenID;
    std::memcpy(&writtenID, written.data(), 4);
    EXPECT_EQ(mesh->GetInstanceID(), writtenID);
    EXPECT_EQ(std::vector<UInt8>(12, 0), std::vector<UInt8>(written.begin() + 12, written.end()));

    DestroySingleObject(mesh);
    DeleteObjectWithoutCleanup(pending);
}

TEST(PPtr, ATargetOfAnotherClassReadsAsNull)
{
    FakePersistentManager manager;
    // The fake supplies this text for the object being read, and the expected error below repeats
    // it word for word.
    manager.objectBeingRead = "the Transform at path 3 of 'level0'";
    Object* mesh = Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault);
    Orvex::GameObject* gameObject = NewTestGameObject("holder", false, false);
    // Without the file flag the bytes carry the mesh's instance ID, so the read finds the live
    // mesh without a file pair.
    const std::vector<UInt8> meshBytes = WriteReference(mesh->GetInstanceID(), kNoTransferInstructionFlags);

    // A direct pointer of another class is never stored: the field reads null and says why.
    Orvex::GameObject* pointer = gameObject;
    {
        LogCapture log;
        log.ExpectError("The reference m_GameObject of the Transform at path 3 of 'level0' names a Mesh, which is not "
                        "a GameObject; it reads as null.");
        ObjectPointerReference<Orvex::GameObject> reference(pointer, "m_GameObject");
        ReadBytes(meshBytes, kNoTransferInstructionFlags, [&](auto& transfer) { reference.Transfer(transfer); });
    }
    EXPECT_EQ(nullptr, pointer);
    // One of the field's class is kept.
    const std::vector<UInt8> gameObjectBytes = WriteReference(gameObject->GetInstanceID(), kNoTransferInstructionFlags);
    ObjectPointerReference<Orvex::GameObject> reference(pointer, "m_GameObject");
    ReadBytes(gameObjectBytes, kNoTransferInstructionFlags, [&](auto& transfer) { reference.Transfer(transfer); });
    EXPECT_EQ(gameObject, pointer);

    // A typed reference to an object of another class dereferences as a missing one would.
    EXPECT_EQ(nullptr, PPtr<Orvex::GameObject>::FromInstanceID(mesh->GetInstanceID()).Dereference());
    EXPECT_EQ(mesh, PPtr<Object>::FromInstanceID(mesh->GetInstanceID()).Dereference());
    EXPECT_EQ(gameObject, PPtr<Orvex::GameObject>::FromInstanceID(gameObject->GetInstanceID()).Dereference());
    DestroySingleObject(mesh);
    DestroyTestHierarchy(gameObject);
}
