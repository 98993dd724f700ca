#pragma once
// Flags of the serialization transfers: the transfer instruction flags handed to a backend when it
// is created, and the meta flags of serialized fields, which type trees carry.
//
// Every persistent class describes its fields once, in a routine templated on the backend:
//   template<typename TransferFunction>
//   void Foo::Transfer(TransferFunction& transfer)
//   {
//       Super::Transfer(transfer);                 // base class fields first
//       transfer.Transfer(m_Count, "m_Count");
//       transfer.Transfer(m_Enabled, "m_Enabled");
//       transfer.Align();                          // after a run of fields smaller than 4 bytes
//       transfer.Transfer(m_Target, "m_Target");   // a PPtr: a node "PPtr<Class>"
//   }
// which every backend instantiates (TransferBase.h lists what a backend offers; SerializeTraits.h
// how each kind of value is transferred). ORVEX_DECLARE_SERIALIZE and ORVEX_IMPLEMENT_SERIALIZE
// (SerializeDefines.h, TransferBackends.h) connect it to Object's per-backend entries.

#include "Runtime/Core/Kernel/BaseTypes.h"

enum TransferInstructionFlags : UInt32
{
    kNoTransferInstructionFlags = 0,
    // The data belongs to a serialized file: references are (file ID, path ID) pairs.
    kReadWriteFromSerializedFile = 0x1,
    // With kIgnoredNodeMetaFlag on a node: the type-tree builder gives the node no index.
    kSkipIndexOfIgnoredNodes = 0x20,
    // The file is byte-swapped.
    kSwapEndianess = 0x200,
    // The type tree is built only to compare it with a stored one.
    kBuildTypeTreeForComparison = 0x2000,
    // One object's state is copied into another: game-object and component links are left out.
    kIgnoreObjectLinks = 0x4000,
    // A load by instance ID: direct pointers resolve through the persistent manager's own lookup.
    kLoadByInstanceID = 0x800000,
    // Compressed animation clips leave their rotation curves out of the data and the type tree.
    kLeaveOutCompressedRotationCurves = 0x2000000,
    // The data is a clone's copy of its source, read back from memory.
    kReadForClone = 0x10000000,
};

enum TransferMetaFlags : UInt32
{
    kNoTransferMetaFlags = 0,
    // Given to the parts of strings ("Array") and of references (m_FileID, m_PathID).
    kHiddenPartMetaFlag = 0x1,
    // The reference is followed when collecting the objects an object depends on.
    kFollowReferenceMetaFlag = 0x40,
    // Settings fields of managers carry it; it means nothing to the backends and is carried into
    // type trees unchanged.
    kNotEditableMetaFlag = 0x800,
    // See kSkipIndexOfIgnoredNodes.
    kIgnoredNodeMetaFlag = 0x1000,
    // The data of the field is followed by padding to a multiple of 4.
    kAlignAfterMetaFlag = 0x4000,
    // Some field inside this one carries kAlignAfterMetaFlag.
    kAnyChildAlignsMetaFlag = 0x8000,
    // The links between a game object and its components (carried into type trees unchanged).
    kObjectLinkMetaFlags = 0x10041,
    // The nodes of vector, quaternion and colour values.
    kVectorValueMetaFlag = 0x200000,
};
