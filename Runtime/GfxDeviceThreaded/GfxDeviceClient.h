#pragma once
// The device the engine talks to when graphics run threaded: every operation is either written as
// a record of the command stream for the worker (GfxDeviceWorker.h), which performs it on the real
// device on its own thread, or, while the calling thread holds the real device, made on the real
// device at once. What callers ask back without needing the real device (matrices, viewport,
// scissor, active targets, flags, state objects) the client answers from its own mirror. Buffers,
// pose buffers, vertex declarations and render surfaces are the client's own records, handed out at
// once; the worker makes the real objects behind them. What needs the real device's answer
// (programs, read-backs) waits for the worker's reply.
//
//   GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded);
//   device->BeginFrame();            // waits only while the previous present is not reached
//   ...                              // records
//   device->EndFrame();
//   device->PresentFrame(0);
//
// One thread drives the client: the one that created it. The client is a threadable device: the
// shader layer hands it prepared parameter blocks, which it copies into the stream.

#include "Runtime/GfxDeviceThreaded/GfxClientRecords.h"
#include "Runtime/GfxDeviceThreaded/GfxCommandWriter.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"

#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

// Creation flags of CreateClientGfxDevice.
enum GfxClientFlags : UInt32
{
    kGfxClientThreaded = 0x1,  // a worker thread and the 8 MB main stream
    kGfxClientPassedOn = 0x2,  // handed on to the real device's creation
    kGfxClientDirect = 0x4,    // no client: the real device itself
    kGfxClientNoDevice = 0x8,  // no real device and no worker: the client answers alone
    kGfxClientNoThread = 0x10, // with kGfxClientThreaded: the worker object without its thread
    kGfxClientNoWorker = 0x20, // no worker object (only with kGfxClientNoDevice)
};

class GfxDeviceClient;

// A recorded sequence of device calls that plays again with each call (GfxDeviceClient's
// BeginRecording and EndRecording make it). The list is shared with the worker while it plays:
// its owner drops its reference with ThreadSharedObject::Release under the label GfxDevice.
class ThreadedDisplayList : public GfxPlaybackList
{
public:
    static const int kPatchGroupCount = 5;
    // The bytes of one value of the group in a call record and in the list.
    static size_t GetPatchValueSize(int group);

    ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, size_t size);

    // Plays the list: a call record for the worker, or at once on this thread when the client
    // does not record.
    void Call(const ShaderPropertySheet& properties);

    const void* GetPlaybackData() const override { return m_Bytes.data(); }
    size_t GetPlaybackSize() const override { return m_Bytes.size(); }
    // The lists this one calls: it holds one reference on each while it exists.
    void AdoptCalledLists(dynamic_array<ThreadedDisplayList*>& lists);
    // The values patched at every call: floats, vectors, matrices, textures, buffers (the offsets
    // are the values' places in the list's bytes).
    void AdoptPatches(dynamic_array<ValuePatch> (&patches)[kPatchGroupCount]);
    size_t GetPatchCount(int group) const { return m_Patches[group].size(); }

    // The worker's part of a call: the values that follow the call record go into the bytes.
    void ReadPatches(StreamRingBuffer& stream, bool playing, dynamic_array<UInt8>& scratch) override;

protected:
    ~ThreadedDisplayList() override;

private:
    // The values of every patch found against the sheet and the client's built-in values, after
    // a call record.
    void WritePatches(GfxCommandWriter& writer, const ShaderPropertySheet& properties) const;
    // The same values stored straight into the bytes.
    void ApplyPatches(const ShaderPropertySheet& properties);

    GfxDeviceClient& m_Client;
    dynamic_array<UInt8> m_Bytes;
    dynamic_array<ThreadedDisplayList*> m_CalledLists;
    dynamic_array<ValuePatch> m_Patches[kPatchGroupCount];
};

class GfxDeviceClient : public GfxThreadableDevice
{
public:
    static const size_t kMainStreamSize = 8 * 1024 * 1024;

    explicit GfxDeviceClient(UInt32 flags);
    ~GfxDeviceClient() override;

#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command) Return Name Params override;
#include "Runtime/GfxDevice/GfxDeviceOperations.def"
    void SetShadersThreadable(const ShaderPassPrograms& programs, const GpuProgramParameters* const* parameters,
                              const ShaderPropertySheet& properties) override;

    // Makes the real device for the renderer through the worker (which starts its thread when the
    // client is threaded) and attaches it; false when it cannot be made.
    bool Startup(GfxDeviceRenderer renderer);
    // The same with a real device made by the caller (allocated under GfxDevice), which the
    // worker destroys.
    bool StartupWithDevice(GfxDevice* device);
    // Copies what the client keeps of the real device and makes its state presets there.
    void SetRealDevice(GfxDevice* device);

