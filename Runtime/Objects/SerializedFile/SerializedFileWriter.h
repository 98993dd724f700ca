#pragma once
// Writes serialized files in any layout the reader accepts: versions 5 to 15 (metadata after the
// header from version 9, at the end of the file before; object entries aligned from version 14),
// either byte order, with or without type trees (without only from version 7, the first that
// stores the engine version such files are checked against). Engine objects are written through the binary
// writer and described by the engine's type tree; stored data can be added as it is.
//   SerializedFileWriter writer("level0", SerializedFileLayout());
//   writer.AddObject(*gameObject, 1);
//   writer.AddObject(*transform, 2);
//   if (!writer.Write("Data/level0")) ErrorString(writer.GetError());
//
// Script components are written with the type of their script (a negative type ID and a
// script-type entry naming the script asset), so that each script's layout has its own tree.
//
// References: while a persistent manager is installed, every added object becomes the object of
// this file and path ID (PersistentManager::MakeObjectPersistent), and references are written as
// (file number, path ID) pairs, other files gaining external entries as they are named. Give
// every object of every file its identity (add it to its writer) before writing any file that
// refers to it. Without a manager references are written as null.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/SerializedFile/SerializedFileTypes.h"

#include <memory>
#include <string>
#include <vector>

class ByteWriter;

class Object;
class TypeTree;

struct SerializedFileLayout
{
    enum
    {
        kOldestVersion = 5
    };

    UInt32 version = kSerializedFileNewestVersion;
    bool bigEndian = false;
    // Files without type trees are read only by an engine with the same layouts: they carry its
    // engine version.
    bool typeTrees = true;
    std::string engineVersion = ORVEX_SERIALIZED_ENGINE_VERSION;
    SInt32 targetPlatform = kSerializedFileTargetPlatform;
};

class SerializedFileWriter
{
public:
    // The path under which the file is known to the persistent manager: references of other files
    // name it, and its own references are resolved against it.
    SerializedFileWriter(const std::string& path, const SerializedFileLayout& layout);
    ~SerializedFileWriter();
    SerializedFileWriter(const SerializedFileWriter&) = delete;
    SerializedFileWriter& operator=(const SerializedFileWriter&) = delete;

    // An engine object, written when the file is written (it must live until then). Its type is
    // its class ID, described by the engine's type tree.
    void AddObject(Object& object, SInt64 pathID);
    // A type: its ID (a class ID, negative for a script class with its script ID) and its tree.
    void AddType(SInt32 typeID, const TypeTree& tree, const UInt32* scriptID = nullptr);
    // Stored data as it is, in native (little-endian) order, laid out by the tree of its type.
    void AddObjectData(SInt64 pathID, SInt32 classID, SInt32 typeID, const UInt8* data, size_t size,
                       SInt16 scriptTypeIndex = -1);
    // A script type entry; its index.
    int AddScriptType(SInt32 fileNumber, SInt64 pathID);
    // An external file; its file number (from 1).
    int AddExternal(const ExternalReference& external);

    // Writes the file to the output path (usually its own path). False with GetError set when the
    // layout cannot hold what was added.
    bool Write(const std::string& outputPath);
    bool WriteToBytes(dynamic_array<UInt8>& bytes);
    const std::string& GetError() const { return m_Error; }

private:
    struct TypeEntry;
    struct ObjectEntry;

    TypeEntry* FindType(SInt32 typeID);
    void SerializeEngineObjects();
    void AssignScriptType(ObjectEntry& entry);
    bool Fail(const std::string& error);
    // The steps of WriteToBytes: the version, the entries (sorted by path ID), each object's data in
    // the file's byte order with its offset, the metadata, and the file put together.
    bool CheckVersion();
    bool CheckEntries();
    bool LayOutObjects(std::vector<dynamic_array<UInt8>>& data, std::vector<size_t>& offsets, size_t& dataEnd);
    void WriteMetadata(ByteWriter& metadata, const std::vector<dynamic_array<UInt8>>& data,
                       const std::vector<size_t>& offsets) const;
    bool AssembleFile(dynamic_array<UInt8>& bytes, const dynamic_array<UInt8>& metadataBytes,
                      const std::vector<dynamic_array<UInt8>>& data, const std::vector<size_t>& offsets,
                      size_t dataEnd);

    std::string m_Path;
    SerializedFileLayout m_Layout;
    std::vector<std::unique_ptr<TypeEntry>> m_Types;
    std::vector<ObjectEntry> m_Objects;
    std::vector<ScriptTypeReference> m_ScriptTypes;
    // The script assets of the script types this writer added for script components, by type.
    std::vector<SInt32> m_ScriptInstanceIDs;
    std::vector<ExternalReference> m_Externals;
    std::string m_Error;
};

// The running engine's type tree of a class, as files store it; false for classes it cannot create.
bool GenerateTypeTreeOfClass(int classID, TypeTree& tree);
