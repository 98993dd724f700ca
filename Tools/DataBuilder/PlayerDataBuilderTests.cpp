/*
 * Checks the data builder from description text to finished data folder, through the real parser,
 * engine objects and file system. Most tests build a small description into a temporary folder,
 * then read the result back as the inspector's text, as raw bytes or as plain file existence.
 * Failures are compared by their message, so the wording and the reported line are part of what is
 * tested. Several tests build more than once into one folder, and there the order of the builds
 * matters, because a later build must clear away what an earlier one left. The shader test goes
 * through the command entry point instead, since its sources lie beside a description on disk.
 */
#include "Tools/DataBuilder/PlayerDataBuilder.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Tools/DataBuilder/DataBuildCommand.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/SerializedFileTool/Inspector/SerializedFileInspector.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The builder makes engine objects: the object model is started once for the program.
const ::testing::Environment* const s_DataBuilderEnvironment = ObjectModelTestEnvironment::AddOnce();
} // namespace

// Googletest makes a new fixture object for each test, so builds in one test share m_Folder while
// separate tests do not share the member. The helpers return plain strings, which lets a test
// state the whole expected outcome in one comparison.
class PlayerDataBuilderTest : public ::testing::Test
{
protected:
    // Builds the description text ("test.desc") into the folder; the error, empty on success.
    std::string Build(const std::string& text, const std::string& folder, bool archive = true)
    {
        // The description starts empty for each call, so two builds in one test share only what
        // lies in the folder on disk.
        DataDescription description;
        std::string error;
        // A description that does not parse never reaches the builder, and its parse error is
        // returned instead. Both steps report into the same string, so a caller cannot tell from
        // the result alone which of them refused the text. The raw folders keep their default,
        // none.
        if (ParseDataDescription(text, "test.desc", description, error))
            BuildPlayerData(description, PlayerDataBuildOptions{folder, archive}, error);
        // BuildPlayerData's bool is dropped here, so the tests rely on the message alone: a
        // successful build has to leave the string empty, and a failed one has to fill it.
        return error;
    }

    // Returns the inspector's text for one file or archive. The expectation inside is not fatal:
    // if the inspection fails, the test is marked failed but goes on with whatever text was
    // produced.
    std::string Inspect(const std::string& path)
    {
        // The settings matter to the string searches and above all to the round trip, which feeds
        // this text back in as a description. An array or string cut short in the output could not
        // describe the same object again.
        InspectOptions options;
        options.typeTrees = false;
        // 1 << 20 is 1048576, four times the 262144 array elements that the builder allows one
        // object.
        options.arrayValueLimit = 1 << 20;
        options.stringLimit = 1 << 20;
        std::string text;
        EXPECT_TRUE(InspectFile(path, options, text)) << text;
        return text;
    }

    // Paths are relative to the root of m_Folder, not to the folder given to Build. A test that
    // builds into a subfolder has to include it in the path.
    bool Exists(const std::string& relative) { return IsFileCreated(m_Folder.Path(relative)); }

    // Serves as the output folder itself in some tests and as the parent of separate input and
    // output folders in others.
    TestTemporaryFolder m_Folder;
};

namespace PlayerDataBuilderTests
{
// A small but complete game used by many tests. Managers sit at slot + 1, so TagManager at path 3
// is slot 2 and BuildSettings at path 11 is slot 10. The ResourceManager refers to a shader in a
// file described only further down, so references have to be resolved after all of the text is
// known. The last file has no objects on purpose of coverage: an empty file must be written too.
const char* const kPlayerData = "Serialized file \"globalgamemanagers\"\n"
                                "  path 1: PlayerSettings\n"
                                "  path 3: TagManager\n"
                                "    layers = 32 elements\n"
                                "      [8] = \"Map\"\n"
                                "  path 6: MonoManager\n"
                                "    m_AssemblyNames = 1 element\n"
                                "      [0] = \"OrvexEngine.dll\"\n"
                                "  path 11: BuildSettings\n"
                                "    scenes = 1 element\n"
                                "      [0] = \"level0\"\n"
                                "  path 13: ResourceManager\n"
                                "    m_Container = 1 element\n"
                                "      [0]\n"
                                "        first = \"internal-errorshader\"\n"
                                "        second = {file \"Library/orvex default resources\", path 17}\n"
                                "Serialized file \"globalgamemanagers.assets\"\n"
                                "  path 1: PreloadData\n"
                                "    m_Assets = 1 element\n"
                                "      [0] = {path 2}\n"
                                "  path 2: TextAsset\n"
                                "    m_Name = \"Licence\"\n"
                                "Serialized file \"Library/orvex default resources\"\n"
                                "  path 17: Shader\n"
                                "    m_Name = \"Internal-ErrorShader.shader\"\n"
                                "Serialized file \"Resources/orvex_builtin_extra\"\n";
} // namespace PlayerDataBuilderTests

