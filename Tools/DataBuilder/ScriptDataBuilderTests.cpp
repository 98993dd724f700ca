/*
 * Checks that a described script component gets its fields from the script class it refers to, and
 * that a bad script, reference or field is reported with its place in the text. A shared
 * description ends at an open component, and each test appends that component's field lines,
 * parses the whole and builds it. The good case reads the built file back as text, while the
 * failing cases compare the builder's message.
 */
#include "Tools/DataBuilder/PlayerDataBuilder.h"

#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Testing/ScriptRuntimeTestEnvironment.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/SerializedFileTool/Inspector/SerializedFileInspector.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

namespace ScriptDataBuilderTests
{
// The managers naming the fixture assembly, two scripts (one of a class no assembly has), a
// transform and a script component whose fields follow.
const char* const kScriptData = "Serialized file \"globalgamemanagers\"\n"
                                "  path 6: MonoManager\n"
                                "    m_AssemblyNames = 2 elements\n"
                                "      [0] = \"OrvexEngine.dll\"\n"
                                "      [1] = \"ScriptFieldFixtures.dll\"\n"
                                "Serialized file \"scene.assets\"\n"
                                "  path 1: MonoScript\n"
                                "    m_ClassName = \"FieldShowcase\"\n"
                                "    m_Namespace = \"Fixtures\"\n"
                                "  path 2: MonoScript\n"
                                "    m_ClassName = \"Missing\"\n"
                                "  path 3: Transform\n"
                                "  path 4: MonoBehaviour\n";

std::string Build(const std::string& fields, const std::string& folder)
{
    DataDescription description;
    std::string error;
    if (ParseDataDescription(kScriptData + fields, "test.desc", description, error))
        BuildPlayerData(description, PlayerDataBuildOptions{folder, false}, error);
    // Holds the parser's message or, when parsing succeeds, the builder's; empty means the whole
    // build went through.
    return error;
}

TEST(ScriptDataBuilder, ScriptComponentsTakeTheFieldsOfTheirScriptClass)
{
    TestTemporaryFolder folder;
    ASSERT_EQ("", Build("    m_Script = {path 1}\n"
                        "    m_Count = 5\n"
                        "    m_Tags = 1 element\n"
                        "      [0] = \"north\"\n"
                        "    m_Anchor = {path 3}\n",
                        folder.Path()));
    std::string text;
    InspectOptions options;
    options.typeTrees = false;
    ASSERT_TRUE(InspectFile(folder.Path("scene.assets"), options, text)) << text;
    // The tag is searched together with its heading, so the element has to follow directly. The
    // anchor was described as a bare path 3 and reads back as file 0, the component's own file.
    for (const char* line :
         {"    m_Count (int) = 5\n", "    m_Tags (vector) = 1 element\n      [0] (string) = \"north\"\n",
          "    m_Anchor (PPtr<$Transform>) = {file 0, path 3}\n", "    script: file 0, path 1\n"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "in\n" << text;

    struct Case
    {
        const char* fields;
        const char* error;
    };
    // Some messages end early on purpose: the one for m_Hidden stops after "m_Name," because
    // script fields follow, while the one for m_Count closes the list there, as no script has
    // added any.
    const Case cases[] = {
        {"    m_Script = {path 2}\n",
         "test.desc:14: 'm_Script': the script's class 'Missing' is not a script component class of the MonoManager's "
         "script assemblies"},
        {"    m_Script = {path 3}\n",
         "test.desc:14: 'm_Script': path 3 of \"scene.assets\" is a Transform, which does not fit PPtr<MonoScript>"},
        {"    m_Script = {path 1}\n    m_Camera = {path 3}\n",
         "test.desc:15: 'm_Camera': path 3 of \"scene.assets\" is a Transform, which does not fit PPtr<$Camera>"},
        // A field the script never serializes, and a script field of a component without a script.
        {"    m_Script = {path 1}\n    m_Hidden = 1\n", "test.desc:15: unknown field 'm_Hidden' in MonoBehaviour (its "
                                                        "fields: m_GameObject, m_Enabled, m_Script, m_Name,"},
        {"    m_Count = 5\n", "test.desc:14: unknown field 'm_Count' in MonoBehaviour (its fields: m_GameObject, "
                              "m_Enabled, m_Script, m_Name)"},
    };
    for (const Case& c : cases)
    {
        // Just the start of the message is compared, as long as the expected text. An empty
        // message from a build that succeeds fails here, since no expected text is empty.
        const std::string error = Build(c.fields, folder.Path("failed"));
        EXPECT_EQ(c.error, error.substr(0, std::string(c.error).size())) << c.fields;
    }
}
} // namespace ScriptDataBuilderTests
