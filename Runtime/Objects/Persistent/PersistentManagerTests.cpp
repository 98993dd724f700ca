/*
 * Checks the persistent manager by writing small serialized files, destroying the originals and
 * reading them back through it. The fixture supplies test classes, a temporary folder and a fresh
 * manager; tests then read objects directly, by list or by whole file, and look at them while
 * pending and after integration. Log captures pin the expected error messages, and the hook log
 * shows the order of post-loads. Two tests work without the fixture: the external path rules and
 * the creation and cleanup of the global manager.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"

#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Persistent/ExternalPathRules.h"
#include "Runtime/Objects/Persistent/LoadProgress.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/SerializedFile/SideFileImage.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

// Files are written into a fresh folder that is the current directory, so that they are known
// by relative names as the player's data files are.
class PersistentManagerTest : public ::testing::Test
{
protected:
    // The previous directory is kept because the current directory belongs to the whole process
    // and would affect later tests.
    void SetUp() override
    {
        m_PreviousDirectory = FileSystem::GetCurrentDirectory();
        FileSystem::SetCurrentDirectory(m_Folder.Path().c_str());
    }
    // Runs before the members are destroyed, so the process has left the folder by the time
    // m_Folder goes away.
    void TearDown() override { FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str()); }

    // Writes the objects into the file, then destroys them: the file's objects are read back
    // under new instance IDs.
    void WriteAndDestroy(const std::string& name, const std::vector<std::pair<Object*, SInt64>>& objects,
                         const SerializedFileLayout& layout = SerializedFileLayout())
    {
        SerializedFileWriter writer(name, layout);
        for (const auto& entry : objects)
            writer.AddObject(*entry.first, entry.second);
        // ASSERT_TRUE can only be used in a function returning void, so this helper reports
        // failure through the test and not through a result.
        ASSERT_TRUE(writer.Write(m_Folder.Path(name))) << writer.GetError();
        for (const auto& entry : objects)
            DestroySingleObject(entry.first);
    }

    void WriteBytes(const std::string& name, const std::vector<UInt8>& bytes)
    {
        WriteBytesToFile(bytes.data(), bytes.size(), m_Folder.Path(name));
    }

    // Gives an ID without loading the object; the file need not even exist, as the test of even
    // IDs relies on.
    SInt32 IDOf(const std::string& name, SInt64 pathID) { return m_Manager->GetInstanceIDOfFileObject(name, pathID); }

    // The cast is unchecked: the caller must name the class that was written under this path ID.
    template<typename T>
    T* Load(const std::string& name, SInt64 pathID)
    {
        return static_cast<T*>(m_Manager->LoadObject(IDOf(name, pathID)));
    }

    // Declared before m_Manager, so the test classes are registered before the manager exists and
    // stay so until it is gone.
    ScopedSerializedTestClasses m_Classes;
    TestTemporaryFolder m_Folder;
    ScopedPersistentManager m_Manager;
    std::string m_PreviousDirectory;
};

TEST_F(PersistentManagerTest, PathsDifferingInCaseShareOneIndexAndFailedOpensAreRetried)
{
    // The first spelling is the one kept: later lookups in other cases find the same index, and
    // the stored path stays \"Level0\".
    const int index = m_Manager->GetFileIndex("Level0", true);
    EXPECT_EQ(index, m_Manager->GetFileIndex("level0", true));
    EXPECT_EQ(index, m_Manager->GetFileIndex("LEVEL0", false));
    EXPECT_EQ("Level0", m_Manager->GetFilePath(index));
    EXPECT_EQ("Level0", m_Manager->GetFileReference(index).pathName);
    // With false as the second argument an unknown path is only looked up, so it gets no index.
    EXPECT_EQ(-1, m_Manager->GetFileIndex("level1", false));

    // A path without a file gets an index and no file; asked for its load error, it names the file.
    EXPECT_EQ(nullptr, m_Manager->GetSerializedFile("missing.assets"));
    EXPECT_NE(-1, m_Manager->GetFileIndex("missing.assets", false));
    EXPECT_EQ("Failed to load 'missing.assets' because the file '" + m_Folder.Path("missing.assets") +
                  "' does not exist.",
              m_Manager->GetLoadError("missing.assets"));

    const std::vector<UInt8> tooNew = {0, 0, 0, 8, 0, 0, 0, 32, 0, 0, 0, 16, 0, 0, 0, 28,
                                       0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};
    WriteBytes("new.assets", tooNew);
    EXPECT_EQ("Failed to load 'new.assets' because its serialized file version is higher than what this version of "
              "Orvex supports.",
              m_Manager->GetLoadError("new.assets"));
    // DescribeLoadError gives the text of GetLoadError followed by the reason why reading stopped.
    EXPECT_EQ("Failed to load 'new.assets' because its serialized file version is higher than what this version of "
              "Orvex supports. Reading it stopped: its version 16 is newer than 15.",
              m_Manager->DescribeLoadError("new.assets"));
    // 19 bytes are one short of the header, the longest file that must fail for its length alone.
    WriteBytes("cut.assets", std::vector<UInt8>(19, 0));
    EXPECT_EQ("Unknown error occurred while loading 'cut.assets'.", m_Manager->GetLoadError("cut.assets"));
    EXPECT_EQ("Unknown error occurred while loading 'cut.assets'. Reading it failed: it is shorter than the 20-byte "
              "header.",
              m_Manager->DescribeLoadError("cut.assets"));
    // An empty file has its own reason, distinct from that of a file that is merely too short.
    ASSERT_TRUE(WriteBytesToFile("", 0, m_Folder.Path("empty.assets")));
    EXPECT_EQ("Unknown error occurred while loading 'empty.assets'. Reading it failed: it is empty.",
              m_Manager->DescribeLoadError("empty.assets"));
    // A failed open leaves no file open, which is what allows the retry below.
    EXPECT_FALSE(m_Manager->IsFileOpen("cut.assets"));

    // The next request tries again.
    WriteAndDestroy("cut.assets", {{SerializedTestAsset::Make(1, "repaired"), 1}});
    // The same name, refused a moment ago, now opens, and its earlier error is gone.
    EXPECT_NE(nullptr, m_Manager->GetSerializedFile("cut.assets"));
    EXPECT_EQ("", m_Manager->GetLoadError("cut.assets"));
    EXPECT_TRUE(m_Manager->IsFileOpen("Cut.Assets"));
}

TEST_F(PersistentManagerTest, BuiltinResourcesAreHiddenWhereverTheirPathIsRemapped)
{
    SerializedFileLayout layout;
    // No type trees and a foreign engine version: the built-in path must accept such a file, while
    // the ordinary path at the end must refuse it.
    layout.typeTrees = false;
    layout.engineVersion = "some other engine";
    WriteAndDestroy("resources.bin", {{SerializedTestAsset::Make(3, "builtin"), 1}}, layout);
    // The remap is entered in lower case and used below in mixed case, so the lookup must ignore
    // case.
    m_Manager->SetPathRemap("library/orvex default resources", m_Folder.Path("resources.bin"));

    SerializedTestAsset* asset = Load<SerializedTestAsset>("Library/ORVEX Default Resources", 1);
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(3, asset->m_Value);
    // The hide flags come from loading under the built-in name, since nothing here sets them on
    // the written asset.
    EXPECT_EQ(UInt32(kHideFlagsAll), asset->GetHideFlags());
    EXPECT_TRUE(m_Manager->GetSerializedFile("library/orvex default resources")->GetFlags() &
                kSerializedFileBuiltinResources);
    DestroySingleObject(asset);

    // Under its own name the file is an ordinary one, whose engine version must match.
    LogCapture log;
    // The expectation is set before the call that logs, and it names the full path while the
    // request uses the relative one.
    log.ExpectError(FormatString("Invalid serialized file version. File: \"%s\". Expected version: 5.3.4p5. Actual "
                                 "version: some other engine.",
                                 m_Folder.Path("resources.bin").c_str()));
    EXPECT_EQ(nullptr, m_Manager->GetSerializedFile("resources.bin"));
}

TEST_F(PersistentManagerTest, SideFilesResGAndResAreReadWhole)
{
    WriteAndDestroy("sided.assets", {{SerializedTestAsset::Make(1, "sided"), 1}});
    WriteBytes("sided.assets.resG", {1, 2, 3});
    WriteBytes("sided.assets.res", {4, 5, 6, 7});
    // This side file exists as well, but the last check shows that no image is made of it.
    WriteBytes("sided.assets.resS", {8});
    SerializedFile* file = m_Manager->GetSerializedFile("sided.assets");
    ASSERT_NE(nullptr, file);
    ASSERT_NE(nullptr, file->GetSideFileImage(SerializedFile::kSideFileResG));
    EXPECT_EQ(3u, file->GetSideFileImage(SerializedFile::kSideFileResG)->size);
    // The third byte tells this image from the .res one, whose third byte is 6.
    EXPECT_EQ(3, file->GetSideFileImage(SerializedFile::kSideFileResG)->data[2]);
    ASSERT_NE(nullptr, file->GetSideFileImage(SerializedFile::kSideFileRes));
    EXPECT_EQ(4u, file->GetSideFileImage(SerializedFile::kSideFileRes)->size);
    EXPECT_EQ(nullptr, file->GetSideFileImage(SerializedFile::kSideFileResS));
}

TEST_F(PersistentManagerTest, FileObjectsGetEvenIDsAndTheFloorIsRaisedOnce)
{
    // Each new pair of file and path ID takes the next even number, whatever the path ID: path 5
    // gets 4, not 10.
    EXPECT_EQ(2, IDOf("a.assets", 1));
    EXPECT_EQ(4, IDOf("a.assets", 5));
    EXPECT_EQ(6, IDOf("b.assets", 1));
    // Another spelling of the first file finds its existing ID again and uses up no number.
    EXPECT_EQ(2, IDOf("A.assets", 1));
    m_Manager->RaiseIDFloor();
    // The floor lifts the next ID from 8 to 10002. A second raise does not lift it again, so 10004
    // follows.
    EXPECT_EQ(10002, IDOf("b.assets", 2));
    m_Manager->RaiseIDFloor();
    EXPECT_EQ(10004, IDOf("b.assets", 3));

    FileObjectID identity;
    ASSERT_TRUE(m_Manager->InstanceIDToFileObject(4, identity));
    EXPECT_EQ(m_Manager->GetFileIndex("a.assets", false), identity.fileIndex);
    EXPECT_EQ(5, identity.pathID);
    // 8 was skipped by the raise and never given out. The identity still held the answer for 4, so
    // the -1 shows that a failed lookup resets it.
    EXPECT_FALSE(m_Manager->InstanceIDToFileObject(8, identity));
    EXPECT_EQ(-1, identity.fileIndex);
}

TEST_F(PersistentManagerTest, SceneFilesReadIntoAReservedRange)
{
    // Makes the reserved range start at 10002, on which the expected IDs below are based.
    m_Manager->RaiseIDFloor();
    WriteAndDestroy("level0", {{SerializedTestAsset::Make(1, "one"), 1},
                               {SerializedTestAsset::Make(3, "three"), 3},
                               {SerializedTestAsset::Make(7, "seven"), 7}});
    // Records what the manager answers during the read, because the range exists only until
    // ReadFileObjects returns.
    struct Probe
    {
        PersistentManager* manager;
        FileObjectID insideRange;
    } probe{&*m_Manager, FileObjectID()};
    LoadProgress progress;
    float reported = 0.0f;
    progress.progress = &reported;
    // Half of the whole progress belongs to this read. ReadFileObjects sets the total to 3, and
    // after 3 objects the report is 3 / 3 x 0.5.
    progress.weight = 0.5f;
    progress.callbacks.push_back(LoadProgress::Callback{[](Object*, void* userData) {
                                                            Probe& probe = *static_cast<Probe*>(userData);
                                                            // An odd ID inside the range also resolves: (10009 -
                                                            // 10002) / 2 rounds down to path ID 3.
                                                            probe.manager->InstanceIDToFileObject(10009,
                                                                                                  probe.insideRange);
                                                        },
                                                        &probe});
    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    // False means success.
    ASSERT_FALSE(m_Manager->ReadFileObjects("level0", nullptr, instanceIDs, true, progress));

    // 10002 + 2 x 1, 2 x 3 and 2 x 7. The gaps between the path IDs stay as gaps between the
    // instance IDs.
    EXPECT_EQ((std::vector<SInt32>{10004, 10008, 10016}), std::vector<SInt32>(instanceIDs.begin(), instanceIDs.end()));
    EXPECT_EQ(m_Manager->GetFileIndex("level0", false), probe.insideRange.fileIndex);
    EXPECT_EQ(3, probe.insideRange.pathID);
    EXPECT_EQ(0.5f, reported);
    // The counter ended at the range's last ID, and the range is gone.
    EXPECT_EQ(10018, IDOf("other.assets", 1));
    FileObjectID identity;
    // The ID that the callback could resolve has no identity once the range is cleared.
    EXPECT_FALSE(m_Manager->InstanceIDToFileObject(10009, identity));

    // Until this call the objects are only pending, and IDToPointer would not find them.
    m_Manager->PostLoadPending();
    SerializedTestAsset* three = static_cast<SerializedTestAsset*>(Object::IDToPointer(10008));
    ASSERT_NE(nullptr, three);
    EXPECT_EQ(3, three->m_Value);
    // Scene objects are not persistent.
    EXPECT_FALSE(three->IsPersistent());
    for (SInt32 instanceID : instanceIDs)
        DestroySingleObject(Object::IDToPointer(instanceID));
}

TEST_F(PersistentManagerTest, PathIDsBeyondInstanceIDsAreRefusedForScenesAndKeptWholeOtherwise)
{
    // Too large for a 32-bit instance ID even before it is doubled.
    const SInt64 huge = SInt64(1) << 32;
    WriteAndDestroy("huge.assets",
                    {{SerializedTestAsset::Make(1, "small"), 1}, {SerializedTestAsset::Make(2, "huge"), huge}});
    {
        LogCapture log;
        log.ExpectError("The file 'huge.assets' holds object identifiers that do not fit in instance IDs; it is not "
                        "loaded.");
        LoadProgress progress;
        dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
        // True means failure. The small object is refused together with the huge one, because the
        // whole file is checked before anything is produced.
        EXPECT_TRUE(m_Manager->ReadFileObjects("huge.assets", nullptr, instanceIDs, true, progress));
        dynamic_array<SInt32> pending(kMemTempAlloc);
        m_Manager->CollectPendingIDs(pending);
        // Shows that the refused load left nothing behind that a later integration would pick up.
        EXPECT_TRUE(pending.empty());
    }
    // Loading without a reserved range takes IDs from the counter, so the size of the path ID does
    // not matter.
    ASSERT_FALSE(m_Manager->LoadFile("huge.assets"));
    SerializedTestAsset* asset = static_cast<SerializedTestAsset*>(Object::IDToPointer(IDOf("huge.assets", huge)));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(2, asset->m_Value);
    FileObjectID identity;
    ASSERT_TRUE(m_Manager->InstanceIDToFileObject(asset->GetInstanceID(), identity));
    // The path ID comes back in 64 bits; cut to 32 bits it would be 0.
    EXPECT_EQ(huge, identity.pathID);
    DestroySingleObject(asset);
    DestroySingleObject(Object::IDToPointer(IDOf("huge.assets", 1)));
}

TEST_F(PersistentManagerTest, LoadingAFileIntegratesEveryObjectManagersFirst)
{
    SerializedTestComponent* first = static_cast<SerializedTestComponent*>(
        Object::Produce(SerializedTestComponent::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The tags match the path IDs, so the hook log shows which component was post-loaded when.
    first->m_Tag = 1;
    SerializedTestComponent* fourth = static_cast<SerializedTestComponent*>(
        Object::Produce(SerializedTestComponent::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fourth->m_Tag = 4;
    SerializedTestManager* manager = static_cast<SerializedTestManager*>(
        Object::Produce(SerializedTestManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The kinds are deliberately mixed by path ID, so that loading in file order could not give
    // the expected sequence.
    WriteAndDestroy("mixed.assets", {{first, 1},
                                     {SerializedTestAsset::Make(2, "texture"), 2},
                                     {manager, 3},
                                     {fourth, 4},
                                     {SerializedTestAsset::Make(5, "second"), 5}});
    // Drops hook entries made while the objects were created and destroyed.
    TestHookLog().clear();

    ASSERT_FALSE(m_Manager->LoadFile("mixed.assets"));
    // The manager comes first, then the assets, then the components; within each kind the path IDs
    // rise, 2 before 5 and 1 before 4.
    EXPECT_EQ((std::vector<std::string>{"manager(3)", "texture(3)", "second(3)", "component1(3)", "component4(3)"}),
              TestHookLog());
    dynamic_array<SInt32> pending(kMemTempAlloc);
    m_Manager->CollectPendingIDs(pending);
    EXPECT_TRUE(pending.empty());

    dynamic_array<SInt64> pathIDs(kMemTempAlloc);
    dynamic_array<int> classIDs(kMemTempAlloc);
    m_Manager->ListFileObjectsWithClassIDs("mixed.assets", pathIDs, classIDs);
    ASSERT_EQ(5u, pathIDs.size());
    // The class IDs come from the file and run parallel to the path IDs, so each loaded object is
    // compared with what its file says.
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        const SInt32 instanceID = IDOf("mixed.assets", pathIDs[i]);
        Object* object = Object::IDToPointer(instanceID);
        ASSERT_NE(nullptr, object);
        EXPECT_TRUE(object->IsPersistent());
        EXPECT_EQ(classIDs[i], object->GetClassID());
        EXPECT_EQ(classIDs[i], m_Manager->GetClassIDOfInstanceID(instanceID));
        EXPECT_TRUE(m_Manager->IsLoadableInstanceID(instanceID));
        DestroySingleObject(object);
    }
    // The objects are destroyed by now, yet a question by path ID is still answered from the file.
    // Path 6 was never written.
    EXPECT_EQ(SerializedTestManager::kClassID, m_Manager->GetClassIDOfFileObject("mixed.assets", 3));
    EXPECT_EQ(-1, m_Manager->GetClassIDOfFileObject("mixed.assets", 6));
}

TEST_F(PersistentManagerTest, ReferencesAcrossFilesLoadTheirTargetOnDereference)
{
    SerializedTestAsset* shared = SerializedTestAsset::Make(10, "shared");
    SerializedTestAsset* level = SerializedTestAsset::Make(20, "level");
    SerializedTestAsset* local = SerializedTestAsset::Make(30, "local");
    level->m_Reference = shared;
    local->m_Reference = level;
    // Every object has its file identity before any file is written.
    SerializedFileWriter sharedWriter("sharedassets0.assets", SerializedFileLayout());
    // Writing level0 needs the identity of the shared asset, so that asset is added to its writer
    // before either file is written, although its own file is written second.
    sharedWriter.AddObject(*shared, 1);
    SerializedFileWriter levelWriter("level0", SerializedFileLayout());
    levelWriter.AddObject(*level, 1);
    levelWriter.AddObject(*local, 2);
    ASSERT_TRUE(levelWriter.Write(m_Folder.Path("level0")));
    ASSERT_TRUE(sharedWriter.Write(m_Folder.Path("sharedassets0.assets")));
    for (Object* object : {static_cast<Object*>(shared), static_cast<Object*>(level), static_cast<Object*>(local)})
        DestroySingleObject(object);

    SerializedFile* file = m_Manager->GetSerializedFile("level0");
    ASSERT_NE(nullptr, file);
    // The reference between the two objects of level0 stays inside the file; only the one to the
    // shared asset adds an external.
    ASSERT_EQ(1u, file->GetExternalCount());
    EXPECT_EQ("sharedassets0.assets", file->GetExternal(0).pathName);

    SerializedTestAsset* readLocal = Load<SerializedTestAsset>("level0", 2);
    ASSERT_NE(nullptr, readLocal);
    // Reading the object gives the reference its ID; the target itself is loaded only by the
    // Dereference below.
    EXPECT_EQ(IDOf("level0", 1), readLocal->m_Reference.GetInstanceID());
    SerializedTestAsset* readLevel = static_cast<SerializedTestAsset*>(readLocal->m_Reference.Dereference());
    ASSERT_NE(nullptr, readLevel);
    EXPECT_EQ(20, readLevel->m_Value);
    // The level object names the shared file, but reading a reference does not open the file it
    // points to.
    EXPECT_FALSE(m_Manager->IsFileOpen("sharedassets0.assets"));
    SerializedTestAsset* readShared = static_cast<SerializedTestAsset*>(readLevel->m_Reference.Dereference());
    ASSERT_NE(nullptr, readShared);
    EXPECT_EQ(10, readShared->m_Value);
    EXPECT_EQ(IDOf("sharedassets0.assets", 1), readShared->GetInstanceID());
    for (Object* object :
         {static_cast<Object*>(readShared), static_cast<Object*>(readLevel), static_cast<Object*>(readLocal)})
        DestroySingleObject(object);
}

TEST_F(PersistentManagerTest, ReferencesToUnlistedOrRefusedFilesReadAsNull)
{
    // The asset's data ends with its reference: (file number, path ID) patched in per object.
    SerializedTestAsset* asset = SerializedTestAsset::Make(1, "referrer");
    // The type tree is built from a live asset because the objects are added as raw data, so the
    // writer has to be given the type separately.
    TypeTree tree;
    GenerateTypeTree(*asset, tree, kReadWriteFromSerializedFile);
    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*asset, data, kReadWriteFromSerializedFile);
    DestroySingleObject(asset);

    SerializedFileWriter writer("referrer.assets", SerializedFileLayout());
    writer.AddType(SerializedTestAsset::kClassID, tree);
    // The first and the last path are allowed, and the two in the middle must be refused.
    const char* const externals[] = {"shared.assets", "../outside.assets", "/absolute.assets", "archive:/CAB-1/CAB-1"};
    for (const char* path : externals)
    {
        ExternalReference external;
        external.pathName = path;
        writer.AddExternal(external);
    }
    // File numbers 0 to 5: this file, the four externals and one the file does not list.
    for (SInt32 number = 0; number <= 5; ++number)
    {
        const SInt32 fileID = number;
        const SInt64 pathID = 50;
        // The last 12 bytes are a 4-byte file number followed by an 8-byte path ID, hence the
        // offsets 12 and 8 from the end.
        std::memcpy(data.data() + data.size() - 12, &fileID, 4);
        std::memcpy(data.data() + data.size() - 8, &pathID, 8);
        // Path IDs must not be 0, so file number 0 is stored in object 1 and number 5 in object 6.
        writer.AddObjectData(number + 1, SerializedTestAsset::kClassID, SerializedTestAsset::kClassID, data.data(),
                             data.size());
    }
    ASSERT_TRUE(writer.Write(m_Folder.Path("referrer.assets")));

    LogCapture log;
    const std::string path = m_Folder.Path("referrer.assets");
    // One error for each refused external. The unlisted file number 5 reads as null without a
    // message.
    log.ExpectError(FormatString("The file '%s' refers to the file '../outside.assets', which lies outside the data "
                                 "folder and the mounted archives. Its references to that file read as null.",
                                 path.c_str()));
    log.ExpectError(FormatString("The file '%s' refers to the file '/absolute.assets', which lies outside the data "
                                 "folder and the mounted archives. Its references to that file read as null.",
                                 path.c_str()));
    ASSERT_FALSE(m_Manager->LoadFile("referrer.assets"));
    // No object 50 exists anywhere, yet references to allowed files get an ID, since reading does
    // not look for the target. Numbers 2 and 3 are refused and 5 is unlisted, so these three are
    // 0.
    const SInt32 expected[] = {
        IDOf("referrer.assets", 50), IDOf("shared.assets", 50), 0, 0, IDOf("archive:/CAB-1/CAB-1", 50), 0};
    for (SInt32 number = 0; number <= 5; ++number)
    {
        SerializedTestAsset* read =
            static_cast<SerializedTestAsset*>(Object::IDToPointer(IDOf("referrer.assets", number + 1)));
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(expected[number], read->m_Reference.GetInstanceID()) << "file number " << number;
        DestroySingleObject(read);
    }
}

TEST(ExternalPathRules, OnlyTheDataFolderArchivesAndBuiltinResourcesMayBeNamed)
{
    struct Case
    {
        const char* path;
        bool allowed;
    };
    // Parent steps are refused anywhere in a path and with either slash, also behind the archive
    // prefix. Three dots are an ordinary name, and the archive prefix alone names no file.
    const Case cases[] = {
        {"sharedassets0.assets", true},
        {"sub/folder/file", true},
        {"Library/Orvex Default Resources", true},
        {"library/orvex editor resources", true},
        {"archive:/CAB-1/CAB-1", true},
        {"...", true},
        {"../level0", false},
        {"data/../../level0", false},
        {"data\\..\\level0", false},
        {"/etc/passwd", false},
        {"\\\\server\\share", false},
        {"C:\\level0", false},
        {"mem:/level0", false},
        {"file:///level0", false},
        {"archive:/../level0", false},
        {"archive:/", false},
        {"", false},
    };
    // The path is printed on failure, because the loop would otherwise not tell which case it was.
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, IsAllowedExternalReferencePath(c.path)) << c.path;
}

TEST_F(PersistentManagerTest, DereferencingWhileReadingIsRefusedAndTheReadCompletes)
{
    SerializedTestAsset* outer = SerializedTestAsset::Make(1, "outer");
    SerializedTestAsset* inner = SerializedTestAsset::Make(2, "inner");
    outer->m_Reference = inner;
    WriteAndDestroy("recursive.assets", {{outer, 1}, {inner, 2}});

    // Makes the asset dereference its reference in the middle of its own read, while the manager's
    // loading file index is set.
    SerializedTestAsset::s_DereferenceWhileReading = true;
    LogCapture log;
    log.ExpectError(
        "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors "
        "of C# classes may not load objects either eg. EditorGUIUtility.TextContent should be moved to "
        "OnEnable. See stacktrace.)");
    // The refused inner load must not disturb this outer one: the fields checked below are
    // complete.
    SerializedTestAsset* read = Load<SerializedTestAsset>("recursive.assets", 1);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(1, read->m_Value);
    EXPECT_EQ("outer", read->m_Text);
    // The reference keeps its ID, so it can still be dereferenced once the read is over.
    EXPECT_EQ(IDOf("recursive.assets", 2), read->m_Reference.GetInstanceID());
    EXPECT_EQ(nullptr, SerializedTestAsset::s_DereferencedWhileReading);
    // The refusal comes before anything is read, so the inner object is not loaded.
    EXPECT_EQ(nullptr, Object::IDToPointer(IDOf("recursive.assets", 2)));
    DestroySingleObject(read);
}

TEST_F(PersistentManagerTest, ListReadsLeaveObjectsPendingUntilTheyAreTakenOrIntegrated)
{
    WriteAndDestroy("list.assets",
                    {{SerializedTestAsset::Make(1, "first"), 1}, {SerializedTestAsset::Make(2, "second"), 2}});
    const SInt32 first = IDOf("list.assets", 1);
    const SInt32 second = IDOf("list.assets", 2);
    const SInt32 listed[] = {first, second};
    LoadProgress progress;
    // ReadObjectList leaves the total to its caller, so the test sets it to the length of the
    // list.
    progress.total = 2;
    m_Manager->ReadObjectList(listed, 2, progress);
    EXPECT_NE(nullptr, m_Manager->FindReadPending(first));
    EXPECT_NE(nullptr, m_Manager->FindReadPending(second));
    // A read object is found through the pending table alone; the instance-ID map does not know it
    // yet.
    EXPECT_EQ(nullptr, Object::IDToPointer(first));
    EXPECT_TRUE(TestHookLog().empty());

    // Taking one pending object post-loads it alone, without reading it again.
    TestHookLog().clear();
    // The object is already read, so LoadObject takes it from the table and never reaches
    // IntegrateAll. That is why the second object stays pending below.
    Object* taken = m_Manager->LoadObject(first);
    EXPECT_EQ(taken, Object::IDToPointer(first));
    EXPECT_EQ((std::vector<std::string>{"first(3)"}), TestHookLog());
    EXPECT_NE(nullptr, m_Manager->FindReadPending(second));

    // IDs already loaded or pending are skipped and still count; with total 0 the progress is 1.
    float reported = -1.0f;
    LoadProgress again;
    again.progress = &reported;
    again.total = 3;
    // One loaded ID, one pending ID and a zero: each is skipped for a different reason, and all
    // three count.
    const SInt32 repeated[] = {first, second, 0};
    m_Manager->ReadObjectList(repeated, 3, again);
    EXPECT_EQ(3.0f, again.current);
    EXPECT_EQ(1.0f, reported);
    LoadProgress empty;
    empty.progress = &reported;
    reported = -1.0f;
    m_Manager->ReadObjectList(repeated, 1, empty);
    EXPECT_EQ(1.0f, reported);

    m_Manager->IntegrateAll();
    // The log still holds the entry made when the first object was taken. A second \"first(3)\"
    // would mean that it had been post-loaded twice.
    EXPECT_EQ((std::vector<std::string>{"first(3)", "second(3)"}), TestHookLog());
    EXPECT_EQ(nullptr, m_Manager->FindPending(second));
    DestroySingleObject(Object::IDToPointer(first));
    DestroySingleObject(Object::IDToPointer(second));
}

TEST_F(PersistentManagerTest, ObjectsProducedAsReferencesAreReadByTheListRead)
{
    Orvex::GameObject* holder = NewTestGameObject("holder", false, false);
    SerializedTestComponent* components[2];
    for (int i = 0; i < 2; ++i)
    {
        components[i] = static_cast<SerializedTestComponent*>(
            Object::Produce(SerializedTestComponent::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The tags 10 and 11 tell the components apart after they have been read back.
        components[i]->m_Tag = 10 + i;
        holder->AddComponentInternal(*components[i]);
    }
    SerializedFileWriter writer("holder.assets", SerializedFileLayout());
    writer.AddObject(*holder, 1);
    writer.AddObject(*components[0], 2);
    writer.AddObject(*components[1], 3);
    ASSERT_TRUE(writer.Write(m_Folder.Path("holder.assets")));
    DestroyTestHierarchy(holder);

    // Only the first component is listed. The holder is reached through it, and the second
    // component through the holder.
    const SInt32 listed[] = {IDOf("holder.assets", 2)};
    LoadProgress progress;
    m_Manager->ReadObjectList(listed, 1, progress);
    // All three must be read, not merely produced, so FindReadPending is asked and not
    // FindPending.
    for (SInt64 pathID : {1, 2, 3})
        EXPECT_NE(nullptr, m_Manager->FindReadPending(IDOf("holder.assets", pathID))) << pathID;

    {
        // The loaded game object is checked: it has no transform (and no player adds one here).
        LogCapture log;
        // The message comes from integration; the list read before it logs nothing of the kind.
        log.ExpectError("Transform component could not be found on game object. Adding one!");
        m_Manager->IntegrateAll();
    }
    Orvex::GameObject* readHolder = static_cast<Orvex::GameObject*>(Object::IDToPointer(IDOf("holder.assets", 1)));
    ASSERT_NE(nullptr, readHolder);
    ASSERT_EQ(2, readHolder->GetComponentCount());
    SerializedTestComponent& second = static_cast<SerializedTestComponent&>(readHolder->GetComponentAtIndex(1));
    // Tag 11 belongs to the component that was never listed, so its data was read and its place in
    // the holder kept.
    EXPECT_EQ(11, second.m_Tag);
    // The reference back must point at the same holder, not at a second object produced for the
    // same ID.
    EXPECT_EQ(readHolder, second.GetGameObjectPtr());
    DestroyTestHierarchy(readHolder);
}

TEST_F(PersistentManagerTest, AScriptComponentIsBoundToItsPendingScriptBeforeItsRead)
{
    // Stands in for the scripting bridge and records, by component ID, the script ID and object it
    // was given.
    FakeScriptingBridge bridge;
    Object* script = Object::Produce(ClassID(MonoScript), 0, kMemBaseObject, kCreateObjectDefault);
    Object* component = Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault);
    dynamic_array<UInt8> scriptData(kMemTempAlloc);
    dynamic_array<UInt8> componentData(kMemTempAlloc);
    WriteObjectToVector(*script, scriptData, kReadWriteFromSerializedFile);
    WriteObjectToVector(*component, componentData, kReadWriteFromSerializedFile);
    DestroySingleObject(script);
    DestroySingleObject(component);
    SerializedFileLayout layout;
    layout.typeTrees = false;
    SerializedFileWriter writer("scripts.assets", layout);
    // The script is named as file number 0, path ID 1, which is the object added next. The
    // returned index ties the component's data to it.
    const SInt16 scriptType = SInt16(writer.AddScriptType(0, 1));
    writer.AddObjectData(1, ClassID(MonoScript), ClassID(MonoScript), scriptData.data(), scriptData.size());
    writer.AddObjectData(2, ClassID(MonoBehaviour), ClassID(MonoBehaviour), componentData.data(), componentData.size(),
                         scriptType);
    ASSERT_TRUE(writer.Write(m_Folder.Path("scripts.assets")));

    const SInt32 scriptID = IDOf("scripts.assets", 1);
    const SInt32 componentID = IDOf("scripts.assets", 2);
    LoadProgress progress;
    // Reads the script but leaves it pending, so production of the component has to find it in the
    // pending table, not in the instance-ID map.
    m_Manager->ReadObjectList(&scriptID, 1, progress);
    Object* pendingScript = m_Manager->FindReadPending(scriptID);
    ASSERT_NE(nullptr, pendingScript);
    Object* readComponent = m_Manager->LoadObject(componentID);
    ASSERT_NE(nullptr, readComponent);
    ASSERT_EQ(1u, bridge.scriptReferences.count(componentID));
    // The pair holds the pending object itself; a null there would mean that only loaded scripts
    // had been searched.
    EXPECT_EQ(std::make_pair(scriptID, pendingScript), bridge.scriptReferences[componentID]);
    // Loading the component integrated everything pending, and the script kept its address.
    EXPECT_EQ(pendingScript, Object::IDToPointer(scriptID));
    DestroySingleObject(readComponent);
    DestroySingleObject(pendingScript);
}

TEST_F(PersistentManagerTest, DestroyedObjectsAreForgottenAndUnusedFilesUnloaded)
{
    WriteAndDestroy("forget.assets",
                    {{SerializedTestAsset::Make(1, "doomed"), 1}, {SerializedTestAsset::Make(2, "kept"), 2}});
    WriteAndDestroy("plain.assets", {{SerializedTestAsset::Make(3, "plain"), 1}});
    WriteAndDestroy("stream.bin", {{SerializedTestAsset::Make(4, "stream"), 1}});
    ASSERT_FALSE(m_Manager->LoadFile("forget.assets"));
    // Opens the file without loading anything from it, which makes it the one that can be unloaded
    // below.
    ASSERT_NE(nullptr, m_Manager->GetSerializedFile("plain.assets"));
    ASSERT_TRUE(m_Manager->OpenExternalStream("archive:/CAB-x/CAB-x", m_Folder.Path("stream.bin"), 0, 0, -1));
    EXPECT_TRUE(m_Manager->IsExternalStreamPath("archive:/CAB-x/CAB-x"));

    const SInt32 doomed = IDOf("forget.assets", 1);
    const SInt32 kept = IDOf("forget.assets", 2);
    std::set<SInt32> loaded;
    m_Manager->CollectLoadedObjectsOfFile("forget.assets", loaded);
    // Both IDs are noted while the objects are loaded; the changed answers below are compared with
    // them.
    EXPECT_EQ((std::set<SInt32>{doomed, kept}), loaded);

    // A destroyed persistent object is never read from its file again.
    DestroySingleObject(Object::IDToPointer(doomed));
    // The destroyed object's identity was removed, so its path ID gets a new instance ID.
    const SInt32 again = IDOf("forget.assets", 1);
    EXPECT_NE(doomed, again);
    // The new ID does not bring the object back, because the open file remembers the path ID as
    // destroyed.
    EXPECT_EQ(nullptr, m_Manager->LoadObject(again));
    dynamic_array<SInt64> listed(kMemTempAlloc);
    m_Manager->ListFileObjects("forget.assets", listed);
    EXPECT_EQ((std::vector<SInt64>{2}), std::vector<SInt64>(listed.begin(), listed.end()));

    // Made non-persistent, an object only loses its identity.
    Object* keptObject = Object::IDToPointer(kept);
    // False means not destroyed: the identity and the persistent flag go, but path ID 2 stays in
    // the file's list, as the count of 1 below shows.
    m_Manager->ForgetObject(kept, false);
    EXPECT_FALSE(keptObject->IsPersistent());
    FileObjectID identity;
    EXPECT_FALSE(m_Manager->InstanceIDToFileObject(kept, identity));
    listed.clear();
    m_Manager->ListFileObjects("forget.assets", listed);
    EXPECT_EQ(1u, listed.size());
    DestroySingleObject(keptObject);

    {
        LogCapture log;
        m_Manager->UnloadUnusedFiles();
        m_Manager->UnloadUnusedFiles();
        // Three files are open: forget.assets, plain.assets and the stream. The first call closes
        // plain.assets and leaves 2; the second finds nothing more to close.
        EXPECT_EQ("Unloading 1 Unused Serialized files (Serialized files now loaded: 2)\n"
                  "Unloading 0 Unused Serialized files (Serialized files now loaded: 2)\n",
                  log.ConsoleText());
    }
    EXPECT_FALSE(m_Manager->IsFileOpen("plain.assets"));
    EXPECT_TRUE(m_Manager->IsFileOpen("forget.assets"));

    LogCapture log;
    log.ExpectError("Tryng to load a stream which is already loaded.");
    // A name already in use by a stream is refused, even for the same underlying file.
    EXPECT_FALSE(m_Manager->OpenExternalStream("archive:/CAB-x/CAB-x", m_Folder.Path("stream.bin"), 0, 0, -1));
    m_Manager->UnloadFile("archive:/CAB-x/CAB-x", false);
    // Unloading also removes the stream's path mapping, not just the open file.
    EXPECT_FALSE(m_Manager->IsExternalStreamPath("archive:/CAB-x/CAB-x"));
    EXPECT_FALSE(m_Manager->IsFileOpen("archive:/CAB-x/CAB-x"));
    EXPECT_TRUE(m_Manager->ForgetFileObjects("forget.assets"));
    // This path was never given an index, so there is nothing to forget.
    EXPECT_FALSE(m_Manager->ForgetFileObjects("never.assets"));
}

TEST_F(PersistentManagerTest, ReloadingFromDiskRestoresTheStoredState)
{
    WriteAndDestroy("reload.assets", {{SerializedTestAsset::Make(5, "reloaded"), 1}});
    SerializedTestAsset* asset = Load<SerializedTestAsset>("reload.assets", 1);
    ASSERT_NE(nullptr, asset);
    // Changes only the object in memory; the file still holds 5, which the reload must bring back.
    asset->m_Value = 99;
    TestHookLog().clear();
    EXPECT_TRUE(m_Manager->ReloadFromDisk(*asset));
    EXPECT_EQ(5, asset->m_Value);
    // Reloading runs the post-load hook again, exactly once.
    EXPECT_EQ((std::vector<std::string>{"reloaded(3)"}), TestHookLog());
    DestroySingleObject(asset);

    // This asset was never written, so it has no file identity to reload from.
    SerializedTestAsset* runtime = SerializedTestAsset::Make(1, "runtime");
    LogCapture log;
    log.ExpectError("Trying to reload asset from disk that is not stored on disk");
    EXPECT_FALSE(m_Manager->ReloadFromDisk(*runtime));
    DestroySingleObject(runtime);
}

TEST(PersistentManagerLifetime, CreationInstallsTheManagerAndCleanupStopsTheReadManagerAfterIt)
{
    // The test needs to start without a manager, so it does not use the fixture, which makes one.
    ASSERT_EQ(nullptr, GetPersistentManager());
    CreateAsyncReadManager();
    CreatePersistentManager();
    PersistentManager* manager = GetPersistentManager();
    ASSERT_NE(nullptr, manager);
    // The installed manager is the variant that knows files by path name, although callers see it
    // through the base class.
    EXPECT_NE(nullptr, dynamic_cast<PathNamePersistentManager*>(manager));
    // The interface pointer must refer to the same instance; the cast makes the two pointer types
    // comparable.
    EXPECT_EQ(static_cast<IPersistentManager*>(manager), GetIPersistentManager());
    CleanupPersistentManager();
    EXPECT_EQ(nullptr, GetPersistentManager());
    EXPECT_EQ(nullptr, GetIPersistentManager());
    // Cleaning up the persistent manager also removed the read manager, which the test created
    // itself and does not clean up separately.
    EXPECT_EQ(nullptr, GetAsyncReadManager());
}
