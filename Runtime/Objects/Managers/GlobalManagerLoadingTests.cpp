/*
 * Runs both loading phases against small serialized files written into a temporary current
 * directory, then checks the manager table, the error texts, the loaded objects and the instance
 * IDs. The fixture saves the table, puts a test class at slot 19 and restores everything
 * afterwards. Files made by WriteFile, WriteManagers or WritePreloadedAssets have their names
 * recorded, and DestroyLoadedObjects finds what the loads created through those names. Tests of
 * the second phase run the first one before it, since it builds on the slots already filled.
 */
#include "Runtime/Objects/Managers/GlobalManagerLoading.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Loading/PreloadData.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace GlobalManagerLoadingTests
{
// The runtime-initialize-on-load manager belongs to the scripting bridge, which this program does
// not link: a test manager class stands in for it at slot 19.
constexpr int kSlot19StandIn = SerializedTestManager::kClassID;

// The classes of the first phase's six slots.
const std::map<int, int> kStartupManagers = {
    {0, ClassID(PlayerSettings)},   {1, ClassID(InputManager)},     {10, ClassID(BuildSettings)},
    {6, ClassID(GraphicsSettings)}, {11, ClassID(QualitySettings)}, {19, kSlot19StandIn},
};

// The whole text is compared, line breaks included. The first phase hands it back as its error,
// while the second phase only logs it and goes on.
std::string FailedToLoad(const char* className, int slot)
{
    return std::string("Failed to load ") + className + " (internal index #" + std::to_string(slot) +
           ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support "
           "versions.";
}
} // namespace GlobalManagerLoadingTests

