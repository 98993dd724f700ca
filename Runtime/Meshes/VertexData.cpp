/*
 * Computes how per-vertex channels interleave in up to four streams, and keeps one padded memory
 * block that matches that description. ComputeLayout is the centre: Resize, CopyWithChannels and
 * the reading path call it first, then allocate, convert or check the block against the m_DataSize
 * it set. A block is either owned or a view of an outside array; m_OwnsData tells which and must
 * travel with m_Data. Reading runs in a fixed order: mask, vertex count and channel records, then
 * ReadChannels, PrepareBlockRead, the body, and EndBlockRead, which accepts the data or empties
 * it.
 */
#include "Runtime/Meshes/VertexData.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "Runtime/Meshes/VertexConversion.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// The stored channel record: four bytes.
template<>
struct SerializeTraits<ChannelInfo> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    // Matches the four one-byte fields that Transfer passes below, so a field added there changes
    // this number too.
    static constexpr size_t GetMinimumStoredSize() { return 4; }
    static const char* GetTypeString() { return "ChannelInfo"; }
    template<typename TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        // The order and names of these four calls are the stored record itself; reordering them
        // would misread existing data.
        transfer.Transfer(data.stream, "stream", kHiddenPartMetaFlag);
        transfer.Transfer(data.offset, "offset", kHiddenPartMetaFlag);
        transfer.Transfer(data.format, "format", kHiddenPartMetaFlag);
        transfer.Transfer(data.dimension, "dimension", kHiddenPartMetaFlag);
    }
};

namespace VertexDataDetail
{
const UInt32 kBlockAlignment = 32;
// These bytes are added at each allocation and reallocation here but are not counted in
// m_DataSize.
const UInt32 kBlockPadding = 16;
// Block sizes stay well inside 32 bits, padding included.
const UInt64 kMaxDataSize = 0x7FFFFFFFU - kBlockPadding - kBlockAlignment;

// Rounds up to a multiple of 16: 36 + 15 is 51, and clearing the low four bits gives 48. A
// multiple of 16 stays as it is. The sum cannot wrap because ComputeLayout keeps its input at or
// below kMaxDataSize.
UInt32 RoundUp16(UInt32 value)
{
    return (value + 15U) & ~15U;
}

// One vertex's share of a channel: three floats give 4 * 3 = 12 bytes. An unknown format has size
// 0, so callers must reject it before relying on the result.
UInt32 ChannelBytes(const ChannelInfo& channel)
{
    return static_cast<UInt32>(GetVertexChannelFormatSize(channel.format)) * channel.dimension;
}

// The default case writes four bytes whatever the format's size, so component must have room for
// four; ClearVertexRange then copies only as many as the format uses.
void StoreWhiteComponent(int format, UInt8* component)
{
    const float one = 1.0F;
    // The bit pattern of 1.0 as a 16-bit half float: exponent field 15, mantissa 0.
    const UInt16 halfOne = 0x3C00;
    switch (format)
    {
        case kChannelFormatFloat: std::memcpy(component, &one, sizeof(one)); break;
        case kChannelFormatFloat16: std::memcpy(component, &halfOne, sizeof(halfOne)); break;
        case kChannelFormatByte: component[0] = 127; break;
        default: std::memset(component, 0xFF, 4); break;
    }
}

// The six-channel stored form: Vertex, Normal, Color, TexCoord0, TexCoord1, Tangent.
const int kSixChannelTargets[6] = {kShaderChannelVertex,    kShaderChannelNormal,    kShaderChannelColor,
                                   kShaderChannelTexCoord0, kShaderChannelTexCoord1, kShaderChannelTangent};
}

// A size of 0 still yields a real block made of the padding alone, so a non-null m_Data does not
// prove that there are vertices.
UInt8* AllocateVertexBuffer(UInt32 size)
{
    using namespace VertexDataDetail;
    // Widened before the addition, so that the padding cannot wrap a 32-bit size where size_t is
    // 64 bits.
    const size_t bytes = static_cast<size_t>(size) + kBlockPadding;
    UInt8* block = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemVertexData, bytes, kBlockAlignment));
    std::memset(block, 0, bytes);
    return block;
}

