#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace SerializedFileTestsDetail
{
std::vector<UInt8> Header(UInt32 metadataSize, UInt32 fileSize, UInt32 version, UInt32 dataOffset, UInt8 byteOrder,
                          size_t totalSize)
{
    std::vector<UInt8> bytes(totalSize, 0);
    const UInt32 words[4] = {metadataSize, fileSize, version, dataOffset};
    for (int i = 0; i < 4 && size_t(i * 4 + 4) <= totalSize; ++i)
    {
        for (int b = 0; b < 4; ++b)
            bytes[size_t(i * 4 + b)] = UInt8(words[i] >> (24 - 8 * b));
    }
    if (totalSize > 16)
        bytes[16] = byteOrder;
    return bytes;
}

std::string WriteFile(const TestTemporaryFolder& folder, const std::string& name, const std::vector<UInt8>& bytes)
{
    const std::string path = folder.Path(name);
    WriteBytesToFile(bytes.data(), bytes.size(), path);
    return path;
}

std::vector<UInt8> ToVector(const dynamic_array<UInt8>& bytes)
{
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Opens the file; the result (and why it failed) comes out, the file when it opened.
SerializedFile* OpenFile(const std::string& path, int& result, UInt32 flags = 0, std::string* error = nullptr)
{
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    result = file->Open(path, nullptr, kSerializedFileBlockSize, flags, 0, -1);
    if (error != nullptr)
        *error = file->GetOpenError();
    if (result == kSerializedFileOpened)
        return file;
    SerializedFile::Release(file);
    return nullptr;
}

std::vector<UInt8> WriteLayout(SerializedFileWriter& writer)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.WriteToBytes(bytes)) << writer.GetError();
    return ToVector(bytes);
}

void ExpectSameAsset(const SerializedTestAsset& expected, const SerializedTestAsset& actual)
{
    EXPECT_EQ(expected.m_Value, actual.m_Value);
    EXPECT_EQ(expected.m_Small, actual.m_Small);
    EXPECT_EQ(expected.m_Flag, actual.m_Flag);
    EXPECT_EQ(expected.m_Ratio, actual.m_Ratio);
    EXPECT_EQ(expected.m_Big, actual.m_Big);
    EXPECT_EQ(expected.m_Text, actual.m_Text);
    EXPECT_EQ(std::vector<SInt32>(expected.m_Numbers.begin(), expected.m_Numbers.end()),
              std::vector<SInt32>(actual.m_Numbers.begin(), actual.m_Numbers.end()));
}

// Reads one object of the file into a new object of the class.
template<typename T>
T* ReadInto(SerializedFile& file, SInt64 pathID, bool* converted = nullptr)
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const TypeTree* storedTree = nullptr;
    bool wasConverted = false;
    file.ReadObject(pathID, true, *object, &storedTree, &wasConverted);
    if (converted != nullptr)
        *converted = wasConverted;
    return object;
}

// A MonoBehaviour type tree of a version 10 file: the fields before m_Script, then m_Script.
TypeTree ScriptComponentTree(bool variableFieldFirst)
{
    TypeTree tree;
    tree.SetTypeName(tree.Root(), "MonoBehaviour");
    tree.SetFieldName(tree.Root(), "Base");
    auto addLeaf = [&](const char* type, const char* name, SInt32 size, UInt32 flags) {
        TypeTreeIterator node = tree.AddChildNode(tree.Root());
        tree.SetTypeName(node, type);
        tree.SetFieldName(node, name);
        tree.GetNode(node.GetIndex()).m_ByteSize = size;
        tree.GetNode(node.GetIndex()).m_MetaFlag = flags;
    };
    addLeaf("PPtr<GameObject>", "m_GameObject", 12, 0);
    if (variableFieldFirst)
        addLeaf("string", "m_Name", -1, TypeTreeNode::kAlignAfterFlag);
    addLeaf("UInt8", "m_Enabled", 1, TypeTreeNode::kAlignAfterFlag);
    addLeaf("PPtr<MonoScript>", "m_Script", 8, 0);
    return tree;
}
} // namespace SerializedFileTestsDetail

class SerializedFileTest : public ::testing::Test
{
protected:
    ScopedSerializedTestClasses m_Classes;
    TestTemporaryFolder m_Folder;
};

