#pragma once
// The worker of the threaded device: it owns the real device and, on its thread
// "OrvexGfxDeviceWorker", reads the records of the main stream one at a time and performs each on
// the real device (GfxCommandCodec.h gives every operation's record). It answers waiting writers
// through its reply semaphore, signals a present semaphore and a fence semaphore, counts passed
// CPU fences, keeps a statistics snapshot and plays recorded lists of records (display lists) on
// a stack of playback streams.
//
//   StreamRingBuffer stream(StreamRingBuffer::kModeThreaded, 8 * 1024 * 1024);
//   GfxDeviceWorker worker(4, &stream);
//   worker.StartWithDevice(device, true);   // the device is now the worker thread's
//   GfxCommandWriter writer(&stream);
//   writer.Clear(kGfxClearAll, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
//   writer.WriteCommand(kGfxCmd_Quit);
//   writer.Submit();
//   worker.WaitForReply();                   // then destroy the worker
//
// Threads: after start-up only the worker thread calls the real device, except while a writer
// holds it through the ownership records. The worker writes into memory the writer owns only
// where a record asks (reply slots, references written through); the writer reads it after the
// reply semaphore was signalled.

#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"
#include "Runtime/GfxDeviceThreaded/GfxCommandCodec.h"

#include <atomic>

#include <vector>

// A recorded run of records the worker can play in place of the main stream; the run ends with
// kGfxCmd_DisplayListEnd. A call record names the list and may carry values the list patches into
// its bytes before it plays.
class GfxPlaybackList : public ThreadSharedObject
{
public:
    virtual const void* GetPlaybackData() const = 0;
    virtual size_t GetPlaybackSize() const = 0;
    // Reads the values that follow a call record from the stream and stores them into the bytes
    // (they travel as payloads: `playing` when the call is read from a list that plays, `scratch`
    // for values streamed).
    virtual void ReadPatches(StreamRingBuffer& stream, bool playing, dynamic_array<UInt8>& scratch)
    {
        (void)stream;
        (void)playing;
        (void)scratch;
    }
};

class GfxDeviceWorker
{
public:
    enum Event
    {
        kEventPresentDone = 0,
        kEventConstructed = 1, // signalled once at construction; nothing waits on it
        kEventFencePassed = 2,
        kEventCount
    };

    // playbackCapacity lists may play nested; records are read from mainStream.
    GfxDeviceWorker(int playbackCapacity, StreamRingBuffer* mainStream);
    // Stops and joins the thread (a writer ends it with kGfxCmd_Quit first), makes the destroying
    // thread the real device's owner and destroys the real device.
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void ReportUnhandledCommand(UInt32 previousCommand, UInt32 command);
    virtual int GetThreadProcessor() const { return -1; }
    virtual int GetThreadPriority() const { return kNormalPriority; }
    // Performs records of the current stream until kGfxCmd_Quit.
    virtual void Run();

    // Creates the real device for the renderer on the calling thread and starts with it; null
    // (no thread) when it cannot be created.
    GfxDevice* Startup(GfxDeviceRenderer renderer, bool startThread, UInt32 passedOnFlags);
    // Registers the device as the real device, owned by the calling thread, and with startThread
    // releases it here and starts the worker thread, which takes it. The worker destroys it.
    void StartWithDevice(GfxDevice* device, bool startThread);

    // Reads one record of the stream `current` points at and performs it; a record that calls or
    // ends a list, or switches streams, points `current` at the stream to read next. Each thread
    // that plays keeps its own: the worker thread in Run, a thread holding the device in
    // CallImmediate, so the idle worker never reads the list another thread plays.
    void RunCommand(StreamRingBuffer*& current);
    // Plays a list to its end on the calling thread (a writer without a worker thread).
    void CallImmediate(GfxPlaybackList* list);

    const void* ReadBufferData(StreamRingBuffer& stream, size_t size, bool byPointer);

    void WaitForReply() { m_Reply.WaitForSignal(); }
    void WaitForEvent(int event) { m_Events[event].WaitForSignal(); }
    // Returns once the worker has passed the fence (at once when it has).
    void WaitOnCPUFence(UInt32 fence);
    // The snapshot's draw counters and worker time, as of the last kGfxCmd_SynchronizeStats.
    void GetLastFrameStats(GfxDeviceStats& stats);

