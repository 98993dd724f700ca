// The threaded client's frames, fences and thread ownership, its statistics and display lists.
#include "Runtime/GfxDeviceThreaded/GfxDeviceClientDetail.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceThreaded/ThreadedDynamicVBO.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <algorithm>

// --- Frames, fences, ownership ---------------------------------------------------------------------

bool GfxDeviceClient::IsDeviceUsable()
{
    // With a threaded worker the answer is a plain yes without asking the real device, which the
    // worker may be using at that moment.
    if (m_Worker != nullptr && m_Threaded)
        return true;
    return m_RealDevice != nullptr && m_RealDevice->IsDeviceUsable();
}

// Draws one mesh range of a dynamic batch from a private copy, so the caller may reuse its arrays
// as soon as this returns. The recorded call names the copy, and the copy then waits in
// m_BatchCopies until ReleasePassedBatchCopies sees its fence passed. Indices must lie between
// firstVertex and firstVertex + vertexCount - 1, because they are rebased without a check.
void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchSource& source, UInt32 firstVertex,
                                       UInt32 vertexCount, const UInt16* indices, UInt32 indexCount,
                                       UInt32 transformFlags)
{
    // The sum is made in 64 bits so that a huge firstVertex cannot wrap round and pass as in
    // range. A null index pointer is accepted only with a count of zero.
    if (!m_Threaded || m_Worker == nullptr || UInt64(firstVertex) + vertexCount > source.vertexCount ||
        (indices == nullptr && indexCount != 0))
    {
        // Performed now, or left for the device to refuse as it would the mesh anyway.
        GFX_CLIENT_PASS(DynamicBatchMesh, COPY)
        (matrix, source, firstVertex, vertexCount, indices, indexCount, transformFlags);
        return;
    }
    // One block: the indices counted from the range's first vertex, then each stream's range.
    size_t size = (size_t(indexCount) * sizeof(UInt16) + 15) & ~size_t(15);
    // Each part of the block is rounded up to 16 bytes. With 6 indices and one stream of 4
    // vertices at stride 12, the indices take 12 bytes and the stream starts at 16; its 48 bytes
    // bring the block to 64.
    size_t offsets[kMaxVertexStreams] = {};
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        offsets[s] = size;
        if (source.streams[s] != nullptr)
            size += (size_t(vertexCount) * source.strides[s] + 15) & ~size_t(15);
    }
    // m_CpuFence + 1 is the number the next InsertCPUFence will return. That fence is written
    // after this draw, so once it has passed the worker has read the copy.
    BatchCopy copy{m_CpuFence + 1, dynamic_array<UInt8>(kMemGfxDevice)};
    copy.bytes.resize_uninitialized(size);
    UInt16* rebased = reinterpret_cast<UInt16*>(copy.bytes.data());
    // Only the range is copied, so its first vertex becomes vertex 0: with firstVertex 100, index
    // 105 becomes 5. The recorded call passes 0 as its first vertex to match.
    for (UInt32 i = 0; i < indexCount; ++i)
        rebased[i] = UInt16(indices[i] - firstVertex);
    DynamicBatchSource copied = source;
    copied.vertexCount = vertexCount;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (source.streams[s] == nullptr)
            continue;
        const size_t bytes = size_t(vertexCount) * source.strides[s];
        if (bytes != 0)
            std::memcpy(copy.bytes.data() + offsets[s], source.streams[s] + size_t(firstVertex) * source.strides[s],
                        bytes);
        copied.streams[s] = copy.bytes.data() + offsets[s];
    }
    GFX_CLIENT_PASS(DynamicBatchMesh, COPY)(matrix, copied, 0, vertexCount, rebased, indexCount, transformFlags);
    // A list played again would name a copy that is gone.
    if (m_RecordingDepth > 0)
        m_NotReplayable = true;
    // The record already written holds pointers into these bytes, so moving the copy into the
    // queue must keep the block at its address. The copies are queued in fence order, which the
    // release loop relies on.
    m_BatchCopies.push_back(std::move(copy));
}

