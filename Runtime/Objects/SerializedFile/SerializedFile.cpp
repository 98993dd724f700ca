/*
 * Opens a serialized file and reads its objects. Open checks the header, loads the whole metadata
 * into memory and turns it into tables of types, objects, script types and external files; a
 * failure leaves its reason in m_OpenError and returns a code. The object table is then kept in
 * order of path ID, and the lookups and readers go through FindObject. ReadObject picks one of
 * three readers by the stored type tree and the byte order. Object positions count from
 * m_StartOffset, which is added only when the file is read.
 */
#include "Runtime/Objects/SerializedFile/SerializedFile.h"

#include "Runtime/Core/Bytes/BoundedByteReader.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Runtime/Objects/Serialize/FileCacherRead.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Objects/Serialize/TypeTree.h"
#include "Runtime/Objects/SerializedFile/SideFileImage.h"

#include <algorithm>
#include <cstring>

namespace SerializedFileDetail
{
// The class a built-in script class of the default resources is read as.
constexpr int kBuiltinScriptClassID = 218;
// Checked together with the external file: the path ID alone does not make a reference a built-in
// script class.
constexpr SInt64 kBuiltinScriptPathID = 12000;
constexpr int kMonoBehaviourClassID = ClassID(MonoBehaviour);

// Strings of the metadata end at their NUL, or at the metadata's end when they have none.
void ReadMetadataString(BoundedByteReader& reader, std::string& text)
{
    // SIZE_MAX sets no length limit of its own; the end of the reader's data is the bound.
    reader.ReadNullTerminatedString(text, SIZE_MAX, UnterminatedString::kEndsAtEnd);
}

// From version 14 a 64-bit path ID at the next multiple of 4 of the metadata, before a 32-bit one.
void ReadPathID(BoundedByteReader& reader, UInt32 version, SInt64& pathID)
{
    if (version >= 14)
    {
        reader.Align(4);
        reader.Read(pathID);
        return;
    }
    // The older 32-bit path ID is signed, so a negative one stays negative when widened.
    pathID = reader.ReadS32();
}

// The smallest size each record of the metadata can have in a version: counts that could not fit
// are rejected before anything is allocated for them.
size_t MinimumTypeRecordSize(UInt32 version)
{
    // From version 13 a record has at least its type ID and a 16-byte hash; the script ID and the
    // tree are left out because not every record has them. Before that each record holds a tree,
    // for which 8 bytes are counted as the least.
    return version >= 13 ? 4 + 16 : 4 + 8;
}

size_t MinimumObjectEntrySize(UInt32 version)
{
    // The path ID takes 8 bytes, the start, size and type ID 4 each, the class ID and script index
    // 2 each: 24, and 25 with the stripped mark. A 32-bit path ID makes it 20. Padding before a
    // path ID is not counted, since a minimum must never be too large: that would reject sound
    // files.
    return version >= 15 ? 25 : version >= 14 ? 24 : 20;
}

size_t MinimumScriptTypeSize(UInt32 version)
{
    // A 4-byte file index and a path ID of 8 or 4 bytes.
    return version >= 14 ? 12 : 8;
}

size_t MinimumExternalSize(UInt32 version)
{
    // From version 6: the NUL of an empty string, a GUID of 16 bytes, a type of 4 and the NUL of
    // an empty path make 22. Version 5 lacks the first string, and before that there is only the
    // path.
    return version >= 6 ? 22 : version >= 5 ? 21 : 1;
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    return StrICmp(a.c_str(), b) == 0;
}
} // namespace SerializedFileDetail

bool IsDefaultResourcesPath(const std::string& path)
{
    return SerializedFileDetail::EqualsIgnoringCase(path, "library/orvex default resources");
}

bool IsBuiltinResourcePath(const std::string& path)
{
    return IsDefaultResourcesPath(path) ||
           SerializedFileDetail::EqualsIgnoringCase(path, "library/orvex editor resources");
}

int GetBuiltinScriptClassOverride(const ExternalReference& external, SInt64 pathID)
{
    // A result of -1 means that the reference keeps its class.
    if (pathID != SerializedFileDetail::kBuiltinScriptPathID)
        return -1;
    // Either sign is enough. Files before version 5 store no GUID for their externals, so there
    // the path has to decide.
    if (external.guid == GUID(0, 0, 14, 0) || IsDefaultResourcesPath(external.pathName))
        return SerializedFileDetail::kBuiltinScriptClassID;
    return -1;
}

