#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"

#include "Runtime/Core/Bytes/ByteWriter.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Hashing/SpookyHash.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/IPersistentManager.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"
#include "Runtime/Objects/Serialize/TypeTree.h"
#include "Runtime/Objects/SerializedFile/TypeTreeDataWalker.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace SerializedFileWriterDetail
{
// Object data starts at multiples of 8 of the file, the data block at a multiple of 16.
constexpr size_t kObjectAlignment = 8;
constexpr size_t kDataAlignment = 16;

size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

void WriteFlatTree(ByteWriter& out, const TypeTree& tree)
{
    out.Write(SInt32(tree.GetNodeCount()));
    out.Write(SInt32(tree.GetStringBuffer().size()));
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        ForEachFlatNodeField(tree.GetNode(i), [&out](auto field) { out.Write(field); });
    out.WriteBytes(tree.GetStringBuffer().data(), tree.GetStringBuffer().size());
}

void WriteNestedNode(ByteWriter& out, TypeTreeIterator node)
{
    const TypeTreeNode& stored = node.GetNode();
    out.WriteNullTerminatedString(node.GetType());
    out.WriteNullTerminatedString(node.GetName());
    out.Write(stored.m_ByteSize);
    out.Write(stored.m_Index);
    out.Write(SInt32(stored.m_IsArray));
    out.Write(SInt32(stored.m_Version));
    out.Write(stored.m_MetaFlag);
    SInt32 childCount = 0;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        ++childCount;
    out.Write(childCount);
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        WriteNestedNode(out, child);
}

// The flat encoding for versions 10 and from 12, the nested one otherwise.
void WriteStoredTree(ByteWriter& out, const TypeTree& tree, UInt32 version)
{
    if (version == 10 || version >= 12)
        WriteFlatTree(out, tree);
    else
        WriteNestedNode(out, tree.Root());
}

void HashTree(const TypeTree& tree, UInt32 hash[4])
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    const UInt8* nodes = reinterpret_cast<const UInt8*>(&tree.GetNode(0));
    const UInt8* strings = reinterpret_cast<const UInt8*>(tree.GetStringBuffer().data());
    bytes.insert(bytes.end(), nodes, nodes + tree.GetNodeCount() * sizeof(TypeTreeNode));
    bytes.insert(bytes.end(), strings, strings + tree.GetStringBuffer().size());
    UInt64 halves[2] = {0, 0};
    SpookyHash::Hash128(bytes.data(), bytes.size(), &halves[0], &halves[1]);
    std::memcpy(hash, halves, sizeof(halves));
}
} // namespace SerializedFileWriterDetail

struct SerializedFileWriter::TypeEntry
{
    TypeEntry() : tree(kMemTypeTree) {}

    SInt32 typeID = 0;
    TypeTree tree;
    UInt32 scriptID[4] = {};
};

struct SerializedFileWriter::ObjectEntry
{
    SInt64 pathID = 0;
    SInt32 classID = 0;
    SInt32 typeID = 0;
    SInt16 scriptTypeIndex = -1;
    Object* object = nullptr; // written when the file is; null for stored data
    dynamic_array<UInt8> data{kMemSerialization};
};

SerializedFileWriter::SerializedFileWriter(const std::string& path, const SerializedFileLayout& layout)
    : m_Path(path), m_Layout(layout)
{
}

SerializedFileWriter::~SerializedFileWriter() = default;

bool SerializedFileWriter::Fail(const std::string& error)
{
    m_Error = error;
    return false;
}

SerializedFileWriter::TypeEntry* SerializedFileWriter::FindType(SInt32 typeID)
{
    for (const std::unique_ptr<TypeEntry>& type : m_Types)
    {
        if (type->typeID == typeID)
            return type.get();
    }
    return nullptr;
}

void SerializedFileWriter::AddObject(Object& object, SInt64 pathID)
{
    ObjectEntry entry;
    entry.pathID = pathID;
    entry.classID = object.GetClassID();
    entry.typeID = entry.classID;
    entry.object = &object;
    m_Objects.push_back(std::move(entry));
    if (IPersistentManager* manager = GetIPersistentManager())
        manager->MakeObjectPersistent(object.GetInstanceID(), m_Path, pathID);
}

void SerializedFileWriter::AddType(SInt32 typeID, const TypeTree& tree, const UInt32* scriptID)
{
    TypeEntry* type = FindType(typeID);
    if (type == nullptr)
    {
        m_Types.push_back(std::make_unique<TypeEntry>());
        type = m_Types.back().get();
        type->typeID = typeID;
    }
    type->tree = tree;
    if (scriptID != nullptr)
        std::copy(scriptID, scriptID + 4, type->scriptID);
}

