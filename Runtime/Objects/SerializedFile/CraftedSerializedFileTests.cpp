// Crafted serialized files that once cost time or memory out of all proportion to their size: a
// stored tree that made every array element walk thousands of fields, counts that named far more
// elements than the data holds, and nested trees whose names were interned with a scan of every
// name before them. Each fixture is generated small; the work the readers did (ReadWorkCounters.h)
// and the memory they took are held to a small multiple of the fixture, so a regression is plain
// without asserting on time.
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Serialize/ReadWorkCounters.h"
#include "Runtime/Objects/Serialize/TypeTree.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Runtime/Objects/Testing/SystemMemoryMeasure.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace CraftedSerializedFileTests
{
std::vector<UInt8> CountThenZeros(SInt32 count, size_t zeros)
{
    std::vector<UInt8> data(4 + zeros, 0);
    std::memcpy(data.data(), &count, 4);
    return data;
}

// Writes a file of one object of the class with the stored tree (or none, with this engine's
// layout, when tree is null) and the data; its path.
std::string WriteFixture(const TestTemporaryFolder& folder, const char* name, int classID, const TypeTree* tree,
                         const std::vector<UInt8>& data, UInt32 version = kSerializedFileNewestVersion)
{
    SerializedFileLayout layout;
    layout.version = version;
    layout.typeTrees = tree != nullptr;
    SerializedFileWriter writer(name, layout);
    if (tree != nullptr)
        writer.AddType(classID, *tree);
    else
    {
        TypeTree engineTree;
        EXPECT_TRUE(GenerateTypeTreeOfClass(classID, engineTree));
        writer.AddType(classID, engineTree);
    }
    writer.AddObjectData(1, classID, classID, data.data(), data.size());
    const std::string path = folder.Path(name);
    EXPECT_TRUE(writer.Write(path)) << writer.GetError();
    return path;
}

// Opens the file and reads its object into a new object of the class; the object's owner destroys it.
template<typename T>
T* ReadFixtureObject(const std::string& path)
{
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    EXPECT_EQ(int(kSerializedFileOpened), file->Open(path, nullptr, kSerializedFileBlockSize, 0, 0, -1));
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const TypeTree* storedTree = nullptr;
    bool converted = false;
    file->ReadObject(1, false, *object, &storedTree, &converted);
    SerializedFile::Release(file);
    return object;
}

size_t FileSize(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size_t(size);
}

std::string CorruptedFileMessage(const std::string& path)
{
    return "The file '" + path + "' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";
}
} // namespace CraftedSerializedFileTests

class CraftedSerializedFileTest : public ::testing::Test
{
protected:
    ScopedSerializedTestClasses m_Classes;
    TestTemporaryFolder m_Folder;
};

TEST_F(CraftedSerializedFileTest, ElementsWithThousandsOfStoredFieldsCostTheFieldsOnce)
{
    using namespace CraftedSerializedFileTests;
    // Game-object component entries whose stored element has thousands of empty fields before the
    // two the engine reads: every element used to compare and step over all of them.
    constexpr int kEmptyFields = 4000;
    constexpr SInt32 kElements = 20000;
    TypeTree tree = NewTestTreeRoot("GameObject");
    TypeTreeIterator element =
        AddTestTreeNode(tree, AddTestTreeVector(tree, tree.Root(), "m_Component"), "pair", "data", -1);
    for (int i = 0; i < kEmptyFields; ++i)
        AddTestTreeNode(tree, element, "UInt8", ("empty" + std::to_string(i)).c_str(), 0);
    AddTestTreeNode(tree, element, "int", "first", 4);
    TypeTreeIterator reference = AddTestTreeNode(tree, element, "PPtr<Component>", "second", 12);
    AddTestTreeNode(tree, reference, "int", "m_FileID", 4);
    AddTestTreeNode(tree, reference, "SInt64", "m_PathID", 8);
    std::vector<UInt8> data = CountThenZeros(kElements, size_t(kElements) * 16);
    const std::string path = WriteFixture(m_Folder, "components.assets", ClassID(GameObject), &tree, data);

    const ReadWorkCounters before = GetReadWorkCounters();
    Orvex::GameObject* gameObject = ReadFixtureObject<Orvex::GameObject>(path);
    const UInt64 steps = GetReadWorkCounters().convertingReadSteps - before.convertingReadSteps;
    const UInt64 names = GetReadWorkCounters().storedNamesRead - before.storedNamesRead;
    EXPECT_EQ(kElements, gameObject->GetComponentCount());
    // Linear in the tree and the elements; the walk of every field per element was
    // kElements x kEmptyFields = 80 million steps.
    const UInt64 bound = 8 * (tree.GetNodeCount() + kElements);
    EXPECT_LT(steps, bound) << FileSize(path) << " bytes";
    EXPECT_LT(names, bound) << FileSize(path) << " bytes";
    DestroySingleObject(gameObject);
}