SerializedFile::SerializedFile()
    : m_Cacher(nullptr), m_SideFiles{}, m_StartOffset(0), m_ReadableEnd(0), m_Flags(kSerializedFileOpenedFlag),
      m_ObjectLabel(kMemBaseObject), m_Objects(kMemSerialization), m_ScriptTypes(kMemSerialization),
      m_Externals(kMemSerialization)
{
}

SerializedFile::~SerializedFile()
{
    // The type table owns its trees through plain pointers, so they are deleted here and nobody
    // may keep one beyond the file's life.
    for (auto& entry : m_Types)
        ORVEX_DELETE(entry.second.typeTree, kMemTypeTree);
    for (SideFileImage* image : m_SideFiles)
        FreeSideFileImage(image);
    ORVEX_DELETE(m_Cacher, kMemFile);
}

void SerializedFile::Release(SerializedFile* file)
{
    // The label has to be the one the file was allocated with.
    ThreadSharedObject::Release(file, kMemSerialization);
}

// The serialized file may be a part of a larger file: it begins at startOffset and spans length
// bytes, or reaches to the file's end when length is negative. The side file images belong to this
// object from here on, also when opening fails; the destructor frees them.
int SerializedFile::Open(const std::string& path, SideFileImage* const images[kSideFileCount], UInt32 blockSize,
                         UInt32 flags, UInt32 startOffset, SInt64 length)
{
    m_Path = path;
    m_Cacher = ORVEX_NEW(FileCacherRead, kMemFile)(path, blockSize);
    for (int i = 0; i < kSideFileCount; ++i)
        m_SideFiles[i] = images != nullptr ? images[i] : nullptr;
    m_Flags = flags | kSerializedFileOpenedFlag;
    m_StartOffset = startOffset;
    const UInt64 fileLength = m_Cacher->GetFileLength();
    if (startOffset > fileLength)
        return Invalid("it starts beyond the end of its file");
    // A length that reaches too far is cut to the file: start 100 and length 50 in a file of 120
    // bytes give a readable end of 120. The sum is made in 64 bits so that it cannot wrap.
    m_ReadableEnd = length < 0 ? fileLength : std::min<UInt64>(fileLength, UInt64(startOffset) + UInt64(length));
    return ReadHeader();
}

// Returns the code, so that a failing check can record its reason and leave in one statement.
int SerializedFile::Invalid(const std::string& reason)
{
    m_OpenError = reason;
    return kSerializedFileInvalid;
}