    GfxDevice* GetRealDevice() const { return m_Device; }
    bool IsThreadRunning() const { return m_Thread != nullptr; }
    UInt32 GetPassedFenceCount() const { return m_PassedFences.load(std::memory_order_acquire); }
    UInt32 GetLastPresentedFrame() const { return m_LastPresentedFrame.load(std::memory_order_acquire); }
    bool OwnsDevice() const { return m_OwnsDevice.load(); }
    // How often the present semaphore was signalled.
    UInt32 GetPresentSignalCount() const { return m_PresentSignals.load(); }
    bool IsQuitRequested() const { return m_Quit.load(); }
    int GetPlaybackDepth() const { return m_PlaybackTop; }
    // Records name the client's state objects (GfxClientRecords.h): the worker performs them with
    // the real objects behind them.
    void SetResolvesClientObjects(bool resolves) { m_ResolvesClientObjects = resolves; }

private:
    static void* ThreadEntry(void* self);

    template<GfxDeviceOp Op, auto Method, GfxCommandCodec::SyncColumn Sync>
    void Replay(StreamRingBuffer& stream);
    template<GfxDeviceOp Op>
    bool ReplayClientRecord(StreamRingBuffer& stream);
    template<GfxDeviceOp Op, auto Method, GfxCommandCodec::SyncColumn Sync>
    void ReplayCall(StreamRingBuffer& stream);
    template<GfxDeviceOp Op, GfxCommandCodec::SyncColumn Sync, typename Signature>
    bool ReadRecord(StreamRingBuffer& stream, typename Signature::Stored& values, GfxCommandCodec::Reply& reply);
    template<GfxDeviceOp Op, typename Stored>
    void ResolveClientArrays(Stored& values);
    template<GfxDeviceOp Op, auto Method, typename Stored>
    void Perform(Stored& values, const GfxCommandCodec::Reply& reply, bool resolves);
    template<GfxDeviceOp Op, typename Stored>
    bool PerformWithClientObjects(Stored& values);
    template<typename Proxy, typename Named>
    bool DeleteClientProxy(Named* named, void (GfxDevice::*destroy)(Named*));
    template<auto Method, typename Stored>
    void Call(Stored& values, const GfxCommandCodec::Reply& reply, bool resolves);
    template<GfxDeviceOp Op>
    void KeepAfterRecord(StreamRingBuffer& stream);
    template<GfxDeviceOp Op, typename Tuple, size_t... K>
    void ReadPayloads(StreamRingBuffer& stream, Tuple& values, std::index_sequence<K...>);
    template<GfxDeviceOp Op, size_t K, typename Tuple>
    void ReadPayload(StreamRingBuffer& stream, Tuple& values);
    template<typename P, typename Stored>
    static decltype(auto) LoadArgument(Stored& stored, bool resolves);

    void PresentFrame(StreamRingBuffer& stream);
    void SetShadersThreadable(StreamRingBuffer& stream);
    void EndStagedBufferWrite(StreamRingBuffer& stream);
    void CreateClientSurface(StreamRingBuffer& stream, bool color);
    void ReleaseDynamicVBOChunk(StreamRingBuffer& stream);
    void DrawDynamicVBOChunk(StreamRingBuffer& stream);
    void CallDisplayList(StreamRingBuffer& stream, StreamRingBuffer*& current);
    void EndDisplayList(StreamRingBuffer*& current);
    bool IsPlaying() const { return m_PlaybackTop > 0; }

    // The streamed last payload of a record (a texture's bytes: freed after an upload).
    dynamic_array<UInt8> m_Scratch;
    // Aligned copies of the payloads of one record whose type needs more than the stream's 4 bytes.
    static constexpr size_t kMaxAlignedPayloads = 16;
    std::vector<UInt8> m_AlignedPayloads[kMaxAlignedPayloads];
    // The payloads of one record before its last (by position; each stage's value record for
    // kGfxCmd_SetShadersThreadable), which the worker keeps while it reads the rest.
    dynamic_array<UInt8> m_KeptPayloads[kMaxAlignedPayloads];
    Semaphore m_Events[kEventCount];
    Semaphore m_Unused;
    Semaphore m_Reply;
    Mutex m_StatsMutex;
    GfxDeviceStats m_StatsSnapshot;
    GfxDevice* m_Device;
    Thread* m_Thread;
    StreamRingBuffer* m_MainStream;
    StreamRingBuffer* m_Playback;
    GfxPlaybackList** m_PlaybackLists;
    int m_PlaybackTop;
    int m_PlaybackCapacity;
    std::atomic<UInt32> m_PassedFences;
    std::atomic<UInt32> m_LastPresentedFrame;
    std::atomic<bool> m_OwnsDevice;
    std::atomic<UInt32> m_PresentSignals{0};
    std::atomic<bool> m_Quit;
    // The sheet a flattened property sheet is read into for its call.
    ShaderPropertySheet m_FlatSheet;
    double m_ReaderBlockedAtFrameStart;
    bool m_ResolvesClientObjects = false;
    // Copies of record arrays with the client's buffers replaced by the real ones.
    std::vector<VertexStreamSource> m_ResolvedStreams;
    std::vector<GeometryJobRecord> m_ResolvedJobs;
};