// Files are written into a fresh folder that is the current directory, as the player's data.
class GlobalManagerLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved by value before the class IDs change, so that TearDown puts back both the managers
        // and the expected classes.
        m_SavedTable = GetManagerTable();
        InitializeManagerTableClassIDs();
        GetManagerTable().expectedClassIDs[19] = GlobalManagerLoadingTests::kSlot19StandIn;
        m_PreviousDirectory = FileSystem::GetCurrentDirectory();
        // The loads are given bare file names, which resolve against the current directory.
        FileSystem::SetCurrentDirectory(m_Folder.Path().c_str());
    }

    void TearDown() override
    {
        // Comes first because it checks the slots of the test's own table, which the next line
        // replaces.
        DestroyLoadedObjects();
        GetManagerTable() = m_SavedTable;
        // The folder is left before m_Folder is destroyed, as members go only after TearDown has
        // run.
        FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str());
    }

    // Everything the loads read: the managers (they leave their slots) and the assets.
    void DestroyLoadedObjects()
    {
        // The IDs of all files are gathered before anything is destroyed, and the set holds each
        // one once, so no object is destroyed twice.
        std::set<SInt32> loaded;
        for (const std::string& file : m_WrittenFiles)
            m_Manager->CollectLoadedObjectsOfFile(file, loaded);
        for (SInt32 instanceID : loaded)
            DestroySingleObject(Object::IDToPointer(instanceID));
        // Fails for a manager that came from none of the written files or that stayed in its slot
        // after its destruction.
        for (Object* manager : GetManagerTable().managers)
            EXPECT_EQ(nullptr, manager);
    }

    // Writes a file of new objects of the classes at the path IDs, then destroys them.
    void WriteFile(const std::string& name, const std::map<SInt64, int>& classesByPathID)
    {
        // Recorded before the first assertion: a failing ASSERT leaves only this helper, and the
        // clean-up still has to know the name.
        m_WrittenFiles.push_back(name);
        SerializedFileWriter writer(name, SerializedFileLayout());
        std::vector<Object*> objects;
        for (const auto& [pathID, classID] : classesByPathID)
        {
            objects.push_back(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(nullptr, objects.back()) << classID;
            objects.back()->InitializeDefaults();
            // The map is ordered, so objects are added by ascending path ID whatever order the
            // caller listed them in.
            writer.AddObject(*objects.back(), pathID);
        }
        ASSERT_TRUE(writer.Write(m_Folder.Path(name))) << writer.GetError();
        // The originals go only after Write has used them. From then on an object found under one
        // of the file's IDs was made by a load.
        for (Object* object : objects)
            DestroySingleObject(object);
    }

    // The managers of the slots, each at local identifier slot + 1.
    void WriteManagers(const std::map<int, int>& classesBySlot, const std::string& name = "globalgamemanagers")
    {
        // Slot 0 becomes local identifier 1 and slot 10 becomes 11.
        std::map<SInt64, int> byPathID;
        for (const auto& [slot, classID] : classesBySlot)
            byPathID[slot + 1] = classID;
        WriteFile(name, byPathID);
    }

    // "globalgamemanagers.assets": its PreloadData lists the first of the two assets of
    // "listed.assets"; a second asset of its own is listed nowhere.
    void WritePreloadedAssets()
    {
        // Both names are recorded up front, so the clean-up covers them even if one of the writes
        // fails.
        m_WrittenFiles.insert(m_WrittenFiles.end(), {"listed.assets", "globalgamemanagers.assets"});
        SerializedFileWriter listedWriter("listed.assets", SerializedFileLayout());
        SerializedFileWriter assetsWriter("globalgamemanagers.assets", SerializedFileLayout());
        Object* listed = Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault);
        Object* unlisted = Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault);
        Object* own = Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault);
        PreloadData* preloadData =
            static_cast<PreloadData*>(Object::Produce(ClassID(PreloadData), 0, kMemBaseObject, kCreateObjectDefault));
        listedWriter.AddObject(*listed, 1);
        listedWriter.AddObject(*unlisted, 2);
        // The second phase looks for the PreloadData at exactly this identifier.
        assetsWriter.AddObject(*preloadData, 1);
        assetsWriter.AddObject(*own, 2);
        // Filled after AddObject but before Write, which relies on the writer reading the objects'
        // contents only in Write. Only the first asset is listed; the other two serve to tell a
        // listed load from a whole-file load.
        preloadData->GetAssets().push_back(PPtr<Object>(listed));
        ASSERT_TRUE(listedWriter.Write(m_Folder.Path("listed.assets"))) << listedWriter.GetError();
        ASSERT_TRUE(assetsWriter.Write(m_Folder.Path("globalgamemanagers.assets"))) << assetsWriter.GetError();
        for (Object* object : {listed, unlisted, own, static_cast<Object*>(preloadData)})
            DestroySingleObject(object);
    }

    // Members are destroyed in reverse order: the persistent manager goes before the folder
    // holding its files and before the test classes.
    ScopedSerializedTestClasses m_Classes;
    TestTemporaryFolder m_Folder;
    ScopedPersistentManager m_Manager;
    ManagerTable m_SavedTable;
    std::string m_PreviousDirectory;
    std::vector<std::string> m_WrittenFiles;
};

// The file also holds a tag manager at slot 2, so its empty slot shows that the phase loads a
// fixed set and not whatever the file offers.
TEST_F(GlobalManagerLoadingTest, FirstPhaseLoadsTheSixStartupManagersOnly)
{
    std::map<int, int> managers = GlobalManagerLoadingTests::kStartupManagers;
    managers[2] = ClassID(TagManager);
    WriteManagers(managers);

    // Starts non-empty to show that a successful load clears the text itself.
    std::string error = "not cleared";
    LoadGlobalManagersNoGraphics(error, "globalgamemanagers");
    EXPECT_EQ("", error);
    // Walks the whole table, so a manager in an unexpected slot fails the test too.
    for (int slot = 0; slot < kManagerTableSlotCount; ++slot)
    {
        auto expected = GlobalManagerLoadingTests::kStartupManagers.find(slot);
        if (expected == GlobalManagerLoadingTests::kStartupManagers.end())
        {
            EXPECT_FALSE(HasManagerInTable(slot)) << slot;
            continue;
        }
        ASSERT_TRUE(HasManagerInTable(slot)) << slot;
        EXPECT_EQ(expected->second, GetManagerFromTable(slot)->GetClassID());
        // The loaded object has to be the file's own: slot 10, for example, must carry the
        // instance ID of local identifier 11.
        EXPECT_EQ(m_Manager->GetInstanceIDOfFileObject("globalgamemanagers", slot + 1),
                  GetManagerFromTable(slot)->GetInstanceID());
    }
}

