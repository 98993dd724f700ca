#pragma once
// The procedural-texture kit: a linker that joins packages (ProceduralGraph.h) into linked data
// and an engine that computes textures from linked data. Every operation answers 0 on success
// and a kit code otherwise.
//
// Linking: push one or more package assemblies into a linker handle; an input or output UID that
// an earlier push already holds is renumbered to a new UID, and the linker's UID-collision
// callback hears of it (kind 0 output, 1 input). An output shuffle makes a new output whose four
// channels are taken from channels of pushed outputs; constants fix inputs; the selection names
// the outputs the linked data keeps. The linked bytes are the handle's until it is released.
//
// Computing: an engine handle reads linked data (which must outlive it). Its inputs are the
// packages' inputs that were not made constants, in push order; setting one changes the next
// computation. Pushing outputs names the outputs that computation generates; the computation
// runs inside the compute call and hands each generated texture to the context's output
// callback before it returns. Threads: a handle is used by one thread at a time.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstddef>

namespace substance
{
enum Code : UInt32
{
    kOk = 0,
    kErrorInvalidArgument = 1,
    kErrorInvalidData = 2,
    kErrorNotFound = 3,
    kErrorWrongState = 4,
    kErrorOutOfMemory = 5,
    kErrorUnsupported = 6,
};

constexpr UInt32 kLinkerVersion = 0x10001;
constexpr UInt32 kLinkerCallbackUIDCollision = 4;
enum LinkerUIDKind : UInt32
{
    kLinkerUIDOutput = 0,
    kLinkerUIDInput = 1,
};
enum LinkerSelect : UInt32
{
    kLinkerSelectSelect = 1,
    kLinkerSelectUnselectAll = 2,
};

struct LinkerContext;
struct LinkerHandle;
typedef void (*LinkerUIDCollisionCallback)(UInt32 kind, UInt32 oldUid, UInt32 newUid);

struct ShuffleChannel
{
    UInt32 sourceUid;
    UInt32 sourceChannel;
    // When the description's floats are used the channel is lerp(floats[0], floats[1], source).
    float floats[2];
};

// Destination slots 0 to 3 are the bytes of a texel in memory.
struct ShuffleDesc
{
    ShuffleChannel channels[4];
    UInt32 floatsUsed;
};

UInt32 LinkerContextInit(LinkerContext** context, UInt32 version, UInt32 engineId);
UInt32 LinkerContextSetCallback(LinkerContext* context, UInt32 kind, LinkerUIDCollisionCallback callback);
UInt32 LinkerContextRelease(LinkerContext* context);
UInt32 LinkerHandleInit(LinkerHandle** handle, LinkerContext* context);
UInt32 LinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* bytes, size_t size);
// mode is 2 (the only one known); pixel formats: 0 8-bit RGBA in the description's slot order.
// mipCount 0 generates the whole mip chain; a count beyond the chain gives the chain.
UInt32 LinkerHandleShuffleOutputs(LinkerHandle* handle, UInt32* newUid, UInt32 pixelFormat, UInt32 mipCount,
                                  UInt32 mode, const ShuffleDesc* desc);
UInt32 LinkerHandleSetConstantInput(LinkerHandle* handle, UInt32 inputUid, const SInt32 values[4]);
UInt32 LinkerHandleSelectOutputs(LinkerHandle* handle, UInt32 mode, UInt32 uid);
UInt32 LinkerHandleLink(LinkerHandle* handle, const void** data, size_t* size);
UInt32 LinkerHandleRelease(LinkerHandle* handle);

struct Context;
struct Handle;

struct OutputTexture
{
    // Mip levels one after another, from the context's allocation callback; the receiver frees it.
    UInt8* pixels;
    size_t size;
    UInt32 width;
    UInt32 height;
    UInt32 pixelFormat;
    UInt32 mipCount;
};

struct ContextCallbacks
{
    void* (*allocate)(size_t size, size_t alignment);
    void (*release)(void* block);
    void (*outputCompleted)(Handle* handle, UInt32 outputUid, const OutputTexture& texture, void* user);
    void* user;
};

struct InputDesc
{
    UInt32 uid;
    UInt32 type;
    const char* name;
    // An image input's first two are the width and height it is read at, as powers of two.
    float defaultValue[4];
};

// The value of an image input (type 5): width x height texels of the pixel format (0: 8-bit
// RGBA), rows from the top, rowBytes apart. Its size must be the one the input is read at; the
// engine keeps a copy of the texels.
struct InputImage
{
    UInt32 width;
    UInt32 height;
    UInt32 rowBytes;
    UInt32 pixelFormat;
    const UInt8* pixels;
};

// Per-processor bytes and a memory budget; the rest stays zero.
struct Resources
{
    UInt8 processors[32];
    UInt64 memoryBudget;
    UInt64 reserved[4];
};

enum SetInputFlags : UInt32
{
    kSetInputValue = 0,
    kSetInputHintOnly = 2048,
};
enum PushOutputFlags : UInt32
{
    kPushOutputsToCompute = 2,
    kPushOutputsHintOnly = 2050,
};
enum ControlCommand : UInt32
{
    kControlNothingToCompute = 9,
    kControlComputationDone = 13,
};

// What a handle has been asked, for diagnostics.
struct HandleStatistics
{
    UInt32 valuesSet;
    UInt32 hints;
    UInt32 outputPushes;
    UInt32 computations;
    UInt32 outputsGenerated;
    UInt32 lastControl;
    Resources resources;
};

UInt32 ContextInit(Context** context, const ContextCallbacks& callbacks);
UInt32 ContextRelease(Context* context);
// size 0 reads the size the linked data records.
UInt32 HandleInit(Handle** handle, Context* context, const void* linked, size_t size, void* extraMemory);
UInt32 HandleGetInputDesc(Handle* handle, UInt32 index, InputDesc* desc);
// value: four floats (float types), four 32-bit integers (int types), an InputImage (type 5);
// none for a hint.
UInt32 HandleSetInput(Handle* handle, UInt32 flags, UInt32 index, UInt32 type, const void* value, UInt32 reserved);
UInt32 HandlePushOutputs(Handle* handle, UInt32 flags, const UInt32* uids, UInt32 count, UInt32 reserved);
UInt32 HandleCompute(Handle* handle, UInt32 flags);
UInt32 HandleControl(Handle* handle, UInt32 command);
UInt32 HandleSetResources(Handle* handle, UInt32 reserved, const Resources* resources, UInt32 reserved2,
                          UInt32 reserved3);
UInt32 HandleGetStatistics(Handle* handle, HandleStatistics* statistics);
UInt32 HandleRelease(Handle* handle);
} // namespace substance