void FreeVertexBuffer(UInt8* block)
{
    ORVEX_FREE(kMemVertexData, block);
}

VertexData::VertexData()
    : m_Channels(), m_Streams(), m_VertexSize(0), m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0),
      m_DataSize(0), m_OwnsData(true)
{
}

VertexData::~VertexData()
{
    FreeData();
}

// Leaves the channels, streams, vertex count and m_DataSize untouched; a caller that wants empty
// data must also call ResetLayout and zero m_VertexCount.
void VertexData::FreeData()
{
    if (m_OwnsData && m_Data != nullptr)
        FreeVertexBuffer(m_Data);
    m_Data = nullptr;
    // Ownership returns to the default even after a view, so that the next allocated block is
    // released in its turn.
    m_OwnsData = true;
}

// Touches neither the block nor m_VertexCount. Callers free the block first, as its size and
// offsets can no longer be known afterwards.
void VertexData::ResetLayout()
{
    m_Channels = VertexChannelsLayout();
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_DataSize = 0;
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    // The flag must move with the pointer, or one object would free an outside array and the other
    // would leak its block.
    std::swap(m_OwnsData, other.m_OwnsData);
}

// Works on local copies and stores them only at the end, which is how a refused layout leaves the
// object unchanged. The block is not adapted here, so a direct caller has to bring it in line
// itself.
bool VertexData::ComputeLayout(UInt32 vertexCount, UInt32 addMask, UInt32 removeMask,
                               const UInt32 streamMasks[kMaxVertexStreams],
                               const ChannelFormat formats[kShaderChannelCount])
{
    using namespace VertexDataDetail;
    // Adding wins over removing when a channel is in both masks. With current 0x03, addMask 0x08
    // and removeMask 0x02 the result is 0x09. The last term drops bits beyond the known channels.
    UInt32 newMask = (addMask | (m_CurrentChannels & ~removeMask)) & ((1U << kShaderChannelCount) - 1);
    VertexChannelsLayout channels = m_Channels;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // Only added channels take the caller's format; a kept channel uses its present record
        // even if formats says otherwise.
        if ((addMask & ChannelMaskBit(c)) != 0)
        {
            channels.channels[c].format = formats[c].format;
            channels.channels[c].dimension = formats[c].dimension;
        }
        // A channel without components is absent.
        if (channels.channels[c].dimension == 0)
            newMask &= ~ChannelMaskBit(c);
        else if (GetVertexChannelFormatSize(channels.channels[c].format) == 0 && (newMask & ChannelMaskBit(c)) != 0)
            return false;
    }

    StreamInfo streams[kMaxVertexStreams] = {};
    UInt32 currentChannels = 0;
    UInt32 vertexSize = 0;
    UInt64 runningOffset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // A channel wanted by newMask but named by no stream mask is never placed, so it falls out
        // of currentChannels and is cleared below.
        const UInt32 mask = streamMasks[s] & newMask;
        streams[s].channelMask = mask;
        if (mask == 0)
            continue;
        currentChannels |= mask;
        UInt32 stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((mask & ChannelMaskBit(c)) == 0)
                continue;
            channels.channels[c].stream = static_cast<UInt8>(s);
            // The cast loses nothing: the stride was found to be at most 255 after the previous
            // channel.
            channels.channels[c].offset = static_cast<UInt8>(stride);
            stride += ChannelBytes(channels.channels[c]);
            if (stride > 255)
                return false;
        }
        streams[s].stride = static_cast<UInt8>(stride);
        // With three vertices of 12 bytes in stream 0, the data ends at 36 and the next used
        // stream starts at 48.
        streams[s].offset = RoundUp16(static_cast<UInt32>(runningOffset));
        // The product is formed in 64 bits, since a stride of 255 times a large vertex count would
        // wrap in 32.
        runningOffset = streams[s].offset + static_cast<UInt64>(stride) * vertexCount;
        // Checked after each stream, because the next one narrows runningOffset to 32 bits before
        // rounding it.
        if (runningOffset > kMaxDataSize)
            return false;
        vertexSize += stride;
    }
    // Absent channels get the default record, so leftovers of a dropped channel cannot make two
    // equal layouts compare as different in Resize or CopyWithChannels.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((currentChannels & ChannelMaskBit(c)) == 0)
            channels.channels[c] = ChannelInfo();
    }

    m_Channels = channels;
    std::memcpy(m_Streams, streams, sizeof(m_Streams));
    m_CurrentChannels = currentChannels;
    m_VertexCount = vertexCount;
    m_VertexSize = vertexSize;
    // The end of the last used stream, not rounded up; gaps between streams are included.
    m_DataSize = static_cast<UInt32>(runningOffset);
    return true;
}