TEST_F(PlayerDataBuilderTest, GameFilesGoIntoTheArchiveAndBuiltinResourcesBesideIt)
{
    // ASSERT is used because the file checks below mean nothing after a failed build. Comparing
    // with the empty string also prints the build error when it does fail.
    ASSERT_EQ("", Build(PlayerDataBuilderTests::kPlayerData, m_Folder.Path()));
    EXPECT_TRUE(Exists("data.orvex3d"));
    EXPECT_TRUE(Exists("orvex default resources"));
    EXPECT_TRUE(Exists("Resources/orvex_builtin_extra"));
    // A loose copy beside the archive would mean that the same file was placed twice.
    EXPECT_FALSE(Exists("globalgamemanagers"));

    // Inspecting the archive shows the files packed in it, so one text covers both
    // globalgamemanagers and its assets file.
    const std::string archive = Inspect(m_Folder.Path("data.orvex3d"));
    // The references show how names turn into numbers. The described file name \"Library/orvex
    // default resources\" becomes external 1, so the pointer reads {file 1, path 17}, while {path
    // 2} with no file becomes {file 0, path 2}, the file itself. The empty m_AuthToken was not
    // described and must still come out empty.
    for (const char* expected :
         {"  globalgamemanagers: ", "  globalgamemanagers.assets: ", "  path 11: BuildSettings (class 141)",
          "      [0] (string) = \"level0\"\n", "    m_AuthToken (string) = \"\"\n", "      [8] (string) = \"Map\"\n",
          "  1: \"Library/orvex default resources\"\n", "        second (PPtr<Object>) = {file 1, path 17}\n",
          "      [0] (PPtr<Object>) = {file 0, path 2}\n", "    m_Name (string) = \"Licence\"\n"})
        EXPECT_NE(std::string::npos, archive.find(expected)) << expected << "\n" << archive;
    // The 56 bytes pin the serialized size of this shader, so a change to the fields the Shader
    // class writes, or to the described name, shows up here.
    EXPECT_NE(std::string::npos,
              Inspect(m_Folder.Path("orvex default resources")).find("  path 17: Shader (class 48), 56 bytes at "));
    // The description names this file without giving it objects, and the build must still produce
    // a readable file.
    EXPECT_NE(std::string::npos, Inspect(m_Folder.Path("Resources/orvex_builtin_extra")).find("Objects (0)\n"));
}

TEST_F(PlayerDataBuilderTest, BuiltinResourceMeshesCarryTheShapesOfTheirNames)
{
    // Two names in the default resources, one with a known shape and one without, plus the known
    // name in an ordinary file. Together they show that both the file and the mesh name decide
    // whether a shape is filled in.
    const std::string description = "Serialized file \"Library/orvex default resources\"\n"
                                    "  path 10210: Mesh\n"
                                    "    m_Name = \"Quad.fbx\"\n"
                                    "  path 10300: Mesh\n"
                                    "    m_Name = \"Unknown.fbx\"\n"
                                    "Serialized file \"sample.assets\"\n"
                                    "  path 2: Mesh\n"
                                    "    m_Name = \"Quad.fbx\"\n";
    // Placed loose so that sample.assets can be inspected as a file of its own. The description
    // also shows that a build does not insist on global managers being described.
    ASSERT_EQ("", Build(description, m_Folder.Path(), false));

    const std::string resources = Inspect(m_Folder.Path("orvex default resources"));
    // The position of each name is kept so that the vertex count is looked for behind it. Without
    // that, the count of the other mesh could satisfy the check.
    const size_t quad = resources.find("m_Name (string) = \"Quad.fbx\"");
    const size_t unknown = resources.find("m_Name (string) = \"Unknown.fbx\"");
    // Both positions must be real before they serve as start offsets, since a search starting at
    // npos finds nothing and would blame the vertex count for a missing name.
    ASSERT_NE(std::string::npos, quad) << resources;
    ASSERT_NE(std::string::npos, unknown) << resources;
    // A quad has four corners, hence 4 vertices although the description gives none. The unknown
    // name is no error: that mesh keeps its 0 vertices.
    EXPECT_NE(std::string::npos, resources.find("m_VertexCount (unsigned int) = 4", quad)) << resources;
    EXPECT_NE(std::string::npos, resources.find("m_VertexCount (unsigned int) = 0", unknown)) << resources;
    // Only the default resources get the shapes.
    const std::string sample = Inspect(m_Folder.Path("sample.assets"));
    // This file holds a single mesh, so a search from the beginning cannot hit another object's
    // count.
    EXPECT_NE(std::string::npos, sample.find("m_VertexCount (unsigned int) = 0")) << sample;
}