int SerializedFile::ReadHeader()
{
    using namespace SerializedFileDetail;
    if (m_ReadableEnd == m_StartOffset)
        return Invalid("it is empty");
    // Open made sure that the readable end is not before the start, so the difference cannot wrap.
    if (m_ReadableEnd - m_StartOffset < kSerializedFileHeaderSize)
        return Invalid("it is shorter than the 20-byte header");

    UInt8 bytes[kSerializedFileHeaderSize];
    if (!ReadFileCache(*m_Cacher, bytes, m_StartOffset, kSerializedFileHeaderSize))
        return Invalid("its header cannot be read");
    // The header is big-endian in every file; the byte order found further down is for the
    // metadata and the objects.
    BoundedByteReader header(bytes, sizeof(bytes), ByteOrder::kBigEndian);
    m_Header.metadataSize = header.ReadU32();
    m_Header.fileSize = header.ReadU32();
    m_Header.version = header.ReadU32();
    m_Header.dataOffset = header.ReadU32();

    if (m_Header.metadataSize == 0xFFFFFFFFu || m_Header.version == 1)
        return Invalid("its header is damaged");
    // A version that is too new gets a code of its own, which lets the caller tell it from damage.
    if (m_Header.version > kSerializedFileNewestVersion)
    {
        m_OpenError =
            FormatString("its version %u is newer than %d", m_Header.version, int(kSerializedFileNewestVersion));
        return kSerializedFileTooNew;
    }

    // Start and size are both 32-bit numbers whose sum may not fit 32 bits.
    const UInt64 fileEnd = UInt64(m_StartOffset) + m_Header.fileSize;
    UInt64 metadataStart = 0;
    UInt64 metadataLength = 0;
    UInt64 dataEndLimit = 0;
    UInt8 byteOrder = 0;
    // The versions have two layouts. Newer files hold the header, the metadata and then the data
    // from dataOffset on; older ones hold the metadata at their very end, with the byte order as
    // its first byte. Both branches yield the same four values, and the code behind them need not
    // know the layout.
    if (m_Header.version >= kSerializedFileMetadataAtStartVersion)
    {
        if (m_Header.dataOffset > m_Header.fileSize || fileEnd > m_ReadableEnd || m_Header.fileSize == 0 ||
            m_Header.fileSize == 0xFFFFFFFFu)
            return Invalid("the file size or data offset of its header does not fit the file");
        // The metadata must lie inside the file it describes.
        if (UInt64(kSerializedFileHeaderSize) + m_Header.metadataSize > m_Header.fileSize)
            return Invalid("its metadata would extend past the end of the file");
        // The four numbers took 16 bytes, so this is the 17th; the last three bytes of the header
        // are not looked at.
        byteOrder = header.ReadU8();
        metadataStart = UInt64(m_StartOffset) + kSerializedFileHeaderSize;
        metadataLength = m_Header.metadataSize;
        // Like the object positions it is compared with, the limit counts from the start of the
        // serialized file, not of the file that contains it.
        dataEndLimit = m_Header.fileSize;
    }
    else
    {
        // Metadata of size 0 would have no byte order, and the size less one below would wrap. A
        // file size of at least the metadata's keeps the metadata position from falling before the
        // start.
        if (m_Header.metadataSize == 0 || m_Header.fileSize < m_Header.metadataSize || fileEnd > m_ReadableEnd)
            return Invalid("the file or metadata size of its header does not fit the file");
        const UInt64 metadataPosition = fileEnd - m_Header.metadataSize;
        if (!ReadFileCache(*m_Cacher, &byteOrder, UInt32(metadataPosition), 1))
            return Invalid("its metadata cannot be read");
        // Objects of the older layout are placed from the start of the file. Clearing the offset
        // lets ReadObjectTable add it for both layouts, whatever the header held.
        m_Header.dataOffset = 0;
        metadataStart = metadataPosition + 1;
        metadataLength = m_Header.metadataSize - 1;
        // The data has to end where the metadata begins.
        dataEndLimit = m_Header.fileSize - m_Header.metadataSize;
    }
    if (byteOrder > 1)
        return Invalid("its byte order is neither little- nor big-endian");
    m_Header.bigEndian = byteOrder == 1;

    // The metadata lies inside the readable range (checked above), so its size is bounded by the
    // file's own length.
    dynamic_array<UInt8> metadata(kMemSerialization);
    metadata.resize_uninitialized(size_t(metadataLength));
    // Empty metadata is not asked of the file; ReadMetadata then fails at the first number it
    // needs.
    if (metadataLength > 0 && !ReadFileCache(*m_Cacher, metadata.data(), UInt32(metadataStart), UInt32(metadataLength)))
        return Invalid("its metadata cannot be read");
    const int result = ReadMetadata(metadata.data(), metadata.data() + metadata.size(), dataEndLimit);
    if (result != kSerializedFileOpened)
        return result;

    // Object entries up to version 10 carry no script index, so it is recovered from the objects'
    // data. This needs the type trees, hence after ReadMetadata, and has to come before
    // PatchClassIDs, which uses the index and may change the class ID by which script components
    // are recognised.
    if (m_Header.version <= 10 && !ExtractScriptTypes())
        return Invalid("the script references of its script components cannot be found");
    PatchClassIDs();
    return kSerializedFileOpened;
}

int SerializedFile::ReadTypeList(BoundedByteReader& cursor, UInt32 version, bool typeTreesStored)
{
    using namespace SerializedFileDetail;
    SInt32 typeCount = 0;
    // The count is held against the bytes that are left, so a damaged one cannot start a long
    // loop.
    if (!cursor.Read(typeCount) || !cursor.CanHold(typeCount, MinimumTypeRecordSize(version)))
        return Invalid("its type count does not fit its metadata");
    for (SInt32 i = 0; i < typeCount; ++i)
    {
        SInt32 typeID = 0;
        SerializedType type;
        if (!cursor.Read(typeID))
            return Invalid("its metadata ends inside the type list");
        if (version >= 13)
        {
            // Only types with a negative ID store a script ID; reading one for the others would
            // shift everything behind it.
            if (typeID < 0)
            {
                for (UInt32& word : type.scriptID)
                    cursor.Read(word);
            }
            for (UInt32& word : type.typeHash)
                cursor.Read(word);
            // One question covers all the reads since the last check; their single results are not
            // looked at.
            if (cursor.Failed())
                return Invalid("its metadata ends inside the type list");
        }
        // Before version 13 every record has a tree; from then on the flag read by ReadMetadata
        // decides for the whole file.
        if (version < 13 || typeTreesStored)
        {
            type.typeTree = ORVEX_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
            if (!type.typeTree->ReadStored(cursor, int(version)))
            {
                // The tree is not in the table yet, so nothing else would free it.
                ORVEX_DELETE(type.typeTree, kMemTypeTree);
                return Invalid(FormatString("the stored type tree of type %d is damaged", typeID));
            }
        }
        // A type ID listed twice keeps its last record. The tree of the earlier one is deleted
        // first, as overwriting the entry would lose the only pointer to it.
        SerializedType& stored = m_Types[typeID];
        ORVEX_DELETE(stored.typeTree, kMemTypeTree);
        stored = type;
    }
    // Older files have no flag: they count as having trees as soon as they list a type.
    m_Header.hasTypeTrees = version >= 13 ? typeTreesStored : typeCount > 0;
    return kSerializedFileOpened;
}