TEST_F(SerializedFileTest, HeaderChecksRejectInvalidFilesAndReportNewerVersions)
{
    using namespace SerializedFileTestsDetail;
    struct Case
    {
        std::vector<UInt8> bytes;
        int result;
        const char* error;
    };
    const char* const kHeaderSizes = "the file size or data offset of its header does not fit the file";
    const char* const kOldHeaderSizes = "the file or metadata size of its header does not fit the file";
    const Case cases[] = {
        {std::vector<UInt8>(19, 0), kSerializedFileInvalid, "it is shorter than the 20-byte header"},
        {Header(8, 64, 16, 32, 0, 64), kSerializedFileTooNew, "its version 16 is newer than 15"},
        {Header(8, 0, 15, 32, 0, 64), kSerializedFileInvalid, kHeaderSizes},
        {Header(8, 0xFFFFFFFFu, 15, 32, 0, 64), kSerializedFileInvalid, kHeaderSizes},
        {Header(0xFFFFFFFFu, 64, 15, 32, 0, 64), kSerializedFileInvalid, "its header is damaged"},
        {Header(8, 64, 1, 32, 0, 64), kSerializedFileInvalid, "its header is damaged"},
        {Header(8, 64, 15, 32, 2, 64), kSerializedFileInvalid, "its byte order is neither little- nor big-endian"},
        {Header(8, 65, 15, 32, 0, 64), kSerializedFileInvalid, kHeaderSizes},
        {Header(8, 64, 15, 65, 0, 64), kSerializedFileInvalid, kHeaderSizes},
        {Header(45, 64, 15, 32, 0, 64), kSerializedFileInvalid, "its metadata would extend past the end of the file"},
        {Header(0, 64, 15, 32, 0, 64), kSerializedFileInvalid, "its metadata ends before the target platform"},
        {Header(0, 64, 8, 0, 0, 64), kSerializedFileInvalid, kOldHeaderSizes},
        {Header(65, 64, 8, 0, 0, 64), kSerializedFileInvalid, kOldHeaderSizes},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        int result = 0;
        std::string error;
        SerializedFile* file = OpenFile(WriteFile(m_Folder, "header", c.bytes), result, 0, &error);
        EXPECT_EQ(c.result, result) << c.error;
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(nullptr, file) << c.error;
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SerializedFileTest, EveryLayoutReadsBackTheSameObjects)
{
    using namespace SerializedFileTestsDetail;
    struct Case
    {
        UInt32 version;
        bool bigEndian;
        bool typeTrees;
    };
    const Case cases[] = {
        {15, false, true}, {15, true, true}, {15, true, false}, {15, false, false}, {14, true, true}, {13, false, true},
        {13, true, false}, {12, true, true}, {11, false, true}, {10, true, true},   {9, false, true}, {8, true, true},
        {8, false, false}, {7, false, true}, {6, true, true},   {5, false, true},
    };
    SerializedTestAsset* first = SerializedTestAsset::Make(-123456, "odd");
    first->m_Small = 0xBEEF;
    first->m_Flag = 7;
    first->m_Ratio = 2.5f;
    first->m_Big = -0x123456789ALL;
    first->m_Numbers.push_back(1);
    first->m_Numbers.push_back(-70000);
    SerializedTestAsset* second = SerializedTestAsset::Make(42, "a longer text");
    second->m_Numbers.push_back(3);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "version " << c.version << (c.bigEndian ? " big" : " little")
                                          << (c.typeTrees ? " with trees" : " without trees"));
        SerializedFileLayout layout;
        layout.version = c.version;
        layout.bigEndian = c.bigEndian;
        layout.typeTrees = c.typeTrees;
        SerializedFileWriter writer("layout.assets", layout);
        writer.AddObject(*second, 9);
        writer.AddObject(*first, 2);
        int result = 0;
        SerializedFile* file = OpenFile(WriteFile(m_Folder, "layout.assets", WriteLayout(writer)), result);
        ASSERT_EQ(kSerializedFileOpened, result);
        EXPECT_EQ(c.version, file->GetHeader().version);
        EXPECT_EQ(c.bigEndian, file->GetHeader().bigEndian);
        EXPECT_EQ(c.typeTrees, file->GetHeader().hasTypeTrees);
        EXPECT_EQ(9, file->GetHighestID());
        EXPECT_EQ(SerializedTestAsset::kClassID, file->GetClassID(2));
        EXPECT_EQ(c.typeTrees, file->GetTypeTreeOfObject(2) != nullptr);

        bool converted = true;
        SerializedTestAsset* readFirst = ReadInto<SerializedTestAsset>(*file, 2, &converted);
        SerializedTestAsset* readSecond = ReadInto<SerializedTestAsset>(*file, 9);
        ExpectSameAsset(*first, *readFirst);
        ExpectSameAsset(*second, *readSecond);
        // A stored tree equal to the engine's (the flat encoding keeps it as it is) reads directly.
        if (c.typeTrees && c.version >= 12)
        {
            EXPECT_FALSE(converted);
        }
        DestroySingleObject(readFirst);
        DestroySingleObject(readSecond);
        SerializedFile::Release(file);
    }
    DestroySingleObject(first);
    DestroySingleObject(second);
}