// Frees what it can without waiting: copies whose fence has not passed stay queued for a later
// frame.
void GfxDeviceClient::ReleasePassedBatchCopies()
{
    if (m_BatchCopies.empty() || m_Worker == nullptr)
        return;
    // The fence after the newest copy; the copies before a passed fence are done with.
    if (m_BatchCopies.back().fence == m_CpuFence + 1)
        InsertCPUFence();
    // The signed difference keeps the order right when the counter wraps: fence 0xFFFFFFFF against
    // a passed count of 1 gives -2 and is released, while fence 5 against 4 gives 1 and stops the
    // loop. Later entries have the same or a newer fence, so none behind the first unpassed one
    // can be free.
    const UInt32 passed = m_Worker->GetPassedFenceCount();
    while (!m_BatchCopies.empty() && SInt32(m_BatchCopies.front().fence - passed) <= 0)
        m_BatchCopies.pop_front();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    // Done on both paths, since batch meshes are recorded by the threaded flag alone, even while
    // this thread holds the real device.
    ReleasePassedBatchCopies();
    if (m_Serialize)
    {
        // At most one frame ahead of the worker's presents.
        if (m_PresentPending && m_Worker != nullptr && m_Worker->IsThreadRunning())
            m_Worker->WaitForEvent(GfxDeviceWorker::kEventPresentDone);
        // Cleared whether or not there was a wait, so that the next present carries a signal
        // again.
        m_PresentPending = false;
        m_Writer.BeginFrame();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginFrame();
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without a matching BeginFrame is dropped here, so neither the stream nor the
    // real device sees an unpaired end.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    GFX_CLIENT_PASS(EndFrame, ASYNC)();
}

void GfxDeviceClient::PresentToScreen()
{
    Present(false, 0);
}

void GfxDeviceClient::PresentFrame(int value)
{
    Present(true, value);
}

// Common part of the two present calls. A client that is not recording calls the real device at
// once, and then neither the frame counter nor the pending flag changes.
void GfxDeviceClient::Present(bool hasArgument, int value)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr && hasArgument)
            m_RealDevice->PresentFrame(value);
        else if (m_RealDevice != nullptr)
            m_RealDevice->PresentToScreen();
        return;
    }
    // The present semaphore gets one signal per pending present: BeginFrame takes it.
    const bool wasPending = m_PresentPending;
    // Two presents without a BeginFrame between them send one signal, carried by the first. A
    // second signal would be left over after the single wait and would let a later BeginFrame
    // through before its own present was reached.
    m_PresentPending = true;
    ++m_FrameCounter;
    UInt32 flags = wasPending ? 0U : UInt32(GfxCommandWriter::kPresentSignal);
    if (hasArgument)
        flags |= GfxCommandWriter::kPresentHasArgument;
    // The value travels in the record either way; the kPresentHasArgument flag tells which of the
    // two present calls was made.
    m_Writer.WritePresentFrame(flags, m_FrameCounter, value);
    m_Writer.Submit();
}

bool GfxDeviceClient::IsValidState()
{
    // Without a real device there is no state to lose, so the client counts as valid.
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // IsValidState returned false, so a real device exists here. Recovery runs on the calling
    // thread, which therefore has to own the device for as long as it lasts.
    AcquireThreadOwnership();
    const bool handled = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    return handled;
}

void GfxDeviceClient::PlatformHook123(int value)
{
    if (m_RealDevice != nullptr)
        GetRealGfxDevice()->PlatformHook123(value);
}

// Fence numbers are not written into the stream: the writer gets no argument, so a fence is known
// by its place in the sequence. Each record must therefore go with exactly one step of m_CpuFence.
// It is submitted at once so that a later wait has something the worker can reach. Returns 0 when
// there is no threaded worker.
UInt32 GfxDeviceClient::InsertCPUFence()
{
    if (m_Worker == nullptr || !m_Threaded)
        return 0;
    m_Writer.InsertCPUFence();
    m_Writer.Submit();
    return ++m_CpuFence;
}

// Tells the number of the coming fence without inserting it. Waiting on that number is refused
// until InsertCPUFence has been called.
UInt32 GfxDeviceClient::GetNextCPUFence()
{
    return m_Worker != nullptr && m_Threaded ? m_CpuFence + 1 : 0;
}

