/*
 * Runs objects through the transfer backends for callers that need a type tree, a byte copy or the
 * set of referenced objects. CopySerializedObject joins the vector helpers: it writes the source
 * to memory, reads that into the destination and then post-loads it. Reference collection reuses
 * the remapping transfer, with a functor that notes each ID and hands it back unchanged.
 */
#include "Runtime/Objects/BaseClasses/TransferUtility.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/MemoryCacheWriter.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 transferFlags)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, transferFlags);
    const ClassTypeRecord* record = FindClassTypeRecord(object.QueryClassID());
    // A class without a record gets a range of 0 bytes.
    builder.SetObjectRange(&object, record != nullptr ? size_t(record->size) : 0);
    object.BuildTypeTree(builder);
}

TypeTreeIterator FindTypeTreeNodeByPath(TypeTreeIterator node, const char* path)
{
    return node.FindChild(path);
}

void WriteObjectToVector(Object& object, dynamic_array<UInt8>& data, UInt32 transferFlags)
{
    data.clear_dealloc();
    MemoryCacheWriter cache(data);
    BinaryWriteTransfer transfer(transferFlags);
    CachedBlockWriter& writer = transfer.GetCachedWriter();
    writer.InitWrite(cache);
    object.WriteBinary(transfer);
    // Taken before CompleteWriting and compared with the final size, so a short write is reported
    // even when completing succeeds.
    const UInt32 written = writer.GetPosition();
    if (!writer.CompleteWriting() || written != data.size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromVector(Object& object, const dynamic_array<UInt8>& data, UInt32 transferFlags)
{
    MemoryCacheReader cache(data);
    BinaryReadTransfer transfer(transferFlags, object.GetMemoryLabel());
    CachedBlockReader& reader = transfer.GetCachedReader();
    reader.InitRead(cache, 0, UInt32(data.size()));
    object.ReadBinary(transfer);
    // A read past the end leaves the cursor where it was: the end-of-data flag tells.
    const bool ranOut = reader.IsEndOfData();
    if (reader.EndReading() > data.size() || ranOut)
        ErrorString("Error while reading serialized data.");
}

void CopySerializedObject(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    // Equal class IDs are not enough when the layout depends on the instance, so the two trees are
    // compared before the destination is touched.
    if (source.HasInstanceSpecificLayout())
    {
        TypeTree sourceTree(kMemTempAlloc);
        TypeTree destinationTree(kMemTempAlloc);
        GenerateTypeTree(source, sourceTree, kIgnoreObjectLinks);
        GenerateTypeTree(destination, destinationTree, kIgnoreObjectLinks);
        if (!IsSameTypeTree(sourceTree.Root(), destinationTree.Root()))
        {
            ErrorString("Source and Destination Types do not match");
            return;
        }
    }
    dynamic_array<UInt8> data(kMemTempAlloc);
    // Both directions must use the same flags, since the flags decide which fields are in the
    // bytes and how references are stored.
    WriteObjectToVector(source, data, kIgnoreObjectLinks);
    ReadObjectFromVector(destination, data, kIgnoreObjectLinks);
    destination.PostLoad(kPostLoadCreatedFromCode);
}

// Walks references with a list instead of recursion. If A and B refer to each other, A is noted
// and visited; the transfer calls back with B, which is only queued as m_Visiting is set; visiting
// B meets A again, and the failed insert ends the walk with both noted. IDs already in the
// caller's set are not followed.
SInt32 IDCollectorFunctor::GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags)
{
    if (!(metaFlags & kFollowReferenceMetaFlag))
        return instanceID;
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr || !m_InstanceIDs.insert(instanceID).second)
        return instanceID;
    m_ToVisit.push_back(instanceID);
    if (m_Visiting)
        return instanceID;
    m_Visiting = true;
    while (!m_ToVisit.empty())
    {
        const SInt32 next = m_ToVisit.back();
        m_ToVisit.pop_back();
        if (Object* visited = DereferenceInstanceID(next))
        {
            ObjectRefRemapTransfer transfer(kNoTransferInstructionFlags, *this, false);
            visited->RemapObjectRefs(transfer);
        }
    }
    m_Visiting = false;
    return instanceID;
}

void CollectReferencedObjectIDs(Object& root, std::set<SInt32>& instanceIDs)
{
    IDCollectorFunctor collector(instanceIDs);
    // The root comes from no field, so the follow flag is given here. The root's own ID ends up in
    // the set too.
    collector.GenerateInstanceID(root.GetInstanceID(), kFollowReferenceMetaFlag);
}
