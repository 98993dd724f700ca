/*
 * Plays a stream of recorded graphics commands against the real device, either on a thread of its
 * own or on the caller's. Run and CallImmediate loop over RunCommand, which reads a command id and
 * picks the handler that takes the rest of that record from the same stream. Most device calls go
 * through Replay, which reads arguments, reply and payloads in the order they were written, swaps
 * client objects for real ones and calls the device. Display lists push their own streams on a
 * fixed-size playback stack. A handler must consume its whole record, or the next id is read from
 * the wrong place.
 */
#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDeviceThreaded/GfxClientRecords.h"
#include "Runtime/GfxDeviceThreaded/GfxCommandWriter.h"

#include <cstdint>
#include <cstring>

namespace GfxDeviceWorkerDetail
{
// The alignment a payload's records need (bytes have none).
template<typename T>
constexpr size_t kPayloadAlignment = alignof(T);
// alignof(void) is not valid C++, so untyped payloads need this specialization. With 1 they also
// never take the aligned-copy path in ReadPayload.
template<>
constexpr size_t kPayloadAlignment<void> = 1;

// The id of the record performed last, for the message about a record no one knows.
std::atomic<UInt32> s_PreviousCommand{0};

// After these operations KeepAfterRecord frees m_Scratch, so the memory one large texture needed
// is not held for the rest of the run.
template<GfxDeviceOp Op>
constexpr bool kIsTextureUpload = Op == kGfxDeviceOp_UploadTexture2D || Op == kGfxDeviceOp_UploadTextureSubData2D ||
                                  Op == kGfxDeviceOp_UploadTextureCube || Op == kGfxDeviceOp_UploadTexture3D ||
                                  Op == kGfxDeviceOp_UploadSparseTextureTile;
} // namespace GfxDeviceWorkerDetail

// A capacity of 0 allocates no playback stack; CallImmediate and CallDisplayList then refuse every
// list, because the top index 0 already equals the capacity.
GfxDeviceWorker::GfxDeviceWorker(int playbackCapacity, StreamRingBuffer* mainStream)
    : m_Scratch(kMemDynamicArray), m_Device(nullptr), m_Thread(nullptr), m_MainStream(mainStream), m_Playback(nullptr),
      m_PlaybackLists(nullptr), m_PlaybackTop(0), m_PlaybackCapacity(playbackCapacity), m_PassedFences(0),
      m_LastPresentedFrame(0), m_OwnsDevice(true), m_Quit(false), m_FlatSheet(kMemGfxThread),
      m_ReaderBlockedAtFrameStart(0.0)
{
    if (m_PlaybackCapacity > 0)
    {
        // This is raw memory, so each stream is built by placement new below and destroyed by an
        // explicit destructor call before the block is freed.
        m_Playback = static_cast<StreamRingBuffer*>(
            ORVEX_MALLOC_ALIGNED(kMemGfxThread, sizeof(StreamRingBuffer) * m_PlaybackCapacity, 64));
        for (int i = 0; i < m_PlaybackCapacity; ++i)
            new (&m_Playback[i]) StreamRingBuffer();
        // A non-null entry means the worker holds one reference on that list. The destructor
        // relies on this, so unused entries must be null from the start.
        m_PlaybackLists =
            static_cast<GfxPlaybackList**>(ORVEX_MALLOC(kMemGfxThread, sizeof(GfxPlaybackList*) * m_PlaybackCapacity));
        for (int i = 0; i < m_PlaybackCapacity; ++i)
            m_PlaybackLists[i] = nullptr;
    }
    // Signalled last, so whoever waits for this event finds the playback arrays in place.
    m_Events[kEventConstructed].Signal();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // The thread must be gone before the device and streams it uses are destroyed. Nothing here
    // sets m_Quit: the loop in Run ends on a quit record, so one has to be sent before the worker
    // is destroyed.
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        ORVEX_DELETE(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
    }
    if (m_Device != nullptr)
    {
        // ThreadEntry gave up the device on its way out if it still owned it, so the destroying
        // thread can become the owner before the device goes.
        SetRealGfxDeviceThreadOwnership();
        DestroyRealGfxDevice();
        m_Device = nullptr;
    }
    for (int i = 0; i < m_PlaybackCapacity; ++i)
    {
        // Entries are still set here when a quit stopped playback before the lists reached their
        // end records; EndDisplayList clears the ones it has released.
        if (m_PlaybackLists[i] != nullptr)
            ThreadSharedObject::Release(m_PlaybackLists[i], kMemGfxDevice);
        m_Playback[i].~StreamRingBuffer();
    }
    ORVEX_FREE(kMemGfxThread, m_Playback);
    ORVEX_FREE(kMemGfxThread, m_PlaybackLists);
}

void GfxDeviceWorker::ReportUnhandledCommand(UInt32 previousCommand, UInt32 command)
{
    ErrorString(FormatString("Gfx command not handled: %d (Last command: %d)", int(command), int(previousCommand)));
}