// Keeps the old description, computes the new one, then either reallocates in place or converts
// into a fresh block.
bool VertexData::Resize(UInt32 vertexCount, UInt32 addMask, UInt32 removeMask,
                        const UInt32 streamMasks[kMaxVertexStreams], const ChannelFormat formats[kShaderChannelCount])
{
    using namespace VertexDataDetail;
    // ComputeLayout overwrites the members, yet the old block can only be read through the old
    // channels and streams.
    const VertexChannelsLayout oldChannels = m_Channels;
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const UInt32 oldMask = m_CurrentChannels;
    const UInt32 oldCount = m_VertexCount;
    const UInt32 oldSize = m_DataSize;
    if (!ComputeLayout(vertexCount, addMask, removeMask, streamMasks, formats))
        return false;

    // The channels stay described with no block behind them, so a later Resize can bring vertices
    // back in the same formats.
    if (vertexCount == 0)
    {
        FreeData();
        return true;
    }
    // Stream offsets are part of the comparison. If stream 0 has a stride of 12, going from 3 to 5
    // vertices moves stream 1 from 48 to 64, so the contents must be moved by conversion instead.
    const bool sameLayout =
        oldChannels == m_Channels && std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0 && oldMask != 0;
    // A view never takes this path, since its array is not ours to reallocate; it is converted
    // into an owned block below.
    if (m_Data != nullptr && m_OwnsData && sameLayout)
    {
        // Only the vertex count changed: the block grows or shrinks in place, new bytes zero.
        m_Data = static_cast<UInt8*>(ORVEX_REALLOC_ALIGNED(
            kMemVertexData, m_Data, static_cast<size_t>(m_DataSize) + kBlockPadding, kBlockAlignment));
        // At stride 32, growing from 3 to 4 vertices clears bytes 96 to 143, padding included.
        // Shrinking from 3 to 2 clears bytes 64 to 79, where the third vertex lay and the padding
        // now begins.
        const UInt32 zeroFrom = std::min(oldSize, m_DataSize);
        std::memset(m_Data + zeroFrom, 0, m_DataSize + kBlockPadding - zeroFrom);
        return true;
    }

    UInt8* block = AllocateVertexBuffer(m_DataSize);
    if (m_Data != nullptr)
    {
        // Only channels present before and after have contents to carry over; the rest keep the
        // zeros of the new block. The old block is the source, so it must not be freed until this
        // is done.
        ConvertVertexChannels(std::min(vertexCount, oldCount), oldMask & m_CurrentChannels, oldStreams, oldChannels,
                              m_Data, m_Streams, m_Channels, block);
    }
    FreeData();
    m_Data = block;
    return true;
}

