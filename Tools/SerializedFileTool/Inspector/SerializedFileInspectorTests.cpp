/*
 * Checks the inspector and its two commands from end to end: the tests write files into a
 * temporary folder, have them described or converted, and check the text, bytes or error that
 * comes back. Sizes, offsets and hashes that depend on the layout are asked of SerializedFile, so
 * the expected texts do not hard-code them. WriteSample supplies two linked assets to the first
 * four tests; the later ones build type trees and raw bytes of their own for long arrays and byte
 * order.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Tools/SerializedFileTool/Inspector/SerializedFileInspector.h"

#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Tools/SerializedFileTool/Commands/InspectCommand.h"
#include "Tools/SerializedFileTool/Commands/WriteCommand.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

namespace SerializedFileInspectorTestsDetail
{
// Initialized while the program starts, so the environment is registered before the tests run. The
// classes and files used here need the object model running.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// The header lines the inspector prints for a file, from what the reader says of it.
std::string HeaderLines(const std::string& path)
{
    // Opens the file again and formats the reader's own numbers, since the metadata size varies
    // with the layout. The comparison thus checks how the header is printed, not whether its
    // numbers are right.
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    EXPECT_EQ(kSerializedFileOpened, file->Open(path, nullptr, kSerializedFileBlockSize, 0, 0, -1));
    const SerializedFileHeader& header = file->GetHeader();
    std::string lines = FormatString("  version %u, %s, metadata %u bytes, file %u bytes, data at %u\n", header.version,
                                     header.bigEndian ? "big-endian" : "little-endian", header.metadataSize,
                                     header.fileSize, header.dataOffset);
    SerializedFile::Release(file);
    return lines;
}

std::string HashOf(const std::string& path, SInt32 typeID)
{
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    file->Open(path, nullptr, kSerializedFileBlockSize, 0, 0, -1);
    // Points into the file's type list, so the text is made before the file is released.
    const UInt32* hash = file->GetTypes().at(typeID).typeHash;
    std::string text = FormatString("%08x%08x%08x%08x", hash[0], hash[1], hash[2], hash[3]);
    SerializedFile::Release(file);
    return text;
}

UInt32 DataOffsetOf(const std::string& path, SInt64 pathID)
{
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    file->Open(path, nullptr, kSerializedFileBlockSize, 0, 0, -1);
    // Stays 0 if no object has the path ID. byteStart alone equals the printed position here
    // because these files begin at offset 0.
    UInt32 offset = 0;
    for (const ObjectInfo& info : file->GetObjects())
    {
        if (info.pathID == pathID)
            offset = info.byteStart;
    }
    SerializedFile::Release(file);
    return offset;
}
} // namespace SerializedFileInspectorTestsDetail

class SerializedFileToolTest : public ::testing::Test
{
protected:
    // Two assets, the first referring to the second, written with the layout.
    std::string WriteSample(const std::string& name, const SerializedFileLayout& layout)
    {
        SerializedTestAsset* first = SerializedTestAsset::Make(7, "seven");
        first->m_Small = 2;
        first->m_Flag = 1;
        first->m_Ratio = 0.5f;
        first->m_Big = -3;
        for (SInt32 number : {1, 2, 3})
            first->m_Numbers.push_back(number);
        SerializedTestAsset* second = SerializedTestAsset::Make(8, "say \"eight\"\n");
        // The second asset is added under path ID 2 below, so this pointer is stored as file 0,
        // path 2. The second asset's own reference stays unset and reads as path 0.
        first->m_Reference = second;
        SerializedFileWriter writer(name, layout);
        writer.AddObject(*first, 1);
        writer.AddObject(*second, 2);
        const std::string path = m_Folder.Path(name);
        EXPECT_TRUE(writer.Write(path)) << writer.GetError();
        DestroySingleObject(first);
        DestroySingleObject(second);
        return path;
    }

    // Members are destroyed in reverse order, so the folder goes first and m_Classes outlives the
    // other two.
    ScopedSerializedTestClasses m_Classes;
    ScopedPersistentManager m_Manager;
    TestTemporaryFolder m_Folder;
};

TEST_F(SerializedFileToolTest, InspectorPrintsHeaderTypesAndObjectsFieldByField)
{
    using namespace SerializedFileInspectorTestsDetail;
    const std::string path = WriteSample("sample.assets", SerializedFileLayout());
    std::string text;
    ASSERT_TRUE(InspectSerializedFile(path, InspectOptions(), text));
    // Object 1 takes 60 bytes: 4 for m_Value, 2 and 1 padded to 4, 4 for the float, 8 for m_Big, 4
    // plus 5 padded to 12 for the text, 4 plus 12 for the numbers and 12 for the reference. Object
    // 2 has 12 characters of text and no numbers, which gives 52.
    const std::string expected =
        "Serialized file " + path + "\n" + HeaderLines(path) +
        "  engine version \"5.3.4p5\"\n"
        "  target platform 9\n"
        "  type trees stored\n"
        "Types (1)\n"
        "  type 310: SerializedTestAsset, hash " +
        HashOf(path, 310) +
        "\n"
        "    Base (SerializedTestAsset) variable size\n"
        "      m_Value (int) 4 bytes\n"
        "      m_Small (UInt16) 2 bytes\n"
        "      m_Flag (UInt8) 1 byte, aligned after\n"
        "      m_Ratio (float) 4 bytes\n"
        "      m_Big (SInt64) 8 bytes\n"
        "      m_Text (string) variable size\n"
        "        Array (Array) variable size, array, aligned after\n"
        "          size (int) 4 bytes\n"
        "          data (char) 1 byte\n"
        "      m_Numbers (vector) variable size\n"
        "        Array (Array) variable size, array\n"
        "          size (int) 4 bytes\n"
        "          data (int) 4 bytes\n"
        "      m_Reference (PPtr<Object>) 12 bytes\n"
        "        m_FileID (int) 4 bytes\n"
        "        m_PathID (SInt64) 8 bytes\n"
        "Externals (0)\n"
        "Objects (2)\n" +
        FormatString("  path 1: SerializedTestAsset (class 310), 60 bytes at %u\n", DataOffsetOf(path, 1)) +
        "    m_Value (int) = 7\n"
        "    m_Small (UInt16) = 2\n"
        "    m_Flag (UInt8) = 1\n"
        "    m_Ratio (float) = 0.5\n"
        "    m_Big (SInt64) = -3\n"
        "    m_Text (string) = \"seven\"\n"
        "    m_Numbers (vector) = 3 elements: [1, 2, 3]\n"
        "    m_Reference (PPtr<Object>) = {file 0, path 2}\n" +
        FormatString("  path 2: SerializedTestAsset (class 310), 52 bytes at %u\n", DataOffsetOf(path, 2)) +
        "    m_Value (int) = 8\n"
        "    m_Small (UInt16) = 0\n"
        "    m_Flag (UInt8) = 0\n"
        "    m_Ratio (float) = 0\n"
        "    m_Big (SInt64) = 0\n"
        "    m_Text (string) = \"say \\\"eight\\\"\\n\"\n"
        "    m_Numbers (vector) = 0 elements\n"
        "    m_Reference (PPtr<Object>) = {file 0, path 0}\n";
    EXPECT_EQ(expected, text);
}

TEST_F(SerializedFileToolTest, WriteCommandConvertsLayoutsAndTheInspectorReadsTheSameValues)
{
    const std::string source = WriteSample("source.assets", SerializedFileLayout());
    std::string original;
    InspectOptions objectsOnly;
    objectsOnly.typeTrees = false;
    ASSERT_TRUE(InspectSerializedFile(source, objectsOnly, original));
    // What comes before the object list is cut off, because the header changes with the layout
    // while the objects must not.
    const std::string originalObjects = original.substr(original.find("Objects (2)"));

    struct Case
    {
        std::vector<std::string> options;
        const char* summary;
    };
    // Together the cases change the version, the byte order and the stored trees. The summary is
    // both the expected output and the sign that the note about missing trees has to be removed.
    const Case cases[] = {
        {{"--big-endian", "--no-type-trees"}, "version 15, big-endian, no type trees"},
        {{"--version", "8", "--big-endian"}, "version 8, big-endian, type trees stored"},
        {{"--version", "11"}, "version 11, little-endian, type trees stored"},
    };
    for (const Case& c : cases)
    {
        const std::string converted = m_Folder.Path("converted.assets");
        std::vector<std::string> arguments = c.options;
        arguments.push_back(source);
        arguments.push_back(converted);
        std::string output;
        ASSERT_EQ(0, RunWriteCommand(arguments, output)) << output;
        EXPECT_EQ("Wrote " + converted + ": " + c.summary + ", 2 objects.\n", output);

        // Converted back from big-endian and without trees, the data reads the same.
        std::string inspected;
        ASSERT_EQ(0, RunInspectCommand({"--no-type-trees", converted}, inspected)) << inspected;
        std::string objects = inspected.substr(inspected.find("Objects (2)"));
        if (std::string(c.summary).find("no type trees") != std::string::npos)
        {
            const std::string note = "    (no type tree is stored: read with this engine's layout)\n";
            // The note stands under each object, so it is removed until no more is found;
            // otherwise the text could not equal that of the source, which has trees.
            for (size_t at = objects.find(note); at != std::string::npos; at = objects.find(note))
                objects.erase(at, note.size());
        }
        // Object offsets differ between layouts.
        auto withoutOffsets = [](std::string text) {
            // The searched text has 10 characters, so the erase starts right after it and runs to
            // the line's end: "60 bytes at 4096" keeps "60 bytes at ". Sizes are still compared.
            // The text found stays in place, so the next search starts one character further on.
            for (size_t at = text.find(" bytes at "); at != std::string::npos; at = text.find(" bytes at ", at + 1))
                text.erase(at + 10, text.find('\n', at) - at - 10);
            return text;
        };
        EXPECT_EQ(withoutOffsets(originalObjects), withoutOffsets(objects)) << c.summary;
    }
}

TEST_F(SerializedFileToolTest, CommandsReportUsageAndUnreadableFiles)
{
    std::string output;
    // 2 is for arguments that cannot be used, 1 for a file that cannot be read. The output is
    // cleared between runs because several checks look at its very start or at the whole of it.
    EXPECT_EQ(2, RunInspectCommand({}, output));
    EXPECT_EQ(0u, output.find("usage: orvex-inspect"));
    output.clear();
    EXPECT_EQ(2, RunInspectCommand({"--object", "x", "file"}, output));
    output.clear();
    EXPECT_EQ(2, RunWriteCommand({"only-one-path"}, output));
    EXPECT_EQ(0u, output.find("usage: orvex-sfile-write"));

    output.clear();
    const std::string missing = m_Folder.Path("missing.assets");
    EXPECT_EQ(1, RunInspectCommand({missing}, output));
    EXPECT_EQ(missing + ": no such file\n", output);
    output.clear();
    const std::string damaged = m_Folder.Path("damaged.assets");
    // Ten bytes cannot hold the 20-byte header. The file exists, so this reaches the reader's own
    // error and not the "no such file" message.
    WriteBytesToFile("0123456789", 10, damaged);
    EXPECT_EQ(1, RunInspectCommand({damaged}, output));
    EXPECT_EQ(damaged + ": not a serialized file this engine can read: it is shorter than the 20-byte header\n",
              output);

    // One object alone, without the type trees.
    const std::string path = WriteSample("one.assets", SerializedFileLayout());
    output.clear();
    EXPECT_EQ(0, RunInspectCommand({"--no-type-trees", "--object", "2", path}, output));
    // The colon limits the search to object headings; a reference prints its path ID followed by a
    // brace.
    EXPECT_EQ(std::string::npos, output.find("path 1:"));
    EXPECT_NE(std::string::npos, output.find("path 2:"));
    EXPECT_EQ(std::string::npos, output.find("Base (SerializedTestAsset)"));
}

TEST_F(SerializedFileToolTest, ABundleArchiveIsDescribedNodeByNodeWithItsSerializedFiles)
{
    const std::string serialized = WriteSample("CAB-sample", SerializedFileLayout());
    std::vector<UInt8> fileBytes;
    {
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        FileAccessor file;
        ASSERT_TRUE(file.Open(serialized, kFilePermissionRead));
        const UInt64 size = GetFileLength(serialized);
        fileBytes.resize(size_t(size));
        UInt64 read = 0;
        ASSERT_TRUE(file.ReadAt(0, size, fileBytes.data(), &read));
    }
    const std::vector<UInt8> resource(100, 0xAB);
    const std::string archive = m_Folder.Path("sample.bundle");
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Begin(archive.c_str(), false, false));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 1, 4096));
    // The data is one run, the file first and the resource after it. The nodes below must name the
    // same order: offset 0 for the file and the file's size for the resource.
    ASSERT_TRUE(writer.AddData(fileBytes.data(), fileBytes.size()));
    ASSERT_TRUE(writer.AddData(resource.data(), resource.size()));
    ASSERT_TRUE(writer.AddNode("CAB-sample", ArchiveNodeFlagsForPath("CAB-sample"), 0, fileBytes.size()));
    ASSERT_TRUE(writer.AddNode("CAB-sample.resS", ArchiveNodeFlagsForPath("CAB-sample.resS"), fileBytes.size(),
                               resource.size()));
    UInt32 crc = 0;
    ASSERT_TRUE(writer.Finish(&crc));

    std::string direct;
    ASSERT_TRUE(InspectSerializedFile(serialized, InspectOptions(), direct));
    std::string output;
    ASSERT_EQ(0, RunInspectCommand({archive}, output)) << output;
    // The last newline is the blank line printed before a serialized file, so the text after this
    // part begins with that file's own heading.
    const std::string expectedStart =
        "Bundle archive " + archive + "\n  2 nodes\n" +
        FormatString("  CAB-sample: %zu bytes at 0, serialized file\n", fileBytes.size()) +
        FormatString("  CAB-sample.resS: 100 bytes at %zu\n\n", fileBytes.size());
    EXPECT_EQ(expectedStart, output.substr(0, expectedStart.size()));
    // The file inside reads as the file itself, under its archive path.
    std::string inside = output.substr(expectedStart.size());
    EXPECT_EQ(0u, inside.find("Serialized file archive:/orvex-inspect/CAB-sample\n"));
    // The first lines differ in the path, so both texts are compared from their first line end.
    // Object positions count from the start of the inner file and match. The resource is merely
    // listed above, so nothing may follow the file's description.
    EXPECT_EQ(direct.substr(direct.find('\n')), inside.substr(inside.find('\n')));
}

namespace SerializedFileInspectorTestsDetail
{
// A file of one object of the class, laid out by the tree.
std::string WriteTreeFile(const TestTemporaryFolder& folder, const char* name, int classID, const TypeTree& tree,
                          const std::vector<UInt8>& data, const SerializedFileLayout& layout = SerializedFileLayout())
{
    // The data is given in little-endian order whatever the layout; for a big-endian file the
    // writer swaps it along the tree.
    SerializedFileWriter writer(name, layout);
    writer.AddType(classID, tree);
    writer.AddObjectData(1, classID, classID, data.data(), data.size());
    const std::string path = folder.Path(name);
    EXPECT_TRUE(writer.Write(path)) << writer.GetError();
    return path;
}

std::vector<UInt8> CountThenBytes(SInt32 count, size_t bytes, UInt8 value)
{
    // Makes the data of a vector: a four-byte count, then the elements. The buffer is filled first
    // and the count copied over its start. The second argument counts bytes, so 100 elements of
    // two bytes need 200.
    std::vector<UInt8> data(4 + bytes, value);
    std::memcpy(data.data(), &count, 4);
    return data;
}
} // namespace SerializedFileInspectorTestsDetail

TEST_F(SerializedFileToolTest, LongArraysShowTheirFirstElementsAndObjectsTheirFirstLines)
{
    using namespace SerializedFileInspectorTestsDetail;
    // 100 elements of two one-byte fields.
    TypeTree pairs = NewTestTreeRoot("TextAsset");
    // Two fields make the element a composite, so the array prints element by element; plain UInt8
    // elements would share one line.
    TypeTreeIterator element =
        AddTestTreeNode(pairs, AddTestTreeVector(pairs, pairs.Root(), "m_Pairs"), "Pair", "data", 2);
    AddTestTreeNode(pairs, element, "UInt8", "a", 1);
    AddTestTreeNode(pairs, element, "UInt8", "b", 1);
    std::string text;
    ASSERT_TRUE(InspectSerializedFile(
        WriteTreeFile(m_Folder, "pairs.assets", ClassID(TextAsset), pairs, CountThenBytes(100, 200, 7)),
        InspectOptions(), text));
    // The default limit of 32 prints indexes 0 to 31 and leaves 100 - 32 = 68 for the note.
    for (const char* expected : {"    m_Pairs (vector) = 100 elements\n", "      [31] (Pair)\n        a (UInt8) = 7\n",
                                 "      ... (68 more elements)\n"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << "\n" << text;
    EXPECT_EQ(std::string::npos, text.find("[32]")) << text;

    // Elements of 2000 empty fields and one byte: every element was 2001 lines, for 20,000
    // elements made of 20,000 bytes.
    TypeTree wide = NewTestTreeRoot("TextAsset");
    TypeTreeIterator wideElement =
        AddTestTreeNode(wide, AddTestTreeVector(wide, wide.Root(), "m_Rows"), "Row", "data", -1);
    for (int i = 0; i < 2000; ++i)
        AddTestTreeNode(wide, wideElement, "UInt8", ("empty" + std::to_string(i)).c_str(), 0);
    AddTestTreeNode(wide, wideElement, "UInt8", "value", 1);
    const std::string widePath =
        WriteTreeFile(m_Folder, "wide.assets", ClassID(TextAsset), wide, CountThenBytes(20000, 20000, 1));
    InspectOptions noTrees;
    noTrees.typeTrees = false;
    std::string wideText;
    ASSERT_TRUE(InspectSerializedFile(widePath, noTrees, wideText));
    // A row takes 2002 lines, its heading and 2001 fields. After the array's own heading and four
    // rows 8009 lines are used, so the default limit of 10000 is reached inside row [4], and the
    // later rows are refused without a line.
    EXPECT_NE(std::string::npos, wideText.find("... (the rest of the object is not shown)\n"))
        << wideText.substr(0, 2000);
    EXPECT_LT(wideText.size(), size_t(1) << 20);

    // The tool prints as it goes: what it holds at any time stays small.
    FILE* printed = std::tmpfile();
    ASSERT_NE(nullptr, printed);
    {
        // The block ends the InspectText before the stream's position is read, because its
        // destructor writes the last piece.
        InspectText out(printed);
        ASSERT_TRUE(InspectFile(widePath, noTrees, out));
        // Text() holds what is not yet written. A flush follows once 65536 characters are reached,
        // so the rest stays below that.
        EXPECT_LT(out.Text().size(), size_t(70000));
    }
    // Equal lengths show that no piece was lost or written twice between flushes.
    EXPECT_EQ(long(wideText.size()), std::ftell(printed));
    std::fclose(printed);
}

TEST_F(SerializedFileToolTest, WriterKeepsColourBytesInStreamOrderAndRefusesOldFilesWithoutTrees)
{
    using namespace SerializedFileInspectorTestsDetail;
    // A 32-bit colour and an int: swapping to big-endian reverses the int only.
    TypeTree tree = NewTestTreeRoot("TextAsset");
    TypeTreeIterator colour = AddTestTreeNode(tree, tree.Root(), "ColorRGBA", "m_Color", 4);
    tree.GetNode(colour.GetIndex()).m_Version = 2;
    AddTestTreeNode(tree, colour, "unsigned int", "rgba", 4);
    AddTestTreeNode(tree, tree.Root(), "int", "m_Number", 4);
    // The int is 5, 6, 7, 8 in little-endian order and is stored as 8, 7, 6, 5. The colour keeps
    // 1, 2, 3, 4, although its child is a four-byte unsigned int that a plain swap would reverse.
    const std::vector<UInt8> data = {1, 2, 3, 4, 5, 6, 7, 8};
    SerializedFileLayout bigEndian;
    bigEndian.bigEndian = true;
    const std::string path = WriteTreeFile(m_Folder, "colour.assets", ClassID(TextAsset), tree, data, bigEndian);
    dynamic_array<UInt8> stored(kMemTempAlloc);
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    ASSERT_EQ(kSerializedFileOpened, file->Open(path, nullptr, kSerializedFileBlockSize, 0, 0, -1));
    // Gives the bytes in the file's own order, so the comparison sees what was really stored.
    ASSERT_TRUE(file->ReadObjectData(1, stored));
    SerializedFile::Release(file);
    EXPECT_EQ((std::vector<UInt8>{1, 2, 3, 4, 8, 7, 6, 5}), std::vector<UInt8>(stored.begin(), stored.end()));

    // Before version 7 a file stores no engine version, which a file without trees must carry.
    for (UInt32 version : {5u, 6u})
    {
        SerializedFileLayout layout;
        layout.version = version;
        layout.typeTrees = false;
        // No type is added because no tree is to be stored. Writing to bytes is enough to see the
        // refusal, and the message has to name the version asked for.
        SerializedFileWriter writer("old.assets", layout);
        writer.AddObjectData(1, ClassID(TextAsset), ClassID(TextAsset), data.data(), data.size());
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        EXPECT_FALSE(writer.WriteToBytes(bytes));
        EXPECT_EQ(FormatString("Serialized file version %u cannot be written without type trees: it stores no engine "
                               "version, so no reader would accept it.",
                               version),
                  writer.GetError());
    }
}