// Returns null, with no device registered and no thread started, when the real device cannot be
// created.
GfxDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool startThread, UInt32 passedOnFlags)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, passedOnFlags);
    if (device == nullptr)
        return nullptr;
    StartWithDevice(device, startThread);
    return device;
}

// Without a thread the device stays owned by the caller, who can play lists through CallImmediate.
// With one, ownership passes over in two halves: released here, acquired in ThreadEntry.
void GfxDeviceWorker::StartWithDevice(GfxDevice* device, bool startThread)
{
    m_Device = device;
    SetRealGfxDevice(device);
    if (!startThread)
        return;
    m_Thread = ORVEX_NEW(Thread, kMemGfxThread)();
    m_Thread->SetName("OrvexGfxDeviceWorker");
    // This has to come before Run, since the new thread acquires the device as its first step.
    m_Device->ReleaseThreadOwnership();
    m_Thread->SetPriority(GetThreadPriority());
    // Started last, because ThreadEntry uses m_Device right away.
    m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadProcessor());
}

void* GfxDeviceWorker::ThreadEntry(void* self)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(self);
    worker.m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // The cast below holds only for a device that reports itself threadable, so the check must
    // stay in front of it.
    if (worker.m_Device->IsThreadable())
        static_cast<GfxThreadableDevice*>(worker.m_Device)->OnDeviceCreated(true);
    worker.Run();
    // Leave the context free for the thread that destroys the device.
    if (worker.m_OwnsDevice.load())
        worker.m_Device->ReleaseThreadOwnership();
    return nullptr;
}

// The local current is the stream the next record comes from. RunCommand takes it by reference and
// moves it when a list starts or ends or the writer switches streams. m_Quit is tested between
// records, so a record that has been started is finished.
void GfxDeviceWorker::Run()
{
    StreamRingBuffer* current = m_MainStream;
    while (!m_Quit)
        RunCommand(current);
}

// Plays a list on the calling thread and returns once the playback stack is empty or a quit record
// was read. Lists called from within this one are pushed on top and played by the same loop.
void GfxDeviceWorker::CallImmediate(GfxPlaybackList* list)
{
    if (m_PlaybackTop >= m_PlaybackCapacity)
    {
        ErrorString("Display lists are nested deeper than the worker can play.");
        return;
    }
    // Balances the release in EndDisplayList, so the caller's own reference is left alone.
    list->Retain();
    m_PlaybackLists[m_PlaybackTop] = list;
    m_Playback[m_PlaybackTop].CreateFromMemory(const_cast<void*>(list->GetPlaybackData()), list->GetPlaybackSize());
    StreamRingBuffer* current = &m_Playback[m_PlaybackTop];
    ++m_PlaybackTop;
    // The final end record points current at m_MainStream, but the stack is empty by then and the
    // loop stops before reading from it.
    while (m_PlaybackTop > 0 && !m_Quit)
        RunCommand(current);
}

// The bytes may be in the stream or in m_Scratch, so use them before the next read from the
// stream.
const void* GfxDeviceWorker::ReadBufferData(StreamRingBuffer& stream, size_t size, bool byPointer)
{
    return GfxCommandCodec::ReadBufferData(stream, size, byPointer, IsPlaying(), m_Scratch);
}

void GfxDeviceWorker::WaitOnCPUFence(UInt32 fence)
{
    // The signed difference keeps the comparison right when the counter wraps. With fence 2 and a
    // passed count of 0xFFFFFFFF the difference is 3, so it waits; with fence 5 and a passed count
    // of 7 it is -2, so it returns. The loop tests again after each wake-up because the signal may
    // belong to an earlier fence.
    while (SInt32(fence - GetPassedFenceCount()) > 0)
        m_Events[kEventFencePassed].WaitForSignal();
}

// Reports the frame as of the last SynchronizeStats record, not the device's running values. Only
// the counters and the worker time are copied; other fields of stats keep what the caller had in
// them.
void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& stats)
{
    m_StatsMutex.Lock();
    stats.counters = m_StatsSnapshot.counters;
    stats.workerTime = m_StatsSnapshot.workerTime;
    m_StatsMutex.Unlock();
}

// --- Records -----------------------------------------------------------------------------------

template<GfxDeviceOp Op, typename Tuple, size_t... K>
void GfxDeviceWorker::ReadPayloads(StreamRingBuffer& stream, Tuple& values, std::index_sequence<K...>)
{
    (ReadPayload<Op, K>(stream, values), ...);
}