void GfxDeviceClient::WaitOnCPUFence(UInt32 fence)
{
    if (m_Worker == nullptr || !m_Threaded)
        return;
    // A fence that was not inserted would be waited for without end. With m_CpuFence at 7, fence 7
    // gives 0 and is waited on, while fence 8 gives 1 and is refused. The signed difference
    // survives wrap-around, but a number more than half the 32-bit range behind looks like a
    // future one and is refused as well.
    if (SInt32(fence - m_CpuFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

// Brings the real device to the calling thread. Calls nest, and only the outermost pair does the
// handover; without a running worker thread there is nothing to hand over.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (m_Worker == nullptr || !m_Threaded || !m_Worker->IsThreadRunning())
        return;
    if (m_OwnershipDepth++ != 0)
        return;
    // The worker lets go of the device and says so; then it is this thread's.
    m_Writer.ExpectReply(nullptr, (m_Flags & kGfxClientNoWorker) == 0);
    // The request goes through the stream like any other record, so the worker performs what was
    // written before it first, and the device arrives with those calls applied.
    m_Writer.ReleaseThreadOwnership();
    // Must come before the wait: the worker cannot answer a record that has not been submitted.
    m_Writer.Submit();
    if ((m_Flags & kGfxClientNoWorker) == 0)
        m_Worker->WaitForReply();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // Changed last, once the device belongs to this thread: from here the operations gated on
    // m_Serialize go straight to the real device.
    m_Serialize = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (m_Worker == nullptr || !m_Threaded || !m_Worker->IsThreadRunning() || m_OwnershipDepth == 0)
        return;
    if (--m_OwnershipDepth != 0)
        return;
    // The reverse order of the acquire: this thread lets go first, then asks the worker to take
    // the device. Waiting for the reply means the worker owns it again when this returns.
    m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    m_Writer.ExpectReply(nullptr, (m_Flags & kGfxClientNoWorker) == 0);
    m_Writer.AcquireThreadOwnership();
    m_Writer.Submit();
    if ((m_Flags & kGfxClientNoWorker) == 0)
        m_Worker->WaitForReply();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    // Outside the threaded mode the ownership calls return at once, so the same path serves every
    // mode. The pointer is handed out after ownership has gone back, so the worker may be using
    // the device again by the time the caller has it.
    AcquireThreadOwnership();
    void* native = m_RealDevice != nullptr ? m_RealDevice->GetNativeGfxDevice() : nullptr;
    ReleaseThreadOwnership();
    return native;
}

intptr_t GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireThreadOwnership();
    const intptr_t native = m_RealDevice != nullptr ? m_RealDevice->GetNativeTexturePointer(texture) : 0;
    ReleaseThreadOwnership();
    return native;
}

// --- Statistics and the rest -----------------------------------------------------------------------

void GfxDeviceClient::ImmediateShape(float x, float y, float z, float scale, int shape)
{
    GfxDevice::ImmediateShape(x, y, z, scale, shape);
}

void GfxDeviceClient::ReservedNoOp142(int value)
{
    GfxDevice::ReservedNoOp142(value);
}

// The statistics calls act twice: the base class keeps the client's own counters, and the
// pass-through has the real device do the same with its own, at the matching place in the stream.
void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    GFX_CLIENT_PASS(ResetFrameStats, ASYNC)();
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    // The blocked time is a running total, so its value is kept here for EndFrameStats to
    // subtract. Starting at 1.250 s and ending at 1.254 s takes 0.004 s off the render time.
    m_WriterBlockedAtFrameStart = m_Threaded ? m_MainStream.GetWriterBlockedSeconds() : 0.0;
    GFX_CLIENT_PASS(BeginFrameStats, ASYNC)();
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    // Waiting for room in the ring is not the main thread's own work.
    if (m_Threaded)
        m_Stats.renderTime -= float(m_MainStream.GetWriterBlockedSeconds() - m_WriterBlockedAtFrameStart);
    GFX_CLIENT_PASS(EndFrameStats, ASYNC)();
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    GFX_CLIENT_PASS(SaveStats, ASYNC)();
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    GFX_CLIENT_PASS(RestoreStats, ASYNC)();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (m_Worker != nullptr && m_Threaded)
    {
        // Reads what the worker last published and only then writes the next request, without
        // waiting for it. The counters therefore come from an earlier point in the stream than
        // this call.
        m_Worker->GetLastFrameStats(m_Stats);
        m_Writer.SynchronizeStats();
    }
    else if (m_RealDevice != nullptr)
        m_Stats.CopyCountersFrom(m_RealDevice->GetFrameStats());
}

void GfxDeviceClient::FlushCommands()
{
    // Makes the records written so far available to the worker; it does not wait until they are
    // performed.
    if (m_Threaded)
        m_Writer.Submit();
}

