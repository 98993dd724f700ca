// Runs the built orvex-archive tool on files in a temporary folder.

#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>

namespace ArchiveToolTestsDetail
{
namespace fs = std::filesystem;

// Tests the tool from the outside, as a child process, by its exit status, its printed text and
// the files it leaves behind. RunTool quotes the arguments, runs the command through the shell and
// returns a ToolResult with both output streams in one string. Sample archives are made with the
// tool itself; archives with node paths that its create command does not produce are written
// directly with ArchiveStorageWriter. Each test works in its own temporary folder.
struct ToolResult
{
    int exitCode;
    std::string output; // standard output and error
};

// Inside single quotes the shell expands nothing, so only the quote character needs care: it
// closes the string, adds an escaped quote and opens it again. The text it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

ToolResult RunTool(const std::vector<std::string>& arguments)
{
    std::string command = Quote(ORVEX_ARCHIVE_TOOL);
    for (const std::string& argument : arguments)
        command += " " + Quote(argument);
    // Errors go to the standard error, and popen captures only the standard output, so the two are
    // joined for the message checks.
    command += " 2>&1";
    // The code stays -1 when the tool cannot be started, and is set to -1 when it ends by a
    // signal. No test expects that value, so a crash is not mistaken for a reported failure.
    ToolResult result{-1, std::string()};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t read;
    // Reads until the tool closes its output and only then calls pclose; closing earlier could cut
    // off a tool that is still writing.
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, read);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // the tool is started.
    std::ofstream(path, std::ios::binary) << content;
}

// Files of the input folder, with a large one that spans several blocks.
std::vector<std::pair<std::string, std::string>> SampleFiles()
{
    // The fixed seed makes each call return the same content. The test depends on that, as it
    // calls this once to write the files and again to compare them.
    std::mt19937 random(5);
    std::string large;
    // With at least 300,000 bytes this file reaches over three blocks of the default 128K (131,072
    // bytes), so reads have to cross block borders.
    while (large.size() < 300000)
        large += "tile " + std::to_string(random() % 1000) + " ";
    // Besides the large file, the set has an empty one, whose node has size 0, and files one and
    // two folders deep.
    return {{"globalgamemanagers", "managers"},
            {"level0", std::string(5000, 'x')},
            {"empty.txt", ""},
            {"sub/dir/sharedassets0.assets", large},
            {"sub/readme.resS", "bytes"}};
}
}

TEST(ArchiveTool, CreatesListsAndExtractsEveryCompression)
{
    using namespace ArchiveToolTestsDetail;
    TestTemporaryFolder folder;
    const fs::path input = folder.Path("input");
    for (const auto& file : SampleFiles())
        WriteFile(input / file.first, file.second);

    // The compression pair must come first in each variant: options[1] names the archive and the
    // output folder and is searched for in the listing, and options[3] is read as the signature.
    const std::vector<std::vector<std::string>> variants = {
        {"--compression", "none"},
        {"--compression", "lz4"},
        {"--compression", "lz4hc", "--chunk-size", "4K"},
        {"--compression", "lzma", "--signature", "OrvexWeb", "--blocks-info", "end"},
    };
    for (const std::vector<std::string>& options : variants)
    {
        SCOPED_TRACE(options[1]);
        const std::string archive = folder.Path("data-" + options[1] + ".orvex3d");
        std::vector<std::string> create = {"create", archive, input.string()};
        create.insert(create.end(), options.begin(), options.end());
        const ToolResult created = RunTool(create);
        ASSERT_EQ(0, created.exitCode) << created.output;
        EXPECT_NE(std::string::npos, created.output.find("5 nodes")) << created.output;

        const ToolResult listed = RunTool({"list", archive});
        ASSERT_EQ(0, listed.exitCode) << listed.output;
        for (const auto& file : SampleFiles())
            EXPECT_NE(std::string::npos, listed.output.find(file.first)) << listed.output;
        // A block's line ends with its compression name, so the line break is part of the search:
        // without it "lz4" would also match "lz4hc".
        EXPECT_NE(std::string::npos, listed.output.find(options[1] == "none" ? "none" : options[1] + "\n"))
            << listed.output;
        // The size test comes first because the shorter variants have no options[3].
        EXPECT_NE(std::string::npos,
                  listed.output.find(options.size() > 2 && options[3] == "OrvexWeb" ? "OrvexWeb version 6"
                                                                                    : "OrvexFS version 6"));

        const fs::path output = folder.Path("out-" + options[1]);
        const ToolResult extracted = RunTool({"extract", archive, output.string()});
        ASSERT_EQ(0, extracted.exitCode) << extracted.output;
        for (const auto& file : SampleFiles())
        {
            const std::string extracted = ReadFile(output / file.first);
            EXPECT_EQ(file.second.size(), extracted.size()) << file.first;
            // The size is compared on its own, and the content through a plain truth value, so a
            // mismatch does not print two strings of 300,000 characters.
            EXPECT_TRUE(file.second == extracted) << file.first;
        }
    }

    // One named node only.
    const fs::path single = folder.Path("single");
    // Uses the archive that the lz4 round above left in the folder.
    ASSERT_EQ(0, RunTool({"extract", folder.Path("data-lz4.orvex3d"), single.string(), "sub/readme.resS"}).exitCode);
    EXPECT_EQ("bytes", ReadFile(single / "sub/readme.resS"));
    EXPECT_FALSE(fs::exists(single / "level0"));
}