void VertexData::CopyWithChannels(const VertexData& source, UInt32 channelMask)
{
    // Without this test, FreeData would release the very block that is to be copied.
    if (&source == this)
        return;
    FreeData();
    // ComputeLayout starts from m_CurrentChannels and is given no removeMask, so channels left
    // from before would otherwise survive into the copy.
    ResetLayout();
    m_VertexCount = 0;
    UInt32 streamMasks[kMaxVertexStreams];
    ChannelFormat formats[kShaderChannelCount];
    source.GetStreamChannelMasks(streamMasks);
    source.GetChannelFormats(formats);
    // The source's own layout always fits.
    ComputeLayout(source.m_VertexCount, channelMask & source.m_CurrentChannels, 0, streamMasks, formats);
    m_Data = AllocateVertexBuffer(m_DataSize);
    // A source without a block still passes on its layout and vertex count, over zeroed contents.
    if (source.m_Data == nullptr)
        return;
    // Equal channels and sizes allow one plain copy. A subset of the channels goes through
    // conversion, and so does a source whose stored block was larger than its layout needs.
    if (m_Channels == source.m_Channels && m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        ConvertVertexChannels(m_VertexCount, m_CurrentChannels, source.m_Streams, source.m_Channels, source.m_Data,
                              m_Streams, m_Channels, m_Data);
}

// The array must outlive the view and hold vertexCount packed vertices. When the arguments are
// refused, this object is left empty, as its former contents are released first.
void VertexData::WrapSingleChannel(void* array, UInt32 vertexCount, int channel, UInt8 format, UInt8 dimension)
{
    FreeData();
    ResetLayout();
    m_VertexCount = 0;
    const UInt32 vertexSize = static_cast<UInt32>(GetVertexChannelFormatSize(format)) * dimension;
    if (vertexSize == 0 || vertexSize > 255 || static_cast<UInt64>(vertexSize) * vertexCount > 0xFFFFFFFFU)
        return;
    m_Data = static_cast<UInt8*>(array);
    m_OwnsData = false;
    m_VertexCount = vertexCount;
    m_VertexSize = vertexSize;
    // Cannot wrap, because the 64-bit test above has limited the product to 32 bits.
    m_DataSize = vertexCount * vertexSize;
    m_Streams[0].stride = static_cast<UInt8>(vertexSize);
    // A channel number out of range still wraps the array with its stride and count, but no
    // channel is marked present, so ChannelCursor returns null.
    if (channel >= 0 && channel < kShaderChannelCount)
    {
        m_CurrentChannels = ChannelMaskBit(channel);
        m_Streams[0].channelMask = m_CurrentChannels;
        m_Channels.channels[channel] = ChannelInfo{0, 0, format, dimension};
    }
}

// Together with GetChannelFormats this gives the arguments with which ComputeLayout or Resize can
// repeat this layout, as CopyWithChannels does.
void VertexData::GetStreamChannelMasks(UInt32 masks[kMaxVertexStreams]) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        masks[s] = m_Streams[s].channelMask;
}

void VertexData::GetChannelFormats(ChannelFormat formats[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        formats[c] = ChannelFormat{m_Channels.channels[c].format, m_Channels.channels[c].dimension};
}

// The address is stream start, plus vertex times stride, plus channel offset: vertex 2 of a
// channel at offset 12 in stream 0 with stride 32 lies at byte 76. Freeing or reallocating the
// block invalidates the pointer.
VertexData::Cursor VertexData::ChannelCursor(int channel, UInt32 firstVertex) const
{
    // A firstVertex equal to the count passes and yields an end position that must not be read.
    // Failure is told by the null pointer; the stride beside it is not a signal.
    if (channel < 0 || channel >= kShaderChannelCount || m_Data == nullptr || !HasChannel(channel) ||
        firstVertex > m_VertexCount)
        return Cursor{nullptr, 1};
    const ChannelInfo& info = m_Channels.channels[channel];
    const StreamInfo& stream = m_Streams[info.stream];
    return Cursor{m_Data + stream.offset + static_cast<size_t>(firstVertex) * stream.stride + info.offset,
                  stream.stride};
}

// More components than asked for are accepted, since the stride steps over the extra ones; the
// format must match exactly.
VertexData::Cursor VertexData::TypedChannelCursor(int channel, UInt8 format, UInt8 minimumDimension) const
{
    if (channel < 0 || channel >= kShaderChannelCount || m_Channels.channels[channel].format != format ||
        m_Channels.channels[channel].dimension < minimumDimension)
        return Cursor{nullptr, 0};
    return ChannelCursor(channel, 0);
}

DynamicBatchSource VertexData::GetBatchSource() const
{
    DynamicBatchSource source;
    source.channels = m_Channels;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const bool used = m_Data != nullptr && m_Streams[s].channelMask != 0;
        source.streams[s] = used ? m_Data + m_Streams[s].offset : nullptr;
        source.strides[s] = m_Streams[s].stride;
    }
    // Without a block the count is reported as 0, even though m_VertexCount may still hold a
    // number, so nothing is read through the null streams.
    source.vertexCount = m_Data != nullptr ? m_VertexCount : 0;
    return source;
}

