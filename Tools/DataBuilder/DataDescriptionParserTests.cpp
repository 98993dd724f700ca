/*
 * Tests the description parser through ParseDataDescription alone: a long text that must give the
 * expected tree, file paths resolved against the description's folder, and a table of malformed
 * texts with the exact message for each. The failing texts are parsed under the source name
 * test.desc, so the messages expected for them begin with that name and a line number.
 */
#include "Tools/DataBuilder/DataDescription.h"

#include <gtest/gtest.h>

namespace DataDescriptionParserTests
{
// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failed parse the test goes on with a partial description,
// which is why the caller asserts the sizes before it indexes.
DataDescription Parse(const std::string& text)
{
    DataDescription description;
    std::string error;
    EXPECT_TRUE(ParseDataDescription(text, "test.desc", description, error)) << error;
    return description;
}
} // namespace DataDescriptionParserTests

// One text covers the accepted forms together: a comment and a blank line, sizes and offsets after
// a class, a Windows line ending, elements out of order, and both quoted and unquoted file names.
TEST(DataDescriptionParser, ReadsFilesObjectsAndNestedFieldsAsTheInspectorPrintsThem)
{
    const DataDescription description =
        DataDescriptionParserTests::Parse("# A comment, then a blank line.\n"
                                          "\n"
                                          "Serialized file \"globalgamemanagers\"\n"
                                          "  path 11: BuildSettings (class 141), 52 bytes at 7664\n"
                                          "    scenes (vector) = 1 element\n"
                                          "      [0] (string) = \"level\\\"0\\\"\\n\\x41\"\n"
                                          "    m_GraphicsAPIs = 3 elements: [16, 11, 8]\n"
                                          "    runtimeClassHashes = 1 element\n"
                                          "      [0]\n"
                                          "        first = -4\n"
                                          "        second (Hash128)\n"
                                          "          bytes[3] (UInt8) = 255\n"
                                          "  path 13: ResourceManager\r\n"
                                          "    m_Container = 3 elements\n"
                                          "      [2]\n"
                                          "        second = {file \"Library/orvex default resources\", path 17}\n"
                                          "      [0]\n"
                                          "        second = {file 0, path 0}\n"
                                          "      [1]\n"
                                          "        second = {path 5}\n"
                                          "Serialized file other.assets\n"
                                          "  path 1: TextAsset\n"
                                          "    m_Chars = 2 elements: [',', 'a']\n");
    ASSERT_EQ(2u, description.files.size());
    const DescriptionFile& managers = description.files[0];
    EXPECT_EQ("globalgamemanagers", managers.pathName);
    EXPECT_EQ(3, managers.line);
    ASSERT_EQ(2u, managers.objects.size());

    const DescriptionObject& settings = managers.objects[0];
    EXPECT_EQ(11, settings.pathID);
    EXPECT_EQ("BuildSettings", settings.className);
    // The '(class 141)' is stored, while ', 52 bytes at 7664' is read past and leaves nothing in
    // the object.
    EXPECT_EQ(141, settings.statedClassID);
    ASSERT_EQ(3u, settings.fields.size());
    const DescriptionField& scenes = settings.fields[0];
    EXPECT_EQ("scenes", scenes.name);
    EXPECT_EQ("vector", scenes.typeName);
    EXPECT_EQ(DescriptionField::kElementCount, scenes.kind);
    EXPECT_EQ(1, scenes.count);
    ASSERT_EQ(1u, scenes.children.size());
    EXPECT_EQ(0, scenes.children[0].index);
    EXPECT_EQ(DescriptionField::kString, scenes.children[0].kind);
    // After the C++ escapes the description holds level\"0\"\n\x41; the parser turns \" into a
    // quote, \n into a newline and \x41 into 'A'.
    EXPECT_EQ("level\"0\"\nA", scenes.children[0].text);
    EXPECT_EQ(6, scenes.children[0].line);

    const DescriptionField& apis = settings.fields[1];
    EXPECT_TRUE(apis.hasValueList);
    // List values stay text, as does the scalar -4 further down; the parser does not turn them
    // into numbers.
    EXPECT_EQ((std::vector<std::string>{"16", "11", "8"}), apis.valueList);
    const DescriptionField& hash = settings.fields[2].children[0].children[1];
    EXPECT_EQ("second", hash.name);
    // 'second (Hash128)' has a type but no ' = ', so it has no value and takes the line below it
    // as a child.
    EXPECT_EQ(DescriptionField::kNoValue, hash.kind);
    ASSERT_EQ(1u, hash.children.size());
    // The brackets belong to the name here: just a line that starts with '[' is read as an element
    // index.
    EXPECT_EQ("bytes[3]", hash.children[0].name);
    EXPECT_EQ("255", hash.children[0].scalar);
    EXPECT_EQ("-4", settings.fields[2].children[0].children[0].scalar);

    const std::vector<DescriptionField>& container = managers.objects[1].fields[0].children;
    ASSERT_EQ(3u, container.size());
    // Children keep the order in which they were written, not that of their indices: container[0]
    // is the [2] element with the named file, container[1] is [0] and container[2] is [1].
    const DescriptionReference& named = container[0].children[0].reference;
    EXPECT_EQ(DescriptionReference::kNamedFile, named.kind);
    EXPECT_EQ("Library/orvex default resources", named.fileName);
    EXPECT_EQ(17, named.pathID);
    // {file 0, path 0} must come out as a reference into the same file, just as {path 0} would.
    EXPECT_EQ(DescriptionReference::kSameFile, container[1].children[0].reference.kind);
    EXPECT_EQ(0, container[1].children[0].reference.pathID);
    EXPECT_EQ(5, container[2].children[0].reference.pathID);

    EXPECT_EQ("other.assets", description.files[1].pathName);
    // The comma inside the quoted char must not split the list, and the quotes stay part of each
    // value.
    EXPECT_EQ((std::vector<std::string>{"','", "'a'"}), description.files[1].objects[0].fields[0].valueList);
}

