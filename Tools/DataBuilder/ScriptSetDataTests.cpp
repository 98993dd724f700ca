// A player data folder with the script set's 120 script classes in 12 assemblies, one script
// component of each in the first scene, built with its scripts, objects and assemblies listed in
// each order the builder may meet, then run by the script-field player for three frames: every
// class gets Start once and Update on every frame.
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/PlayerDataBuilder.h"
#include "Tools/ScriptFieldCheck/ScriptSetFixture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace ScriptSetDataTests
{
namespace fs = std::filesystem;
namespace Set = Fixtures::ScriptSet;

// The local identifier of class index k's script asset in "globalgamemanagers.assets".
SInt64 ScriptPath(int k)
{
    // Path 1 of that file is its PreloadData, so scripts start at 2: class 0 is path 2 and class
    // 119 is path 121. The path depends on the class alone, never on the order in which the
    // scripts are written.
    return 2 + k;
}

// The ways a list of indices can be arranged; the seed matters for kShuffled alone.
enum class Order
{
    kAscending,
    kDescending,
    kShuffled,
};

// Returns each index from 0 to count - 1 exactly once, so an arrangement never loses or repeats an
// entry. Three indices in descending order give 2, 1, 0. The generator is made anew from the seed,
// so the same seed gives the same shuffle on every call.
std::vector<int> Ordered(int count, Order order, unsigned seed)
{
    std::vector<int> indices(size_t(count), 0);
    std::iota(indices.begin(), indices.end(), 0);
    if (order == Order::kDescending)
        std::reverse(indices.begin(), indices.end());
    else if (order == Order::kShuffled)
        std::shuffle(indices.begin(), indices.end(), std::mt19937(seed));
    return indices;
}

// One arrangement of the same content. The three orders are independent, so a layout can reverse
// one list and leave the others in file order.
struct Layout
{
    const char* name;
    // The order of the MonoManager's list of scripts, of the script assets in their file (which
    // gives the order of their instance IDs), and of the set's assemblies after the engine's.
    Order listed;
    Order assets;
    Order assemblies;
};

// A file that can't be opened gives an empty string, which Managers then turns into its own empty
// result because no heading is found.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed at the end
// of the statement, before the builder reads the file.
void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The project's managers with the script set's MonoManager in place of the project's, and graphics
// settings without the project's shaders (the script set's asset file holds none).
std::string Managers(const Layout& layout, unsigned seed)
{
    std::string text = ReadText(fs::path(ORVEX_PROJECT_DATA_FOLDER) / "globalgamemanagers.desc");
    // Each section is found by its heading and reaches up to the next one, so the description must
    // keep paths 6, 7 and 8 in this order. When the first search fails, the second starts at npos
    // and fails too.
    const size_t graphics = text.find("  path 7: GraphicsSettings\n");
    const size_t graphicsEnd = text.find("  path 8:", graphics);
    if (graphics == std::string::npos || graphicsEnd == std::string::npos)
        return std::string();
    // Leaves the heading without fields. It has to stay, as the search below takes it for the end
    // of the MonoManager's section.
    text.replace(graphics, graphicsEnd - graphics, "  path 7: GraphicsSettings\n");
    // Searched after the replacement above, so that both offsets fit the changed text.
    const size_t begin = text.find("  path 6: MonoManager\n");
    const size_t end = text.find("  path 7:", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return std::string();
    std::ostringstream manager;
    manager << "  path 6: MonoManager\n    m_Scripts = " << Set::kClassCount << " elements\n";
    const std::vector<int> listed = Ordered(Set::kClassCount, layout.listed, seed);
    for (size_t i = 0; i < listed.size(); ++i)
        manager << "      [" << i << "] = {file \"globalgamemanagers.assets\", path " << ScriptPath(listed[i]) << "}\n";
    // The engine's assembly keeps index 0, hence one more element than the set has and the shift
    // by one below: 12 assemblies make 13 elements, with the set's at 1 to 12.
    manager << "    m_AssemblyNames = " << Set::kAssemblyCount + 1 << " elements\n      [0] = \"OrvexEngine.dll\"\n";
    // A seed of its own for each list: the script list uses seed, this one seed + 1 and the script
    // assets seed + 2. With one seed, the script list and the assets, being equally long, would be
    // shuffled alike.
    const std::vector<int> assemblies = Ordered(Set::kAssemblyCount, layout.assemblies, seed + 1);
    for (size_t i = 0; i < assemblies.size(); ++i)
        manager << "      [" << i + 1 << "] = \"" << Set::AssemblyName(assemblies[i]) << "\"\n";
    return text.replace(begin, end - begin, manager.str());
}

// The preload list is always ascending; the layout changes just the order in which the script
// objects follow it. Each object keeps the path ScriptPath gives its class, so references from the
// managers and the scene hold in every layout.
std::string ScriptAssets(const Layout& layout, unsigned seed)
{
    std::ostringstream text;
    text << "Serialized file \"globalgamemanagers.assets\"\n  path 1: PreloadData\n    m_Assets = " << Set::kClassCount
         << " elements\n";
    for (int k = 0; k < Set::kClassCount; ++k)
        text << "      [" << k << "] = {path " << ScriptPath(k) << "}\n";
    for (int k : Ordered(Set::kClassCount, layout.assets, seed + 2))
    {
        // Classes are numbered assembly by assembly: with ten to an assembly, class 37 belongs to
        // assembly 3. Scene uses the reverse of this to find a component's script.
        const int assembly = k / Set::kClassesPerAssembly;
        text << "  path " << ScriptPath(k) << ": MonoScript\n    m_Name = \"" << Set::ClassName(k)
             << "\"\n    m_ClassName = \"" << Set::ClassName(k) << "\"\n    m_Namespace = \""
             << Set::NamespaceName(assembly) << "\"\n    m_AssemblyName = \"" << Set::AssemblyName(assembly) << "\"\n";
    }
    return text.str();
}

// One game object per assembly, holding a script component of each of its classes.
std::string Scene()
{
    std::ostringstream text;
    text << "Serialized file \"level0\"\n  path 1: RenderSettings\n";
    // The first free path after RenderSettings. Each assembly takes a run of paths: the game
    // object, its transform, then its script components. With ten classes, assembly 0 takes 2 to
    // 13 and assembly 1 starts at 14.
    SInt64 next = 2;
    for (int assembly = 0; assembly < Set::kAssemblyCount; ++assembly)
    {
        const SInt64 gameObject = next;
        const SInt64 transform = next + 1;
        next += 2 + Set::kClassesPerAssembly;
        text << "  path " << gameObject << ": GameObject\n    m_Component = " << 1 + Set::kClassesPerAssembly
             << " elements\n      [0]\n        first = 4\n        second = {path " << transform << "}\n";
        // Entry 0 is the transform, so class c sits at entry c + 1. The paths named here must
        // equal those given to the MonoBehaviour objects below.
        for (int c = 0; c < Set::kClassesPerAssembly; ++c)
            text << "      [" << c + 1 << "]\n        first = 114\n        second = {path " << transform + 1 + c
                 << "}\n";
        text << "    m_Name = \"" << Set::NamespaceName(assembly) << "\"\n    m_IsActive = true\n";
        text << "  path " << transform << ": Transform\n    m_GameObject = {path " << gameObject << "}\n";
        // Each component points back to the game object that lists it. With ten classes to an
        // assembly, component 7 of assembly 3 is class 37, whose script is at path 39.
        for (int c = 0; c < Set::kClassesPerAssembly; ++c)
            text << "  path " << transform + 1 + c << ": MonoBehaviour\n    m_GameObject = {path " << gameObject
                 << "}\n    m_Script = {file \"globalgamemanagers.assets\", path "
                 << ScriptPath(assembly * Set::kClassesPerAssembly + c) << "}\n    m_Enabled = 1\n";
    }
    return text.str();
}

// The program's output (standard output and error) and its exit status.
std::pair<std::string, int> RunCommand(const std::string& command)
{
    // The status stays -1 when the command can't be started.
    std::pair<std::string, int> result{std::string(), -1};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    // Reads to the end of the output before pclose waits for the program, so a long output can't
    // block it on a full pipe.
    for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        result.first.append(buffer, read);
    const int status = pclose(pipe);
    // A program ended by a signal has no exit code and gives -1, so a crash is never taken for
    // success.
    result.second = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(ScriptSetData, ScriptsInAnyOrderBuildAndEveryClassRunsItsMessages)
{
    // Scripts are referred to by path and name, so all layouts describe the same player and must
    // give the same result.
    const Layout layouts[] = {
        {"file order", Order::kAscending, Order::kAscending, Order::kAscending},
        {"listed in reverse", Order::kDescending, Order::kAscending, Order::kDescending},
        {"assets in reverse", Order::kAscending, Order::kDescending, Order::kAscending},
        {"shuffled", Order::kShuffled, Order::kShuffled, Order::kShuffled},
        {"shuffled again", Order::kShuffled, Order::kDescending, Order::kShuffled},
    };
    TestTemporaryFolder folder;
    unsigned seed = 7;
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        // The layouts run with seeds 17, 27, 37, 47 and 57. The step of 10 keeps them clear of the
        // seed + 1 and seed + 2 used within a layout, so the two shuffled layouts differ, yet each
        // run of the test repeats them.
        seed += 10;
        const fs::path descriptions = folder.Path() + "/descriptions";
        const fs::path data = folder.Path() + "/data";
        // All layouts share one temporary folder. Leftovers would make copy_file fail on an
        // existing target and could mix one layout's built data with the next.
        fs::remove_all(descriptions);
        fs::remove_all(data);
        fs::create_directories(descriptions);
        const std::string managers = Managers(layout, seed);
        ASSERT_FALSE(managers.empty()) << "the project's managers no longer hold a MonoManager at path 6";
        WriteText(descriptions / "globalgamemanagers.desc", managers);
        WriteText(descriptions / "globalgamemanagers.assets.desc", ScriptAssets(layout, seed));
        WriteText(descriptions / "level0.desc", Scene());
        WriteText(descriptions / "sharedassets0.assets.desc",
                  "Serialized file \"sharedassets0.assets\"\n  path 1: PreloadData\n    m_Assets = 0 elements\n");
        // The assets the project's resource manager lists, with the pictures they are read from.
        fs::copy_file(fs::path(ORVEX_PROJECT_DATA_FOLDER) / "resources.assets.desc",
                      descriptions / "resources.assets.desc");
        // Without options, copying a folder creates the target and takes the files directly in it,
        // not those in subfolders.
        fs::copy(fs::path(ORVEX_PROJECT_DATA_FOLDER) / "MarkerIcons", descriptions / "MarkerIcons");
        // The built-in resources with the shader sources they name, beside them.
        fs::copy_file(fs::path(ORVEX_PROJECT_DATA_FOLDER) / "builtin-resources.desc",
                      descriptions / "builtin-resources.desc");
        // Needed first, because copy_file doesn't create the folder it copies into.
        fs::create_directories(descriptions / "Shaders");
        for (const char* shader :
             {"Internal-ErrorShader.shader", "Internal-Flare.shader", "Internal-Halo.shader",
              "Internal-GUITexture.shader", "Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader",
              "Sprites-Default.shader", "Internal-CubeBlend.shader", "Internal-CubeBlur.shader",
              "Internal-CubeCopy.shader", "Internal-BlitCopy.shader", "Internal-PrePassCollectShadows.shader",
              "Internal-CombineDepthNormals.shader", "Internal-DeferredShading.shader",
              "Internal-DeferredReflections.shader", "Internal-PrePassLighting.shader"})
            fs::copy_file(fs::path(ORVEX_PROJECT_DATA_FOLDER) / "Shaders" / shader, descriptions / "Shaders" / shader);

        DataDescription description;
        std::string error;
        ASSERT_TRUE(ReadDataDescriptions({descriptions.string()}, description, error)) << error;
        ASSERT_TRUE(BuildPlayerData(description, PlayerDataBuildOptions{data.string(), true}, error)) << error;

        // The quotes keep a data path with spaces as one argument for the shell.
        const auto [output, status] = RunCommand(std::string(ORVEX_SCRIPT_FIELD_PLAYER) + " -batchmode -dataFolder '" +
                                                 data.string() + "' -frames 3");
        EXPECT_EQ(0, status) << output;
        // The numbers are written out: 120 is the set's class count and 3 the frame count passed
        // above, so a change to either has to be made here as well.
        EXPECT_NE(std::string::npos,
                  output.find("Script set: 120 of 120 classes started once and updated 3 times each\n"))
            << output;
    }
}
} // namespace ScriptSetDataTests

namespace ScriptSetDataTests
{
// The MonoManager keeps its scripts as a set: listed in any order they all build; a script listed
// twice is one the set drops, which fails the build.
TEST(ScriptSetData, TheScriptListIsASetOfDistinctScripts)
{
    struct Case
    {
        const char* listed;
        const char* error;
    };
    const Case cases[] = {
        {"{path 3}, {path 2}, {path 4}", ""},
        {"{path 4}, {path 3}, {path 2}", ""},
        {"{path 2}, {path 3}, {path 2}",
         "test.desc:3: MonoManager does not keep the described value of 'm_Scripts': the class drops or changes it"},
    };
    TestTemporaryFolder folder;
    for (const Case& c : cases)
    {
        std::string text =
            "Serialized file \"globalgamemanagers\"\n  path 6: MonoManager\n    m_Scripts = 3 elements\n";
        std::string listed = c.listed;
        // Each pass takes the text between the first pair of braces, such as "path 3", puts the
        // file name before it and cuts the list after the closing brace. The comma left in front
        // does no harm, as the next pass looks for a brace.
        for (int i = 0; i < 3; ++i)
        {
            const size_t end = listed.find('}');
            text += "      [" + std::to_string(i) + "] = {file \"globalgamemanagers.assets\", " +
                    listed.substr(listed.find('{') + 1, end - listed.find('{') - 1) + "}\n";
            listed.erase(0, end + 1);
        }
        text += "Serialized file \"globalgamemanagers.assets\"\n  path 1: PreloadData\n";
        // Paths 2 to 4 are the ones the cases refer to, each script with its own class name, so
        // the repeated reference is the one thing wrong in the last case.
        for (int path = 2; path <= 4; ++path)
            text += "  path " + std::to_string(path) + ": MonoScript\n    m_ClassName = \"Stage" +
                    std::to_string(path) + "\"\n";
        DataDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataDescription(text, "test.desc", description, error)) << error;
        BuildPlayerData(description, PlayerDataBuildOptions{folder.Path(), false}, error);
        EXPECT_EQ(c.error, error.substr(0, std::string(c.error).size())) << c.listed;
        // An empty expected text matches the start of any message, so the comparison above can't
        // catch an unexpected error; this one requires the message to be empty exactly when none
        // is expected.
        EXPECT_EQ(c.error[0] == '\0', error.empty()) << c.listed << ": " << error;
    }
}
} // namespace ScriptSetDataTests