// Changes the block in place and keeps no record of it, so a second call restores the former
// bytes. For a view, the outside array itself is changed.
void VertexData::SwapEndianness()
{
    if (m_Data == nullptr)
        return;
    for (const StreamInfo& stream : m_Streams)
    {
        if (stream.stride == 0)
            continue;
        for (UInt32 v = 0; v < m_VertexCount; ++v)
        {
            UInt8* vertex = m_Data + stream.offset + static_cast<size_t>(v) * stream.stride;
            // Rebuilt from the channel sizes instead of read from the records; this agrees with
            // them because ComputeLayout packs channels in the same order without gaps.
            UInt32 offset = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if ((stream.channelMask & ChannelMaskBit(c)) == 0)
                    continue;
                const ChannelInfo& channel = m_Channels.channels[c];
                const int size = GetVertexChannelFormatSize(channel.format);
                // Components of the other formats are left as they are, but their size must still
                // be added below to reach the next channel.
                if (channel.format == kChannelFormatFloat || channel.format == kChannelFormatFloat16)
                {
                    for (int k = 0; k < channel.dimension; ++k)
                        std::reverse(vertex + offset + k * size, vertex + offset + (k + 1) * size);
                }
                offset += static_cast<UInt32>(size) * channel.dimension;
            }
        }
    }
}

void CopyVertexChannels(UInt32 vertexCount, UInt32 channelMask, const VertexData& source, VertexData& destination)
{
    vertexCount = std::min(vertexCount, std::min(source.GetVertexCount(), destination.GetVertexCount()));
    ConvertVertexChannels(vertexCount, channelMask & destination.GetChannelMask(), source.GetStreams(),
                          source.GetChannels(), source.GetDataPtr(), destination.GetStreams(),
                          destination.GetChannels(), destination.GetDataPtr());
}

void ClearVertexRange(UInt32 firstVertex, UInt32 vertexCount, UInt32 channelMask, VertexData& data)
{
    using namespace VertexDataDetail;
    // Must come before the subtraction, which would wrap for a start past the end. With 10
    // vertices, a start of 8 and a count of 5, two vertices are cleared.
    if (firstVertex >= data.GetVertexCount())
        return;
    vertexCount = std::min(vertexCount, data.GetVertexCount() - firstVertex);
    for (int c = 0; c < kShaderChannelCount && vertexCount != 0; ++c)
    {
        if ((channelMask & ChannelMaskBit(c)) == 0)
            continue;
        const VertexData::Cursor cursor = data.ChannelCursor(c, firstVertex);
        if (cursor.pointer == nullptr)
            continue;
        const ChannelInfo& channel = data.GetChannel(c);
        const size_t size = static_cast<size_t>(GetVertexChannelFormatSize(channel.format));
        // Opaque white in the colour channel's own format: 0xFF bytes as colour bytes, 1.0 as
        // floats (where 0xFF bytes would be NaN).
        UInt8 component[4] = {0, 0, 0, 0};
        if (c == kShaderChannelColor)
            StoreWhiteComponent(channel.format, component);
        UInt8* vertex = cursor.pointer;
        for (UInt32 v = 0; v < vertexCount; ++v, vertex += cursor.stride)
        {
            // Written component by component, so bytes of neighbouring channels in the same stride
            // are not touched. The four-byte buffer limits a component to four bytes.
            for (int k = 0; k < channel.dimension; ++k)
                std::memcpy(vertex + k * size, component, size);
        }
    }
}

