#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/Resources/BuiltinResourcePaths.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/PlayerDataBuilder.h"
#include "Tools/SerializedFileTool/Inspector/SerializedFileInspector.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ProjectDataTestsDetail
{
// Building and loading make engine objects: the object model is started once for the program.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();
} // namespace ProjectDataTestsDetail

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
        // A compiled shader also names its source, a material its shader; the default font
        // describes its contents too (below).
        if (row.classID == ClassID(Font))
        {
            ASSERT_FALSE(object.fields.empty());
        }
        else
        {
            const bool second = object.fields.size() == 2 &&
                                (object.fields[1].name == "m_PathName" || object.fields[1].name == "m_Shader");
            const size_t expectedFields = second ? 2 : 1;
            ASSERT_EQ(expectedFields, object.fields.size());
        }
        EXPECT_EQ("m_Name", object.fields[0].name);
        EXPECT_EQ(row.name, object.fields[0].text);
    }
}

// The built-in default font is a dynamic font embedding a freely licensed metric-compatible face,
// with its texture: loaded from the built data it draws text.
TEST(ProjectData, TheDefaultFontIsADynamicFontThatDraws)
{
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataDescriptions({ORVEX_PROJECT_DATA_FOLDER}, description, error)) << error;
    TestTemporaryFolder folder;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataBuildOptions{folder.Path(), true}, error)) << error;

    ScopedPersistentManager manager;
    manager->SetPathRemap(kBuiltinResourcesLookupName, folder.Path(kBuiltinResourcesFileName));
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.RegisterBuiltinResources();
    TextRenderingPrivate::Font* font = GetBuiltinResource<TextRenderingPrivate::Font>("Arial.ttf");
    ASSERT_NE(nullptr, font);
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(16, font->GetFontSize());
    ASSERT_EQ(2u, font->GetFontNames().size());
    EXPECT_STREQ("Liberation Sans", font->GetFontNames()[0].c_str());
    EXPECT_STREQ("Arial", font->GetFontNames()[1].c_str());
    // Arial's metrics at 16 pixels.
    EXPECT_EQ(14.484375F, font->GetAscent());
    EXPECT_EQ(18.3984375F, font->GetLineSpacing());
    EXPECT_EQ(GetBuiltinResource<Texture2D>("Arial.ttf"), font->GetTexture().Dereference());

    const UInt16 text[] = {'M', 'a', 'p', ' ', 0xE9};
    ASSERT_TRUE(font->RequestCharacters(text, 5, 0, 1.0F, 0, nullptr));
    for (UInt16 code : text)
        EXPECT_GT(font->CharacterAdvance(code, 0, 0), 0.0F) << code;
    resources.UnloadAllResources();
}

// The default sprite material is built with the sprite shader compiled from its source.
TEST(ProjectData, TheDefaultSpriteMaterialUsesTheCompiledSpriteShader)
{
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataDescriptions({ORVEX_PROJECT_DATA_FOLDER}, description, error)) << error;
    TestTemporaryFolder folder;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataBuildOptions{folder.Path(), true}, error)) << error;

    ScopedPersistentManager manager;
    manager->SetPathRemap(kBuiltinResourcesLookupName, folder.Path(kBuiltinResourcesFileName));
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.RegisterBuiltinResources();
    Orvex::Material* material = GetBuiltinResource<Orvex::Material>("Sprites-Default.mat");
    ASSERT_NE(nullptr, material);
    Shader* shader = material->GetShader();
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(GetBuiltinResource<Shader>("Sprites-Default.shader"), shader);
    EXPECT_STREQ("Sprites/Default", shader->GetName());
    resources.UnloadAllResources();
}