int SerializedFile::ReadObjectTable(BoundedByteReader& cursor, UInt32 version, UInt64 dataEndLimit)
{
    using namespace SerializedFileDetail;
    SInt32 objectCount = 0;
    if (!cursor.Read(objectCount) || !cursor.CanHold(objectCount, MinimumObjectEntrySize(version)))
        return Invalid("its object count does not fit its metadata");
    m_Objects.reserve(size_t(objectCount));
    for (SInt32 i = 0; i < objectCount; ++i)
    {
        ObjectInfo info;
        ReadPathID(cursor, version, info.pathID);
        cursor.Read(info.byteStart);
        cursor.Read(info.byteSize);
        cursor.Read(info.typeID);
        cursor.Read(info.classID);
        // The two bytes are passed over in old files; ExtractScriptTypes works the index out
        // afterwards.
        if (version <= 10)
            cursor.Skip(2);
        else
            cursor.Read(info.scriptTypeIndex);
        if (version >= 15)
            cursor.Read(info.stripped);
        if (cursor.Failed())
            return Invalid("its metadata ends inside the object table");
        // The data must lie inside the file, without wrapping around 32 bits.
        const UInt64 start = UInt64(info.byteStart) + m_Header.dataOffset;
        const UInt64 dataEnd = start + info.byteSize;
        // Starting at 0xFFFFFFF0 with 0x20 bytes would end at 0x100000010, which 32 bits would
        // show as 0x10. Passing this check also means that the start fits the 32-bit field below.
        if (dataEnd > 0xFFFFFFFFu || dataEnd > dataEndLimit)
            return Invalid(
                FormatString("the data of object %lld lies outside the file's data", (long long)info.pathID));
        // From here on byteStart includes the data offset; adding the offset again would point
        // behind the object.
        info.byteStart = UInt32(start);
        m_Objects.push_back(info);
    }
    return kSerializedFileOpened;
}

int SerializedFile::ReadScriptTypes(BoundedByteReader& cursor, UInt32 version)
{
    using namespace SerializedFileDetail;
    // Older files have no such table. It stays empty here, and ExtractScriptTypes fills it from
    // the objects.
    if (version >= 11)
    {
        SInt32 scriptTypeCount = 0;
        if (!cursor.Read(scriptTypeCount) || !cursor.CanHold(scriptTypeCount, MinimumScriptTypeSize(version)))
            return Invalid("its script type count does not fit its metadata");
        m_ScriptTypes.reserve(size_t(scriptTypeCount));
        for (SInt32 i = 0; i < scriptTypeCount; ++i)
        {
            ScriptTypeReference reference;
            cursor.Read(reference.fileIndex);
            ReadPathID(cursor, version, reference.pathID);
            if (cursor.Failed())
                return Invalid("its metadata ends inside the script types");
            m_ScriptTypes.push_back(reference);
        }
    }
    return kSerializedFileOpened;
}

int SerializedFile::ReadExternals(BoundedByteReader& cursor, UInt32 version)
{
    using namespace SerializedFileDetail;
    SInt32 externalCount = 0;
    if (!cursor.Read(externalCount) || !cursor.CanHold(externalCount, MinimumExternalSize(version)))
        return Invalid("its external file count does not fit its metadata");
    m_Externals.reserve(size_t(externalCount));
    std::string discarded;
    for (SInt32 i = 0; i < externalCount; ++i)
    {
        ExternalReference external;
        if (version >= 5)
        {
            // The string is not used, but it has to be read to bring the cursor to the GUID.
            if (version >= 6)
                ReadMetadataString(cursor, discarded);
            for (UInt32& word : external.guid.data)
                cursor.Read(word);
            cursor.Read(external.type);
            // Asked before the path is read, because a string may simply end with the metadata
            // while the numbers before it may not.
            if (cursor.Failed())
                return Invalid("its metadata ends inside the external files");
        }
        ReadMetadataString(cursor, external.pathName);
        m_Externals.push_back(std::move(external));
    }
    // One more string closes the metadata from version 5 on; it is read and dropped.
    if (version >= 5)
        ReadMetadataString(cursor, discarded);
    return kSerializedFileOpened;
}