TEST_F(SerializedFileTest, FilesWithoutTypeTreesMustCarryTheEngineVersion)
{
    using namespace SerializedFileTestsDetail;
    struct Case
    {
        bool typeTrees;
        bool withObject;
        const char* engineVersion;
        bool opens;
    };
    const Case cases[] = {
        {false, true, "5.3.4p5", true},  {false, true, "anything\n2", true}, {false, true, "5.3.4p5\n3", false},
        {false, true, "5.3.4p6", false}, {true, true, "1.0.0", true},        {false, false, "1.0.0", true},
    };
    SerializedTestAsset* asset = SerializedTestAsset::Make(1, "versioned");
    for (const Case& c : cases)
    {
        SerializedFileLayout layout;
        layout.typeTrees = c.typeTrees;
        layout.engineVersion = c.engineVersion;
        SerializedFileWriter writer("versioned.assets", layout);
        if (c.withObject)
            writer.AddObject(*asset, 1);
        const std::string path = WriteFile(m_Folder, "versioned.assets", WriteLayout(writer));
        LogCapture log;
        if (!c.opens)
            log.ExpectError(FormatString("Invalid serialized file version. File: \"%s\". Expected version: 5.3.4p5. "
                                         "Actual version: %s.",
                                         path.c_str(), c.engineVersion));
        int result = 0;
        SerializedFile* file = OpenFile(path, result);
        EXPECT_EQ(c.opens ? kSerializedFileOpened : kSerializedFileInvalid, result) << c.engineVersion;
        if (file != nullptr)
            SerializedFile::Release(file);
    }
    // The built-in resource files are not checked.
    SerializedFileLayout layout;
    layout.typeTrees = false;
    layout.engineVersion = "0.0";
    SerializedFileWriter writer("builtin", layout);
    writer.AddObject(*asset, 1);
    int result = 0;
    SerializedFile* file =
        OpenFile(WriteFile(m_Folder, "builtin", WriteLayout(writer)), result, kSerializedFileBuiltinResources);
    EXPECT_EQ(kSerializedFileOpened, result);
    SerializedTestAsset* read = ReadInto<SerializedTestAsset>(*file, 1);
    EXPECT_EQ(UInt32(kHideFlagsAll), read->GetHideFlags());
    DestroySingleObject(read);
    SerializedFile::Release(file);
    DestroySingleObject(asset);
}

TEST_F(SerializedFileTest, AnotherBuildTargetIsRefused)
{
    using namespace SerializedFileTestsDetail;
    SerializedFileLayout layout;
    layout.targetPlatform = 13;
    SerializedFileWriter writer("platform", layout);
    LogCapture log;
    log.ExpectError("The file can not be loaded because it was created for another build target that is not compatible "
                    "with this platform.\nPlease make sure to build AssetBundles using the build target platform that "
                    "it is used by.\nFile's Build target is: 13\n");
    int result = 0;
    OpenFile(WriteFile(m_Folder, "platform", WriteLayout(writer)), result);
    EXPECT_EQ(kSerializedFileInvalid, result);
}