// --- Stored form ---------------------------------------------------------------------------------

bool VertexData::ReadChannels(const ChannelInfo* stored, size_t count, UInt32 storedMask)
{
    using namespace VertexDataDetail;
    VertexChannelsLayout channels = {};
    bool known = true;    // a channel count of a stored form
    bool refused = false; // channels the data cannot hold
    bool defaultLayout = false;
    // A stored mask of 0x2B becomes 0x8B: bits 0, 1 and 3 stay in place and bit 5 moves to bit 7.
    if (count == 0)
    {
        // The oldest form: a mask whose bit 5 was the tangent, channels in the default layout.
        m_CurrentChannels = (storedMask & 0x1F) | ((storedMask << 2) & 0x80);
        defaultLayout = true;
    }
    else if (count == 6)
    {
        // The two channels not named by the table keep dimension 0 and so count as absent.
        for (int i = 0; i < 6; ++i)
            channels.channels[kSixChannelTargets[i]] = stored[i];
        ChannelInfo& color = channels.channels[kShaderChannelColor];
        // Four components are assumed whatever number was stored, so the size of the colour is
        // computed from four.
        if (color.format == kChannelFormatColor)
            color.dimension = 4;
    }
    else if (count == kShaderChannelCount)
        std::copy(stored, stored + kShaderChannelCount, channels.channels);
    else
    {
        ErrorString("Unknown shader channel count");
        known = false;
    }

    // Channels of a stream the data cannot have, or of an unknown format, make the layout unreadable.
    UInt32 streamMasks[kMaxVertexStreams] = {};
    UInt32 present = 0;
    ChannelFormat formats[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount && known && !refused; ++c)
    {
        const ChannelInfo& channel = channels.channels[c];
        formats[c] = ChannelFormat{channel.format, channel.dimension};
        // Absent channels are skipped before the checks, so odd stream or format values in their
        // records do no harm.
        if (channel.dimension == 0)
            continue;
        // The stream test also protects the index into streamMasks below.
        if (channel.stream >= kMaxVertexStreams || GetVertexChannelFormatSize(channel.format) == 0)
        {
            ErrorString(FormatString("Vertex data names channel %d in stream %d with format %d, which it cannot hold.",
                                     c, channel.stream, channel.format));
            refused = true;
            break;
        }
        streamMasks[channel.stream] |= ChannelMaskBit(c);
        present |= ChannelMaskBit(c);
    }

    // Nothing of an earlier layout may remain, since ComputeLayout reads the formats of kept
    // channels from here.
    m_Channels = VertexChannelsLayout();
    const UInt32 vertexCount = m_VertexCount;
    bool laidOut;
    // Records that are all of dimension 0 do not count as refused: they reach the last branch,
    // where the stored mask is laid out in the default formats.
    if (!known || refused)
    {
        // An unknown count is the stored form's own case: no channels, the vertex count kept.
        m_CurrentChannels = 0;
        laidOut = ComputeLayout(vertexCount, 0, ~0U, kSingleStreamChannelMasks, kDefaultChannelFormats);
    }
    else if (present != 0 && !defaultLayout)
        laidOut = ComputeLayout(vertexCount, present, ~present, streamMasks, formats);
    else
        laidOut = ComputeLayout(vertexCount, m_CurrentChannels, ~m_CurrentChannels, kSingleStreamChannelMasks,
                                kDefaultChannelFormats);
    if (!laidOut)
        ErrorString(FormatString("The vertex layout of %u vertices does not fit: a stream holds more than 255 bytes "
                                 "per vertex, or the data more than 2 GB.",
                                 vertexCount));
    // An unknown channel count still returns true, unlike a refused channel, so EndBlockRead keeps
    // the block and the vertex count.
    return laidOut && !refused;
}