// The three cases are a relative path, an absolute path that must stay untouched, and a source
// without a folder, where there is nothing to put in front.
TEST(DataDescriptionParser, FileContentsAreNamedFromTheDescriptionsFolder)
{
    const struct
    {
        const char* source;
        const char* value;
        const char* path;
    } cases[] = {
        {"/project/Data/fonts.desc", "contents of \"Fonts/Sans.ttf\"", "/project/Data/Fonts/Sans.ttf"},
        {"/project/Data/fonts.desc", "contents of \"/usr/share/fonts/Sans.ttf\"", "/usr/share/fonts/Sans.ttf"},
        {"fonts.desc", "contents of \"Sans.ttf\"", "Sans.ttf"},
    };
    for (const auto& c : cases)
    {
        // A new description for each case, since parsing appends and files[0] would otherwise
        // still be the first case's file.
        DataDescription description;
        std::string error;
        const std::string text =
            std::string("Serialized file \"x\"\n  path 1: Font\n    m_FontData = ") + c.value + "\n";
        ASSERT_TRUE(ParseDataDescription(text, c.source, description, error)) << error;
        const DescriptionField& field = description.files[0].objects[0].fields[0];
        EXPECT_EQ(DescriptionField::kFileContents, field.kind);
        EXPECT_EQ(c.path, field.text);
    }
    DataDescription description;
    std::string error;
    // An empty name must fail rather than be joined with the folder, which would give the path of
    // the folder itself.
    EXPECT_FALSE(ParseDataDescription("Serialized file \"x\"\n  path 1: Font\n    m_FontData = contents of \"\"\n",
                                      "test.desc", description, error));
    EXPECT_EQ("test.desc:3: 'm_FontData' names no file", error);
}