TEST_F(GlobalManagerLoadingTest, FirstPhaseStopsAtAMissingManagerOrOneOfAnotherClass)
{
    using GlobalManagerLoadingTests::FailedToLoad;
    const struct
    {
        const char* what;
        int slot;
        int classID; // -1: no object at the slot's local identifier
        std::string expectedError;
    } cases[] = {
        {"build settings slot holds a tag manager", 10, ClassID(TagManager), FailedToLoad("BuildSettings", 10)},
        {"player settings missing", 0, -1, FailedToLoad("PlayerSettings", 0)},
        {"quality settings slot holds build settings", 11, ClassID(BuildSettings), FailedToLoad("QualitySettings", 11)},
        {"last start-up manager missing", 19, -1, FailedToLoad("RuntimeInitializeOnLoadManager", 19)},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        std::map<int, int> managers = GlobalManagerLoadingTests::kStartupManagers;
        if (entry.classID == -1)
            managers.erase(entry.slot);
        else
            managers[entry.slot] = entry.classID;
        // A name per case, such as "globalgamemanagers-10", keeps the previous case's file apart
        // under the persistent manager they share.
        const std::string file = std::string("globalgamemanagers-") + std::to_string(entry.slot);
        WriteManagers(managers, file);

        std::string error;
        LoadGlobalManagersNoGraphics(error, file.c_str());
        EXPECT_EQ(entry.expectedError, error);
        EXPECT_FALSE(HasManagerInTable(entry.slot));
        // Managers loaded before the failing slot remain: a failure at slot 10 leaves slots 0 and
        // 1 filled. They have to go before the next case starts.
        DestroyLoadedObjects();
    }
}

// Player settings come first in the loading order, so the load stops there. The missing file
// itself appears only in the log, not in the error text.
TEST_F(GlobalManagerLoadingTest, WithoutTheManagersFileTheFirstManagerFails)
{
    std::string error;
    LogCapture log;
    log.ExpectError("Failed to load 'globalgamemanagers' because the file '" + m_Folder.Path("globalgamemanagers") +
                    "' does not exist. References into it read as null.");
    LoadGlobalManagersNoGraphics(error, "globalgamemanagers");
    EXPECT_EQ(GlobalManagerLoadingTests::FailedToLoad("PlayerSettings", 0), error);
}

