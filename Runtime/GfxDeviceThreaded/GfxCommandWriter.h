#pragma once
// Writes device calls as records of the command stream (GfxCommandCodec.h): one function per
// operation of the list, named and typed as the operation, plus the stream's own records. The
// writer never waits for the worker itself; a caller that needs an answer asks for it first
// (ExpectReply), submits, and sleeps on the worker's reply semaphore.
//
//   GfxCommandWriter writer(&stream);
//   writer.SetViewport(rect);
//   RectInt answer;
//   writer.ExpectReply(nullptr, true);
//   writer.GetViewport(answer);   // the worker writes through the reference
//   writer.Submit();
//   worker.WaitForReply();
//
// Records are made visible to the worker by Submit (a payload submits by itself). So that the
// ring can never fill with records the worker cannot see, the writer also submits after every
// kAutoSubmitRecords records.

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDeviceThreaded/GfxCommandCodec.h"

class GfxCommandWriter
{
public:
    static const int kAutoSubmitRecords = 64;

    // Flags word of the present record.
    enum PresentFlags : UInt32
    {
        kPresentSignal = 1 << 0,      // the worker signals its present semaphore when done
        kPresentHasArgument = 1 << 8, // the argument of PresentFrame follows
    };

    explicit GfxCommandWriter(StreamRingBuffer* stream = nullptr, bool recording = false)
        : m_Stream(stream), m_Recording(recording)
    {
    }

    // The stream records go to; a recording stream never streams its payloads.
    void SetStream(StreamRingBuffer* stream, bool recording)
    {
        m_Stream = stream;
        m_Recording = recording;
    }
    StreamRingBuffer* GetStream() const { return m_Stream; }
    bool IsRecording() const { return m_Recording; }

    // The next record with a reply block stores its answer at slot (of the operation's return
    // type; null: nowhere) and, with signal, has the worker signal its reply semaphore after it.
    void ExpectReply(void* slot, bool signal)
    {
        m_ReplySlot = slot;
        m_ReplySignal = signal;
    }

    // The operations.
#define GFX_DEVICE_OP(Return, Name, Params, Args, Kind, Sync, Command)            \
    void Name Params                                                              \
    {                                                                             \
        Write<kGfxDeviceOp_##Name, &GfxDevice::Name, GfxCommandCodec::Sync> Args; \
    }
#include "Runtime/GfxDevice/GfxDeviceOperations.def"

    // PresentFrame with the present record's own fields.
    void WritePresentFrame(UInt32 flags, UInt32 frameNumber, int argument);
    // A record of only its id (kGfxCmd_Quit, kGfxCmd_DisplayListEnd).
    void WriteCommand(GfxCommand command);
    // A record of its id and one pointer-sized value (kGfxCmd_CallDisplayList's list,
    // kGfxCmd_SetCurrentStream's stream).
    void WriteCommand(GfxCommand command, const void* value);
    // kGfxCmd_ReturnToMainStream with the id of the stream that ends.
    void WriteReturnToMainStream(UInt32 id);
    // Any 32-bit word as a record id (a damaged stream, in tests).
    void WriteRawId(UInt32 id);
    // kGfxCmd_SetShadersThreadable: the programs and parameter objects of the six stages, each
    // stage's value record copied, and the sheet when a stage with a program has no record. With
    // outValueOffsets, each copied record's offset from the start of the stream's buffer (of use
    // for a recording stream, whose bytes stay in one block).
    void WriteSetShadersThreadable(const ShaderPassPrograms& programs, const GpuProgramParameters* const* parameters,
                                   const ShaderPropertySheet& properties, UInt32* outValueOffsets = nullptr);

    // kGfxCmd_EndBufferWrite as the client writes it: the staged bytes of a write into its buffer,
    // always copied into the stream.
    void WriteStagedBufferWrite(GfxBuffer* buffer, UInt32 offset, UInt32 count, UInt64 bufferSize, const void* bytes);
    // kGfxCmd_CreateColorSurfacePlatform or kGfxCmd_CreateDepthSurfacePlatform as the client
    // writes them: the client's surface, the format and a copy of the surface's description.
    void WriteClientSurfaceCreation(GfxCommand command, RenderSurfaceBase* surface, int format);
    // kGfxCmd_DestroySubProgram as the client writes it: the sub-program and the parameters the
    // worker frees.
    void WriteClientSubProgramDestruction(ShaderSubProgram* subProgram, GpuProgramParameters* parameters);
    // kGfxCmd_DynamicVBOReleaseChunk: the chunk's counts and handle, then its vertex bytes and
    // (with indices) its 16-bit indices, always streamed.
    void WriteDynamicVBOReleaseChunk(UInt32 stride, UInt32 vertexCount, UInt32 indexCount, GfxPrimitiveType topology,
                                     const DynamicVBOChunkHandle& chunk, const void* vertices, const UInt16* indices);
    // kGfxCmd_DynamicVBODrawChunk: the chunk's draw with its sub-ranges (none: the whole chunk).
    void WriteDynamicVBODrawChunk(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings,
                                  UInt32 channelMask, VertexDeclaration* declaration,
                                  const DynamicVBOSubRange* subRanges, int subRangeCount);