// The sections store no positions: each begins where the one before ended. A section left out,
// read in another order or read with the wrong version's sizes makes everything behind it wrong,
// so every failure ends the reading at once.
int SerializedFile::ReadMetadata(const UInt8* begin, const UInt8* end, UInt64 dataEndLimit)
{
    using namespace SerializedFileDetail;
    const UInt32 version = m_Header.version;
    BoundedByteReader cursor(begin, UInt64(end - begin),
                             m_Header.bigEndian ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian);

    if (version >= 7)
        ReadMetadataString(cursor, m_Header.engineVersion);
    if (version >= 8)
    {
        if (!cursor.Read(m_Header.targetPlatform))
            return Invalid("its metadata ends before the target platform");
        // The mismatch is logged as well as returned, since the returned reason is short and lacks
        // the advice on how to build for this platform.
        if (m_Header.targetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorString(
                FormatString("The file can not be loaded because it was created for another build target that "
                             "is not compatible with this platform.\nPlease make sure to build AssetBundles "
                             "using the build target platform that it is used by.\nFile's Build target is: %d\n",
                             m_Header.targetPlatform));
            return Invalid(FormatString("it was built for target platform %d", m_Header.targetPlatform));
        }
    }
    bool typeTreesStored = true;
    if (version >= 13)
    {
        UInt8 flag = 0;
        if (!cursor.Read(flag))
            return Invalid("its metadata ends before the type list");
        // Any value other than 1 counts as no stored trees.
        typeTreesStored = flag == 1;
    }

    if (const int result = ReadTypeList(cursor, version, typeTreesStored); result != kSerializedFileOpened)
        return result;
    // These versions have 4 bytes between the types and the objects that are not used.
    if (version >= 7 && version <= 13 && !cursor.Skip(4))
        return Invalid("its metadata ends before the object table");

    if (const int result = ReadObjectTable(cursor, version, dataEndLimit); result != kSerializedFileOpened)
        return result;
    // Done before anything looks an object up or keeps an index into the table, as the entries may
    // move or disappear.
    OrderObjectTable();

    if (const int result = ReadScriptTypes(cursor, version); result != kSerializedFileOpened)
        return result;
    if (const int result = ReadExternals(cursor, version); result != kSerializedFileOpened)
        return result;

    // An object naming a script type the table does not hold would index past it.
    for (const ObjectInfo& info : m_Objects)
    {
        // The index is -1 for an object without a script. With two script types listed, -1, 0 and
        // 1 pass. The check waits until here because the script types are stored behind the
        // objects; later code indexes the table without asking again.
        if (info.scriptTypeIndex < -1 || info.scriptTypeIndex >= SInt32(m_ScriptTypes.size()))
            return Invalid(
                FormatString("object %lld names a script type the file does not list", (long long)info.pathID));
    }

    // Without stored trees the data can only be read with this engine's own layout, so the
    // versions must agree. Files without objects have nothing to misread, and built-in resources
    // are exempt.
    if (!m_Objects.empty() && !m_Header.hasTypeTrees && !(m_Flags & kSerializedFileBuiltinResources) &&
        !IsEngineVersionAccepted())
    {
        ErrorString(FormatString(
            "Invalid serialized file version. File: \"%s\". Expected version: " ORVEX_SERIALIZED_ENGINE_VERSION
            ". Actual version: %s.",
            m_Cacher->GetPathName().c_str(), m_Header.engineVersion.c_str()));
        return Invalid("it stores no type trees and was written by another engine version");
    }
    return kSerializedFileOpened;
}

void SerializedFile::OrderObjectTable()
{
    // Objects are found by a binary search over their path IDs: a table out of order would hide
    // some of them, and a path ID listed twice would shadow one object with another, both without
    // a word. Damaged tables are put in order, and only the first object of a path ID is kept.
    const auto byPathID = [](const ObjectInfo& a, const ObjectInfo& b) { return a.pathID < b.pathID; };
    // Equal neighbours still count as sorted, so a table whose only damage is repeated path IDs is
    // not reported as out of order.
    if (!std::is_sorted(m_Objects.begin(), m_Objects.end(), byPathID))
    {
        ErrorString(FormatString("The object table of '%s' is not in the order of its path IDs (the file is "
                                 "damaged); it was put in order.",
                                 m_Path.c_str()));
        // The stable sort leaves entries of the same path ID in the order of the file, which makes
        // the one kept below the first that was listed.
        std::stable_sort(m_Objects.begin(), m_Objects.end(), byPathID);
    }
    // Entries to keep are moved to the front in one pass. The path IDs 3, 5, 5, 5, 8 become 3, 5,
    // 8, and kept ends at 3.
    size_t kept = 0;
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        if (kept > 0 && m_Objects[kept - 1].pathID == m_Objects[i].pathID)
        {
            // Reported at the last entry of a run only, so an ID listed a thousand times gives one
            // message.
            if (i + 1 == m_Objects.size() || m_Objects[i + 1].pathID != m_Objects[i].pathID)
                ErrorString(FormatString("The object table of '%s' lists path ID %lld more than once (the file is "
                                         "damaged); only its first object is read.",
                                         m_Path.c_str(), (long long)m_Objects[i].pathID));
            continue;
        }
        // kept is at most i, so no entry is overwritten before it has been looked at.
        m_Objects[kept++] = m_Objects[i];
    }
    m_Objects.resize(kept);
}