    GfxDevice* GetRealDevice() const
    {
        return m_RealDevice;
    }
    GfxDeviceWorker* GetWorker() const
    {
        return m_Worker;
    }
    bool IsThreaded() const
    {
        return m_Threaded;
    }
    bool IsSerializing() const
    {
        return m_Serialize;
    }
    UInt32 GetCreationFlags() const
    {
        return m_Flags;
    }
    bool IsPresentPending() const
    {
        return m_PresentPending;
    }
    UInt32 GetFrameCounter() const
    {
        return m_FrameCounter;
    }
    int GetThreadOwnershipDepth() const
    {
        return m_OwnershipDepth;
    }
    size_t GetBlendStateMapSize() const
    {
        return m_BlendStates.size();
    }
    size_t GetRasterStateMapSize() const
    {
        return m_RasterStates.size();
    }
    size_t GetVertexDeclarationCount() const
    {
        return m_Declarations.GetCount();
    }
    StreamRingBuffer* GetMainStream()
    {
        return m_Threaded ? &m_MainStream : nullptr;
    }
    GfxCommandWriter& GetWriter()
    {
        return m_Writer;
    }

    // Called with the id of every record the client writes (tests watch the stream with it).
    typedef void RecordObserver(void* userData, UInt32 command);
    void SetRecordObserver(RecordObserver* observer, void* userData)
    {
        m_Writer.SetObserver(observer, userData);
    }

    // Display lists: the calls between the two are recorded instead of performed; ending plays
    // the list once and gives it back, or no list and false when it holds a call that cannot be
    // played again (a texture upload, a debug name, ...), which still took effect.
    void BeginRecording();
    bool EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet& properties);
    bool IsRecordingList() const
    {
        return m_RecordingDepth > 0;
    }
    // A list called while another is recorded: the recorded one keeps it alive.
    void NoteCalledWhileRecording(ThreadedDisplayList* list)
    {
        m_CalledLists.push_back(list);
    }

    // Used by the generated operations.
    template<GfxDeviceOp Op, auto Method, auto WriterMethod, GfxCommandCodec::SyncColumn Sync, typename... A>
    auto Pass(A&&... arguments);

private:
    template<GfxDeviceOp Op>
    bool Records() const;
    void SubmitAndWait();
    GfxBuffer* CreateBuffer(GfxBufferKind kind);
    // Returns once the worker has performed every record written so far.
    void WaitForWorker();
    void Present(bool hasArgument, int value);
    void CreatePresets();
    template<typename Record, typename Description, typename Map, typename CreateOnDevice>
    Record* FindOrCreateState(Map& map, const Description& description, GfxDeviceOp op, CreateOnDevice create);
    void UpdateWorldView();
    // Frees the batch copies the worker is done with.
    void ReleasePassedBatchCopies();
    // Render surfaces: the client's records, made at once.
    ClientRenderSurface* NewClientSurface(bool color);
    bool CreateSurfacePlatform(RenderSurfaceBase* surface, int format, bool color);
    void EnsureBackBufferRecords();
    // The back-buffer records take the descriptions given and, where given, their real records.
    void SetBackBufferRecords(const RenderSurfaceBase* color, const RenderSurfaceBase* depth,
                              RenderSurfaceBase* realColor, RenderSurfaceBase* realDepth);
    template<typename Write>
    void WriteToMainStream(Write write);
    // The client's record standing for a surface: the surface itself when the client made it; for
    // a record of the real device's that a caller hands over (the displays' surfaces), a record of
    // the client's naming it, made on first sight and kept until the client goes.
    RenderSurfaceBase* ClientRecordOf(RenderSurfaceBase* surface);

    // While a list is recorded, a call that waits for its answer goes to the main stream.
    template<typename Write>
    void WriteWaiting(Write write);
    template<GfxDeviceOp Op>
    void NoteRecorded();

    UInt32 m_Flags;
    GfxDeviceWorker* m_Worker;
    GfxDevice* m_RealDevice;
    bool m_Threaded;
    bool m_Serialize;
    StreamRingBuffer m_MainStream;
    StreamRingBuffer m_RecordingStream;
    GfxCommandWriter m_Writer;
    int m_RecordingDepth = 0;
    bool m_NotReplayable = false;
    dynamic_array<ThreadedDisplayList*> m_CalledLists{kMemGfxDevice};
    // The values of the list being recorded that are patched at every call.
    dynamic_array<ValuePatch> m_RecordedPatches[ThreadedDisplayList::kPatchGroupCount];

    ClientDeviceBlendState m_BlendPresets[16];
    ClientDeviceDepthState m_DepthPresets[18];
    ClientDeviceRasterState m_RasterPresets[3];
    bool m_PresetsEnabled;
    template<typename T>
    struct DescriptionLess
    {
        bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
    };
    std::map<GfxBlendState, ClientDeviceBlendState*, DescriptionLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, ClientDeviceDepthState*, DescriptionLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, ClientDeviceStencilState*, DescriptionLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, ClientDeviceRasterState*, DescriptionLess<GfxRasterState>> m_RasterStates;

    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_UserProjection;
    Matrix4x4f m_DeviceProjection;
    Matrix4x4f m_WorldView;
    UInt32 m_DirtyMask;
    RectInt m_Viewport;
    RectInt m_Scissor;
    int m_ScissorEnabled;
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets];
    RenderSurfaceBase* m_ActiveDepth;
    int m_ActiveCount;
    bool m_ActiveStages[kShaderTypeCount];
    int m_OwnershipDepth;
    UInt32 m_CpuFence;
    int m_DeviceKey;
    UInt32 m_FrameCounter;
    bool m_PresentPending;
    bool m_Wireframe;
    bool m_SRGBWrite;
    ThreadedVertexDeclarationCache m_Declarations;
    // The render-surface records the client made, and those it made for real records handed over.
    std::unordered_set<const RenderSurfaceBase*> m_OwnSurfaces;
    std::unordered_map<const RenderSurfaceBase*, ClientRenderSurface*> m_AdoptedSurfaces;
    double m_WriterBlockedAtFrameStart = 0.0;
    // The vertices and indices of recorded dynamic batches: the caller's memory may change or go
    // before the worker draws, so each mesh's range travels as a copy, kept until the CPU fence
    // after it has passed.
    struct BatchCopy
    {
        UInt32 fence;
        dynamic_array<UInt8> bytes;
    };
    std::deque<BatchCopy> m_BatchCopies;
};