TEST_F(PlayerDataBuilderTest, EachPlacementRemovesTheOtherPlacementsCopies)
{
    // The sequence is archive, loose, archive, all into the same folder. Each step checks what the
    // step before it left behind, so the builds cannot be reordered or given separate folders.
    ASSERT_EQ("", Build(PlayerDataBuilderTests::kPlayerData, m_Folder.Path()));
    ASSERT_EQ("", Build(PlayerDataBuilderTests::kPlayerData, m_Folder.Path(), false));
    EXPECT_FALSE(Exists("data.orvex3d"));
    EXPECT_TRUE(Exists("globalgamemanagers"));
    EXPECT_TRUE(Exists("globalgamemanagers.assets"));
    // The built-in resources lie loose under either placement, so switching must not take them
    // away.
    EXPECT_TRUE(Exists("orvex default resources"));

    // Now the other direction: the loose game files have to go once the archive holds them.
    ASSERT_EQ("", Build(PlayerDataBuilderTests::kPlayerData, m_Folder.Path()));
    EXPECT_TRUE(Exists("data.orvex3d"));
    EXPECT_FALSE(Exists("globalgamemanagers"));
    EXPECT_FALSE(Exists("globalgamemanagers.assets"));
}

TEST_F(PlayerDataBuilderTest, TheInspectorsOutputDescribesTheSameObjectsAgain)
{
    // The values are picked for what is hard to carry through text: quotes, backslashes and
    // control characters in strings, a nested pair, a single byte set inside a fixed array, an
    // inline number list, a reference and an object with no described fields.
    const std::string description = "Serialized file \"sample.assets\"\n"
                                    "  path 1: BuildSettings\n"
                                    "    scenes = 2 elements\n"
                                    "      [0] = \"Assets/Main.scene\"\n"
                                    "      [1] = \"Quote \\\" backslash \\\\ control \\x01 line \\n\"\n"
                                    "    enableDynamicBatching = false\n"
                                    "    runtimeClassHashes = 1 element\n"
                                    "      [0]\n"
                                    "        first = 4\n"
                                    "        second\n"
                                    "          bytes[15] = 241\n"
                                    "    m_GraphicsAPIs = 3 elements: [16, 11, 8]\n"
                                    "  path 2: MonoManager\n"
                                    "    m_Scripts = 1 element\n"
                                    "      [0] = {path 3}\n"
                                    "  path 3: MonoScript\n"
                                    "    m_Name = \"MapView\"\n"
                                    "  path 4: TagManager\n"
                                    "    tags = 1 element\n"
                                    "      [0] = \"Player2\"\n"
                                    "  path 5: RuntimeInitializeOnLoadManager\n"
                                    "    m_ClassInfos = 1 element\n"
                                    "      [0]\n"
                                    "        m_ClassName = \"Boot\"\n"
                                    "        m_IsOrvexClass = true\n"
                                    "  path 6: PlayerSettings\n";
    // The two builds go into separate subfolders so that both files exist for the comparison at
    // the end.
    ASSERT_EQ("", Build(description, m_Folder.Path("first"), false));
    const std::string inspected = Inspect(m_Folder.Path("first/sample.assets"));
    // Finds the end of the \"Objects (\" line, because what stands above it is file information
    // and not part of a description. If that line is missing, the inner search gives npos, the
    // outer search starting there gives npos as well, and the assertion below stops the test
    // before substr is called.
    const size_t objects = inspected.find("\n", inspected.find("Objects ("));
    ASSERT_NE(std::string::npos, objects);
    // The file line is written by hand and the inspected objects follow unchanged. The parser
    // therefore has to accept the inspector's extras, such as the type name in parentheses behind
    // a field, the byte size behind a class, and {file 0, path 3} where the first description said
    // {path 3}.
    ASSERT_EQ("", Build("Serialized file \"sample.assets\"\n" + inspected.substr(objects + 1), m_Folder.Path("second"),
                        false));

    std::string first, second;
    ASSERT_TRUE(ReadStringFromFile(&first, m_Folder.Path("first/sample.assets")));
    ASSERT_TRUE(ReadStringFromFile(&second, m_Folder.Path("second/sample.assets")));
    // The files must agree byte for byte, so fields left at their defaults count too. Comparing
    // inside EXPECT_TRUE keeps the binary contents out of the failure message, which shows the
    // inspected text instead.
    EXPECT_TRUE(first == second) << inspected;
}