// Compares whole messages, so a change to the wording in the parser has to be made here too.
TEST(DataDescriptionParser, LinesOffTheFormatFailWithFileAndLine)
{
    const struct
    {
        // A complete description text whose last line is the bad one, so the line number expected
        // is the number of lines in the text.
        const char* text;
        const char* error;
    } cases[] = {
        {"Serialised file \"x\"\n",
         "test.desc:1: expected 'Serialized file \"<name>\"' at the start of a line without indentation"},
        {"  path 1: TextAsset\n", "test.desc:1: an indented line before the first 'Serialized file' line"},
        {"Serialized file \"x\"\n\tpath 1: TextAsset\n", "test.desc:2: indent with spaces, not tabs"},
        {"Serialized file \"x\"\n  m_Name = \"a\"\n",
         "test.desc:2: a field line outside an object: start the object with 'path <number>: <class>'"},
        {"Serialized file \"x\"\n  path one: TextAsset\n", "test.desc:2: expected 'path <number>: <class>'"},
        {"Serialized file \"x\"\n  path 1: TextAsset (class 49\n",
         "test.desc:2: expected '(class <number>)' after the class name"},
        {"Serialized file \"x\"\n  path 1: TextAsset extra\n",
         "test.desc:2: unexpected text after the class: ' extra'"},
        {"Serialized file \"x\"\n  path 1: TextAsset\n    m_Name = \"a\"\n   m_Script = \"b\"\n",
         "test.desc:4: inconsistent indentation: this line is indented by 3 spaces, the lines beside it by 4"},
        {"Serialized file \"x\"\n  path 1: TextAsset\n    m_Name = \"a\n",
         "test.desc:3: the string has no closing quote"},
        {"Serialized file \"x\"\n  path 1: TextAsset\n    m_Name = \"a\\q\"\n",
         "test.desc:3: unknown escape in a string (use \\\" \\\\ \\n \\t or \\xNN)"},
        {"Serialized file \"x\"\n  path 1: TextAsset\n    m_Name = \"a\" b\n",
         "test.desc:3: unexpected text after the value of 'm_Name': ' b'"},
        {"Serialized file \"x\"\n  path 1: Material\n    m_Shader = {path}\n",
         "test.desc:3: expected a reference {path N}, {file 0, path N} or {file \"<file>\", path N}"},
        {"Serialized file \"x\"\n  path 1: BuildSettings\n    m_GraphicsAPIs = 2 elements: [16, 8\n",
         "test.desc:3: the list of 'm_GraphicsAPIs' has no closing ']'"},
        {"Serialized file \"x\"\n  path 1: BuildSettings\n    m_GraphicsAPIs = 2 elements: [16,8]\n",
         "test.desc:3: separate the values of a list with ', '"},
        {"Serialized file \"x\"\n  path 1: BuildSettings\n    isDebugBuild = no way\n",
         "test.desc:3: malformed value 'no way' for 'isDebugBuild'"},
        {"Serialized file \"x\"\n  path 1: BuildSettings\n    m_Version = \"1\"\n      x = 1\n",
         "test.desc:4: 'm_Version' has a value: no lines belong below it"},
        {"Serialized file \"x\"\n  path 1: BuildSettings\n    scenes = -1 elements\n",
         "test.desc:3: an element count must lie between 0 and 65535"},
        {"Serialized file \"x\"\n  path 1: BuildSettings\n    scenes (vector = 0 elements\n",
         "test.desc:3: expected '(<type>)' after 'scenes'"},
    };
    // In the indentation case, m_Name is open at 4 when a line at 3 arrives. CloseTo pops it,
    // finds the object with a childIndent of 4 and reports 3 against 4.
    for (const auto& entry : cases)
    {
        DataDescription description;
        std::string error;
        EXPECT_FALSE(ParseDataDescription(entry.text, "test.desc", description, error)) << entry.text;
        // The text is printed with a mismatch because the entries have no names to tell them
        // apart.
        EXPECT_EQ(entry.error, error) << entry.text;
    }
}