template<GfxDeviceOp Op, size_t K, typename Tuple>
void GfxDeviceWorker::ReadPayload(StreamRingBuffer& stream, Tuple& values)
{
    using namespace GfxCommandCodec;
    // The table tells which argument this payload belongs to; the pointer in that argument is then
    // overwritten with the address of the bytes read here.
    constexpr PayloadSpec spec = Payloads<Op>::kSpecs[K];
    auto& pointer = std::get<spec.argument>(values);
    using Pointer = std::remove_reference_t<decltype(pointer)>;
    // The last payload of a record may stay where the stream has it; the reads of the ones after
    // an earlier payload hand its bytes back to the writer, so that one is read into a copy.
    static_assert(K < kMaxAlignedPayloads, "a record with more payloads than kept copies");
    // In a record with two payloads, payload 0 goes to m_KeptPayloads[0] and payload 1 may use
    // m_Scratch, so reading the second leaves the first intact for the call.
    constexpr bool kLast = K + 1 == size_t(Payloads<Op>::kCount);
    dynamic_array<UInt8>& scratch = kLast ? m_Scratch : m_KeptPayloads[K];
    if constexpr (spec.form == kPayloadText)
        pointer = ReadText(stream, IsPlaying(), scratch, !kLast);
    else if constexpr (spec.form == kPayloadSheet)
    {
        static_assert(kLast, "the flattened sheet is a record's last payload");
        // m_FlatSheet is shared with SetShadersThreadable, so the pointer handed out is good until
        // the next record with a sheet is read.
        ReadSheet(stream, m_FlatSheet, IsPlaying(), scratch);
        pointer = &m_FlatSheet;
    }
    else
    {
        // Sizes come from the arguments as the writer sent them, before any pointer is replaced.
        const size_t size = Payloads<Op>::Size(int(K), values);
        // An empty payload is not read from the stream at all, and the device gets null in place
        // of the pointer value the writer recorded.
        if (size == 0)
        {
            pointer = nullptr;
        }
        else
        {
            const void* data = GfxCommandCodec::ReadBufferData(stream, size, Payloads<Op>::ByPointer(int(K), values),
                                                               IsPlaying(), scratch, !kLast);
            // The stream keeps its payloads at 4-byte alignment: records of a wider alignment are
            // read through an aligned copy.
            constexpr size_t alignment =
                GfxDeviceWorkerDetail::kPayloadAlignment<std::remove_cv_t<std::remove_pointer_t<Pointer>>>;
            // Types aligned to 4 or less are already served by the stream, so for them this block
            // is not even compiled.
            if constexpr (alignment > 4)
            {
                if (data != nullptr && reinterpret_cast<uintptr_t>(data) % alignment != 0)
                {
                    std::vector<UInt8>& copy = m_AlignedPayloads[K];
                    // The extra bytes leave room to move the start forward. With alignment 8 and a
                    // buffer starting at an address that is 4 past a multiple of 8, the shift is
                    // (8 - 4) % 8 = 4; for an aligned start it is (8 - 0) % 8 = 0.
                    copy.resize(size + alignment);
                    const uintptr_t start = reinterpret_cast<uintptr_t>(copy.data());
                    UInt8* aligned = copy.data() + (alignment - start % alignment) % alignment;
                    std::memcpy(aligned, data, size);
                    data = aligned;
                }
            }
            pointer = static_cast<Pointer>(data);
        }
    }
}

namespace GfxDeviceWorkerDetail
{
// Parameter types that LoadArgument resolves. The match is on the exact type, so a new kind of
// client object, or another const form of a listed one, must be added here or its client record
// reaches the real device unresolved.
template<typename P>
constexpr bool kIsClientState =
    std::is_same_v<P, const DeviceBlendState*> || std::is_same_v<P, const DeviceDepthState*> ||
    std::is_same_v<P, const DeviceStencilState*> || std::is_same_v<P, const DeviceRasterState*> ||
    std::is_same_v<P, VertexDeclaration*> || std::is_same_v<P, GfxBuffer*> || std::is_same_v<P, GpuSkinPoseBuffer*> ||
    std::is_same_v<P, RenderSurfaceBase*> || std::is_same_v<P, RenderSurfaceHandle>;
} // namespace GfxDeviceWorkerDetail

// An argument as the device takes it; behind the client, the state objects it names are the
// client's records, which stand for the real device's objects made from them.
template<typename P, typename Stored>
decltype(auto) GfxDeviceWorker::LoadArgument(Stored& stored, bool resolves)
{
    using namespace GfxCommandCodec;
    if constexpr (GfxDeviceWorkerDetail::kIsClientState<P>)
        return resolves ? ResolveClientObject(Arg<P>::Load(stored)) : Arg<P>::Load(stored);
    else
        return Arg<P>::Load(stored);
}

// A record is performed in steps: the records behind the client that carry more than the call,
// then the call's arguments and payloads, the client's objects in its arrays replaced by the real
// ones, the call itself (or the worker's own part in it), and what the worker keeps after it.
template<GfxDeviceOp Op, auto Method, GfxCommandCodec::SyncColumn Sync>
void GfxDeviceWorker::Replay(StreamRingBuffer& stream)
{
    // Presents have a layout of their own. Client records are tried before the plain call for the
    // same reason: the same operation is written differently behind the client, and ReadRecord
    // would misread it.
    if constexpr (Op == kGfxDeviceOp_PresentFrame)
        PresentFrame(stream);
    else if (!(m_ResolvesClientObjects && ReplayClientRecord<Op>(stream)))
        ReplayCall<Op, Method, Sync>(stream);
}