TEST_F(SerializedFileTest, RenumberedClassesAndBuiltinScriptsArePatched)
{
    using namespace SerializedFileTestsDetail;
    SerializedFileLayout layout;
    layout.typeTrees = false;
    SerializedFileWriter writer("patched", layout);
    ExternalReference defaultResources;
    defaultResources.pathName = "Library/Orvex Default Resources";
    writer.AddExternal(defaultResources);
    ExternalReference other;
    other.pathName = "other.assets";
    writer.AddExternal(other);
    ExternalReference byGUID;
    byGUID.pathName = "renamed resources";
    byGUID.guid = GUID(0, 0, 14, 0);
    writer.AddExternal(byGUID);
    const SInt16 builtinScript = SInt16(writer.AddScriptType(1, 12000));
    const SInt16 otherScript = SInt16(writer.AddScriptType(2, 12000));
    const SInt16 byGUIDScript = SInt16(writer.AddScriptType(3, 12000));
    const SInt16 otherPathID = SInt16(writer.AddScriptType(1, 11999));
    struct Case
    {
        SInt32 storedClassID;
        SInt16 scriptType;
        int classID;
    };
    const Case cases[] = {
        {241, -1, 240},
        {243, -1, 273},
        {245, -1, 272},
        {1012, -1, 1011},
        {1, -1, 1},
        {114, builtinScript, 218},
        {114, otherScript, 114},
        {114, byGUIDScript, 218},
        {114, otherPathID, 114},
    };
    SInt64 pathID = 0;
    for (const Case& c : cases)
        writer.AddObjectData(++pathID, c.storedClassID, c.storedClassID, nullptr, 0, c.scriptType);

    int result = 0;
    SerializedFile* file = OpenFile(WriteFile(m_Folder, "patched", WriteLayout(writer)), result);
    ASSERT_EQ(kSerializedFileOpened, result);
    pathID = 0;
    for (const Case& c : cases)
    {
        ++pathID;
        EXPECT_EQ(c.classID, file->GetClassID(pathID)) << c.storedClassID;
        int classID = 0;
        LocalSerializedObjectIdentifier script;
        MemoryLabel label = kMemDefault;
        ASSERT_TRUE(file->GetProduceInfo(pathID, classID, script, label));
        // A patched script component no longer names its script.
        const bool namesScript = c.scriptType >= 0 && c.classID != 218;
        EXPECT_EQ(namesScript, script.localSerializedFileIndex != -1) << c.storedClassID;
        EXPECT_EQ(kMemBaseObject, label);
    }
    EXPECT_EQ(3u, file->GetExternalCount());
    EXPECT_EQ("Library/Orvex Default Resources", file->GetExternal(0).pathName);
    SerializedFile::Release(file);
}

TEST_F(SerializedFileTest, Version10ExtractsScriptReferencesFromTheData)
{
    using namespace SerializedFileTestsDetail;
    for (bool variableFieldFirst : {false, true})
    {
        SerializedFileLayout layout;
        layout.version = 10;
        SerializedFileWriter writer("scripts", layout);
        writer.AddType(ClassID(MonoBehaviour), ScriptComponentTree(variableFieldFirst));
        // m_GameObject, m_Enabled and its padding, then m_Script as two 32-bit words.
        std::vector<UInt8> data(24, 0);
        const SInt32 script[2] = {1, 77};
        std::memcpy(data.data() + 16, script, sizeof(script));
        writer.AddObjectData(5, ClassID(MonoBehaviour), ClassID(MonoBehaviour), data.data(), data.size());
        const std::string path = WriteFile(m_Folder, "scripts", WriteLayout(writer));

        LogCapture log;
        if (variableFieldFirst)
            log.ExpectError("Script extraction failure");
        int result = 0;
        SerializedFile* file = OpenFile(path, result);
        if (variableFieldFirst)
        {
            EXPECT_EQ(kSerializedFileInvalid, result);
            continue;
        }
        ASSERT_EQ(kSerializedFileOpened, result);
        int classID = 0;
        LocalSerializedObjectIdentifier reference;
        MemoryLabel label = kMemDefault;
        ASSERT_TRUE(file->GetProduceInfo(5, classID, reference, label));
        EXPECT_EQ(1, reference.localSerializedFileIndex);
        EXPECT_EQ(77, reference.localIdentifierInFile);
        ASSERT_EQ(1u, file->GetScriptTypes().size());
        SerializedFile::Release(file);
    }
}