TEST_F(PlayerDataBuilderTest, DescriptionErrorsFailTheBuildWithFileAndLine)
{
    const std::string managers = "Serialized file \"globalgamemanagers\"\n";
    const std::string settings = managers + "  path 11: BuildSettings\n";
    // Each case breaks one rule and gives the full message. Some sit right at a limit: 3000000000
    // exceeds the largest 32-bit signed number, 2147483647; path 24 is one past the last manager,
    // as slots 0 to 22 take paths 1 to 23; and \"A.assets\" after \"a.assets\" counts as a repeat,
    // so file names are compared without regard to case.
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {managers + "  path 11: BuildSetting\n", "test.desc:2: unknown class 'BuildSetting'"},
        {managers + "  path 11: BuildSettings (class 5)\n", "test.desc:2: BuildSettings has class ID 141, not 5"},
        {"Serialized file \"a.assets\"\n  path 1: Behaviour\n",
         "test.desc:2: no object of the abstract class Behaviour can be made"},
        {"Serialized file \"a.assets\"\n  path 1: TextAsset\n  path 1: TextAsset\n",
         "test.desc:3: path 1 is described twice"},
        {"Serialized file \"a.assets\"\n  path 0: TextAsset\n",
         "test.desc:2: path 0 names no object: path IDs start at 1"},
        {"Serialized file \"a.assets\"\nSerialized file \"A.assets\"\n",
         "test.desc:2: the serialized file \"A.assets\" is described twice"},
        {"Serialized file \"../a.assets\"\n", "test.desc:1: \"../a.assets\" is no file name inside the data folder"},
        {settings + "    scens = 1 element\n",
         "test.desc:3: unknown field 'scens' in BuildSettings (its fields: scenes, preloadedPlugins, "
         "enableDynamicBatching, isDebugBuild, usesOnMouseEvents, hasClusterRendering, m_Version, m_AuthToken, "
         "runtimeClassHashes, scriptHashes, m_GraphicsAPIs)"},
        {managers + "  path 4: AudioManager\n    m_Speed = 1\n",
         "test.desc:3: unknown field 'm_Speed' in AudioManager (its fields: m_Volume, Rolloff Scale, Doppler Factor, "
         "Default Speaker Mode, m_SampleRate, m_DSPBufferSize, m_VirtualVoiceCount, m_RealVoiceCount, "
         "m_SpatializerPlugin, m_DisableAudio)"},
        {settings + "    isDebugBuild = yes\n",
         "test.desc:3: 'yes' is not a value of type bool (true or false) for 'isDebugBuild'"},
        {settings + "    m_GraphicsAPIs = 1 element: [3000000000]\n",
         "test.desc:3: '3000000000' is not a value of type int (a 32-bit signed number) for 'm_GraphicsAPIs[0]'"},
        {settings + "    scenes (map) = 0 elements\n", "test.desc:3: 'scenes' is a vector, not a map"},
        {settings + "    scenes = \"level0\"\n",
         "test.desc:3: 'scenes' is a vector: give its element count: 'scenes = N elements'"},
        {settings + "    isDebugBuild = 2 elements\n",
         "test.desc:3: 'isDebugBuild' is a bool: give it as 'isDebugBuild = <value>'"},
        {settings + "    m_GraphicsAPIs = 2 elements: [16]\n",
         "test.desc:3: 'm_GraphicsAPIs' has 2 elements but the list gives 1 value"},
        {settings + "    scenes = 1 element\n      [1] = \"x\"\n",
         "test.desc:4: [1] lies beyond the 1 element of 'scenes'"},
        {settings + "    scenes = 1 element\n      [0] = \"x\"\n      [0] = \"y\"\n",
         "test.desc:5: element [0] of 'scenes' is set twice"},
        {settings + "    isDebugBuild = true\n    isDebugBuild = false\n", "test.desc:4: 'isDebugBuild' is set twice"},
        {managers + "  path 6: MonoManager\n    m_Scripts = 1 element\n      [0] = {path 9}\n",
         "test.desc:4: 'm_Scripts[0]': \"globalgamemanagers\" describes no object with path 9"},
        {managers + "  path 6: MonoManager\n    m_Scripts = 1 element\n      [0] = {path 6}\n",
         "test.desc:4: 'm_Scripts[0]': path 6 of \"globalgamemanagers\" is a MonoManager, which does not fit "
         "PPtr<MonoScript>"},
        {managers + "  path 6: MonoManager\n    m_Scripts = 1 element\n      [0] = {file 2, path 1}\n",
         "test.desc:4: 'm_Scripts[0]': file numbers count the externals of an inspected file; name the file instead: "
         "{file \"<file>\", path N}"},
        {managers + "  path 6: MonoManager\n    m_Scripts = 1 element\n      [0] = {file \"x.assets\", path 1}\n",
         "test.desc:4: 'm_Scripts[0]': no serialized file \"x.assets\" is described"},
        {managers + "  path 11: TagManager\n",
         "test.desc:2: path 11 is manager-table slot 10, which holds a BuildSettings, not a TagManager"},
        {managers + "  path 16: TextAsset\n",
         "test.desc:2: path 16 is manager-table slot 15, which holds a NavMeshAreas, not a TextAsset"},
        {managers + "  path 24: RenderSettings\n",
         "test.desc:2: the global managers lie at paths 1 to 23 (manager-table slot + 1)"},
        {"Serialized file \"globalgamemanagers.assets\"\n  path 2: PreloadData\n",
         "test.desc:2: the PreloadData of the manager assets, and nothing else, lies at path 1"},
        // The token of a build never enters the data, and the message does not repeat it.
        {settings + "    m_AuthToken = \"secret-build-token\"\n",
         "test.desc:3: BuildSettings does not keep the described value of 'm_AuthToken': the class drops or changes "
         "it"},
    };
    // The whole message is compared, including the lists of field names, so adding or renaming a
    // serialized field of BuildSettings or AudioManager means updating its case. All cases share
    // one output folder, which lets the single check after the loop speak for every one of them.
    for (const auto& entry : cases)
        EXPECT_EQ(entry.error, Build(entry.text, m_Folder.Path())) << entry.text;
    EXPECT_FALSE(Exists("data.orvex3d")) << "a failed build writes nothing";
}