// True means the record was consumed and performed. On false nothing may have been read, because
// ReplayCall then starts at the same position.
template<GfxDeviceOp Op>
bool GfxDeviceWorker::ReplayClientRecord(StreamRingBuffer& stream)
{
    if constexpr (Op == kGfxDeviceOp_EndBufferWrite)
    {
        // Behind the client the record carries the staged bytes.
        EndStagedBufferWrite(stream);
        return true;
    }
    else if constexpr (Op == kGfxDeviceOp_DestroySubProgram)
    {
        // Behind the client the record carries the sub-program's parameters, which go now.
        const GfxCommandCodec::ClientSubProgramDestructionRecord record =
            stream.ReadValueType<GfxCommandCodec::ClientSubProgramDestructionRecord>(8);
        m_Device->DestroySubProgram(record.subProgram);
        ORVEX_DELETE(record.parameters, kMemGfxDevice);
        return true;
    }
    else if constexpr (Op == kGfxDeviceOp_CreateColorSurfacePlatform || Op == kGfxDeviceOp_CreateDepthSurfacePlatform)
    {
        // Behind the client the record carries the description to create the real surface with.
        CreateClientSurface(stream, Op == kGfxDeviceOp_CreateColorSurfacePlatform);
        return true;
    }
    else
    {
        (void)stream;
        return false;
    }
}

template<GfxDeviceOp Op, auto Method, GfxCommandCodec::SyncColumn Sync>
void GfxDeviceWorker::ReplayCall(StreamRingBuffer& stream)
{
    using Signature = GfxCommandCodec::Operation<decltype(Method)>;
    // The arguments are unpacked into local storage, so they stay valid while later reads hand the
    // stream's bytes back to the writer.
    typename Signature::Stored values{};
    GfxCommandCodec::Reply reply{nullptr, 0, 0};
    if (!ReadRecord<Op, Sync, Signature>(stream, values, reply))
        return;
    // The back-buffer surfaces the shell hands over are the real device's records.
    const bool resolves = m_ResolvesClientObjects && Op != kGfxDeviceOp_SetBackBufferColorDepthSurface;
    if (resolves)
        ResolveClientArrays<Op>(values);
    Perform<Op, Method>(values, reply, resolves);
    KeepAfterRecord<Op>(stream);
    // Signalled last: when the waiting thread wakes, the answer is in its slot and KeepAfterRecord
    // has updated the worker's state.
    if (reply.signal != 0)
        m_Reply.Signal();
}

template<GfxDeviceOp Op, GfxCommandCodec::SyncColumn Sync, typename Signature>
bool GfxDeviceWorker::ReadRecord(StreamRingBuffer& stream, typename Signature::Stored& values,
                                 GfxCommandCodec::Reply& reply)
{
    using namespace GfxCommandCodec;
    using Stored = typename Signature::Stored;
    if constexpr (Signature::kCount > 0)
    {
        // The arguments come as one packed block, followed by the reply if the operation has one,
        // then the payloads. They must be unpacked first, since the payload sizes are computed
        // from them.
        const void* block = stream.GetReadDataPointer(Packing<Stored>::kSize, Packing<Stored>::kAlignment);
        if (block == nullptr)
            return false;
        UnpackArguments(static_cast<const UInt8*>(block), values, std::make_index_sequence<Signature::kCount>{});
    }
    if constexpr (kHasReply<Op, Sync>)
        reply = stream.ReadValueType<Reply>(8);
    // The payloads are read by a comma fold, which runs left to right, so they leave the stream in
    // the order of the operation's table.
    ReadPayloads<Op>(stream, values, std::make_index_sequence<size_t(Payloads<Op>::kCount)>{});
    return true;
}

// Arrays of records that name the client's buffers: the device takes copies naming the real ones.
template<GfxDeviceOp Op, typename Stored>
void GfxDeviceWorker::ResolveClientArrays(Stored& values)
{
    if constexpr (Op == kGfxDeviceOp_DrawBuffers)
    {
        if (std::get<1>(values) != nullptr)
        {
            // A negative count becomes 0, so assign never gets an end before its beginning.
            const int count = std::max(std::get<2>(values), 0);
            // The array read from the record is left as it was; only the copy names real buffers.
            // The copy is a member, so its memory is reused and it outlives the call below.
            m_ResolvedStreams.assign(std::get<1>(values), std::get<1>(values) + count);
            for (VertexStreamSource& source : m_ResolvedStreams)
                source.buffer = ResolveClientObject(source.buffer);
            std::get<1>(values) = m_ResolvedStreams.data();
        }
    }
    else if constexpr (Op == kGfxDeviceOp_ScheduleGeometryJobs)
    {
        if (std::get<1>(values) != nullptr)
        {
            const int count = std::max(std::get<2>(values), 0);
            // Same scheme as for the vertex streams, but each job names two buffers and both have
            // to be replaced.
            m_ResolvedJobs.assign(std::get<1>(values), std::get<1>(values) + count);
            for (GeometryJobRecord& job : m_ResolvedJobs)
            {
                job.vertexBuffer = ResolveClientObject(job.vertexBuffer);
                job.indexBuffer = ResolveClientObject(job.indexBuffer);
            }
            std::get<1>(values) = m_ResolvedJobs.data();
        }
    }
    else
        (void)values;
}