int GfxDeviceClient::GetDefaultRTFormat()
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRTFormat() : 0;
}

int GfxDeviceClient::GetDefaultHDRRTFormat()
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRTFormat() : 0;
}

ComputeBufferID GfxDeviceClient::CreateComputeBufferID()
{
    return GfxDevice::CreateComputeBufferID();
}

void GfxDeviceClient::FreeComputeBufferID(ComputeBufferID buffer)
{
    GfxDevice::FreeComputeBufferID(buffer);
}

bool GfxDeviceClient::HasActiveRandomWriteTargets()
{
    return false;
}

void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle program, int nameID, const void* data, size_t size)
{
    GfxDevice::SetComputeUniform(program, nameID, data, size);
}

bool GfxDeviceClient::ReservedTrue190()
{
    return m_RealDevice == nullptr || m_RealDevice->ReservedTrue190();
}

int GfxDeviceClient::GetDeviceKey191()
{
    return m_DeviceKey;
}

bool GfxDeviceClient::ReservedFalse192()
{
    return GfxDevice::ReservedFalse192();
}

void GfxDeviceClient::CopyBuiltinShaderParams(const GfxDevice& other)
{
    // Copying from itself would otherwise fall through to the lines below and forget the active
    // targets.
    if (&other == this)
        return;
    GfxDevice::CopyBuiltinShaderParams(other);
    // The active targets are not taken over with the parameters; the mirror reports none until
    // targets are set on this client.
    for (RenderSurfaceBase*& color : m_ActiveColor)
        color = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveCount = 0;
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return ORVEX_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

void GfxDeviceClient::ExecuteAsync(GfxAsyncCommandFunc* command, GfxDeviceAsyncCommandArg* arg, JobFence& fence)
{
    GfxDevice::ExecuteAsync(command, arg, fence);
}

// --- Display lists ---------------------------------------------------------------------------------

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, size_t size)
    : m_Client(client), m_Bytes(kMemGfxDevice),
      m_CalledLists(kMemGfxDevice), m_Patches{dynamic_array<ValuePatch>(kMemDynamicArray),
                                              dynamic_array<ValuePatch>(kMemDynamicArray),
                                              dynamic_array<ValuePatch>(kMemDynamicArray),
                                              dynamic_array<ValuePatch>(kMemDynamicArray),
                                              dynamic_array<ValuePatch>(kMemDynamicArray)}
{
    // The bytes are copied because the client resets its recording stream right after making the
    // list and uses it for the next one.
    m_Bytes.resize_uninitialized(size);
    if (size != 0)
        std::memcpy(m_Bytes.data(), bytes, size);
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_CalledLists)
        ThreadSharedObject::Release(list, kMemGfxDevice);
}

void ThreadedDisplayList::AdoptCalledLists(dynamic_array<ThreadedDisplayList*>& lists)
{
    // The references move with the swap, so none is retained here and the caller's array is left
    // empty for the next recording. Meant for a new list: references it already held would be
    // swapped out and cleared without a release.
    m_CalledLists.swap(lists);
    lists.clear();
}

void ThreadedDisplayList::AdoptPatches(dynamic_array<ValuePatch> (&patches)[kPatchGroupCount])
{
    for (int group = 0; group < kPatchGroupCount; ++group)
    {
        m_Patches[group].swap(patches[group]);
        patches[group].clear();
    }
}

// Writing, reading and applying patches all step by this size, so the table has to keep the order
// of the property groups. A group out of range gives 0.
size_t ThreadedDisplayList::GetPatchValueSize(int group)
{
    static const size_t kSizes[kPatchGroupCount] = {sizeof(float), sizeof(Vector4f), 16 * sizeof(float),
                                                    sizeof(GfxTextureParam), sizeof(ComputeBufferID)};
    return group >= 0 && group < kPatchGroupCount ? kSizes[group] : 0;
}