// The player's graphics settings name the project's deferred shaders: the deferred shading path's,
// its reflections' and the deferred lighting path's, each turned on and compiled from its source.
// They lie in the extra built-in file, which is read only for what is referred to: the managers'
// asset file loads whole at start-up, and a device without deferred paths (OpenGL ES 2.0) would
// then parse them and report them unsupported though it never draws with them.
TEST(ProjectData, TheGraphicsSettingsReferTheDeferredShadersInTheExtraBuiltinFile)
{
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataDescriptions({ORVEX_PROJECT_DATA_FOLDER}, description, error)) << error;
    TestTemporaryFolder folder;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataBuildOptions{folder.Path(), false}, error)) << error;

    InspectOptions options;
    options.typeTrees = false;
    std::string settings;
    options.onlyPathID = 7;
    ASSERT_TRUE(InspectFile(folder.Path("globalgamemanagers"), options, settings)) << settings;
    // The settings' external file 1 is the managers' asset file, file 2 the extra built-in one.
    ASSERT_NE(std::string::npos, settings.find("  2: \"" + std::string(kBuiltinExtraResourcesPathName) + "\"\n"))
        << settings;
    std::string extra;
    options.onlyPathID = 0;
    ASSERT_TRUE(InspectFile(folder.Path(kBuiltinExtraResourcesPathName), options, extra)) << extra;
    std::string assets;
    ASSERT_TRUE(InspectFile(folder.Path("globalgamemanagers.assets"), options, assets)) << assets;
    const struct
    {
        const char* setting;
        int path;
        const char* shader;
    } cases[] = {{"m_Deferred", 1, "Internal-DeferredShading"},
                 {"m_DeferredReflections", 2, "Internal-DeferredReflections"},
                 {"m_LegacyDeferred", 3, "Internal-PrePassLighting"}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.setting);
        const std::string block = std::string("    ") + entry.setting +
                                  " (BuiltinShaderSettings)\n      m_Mode (int) = 1\n      m_Shader (PPtr<Shader>) = "
                                  "{file 2, path " +
                                  std::to_string(entry.path) + "}\n";
        EXPECT_NE(std::string::npos, settings.find(block)) << settings;
        // The object at that path is the shader compiled from its source.
        const size_t at = extra.find("  path " + std::to_string(entry.path) + ": Shader (class 48)");
        ASSERT_NE(std::string::npos, at) << extra;
        const std::string object = extra.substr(at, extra.find("\n  path ", at + 1) - at);
        EXPECT_NE(std::string::npos, object.find(std::string("m_Name (string) = \"") + entry.shader + "\"\n"))
            << object;
        EXPECT_NE(std::string::npos,
                  object.find(std::string("m_PathName (string) = \"Shaders/") + entry.shader + ".shader\"\n"))
            << object;
        EXPECT_EQ(std::string::npos, assets.find(std::string("m_Name (string) = \"") + entry.shader + "\""))
            << "also in the managers' asset file";
    }
}

// Read as the player reads them, the settings' deferred shaders load from the extra built-in file
// only when their reference is followed: the settings alone leave the file unopened.
TEST(ProjectData, TheDeferredShadersLoadWhenTheSettingsReferenceIsFollowed)
{
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataDescriptions({ORVEX_PROJECT_DATA_FOLDER}, description, error)) << error;
    TestTemporaryFolder folder;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataBuildOptions{folder.Path(), false}, error)) << error;

    ScopedPersistentManager manager;
    for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", kBuiltinExtraResourcesPathName})
        manager->SetPathRemap(file, folder.Path(file));
    GraphicsSettings* settings = dynamic_cast<GraphicsSettings*>(
        manager->LoadObject(manager->GetInstanceIDOfFileObject("globalgamemanagers", 7)));
    ASSERT_NE(nullptr, settings);
    EXPECT_FALSE(manager->IsFileOpen(kBuiltinExtraResourcesPathName));
    Shader* shader =
        dynamic_cast<Shader*>(settings->GetBuiltinShaderSetting(GraphicsSettings::kDeferred).m_Shader.Resolve());
    ASSERT_NE(nullptr, shader);
    EXPECT_TRUE(manager->IsFileOpen(kBuiltinExtraResourcesPathName));
    EXPECT_STREQ("Hidden/Internal-DeferredShading", shader->GetName());
}