void SerializedFileWriter::AddObjectData(SInt64 pathID, SInt32 classID, SInt32 typeID, const UInt8* data, size_t size,
                                         SInt16 scriptTypeIndex)
{
    ObjectEntry entry;
    entry.pathID = pathID;
    entry.classID = classID;
    entry.typeID = typeID;
    entry.scriptTypeIndex = scriptTypeIndex;
    entry.data.assign(data, data + size);
    m_Objects.push_back(std::move(entry));
}

int SerializedFileWriter::AddScriptType(SInt32 fileNumber, SInt64 pathID)
{
    m_ScriptTypes.push_back(ScriptTypeReference{fileNumber, pathID});
    return int(m_ScriptTypes.size()) - 1;
}

int SerializedFileWriter::AddExternal(const ExternalReference& external)
{
    m_Externals.push_back(external);
    return int(m_Externals.size());
}

void SerializedFileWriter::SerializeEngineObjects()
{
    IPersistentManager* manager = GetIPersistentManager();
    if (manager != nullptr)
        manager->BeginWritingFile(m_Path, m_Externals);
    for (ObjectEntry& entry : m_Objects)
    {
        if (entry.object == nullptr)
            continue;
        AssignScriptType(entry);
        if (FindType(entry.typeID) == nullptr)
        {
            TypeTree tree(kMemTempAlloc);
            GenerateTypeTree(*entry.object, tree, kReadWriteFromSerializedFile);
            AddType(entry.typeID, tree);
        }
        WriteObjectToVector(*entry.object, entry.data, kReadWriteFromSerializedFile);
    }
    if (manager != nullptr)
        manager->EndWritingFile();
}

void SerializedFileWriter::AssignScriptType(ObjectEntry& entry)
{
    // Script components with a script instance have their script's layout: one type per script
    // (a negative type ID with the class name's hash as script ID), and a script-type entry that
    // names the script asset.
    IScriptingObjectBridge* bridge = GetIScriptingObjectBridge();
    Object& object = *entry.object;
    if (bridge == nullptr || object.GetCachedScriptingObject() == nullptr ||
        !IsDerivedFromClassID(object.GetClassID(), ClassID(MonoBehaviour)))
        return;
    const SInt32 script = bridge->GetScriptInstanceID(object);
    if (script == 0)
        return;
    auto known = std::find(m_ScriptInstanceIDs.begin(), m_ScriptInstanceIDs.end(), script);
    const SInt32 typeIndex = SInt32(known - m_ScriptInstanceIDs.begin());
    if (known == m_ScriptInstanceIDs.end())
    {
        m_ScriptInstanceIDs.push_back(script);
        const LocalSerializedObjectIdentifier local = InstanceIDToLocalIdentifier(script);
        AddScriptType(local.localSerializedFileIndex, local.localIdentifierInFile);
    }
    entry.typeID = -1 - typeIndex;
    entry.scriptTypeIndex = SInt16(typeIndex);
    if (FindType(entry.typeID) == nullptr)
    {
        Object* asset = Object::IDToPointer(script);
        const std::string name = asset != nullptr ? bridge->GetScriptFullClassName(*asset) : std::string();
        UInt64 words[2] = {0, 0};
        SpookyHash::Hash128(name.data(), name.size(), &words[0], &words[1]);
        UInt32 scriptID[4] = {UInt32(words[0]), UInt32(words[0] >> 32), UInt32(words[1]), UInt32(words[1] >> 32)};
        TypeTree tree(kMemTempAlloc);
        GenerateTypeTree(object, tree, kReadWriteFromSerializedFile);
        AddType(entry.typeID, tree, scriptID);
    }
}

bool SerializedFileWriter::CheckVersion()
{
    using namespace SerializedFileWriterDetail;
    const UInt32 version = m_Layout.version;
    if (version < UInt32(SerializedFileLayout::kOldestVersion) || version > kSerializedFileNewestVersion)
        return Fail(FormatString("Serialized file version %u cannot be written: versions %d to %d can.", version,
                                 int(SerializedFileLayout::kOldestVersion), int(kSerializedFileNewestVersion)));
    // Readers take a file without type trees only when it carries their engine version, which
    // files store from version 7 on.
    if (!m_Layout.typeTrees && version < 7)
        return Fail(FormatString("Serialized file version %u cannot be written without type trees: it stores no engine "
                                 "version, so no reader would accept it.",
                                 version));
    return true;
}