bool SerializedFile::IsEngineVersionAccepted() const
{
    const std::string& version = m_Header.engineVersion;
    // With a line break in the version only the part behind it counts, and it must be exactly "2":
    // "x\n2" is accepted, "x\n21" is not. Without one the whole text has to equal this engine's
    // version.
    const size_t newline = version.find('\n');
    if (newline != std::string::npos)
        return version.compare(newline + 1, std::string::npos, "2") == 0;
    return version == ORVEX_SERIALIZED_ENGINE_VERSION;
}

// Finds the script reference of each script component by reading it out of the object's data, and
// gives objects with equal references the same entry of m_ScriptTypes. One component that cannot
// be resolved fails the whole file.
bool SerializedFile::ExtractScriptTypes()
{
    using namespace SerializedFileDetail;
    for (ObjectInfo& info : m_Objects)
    {
        if (info.classID != kMonoBehaviourClassID)
            continue;
        auto type = m_Types.find(info.typeID);
        const TypeTree* tree = type != m_Types.end() ? type->second.typeTree : nullptr;
        if (tree == nullptr)
        {
            ErrorString("Script extraction failure");
            return false;
        }
        // The byte offset of m_Script: every field before it must have a fixed size.
        UInt64 offset = 0;
        TypeTreeIterator child = tree->Root().FirstChild();
        // Adds up the sizes of the fields before m_Script. After a field of 4 bytes and one of 1
        // byte with the align flag, the offset goes 4, 5, 8.
        for (; !child.IsNull(); child = child.Next())
        {
            if (std::strcmp(child.GetName(), "m_Script") == 0)
                break;
            const TypeTreeNode& node = child.GetNode();
            // A negative size means that the length depends on the data. The walk stops on that
            // field, and the name check below then refuses it.
            if (node.m_ByteSize < 0)
                break;
            offset += UInt64(node.m_ByteSize);
            if (node.m_MetaFlag & TypeTreeNode::kAlignAfterFlag)
                offset = (offset + 3) & ~UInt64(3);
        }
        // The reference must also lie inside the object's data.
        if (child.IsNull() || std::strcmp(child.GetName(), "m_Script") != 0 || offset + 8 > info.byteSize)
        {
            ErrorString("Script extraction failure");
            return false;
        }
        // In files this old the reference is a 32-bit file index followed by a 32-bit path ID.
        UInt8 stored[8];
        // Neither byteStart nor the offset includes the place of the serialized file in its
        // container, so the start offset is added here.
        if (!ReadFileCache(*m_Cacher, stored, UInt32(m_StartOffset + info.byteStart + offset), 8))
        {
            ErrorString("Script extraction failure");
            return false;
        }
        BoundedByteReader reference(stored, sizeof(stored),
                                    m_Header.bigEndian ? ByteOrder::kBigEndian : ByteOrder::kLittleEndian);
        const SInt32 fileIndex = reference.ReadS32();
        const ScriptTypeReference script{fileIndex, SInt64(reference.ReadS32())};
        // Looked for among the entries made so far: a hundred components of one script share a
        // single entry.
        auto found = std::find_if(m_ScriptTypes.begin(), m_ScriptTypes.end(), [&](const ScriptTypeReference& known) {
            return known.fileIndex == script.fileIndex && known.pathID == script.pathID;
        });
        if (found == m_ScriptTypes.end())
        {
            // The object entry keeps the index in 16 bits.
            if (m_ScriptTypes.size() >= 0x7FFF)
            {
                ErrorString("Script extraction failure");
                return false;
            }
            m_ScriptTypes.push_back(script);
            // Taken anew because adding the entry may have moved the table and left the old
            // position pointing nowhere.
            found = m_ScriptTypes.end() - 1;
        }
        info.scriptTypeIndex = SInt16(found - m_ScriptTypes.begin());
    }
    return true;
}