TEST(ArchiveTool, RefusesNodePathsThatEscapeTheOutputFolder)
{
    using namespace ArchiveToolTestsDetail;
    TestTemporaryFolder folder;
    struct Case
    {
        const char* node;
        const char* reason;
    };
    // All of these are turned down by the text of the path alone, before the file system is
    // consulted.
    const Case cases[] = {
        {"../escape.txt", "it contains a '..' component"},
        {"ok/../../escape.txt", "it contains a '..' component"},
        {"/tmp/escape.txt", "it is absolute"},
        {"..\\escape.txt", "it contains a backslash"},
    };
    for (const Case& c : cases)
    {
        const std::string archive = folder.Path("evil.orvex3d");
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Begin(archive.c_str(), true, false));
        ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 1, 1024));
        // The data is 17 bytes long: the first node covers 0 to 8 and the tested one 8 to 17. The
        // acceptable node comes first, so it would be on disk if the tool checked and wrote node
        // by node.
        ASSERT_TRUE(writer.AddData("harmless", 8));
        ASSERT_TRUE(writer.AddData("malicious", 9));
        ASSERT_TRUE(writer.AddNode("a-harmless-node", 0, 0, 8));
        ASSERT_TRUE(writer.AddNode(c.node, 0, 8, 9));
        ASSERT_TRUE(writer.Finish(nullptr));

        // Two levels deep, so that a path climbing out still lands in the temporary folder, where
        // the test can look: out/inner/ok/../../escape.txt is out/escape.txt.
        const fs::path output = folder.Path("out/inner");
        const ToolResult result = RunTool({"extract", archive, output.string()});
        EXPECT_EQ(1, result.exitCode) << c.node;
        EXPECT_NE(std::string::npos,
                  result.output.find(std::string("Refusing to extract node '") + c.node + "': " + c.reason + "."))
            << result.output;
        // Nothing is written, inside or outside.
        EXPECT_FALSE(fs::exists(output / "a-harmless-node"));
        EXPECT_FALSE(fs::exists(folder.Path("out/escape.txt")));
        EXPECT_FALSE(fs::exists(folder.Path("escape.txt")));
    }

    // A symbolic link inside the output folder does not lead out of it either.
    const fs::path output = folder.Path("linked");
    fs::create_directories(output);
    // The node path "link/escape.txt" has nothing wrong in its text; only resolving the link shows
    // that the file would land in the temporary folder's root.
    fs::create_directory_symlink(folder.Path(), output / "link");
    ArchiveStorageWriter writer;
    const std::string archive = folder.Path("link.orvex3d");
    ASSERT_TRUE(writer.Begin(archive.c_str(), true, false));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionNone, 1, 1024));
    ASSERT_TRUE(writer.AddData("x", 1));
    ASSERT_TRUE(writer.AddNode("link/escape.txt", 0, 0, 1));
    ASSERT_TRUE(writer.Finish(nullptr));
    const ToolResult result = RunTool({"extract", archive, output.string()});
    EXPECT_EQ(1, result.exitCode);
    EXPECT_NE(std::string::npos,
              result.output.find("Refusing to extract node 'link/escape.txt': it leads outside the output folder."))
        << result.output;
    EXPECT_FALSE(fs::exists(folder.Path("escape.txt")));

    // Nor does a dangling one, as the node itself or on its way, whose target would be created;
    // a link that stays inside is followed.
    fs::create_symlink(folder.Path("created-outside.txt"), output / "dangling");
    fs::create_directory_symlink(folder.Path("made-outside"), output / "dangling-folder");
    fs::create_directories(output / "real");
    fs::create_directory_symlink(output / "real", output / "inside");
    struct LinkCase
    {
        const char* node;
        bool refused;
    };
    // The archive is rewritten for each case with a single one-byte node. The last case guards
    // against refusing every link: "inside" leads to "real" in the same output folder, so the file
    // must arrive as real/kept.txt.
    for (const LinkCase& c :
         {LinkCase{"dangling", true}, LinkCase{"dangling-folder/escape.txt", true}, LinkCase{"inside/kept.txt", false}})
    {
        ArchiveStorageWriter linkWriter;
        ASSERT_TRUE(linkWriter.Begin(archive.c_str(), true, false) &&
                    linkWriter.BeginChunkedBlock(kCompressionNone, 1, 1024) && linkWriter.AddData("x", 1) &&
                    linkWriter.AddNode(c.node, 0, 0, 1) && linkWriter.Finish(nullptr));
        const ToolResult linked = RunTool({"extract", archive, output.string()});
        EXPECT_EQ(c.refused ? 1 : 0, linked.exitCode) << c.node << ": " << linked.output;
        if (c.refused)
        {
            EXPECT_NE(std::string::npos, linked.output.find(std::string("Refusing to extract node '") + c.node +
                                                            "': it leads outside the output folder."))
                << linked.output;
        }
    }
    EXPECT_FALSE(fs::exists(folder.Path("created-outside.txt")));
    EXPECT_FALSE(fs::exists(folder.Path("made-outside")));
    EXPECT_EQ("x", ReadFile(output / "real" / "kept.txt"));
}