namespace GfxDeviceClientDetail
{
// The value of a patch as the sheet and the built-in values give it now; a name neither has gets
// the default (0, the zero vector, the identity, the default texture of any dimension, no buffer).
void ResolvePatchValue(int group, const ValuePatch& patch, const ShaderPropertySheet& sheet,
                       const BuiltinShaderParamValues& builtins, UInt8* out)
{
    PropertySource source = {-1, kPropertySourceNoName};
    switch (group)
    {
        case kPropertyGroupFloat:
            std::memcpy(out, GetShaderFloatProperty(patch.nameID, nullptr, &sheet, &builtins, source), sizeof(float));
            break;
        case kPropertyGroupVector:
            std::memcpy(out, GetShaderVectorProperty(patch.nameID, nullptr, &sheet, &builtins, source),
                        sizeof(Vector4f));
            break;
        case kPropertyGroupMatrix:
            std::memcpy(out, GetShaderMatrixProperty(patch.nameID, nullptr, &sheet, &builtins, source),
                        16 * sizeof(float));
            break;
        case kPropertyGroupTexture:
        {
            const PropertySheetTexture* texture =
                GetShaderTextureProperty(patch.nameID, kTexDimAny, nullptr, &sheet, &builtins, source);
            // Only the texture is looked up anew at each call; value0 and value1 stay as they were
            // stored in the patch.
            const GfxTextureParam binding{patch.value0, patch.value1, texture != nullptr ? texture->textureID : 0};
            std::memcpy(out, &binding, sizeof(binding));
            break;
        }
        default:
        {
            // Buffers are looked up in the sheet alone, with no built-in values to fall back on.
            const ComputeBufferID* buffer = GetShaderBufferProperty(patch.nameID, nullptr, &sheet, source);
            const ComputeBufferID value = buffer != nullptr ? *buffer : ComputeBufferID(0);
            std::memcpy(out, &value, sizeof(value));
            break;
        }
    }
}
} // namespace GfxDeviceClientDetail

// The values are resolved now, on the client's thread, because the sheet may have changed by the
// time the worker plays the list. ReadPatches must take the groups in the same order and with the
// same sizes, as the stream carries no marks between them; an empty group writes nothing and is
// skipped on both sides.
void ThreadedDisplayList::WritePatches(GfxCommandWriter& writer, const ShaderPropertySheet& properties) const
{
    const BuiltinShaderParamValues& builtins = m_Client.GetBuiltinParamValues();
    dynamic_array<UInt8> staging(kMemGfxThread);
    for (int group = 0; group < kPatchGroupCount; ++group)
    {
        const dynamic_array<ValuePatch>& patches = m_Patches[group];
        if (patches.empty())
            continue;
        // A list of many draws patches many values: each group's travel by the payload rule.
        const size_t size = GetPatchValueSize(group);
        GfxCommandCodec::WriteFilledData(
            *writer.GetStream(), size * patches.size(), writer.IsRecording(), staging, [&](void* destination) {
                // One block per group, packed in patch order: three 64-byte matrices make 192
                // bytes, the third at offset 128.
                UInt8* block = static_cast<UInt8*>(destination);
                for (size_t i = 0; i < patches.size(); ++i)
                    GfxDeviceClientDetail::ResolvePatchValue(group, patches[i], properties, builtins, block + i * size);
            });
    }
}

// Storing the values only when the worker reaches the call lets several calls of one list wait in
// the stream with different values: each block overwrites the last just before its own playback.
void ThreadedDisplayList::ReadPatches(StreamRingBuffer& stream, bool playing, dynamic_array<UInt8>& scratch)
{
    for (int group = 0; group < kPatchGroupCount; ++group)
    {
        const dynamic_array<ValuePatch>& patches = m_Patches[group];
        if (patches.empty())
            continue;
        const size_t size = GetPatchValueSize(group);
        const UInt8* block = static_cast<const UInt8*>(
            GfxCommandCodec::ReadBufferData(stream, size * patches.size(), false, playing, scratch));
        // Without a block the bytes keep the values they had, and the loop goes on to the next
        // group's data.
        if (block == nullptr)
            continue;
        for (size_t i = 0; i < patches.size(); ++i)
        {
            // Offsets were checked against the recorded bytes when the list was made.
            std::memcpy(m_Bytes.data() + patches[i].offset, block + i * size, size);
        }
    }
}

// Used when the list plays on this thread, so the values need no trip through the stream. They
// stay in the bytes until the next call replaces them.
void ThreadedDisplayList::ApplyPatches(const ShaderPropertySheet& properties)
{
    const BuiltinShaderParamValues& builtins = m_Client.GetBuiltinParamValues();
    for (int group = 0; group < kPatchGroupCount; ++group)
    {
        for (const ValuePatch& patch : m_Patches[group])
            GfxDeviceClientDetail::ResolvePatchValue(group, patch, properties, builtins, m_Bytes.data() + patch.offset);
    }
}