template<GfxDeviceOp Op, auto Method, typename Stored>
void GfxDeviceWorker::Perform(Stored& values, const GfxCommandCodec::Reply& reply, bool resolves)
{
    if constexpr (Op == kGfxDeviceOp_InsertCPUFence)
    {
        // A fence is the worker's own: it counts passing it and wakes whoever waits.
        const UInt32 passed = m_PassedFences.fetch_add(1, std::memory_order_acq_rel) + 1;
        if (reply.slot != nullptr)
            std::memcpy(reply.slot, &passed, sizeof(passed));
        m_Events[kEventFencePassed].Signal();
    }
    else if constexpr (Op == kGfxDeviceOp_SynchronizeStats)
    {
        // The mutex covers only the copy into the snapshot, which is all that GetLastFrameStats
        // reads; the live stats stay with the worker.
        m_StatsMutex.Lock();
        m_StatsSnapshot = m_Device->GetFrameStats();
        m_StatsMutex.Unlock();
    }
    else if (!(resolves && PerformWithClientObjects<Op>(values)))
        Call<Method>(values, reply, resolves);
}

// The calls whose records name the client's objects in a way the device cannot take by resolving
// each argument; false where the call goes to the device as it is.
template<GfxDeviceOp Op, typename Stored>
bool GfxDeviceWorker::PerformWithClientObjects(Stored& values)
{
    [[maybe_unused]] GfxDevice& device = *m_Device;
    if constexpr (Op == kGfxDeviceOp_DeleteBuffer)
        return DeleteClientProxy<ThreadedBuffer>(std::get<0>(values), &GfxDevice::DeleteBuffer);
    else if constexpr (Op == kGfxDeviceOp_DeleteGPUSkinPoseBuffer)
        return DeleteClientProxy<ThreadedGPUSkinPoseBuffer>(std::get<0>(values), &GfxDevice::DeleteGPUSkinPoseBuffer);
    else if constexpr (Op == kGfxDeviceOp_SetRenderTargets)
        device.SetRenderTargets(ResolveClientSetup(std::get<0>(values)));
    else if constexpr (Op == kGfxDeviceOp_DeallocRenderSurface)
    {
        // The record names the client's surface, which goes with the real one.
        if (RenderSurfaceBase* named = std::get<0>(values))
        {
            // The real surface can be missing, and then only the client's record is deleted. The
            // real one must be looked up first, as it is reached through the record that is about
            // to go.
            if (RenderSurfaceBase* real = RealSurfaceOf(named))
                device.DeallocRenderSurface(real);
            ORVEX_DELETE(AsClientSurface(named), kMemGfxDevice);
        }
    }
    else if constexpr (Op == kGfxDeviceOp_CopyRenderSurfaceDesc)
    {
        RenderSurfaceBase* destination = RealSurfaceOf(std::get<0>(values));
        const RenderSurfaceBase* source = RealSurfaceOf(std::get<1>(values));
        // If either side has no real surface the copy is dropped, and the operation still counts
        // as performed.
        if (destination != nullptr && source != nullptr)
            device.CopyRenderSurfaceDesc(destination, source);
    }
    else if constexpr (Op == kGfxDeviceOp_DiscardContents)
    {
        if (std::get<0>(values) != nullptr)
        {
            // The handle arrives as a pointer to the client's handle, so a local one is built
            // around the real surface for the duration of the call.
            RenderSurfaceHandle real{RealSurfaceOf(std::get<0>(values)->object)};
            if (real.IsValid())
                device.DiscardContents(real);
        }
    }
    else if constexpr (Op == kGfxDeviceOp_SyncGeometryJob)
        // The record names the slot of a fence of the client's own pool.
        device.SyncGeometryJobSlot(std::get<0>(values));
    else
    {
        (void)values;
        return false;
    }
    return true;
}