    // Called with the id of every record written.
    typedef void Observer(void* userData, UInt32 command);
    void SetObserver(Observer* observer, void* userData)
    {
        m_Observer = observer;
        m_ObserverData = userData;
    }

    void Submit();

private:
    template<GfxDeviceOp Op, auto Method, GfxCommandCodec::SyncColumn Sync, typename... A>
    void Write(A&&... arguments);
    template<GfxDeviceOp Op, typename Tuple, size_t... K>
    void WritePayloads(const Tuple& values, std::index_sequence<K...>);
    template<GfxDeviceOp Op, size_t K, typename Tuple>
    void WritePayload(const Tuple& values);
    void RecordWritten();

    StreamRingBuffer* m_Stream;
    bool m_Recording;
    void* m_ReplySlot = nullptr;
    bool m_ReplySignal = false;
    int m_Unsubmitted = 0;
    Observer* m_Observer = nullptr;
    void* m_ObserverData = nullptr;
    // Where a payload the writer makes itself (a flattened sheet) is made before it is streamed.
    dynamic_array<UInt8> m_Staging{kMemGfxThread};
};

template<GfxDeviceOp Op, auto Method, GfxCommandCodec::SyncColumn Sync, typename... A>
void GfxCommandWriter::Write(A&&... arguments)
{
    using namespace GfxCommandCodec;
    using Signature = Operation<decltype(Method)>;
    using Stored = typename Signature::Stored;
    static_assert(Sync != COPY || Payloads<Op>::kCount > 0, "a COPY operation lists the data it copies");

    if constexpr (Op == kGfxDeviceOp_PresentFrame)
    {
        WritePresentFrame(kPresentHasArgument, 0, arguments...);
    }
    else
    {
        const Stored values = [&]<size_t... I>(std::index_sequence<I...>)
        {
            return Stored{Arg<std::tuple_element_t<I, typename Signature::Parameters>>::Store(arguments)...};
        }
        (std::index_sequence_for<A...>{});

        m_Stream->WriteValueType<UInt32>(GetGfxCommandOfOperation(Op), 4);
        if (m_Observer != nullptr)
            m_Observer(m_ObserverData, GetGfxCommandOfOperation(Op));
        if constexpr (Signature::kCount > 0)
        {
            if (void* block = m_Stream->GetWriteDataPointer(Packing<Stored>::kSize, Packing<Stored>::kAlignment))
            {
                std::memset(block, 0, Packing<Stored>::kSize);
                PackArguments(static_cast<UInt8*>(block), values, std::make_index_sequence<Signature::kCount>{});
            }
        }
        if constexpr (kHasReply<Op, Sync>)
        {
            m_Stream->WriteValueType(Reply{m_ReplySlot, m_ReplySignal ? 1U : 0U, 0}, 8);
            m_ReplySlot = nullptr;
            m_ReplySignal = false;
        }
        WritePayloads<Op>(values, std::make_index_sequence<size_t(Payloads<Op>::kCount)>{});
        RecordWritten();
    }
}

template<GfxDeviceOp Op, typename Tuple, size_t... K>
void GfxCommandWriter::WritePayloads(const Tuple& values, std::index_sequence<K...>)
{
    (WritePayload<Op, K>(values), ...);
}

template<GfxDeviceOp Op, size_t K, typename Tuple>
void GfxCommandWriter::WritePayload(const Tuple& values)
{
    using namespace GfxCommandCodec;
    constexpr PayloadSpec spec = Payloads<Op>::kSpecs[K];
    const auto pointer = std::get<spec.argument>(values);
    if constexpr (spec.form == kPayloadText)
        WriteText(*m_Stream, pointer, m_Recording);
    else if constexpr (spec.form == kPayloadSheet)
        WriteSheet(*m_Stream, *pointer, m_Recording, m_Staging);
    else
    {
        const size_t size = Payloads<Op>::Size(int(K), values);
        if (size != 0)
            WriteBufferData(*m_Stream, pointer, size, Payloads<Op>::ByPointer(int(K), values), m_Recording);
    }
}
