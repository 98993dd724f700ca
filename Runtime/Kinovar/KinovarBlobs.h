#pragma once
// Relocatable blobs of the evaluation core's records, written through the blob writer of the
// serialization backends: a record's head section, then every referenced array or record as a
// section of its own, depth first. A blob written with 8-byte offsets has the records' own memory
// layout, so a copy of its bytes at any 16-aligned address is the record itself:
//
//   dynamic_array<UInt8> bytes(kMemDynamicArray);
//   BlobWriteTransfer writer(bytes, 0, 24);          // a target with 8-byte offsets
//   WriteControllerMemoryBlob(writer, *memory);
//   ControllerMemory* copy = static_cast<ControllerMemory*>(CopyBlob(bytes, allocator));
//
// With 4-byte offsets (the player's target) the blob is the stored form of a 32-bit device.
// Stored avatar constants (with their skeletons, poses and human rig) are read back by
// ReadAvatarConstantBlob, which checks every offset, count and index against the blob first.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Kinovar/Avatar.h"
#include "Runtime/Kinovar/Controller.h"
#include "Runtime/Objects/Serialize/BlobWriteTransfer.h"

#include <string>

namespace kinovar
{
// Head sections only; what the offsets point to lies in sections of its own.
UInt32 AvatarMemoryBlobSize(UInt32 pointerSize);
UInt32 ControllerMemoryBlobSize(UInt32 pointerSize);
UInt32 StateMachineMemoryBlobSize(UInt32 pointerSize);
UInt32 ValueArrayBlobSize(UInt32 pointerSize);

void WriteAvatarMemoryBlob(BlobWriteTransfer& writer, const AvatarMemory& memory);
void WriteControllerMemoryBlob(BlobWriteTransfer& writer, const ControllerMemory& memory);
// The constant with everything it refers to: skeletons, poses, name ids, the human rig with its
// skeleton, rest pose and hands, and the index arrays.
void WriteAvatarConstantBlob(BlobWriteTransfer& writer, const AvatarConstant& constant);

// The bytes in one block of the allocator (alignment 16); null when it has no room or for no bytes.
void* CopyBlob(const dynamic_array<UInt8>& bytes, memory::Allocator& allocator);

// Checks a blob written with 8-byte offsets and answers its constant, which lives in the bytes (kept
// by the caller, 16-aligned). Null with a message for a blob whose offsets leave it, whose arrays
// do not fit, whose skeletons are not ordered parents first, whose poses or index arrays do not
// match their skeletons, or whose human rig lacks a bone the evaluation needs.
const AvatarConstant* ReadAvatarConstantBlob(const UInt8* bytes, size_t size, std::string& error);
} // namespace kinovar
