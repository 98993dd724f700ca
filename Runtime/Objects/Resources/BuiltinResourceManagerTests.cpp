/*
 * Tests the built-in resource table against a small resource file written to a temporary folder.
 * For each test the fixture points the built-in file's lookup name at that folder, writes a
 * handful of objects at the table's local identifiers and builds the table. The tests then cover
 * the exact key, loading on first request, the sort order, and unloading followed by a rebuild.
 * The manager is the process-wide instance, so each test has to leave it empty for the next one.
 */
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Objects/Resources/BuiltinResourcePaths.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

// A built-in resource file with a few of the table's objects, at the table's local identifiers,
// found through the lookup name as the player registers it.
class BuiltinResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Requests use the mixed-case path name, while the remap is registered under the
        // lower-case one. It is in place before the table reserves IDs or anything is loaded.
        m_Manager->SetPathRemap(kBuiltinResourcesLookupName, m_Folder.Path(kBuiltinResourcesFileName));
        SerializedFileWriter writer(kBuiltinResourcesPathName, SerializedFileLayout());
        const struct
        {
            SInt64 pathID;
            int classID;
            const char* name;
        } objects[] = {
            {17, ClassID(Shader), "Internal-ErrorShader.shader"},
            {10001, ClassID(Texture2D), "Soft.psd"},
            {10100, ClassID(Material), "Arial.ttf"},
            {10102, ClassID(Font), "Arial.ttf"},
            {10103, ClassID(Texture2D), "Arial.ttf"},
            {10202, ClassID(Mesh), "Cube.fbx"},
        };
        std::vector<Object*> written;
        for (const auto& entry : objects)
        {
            Object* object = Object::Produce(entry.classID, 0, kMemBaseObject, kCreateObjectDefault);
            object->SetName(entry.name);
            // The path ID is what ties an object to its table row; the name set above only lets
            // the tests recognise what was loaded.
            writer.AddObject(*object, entry.pathID);
            written.push_back(object);
        }
        // The object at 10210 ("Quad.fbx" in the table) is of another class.
        Object* wrongClass = Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault);
        writer.AddObject(*wrongClass, 10210);
        written.push_back(wrongClass);
        // A fatal failure here ends SetUp and skips the test body, so no test runs against an
        // absent file.
        ASSERT_TRUE(writer.Write(m_Folder.Path(kBuiltinResourcesFileName))) << writer.GetError();
        // The originals are destroyed once written, so the objects the tests receive come from the
        // file.
        for (Object* object : written)
            DestroySingleObject(object);
        // The scoped persistent manager is a member and already exists here, so the rows receive
        // real instance IDs and not 0.
        m_Resources.RegisterBuiltinResources();
    }

    // Runs before the fixture's members are destroyed, so the persistent manager is still there
    // while the objects go. It also empties the shared table, to which the next SetUp would
    // otherwise add every row again.
    void TearDown() override { m_Resources.UnloadAllResources(); }

    // Declared before the persistent manager and so destroyed after it: the folder outlasts the
    // manager that reads from it.
    TestTemporaryFolder m_Folder;
    ScopedPersistentManager m_Manager;
    BuiltinResourceManager& m_Resources = GetBuiltinResourceManager();
};