TEST_F(PlayerDataBuilderTest, ArraysOfBytesAndStringsCanHoldTheContentsOfAFile)
{
    // The path is absolute and is pasted into the description text between quotes, together with
    // the string and the byte array that are to take the file's contents.
    const std::string blob = m_Folder.Path("blob.bin");
    WriteBytesToFile("hello font", 10, blob);
    const std::string text = "Serialized file \"sample.assets\"\n"
                             "  path 1: TextAsset\n"
                             "    m_Script = contents of \"" +
                             blob +
                             "\"\n"
                             "  path 2: Font\n"
                             "    m_FontData = contents of \"" +
                             blob + "\"\n";
    // The output gets its own subfolder, apart from blob.bin, because a build refuses a folder
    // holding files that no build wrote.
    ASSERT_EQ("", Build(text, m_Folder.Path("out"), false));
    const std::string sample = Inspect(m_Folder.Path("out/sample.assets"));
    // The same ten bytes arrive as a string in one class and as a vector of single characters in
    // the other, without a terminating zero being added.
    EXPECT_NE(std::string::npos, sample.find("m_Script (string) = \"hello font\"")) << sample;
    EXPECT_NE(std::string::npos,
              sample.find("m_FontData (vector) = 10 elements: ['h', 'e', 'l', 'l', 'o', ' ', 'f', 'o', 'n', 't']"))
        << sample;

    const std::string settings = "Serialized file \"globalgamemanagers\"\n  path 11: BuildSettings\n";
    const std::string missing = m_Folder.Path("missing.bin");
    // The refusals come in two kinds. A path that cannot be read is reported with the size limit,
    // 67108864 bytes or 64 MiB, in the same message. A field that is not made of bytes is refused
    // by its type: m_GraphicsAPIs holds 32-bit numbers, and isDebugBuild is no array at all.
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"Serialized file \"a.assets\"\n  path 1: Font\n    m_FontData = contents of \"" + missing + "\"\n",
         "test.desc:3: cannot read '" + missing + "' for 'm_FontData' (or it is larger than 67108864 bytes)"},
        // A folder is no file to read (its read would end the program).
        {"Serialized file \"a.assets\"\n  path 1: Font\n    m_FontData = contents of \"" + m_Folder.Path("") + "\"\n",
         "test.desc:3: cannot read '" + m_Folder.Path("") + "' for 'm_FontData' (or it is larger than 67108864 bytes)"},
        {settings + "    m_GraphicsAPIs = contents of \"" + blob + "\"\n",
         "test.desc:3: 'm_GraphicsAPIs' is not laid out as an array of bytes"},
        {settings + "    isDebugBuild = contents of \"" + blob + "\"\n",
         "test.desc:3: 'isDebugBuild' is a bool: give it as 'isDebugBuild = <value>'"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.error, Build(entry.text, m_Folder.Path("failed"))) << entry.text;
}

TEST_F(PlayerDataBuilderTest, DescriptionFoldersAreReadFileByFileInNameOrder)
{
    std::filesystem::create_directories(m_Folder.Path("descriptions"));
    // 2.desc is written before 1.desc, so reading in order of creation would give a different
    // result from reading in name order.
    WriteBytesToFile("Serialized file \"b.assets\"\n", 27, m_Folder.Path("descriptions/2.desc"));
    WriteBytesToFile("Serialized file \"a.assets\"\n  oops\n", 35, m_Folder.Path("descriptions/1.desc"));
    // This text would not parse, so the successful read further down also proves that files
    // without the .desc ending are passed over.
    WriteBytesToFile("not a description", 17, m_Folder.Path("descriptions/notes.txt"));
    DataDescription description;
    std::string error;
    // Errors name the file inside the folder, not the folder that was given, and count lines from
    // the start of that file.
    EXPECT_FALSE(ReadDataDescriptions({m_Folder.Path("descriptions")}, description, error));
    EXPECT_EQ(m_Folder.Path("descriptions/1.desc") +
                  ":2: a field line outside an object: start the object with 'path <number>: <class>'",
              error);

    WriteBytesToFile("Serialized file \"a.assets\"\n", 27, m_Folder.Path("descriptions/1.desc"));
    // A new description is used so that nothing taken in by the failed read can count towards the
    // two files expected here.
    DataDescription fixed;
    ASSERT_TRUE(ReadDataDescriptions({m_Folder.Path("descriptions")}, fixed, error)) << error;
    ASSERT_EQ(2u, fixed.files.size());
    // 1.desc describes a.assets and 2.desc describes b.assets, so the order of the entries shows
    // the order of reading.
    EXPECT_EQ("a.assets", fixed.files[0].pathName);
    EXPECT_EQ("b.assets", fixed.files[1].pathName);
    // A path that does not exist is reported like an unreadable file, and without a line number
    // because no line was reached.
    EXPECT_FALSE(ReadDataDescriptions({m_Folder.Path("none")}, description, error));
    EXPECT_EQ(m_Folder.Path("none") + ": cannot read the file", error);
}

