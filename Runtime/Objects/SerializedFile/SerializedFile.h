#pragma once
// SerializedFile: the reader of one serialized file (see SerializedFileTypes.h for the format). It
// opens a byte range of a file through a block cache, checks the header, reads the metadata in one
// piece, answers questions about the objects it holds and reads one object's data into an already
// created engine object through the backend that fits: the converting read when the stored type
// tree differs from the engine's layout, else the byte-swapped or the native binary read.
//   SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
//   if (file->Open(path, images, kSerializedFileBlockSize, 0, 0, -1) != kSerializedFileOpened) ...
//   file->ReadObject(pathID, true, *object, &storedTree, &converted);
//   SerializedFile::Release(file);
//
// Every field of the metadata is checked against the metadata's end and every count against what
// the metadata can hold before anything is allocated for it: a damaged file fails to open with
// kSerializedFileInvalid. Which files are opened and how their objects get instance IDs is the
// persistent manager's business; it holds its main lock around every call.

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"
#include "Runtime/Objects/BaseClasses/IPersistentManager.h"
#include "Runtime/Objects/SerializedFile/SerializedFileTypes.h"

#include <map>
#include <string>

class CacheReaderBase;
class Object;
struct SideFileImage;

class BoundedByteReader;
class SerializedFile : public ThreadSharedObject
{
public:
    typedef std::map<SInt32, SerializedType, std::less<SInt32>,
                     LabelledAllocator<std::pair<const SInt32, SerializedType>, kMemSerialization>>
        SerializedTypeMap;

    enum
    {
        kSideFileCount = 3
    };
    // The side-file images, by index.
    enum SideFile
    {
        kSideFileResG = 0,
        kSideFileRes = 1,
        kSideFileResS = 2
    };

    SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens [startOffset, startOffset + length) of the file (to the file's end when length is -1),
    // taking over the side-file images (any may be null); the flags gain kSerializedFileOpenedFlag.
    // kSerializedFileOpened, kSerializedFileTooNew (a version above 15, nothing else read) or
    // kSerializedFileInvalid.
    int Open(const std::string& path, SideFileImage* const images[kSideFileCount], UInt32 blockSize, UInt32 flags,
             UInt32 startOffset, SInt64 length);

    bool HasObject(SInt64 pathID) const { return FindObject(pathID) != nullptr; }
    // The class ID of the entry, -1 when there is none.
    int GetClassID(SInt64 pathID) const;
    // What producing the object needs: its class ID, its script type ({-1, 0} when it has none)
    // and the memory label for it. False when the file has no such object.
    bool GetProduceInfo(SInt64 pathID, int& classID, LocalSerializedObjectIdentifier& scriptType,
                        MemoryLabel& label) const;
    // Appends, in table order, the path IDs of the entries whose class has a factory.
    void GetLoadableObjectIDs(dynamic_array<SInt64>& pathIDs) const;
    // The last entry's path ID, 0 for an empty table.
    SInt64 GetHighestID() const { return m_Objects.empty() ? 0 : m_Objects.back().pathID; }
    const TypeTree* GetTypeTreeOfObject(SInt64 pathID) const;

    // Reads the object's data into the object (nothing when the file has no such entry): the
    // stored tree of its type comes out (null when none), and whether the converting read ran.
    void ReadObject(SInt64 pathID, bool persistent, Object& object, const TypeTree** storedTree, bool* converted);

    // Inspection.
    const SerializedFileHeader& GetHeader() const { return m_Header; }
    // Why Open did not answer kSerializedFileOpened ("its type count does not fit its metadata"),
    // for tools that show it; the engine reports failed opens with its own messages.
    const std::string& GetOpenError() const { return m_OpenError; }
    UInt32 GetFlags() const { return m_Flags; }
    UInt32 GetStartOffset() const { return m_StartOffset; }
    const std::string& GetPath() const { return m_Path; }
    const SideFileImage* GetSideFileImage(SideFile index) const { return m_SideFiles[index]; }
    const dynamic_array<ObjectInfo>& GetObjects() const { return m_Objects; }
    const SerializedTypeMap& GetTypes() const { return m_Types; }
    const dynamic_array<ScriptTypeReference>& GetScriptTypes() const { return m_ScriptTypes; }
    size_t GetExternalCount() const { return m_Externals.size(); }
    // Externals are numbered from 1: external k is GetExternal(k - 1).
    const ExternalReference& GetExternal(size_t index) const { return m_Externals[index]; }
    // Copies the object's stored bytes (in the file's byte order); false when there is no such
    // object or its bytes cannot all be read.
    bool ReadObjectData(SInt64 pathID, dynamic_array<UInt8>& bytes);

    // Drops one reference; the last one destroys the file.
    static void Release(SerializedFile* file);

protected:
    ~SerializedFile() override;

private:
    int Invalid(const std::string& reason);
    int ReadHeader();
    int ReadMetadata(const UInt8* begin, const UInt8* end, UInt64 dataEndLimit);
    // The steps of ReadMetadata, each kSerializedFileOpened or Invalid's result: the types with their
    // trees, the object table (each object's data inside the file's), the script types, the
    // external files.
    int ReadTypeList(BoundedByteReader& cursor, UInt32 version, bool typeTreesStored);
    int ReadObjectTable(BoundedByteReader& cursor, UInt32 version, UInt64 dataEndLimit);
    int ReadScriptTypes(BoundedByteReader& cursor, UInt32 version);
    int ReadExternals(BoundedByteReader& cursor, UInt32 version);
    bool ExtractScriptTypes();
    void PatchClassIDs();
    // Sorts an object table that is out of order and drops the later entries of a path ID listed
    // twice, each with an error naming the file.
    void OrderObjectTable();
    bool IsEngineVersionAccepted() const;
    const ObjectInfo* FindObject(SInt64 pathID) const;
    SerializedType& GetOrCreateType(SInt32 typeID);
    void ReportSizeMismatch(const ObjectInfo& info, UInt32 read, Object& object) const;

    std::string m_Path;
    CacheReaderBase* m_Cacher;
    SideFileImage* m_SideFiles[kSideFileCount];
    UInt32 m_StartOffset;
    UInt64 m_ReadableEnd;
    UInt32 m_Flags;
    MemoryLabel m_ObjectLabel;
    SerializedFileHeader m_Header;
    SerializedTypeMap m_Types;
    dynamic_array<ObjectInfo> m_Objects;
    dynamic_array<ScriptTypeReference> m_ScriptTypes;
    dynamic_array<ExternalReference> m_Externals;
    std::string m_OpenError;
};

// The built-in class that stands in for a script class of the built-in resources: 218 for path ID
// 12000 of the default resources (named by their GUID 0, 0, 14, 0 or their path), else -1.
int GetBuiltinScriptClassOverride(const ExternalReference& external, SInt64 pathID);

// True for the paths under which the built-in resource files are known (any letter case).
bool IsBuiltinResourcePath(const std::string& path);
bool IsDefaultResourcesPath(const std::string& path);