TEST_F(SerializedFileTest, SizeMismatchesAreReportedAndTheObjectKeepsWhatWasRead)
{
    using namespace SerializedFileTestsDetail;
    struct Case
    {
        int classID;
        size_t dataSize;
        bool typeTrees;
        const char* error; // null: nothing is logged
    };
    const Case cases[] = {
        {SerializedTestManager::kClassID, 8, false,
         "Mismatched serialization in the builtin class 'SerializedTestManager'. (Read 4 bytes but expected 8 bytes)"},
        {SerializedTestManager::kClassID, 2, false,
         "Mismatched serialization in the builtin class 'SerializedTestManager'. (Read 0 bytes but expected 2 bytes)"},
        {ClassID(MonoBehaviour), 20, false,
         "A script behaviour (script unknown or not yet loaded) has a different serialization layout when loading. "
         "(Read 16 bytes but expected 20 bytes)\nDid you #ifdef ORVEX_EDITOR a section of your serialized properties "
         "in any of your scripts?"},
        // The converting read may stop before the end of the data.
        {SerializedTestManager::kClassID, 8, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SerializedFileLayout layout;
        layout.typeTrees = c.typeTrees;
        SerializedFileWriter writer("mismatch", layout);
        if (c.typeTrees)
        {
            // The stored layout has one more field than the engine's.
            TypeTree tree;
            SerializedTestManager* manager = static_cast<SerializedTestManager*>(
                Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault));
            GenerateTypeTree(*manager, tree, kReadWriteFromSerializedFile);
            DestroySingleObject(manager);
            TypeTreeIterator extra = tree.AddChildNode(tree.Root());
            tree.SetTypeName(extra, "int");
            tree.SetFieldName(extra, "m_Extra");
            tree.GetNode(extra.GetIndex()).m_ByteSize = 4;
            writer.AddType(c.classID, tree);
        }
        std::vector<UInt8> data(c.dataSize, 0);
        data[0] = 9;
        writer.AddObjectData(1, c.classID, c.classID, data.data(), data.size());
        // A second object keeps the first one's overrun inside the file.
        writer.AddObjectData(2, c.classID, c.classID, data.data(), data.size());
        int result = 0;
        SerializedFile* file = OpenFile(WriteFile(m_Folder, "mismatch", WriteLayout(writer)), result);
        ASSERT_EQ(kSerializedFileOpened, result);

        LogCapture log;
        if (c.error != nullptr)
            log.ExpectError(c.error);
        // A short object also reads past its range, which reports the file as corrupted.
        if (c.dataSize < 4)
            log.ExpectError(FormatString("The file '%s' is corrupted! Remove it and launch orvex again!\n[Position out "
                                         "of bounds!]",
                                         file->GetPath().c_str()));
        Object* object = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        const TypeTree* storedTree = nullptr;
        bool converted = false;
        file->ReadObject(1, true, *object, &storedTree, &converted);
        EXPECT_EQ(c.typeTrees, converted);
        if (c.classID == SerializedTestManager::kClassID && c.dataSize >= 4)
        {
            EXPECT_EQ(9, static_cast<SerializedTestManager*>(object)->m_Setting);
        }
        DestroySingleObject(object);
        SerializedFile::Release(file);
    }
}

TEST_F(SerializedFileTest, DamagedMetadataNeverOpens)
{
    using namespace SerializedFileTestsDetail;
    SerializedTestAsset* asset = SerializedTestAsset::Make(5, "damaged");
    asset->m_Numbers.push_back(1);
    SerializedFileWriter writer("damaged", SerializedFileLayout());
    writer.AddObject(*asset, 1);
    const std::vector<UInt8> valid = WriteLayout(writer);
    DestroySingleObject(asset);
    const UInt32 metadataSize =
        (UInt32(valid[0]) << 24) | (UInt32(valid[1]) << 16) | (UInt32(valid[2]) << 8) | valid[3];

    // Cut short anywhere but in its final (discarded) string, the metadata fails to parse.
    LogCapture log;
    for (UInt32 cut = 2; cut <= metadataSize; ++cut)
    {
        std::vector<UInt8> bytes = valid;
        const UInt32 size = metadataSize - cut;
        for (int b = 0; b < 4; ++b)
            bytes[size_t(b)] = UInt8(size >> (24 - 8 * b));
        int result = 0;
        OpenFile(WriteFile(m_Folder, "damaged", bytes), result);
        ASSERT_EQ(kSerializedFileInvalid, result) << "metadata cut by " << cut;
    }
    EXPECT_TRUE(log.Entries().empty());

    // A count far beyond what the metadata holds fails before anything is allocated for it.
    SerializedFileLayout layout;
    layout.typeTrees = false;
    SerializedFileWriter untyped("damaged", layout);
    untyped.AddObjectData(1, 1, 1, nullptr, 0);
    std::vector<UInt8> bytes = WriteLayout(untyped);
    // After the header: "5.3.4p5", the platform, the tree flag and the type count.
    const size_t objectCount = kSerializedFileHeaderSize + 8 + 4 + 1 + 4;
    const SInt32 huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + objectCount, &huge, 4);
    int result = 0;
    OpenFile(WriteFile(m_Folder, "damaged", bytes), result);
    EXPECT_EQ(kSerializedFileInvalid, result);
}

