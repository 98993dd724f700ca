#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/Resources/BuiltinResourcePaths.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/PlayerDataBuilder.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>

// The project's own data descriptions (Data/ in the repository) build, and their built-in
// resources are the engine's table: every row's object at its local identifier, of its class,
// under its name.
TEST(ProjectData, BuildsAndHoldsEveryBuiltinResourceOfTheTable)
{
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataDescriptions({ORVEX_PROJECT_DATA_FOLDER}, description, error)) << error;
    TestTemporaryFolder folder;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataBuildOptions{folder.Path(), true}, error)) << error;

    const DescriptionFile* resources = nullptr;
    for (const DescriptionFile& file : description.files)
    {
        if (file.pathName == kBuiltinResourcesPathName)
            resources = &file;
    }
    ASSERT_NE(nullptr, resources);
    std::map<SInt64, const DescriptionObject*> objects;
    for (const DescriptionObject& object : resources->objects)
        objects[object.pathID] = &object;

    size_t count = 0;
    const BuiltinResourceDefinition* definitions = GetBuiltinResourceDefinitions(count);
    EXPECT_EQ(count, objects.size());
    for (size_t i = 0; i < count; ++i)
    {
        const BuiltinResourceDefinition& row = definitions[i];
        SCOPED_TRACE(row.name);
        ASSERT_EQ(1u, objects.count(row.localIdentifier));
        const DescriptionObject& object = *objects[row.localIdentifier];
        EXPECT_EQ(ClassIDToString(row.classID), object.className);
        // The skin is a script component: it has no name field.
        if (row.classID == ClassID(MonoBehaviour))
            continue;
        // A compiled shader also names its source.
        const size_t expectedFields = object.fields.size() == 2 && object.fields[1].name == "m_PathName" ? 2 : 1;
        ASSERT_EQ(expectedFields, object.fields.size());
        EXPECT_EQ("m_Name", object.fields[0].name);
        EXPECT_EQ(row.name, object.fields[0].text);
    }
}