// The record names the client's proxy, which goes with the real object; false where it names a
// real object (the call then goes to the device as it is).
template<typename Proxy, typename Named>
bool GfxDeviceWorker::DeleteClientProxy(Named* named, void (GfxDevice::*destroy)(Named*))
{
    // A null or real object gives a null proxy here, and the false result sends the call to the
    // device with the argument unchanged.
    Proxy* proxy = dynamic_cast<Proxy*>(named);
    if (proxy == nullptr)
        return false;
    // A proxy without a real object is still deleted; there is just nothing to destroy on the
    // device.
    if (proxy->real != nullptr)
        (m_Device->*destroy)(proxy->real);
    ORVEX_DELETE(proxy, kMemGfxThread);
    return true;
}

// Makes the device call: the index pack pairs each stored value with its parameter type, so value
// 1 is loaded as parameter 1, and so on. Arguments are resolved one at a time in LoadArgument.
template<auto Method, typename Stored>
void GfxDeviceWorker::Call(Stored& values, const GfxCommandCodec::Reply& reply, bool resolves)
{
    using Signature = GfxCommandCodec::Operation<decltype(Method)>;
    using Return = typename Signature::Return;
    GfxDevice& device = *m_Device;
    auto call = [&]<size_t... I>(std::index_sequence<I...>)->Return
    {
        return (device.*Method)(
            LoadArgument<std::tuple_element_t<I, typename Signature::Parameters>>(std::get<I>(values), resolves)...);
    };
    constexpr auto indices = std::make_index_sequence<Signature::kCount>{};
    if constexpr (std::is_void_v<Return>)
        call(indices);
    else
    {
        const Return answer = call(indices);
        // The slot is null when no one wants the answer. Otherwise it must have room for the
        // method's return type, as that many bytes are written.
        if (reply.slot != nullptr)
            std::memcpy(reply.slot, &answer, sizeof(answer));
    }
}

template<GfxDeviceOp Op>
void GfxDeviceWorker::KeepAfterRecord(StreamRingBuffer& stream)
{
    if constexpr (Op == kGfxDeviceOp_AcquireThreadOwnership)
    {
        // Runs after the device itself has acquired the ownership. ThreadEntry reads m_OwnsDevice
        // at exit to decide whether there is anything to release.
        SetRealGfxDeviceThreadOwnership();
        m_OwnsDevice.store(true);
    }
    else if constexpr (Op == kGfxDeviceOp_ReleaseThreadOwnership)
        m_OwnsDevice.store(false);
    else if constexpr (Op == kGfxDeviceOp_BeginFrameStats)
        m_ReaderBlockedAtFrameStart = stream.GetReaderBlockedSeconds();
    else if constexpr (Op == kGfxDeviceOp_EndFrameStats)
    {
        // The worker's time of the frame leaves out its waits for records.
        GfxDeviceStats& stats = m_Device->GetFrameStats();
        // The blocked time is a running total, so the value kept at the frame's start is
        // subtracted. A render time of 0.016 with the total going from 2.000 to 2.010 gives a
        // worker time of 0.006.
        stats.workerTime = stats.renderTime - float(stream.GetReaderBlockedSeconds() - m_ReaderBlockedAtFrameStart);
    }
    else if constexpr (GfxDeviceWorkerDetail::kIsTextureUpload<Op>)
        m_Scratch.clear_dealloc();
    else
        (void)stream;
}

// The whole record is read before the check for a real surface, so leaving early does not put the
// stream out of step.
void GfxDeviceWorker::CreateClientSurface(StreamRingBuffer& stream, bool color)
{
    using namespace GfxCommandCodec;
    const ClientSurfaceCreationRecord record = stream.ReadValueType<ClientSurfaceCreationRecord>(8);
    RenderSurfaceBase* real = RealSurfaceOf(record.surface);
    if (real == nullptr)
        return;
    // The real record keeps what only it knows past the common description.
    std::memcpy(static_cast<void*>(real), &record.description, sizeof(RenderSurfaceBase));
    const bool created = color ? m_Device->CreateColorSurfacePlatform(real, record.format)
                               : m_Device->CreateDepthSurfacePlatform(real, record.format);
    // The client answered success at once: a failure shows in the real description only.
    if (!created)
        real->flags |= kSurfaceCreateNeverUsed;
}

void GfxDeviceWorker::PresentFrame(StreamRingBuffer& stream)
{
    // The first word holds flags and the second the frame number. Both stay 0 if the block cannot
    // be read, which means a plain present without a signal.
    UInt32 words[2] = {0, 0};
    if (const void* block = stream.GetReadDataPointer(sizeof(words), 4))
        std::memcpy(words, block, sizeof(words));
    // The argument is in the stream only when its flag is set; reading it without the flag would
    // eat into the next record.
    if ((words[0] & GfxCommandWriter::kPresentHasArgument) != 0)
        m_Device->PresentFrame(stream.ReadValueType<SInt32>(4));
    else
        m_Device->PresentToScreen();
    if ((words[0] & GfxCommandWriter::kPresentSignal) != 0)
    {
        m_PresentSignals.fetch_add(1);
        m_Events[kEventPresentDone].Signal();
    }
    // The release order lets a thread that loads this number with acquire also see what the worker
    // wrote before it.
    m_LastPresentedFrame.store(words[1], std::memory_order_release);
}