TEST_F(SerializedFileTest, ReadsARangeOfALargerFile)
{
    using namespace SerializedFileTestsDetail;
    SerializedTestAsset* asset = SerializedTestAsset::Make(77, "embedded");
    SerializedFileWriter writer("embedded", SerializedFileLayout());
    writer.AddObject(*asset, 1);
    std::vector<UInt8> bytes(64, 0xEE);
    const std::vector<UInt8> file = WriteLayout(writer);
    bytes.insert(bytes.end(), file.begin(), file.end());
    bytes.insert(bytes.end(), 32, 0xEE);
    const std::string path = WriteFile(m_Folder, "container", bytes);

    SerializedFile* embedded = ORVEX_NEW(SerializedFile, kMemSerialization)();
    ASSERT_EQ(kSerializedFileOpened,
              embedded->Open(path, nullptr, kSerializedFileBlockSize, 0, 64, SInt64(file.size())));
    SerializedTestAsset* read = ReadInto<SerializedTestAsset>(*embedded, 1);
    ExpectSameAsset(*asset, *read);
    DestroySingleObject(read);
    SerializedFile::Release(embedded);

    // A range shorter than the file it holds is refused.
    SerializedFile* cut = ORVEX_NEW(SerializedFile, kMemSerialization)();
    EXPECT_EQ(kSerializedFileInvalid,
              cut->Open(path, nullptr, kSerializedFileBlockSize, 0, 64, SInt64(file.size()) - 1));
    SerializedFile::Release(cut);
    DestroySingleObject(asset);
}

TEST_F(SerializedFileTest, StoredBoolsOtherThanZeroAndOneReadAsTrue)
{
    using namespace SerializedFileTestsDetail;
    // A game object's data ends with its active flag; a manager's single field stored as a bool
    // goes through the converting read.
    Orvex::GameObject* gameObject = NewTestGameObject("flagged", false, false);
    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*gameObject, data, kReadWriteFromSerializedFile);
    DestroySingleObject(gameObject);
    data.back() = 153;
    TypeTree boolSetting;
    boolSetting.SetTypeName(boolSetting.Root(), "SerializedTestManager");
    boolSetting.SetFieldName(boolSetting.Root(), "Base");
    TypeTreeIterator setting = boolSetting.AddChildNode(boolSetting.Root());
    boolSetting.SetTypeName(setting, "bool");
    boolSetting.SetFieldName(setting, "m_Setting");
    boolSetting.GetNode(setting.GetIndex()).m_ByteSize = 1;
    const UInt8 stored = 153;

    for (bool typeTrees : {false, true})
    {
        SerializedFileLayout layout;
        layout.typeTrees = typeTrees;
        SerializedFileWriter writer("flags", layout);
        if (typeTrees)
        {
            TypeTree gameObjectTree;
            ASSERT_TRUE(GenerateTypeTreeOfClass(ClassID(GameObject), gameObjectTree));
            writer.AddType(ClassID(GameObject), gameObjectTree);
            writer.AddType(SerializedTestManager::kClassID, boolSetting);
            writer.AddObjectData(2, SerializedTestManager::kClassID, SerializedTestManager::kClassID, &stored, 1);
        }
        writer.AddObjectData(1, ClassID(GameObject), ClassID(GameObject), data.data(), data.size());
        int result = 0;
        SerializedFile* file = OpenFile(WriteFile(m_Folder, "flags", WriteLayout(writer)), result);
        ASSERT_EQ(kSerializedFileOpened, result);
        Orvex::GameObject* read = ReadInto<Orvex::GameObject>(*file, 1);
        EXPECT_TRUE(read->IsSelfActive());
        DestroySingleObject(read);
        if (typeTrees)
        {
            bool converted = false;
            SerializedTestManager* manager = ReadInto<SerializedTestManager>(*file, 2, &converted);
            EXPECT_TRUE(converted);
            EXPECT_EQ(1, manager->m_Setting);
            DestroySingleObject(manager);
        }
        SerializedFile::Release(file);
    }
}
