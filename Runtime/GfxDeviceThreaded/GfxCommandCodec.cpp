#include "Runtime/GfxDeviceThreaded/GfxCommandCodec.h"

#include "Runtime/GfxDeviceThreaded/GfxCommandWriter.h"

namespace GfxCommandCodec
{
void WriteBufferData(StreamRingBuffer& stream, const void* data, size_t size, bool byPointer, bool recording)
{
    if (byPointer)
    {
        stream.WriteValueType<const void*>(data);
        stream.WriteSubmitData();
        return;
    }
    if (size > stream.GetHalfSize() && !recording)
    {
        stream.WriteStreamingData(data, UInt32(size), kStreamingChunkSize, kStreamingAlignment);
        return;
    }
    // Submitting first lets the worker run up to here while the copy below may wait for room.
    stream.WriteSubmitData();
    if (void* block = stream.GetWriteDataPointer(AlignUp(size, 4), 4))
        std::memcpy(block, data, size);
    stream.WriteSubmitData();
}

const void* ReadBufferData(StreamRingBuffer& stream, size_t size, bool byPointer, bool playing,
                           dynamic_array<UInt8>& scratch)
{
    if (byPointer)
    {
        const void* data = stream.ReadValueType<const void*>();
        stream.ReadReleaseData();
        return data;
    }
    if (size > stream.GetHalfSize() && !playing)
    {
        scratch.resize_uninitialized(size);
        stream.ReadStreamingData(scratch.data(), UInt32(size), kStreamingChunkSize, kStreamingAlignment);
        return scratch.data();
    }
    // Handing back what came before lets a writer waiting for room for this payload go on.
    stream.ReadReleaseData();
    return stream.GetReadDataPointer(AlignUp(size, 4), 4);
}

void WriteText(StreamRingBuffer& stream, const char* text)
{
    const UInt32 length = TextLength(text);
    stream.WriteValueType<UInt32>(length, 4);
    if (char* block = static_cast<char*>(stream.GetWriteDataPointer(AlignUp(length, 4), 4)))
    {
        std::memset(block, 0, AlignUp(length, 4));
        if (text != nullptr)
            std::memcpy(block, text, length - 1);
    }
}

const char* ReadText(StreamRingBuffer& stream)
{
    const UInt32 length = stream.ReadValueType<UInt32>(4);
    return static_cast<const char*>(stream.GetReadDataPointer(AlignUp(length, 4), 4));
}

void WriteSheet(StreamRingBuffer& stream, const ShaderPropertySheet& sheet)
{
    const UInt32 size = UInt32(sheet.GetFlatSize());
    stream.WriteValueType<UInt32>(size, 4);
    if (void* block = stream.GetWriteDataPointer(AlignUp(size, 4), 4))
        sheet.WriteToFlatBuffer(block);
}

void ReadSheet(StreamRingBuffer& stream, ShaderPropertySheet& sheet)
{
    const UInt32 size = stream.ReadValueType<UInt32>(4);
    const void* block = stream.GetReadDataPointer(AlignUp(size, 4), 4);
    // The sheet only reads the block: the worker's call never writes a property.
    if (block == nullptr || !sheet.ReadFromFlatBuffer(const_cast<void*>(block), size))
        sheet.ReadFromFlatBuffer(nullptr, 0);
}
} // namespace GfxCommandCodec

void GfxCommandWriter::WritePresentFrame(UInt32 flags, UInt32 frameNumber, int argument)
{
    m_Stream->WriteValueType<UInt32>(kGfxCmd_PresentFrame, 4);
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, kGfxCmd_PresentFrame);
    const UInt32 words[2] = {flags, frameNumber};
    if (void* block = m_Stream->GetWriteDataPointer(sizeof(words), 4))
        std::memcpy(block, words, sizeof(words));
    if ((flags & kPresentHasArgument) != 0)
        m_Stream->WriteValueType<SInt32>(argument, 4);
    RecordWritten();
}

void GfxCommandWriter::WriteSetShadersThreadable(const ShaderPassPrograms& programs,
                                                 const GpuProgramParameters* const* parameters,
                                                 const ShaderPropertySheet& properties, UInt32* outValueOffsets)
{
    using namespace GfxCommandCodec;
    m_Stream->WriteValueType<UInt32>(kGfxCmd_SetShadersThreadable, 4);
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, kGfxCmd_SetShadersThreadable);
    const size_t programBytes = sizeof(programs.programs);
    const size_t parameterBytes = sizeof(GpuProgramParameters*) * kShaderTypeCount;
    if (UInt8* block = static_cast<UInt8*>(m_Stream->GetWriteDataPointer(programBytes + parameterBytes, 8)))
    {
        std::memcpy(block, programs.programs, programBytes);
        std::memcpy(block + programBytes, parameters, parameterBytes);
    }
    bool needsSheet = false;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (programs.programs[stage] == nullptr)
            continue;
        const UInt32 size = programs.values[stage] != nullptr ? programs.valueSizes[stage] : 0;
        needsSheet |= programs.values[stage] == nullptr;
        m_Stream->WriteValueType<UInt32>(size, 4);
        if (size != 0)
        {
            if (void* values = m_Stream->GetWriteDataPointer(AlignUp(size, 4), 4))
            {
                std::memcpy(values, programs.values[stage], size);
                if (outValueOffsets != nullptr)
                    outValueOffsets[stage] =
                        UInt32(static_cast<const UInt8*>(values) - static_cast<const UInt8*>(m_Stream->GetBuffer()));
            }
        }
    }
    // The device reads the sheet only for a stage without a value record.
    if (needsSheet)
        WriteSheet(*m_Stream, properties);
    else
        m_Stream->WriteValueType<UInt32>(0, 4);
    RecordWritten();
}