// The record is an array of programs and one of parameters, one entry per stage in each, then a
// size and value bytes for each stage that has a program, then the flattened sheet.
void GfxDeviceWorker::SetShadersThreadable(StreamRingBuffer& stream)
{
    ShaderPassPrograms programs;
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    if (const void* block = stream.GetReadDataPointer(sizeof(programs.programs) + sizeof(parameters), 8))
    {
        std::memcpy(programs.programs, block, sizeof(programs.programs));
        std::memcpy(parameters, static_cast<const UInt8*>(block) + sizeof(programs.programs), sizeof(parameters));
    }
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // A stage without a program has no size in the stream, so nothing may be read for it.
        if (programs.programs[stage] == nullptr)
            continue;
        const UInt32 size = stream.ReadValueType<UInt32>(4);
        // Each stage's record is kept: the next stage's and the sheet's reads release the stream.
        programs.values[stage] = size != 0 ? static_cast<const UInt8*>(GfxCommandCodec::ReadBufferData(
                                                 stream, size, false, IsPlaying(), m_KeptPayloads[stage], true))
                                           : nullptr;
        programs.valueSizes[stage] = size;
    }
    GfxCommandCodec::ReadSheet(stream, m_FlatSheet, IsPlaying(), m_Scratch);
    // Tested only after everything has been read, so a device that is not threadable skips the
    // call but the stream still stands at the next record.
    if (m_Device->IsThreadable())
        static_cast<GfxThreadableDevice*>(m_Device)->SetShadersThreadable(programs, parameters, m_FlatSheet);
}

void GfxDeviceWorker::EndStagedBufferWrite(StreamRingBuffer& stream)
{
    using namespace GfxCommandCodec;
    const StagedBufferWriteRecord record = stream.ReadValueType<StagedBufferWriteRecord>();
    // Read ahead of the range check, because a rejected write still has its bytes in the stream.
    const void* bytes = ReadBufferData(stream, record.count, false);
    // Added in 64 bits: offset 0xFFFFFFF0 plus count 0x20 gives 0x100000010, where a 32-bit sum
    // would wrap to 0x10 and pass the check.
    const UInt64 end = UInt64(record.offset) + UInt64(record.count);
    if (record.bufferSize < end)
    {
        ErrorString("Illegal offset/size in BeginBufferWrite()");
        return;
    }
    GfxBuffer* real = ResolveClientObject(record.buffer);
    if (bytes == nullptr || real == nullptr)
        return;
    // If the device cannot map the range the bytes are dropped, and EndBufferWrite is not called
    // for a write that never began.
    if (void* mapped = m_Device->BeginBufferWrite(real, record.offset, record.count))
    {
        std::memcpy(mapped, bytes, record.count);
        m_Device->EndBufferWrite(real, record.count);
    }
}

void GfxDeviceWorker::ReleaseDynamicVBOChunk(StreamRingBuffer& stream)
{
    using namespace GfxCommandCodec;
    const DynamicVBOReleaseRecord record = stream.ReadValueType<DynamicVBOReleaseRecord>();
    DynamicVBOChunkHandle chunk = record.chunk;
    bool obtained = false;
    // With an invalid device no chunk is asked for, and the reads below take the path without a
    // destination.
    if (m_Device->IsValidState())
        obtained = m_Device->GetDynamicVBO().GetChunk(record.stride, record.vertexCount, record.indexCount,
                                                      GfxPrimitiveType(record.topology), &chunk);
    // Without a chunk the data is read and dropped, so the stream stays in step.
    stream.ReadStreamingData(obtained ? chunk.vertexData : nullptr, record.stride * record.vertexCount,
                             kStreamingChunkSize, kStreamingAlignment);
    // No index data follows when the count is 0. Indices are 16 bits wide, so 150 of them are 300
    // bytes, while 100 vertices with a stride of 32 are 3200.
    if (record.indexCount != 0)
        stream.ReadStreamingData(obtained ? chunk.indexData : nullptr, UInt32(sizeof(UInt16)) * record.indexCount,
                                 kStreamingChunkSize, kStreamingAlignment);
    if (obtained)
        m_Device->GetDynamicVBO().ReleaseChunk(chunk, record.vertexCount, record.indexCount);
}

void GfxDeviceWorker::DrawDynamicVBOChunk(StreamRingBuffer& stream)
{
    using namespace GfxCommandCodec;
    const DynamicVBODrawRecord record = stream.ReadValueType<DynamicVBODrawRecord>();
    const DynamicVBOSubRange* ranges = nullptr;
    // The ranges are in the stream only for a positive count; otherwise the draw gets null for
    // them.
    if (record.rangeCount > 0)
        ranges = static_cast<const DynamicVBOSubRange*>(
            ReadBufferData(stream, sizeof(DynamicVBOSubRange) * size_t(record.rangeCount), false));
    // The ranges have been consumed by now, so skipping the draw on an invalid device leaves the
    // stream in step.
    if (m_Device->IsValidState())
        m_Device->GetDynamicVBO().DrawChunk(record.chunk, record.bindings, record.channelMask,
                                            m_ResolvesClientObjects ? ResolveClientObject(record.declaration)
                                                                    : record.declaration,
                                            ranges, record.rangeCount);
}