TEST_F(PlayerDataBuilderTest, FilesOfEarlierBuildsGoAndFilesNoBuildWroteStopTheBuild)
{
    // The extra file is described only in the first build. Both builds are loose, so its removal
    // cannot come from a change of placement.
    const std::string withLevel = std::string(PlayerDataBuilderTests::kPlayerData) + "Serialized file \"level9\"\n";
    ASSERT_EQ("", Build(withLevel, m_Folder.Path(), false));
    EXPECT_TRUE(Exists("level9"));
    // The next build does not describe it: the player must not find it.
    ASSERT_EQ("", Build(PlayerDataBuilderTests::kPlayerData, m_Folder.Path(), false));
    EXPECT_FALSE(Exists("level9"));
    EXPECT_TRUE(Exists("globalgamemanagers"));

    // A file no build wrote is not removed; the build stops before it writes anything.
    WriteBytesToFile("x", 1, m_Folder.Path("Resources/stranger.assets"));
    // Removing this file first makes its absence at the end meaningful. If it were left from the
    // build before, the test could not tell whether the refused build had written it.
    ASSERT_TRUE(DeleteFileOrDirectory(m_Folder.Path("globalgamemanagers")));
    // The message names the stranger by its path relative to the folder, which shows that
    // subfolders are searched as well.
    EXPECT_EQ("the folder " + m_Folder.Path() +
                  " holds files that no data build wrote ('Resources/stranger.assets'), "
                  "which the player would load with the new data: remove them or build into another folder",
              Build(PlayerDataBuilderTests::kPlayerData, m_Folder.Path()));
    // The refused build must leave the stranger untouched and write neither form of its own
    // output, loose or archived.
    EXPECT_TRUE(Exists("Resources/stranger.assets"));
    EXPECT_FALSE(Exists("globalgamemanagers"));
    EXPECT_FALSE(Exists("data.orvex3d"));
}

// The raw folders' files land under Raw/ with their relative paths (a later folder's file wins),
// are listed as the build's own, and go when a later build no longer brings them.
TEST_F(PlayerDataBuilderTest, RawFoldersAreCopiedIntoRawAndGoWhenNoLongerGiven)
{
    const std::string first = m_Folder.Path("first");
    const std::string second = m_Folder.Path("second");
    const std::string output = m_Folder.Path("out");
    // app.conf will exist in both folders and the map only in the first, in a subfolder. That
    // separates the rule for equal paths from the plain copying of a tree.
    ASSERT_TRUE(CreateDirectoryRecursive(first + "/maps") && CreateDirectoryRecursive(second));
    WriteBytesToFile("abc", 3, first + "/maps/offline.mbtiles");
    WriteBytesToFile("one", 3, first + "/app.conf");
    WriteBytesToFile("two", 3, second + "/app.conf");
    DataDescription description;
    std::string error;
    // The description is parsed here and not through Build, since that helper has no way to pass
    // raw folders. The parsed description is then used again for all three builds.
    ASSERT_TRUE(ParseDataDescription(PlayerDataBuilderTests::kPlayerData, "test.desc", description, error)) << error;
    // The order of the list carries meaning: second stands after first, so its app.conf is the one
    // that must end up in the output.
    PlayerDataBuildOptions options{output, true, {first, second}};
    ASSERT_TRUE(BuildPlayerData(description, options, error)) << error;
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, output + "/Raw/maps/offline.mbtiles"));
    EXPECT_EQ("abc", text);
    EXPECT_TRUE(ReadStringFromFile(&text, output + "/Raw/app.conf"));
    EXPECT_EQ("two", text) << "the later folder's file wins";
    // This file in the output folder lists what the build wrote, one relative path per line. Raw
    // files have to be in it, or the next build would take them for files that no build wrote and
    // stop.
    EXPECT_TRUE(ReadStringFromFile(&text, output + "/.orvex-databuild"));
    EXPECT_NE(std::string::npos, text.find("Raw/maps/offline.mbtiles\n")) << text;

    // With the first folder gone, the map has no source any more and must disappear, while
    // app.conf is still supplied by the second folder and stays.
    options.rawFolders = {second};
    ASSERT_TRUE(BuildPlayerData(description, options, error)) << error << ": the earlier build's raw file is its own";
    EXPECT_FALSE(IsFileCreated(output + "/Raw/maps/offline.mbtiles"));
    EXPECT_TRUE(IsFileCreated(output + "/Raw/app.conf"));

    // A raw folder that does not exist is an error and is not treated as an empty one. Only part
    // of the message is checked, so text around it may change.
    options.rawFolders = {m_Folder.Path("missing")};
    EXPECT_FALSE(BuildPlayerData(description, options, error));
    EXPECT_NE(std::string::npos, error.find("the raw folder " + m_Folder.Path("missing") + " is no folder")) << error;
}