// Sized by the stored length, not by the layout, so the whole body can be read even when the
// layout was refused. m_DataSize is left alone, as EndBlockRead still compares against it.
UInt8* VertexData::PrepareBlockRead(UInt32 storedSize)
{
    FreeData();
    m_Data = AllocateVertexBuffer(storedSize);
    return m_Data;
}

void VertexData::EndBlockRead(UInt32 storedSize, bool layoutRead)
{
    // The layout decides where every cursor, conversion and upload reads: channels it cannot hold,
    // or a block too small for it, refuse the data whole.
    if (!layoutRead)
    {
        FreeData();
        ResetLayout();
        m_VertexCount = 0;
        return;
    }
    // Three vertices at stride 32 need 96 bytes: a stored block of 95 is dropped, while one of 112
    // is accepted.
    if (storedSize < m_DataSize)
    {
        ErrorString(FormatString("Vertex data of %u bytes is smaller than the %u bytes its %u vertices need; the "
                                 "vertices are dropped.",
                                 storedSize, m_DataSize, m_VertexCount));
        FreeData();
        ResetLayout();
        m_VertexCount = 0;
        return;
    }
    // Surplus bytes remain part of the data, so writing it again gives a block of the same length.
    m_DataSize = storedSize;
}

template<typename TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    // Vertex data holds no references.
    if constexpr (TransferFunction::IsRemapping())
        return;
    dynamic_array<ChannelInfo> channels(kMemDynamicArray);
    if constexpr (TransferFunction::IsReading())
    {
        transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kHiddenPartMetaFlag);
        transfer.Transfer(m_VertexCount, "m_VertexCount", kHiddenPartMetaFlag);
        transfer.Transfer(channels, "m_Channels", kHiddenPartMetaFlag);
        // Needs the mask and count read just above, and sets the m_DataSize that EndBlockRead
        // checks.
        const bool layoutRead = ReadChannels(channels.data(), channels.size(), m_CurrentChannels);
        UInt32 size = 0;
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            size = transfer.BeginTypelessData("m_DataSize");
        else
            size = transfer.ReadTypelessDataSize();
        // PrepareBlockRead runs as an argument, so the block exists before the body is read into
        // it.
        transfer.ReadTypelessDataBody(size, PrepareBlockRead(size));
        EndBlockRead(size, layoutRead);
    }
    else
    {
        // Absent channels are written as well, so new data always has the full set of records that
        // ReadChannels recognises by count.
        channels.assign(m_Channels.channels, m_Channels.channels + kShaderChannelCount);
        transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kHiddenPartMetaFlag);
        transfer.Transfer(m_VertexCount, "m_VertexCount", kHiddenPartMetaFlag);
        transfer.Transfer(channels, "m_Channels", kHiddenPartMetaFlag);
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        {
            transfer.TransferTypelessData("m_DataSize", kHiddenPartMetaFlag);
            transfer.EndTypelessData();
        }
        else if constexpr (TransferFunction::IsWriting())
        {
            // m_DataSize can be non-zero without a block, for example after FreeData, so the size
            // written follows the pointer.
            const UInt32 size = m_Data != nullptr ? m_DataSize : 0;
            transfer.WriteTypelessDataSize(size);
            transfer.WriteTypelessDataBody(size, m_Data);
        }
    }
}

// The template is defined in this source file, so a further transfer type needs its own line here
// or its use elsewhere will not link.
template void VertexData::Transfer(BinaryWriteTransfer&);
template void VertexData::Transfer(BinaryReadTransfer&);
template void VertexData::Transfer(SwappedBinaryReadTransfer&);
template void VertexData::Transfer(ConvertingReadTransfer&);
template void VertexData::Transfer(TypeTreeBuilder&);
template void VertexData::Transfer(ObjectRefRemapTransfer&);