// Gives objects the class they are produced as. Only classID changes: typeID keeps the stored
// number, by which the type record and its tree are found.
void SerializedFile::PatchClassIDs()
{
    using namespace SerializedFileDetail;
    for (ObjectInfo& info : m_Objects)
    {
        if (info.classID == kMonoBehaviourClassID && info.scriptTypeIndex >= 0)
        {
            // The index is known to lie in the table, either from the check in ReadMetadata or
            // because ExtractScriptTypes has just made it.
            const ScriptTypeReference& script = m_ScriptTypes[size_t(info.scriptTypeIndex)];
            // File indices count the external files from 1: index 1 is m_Externals[0], and 0 or
            // less names none of them.
            if (script.fileIndex > 0 && size_t(script.fileIndex) <= m_Externals.size() &&
                GetBuiltinScriptClassOverride(m_Externals[size_t(script.fileIndex) - 1], script.pathID) ==
                    kBuiltinScriptClassID)
            {
                info.classID = kBuiltinScriptClassID;
                // Without the index the object is no longer taken for a script component, neither
                // here nor in GetProduceInfo.
                info.scriptTypeIndex = -1;
            }
        }
        // Classes that were renumbered.
        switch (info.classID)
        {
            // Each object is renumbered at most once, so a new number is never looked up as an old
            // one.
            case 245: info.classID = 272; break;
            case 1012: info.classID = 1011; break;
            case 241: info.classID = 240; break;
            case 243: info.classID = 273; break;
            default: break;
        }
    }
}

const ObjectInfo* SerializedFile::FindObject(SInt64 pathID) const
{
    // Gives the first entry whose path ID is not smaller: among 3, 5, 8 a search for 6 stops at 8,
    // and the comparison below turns that into null. It depends on the order made by
    // OrderObjectTable.
    const ObjectInfo* found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                               [](const ObjectInfo& info, SInt64 id) { return info.pathID < id; });
    return found != m_Objects.end() && found->pathID == pathID ? found : nullptr;
}

int SerializedFile::GetClassID(SInt64 pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    return info != nullptr ? info->classID : -1;
}

bool SerializedFile::GetProduceInfo(SInt64 pathID, int& classID, LocalSerializedObjectIdentifier& scriptType,
                                    MemoryLabel& label) const
{
    // For an unknown path ID the outputs are left as the caller had them.
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return false;
    classID = info->classID;
    // File index -1 with identifier 0 stands for an object without a script.
    scriptType.localSerializedFileIndex = -1;
    scriptType.localIdentifierInFile = 0;
    if (info->scriptTypeIndex >= 0)
    {
        const ScriptTypeReference& script = m_ScriptTypes[size_t(info->scriptTypeIndex)];
        scriptType.localSerializedFileIndex = script.fileIndex;
        scriptType.localIdentifierInFile = script.pathID;
    }
    label = m_ObjectLabel;
    return true;
}

void SerializedFile::GetLoadableObjectIDs(dynamic_array<SInt64>& pathIDs) const
{
    // Adds to the list without clearing it, in ascending order of path ID. Objects whose class is
    // unknown here, abstract or without a factory cannot be produced and are passed over.
    for (const ObjectInfo& info : m_Objects)
    {
        const ClassTypeRecord* record = FindClassTypeRecord(info.classID);
        if (record != nullptr && record->factory != nullptr && !record->isAbstract)
            pathIDs.push_back(info.pathID);
    }
}

const TypeTree* SerializedFile::GetTypeTreeOfObject(SInt64 pathID) const
{
    // Null covers three cases: no such object, no record of its type, or a record without a tree.
    // The tree stays the file's own.
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return nullptr;
    auto type = m_Types.find(info->typeID);
    return type != m_Types.end() ? type->second.typeTree : nullptr;
}

SerializedType& SerializedFile::GetOrCreateType(SInt32 typeID)
{
    // An object may name a type that the file does not list. It gets an empty record, which
    // without a tree leads ReadObject to a binary reader.
    return m_Types[typeID];
}