TEST_F(PlayerDataBuilderTest, AnObjectHoldsNoMoreArrayElementsThanADescriptionCanSensiblyDescribe)
{
    // Every array is within its bound, but arrays of arrays multiply.
    std::string text = "Serialized file \"globalgamemanagers\"\n  path 13: ResourceManager\n"
                       "    m_DependentAssets = 5 elements\n";
    for (int i = 0; i < 5; ++i)
        text += "      [" + std::to_string(i) + "]\n        m_Dependencies = 60000 elements\n";
    EXPECT_EQ("test.desc:13: 'm_DependentAssets[4].m_Dependencies' makes the object hold more than 262144 array "
              "elements, more than a description can sensibly describe",
              Build(text, m_Folder.Path()));
}

// A description may link transforms in ways only a loaded file's consistency check repairs: a
// father listing itself instead of its child, a child naming a father that does not list it. The
// build writes them as described and lets every built object go without following those links
// (under AddressSanitizer a followed link is a use after free).
TEST_F(PlayerDataBuilderTest, InconsistentTransformLinksAreWrittenAsDescribed)
{
    // Path 1 lists itself as its child although path 2 names it as father, and path 3 names path
    // 4, which lists no children. The objects form level0, the scene that the BuildSettings in
    // kPlayerData refer to.
    const std::string text = std::string(PlayerDataBuilderTests::kPlayerData) + "Serialized file \"level0\"\n"
                                                                                "  path 1: Transform\n"
                                                                                "    m_Children = 1 element\n"
                                                                                "      [0] = {path 1}\n"
                                                                                "  path 2: Transform\n"
                                                                                "    m_Father = {path 1}\n"
                                                                                "  path 3: Transform\n"
                                                                                "    m_Father = {path 4}\n"
                                                                                "  path 4: Transform\n";
    ASSERT_EQ("", Build(text, m_Folder.Path(), false));
    const std::string level = Inspect(m_Folder.Path("level0"));
    // The self-reference and the one-sided father must both come back unchanged. A repair during
    // the build would drop or rewrite one of these links and fail the search.
    EXPECT_NE(std::string::npos, level.find("      [0] (PPtr<Transform>) = {file 0, path 1}\n")) << level;
    EXPECT_NE(std::string::npos, level.find("    m_Father (PPtr<Transform>) = {file 0, path 4}\n")) << level;
}

// A shader whose one sub-shader has one pass more than a sub-shader may have.
static std::string TooManyPasses()
{
    std::string text = "Shader \"Map/Tile\" {\n  SubShader {\n";
    // One pass beyond the limit is the smallest shader that must be refused. The count follows the
    // constant, but the expected message spells out 257 and 256, so a changed limit also needs a
    // changed message.
    for (int pass = 0; pass < Fragmatic::SubShader::kMaxPassCount + 1; ++pass)
        text += "    Pass { Cull Off }\n";
    return text + "  }\n}\n";
}

