/*
 * Encodes graphics commands as records in a ring buffer and decodes the payloads that follow them.
 * The codec functions come in write and read pairs, and both sides choose between pointer,
 * streamed and inline form from the same size, flags and half size, so these must match or the
 * reader loses its place. The writer's methods put down a command id, then any fixed arguments,
 * then any payloads, and finish with RecordWritten. That shared count triggers a Submit now and
 * then, while buffer payloads also submit by themselves.
 */
#include "Runtime/GfxDeviceThreaded/GfxCommandCodec.h"

#include "Runtime/GfxDeviceThreaded/GfxCommandWriter.h"

namespace GfxCommandCodec
{
void* WriteBufferData(StreamRingBuffer& stream, const void* data, size_t size, bool byPointer, bool recording)
{
    // Tested first, so a by-pointer payload puts just one address in the stream, whatever its size
    // and even while recording.
    if (byPointer)
    {
        stream.WriteValueType<const void*>(data);
        stream.WriteSubmitData();
        return nullptr;
    }
    // The comparison is strict: with a half size of 8192, a payload of 8192 bytes still goes
    // inline and one of 8193 is streamed.
    if (size > stream.GetHalfSize() && !recording)
    {
        stream.WriteStreamingData(data, UInt32(size), kStreamingChunkSize, kStreamingAlignment);
        return nullptr;
    }
    // Submitting first lets the worker run up to here while the copy below may wait for room.
    stream.WriteSubmitData();
    // Space is taken in whole words, so 6 bytes reserve 8. ReadBufferData rounds the same way,
    // which keeps the next read aligned with the next write.
    UInt8* block = static_cast<UInt8*>(stream.GetWriteDataPointer(AlignUp(size, 4), 4));
    if (block != nullptr)
    {
        // memcpy must not be given a null source even for zero bytes, so an empty payload skips
        // it.
        if (size != 0)
            std::memcpy(block, data, size);
        // Clears the rounding bytes, the last 2 of 8 for a size of 6, so that no leftover ring
        // contents travel with the data.
        std::memset(block + size, 0, AlignUp(size, 4) - size);
    }
    stream.WriteSubmitData();
    return block;
}

const void* ReadBufferData(StreamRingBuffer& stream, size_t size, bool byPointer, bool playing,
                           dynamic_array<UInt8>& scratch, bool keep)
{
    if (byPointer)
    {
        const void* data = stream.ReadValueType<const void*>();
        // The address is already in a local variable, so its place in the stream can be given back
        // before returning.
        stream.ReadReleaseData();
        return data;
    }
    if (size > stream.GetHalfSize() && !playing)
    {
        // The result lives in scratch and lasts until scratch is next resized, so a caller that
        // holds several payloads at once needs a separate scratch for each.
        scratch.resize_uninitialized(size);
        stream.ReadStreamingData(scratch.data(), UInt32(size), kStreamingChunkSize, kStreamingAlignment);
        return scratch.data();
    }
    // Handing back what came before lets a writer waiting for room for this payload go on.
    stream.ReadReleaseData();
    const void* block = stream.GetReadDataPointer(AlignUp(size, 4), 4);
    // While playing, the block is returned in place even if keep is set. A null block is passed
    // on, so callers have to test for it.
    if (!keep || playing || block == nullptr)
        return block;
    // The next payload's release hands these bytes back to the writer, which may then write over
    // them while the record's call has yet to read them: the worker keeps a copy of its own.
    scratch.resize_uninitialized(size);
    if (size != 0)
        std::memcpy(scratch.data(), block, size);
    return scratch.data();
}

void WriteText(StreamRingBuffer& stream, const char* text, bool recording)
{
    // The count includes the terminating zero: "abc" gives 4, and the payload then carries the
    // zero with it.
    const UInt32 length = TextLength(text);
    stream.WriteValueType<UInt32>(length, 4);
    if (text == nullptr || text[0] == '\0')
    {
        // Null and empty texts both become length 1 and a single zero byte, so the reader needs no
        // special case. A local will do because the payload is not sent by pointer.
        const char empty = '\0';
        WriteBufferData(stream, &empty, 1, false, recording);
        return;
    }
    WriteBufferData(stream, text, length, false, recording);
}

// Never returns null: a missing block, a zero length or a last byte other than zero all give "".
// For length 4 the byte checked is text[3]; the length is tested before that index is formed,
// since 0 - 1 would wrap around.
const char* ReadText(StreamRingBuffer& stream, bool playing, dynamic_array<UInt8>& scratch, bool keep)
{
    const UInt32 length = stream.ReadValueType<UInt32>(4);
    const char* text = static_cast<const char*>(ReadBufferData(stream, length, false, playing, scratch, keep));
    // The text ends with its zero whatever the stream held.
    return text != nullptr && length != 0 && text[length - 1] == '\0' ? text : "";
}

void WriteSheet(StreamRingBuffer& stream, const ShaderPropertySheet& sheet, bool recording,
                dynamic_array<UInt8>& staging)
{
    const UInt32 size = UInt32(sheet.GetFlatSize());
    stream.WriteValueType<UInt32>(size, 4);
    // The lambda receives either the stream block or the staging memory, so an inline sheet is
    // flattened straight into the stream without a second copy.
    WriteFilledData(stream, size, recording, staging, [&](void* block) { sheet.WriteToFlatBuffer(block); });
}

void ReadSheet(StreamRingBuffer& stream, ShaderPropertySheet& sheet, bool playing, dynamic_array<UInt8>& scratch)
{
    const UInt32 size = stream.ReadValueType<UInt32>(4);
    // A size of 0 reads no payload and leaves the sheet reset below, which is what
    // WriteSetShadersThreadable relies on when it writes a bare 0. Otherwise the bytes stay in the
    // stream or in scratch, so the sheet has to be used before the next payload is read.
    const void* block = size != 0 ? ReadBufferData(stream, size, false, playing, scratch, false) : nullptr;
    // The sheet only reads the block: the worker's call never writes a property.
    if (block == nullptr || !sheet.ReadFromFlatBuffer(const_cast<void*>(block), size))
        sheet.ReadFromFlatBuffer(nullptr, 0);
}
} // namespace GfxCommandCodec