// Reads one object's data into an object that the caller has already produced. For an unknown path
// ID the object is left untouched and the outputs say null and false. A size that does not match
// is logged but does not undo the read.
void SerializedFile::ReadObject(SInt64 pathID, bool persistent, Object& object, const TypeTree** storedTree,
                                bool* converted)
{
    *storedTree = nullptr;
    *converted = false;
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return;
    SerializedType& type = GetOrCreateType(info->typeID);

    // The stored layout is compared with the engine's once per type; script types never are.
    if (m_Header.hasTypeTrees && info->typeID == object.GetClassID() &&
        type.compareState == SerializedType::kNotCompared)
    {
        // Needed for the comparison only; the result stays in the type record, so later objects of
        // the type skip this work.
        TypeTree engineTree(kMemTempAlloc);
        GenerateTypeTree(object, engineTree, m_Flags | kBuildTypeTreeForComparison);
        // A type without a tree counts as different here, but the choice of reader below also asks
        // for a tree, so it is still read as binary.
        const bool same = type.typeTree != nullptr && IsSameTypeTree(type.typeTree->Root(), engineTree.Root());
        type.compareState = same ? SerializedType::kSameLayout : SerializedType::kDifferentLayout;
    }

    object.SetIsPersistent(persistent);
    const UInt32 position = m_StartOffset + info->byteStart;
    const UInt32 size = info->byteSize;
    UInt32 flags = m_Flags | kReadWriteFromSerializedFile | kLoadByInstanceID;
    if (m_Header.bigEndian)
        flags |= kSwapEndianess;

    // The converting reader follows the stored tree field by field. It serves types whose layout
    // differs and those never compared, such as script types; the binary readers are for data laid
    // out as the engine's own.
    if (type.typeTree != nullptr && type.compareState != SerializedType::kSameLayout)
    {
        ConvertingReadTransfer transfer(flags, object.GetMemoryLabel(), type.typeTree->Root(), position, size);
        transfer.GetCachedReader().InitRead(*m_Cacher, position, size);
        // The stored layout may lack fields the engine has; these keep the defaults given here.
        object.InitializeDefaults();
        object.ReadConverting(transfer);
        const UInt32 end = transfer.GetCachedReader().EndReading();
        // Only reading too far is reported. Stopping early is normal here, since the stored layout
        // may end with fields the engine does not read.
        if (UInt64(end) > UInt64(position) + size)
            ReportSizeMismatch(*info, end - position, object);
        *converted = true;
    }
    else if (m_Header.bigEndian)
    {
        SwappedBinaryReadTransfer transfer(flags, object.GetMemoryLabel());
        transfer.GetCachedReader().InitRead(*m_Cacher, position, size);
        object.ReadBinarySwapped(transfer);
        const UInt32 end = transfer.GetCachedReader().EndReading();
        // The engine's own layout has to use up the data exactly, so one byte too few is reported
        // just like one too many.
        if (end - position != size)
            ReportSizeMismatch(*info, end - position, object);
    }
    else
    {
        BinaryReadTransfer transfer(flags, object.GetMemoryLabel());
        transfer.GetCachedReader().InitRead(*m_Cacher, position, size);
        // Only this reader is given the side files; the converting and the swapping one work from
        // the object's data alone.
        transfer.GetCachedReader().SetSideFiles(m_SideFiles);
        object.ReadBinary(transfer);
        const UInt32 end = transfer.GetCachedReader().EndReading();
        if (end - position != size)
            ReportSizeMismatch(*info, end - position, object);
    }

    *storedTree = type.typeTree;
    if (m_Flags & kSerializedFileBuiltinResources)
        object.SetHideFlags(kHideFlagsAll);
}

void SerializedFile::ReportSizeMismatch(const ObjectInfo& info, UInt32 read, Object& object) const
{
    // The layout of a script component depends on its script, so the message names the script
    // instead of the class.
    if (info.classID == SerializedFileDetail::kMonoBehaviourClassID)
    {
        // Stays in the message when there is no scripting bridge or when the script's object is
        // not loaded.
        std::string script = "script unknown or not yet loaded";
        if (IScriptingObjectBridge* bridge = GetIScriptingObjectBridge())
        {
            if (Object* asset = Object::IDToPointerLocked(bridge->GetScriptInstanceID(object)))
                script = FormatString("probably %s?", bridge->GetScriptFullClassName(*asset).c_str());
        }
        ErrorString(FormatString("A script behaviour (%s) has a different serialization layout when loading. (Read %d "
                                 "bytes but expected %d bytes)\nDid you #ifdef ORVEX_EDITOR a section of your "
                                 "serialized properties in any of your scripts?",
                                 script.c_str(), int(read), int(info.byteSize)));
        return;
    }
    ErrorString(
        FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                     ClassIDToString(info.classID), int(read), int(info.byteSize)));
}

bool SerializedFile::ReadObjectData(SInt64 pathID, dynamic_array<UInt8>& bytes)
{
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return false;
    // The size was checked against the file when the table was read, so a damaged entry cannot ask
    // for more than the file holds. The bytes are handed out as stored, without swapping; when the
    // read fails the array already has its size but its content means nothing.
    bytes.resize_uninitialized(info->byteSize);
    return ReadFileCache(*m_Cacher, bytes.data(), m_StartOffset + info->byteStart, info->byteSize);
}