// Shader sources beside the descriptions are packed into their shaders; the script mapper lists
// them by their declared names. A source with an error, one no shader names, or a shader naming no
// readable source fails the build with the file and line, before anything is written.
TEST_F(PlayerDataBuilderTest, ShaderSourcesArePackedOrFailTheBuildWithFileAndLine)
{
    // Sources and output are kept apart, so deleting the output between builds leaves the project
    // in place.
    const std::string project = m_Folder.Path("project");
    const std::string output = m_Folder.Path("out");
    std::filesystem::create_directories(project + "/Shaders");
    const std::string description = "Serialized file \"globalgamemanagers\"\n"
                                    "  path 5: ScriptMapper\n"
                                    "Serialized file \"globalgamemanagers.assets\"\n"
                                    "  path 3: Shader\n"
                                    "    m_Name = \"Tile\"\n"
                                    "    m_PathName = \"Shaders/Tile.shader\"\n";
    // ASSERT_TRUE needs a function returning void, which this lambda is. A failed write ends only
    // the lambda: the test is marked failed but continues.
    auto write = [](const std::string& text, const std::string& path) {
        ASSERT_TRUE(WriteBytesToFile(text.data(), int(text.size()), path));
    };
    write(description, project + "/data.desc");
    const std::string good = "Shader \"Map/Tile\" {\n"
                             "  SubShader { Pass {\n"
                             "    Program \"vp\" { SubProgram \"gles3\" { \"void main() {}\" } }\n"
                             "    Program \"fp\" { SubProgram \"gles3\" { \"void main() {}\" } }\n"
                             "  } }\n"
                             "}\n";
    // Returns the command's exit code, 0 for success and 1 for a failed build, and hands back its
    // error text. The files are placed loose so that each can be inspected or looked for by name.
    auto run = [&](std::string& errors) {
        std::string out;
        return RunDataBuildCommand({"--output", output, "--no-archive", project}, out, errors);
    };

    write(good, project + "/Shaders/Tile.shader");
    std::string errors;
    ASSERT_EQ(0, run(errors)) << errors;
    const std::string managers = Inspect(output + "/globalgamemanagers");
    // The mapper must hold the declared name, not the m_Name of the described object.
    EXPECT_NE(std::string::npos, managers.find("second (string) = \"Map/Tile\"")) << managers;
    const std::string assets = Inspect(output + "/globalgamemanagers.assets");
    // The program text in the stored shader has been replaced by numbered references to the packed
    // programs.
    EXPECT_NE(std::string::npos, assets.find("GpuProgramIndex")) << assets;
    // Each OpenGL ES 3 program has its SPIR-V beside it, for the Metal device.
    EXPECT_NE(std::string::npos, assets.find("{ GpuProgramIndex 0 } SubProgram \\\"metal\\\" { GpuProgramIndex 1 }"))
        << assets;
    // The good build's files have to go before the failing cases run, or the checks that nothing
    // is written would find them.
    ASSERT_TRUE(DeleteFileOrDirectory(output));

    const std::string source = project + "/Shaders/Tile.shader";
    const struct
    {
        const char* what;
        std::string shader; // written to Shaders/Tile.shader
        std::string extra;  // written to Shaders/Extra.shader when not empty
        std::string descriptionText;
        std::string error;
    } cases[] = {
        {"a syntax error", "Shader \"Map/Tile\" {\n  SubShader {\n    Pass { Cull Sideways }\n  }\n}\n", "",
         description, source + ":3: Parse error: syntax error"},
        // The GLSL is compiled at build time: its line counts in the file.
        {"a GLSL error",
         "Shader \"Map/Tile\" {\n  SubShader { Pass {\n"
         "    Program \"vp\" { SubProgram \"gles3\" { \"void main() {}\" } }\n"
         "    Program \"fp\" { SubProgram \"gles3\" { \"#ifdef FRAGMENT\n"
         "void main() { gl_FragColor = vec4(1.0) }\n#endif\n\" } }\n"
         "  } }\n}\n",
         "", description, source + ":5: GLSL error in the fragment stage: '' :  syntax error"},
        // The OpenGL ES 3 programs are compiled to SPIR-V too, whose rules are those of GLSL ES 3.10.
        {"a program SPIR-V cannot take",
         "Shader \"Map/Tile\" {\n  SubShader { Pass {\n"
         "    Program \"vp\" { SubProgram \"gles3\" { \"void main() {}\" } }\n"
         "    Program \"fp\" { SubProgram \"gles3\" { \"#ifdef FRAGMENT\n"
         "void main() { gl_FragColor = vec4(1.0); }\n#endif\n\" } }\n"
         "  } }\n}\n",
         "", description, source + ":5: SPIR-V error in the fragment stage: 'gl_FragColor' : undeclared identifier"},
        {"a GLSL name no stage knows",
         "Shader \"Map/Tile\" {\n  SubShader { Pass {\n"
         "    Program \"vp\" { SubProgram \"gles\" { \"void main() { gl_Position = position; }\" } }\n"
         "  } }\n}\n",
         "", description, source + ":3: GLSL error in the vertex stage: 'position' : undeclared identifier"},
        {"a shader that falls back to itself", good.substr(0, good.size() - 2) + "  Fallback \"Map/Tile\"\n}\n", "",
         description, source + ":0: Shader \"Map/Tile\" falls back to itself."},
        {"a pass that uses its own shader", "Shader \"Map/Tile\" {\n  SubShader { UsePass \"Map/Tile/FIRST\" }\n}\n",
         "", description, source + ":0: Shader \"Map/Tile\" uses a pass of its own (\"Map/Tile/FIRST\")."},
        {"a sub-shader of more passes than can be drawn", TooManyPasses(), "", description,
         source + ":0: Shader \"Map/Tile\" has a sub-shader of 257 passes; at most 256 can be drawn."},
        {"a source no shader names", good, good, description,
         project + "/Shaders/Extra.shader:0: no described Shader names this source in its m_PathName"},
        {"a shader naming no source", good, "",
         description + "  path 4: Shader\n    m_Name = \"Gone\"\n    m_PathName = \"Shaders/Gone.shader\"\n",
         project + "/data.desc:7: cannot read the shader source " + project + "/Shaders/Gone.shader"},
        {"a shader naming a source outside the project", good, "",
         description + "  path 4: Shader\n    m_Name = \"Out\"\n    m_PathName = \"../Out.shader\"\n",
         project + "/data.desc:7: m_PathName \"../Out.shader\" is no file beside the description"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both files are written anew for every case, so a broken source or an extended
        // description does not carry over to the next one.
        write(c.shader, source);
        write(c.descriptionText, project + "/data.desc");
        if (!c.extra.empty())
            write(c.extra, project + "/Shaders/Extra.shader");
        std::string failure;
        EXPECT_EQ(1, run(failure));
        // Requires the message to begin with the expected text but lets more follow it, such as
        // further lines from a shader compiler.
        EXPECT_EQ(0u, failure.find("orvex-databuild: " + c.error)) << failure;
        EXPECT_FALSE(IsFileCreated(output + "/globalgamemanagers")) << "nothing is written";
        EXPECT_FALSE(IsFileCreated(output + "/globalgamemanagers.assets"));
        // The extra source must not outlive its case, because an unclaimed shader source is an
        // error by itself and would fail the cases after it. The result is ignored, as in most
        // cases there is no such file.
        DeleteFileOrDirectory(project + "/Shaders/Extra.shader");
    }
}