// Starts a list by pushing its stream and pointing current at it; the list's records are then run
// by the loop that called RunCommand. The calling stream keeps its read position, so playback
// resumes right after the call.
void GfxDeviceWorker::CallDisplayList(StreamRingBuffer& stream, StreamRingBuffer*& current)
{
    GfxPlaybackList* list = static_cast<GfxPlaybackList*>(stream.ReadValueType<void*>(8));
    if (list == nullptr)
        return;
    // The patches belong to the call record, so they are read before the depth check can return,
    // and before the list's data is played.
    list->ReadPatches(stream, IsPlaying(), m_Scratch);
    if (m_PlaybackTop >= m_PlaybackCapacity)
    {
        ErrorString("Display lists are nested deeper than the worker can play.");
        ThreadSharedObject::Release(list, kMemGfxDevice);
        return;
    }
    // The writer took the reference this playback drops at the list's end; a call inside a list
    // that plays is played again with every playback, so that playback takes its own.
    if (IsPlaying())
        list->Retain();
    m_PlaybackLists[m_PlaybackTop] = list;
    m_Playback[m_PlaybackTop].CreateFromMemory(const_cast<void*>(list->GetPlaybackData()), list->GetPlaybackSize());
    current = &m_Playback[m_PlaybackTop];
    ++m_PlaybackTop;
}

// Pops the playback that has ended and goes back to the stream that called it. An end record met
// with an empty stack changes nothing.
void GfxDeviceWorker::EndDisplayList(StreamRingBuffer*& current)
{
    if (m_PlaybackTop == 0)
        return;
    --m_PlaybackTop;
    ThreadSharedObject::Release(m_PlaybackLists[m_PlaybackTop], kMemGfxDevice);
    // Cleared so that the destructor does not release the same reference again.
    m_PlaybackLists[m_PlaybackTop] = nullptr;
    m_Playback[m_PlaybackTop].Release();
    // With two lists playing, the top drops from 2 to 1 and m_Playback[0] goes on; when the outer
    // one ends the top is 0 and the main stream takes over.
    current = m_PlaybackTop > 0 ? &m_Playback[m_PlaybackTop - 1] : m_MainStream;
}

void GfxDeviceWorker::RunCommand(StreamRingBuffer*& current)
{
    using namespace GfxDeviceWorkerDetail;
    // Bound once, before the switch, so that the release at the end applies to the stream this
    // record came from even when the handler has moved current elsewhere.
    StreamRingBuffer& stream = *current;
    const UInt32 command = stream.ReadValueType<UInt32>(4);
    switch (command)
    {
// Expands to one case per entry of the operations list, so an operation added there is replayed
// without a change here. Only the name and the sync column are used.
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command)                \
    case kGfxCmd_##Name:                                                              \
        Replay<kGfxDeviceOp_##Name, &GfxDevice::Name, GfxCommandCodec::Sync>(stream); \
        break;
#include "Runtime/GfxDevice/GfxDeviceOperations.def"

        case kGfxCmd_Quit:
            // Set before the signal, so the flag is already up when the sender of the quit wakes.
            m_Quit = true;
            m_Reply.Signal();
            break;
        case kGfxCmd_CallDisplayList: CallDisplayList(stream, current); break;
        case kGfxCmd_SetShadersThreadable: SetShadersThreadable(stream); break;
        case kGfxCmd_DynamicVBOReleaseChunk: ReleaseDynamicVBOChunk(stream); break;
        case kGfxCmd_DynamicVBODrawChunk: DrawDynamicVBOChunk(stream); break;
        case kGfxCmd_DisplayListEnd: EndDisplayList(current); break;
        case kGfxCmd_SetCurrentStream:
            // A null stream pointer is ignored and reading goes on in the present stream.
            if (StreamRingBuffer* next = static_cast<StreamRingBuffer*>(stream.ReadValueType<void*>(8)))
                current = next;
            break;
        case kGfxCmd_ReturnToMainStream:
            // The value is not needed, but it is part of the record and has to be taken out of the
            // stream.
            stream.ReadValueType<UInt32>(4);
            current = m_MainStream;
            break;
        // The previous id is stored only at the end of this method, so here it still names the
        // record before the unknown one.
        default: ReportUnhandledCommand(s_PreviousCommand.load(), command); break;
    }
    // Done once the handler is finished, because payload pointers may lead straight into the
    // stream, and the writer can reuse those bytes after this.
    stream.ReadReleaseData();
    s_PreviousCommand.store(command);
}