bool SerializedFileWriter::CheckEntries()
{
    const UInt32 version = m_Layout.version;
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        const ObjectEntry& entry = m_Objects[i];
        if (i > 0 && m_Objects[i - 1].pathID == entry.pathID)
            return Fail(FormatString("Two objects have the path ID %lld.", (long long)entry.pathID));
        if (version < 14 && (entry.pathID < INT_MIN || entry.pathID > INT_MAX))
            return Fail(FormatString("Path ID %lld does not fit the 32-bit path IDs of version %u.",
                                     (long long)entry.pathID, version));
        if (entry.classID < SHRT_MIN || entry.classID > SHRT_MAX)
            return Fail(FormatString("Class ID %d does not fit an object entry.", entry.classID));
        if (entry.scriptTypeIndex >= SInt16(m_ScriptTypes.size()))
            return Fail(FormatString("Object %lld names script type %d, which was not added.", (long long)entry.pathID,
                                     int(entry.scriptTypeIndex)));
    }
    for (const ScriptTypeReference& script : m_ScriptTypes)
    {
        if (version < 14 && (script.pathID < INT_MIN || script.pathID > INT_MAX))
            return Fail(FormatString("Path ID %lld does not fit the 32-bit path IDs of version %u.",
                                     (long long)script.pathID, version));
    }

    return true;
}

bool SerializedFileWriter::LayOutObjects(std::vector<dynamic_array<UInt8>>& data, std::vector<size_t>& offsets,
                                         size_t& dataEnd)
{
    using namespace SerializedFileWriterDetail;
    const UInt32 version = m_Layout.version;
    // Object data in the file's byte order, and where each object lies.
    const size_t firstObject = version >= kSerializedFileMetadataAtStartVersion ? 0 : size_t(kSerializedFileHeaderSize);
    dataEnd = firstObject;
    for (const ObjectEntry& entry : m_Objects)
    {
        data.push_back(entry.data);
        if (m_Layout.bigEndian && !data.back().empty())
        {
            const TypeEntry* type = FindType(entry.typeID);
            if (type == nullptr)
                return Fail(
                    FormatString("Object %lld has no type tree to write it big-endian.", (long long)entry.pathID));
            if (!SwapTypeTreeData(type->tree.Root(), data.back().data(), data.back().size(), false))
                return Fail(
                    FormatString("The data of object %lld does not follow its type tree.", (long long)entry.pathID));
        }
        offsets.push_back(AlignUp(dataEnd, kObjectAlignment));
        dataEnd = offsets.back() + data.back().size();
    }

    return true;
}

void SerializedFileWriter::WriteMetadata(ByteWriter& metadata, const std::vector<dynamic_array<UInt8>>& data,
                                         const std::vector<size_t>& offsets) const
{
    using namespace SerializedFileWriterDetail;
    const UInt32 version = m_Layout.version;
    if (version >= 7)
        metadata.WriteNullTerminatedString(m_Layout.engineVersion);
    if (version >= 8)
        metadata.Write(m_Layout.targetPlatform);
    if (version >= 13)
        metadata.Write(UInt8(m_Layout.typeTrees ? 1 : 0));
    // Before version 13 a file without trees lists no types.
    const bool listTypes = version >= 13 || m_Layout.typeTrees;
    metadata.Write(SInt32(listTypes ? m_Types.size() : 0));
    if (listTypes)
    {
        for (const std::unique_ptr<TypeEntry>& type : m_Types)
        {
            metadata.Write(type->typeID);
            if (version >= 13)
            {
                if (type->typeID < 0)
                {
                    for (UInt32 word : type->scriptID)
                        metadata.Write(word);
                }
                UInt32 hash[4];
                HashTree(type->tree, hash);
                for (UInt32 word : hash)
                    metadata.Write(word);
            }
            if (m_Layout.typeTrees)
                WriteStoredTree(metadata, type->tree, version);
        }
    }
    if (version >= 7 && version <= 13)
        metadata.Write(SInt32(0));

    // Byte starts count from the data offset from version 9, from the file's start before.
    metadata.Write(SInt32(m_Objects.size()));
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        const ObjectEntry& entry = m_Objects[i];
        if (version >= 14)
        {
            metadata.Align(4);
            metadata.Write(entry.pathID);
        }
        else
            metadata.Write(SInt32(entry.pathID));
        metadata.Write(UInt32(offsets[i]));
        metadata.Write(UInt32(data[i].size()));
        metadata.Write(entry.typeID);
        metadata.Write(SInt16(entry.classID));
        metadata.Write(version <= 10 ? SInt16(0) : entry.scriptTypeIndex);
        if (version >= 15)
            metadata.Write(UInt8(0));
    }
    if (version >= 11)
    {
        metadata.Write(SInt32(m_ScriptTypes.size()));
        for (const ScriptTypeReference& script : m_ScriptTypes)
        {
            metadata.Write(script.fileIndex);
            if (version >= 14)
            {
                metadata.Align(4);
                metadata.Write(script.pathID);
            }
            else
                metadata.Write(SInt32(script.pathID));
        }
    }
    metadata.Write(SInt32(m_Externals.size()));
    for (const ExternalReference& external : m_Externals)
    {
        if (version >= 6)
            metadata.WriteNullTerminatedString("");
        for (UInt32 word : external.guid.data)
            metadata.Write(word);
        metadata.Write(external.type);
        metadata.WriteNullTerminatedString(external.pathName);
    }
    metadata.WriteNullTerminatedString("");
}

