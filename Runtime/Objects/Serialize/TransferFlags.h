#pragma once
// Flags of the serialization transfers, and the interface a transfer object offers to the
// transfer routines of engine classes.
//
// Every persistent class describes its fields once, in a routine templated on the transfer:
//   template<typename TransferFunction>
//   void Foo::Transfer(TransferFunction& transfer)
//   {
//       Super::Transfer(transfer);                 // base class fields first
//       transfer.Transfer(m_Count, "m_Count");
//       transfer.Transfer(m_Target, "m_Target");   // a PPtr: a node "PPtr<Class>"
//   }
// and each serialization backend instantiates it. A transfer object provides:
//   UInt32 GetFlags() const                       the TransferInstructionFlags of this transfer
//   static constexpr bool IsReading()             true for the reading backends (binary, swapped,
//   static constexpr bool IsWriting()             converting), IsWriting for the writer, IsRemapping
//   static constexpr bool IsRemapping()           for the reference remapper; all false when a
//                                                 type tree is being built
//   void Transfer(V& value, const char* name, UInt32 metaFlags = 0)
//        V is a fixed-size value (bool, char, 8 to 64-bit integers, float, double; type names "bool",
//        "char", "UInt8", "SInt8", "UInt16", "SInt16", "int", "unsigned int", "SInt64", "UInt64",
//        "float", "double"), a CoreString (type "string"; its length, its characters and the padding
//        to a multiple of 4), a dynamic_array (type "vector" holding an "Array": its count, then
//        each element as "data"), or a class with a templated Transfer member and a static
//        GetTypeString() naming its node type ("pair", "PPtr<GameObject>")
//   void Align()                                  pads to the next multiple of 4
//   void SetVersion(int version)                  the version of the node being transferred
//   bool IsVersionAtMost(int version) const       converting read: the stored node's version is at
//                                                 most this; false for every other backend
//   SInt32 RemapInstanceID(SInt32 instanceID)     remapper: hands the ID and the current meta flags
//   bool IsWritingBack() const                    to its functor; with write-back the caller stores
//                                                 the returned ID

#include "Runtime/Core/BaseTypes.h"

enum TransferInstructionFlags : UInt32
{
    kNoTransferInstructionFlags = 0,
    // The data belongs to a serialized file: references are (file ID, path ID) pairs.
    kReadWriteFromSerializedFile = 0x1,
    // The file is byte-swapped.
    kSwapEndianess = 0x200,
    // One object's state is copied into another: game-object and component links are left out.
    kIgnoreObjectLinks = 0x4000,
    // A load by instance ID: direct pointers resolve through the persistent manager's own lookup.
    kLoadByInstanceID = 0x800000,
};

enum TransferMetaFlags : UInt32
{
    kNoTransferMetaFlags = 0,
    // The reference is followed when collecting the objects an object depends on.
    kFollowReferenceMetaFlag = 0x40,
    // The links between a game object and its components (carried into type trees unchanged).
    kObjectLinkMetaFlags = 0x10041,
};
