/*
 * Hands out CPU-written memory for draws without overwriting what the GPU may still read, using
 * frame tags checked against a frame clock. The constant ring places one block per draw: NextFrame
 * picks a buffer, then BeginBlock, ReserveStage per stage and EndBlockLayout fix the regions,
 * which are filled and bound. AdvanceBlock repeats the block further on for the next draw. Index
 * and vertex buffers keep four copies when dynamic and one when static, and a write runs from
 * BeginWrite to EndWrite.
 */
#include "Runtime/GfxDeviceMetal/MetalBuffers.h"

#include "Runtime/GfxDeviceMetal/MetalContext.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace MetalBuffersDetail
{
UInt32 AlignUp(UInt32 value, UInt32 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
} // namespace MetalBuffersDetail

const MetalFrameClock& GetMetalFrameClock()
{
    // The lambdas ask the context on each call, so the returned reference can be kept and still
    // gives current frame numbers.
    static const MetalFrameClock s_Clock = {[] { return MetalContext::Get().GetFrameNumber(); },
                                            [] { return MetalContext::Get().GetLastCompletedFrame(); }};
    return s_Clock;
}

// --- Constant ring -----------------------------------------------------------------------------

void MetalConstantRing::Reset()
{
    for (auto& buffer : m_Buffers)
        buffer.reset();
    std::memset(m_FrameTags, 0, sizeof(m_FrameTags));
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    std::memset(m_StageSizes, 0, sizeof(m_StageSizes));
    m_Refused = false;
    // With no contents, GetStageRegion returns null until a buffer is acquired, normally by
    // NextFrame.
    m_Contents = nullptr;
    m_Index = 0;
    m_Position = 0;
    m_Size = 0;
}

void MetalConstantRing::NextFrame()
{
    m_Index = (m_Index + 1) % kBufferCount;
    AcquireBuffer();
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    std::memset(m_StageSizes, 0, sizeof(m_StageSizes));
    m_Size = 0;
    m_Refused = false;
}

void MetalConstantRing::AcquireBuffer()
{
    // Also runs in mid-frame when a block no longer fits. The slot then stays the same and its tag
    // is the current frame, so getting a fresh buffer depends on the clock counting that frame as
    // in use.
    const UInt32 frame = m_Clock.frame();
    if (m_Buffers[m_Index] == nullptr || m_Clock.InUse(m_FrameTags[m_Index]))
    {
        // The GPU keeps the old buffer alive while a command buffer still reads it.
        m_Buffers[m_Index] = m_Device->newBuffer(kBufferSize);
        if (m_Buffers[m_Index] != nullptr)
            m_Buffers[m_Index]->setLabel("ConstBuffer_" + std::to_string(frame));
    }
    m_FrameTags[m_Index] = frame;
    m_Contents = m_Buffers[m_Index] != nullptr ? static_cast<UInt8*>(m_Buffers[m_Index]->contents()) : nullptr;
    m_Position = 0;
}

void MetalConstantRing::BeginBlock()
{
    // Steps past the previous block instead of reusing its bytes, since draws already encoded
    // still point at them. A refused block has size 0 and takes no room.
    m_Position += m_Size;
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    std::memset(m_StageSizes, 0, sizeof(m_StageSizes));
    m_Size = 0;
    m_Refused = false;
}

void MetalConstantRing::ReserveStage(int stage, UInt32 bytes)
{
    if (stage < 0 || stage >= kShaderTypeCount)
        return;
    // Counted without wrapping: a layout past a buffer's size stays past it (EndBlockLayout
    // refuses it) however large the regions asked for.
    const UInt64 limit = UInt64(kBufferSize) + kAlignment;
    const UInt64 aligned = std::min<UInt64>((UInt64(bytes) + kAlignment - 1) / kAlignment * kAlignment, limit);
    // Regions follow each other in call order. If kAlignment were 256, reserving 100 and then 300
    // bytes would give offsets 0 and 256 and a block of 768.
    m_Offsets[stage] = m_Size;
    m_StageSizes[stage] = UInt32(aligned);
    m_Size = UInt32(std::min<UInt64>(UInt64(m_Size) + aligned, limit));
}

bool MetalConstantRing::EndBlockLayout()
{
    m_Size = MetalBuffersDetail::AlignUp(m_Size, kAlignment);
    if (m_Size > kBufferSize)
    {
        // A block never spans buffers: one too large for a buffer gets no regions at all.
        std::memset(m_Offsets, 0, sizeof(m_Offsets));
        std::memset(m_StageSizes, 0, sizeof(m_StageSizes));
        m_Size = 0;
        m_Refused = true;
        return false;
    }
    // A block that ends exactly at the buffer's end still fits. True means the layout is accepted,
    // not that memory exists: after a failed allocation GetStageRegion returns null.
    if (m_Position + m_Size > kBufferSize)
        AcquireBuffer();
    return true;
}

void MetalConstantRing::BindStage(int stage, MTLRenderCommandEncoder& encoder) const
{
    // Bind after EndBlockLayout and again after AdvanceBlock, because both can change the buffer
    // or the position.
    if (stage == kShaderVertex)
        encoder.setVertexBuffer(m_Buffers[m_Index], m_Position + m_Offsets[kShaderVertex], 0);
    else
        encoder.setFragmentBuffer(m_Buffers[m_Index], m_Position + m_Offsets[kShaderFragment], 0);
}

void MetalConstantRing::AdvanceBlock()
{
    if (m_Size == 0 || m_Contents == nullptr)
        return;
    // Taken before AcquireBuffer, which resets both the contents pointer and the position.
    const UInt8* block = m_Contents + m_Position;
    const UInt32 next = m_Position + m_Size;
    // Tests the end of the copy, not its start. In a 0x80000-byte buffer, a 0x30000-byte block at
    // 0x30000 would be copied to 0x60000 and end at 0x90000, so it moves to a new buffer.
    if (next + m_Size > kBufferSize)
    {
        // The block moves to the start of a new buffer; the old one stays alive for the copy.
        std::shared_ptr<MTLBuffer> old = m_Buffers[m_Index];
        AcquireBuffer();
        if (m_Contents != nullptr)
            std::memcpy(m_Contents, block, m_Size);
        return;
    }
    std::memcpy(m_Contents + next, block, m_Size);
    m_Position = next;
}

UInt8* MetalConstantRing::GetStageRegion(int stage) const
{
    if (m_Contents == nullptr || m_Refused || stage < 0 || stage >= kShaderTypeCount)
        return nullptr;
    // A stage with nothing reserved still gets a pointer here, so writers must keep to
    // GetStageSize.
    return m_Contents + m_Position + m_Offsets[stage];
}

UInt32 MetalConstantRing::GetStageSize(int stage) const
{
    return stage >= 0 && stage < kShaderTypeCount && !m_Refused ? m_StageSizes[stage] : 0;
}

// --- Index and vertex buffers ------------------------------------------------------------------

template<typename Base>
void BufferMetalImpl<Base>::Update(MTLDevice& device, const MetalFrameClock& clock, int usage, int updateMode,
                                   size_t size, const void* data)
{
    // Contents are rewritten in place only when the usage is unchanged and is 1 or 2. A change
    // from 1 to 2, or any update with usage 0, makes new buffers.
    const bool forced = !(usage == m_Usage && (usage == 1 || usage == 2));
    m_Dynamic = usage != 0;
    const int count = m_Dynamic ? 4 : 1;
    const UInt32 frame = clock.frame();
    for (int i = 0; i < count; ++i)
    {
        Entry& entry = m_Entries[i];
        // A copy a command buffer in flight may still read is replaced, never written into.
        const bool inUse = entry.buffer != nullptr && clock.InUse(entry.frameTag);
        // A size of 0 is compared as 1, so a one-byte buffer counts as a match for empty data.
        if (entry.buffer == nullptr || entry.buffer->length() != std::max<size_t>(size, 1) || forced || inUse)
        {
            entry.buffer = data != nullptr ? device.newBufferWithBytes(data, size) : device.newBuffer(size);
            entry.frameTag = frame;
        }
        else if (data != nullptr)
            std::memcpy(entry.buffer->contents(), data, size);
        if (entry.buffer != nullptr)
            m_Size = entry.buffer->length();
    }
    if (!m_Dynamic)
    {
        // Writes go through m_Index, so a buffer turned static must return to entry 0, the one
        // just filled.
        for (int i = 1; i < 4; ++i)
            m_Entries[i] = Entry();
        m_Index = 0;
    }
    m_Usage = usage;
    m_UpdateMode = updateMode;
}

template<typename Base>
void* BufferMetalImpl<Base>::BeginWrite(MTLDevice& device, const MetalFrameClock& clock, size_t offset, size_t size)
{
    const UInt32 frame = clock.frame();
    // The first write of a frame moves to the next copy, and later writes in that frame stay on
    // it. A copy still in use is duplicated with its contents, so bytes outside the coming write
    // are kept.
    if (m_Dynamic && m_LastFrame != frame)
    {
        m_LastFrame = frame;
        m_Index = (m_Index + 1) % 4;
        Entry& entry = m_Entries[m_Index];
        if (entry.buffer != nullptr && clock.InUse(entry.frameTag))
            entry.buffer = device.newBufferWithBytes(entry.buffer->contents(), entry.buffer->length());
        entry.frameTag = frame;
    }
    Entry& entry = m_Entries[m_Index];
    // Subtracting after the offset check avoids wrapping. With length 100 and offset 40, size 61
    // is refused and size 0 means the remaining 60 bytes.
    if (entry.buffer == nullptr || offset > entry.buffer->length() || size > entry.buffer->length() - offset)
        return nullptr; // nothing is written through a missing or short buffer
    const size_t bytes = size != 0 ? size : entry.buffer->length() - offset;
    entry.writeOffset = SInt64(offset);
    entry.writeSize = SInt64(bytes);
    if (!m_Dynamic)
        return static_cast<UInt8*>(entry.buffer->contents()) + offset;
    // Staging uses the same offsets as the buffer but is not loaded from it, so the caller must
    // fill every byte it later reports to EndWrite.
    if (m_Staging.size() < offset + bytes)
        m_Staging.resize_uninitialized(offset + bytes);
    return m_Staging.data() + offset;
}

template<typename Base>
void BufferMetalImpl<Base>::EndWrite(size_t bytesWritten)
{
    // Static buffers were written directly, so only the range markers are cleared for them. For
    // dynamic ones, reporting 80 bytes on a 60-byte range copies 60.
    Entry& entry = m_Entries[m_Index];
    // Nothing past the range that was handed out was written.
    if (m_Dynamic && entry.buffer != nullptr && entry.writeOffset >= 0 &&
        size_t(entry.writeOffset) + size_t(entry.writeSize) <= m_Staging.size())
        std::memcpy(static_cast<UInt8*>(entry.buffer->contents()) + entry.writeOffset,
                    m_Staging.data() + entry.writeOffset, std::min(bytesWritten, size_t(entry.writeSize)));
    entry.writeOffset = -1;
    entry.writeSize = -1;
}

// The member templates are defined in this .cpp, so another base class needs its own line here to
// link.
template class BufferMetalImpl<IndexBuffer>;
template class BufferMetalImpl<VertexBuffer>;