// With neither recording nor a worker object the call does nothing.
void ThreadedDisplayList::Call(const ShaderPropertySheet& properties)
{
    if (m_Client.IsSerializing())
    {
        // The worker drops this reference at the list's end. A call recorded into another list
        // plays with every playback of that list: its reference is the recorded list's, and the
        // worker takes one of its own for each playback.
        Retain();
        if (m_Client.IsRecordingList())
            m_Client.NoteCalledWhileRecording(this);
        // The worker stores the values that follow into the bytes before it plays them.
        m_Client.GetWriter().WriteCommand(kGfxCmd_CallDisplayList, this);
        WritePatches(m_Client.GetWriter(), properties);
    }
    else if (m_Client.GetWorker() != nullptr)
    {
        ApplyPatches(properties);
        // No reference is taken here: the list plays before this returns, under the caller's own
        // reference.
        m_Client.GetWorker()->CallImmediate(this);
    }
}

void GfxDeviceClient::BeginRecording()
{
    ++m_RecordingDepth;
    m_IsRecording = true;
    m_NotReplayable = false;
    for (dynamic_array<ValuePatch>& patches : m_RecordedPatches)
        patches.clear();
    m_RecordingStream.ResetForRecording();
    m_Writer.SetStream(&m_RecordingStream, true);
    // Set even for a client without a thread, so that its calls are written into the list rather
    // than made on the real device. EndRecording works the flag out again.
    m_Serialize = true;
}

// Turns the recorded bytes into a list and plays it once. The state is put back before that
// playback, because Call looks at the depth, the serialize flag and the current stream to decide
// where it goes.
bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet& properties)
{
    // The end mark belongs to the list's bytes, so it is written before they are copied.
    m_Writer.WriteCommand(kGfxCmd_DisplayListEnd);
    ThreadedDisplayList* list = ORVEX_NEW(ThreadedDisplayList, kMemGfxDevice)(*this, m_RecordingStream.GetBuffer(),
                                                                              m_RecordingStream.GetCurrentSize());
    const bool replayable = !m_NotReplayable;
    list->AdoptCalledLists(m_CalledLists);
    // A patch outside the recorded bytes (none is made so) would write past them at a call.
    for (dynamic_array<ValuePatch>& patches : m_RecordedPatches)
    {
        const size_t group = size_t(&patches - m_RecordedPatches);
        const size_t size = ThreadedDisplayList::GetPatchValueSize(int(group));
        patches.erase(std::remove_if(patches.begin(), patches.end(),
                                     [&](const ValuePatch& patch) {
                                         // For a list of 256 bytes, a 16-byte vector at offset 240
                                         // ends at 256 and stays, while one at 244 would end at
                                         // 260 and is removed.
                                         return size_t(patch.offset) + size > list->GetPlaybackSize();
                                     }),
                      patches.end());
    }
    list->AdoptPatches(m_RecordedPatches);
    m_RecordingStream.ResetForRecording();
    m_NotReplayable = false;
    // Lowered before the call below, or the new list would be noted as one called by a recording.
    // The limit at 0 covers an end without a beginning.
    m_RecordingDepth = std::max(0, m_RecordingDepth - 1);
    m_IsRecording = m_RecordingDepth > 0;
    // A client without a thread goes back to direct calls once the outermost recording ends, so
    // the list then plays on this thread.
    m_Serialize = m_RecordingDepth > 0 || m_Threaded;
    // The call record has to reach the worker, so the writer leaves the recording stream before it
    // is written.
    m_Writer.SetStream(&m_MainStream, false);

    // The recorded calls take effect now.
    list->Call(properties);
    if (!replayable)
    {
        // This drops the creator's reference only. If the call was recorded, the reference taken
        // in Call keeps the list alive until the worker has played it.
        ThreadSharedObject::Release(list, kMemGfxDevice);
        list = nullptr;
    }
    // A caller that passes no place for the list still gets the playback and the answer; the
    // list's creating reference is dropped instead of handed over.
    if (outList != nullptr)
        *outList = list;
    else if (list != nullptr)
        ThreadSharedObject::Release(list, kMemGfxDevice);
    return replayable;
}
