#pragma once
// How every device operation travels through the command stream: one layout per operation, made
// from its signature in the operation list, which the writer (GfxCommandWriter.h) and the worker
// (GfxDeviceWorker.h) both take from here, so that the two sides always reserve the same blocks in
// the same order.
//
// A record is [4: command id] then, when the operation has parameters, one block of its arguments
// packed in order at their natural alignment (a whole block is a multiple of 4 bytes); then, for an
// operation the caller waits for (Sync SYNC, and the rendezvous below), a reply block {answer slot,
// signal flag}; then the payloads of its data arguments, in argument order.
//
// How an argument travels:
//   a value (number, enumeration, pointer to a device or engine object)   as it is
//   a const reference to plain data                                       a copy of what it names
//   a const reference to an object with a life of its own                 its address (the caller
//                                                                         keeps it alive)
//   a reference written through                                           its address
//   a pointer to the caller's data (matrix, array, bytes, text)            its address in the arguments
//     block, then a payload (GfxPayload below) with the data, replaced by the worker with where
//     it has the copy; the payload's size comes from the other arguments, so a null pointer or a
//     size of 0 sends none
//
// Payload rule (both sides): by pointer when the operation says so (a 32-bit-or-wider address the
// owner keeps alive); else streamed in chunks of 4096 bytes when larger than half the current
// stream and no display list is recorded or played; else inline, in one block rounded up to 4.
// Every block whose size the caller's data decides travels by this rule, so that none can be too
// large for the ring: texts ([4: n, the length with the terminating zero] then the n bytes),
// flattened property sheets, value records, the dynamic vertex buffer's draw ranges and the
// values a display list's call patches in.