// The device the engine uses with the flags: the real device for the renderer itself with
// kGfxClientDirect, else a client in front of it (null when the real device cannot be made).
// Prints "GfxDevice: creating device client; threaded=<0|1>" and sets the threading mode in use.
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, UInt32 flags);

template<GfxDeviceOp Op, auto Method, auto WriterMethod, GfxCommandCodec::SyncColumn Sync, typename... A>
auto GfxDeviceClient::Pass(A&&... arguments)
{
    using namespace GfxCommandCodec;
    using Return = typename Operation<decltype(Method)>::Return;
    if (!Records<Op>())
    {
        if (m_RealDevice == nullptr)
            return Return();
        return (m_RealDevice->*Method)(ResolveClientObject(arguments)...);
    }
    NoteRecorded<Op>();
    if constexpr (kHasReply<Op, Sync>)
    {
        if constexpr (std::is_void_v<Return>)
        {
            WriteWaiting([&] {
                m_Writer.ExpectReply(nullptr, m_Worker != nullptr);
                (m_Writer.*WriterMethod)(arguments...);
            });
        }
        else
        {
            Return answer{};
            WriteWaiting([&] {
                m_Writer.ExpectReply(&answer, m_Worker != nullptr);
                (m_Writer.*WriterMethod)(arguments...);
            });
            return answer;
        }
    }
    else
    {
        (m_Writer.*WriterMethod)(arguments...);
        return Return();
    }
}

template<typename Write>
void GfxDeviceClient::WriteWaiting(Write write)
{
    if (m_RecordingDepth == 0)
    {
        write();
        SubmitAndWait();
        return;
    }
    // Only the main stream reaches the worker now; the list plays later.
    m_Writer.SetStream(&m_MainStream, false);
    write();
    SubmitAndWait();
    m_Writer.SetStream(&m_RecordingStream, true);
}

template<GfxDeviceOp Op>
void GfxDeviceClient::NoteRecorded()
{
    if constexpr (Op == kGfxDeviceOp_DestroySubProgram || Op == kGfxDeviceOp_UploadTexture2D ||
                  Op == kGfxDeviceOp_UploadTextureSubData2D || Op == kGfxDeviceOp_UploadTextureCube ||
                  Op == kGfxDeviceOp_UploadTexture3D || Op == kGfxDeviceOp_CreateSparseTexture ||
                  Op == kGfxDeviceOp_UploadSparseTextureTile || Op == kGfxDeviceOp_SetComputeBufferData ||
                  Op == kGfxDeviceOp_CreateComputeProgram || Op == kGfxDeviceOp_SetTextureName ||
                  Op == kGfxDeviceOp_SetRenderSurfaceName || Op == kGfxDeviceOp_SetBufferName ||
                  Op == kGfxDeviceOp_SetGpuProgramName)
    {
        if (m_RecordingDepth > 0)
            m_NotReplayable = true;
    }
}