TEST(ArchiveTool, ReportsWrongUsageAndBadArchives)
{
    using namespace ArchiveToolTestsDetail;
    TestTemporaryFolder folder;
    WriteFile(folder.Path("not-an-archive"), "PK\3\4 something else");
    WriteFile(folder.Path("input/a"), "a");
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // Status 2 stands for mistakes found while reading the arguments, 1 for failures of the
    // command itself. 65M parses correctly as 68,157,440 and fails only against the limit of
    // 67,108,864. The text about a missing archive is not one of the tool's own messages; it
    // arrives through the engine's log, so that case also covers the log handler.
    const Case cases[] = {
        {{}, 2, "Usage:"},
        {{"frobnicate"}, 2, "Unknown command 'frobnicate'."},
        {{"list"}, 2, "list needs exactly one archive."},
        {{"create", folder.Path("x"), folder.Path("input"), "--compression", "zip"},
         2,
         "Unknown compression 'zip': use none, lz4, lz4hc or lzma."},
        {{"create", folder.Path("x"), folder.Path("input"), "--chunk-size", "65M"},
         2,
         "Chunk size '65M' must be 1 byte to 64M."},
        {{"create", folder.Path("x"), folder.Path("input"), "--signature", "OrvexRaw"},
         2,
         "Signature 'OrvexRaw' cannot be written"},
        {{"create", folder.Path("x"), folder.Path("missing")},
         1,
         "No file or folder '" + folder.Path("missing") + "'."},
        {{"list", folder.Path("missing")}, 1, "Unable to open archive file: " + folder.Path("missing")},
        {{"list", folder.Path("not-an-archive")}, 1, "is not a readable archive."},
        {{"extract", folder.Path("not-an-archive"), folder.Path("out")}, 1, "is not a readable archive."},
        {{"help"}, 0, "orvex-archive create"},
    };
    for (const Case& c : cases)
    {
        const ToolResult result = RunTool(c.arguments);
        EXPECT_EQ(c.exitCode, result.exitCode) << c.message;
        // Searched for as a part of the output, because usage errors are followed by the whole
        // usage text and engine messages can stand beside the tool's own.
        EXPECT_NE(std::string::npos, result.output.find(c.message)) << result.output;
    }
}