TEST_F(BuiltinResourceManagerTest, ObjectsAreFoundByExactNameAndClass)
{
    const struct
    {
        int classID;
        const char* name;
        SInt64 expectedPathID; // 0: not found
    } cases[] = {
        {ClassID(Shader), "Internal-ErrorShader.shader", 17},
        {ClassID(Texture2D), "Arial.ttf", 10103},
        {ClassID(Font), "Arial.ttf", 10102},
        {ClassID(Material), "Arial.ttf", 10100},
        {ClassID(Texture2D), "Soft.psd", 10001},
        // The row's class is part of the key, even for a base class of the object.
        {ClassID(Texture), "Soft.psd", 0},
        // Names match byte for byte.
        {ClassID(Font), "arial.ttf", 0},
        // A row whose file object is of another class.
        {ClassID(Mesh), "Quad.fbx", 0},
        // A row without an object in the file.
        {ClassID(Mesh), "Sphere.fbx", 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Created anew for each case, so an error expected for one key does not carry over to the
        // next.
        LogCapture log;
        if (entry.expectedPathID == 0)
            log.ExpectError(std::string("The resource ") + entry.name + " could not be loaded from the resource file!");
        Object* object = m_Resources.GetResource(entry.classID, entry.name);
        if (entry.expectedPathID == 0)
        {
            EXPECT_EQ(nullptr, object);
            continue;
        }
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(entry.classID, object->GetClassID());
        EXPECT_STREQ(entry.name, object->GetName());
        // Shows that the right row was used, which the name alone cannot: the three "Arial.ttf"
        // rows differ in local identifier, and the Texture2D request must give the ID reserved for
        // 10103.
        EXPECT_EQ(m_Manager->GetInstanceIDOfFileObject(kBuiltinResourcesPathName, entry.expectedPathID),
                  object->GetInstanceID());
    }
}

TEST_F(BuiltinResourceManagerTest, FirstRequestLoadsTheObjectWithTheBuiltinHideFlags)
{
    const SInt32 instanceID = m_Resources.FindInstanceID(ClassID(Shader), "Internal-ErrorShader.shader");
    ASSERT_NE(0, instanceID);
    EXPECT_EQ(nullptr, Object::IDToPointer(instanceID)) << "finding the row loads nothing";

    // The shader class lives above the object model (this program registers a stand-in), so the
    // untyped request stands for GetBuiltinResource<Shader>.
    Object* shader = m_Resources.GetResource(ClassID(Shader), "Internal-ErrorShader.shader");
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(instanceID, shader->GetInstanceID());
    // SetUp gives the written shader only a name and sets no hide flags on it; the flags expected
    // here belong to an object loaded from the built-in file.
    EXPECT_EQ(UInt32(kHideFlagsAll), shader->GetHideFlags());
    EXPECT_TRUE(shader->IsPersistent());
    // A second request must return the same object, not load another copy.
    EXPECT_EQ(shader, m_Resources.GetResource(ClassID(Shader), "Internal-ErrorShader.shader"));
}

TEST_F(BuiltinResourceManagerTest, TableHasEveryRowOnceSortedByNameThenClass)
{
    size_t definitionCount = 0;
    GetBuiltinResourceDefinitions(definitionCount);
    const dynamic_array<BuiltinResourceEntry>& rows = m_Resources.GetRows();
    // The literal count has to change together with the table, so a row added or lost by accident
    // fails here.
    ASSERT_EQ(69u, definitionCount);
    ASSERT_EQ(definitionCount, rows.size());
    for (size_t i = 1; i < rows.size(); ++i)
    {
        const int order = std::strcmp(rows[i - 1].name, rows[i].name);
        // The comparison is strict: two neighbours with equal name and class fail as well, which
        // also proves that no key occurs twice.
        EXPECT_TRUE(order < 0 || (order == 0 && rows[i - 1].classID < rows[i].classID)) << rows[i].name;
        EXPECT_NE(0, rows[i].instanceID);
    }
    // Near misses on both sides of a real row. "Cube" sorts just before "Cube.fbx", so the search
    // stops on that row and must reject it; "Cube.fbx2" sorts after it and stops on
    // "Cylinder.fbx".
    EXPECT_EQ(0, m_Resources.FindInstanceID(ClassID(Mesh), "Cube"));
    EXPECT_EQ(0, m_Resources.FindInstanceID(ClassID(Mesh), "Cube.fbx2"));
}

TEST_F(BuiltinResourceManagerTest, UnloadedResourcesLoadAgainAfterTheTableIsRebuilt)
{
    Object* cube = GetBuiltinResourceManager().GetResource(ClassID(Mesh), "Cube.fbx");
    ASSERT_NE(nullptr, cube);
    // Taken before the unload, because cube points to a destroyed object afterwards.
    const SInt32 firstID = cube->GetInstanceID();

    m_Resources.UnloadAllResources();
    EXPECT_TRUE(m_Resources.GetRows().empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID));

    // Without the rebuild the table would be empty and the next request would find no row. The new
    // ID is not compared with the first one; the test asks only that the object loads again.
    m_Resources.RegisterBuiltinResources();
    Object* again = GetBuiltinResourceManager().GetResource(ClassID(Mesh), "Cube.fbx");
    ASSERT_NE(nullptr, again);
    EXPECT_STREQ("Cube.fbx", again->GetName());
}