#include "Runtime/Core/Kernel/Threads/StreamRingBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "Runtime/GfxDeviceThreaded/GfxCommands.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace GfxCommandCodec
{
const UInt32 kStreamingChunkSize = 4096;
const UInt32 kStreamingAlignment = 4;

constexpr size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// The Sync column of the operation list.
enum SyncColumn
{
    ASYNC,
    COPY,
    SYNC
};

// --- Arguments ---------------------------------------------------------------------------------

template<typename T>
struct Arg
{
    using Stored = T;
    static Stored Store(T value) { return value; }
    static T Load(Stored& stored) { return stored; }
};

template<typename T>
struct Arg<const T&>
{
    static constexpr bool kCopied = std::is_trivially_copyable_v<T> && !std::is_polymorphic_v<T>;
    using Stored = std::conditional_t<kCopied, T, const T*>;
    static Stored Store(const T& value)
    {
        if constexpr (kCopied)
            return value;
        else
            return &value;
    }
    static const T& Load(Stored& stored)
    {
        if constexpr (kCopied)
            return stored;
        else
            return *stored;
    }
};

template<typename T>
struct Arg<T&>
{
    using Stored = T*;
    static Stored Store(T& value) { return &value; }
    static T& Load(Stored& stored) { return *stored; }
};

template<typename Method>
struct Operation;
template<typename R, typename... P>
struct Operation<R (GfxDevice::*)(P...)>
{
    using Return = R;
    using Parameters = std::tuple<P...>;
    using Stored = std::tuple<typename Arg<P>::Stored...>;
    static constexpr size_t kCount = sizeof...(P);
};

// The packed arguments block of a stored tuple: offsets at natural alignment.
template<typename Tuple>
struct Packing;
template<typename... S>
struct Packing<std::tuple<S...>>
{
    static constexpr size_t kCount = sizeof...(S);
    static constexpr size_t kSizes[kCount + 1] = {sizeof(S)..., 0};
    static constexpr size_t kAlignments[kCount + 1] = {alignof(S)..., 1};

    static constexpr size_t Offset(size_t index)
    {
        size_t offset = 0;
        for (size_t i = 0; i < index; ++i)
            offset = AlignUp(offset, kAlignments[i]) + kSizes[i];
        return AlignUp(offset, kAlignments[index]);
    }
    static constexpr size_t Alignment()
    {
        size_t alignment = 4;
        for (size_t i = 0; i < kCount; ++i)
            alignment = kAlignments[i] > alignment ? kAlignments[i] : alignment;
        return alignment;
    }
    static constexpr size_t kSize = AlignUp(Offset(kCount), 4);
    static constexpr size_t kAlignment = Alignment();
};

template<typename Tuple, size_t... I>
void PackArguments(UInt8* block, const Tuple& values, std::index_sequence<I...>)
{
    (std::memcpy(block + Packing<Tuple>::Offset(I), &std::get<I>(values), sizeof(std::get<I>(values))), ...);
}

template<typename Tuple, size_t... I>
void UnpackArguments(const UInt8* block, Tuple& values, std::index_sequence<I...>)
{
    (std::memcpy(&std::get<I>(values), block + Packing<Tuple>::Offset(I), sizeof(std::get<I>(values))), ...);
}

// The fixed part of the end of a staged buffer write behind the client (kGfxCmd_EndBufferWrite
// written by the client): the client's buffer, where the bytes go, their count and the buffer's
// size as the client last set it; the bytes follow as a payload.
struct StagedBufferWriteRecord
{
    GfxBuffer* buffer;
    UInt32 offset;
    UInt32 count;
    UInt64 bufferSize;
};

// kGfxCmd_CreateColorSurfacePlatform and kGfxCmd_CreateDepthSurfacePlatform as the client writes
// them: its surface record, the format and the description the surface is created with, carried
// in the record so that the worker never reads the client's record while the client changes it.
struct ClientSurfaceCreationRecord
{
    RenderSurfaceBase* surface;
    SInt32 format;
    SInt32 reserved;
    RenderSurfaceBase description;
};

// kGfxCmd_DestroySubProgram as the client writes it: the sub-program, which its owner frees as
// soon as the call returns (the device hears of it by its address only), and its parameters,
// which records written before may still name: the worker frees them after those.
struct ClientSubProgramDestructionRecord
{
    ShaderSubProgram* subProgram;
    GpuProgramParameters* parameters;
};

// The fixed part of the dynamic vertex buffer's two records.
struct DynamicVBOReleaseRecord
{
    UInt32 stride;
    UInt32 vertexCount;
    UInt32 indexCount;
    SInt32 topology;
    DynamicVBOChunkHandle chunk;
};
struct DynamicVBODrawRecord
{
    VertexInputBindings bindings;
    UInt32 channelMask;
    VertexDeclaration* declaration;
    DynamicVBOChunkHandle chunk;
    SInt32 rangeCount;
};

// --- Replies -----------------------------------------------------------------------------------

// Where the worker puts the answer (null: nowhere) and whether it then signals its reply
// semaphore. A writer that does not wait (a state record filled in later) asks for no signal.
struct Reply
{
    void* slot;
    UInt32 signal;
    UInt32 padding;
};

// Operations without an answer that the caller still waits for: the worker signals after them.
template<GfxDeviceOp Op>
constexpr bool kRendezvous = Op == kGfxDeviceOp_FinishRendering || Op == kGfxDeviceOp_ApplyBackBufferSurfaces ||
                             Op == kGfxDeviceOp_AcquireThreadOwnership || Op == kGfxDeviceOp_ReleaseThreadOwnership;

// --- Payloads ----------------------------------------------------------------------------------

enum PayloadForm
{
    kPayloadData,  // size from the arguments; by pointer when ByPointer says so
    kPayloadText,  // a zero-terminated text, always inline with its length
    kPayloadSheet, // a property sheet in its flat form, inline with its size; the worker reads it
                   // into a sheet of its own for the call
};

struct PayloadSpec
{
    int argument;
    PayloadForm form;
};

// The data arguments of each COPY operation and the operations that wait but copy anyway; an
// operation whose caller data is not listed here fails to compile in the writer.
template<GfxDeviceOp Op>
struct Payloads
{
    static constexpr int kCount = 0;
    static constexpr PayloadSpec kSpecs[1] = {{-1, kPayloadData}};
    template<typename Tuple>
    static size_t Size(int, const Tuple&)
    {
        return 0;
    }
    template<typename Tuple>
    static bool ByPointer(int, const Tuple&)
    {
        return false;
    }
};

// One data argument whose size (and by-pointer choice) are expressions over the arguments `a`.
#define GFX_COMMAND_PAYLOAD(Op, Argument, SizeExpression, ByPointerExpression)    \
    template<>                                                                    \
    struct Payloads<kGfxDeviceOp_##Op>                                            \
    {                                                                             \
        static constexpr int kCount = 1;                                          \
        static constexpr PayloadSpec kSpecs[1] = {{Argument, kPayloadData}};      \
        template<typename Tuple>                                                  \
        static size_t Size(int, const Tuple& a)                                   \
        {                                                                         \
            return std::get<Argument>(a) != nullptr ? size_t(SizeExpression) : 0; \
        }                                                                         \
        template<typename Tuple>                                                  \
        static bool ByPointer(int, const Tuple& a)                                \
        {                                                                         \
            (void)a;                                                              \
            return ByPointerExpression;                                           \
        }                                                                         \
    };

#define GFX_COMMAND_TEXT(Op, Argument)                                       \
    template<>                                                               \
    struct Payloads<kGfxDeviceOp_##Op>                                       \
    {                                                                        \
        static constexpr int kCount = 1;                                     \
        static constexpr PayloadSpec kSpecs[1] = {{Argument, kPayloadText}}; \
        template<typename Tuple>                                             \
        static size_t Size(int, const Tuple&)                                \
        {                                                                    \
            return 0;                                                        \
        }                                                                    \
        template<typename Tuple>                                             \
        static bool ByPointer(int, const Tuple&)                             \
        {                                                                    \
            return false;                                                    \
        }                                                                    \
    };

template<>
struct Payloads<kGfxDeviceOp_SetShaderPropertiesCopied>
{
    static constexpr int kCount = 1;
    static constexpr PayloadSpec kSpecs[1] = {{0, kPayloadSheet}};
    template<typename Tuple>
    static size_t Size(int, const Tuple&)
    {
        return 0;
    }
    template<typename Tuple>
    static bool ByPointer(int, const Tuple&)
    {
        return false;
    }
};

// clang-format off
GFX_COMMAND_PAYLOAD(SetWorldMatrixAndType, 0, 64, false)
GFX_COMMAND_PAYLOAD(SetWorldMatrix, 0, 64, false)
GFX_COMMAND_PAYLOAD(SetViewMatrix, 0, 64, false)
GFX_COMMAND_PAYLOAD(SetProjectionMatrix, 0, 64, false)
GFX_COMMAND_PAYLOAD(SetTextures, 2, sizeof(GfxTextureParam) * size_t(std::max(std::get<1>(a), 0)), false)
GFX_COMMAND_PAYLOAD(SetShadersMainThread, 2, sizeof(void*) * kShaderTypeCount, false)
GFX_COMMAND_PAYLOAD(UpdateBuffer, 4, std::get<3>(a), (std::get<5>(a) & 1) != 0)
GFX_COMMAND_PAYLOAD(ScheduleGeometryJobs, 1, sizeof(GeometryJobRecord) * size_t(std::max(std::get<2>(a), 0)), false)
GFX_COMMAND_PAYLOAD(ScheduleDynamicVBOGeometryJobs, 1, sizeof(GeometryJobRecord) * size_t(std::max(std::get<2>(a), 0)), false)
GFX_COMMAND_PAYLOAD(DynamicBatchMesh, 4, sizeof(UInt16) * std::get<5>(a), false)
GFX_COMMAND_PAYLOAD(UpdateSkinPoseBuffer, 1, sizeof(Matrix4x4f) * size_t(std::max(std::get<2>(a), 0)), false)
GFX_COMMAND_PAYLOAD(UploadTexture2D, 2, std::get<3>(a), (std::get<8>(a) & 1) != 0)
GFX_COMMAND_PAYLOAD(UploadTextureSubData2D, 1, std::get<2>(a), false)
GFX_COMMAND_PAYLOAD(UploadTextureCube, 1, std::get<2>(a), (std::get<7>(a) & 1) != 0)
GFX_COMMAND_PAYLOAD(UploadTexture3D, 1, std::get<2>(a), (std::get<8>(a) & 1) != 0)
GFX_COMMAND_PAYLOAD(UploadSparseTextureTile, 4, size_t(std::max(std::get<5>(a), 0)), false)
GFX_COMMAND_PAYLOAD(ImmediateBegin, 1, sizeof(VertexInputBindings), false)
GFX_COMMAND_PAYLOAD(SetComputeBufferData, 1, std::get<2>(a), false)
GFX_COMMAND_PAYLOAD(CreateComputeProgram, 0, std::get<1>(a), false)
GFX_COMMAND_PAYLOAD(DestroyComputeConstantBuffers, 1, sizeof(ComputeBufferID) * size_t(std::max(std::get<0>(a), 0)), false)
GFX_COMMAND_PAYLOAD(SetComputeUniform, 2, std::get<3>(a), false)
GFX_COMMAND_PAYLOAD(SetComputeSetting182, 0, sizeof(UInt32), false)
GFX_COMMAND_TEXT(SetTextureName, 1)
GFX_COMMAND_TEXT(SetRenderSurfaceName, 1)
GFX_COMMAND_TEXT(SetBufferName, 1)
GFX_COMMAND_TEXT(SetGpuProgramName, 1)
// clang-format on
#undef GFX_COMMAND_PAYLOAD
#undef GFX_COMMAND_TEXT

// Operations with several data arguments.
template<>
struct Payloads<kGfxDeviceOp_DrawBuffers>
{
    static constexpr int kCount = 3;
    static constexpr PayloadSpec kSpecs[3] = {{1, kPayloadData}, {3, kPayloadData}, {6, kPayloadData}};
    template<typename Tuple>
    static size_t Size(int which, const Tuple& a)
    {
        switch (which)
        {
            case 0:
                return std::get<1>(a) != nullptr ? sizeof(VertexStreamSource) * size_t(std::max(std::get<2>(a), 0)) : 0;
            case 1:
                return std::get<3>(a) != nullptr ? sizeof(DrawBuffersRange) * size_t(std::max(std::get<4>(a), 0)) : 0;
            default: return std::get<6>(a) != nullptr ? sizeof(VertexInputBindings) : 0;
        }
    }
    template<typename Tuple>
    static bool ByPointer(int, const Tuple&)
    {
        return false;
    }
};

template<>
struct Payloads<kGfxDeviceOp_UpdateComputeConstantBuffers>
{
    static constexpr int kCount = 5;
    static constexpr PayloadSpec kSpecs[5] = {
        {1, kPayloadData}, {4, kPayloadData}, {5, kPayloadData}, {6, kPayloadData}, {7, kPayloadData}};
    template<typename Tuple>
    static size_t Size(int which, const Tuple& a)
    {
        const size_t count = size_t(std::max(std::get<0>(a), 0));
        switch (which)
        {
            case 0: return std::get<1>(a) != nullptr ? count * sizeof(ComputeBufferID) : 0;
            case 1: return std::get<4>(a) != nullptr ? std::get<3>(a) : 0;
            case 2: return std::get<5>(a) != nullptr ? count * sizeof(UInt32) : 0;
            case 3: return std::get<6>(a) != nullptr ? count * sizeof(UInt32) : 0;
            default: return std::get<7>(a) != nullptr ? count * sizeof(int) : 0;
        }
    }
    template<typename Tuple>
    static bool ByPointer(int, const Tuple&)
    {
        return false;
    }
};

template<>
struct Payloads<kGfxDeviceOp_UpdateComputeResources>
{
    static constexpr int kCount = 9;
    static constexpr PayloadSpec kSpecs[9] = {{1, kPayloadData}, {2, kPayloadData},  {3, kPayloadData},
                                              {5, kPayloadData}, {6, kPayloadData},  {7, kPayloadData},
                                              {9, kPayloadData}, {10, kPayloadData}, {11, kPayloadData}};
    template<typename Tuple>
    static size_t Size(int which, const Tuple& a)
    {
        const size_t textures = size_t(std::max(std::get<0>(a), 0));
        const size_t inputs = size_t(std::max(std::get<4>(a), 0));
        const size_t outputs = size_t(std::max(std::get<8>(a), 0));
        switch (which)
        {
            case 0: return std::get<1>(a) != nullptr ? textures * sizeof(TextureID) : 0;
            case 1: return std::get<2>(a) != nullptr ? textures * sizeof(int) : 0;
            case 2: return std::get<3>(a) != nullptr ? textures * sizeof(UInt32) : 0;
            case 3: return std::get<5>(a) != nullptr ? inputs * sizeof(ComputeBufferID) : 0;
            case 4: return std::get<6>(a) != nullptr ? inputs * sizeof(int) : 0;
            case 5: return std::get<7>(a) != nullptr ? inputs * 2 * sizeof(int) : 0;
            case 6: return std::get<9>(a) != nullptr ? outputs * sizeof(ComputeBufferID) : 0;
            case 7: return std::get<10>(a) != nullptr ? outputs * sizeof(int) : 0;
            default: return std::get<11>(a) != nullptr ? outputs * 2 * sizeof(int) : 0;
        }
    }
    template<typename Tuple>
    static bool ByPointer(int, const Tuple&)
    {
        return false;
    }
};

// Whether an operation's record carries a reply block.
template<GfxDeviceOp Op, SyncColumn Sync>
constexpr bool kHasReply = Sync == SYNC || kRendezvous<Op>;

// The length a text travels with: its bytes and the terminating zero (a missing text is "").
inline UInt32 TextLength(const char* text)
{
    return UInt32((text != nullptr ? std::strlen(text) : 0) + 1);
}

// --- The payload rule --------------------------------------------------------------------------

// Writes a payload after a record and always ends with a submit; returns where its inline copy
// lies in the stream (null when it went by pointer or streamed).
void* WriteBufferData(StreamRingBuffer& stream, const void* data, size_t size, bool byPointer, bool recording);
// A payload of `size` bytes that `fill(destination)` writes (a flattened sheet), by the same rule:
// filled in the stream when inline, else into `staging` first and streamed from there.
template<typename Fill>
void* WriteFilledData(StreamRingBuffer& stream, size_t size, bool recording, dynamic_array<UInt8>& staging,
                      const Fill& fill);
// Writes a text: [4: n] then its n bytes with the zero as a payload.
void WriteText(StreamRingBuffer& stream, const char* text, bool recording);

// The worker's side: the payload's bytes, in the caller's memory (by pointer), in `scratch`
// (streamed) or in the stream itself (inline); valid until the next record is read. With `keep`
// an inline payload is copied into `scratch` too: a record whose later payloads release the
// stream (each inline read hands back what came before it) reads all but its last so.
const void* ReadBufferData(StreamRingBuffer& stream, size_t size, bool byPointer, bool playing,
                           dynamic_array<UInt8>& scratch, bool keep = false);
// A text as WriteText wrote it ("" when the stream's bytes hold none).
const char* ReadText(StreamRingBuffer& stream, bool playing, dynamic_array<UInt8>& scratch, bool keep = false);
// A property sheet: [4: n] then its flat form of n bytes as a payload (none when n is 0); the
// worker makes `sheet` describe the bytes where ReadBufferData has them.
void WriteSheet(StreamRingBuffer& stream, const ShaderPropertySheet& sheet, bool recording,
                dynamic_array<UInt8>& staging);
void ReadSheet(StreamRingBuffer& stream, ShaderPropertySheet& sheet, bool playing, dynamic_array<UInt8>& scratch);

template<typename Fill>
void* WriteFilledData(StreamRingBuffer& stream, size_t size, bool recording, dynamic_array<UInt8>& staging,
                      const Fill& fill)
{
    if (size > stream.GetHalfSize() && !recording)
    {
        staging.resize_uninitialized(size);
        fill(staging.data());
        WriteBufferData(stream, staging.data(), size, false, recording);
        // Larger than half the stream: given back rather than kept for the next one.
        staging.clear_dealloc();
        return nullptr;
    }
    stream.WriteSubmitData();
    UInt8* block = static_cast<UInt8*>(stream.GetWriteDataPointer(AlignUp(size, 4), 4));
    if (block != nullptr)
    {
        fill(block);
        std::memset(block + size, 0, AlignUp(size, 4) - size);
    }
    stream.WriteSubmitData();
    return block;
}
} // namespace GfxCommandCodec