TEST_F(GlobalManagerLoadingTest, SecondPhaseLoadsTheOtherManagersThenTheAssetsAndRaisesTheIDFloors)
{
    // One file covers the outcomes of the second phase: managers already loaded, new ones at slots
    // 2 and 9, a wrong class at 12 and an unregistered class at 15.
    std::map<int, int> managers = GlobalManagerLoadingTests::kStartupManagers;
    managers[2] = ClassID(TagManager);
    managers[9] = ClassID(PhysicsManager);
    // A manager of another class in the resource manager's slot.
    managers[12] = ClassID(TimeManager);
    // Data at a slot whose class this system does not register is never read.
    managers[15] = ClassID(AudioManager);
    WriteManagers(managers);
    WritePreloadedAssets();
    // Nothing refers to this file, and its object's ID is asked for only at the end, when the
    // floor has been raised.
    WriteFile("later.assets", {{1, ClassID(TextAsset)}});

    std::string error;
    LoadGlobalManagersNoGraphics(error, "globalgamemanagers");
    ASSERT_EQ("", error);
    // Kept to show that the second phase leaves the same object in place instead of loading
    // another.
    Object* buildSettings = GetManagerFromTable(10);
    {
        // A wrong class is fatal in the first phase but only logged here, so the error text must
        // stay empty.
        LogCapture log;
        log.ExpectError(GlobalManagerLoadingTests::FailedToLoad("ResourceManager", 12));
        LoadGlobalManagersWithGraphics(error, "globalgamemanagers", "globalgamemanagers.assets",
                                       kAllGlobalManagerSlots);
    }
    EXPECT_EQ("", error);
    EXPECT_EQ(buildSettings, GetManagerFromTable(10)) << "start-up managers are found again";
    ASSERT_TRUE(HasManagerInTable(2));
    EXPECT_EQ(ClassID(TagManager), GetManagerFromTable(2)->GetClassID());
    ASSERT_TRUE(HasManagerInTable(9));
    EXPECT_EQ(ClassID(PhysicsManager), GetManagerFromTable(9)->GetClassID());
    for (int slot : {3, 7, 12, 15, 17, 18, 20, 21, 22, 23, 26})
        EXPECT_FALSE(HasManagerInTable(slot)) << slot;
    // Slot 15 lies at identifier 16. An empty slot alone would not show whether the object was
    // read and then turned away.
    EXPECT_EQ(nullptr, Object::IDToPointer(m_Manager->GetInstanceIDOfFileObject("globalgamemanagers", 16)));

    // The assets file was loaded whole, and of another file the asset its PreloadData lists.
    Object* asset = Object::IDToPointer(m_Manager->GetInstanceIDOfFileObject("globalgamemanagers.assets", 2));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(ClassID(TextAsset), asset->GetClassID());
    EXPECT_NE(nullptr, Object::IDToPointer(m_Manager->GetInstanceIDOfFileObject("listed.assets", 1)));
    // The second asset stays unloaded: a listed asset does not bring in the rest of its file.
    EXPECT_EQ(nullptr, Object::IDToPointer(m_Manager->GetInstanceIDOfFileObject("listed.assets", 2)));

    // Both ID checks use bounds, as the exact numbers depend on how many IDs were handed out
    // before.
    Object* runtimeObject = Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_LE(runtimeObject->GetInstanceID(), -10002);
    DestroySingleObject(runtimeObject);
    EXPECT_GE(m_Manager->GetInstanceIDOfFileObject("later.assets", 1), 10000);
}

// Covers two ways to lack the PreloadData: no assets file at all, and a file with another class at
// identifier 1.
TEST_F(GlobalManagerLoadingTest, SecondPhaseFailsWithoutPreloadDataAtLocalIdentifierOne)
{
    WriteManagers(GlobalManagerLoadingTests::kStartupManagers);
    std::string error;
    LoadGlobalManagersNoGraphics(error, "globalgamemanagers");
    ASSERT_EQ("", error);

    {
        LogCapture log;
        log.ExpectError("Failed to load 'globalgamemanagers.assets' because the file '" +
                        m_Folder.Path("globalgamemanagers.assets") +
                        "' does not exist. References into it read as null.");
        LoadGlobalManagersWithGraphics(error, "globalgamemanagers", "globalgamemanagers.assets",
                                       kAllGlobalManagerSlots);
    }
    EXPECT_EQ("PreloadData is missing. It should always be there.", error) << "no assets file";

    // A PreloadData does exist here, at identifier 2, which shows that the load goes by identifier
    // and does not search by class.
    WriteFile("globalgamemanagers.assets", {{1, ClassID(TextAsset)}, {2, ClassID(PreloadData)}});
    // Emptied so that the text checked below can only come from the second call.
    error.clear();
    LoadGlobalManagersWithGraphics(error, "globalgamemanagers", "globalgamemanagers.assets", kAllGlobalManagerSlots);
    EXPECT_EQ("PreloadData is missing. It should always be there.", error) << "another class at local identifier 1";
}