bool SerializedFileWriter::AssembleFile(dynamic_array<UInt8>& bytes, const dynamic_array<UInt8>& metadataBytes,
                                        const std::vector<dynamic_array<UInt8>>& data,
                                        const std::vector<size_t>& offsets, size_t dataEnd)
{
    using namespace SerializedFileWriterDetail;
    const UInt32 version = m_Layout.version;
    size_t dataOffset = 0;
    size_t fileSize = 0;
    size_t metadataSize = metadataBytes.size();
    if (version >= kSerializedFileMetadataAtStartVersion)
    {
        dataOffset = AlignUp(kSerializedFileHeaderSize + metadataBytes.size(), kDataAlignment);
        fileSize = dataOffset + dataEnd;
    }
    else
    {
        // The byte-order byte leads the metadata at the end of the file.
        metadataSize += 1;
        fileSize = dataEnd + metadataSize;
    }
    if (fileSize > 0xFFFFFFFFu)
        return Fail("The file would be larger than 4 GiB.");

    bytes.clear();
    bytes.resize(fileSize, 0);
    ByteWriter header(bytes.data(), kSerializedFileHeaderSize, ByteOrder::kBigEndian);
    header.WriteU32(UInt32(metadataSize));
    header.WriteU32(UInt32(fileSize));
    header.WriteU32(version);
    if (version >= kSerializedFileMetadataAtStartVersion)
    {
        header.WriteU32(UInt32(dataOffset));
        header.WriteU8(m_Layout.bigEndian ? 1 : 0);
        std::memcpy(bytes.data() + kSerializedFileHeaderSize, metadataBytes.data(), metadataBytes.size());
    }
    else
    {
        bytes[dataEnd] = m_Layout.bigEndian ? 1 : 0;
        std::memcpy(bytes.data() + dataEnd + 1, metadataBytes.data(), metadataBytes.size());
    }
    for (size_t i = 0; i < data.size(); ++i)
    {
        if (!data[i].empty())
            std::memcpy(bytes.data() + dataOffset + offsets[i], data[i].data(), data[i].size());
    }
    return true;
}

bool SerializedFileWriter::WriteToBytes(dynamic_array<UInt8>& bytes)
{
    m_Error.clear();
    if (!CheckVersion())
        return false;
    SerializeEngineObjects();
    std::stable_sort(m_Objects.begin(), m_Objects.end(),
                     [](const ObjectEntry& a, const ObjectEntry& b) { return a.pathID < b.pathID; });
    if (!CheckEntries())
        return false;
    // Object data in the file's byte order, and where each object lies.
    std::vector<dynamic_array<UInt8>> data;
    std::vector<size_t> offsets;
    size_t dataEnd = 0;
    if (!LayOutObjects(data, offsets, dataEnd))
        return false;
    dynamic_array<UInt8> metadataBytes(kMemSerialization);
    ByteWriter metadata(metadataBytes, m_Layout.bigEndian ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian);
    WriteMetadata(metadata, data, offsets);
    return AssembleFile(bytes, metadataBytes, data, offsets, dataEnd);
}

bool SerializedFileWriter::Write(const std::string& outputPath)
{
    dynamic_array<UInt8> bytes(kMemSerialization);
    if (!WriteToBytes(bytes))
        return false;
    if (!WriteBytesToFile(bytes.data(), bytes.size(), outputPath))
        return Fail(FormatString("Could not write the file '%s'.", outputPath.c_str()));
    return true;
}

bool GenerateTypeTreeOfClass(int classID, TypeTree& tree)
{
    const ClassTypeRecord* record = FindClassTypeRecord(classID);
    if (record == nullptr || record->factory == nullptr || record->isAbstract)
        return false;
    Object* object = Object::Produce(classID, 0, kMemTempAlloc, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    GenerateTypeTree(*object, tree, kReadWriteFromSerializedFile);
    DestroySingleObject(object);
    return true;
}