TEST_F(CraftedSerializedFileTest, ElementCountsTheDataCannotHoldAllocateNothing)
{
    using namespace CraftedSerializedFileTests;
    // Build settings whose scene list claims one string per byte of the data: a string takes 32
    // bytes in memory, so the count alone once asked for 32 times the file.
    constexpr size_t kDataBytes = 1 << 20;
    TypeTree tree = NewTestTreeRoot("BuildSettings");
    AddTestTreeNode(tree, AddTestTreeVector(tree, tree.Root(), "scenes"), "string", "data", 1);
    struct Case
    {
        const char* name;
        const TypeTree* tree; // null: no stored tree, the binary reader
    };
    for (const Case& c : {Case{"binary.assets", nullptr}, Case{"converting.assets", &tree}})
    {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFixture(m_Folder, c.name, ClassID(BuildSettings), c.tree,
                                              CountThenZeros(SInt32(kDataBytes), kDataBytes));
        BuildSettings* settings = nullptr;
        size_t peak = 0;
        {
            // The count is reported as it is checked: beyond the file and beyond the object.
            LogCapture log;
            log.ExpectError(CorruptedFileMessage(path));
            log.ExpectError(CorruptedFileMessage(path));
            if (c.tree == nullptr)
                log.ExpectError("Mismatched serialization in the builtin class 'BuildSettings'. (Read 32 bytes but "
                                "expected 1048580 bytes)");
            SystemMemoryMeasure measure;
            settings = ReadFixtureObject<BuildSettings>(path);
            peak = measure.GetPeakBytes();
        }
        EXPECT_EQ(0, settings->GetSceneCount());
        // The file's blocks and the object (with the sanitizers' margins); the count itself
        // allocated nothing, where it once asked for 32 times the file.
        EXPECT_LT(peak, FileSize(path));
        DestroySingleObject(settings);
    }
}

TEST_F(CraftedSerializedFileTest, NestedTreesInternTheirNamesWithoutScanningTheBuffer)
{
    using namespace CraftedSerializedFileTests;
    // A file of the nested tree encoding whose one tree has 20,000 distinct field names: each name
    // was looked for among all the names before it.
    constexpr int kGroups = 4;
    constexpr int kFieldsPerGroup = 5000;
    TypeTree tree = NewTestTreeRoot("TextAsset");
    for (int group = 0; group < kGroups; ++group)
    {
        TypeTreeIterator father =
            AddTestTreeNode(tree, tree.Root(), "Group", ("group" + std::to_string(group)).c_str(), 0);
        for (int i = 0; i < kFieldsPerGroup; ++i)
            AddTestTreeNode(tree, father, "UInt8", ("field" + std::to_string(group) + "_" + std::to_string(i)).c_str(),
                            0);
    }
    const std::string path = WriteFixture(m_Folder, "nested.assets", ClassID(TextAsset), &tree, {}, 9);

    const UInt64 before = GetReadWorkCounters().internComparisons;
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    ASSERT_EQ(int(kSerializedFileOpened), file->Open(path, nullptr, kSerializedFileBlockSize, 0, 0, -1));
    const UInt64 comparisons = GetReadWorkCounters().internComparisons - before;
    const TypeTree* stored = file->GetTypeTreeOfObject(1);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(tree.GetNodeCount(), stored->GetNodeCount());
    EXPECT_STREQ("field3_4999", TypeTreeIterator(stored, stored->GetNodeCount() - 1).GetName());
    // About one comparison per name; the scans were 200 million.
    EXPECT_LT(comparisons, UInt64(2 * tree.GetNodeCount())) << FileSize(path) << " bytes";
    SerializedFile::Release(file);
}