void GfxCommandWriter::WriteStagedBufferWrite(GfxBuffer* buffer, UInt32 offset, UInt32 count, UInt64 bufferSize,
                                              const void* bytes)
{
    using namespace GfxCommandCodec;
    m_Stream->WriteValueType<UInt32>(kGfxCmd_EndBufferWrite, 4);
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, kGfxCmd_EndBufferWrite);
    m_Stream->WriteValueType(StagedBufferWriteRecord{buffer, offset, count, bufferSize});
    WriteBufferData(*m_Stream, bytes, count, false, m_Recording);
    RecordWritten();
}

void GfxCommandWriter::WriteClientSurfaceCreation(GfxCommand command, RenderSurfaceBase* surface, int format)
{
    using namespace GfxCommandCodec;
    m_Stream->WriteValueType<UInt32>(command, 4);
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, command);
    ClientSurfaceCreationRecord record{surface, SInt32(format), 0, *surface};
    m_Stream->WriteValueType(record, 8);
    RecordWritten();
}

void GfxCommandWriter::WriteClientSubProgramDestruction(ShaderSubProgram* subProgram, GpuProgramParameters* parameters)
{
    using namespace GfxCommandCodec;
    m_Stream->WriteValueType<UInt32>(kGfxCmd_DestroySubProgram, 4);
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, kGfxCmd_DestroySubProgram);
    m_Stream->WriteValueType(ClientSubProgramDestructionRecord{subProgram, parameters}, 8);
    RecordWritten();
}

void GfxCommandWriter::WriteDynamicVBOReleaseChunk(UInt32 stride, UInt32 vertexCount, UInt32 indexCount,
                                                   GfxPrimitiveType topology, const DynamicVBOChunkHandle& chunk,
                                                   const void* vertices, const UInt16* indices)
{
    using namespace GfxCommandCodec;
    m_Stream->WriteValueType<UInt32>(kGfxCmd_DynamicVBOReleaseChunk, 4);
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, kGfxCmd_DynamicVBOReleaseChunk);
    m_Stream->WriteValueType(DynamicVBOReleaseRecord{stride, vertexCount, indexCount, SInt32(topology), chunk});
    m_Stream->WriteStreamingData(vertices, stride * vertexCount, kStreamingChunkSize, kStreamingAlignment);
    if (indexCount != 0)
        m_Stream->WriteStreamingData(indices, UInt32(sizeof(UInt16)) * indexCount, kStreamingChunkSize,
                                     kStreamingAlignment);
    RecordWritten();
}

void GfxCommandWriter::WriteDynamicVBODrawChunk(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings,
                                                UInt32 channelMask, VertexDeclaration* declaration,
                                                const DynamicVBOSubRange* subRanges, int subRangeCount)
{
    using namespace GfxCommandCodec;
    m_Stream->WriteValueType<UInt32>(kGfxCmd_DynamicVBODrawChunk, 4);
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, kGfxCmd_DynamicVBODrawChunk);
    DynamicVBODrawRecord record;
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.bindings = bindings;
    record.channelMask = channelMask;
    record.declaration = declaration;
    record.chunk = chunk;
    record.rangeCount = subRanges != nullptr ? subRangeCount : 0;
    m_Stream->WriteValueType(record);
    if (record.rangeCount > 0)
    {
        const size_t bytes = sizeof(DynamicVBOSubRange) * size_t(record.rangeCount);
        if (void* block = m_Stream->GetWriteDataPointer(bytes, 4))
            std::memcpy(block, subRanges, bytes);
    }
    RecordWritten();
}

void GfxCommandWriter::WriteCommand(GfxCommand command)
{
    m_Stream->WriteValueType<UInt32>(command, 4);
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, command);
    RecordWritten();
}

void GfxCommandWriter::WriteCommand(GfxCommand command, const void* value)
{
    m_Stream->WriteValueType<UInt32>(command, 4);
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, command);
    m_Stream->WriteValueType<const void*>(value, 8);
    RecordWritten();
}

void GfxCommandWriter::WriteReturnToMainStream(UInt32 id)
{
    m_Stream->WriteValueType<UInt32>(kGfxCmd_ReturnToMainStream, 4);
    m_Stream->WriteValueType<UInt32>(id, 4);
    RecordWritten();
}

void GfxCommandWriter::WriteRawId(UInt32 id)
{
    m_Stream->WriteValueType<UInt32>(id, 4);
    RecordWritten();
}

void GfxCommandWriter::Submit()
{
    m_Stream->WriteSubmitData();
    m_Unsubmitted = 0;
}

void GfxCommandWriter::RecordWritten()
{
    if (++m_Unsubmitted >= kAutoSubmitRecords)
        Submit();
}
