/*
 * Checks the package source parser by itself and again through a whole data build. One sample
 * source and one hand-made graph serve both halves: the parser tests compare the graph it yields,
 * and the fixture tests compare the bytes that end up in the built file. Graphs are compared
 * through WriteGraph, so equality means equal stored packages. The failure tests pin the exact
 * message with its line number, so rewording an error in the parser or the builder has to be
 * matched here.
 */
#include "Tools/DataBuilder/PackageSource.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/PlayerDataBuilder.h"
#include "Tools/SerializedFileTool/Inspector/SerializedFileInspector.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PackageSourceTests
{
// Initialising this constant registers the environment before main runs, as gtest needs it
// registered before the tests start.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Every kind of line, node and input type.
const char* const kSource = "# a package of every node\n"
                            "input 101 float4 tint 0.1 0.4 0.9 1\n"
                            "\n"
                            "input 102 int2 steps 3 4\n"
                            "input 103 image picture 2 3\n"
                            "node checker p 8 0 0 0 0.95 0.9 0.8 1\n"
                            "node mix a 0 p 0 0 0 0 0.3 bind tint\n"
                            "node image bind picture\n"
                            "node blend a 1 b 2 p 0.5\n"
                            "node normal a 3 p 2\n"
                            "node uniform\n"
                            "output 201 3 6 5\n"
                            "output 202 4 2 2\n";

// The graph kSource must give, built by hand without the parser. Parameters that are not assigned
// keep the GraphNode defaults, which have to agree with what the parser leaves for values a line
// omits.
procedural::Graph ExpectedGraph()
{
    using namespace procedural;
    Graph graph;
    // Values a line leaves out are zero: "steps 3 4" is stored as 3, 4, 0, 0.
    graph.inputs = {{101, kInputFloat4, "tint", {0.1f, 0.4f, 0.9f, 1}},
                    {102, kInputInt2, "steps", {3, 4, 0, 0}},
                    {103, kInputImage, "picture", {2, 3, 0, 0}}};
    GraphNode checker;
    checker.kind = NodeKind::kChecker;
    checker.params[0] = 8;
    checker.params[4] = 0.95f;
    checker.params[5] = 0.9f;
    checker.params[6] = 0.8f;
    checker.params[7] = 1;
    GraphNode mix;
    mix.kind = NodeKind::kMix;
    mix.sourceA = 0;
    mix.params[4] = 0.3f;
    // A bound input is counted from one: tint, the first input, is 1 and picture, the third, is 3.
    // Node sources and the nodes of outputs are counted from zero.
    mix.boundInput = 1;
    GraphNode image;
    image.kind = NodeKind::kImage;
    image.boundInput = 3;
    GraphNode blend;
    blend.kind = NodeKind::kBlend;
    blend.sourceA = 1;
    blend.sourceB = 2;
    blend.params[0] = 0.5f;
    GraphNode normal;
    normal.kind = NodeKind::kNormal;
    normal.sourceA = 3;
    normal.params[0] = 2;
    // The default GraphNode at the end stands for the "node uniform" line, so this relies on
    // uniform being the default kind.
    graph.nodes = {checker, mix, image, blend, normal, GraphNode()};
    graph.outputs = {{201, 3, 6, 5}, {202, 4, 2, 2}};
    return graph;
}

TEST(PackageSource, EveryLineBecomesItsPartOfThePackage)
{
    procedural::Graph graph;
    std::string error;
    ASSERT_TRUE(ParsePackageSource(kSource, graph, error)) << error;
    EXPECT_EQ(procedural::WriteGraph(ExpectedGraph()), procedural::WriteGraph(graph));
}

// A line that does not follow the form, or a package the format refuses, fails with its line.
TEST(PackageSource, MalformedSourcesAreRefusedAtTheirLine)
{
    const struct
    {
        const char* source;
        const char* error;
    } cases[] = {
        {"input 1 float5 x\n", "1: an input is \"input <uid> <type> <name> [<value>...]\" with at most four values "
                               "and a type of float1-float4, int1-int4 or image"},
        {"input 1 float1 x 1 2 3 4 5\n", "1: an input is \"input <uid> <type> <name> [<value>...]\" with at most four "
                                         "values and a type of float1-float4, int1-int4 or image"},
        {"input 1 float1 x nan\n", "1: 'nan' is not a finite number"},
        {"input 1 float1 x\ninput 2 float1 x\n", "2: the input 'x' is named twice"},
        {"input 99999999999 float1 x\n", "1: an input is \"input <uid> <type> <name> [<value>...]\" with at most "
                                         "four values and a type of float1-float4, int1-int4 or image"},
        {"node swirl\n", "1: a node is \"node <kind> ...\" of a kind uniform, checker, mix, blend, normal or image"},
        {"node uniform\nnode mix a 1\n", "2: a node's source is the index of a node before it"},
        {"node uniform p 1 2 3 4 5 6 7 8 9\n", "1: a node has at most eight parameters"},
        {"node uniform p\n", "1: 'p' is followed by the node's parameters"},
        {"node uniform bind tint\n", "1: no input before this line is named 'tint'"},
        {"node uniform q 1\n", "1: 'q' is not a node's a, b, p or bind"},
        {"node uniform\noutput 1 1 2 2\n", "2: an output reads a node that does not exist"},
        {"node uniform\noutput 1 0 12 2\n", "2: an output is larger than 2^11 texels a side"},
        {"node uniform\noutput 1 0 2\n", "2: an output is \"output <uid> <node> <width log2> <height log2>\""},
        {"texture 1\n", "1: 'texture' is not input, node or output"},
        // The package format's own checks, at the end of the source.
        {"node checker p 0\noutput 1 0 2 2\n",
         "3: the package is refused: a checker node's cell count is out of range"},
        {"input 1 image i 2 2\nnode uniform bind i\n", "3: the package is refused: a node is bound to an image input"},
    };
    for (const auto& c : cases)
    {
        // A fresh graph for each case keeps the inputs and nodes of one source from being visible
        // to the next.
        procedural::Graph graph;
        std::string error;
        EXPECT_FALSE(ParsePackageSource(c.source, graph, error)) << c.source;
        EXPECT_EQ(c.error, error) << c.source;
    }
    std::string error;
    procedural::Graph graph;
    // One byte over the limit. The text is a single comment line, which would be skipped if the
    // length were not checked first.
    EXPECT_FALSE(ParsePackageSource(std::string(kMaxPackageSourceBytes + 1, '#'), graph, error));
    EXPECT_EQ("1: the source is longer than 262144 bytes", error);
}

// Each test gets its own temporary folder, which holds the package source and the build's output.
class PackageWriterTest : public ::testing::Test
{
protected:
    // Builds the description, written beside the package source, loose into the folder's Data.
    std::string Build(const std::string& description, const std::string& source)
    {
        WriteBytesToFile(source.data(), source.size(), m_Folder.Path("checker.package"));
        // The description is parsed from memory under this path, and the builder looks for
        // checker.package in the path's folder. If the parse fails, no build is run and its error
        // is what the test sees.
        DataDescription parsed;
        std::string error;
        if (ParseDataDescription(description, m_Folder.Path("test.desc"), parsed, error))
            BuildPlayerData(parsed, PlayerDataBuildOptions{m_Folder.Path("Data"), false}, error);
        return error;
    }

    TestTemporaryFolder m_Folder;
};

// The archive object stands on the second line of this text, which is why errors about its
// m_SourcePath start with ":2:".
const char* const kDescription = "Serialized file \"procedural.assets\"\n"
                                 "  path 1: SubstanceArchive\n"
                                 "    m_Name = \"Checker\"\n"
                                 "    m_SourcePath = \"checker.package\"\n"
                                 "  path 2: ProceduralMaterial\n"
                                 "    m_Name = \"Checker\"\n"
                                 "    m_Flags = 524288\n"
                                 "    m_SubstancePackage = {path 1}\n"
                                 "    m_PrototypeName = \"Checker\"\n";

// A package of the description whose m_SourcePath names a source beside it is stored as that
// source written in the package format, and the material's reference leads to it.
TEST_F(PackageWriterTest, APackageSourceBecomesTheStoredPackageItsMaterialReferences)
{
    ASSERT_EQ("", Build(kDescription, kSource));
    InspectOptions options;
    options.typeTrees = false;
    // The limit is raised to 1048576 values so that the listing holds every byte of the package;
    // the search below needs it whole.
    options.arrayValueLimit = 1 << 20;
    std::string text;
    ASSERT_TRUE(InspectFile(m_Folder.Path("Data/procedural.assets"), options, text)) << text;
    const std::vector<UInt8> bytes = procedural::WriteGraph(ExpectedGraph());
    // The bytes as the inspector prints them: for the two bytes 7 and 9 this would be "2 elements:
    // [7, 9]".
    std::string listed = "m_PackageData (vector) = " + std::to_string(bytes.size()) + " elements: [";
    for (size_t i = 0; i < bytes.size(); ++i)
        listed += (i > 0 ? ", " : "") + std::to_string(bytes[i]);
    EXPECT_NE(std::string::npos, text.find(listed + "]")) << text;
    EXPECT_NE(std::string::npos, text.find("m_SubstancePackage (PPtr<SubstanceArchive>) = {file 0, path 1}")) << text;
}

// A source that is missing, malformed or outside the description's folder fails the build, named.
TEST_F(PackageWriterTest, ABadPackageSourceFailsTheBuildNamingIt)
{
    const std::string source = m_Folder.Path("checker.package");
    // An error inside the source is reported with the source's own path and line, not with the
    // description's.
    EXPECT_EQ(source + ":1: 'texture' is not input, node or output", Build(kDescription, "texture 1\n"));
    std::string outside = kDescription;
    // 17 is the length of checker.package with its two quotes. The name is refused for its ".."
    // part before a file is looked for.
    outside.replace(outside.find("\"checker.package\""), 17, "\"../checker.package\"");
    EXPECT_EQ(m_Folder.Path("test.desc") + ":2: m_SourcePath \"../checker.package\" is no file beside the description",
              Build(outside, kSource));
    // This name is well formed, but the folder has no such file, so the build fails when it asks
    // for the file's size.
    std::string missing = kDescription;
    missing.replace(missing.find("\"checker.package\""), 17, "\"other.package\"");
    EXPECT_EQ(m_Folder.Path("test.desc") + ":2: cannot read the package source " + m_Folder.Path("other.package"),
              Build(missing, kSource));
}
} // namespace PackageSourceTests