void GfxCommandWriter::WritePresentFrame(UInt32 flags, UInt32 frameNumber, int argument)
{
    m_Stream->WriteValueType<UInt32>(kGfxCmd_PresentFrame, 4);
    // The observer runs between the id and the arguments, so anything it wrote to this stream
    // would land inside the record.
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, kGfxCmd_PresentFrame);
    const UInt32 words[2] = {flags, frameNumber};
    if (void* block = m_Stream->GetWriteDataPointer(sizeof(words), 4))
        std::memcpy(block, words, sizeof(words));
    // The argument is present only when its flag is set; the reader can tell from the flags it has
    // just read.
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
    // One block holds two arrays of addresses, the programs and then the parameters, with
    // kShaderTypeCount entries each. The parameters array must therefore have an entry for every
    // stage, used or not.
    if (UInt8* block = static_cast<UInt8*>(m_Stream->GetWriteDataPointer(programBytes + parameterBytes, 8)))
    {
        std::memcpy(block, programs.programs, programBytes);
        std::memcpy(block + programBytes, parameters, parameterBytes);
    }
    bool needsSheet = false;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // An unused stage writes nothing, not even a size; the null program in the block above
        // tells the reader to skip it.
        if (programs.programs[stage] == nullptr)
            continue;
        const UInt32 size = programs.values[stage] != nullptr ? programs.valueSizes[stage] : 0;
        // One stage with a program but no values is enough to send the sheet. If stage 0 has 64
        // bytes of values and stage 1 has none, the stream holds 64, the values, 0, then the
        // sheet.
        needsSheet |= programs.values[stage] == nullptr;
        m_Stream->WriteValueType<UInt32>(size, 4);
        if (size == 0)
            continue;
        // A recording stream keeps every payload inline, where the list patches it later.
        const void* values = WriteBufferData(*m_Stream, programs.values[stage], size, false, m_Recording);
        // Stored as an offset from the start of the buffer, so it does not depend on where the
        // buffer lies in memory. Entries for stages without an inline payload are left untouched,
        // so the caller must set them beforehand.
        if (values != nullptr && outValueOffsets != nullptr)
            outValueOffsets[stage] =
                UInt32(static_cast<const UInt8*>(values) - static_cast<const UInt8*>(m_Stream->GetBuffer()));
    }
    // The device reads the sheet only for a stage without a value record.
    if (needsSheet)
        WriteSheet(*m_Stream, properties, m_Recording, m_Staging);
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
    // The payload has no length of its own: the reader takes it from count in the record just
    // written.
    WriteBufferData(*m_Stream, bytes, count, false, m_Recording);
    RecordWritten();
}

void GfxCommandWriter::WriteClientSurfaceCreation(GfxCommand command, RenderSurfaceBase* surface, int format)
{
    using namespace GfxCommandCodec;
    m_Stream->WriteValueType<UInt32>(command, 4);
    if (m_Observer != nullptr)
        m_Observer(m_ObserverData, command);
    // Copies the surface as it is at this moment, so the pointer must not be null and later
    // changes do not reach the record.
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
    // Streamed at any size and without regard to m_Recording, unlike WriteBufferData, so the
    // reader must not apply the half-size test here. A stride of 32 with 100 vertices sends 3200
    // bytes.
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
    // Clears the gaps between fields too, since the record is written to the stream as raw bytes.
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.bindings = bindings;
    record.channelMask = channelMask;
    record.declaration = declaration;
    record.chunk = chunk;
    // A null range pointer forces the count to 0, so rangeCount alone tells the reader whether a
    // payload follows.
    record.rangeCount = subRanges != nullptr ? subRangeCount : 0;
    m_Stream->WriteValueType(record);
    if (record.rangeCount > 0)
        WriteBufferData(*m_Stream, subRanges, sizeof(DynamicVBOSubRange) * size_t(record.rangeCount), false,
                        m_Recording);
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
    // Just the address is stored, so what it points to must outlive the reader's use of it.
    m_Stream->WriteValueType<const void*>(value, 8);
    RecordWritten();
}

void GfxCommandWriter::WriteReturnToMainStream(UInt32 id)
{
    // Written without telling the observer, unlike the command records above.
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
    // Restarts the count, so the next automatic submit is a full kAutoSubmitRecords away. Submits
    // made inside WriteBufferData do not reset it.
    m_Unsubmitted = 0;
}

void GfxCommandWriter::RecordWritten()
{
    // Counts before comparing: with a limit of 8, the eighth record submits. Callers come here
    // once their record is complete, so this submit falls between records.
    if (++m_Unsubmitted >= kAutoSubmitRecords)
        Submit();
}
