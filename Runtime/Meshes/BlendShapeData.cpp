/*
 * Mixes blend shape frames into interleaved vertices and streams the data that describes them.
 * Apply turns a channel's weight into weights for one frame or two neighbouring ones, and
 * ApplyFrame adds those frames' scaled offsets to the output. Channels accumulate in the same
 * buffer, so the source vertices must be in place before the first is added. The Transfer
 * templates fix the order of the stored fields.
 */
#include "Runtime/Meshes/BlendShapeData.h"

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cstring>

namespace BlendShapeDataDetail
{
// Used on two scales: Apply tests the raw channel weight against it, ApplyFrame the fraction of a
// frame.
const float kMinimumWeight = 0.0001F;

void AddScaled(UInt8* destination, const Vector3f& offset, float weight)
{
    // Goes through a local copy, so the three floats may start at a byte offset that is not
    // aligned for float.
    float value[3];
    std::memcpy(value, destination, sizeof(value));
    value[0] += weight * offset.x;
    value[1] += weight * offset.y;
    value[2] += weight * offset.z;
    std::memcpy(destination, value, sizeof(value));
}
} // namespace BlendShapeDataDetail

BlendShapeData::BlendShapeData(MemoryLabel label) : vertices(label), shapes(label), channels(label), fullWeights(label)
{
}

void BlendShapeData::Clear()
{
    vertices.clear_dealloc();
    shapes.clear_dealloc();
    while (!channels.empty())
        channels.pop_back();
    channels.clear_dealloc();
    fullWeights.clear_dealloc();
}

int BlendShapeData::FindChannel(const char* name) const
{
    // Compares the names, not nameHash. Of duplicate names the lowest index wins, and that index
    // is also the channel's place in Apply's channelWeights.
    for (size_t i = 0; i < channels.size(); ++i)
    {
        if (std::strcmp(channels[i].name.c_str(), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void BlendShapeData::ApplyFrame(UInt32 frame, float weight, UInt8* destination, UInt32 vertexCount, UInt32 stride,
                                UInt32 normalOffset, UInt32 tangentOffset, bool hasNormals, bool hasTangents) const
{
    using namespace BlendShapeDataDetail;
    // This also drops the negative fraction that Apply passes for the lower frame when a weight
    // lies above the last full weight.
    if (weight <= kMinimumWeight)
        return;
    if (weight > 1.0F)
        weight = 1.0F;
    const MeshBlendShape& shape = shapes[frame];
    // Summed in 64 bits: in 32 bits a run of 2 vertices starting at 0xFFFFFFFF would wrap to 1 and
    // pass.
    if (UInt64(shape.firstVertex) + shape.vertexCount > vertices.size())
        return;
    const bool normals = hasNormals && shape.hasNormals;
    // Tangents change only together with normals; a frame that has tangents but no normals moves
    // positions alone.
    const bool tangents = normals && hasTangents && shape.hasTangents;
    for (UInt32 i = 0; i < shape.vertexCount; ++i)
    {
        const BlendShapeVertex& offset = vertices[shape.firstVertex + i];
        if (offset.index >= vertexCount)
            continue;
        UInt8* vertex = destination + size_t(offset.index) * stride;
        AddScaled(vertex, offset.vertex, weight);
        if (normals)
            AddScaled(vertex + normalOffset, offset.normal, weight);
        if (tangents)
            AddScaled(vertex + tangentOffset, offset.tangent, weight);
    }
}

void BlendShapeData::Apply(const void* source, UInt32 vertexCount, UInt32 stride, UInt32 normalOffset,
                           UInt32 tangentOffset, bool hasNormals, bool hasTangents, const float* channelWeights,
                           UInt32 channelWeightCount, void* destination) const
{
    using namespace BlendShapeDataDetail;
    // Equal pointers mean the buffer is deformed in place. Otherwise the two ranges must not
    // overlap, as memcpy requires.
    if (source != destination)
        std::memcpy(destination, source, size_t(vertexCount) * stride);
    UInt8* out = static_cast<UInt8*>(destination);
    const UInt32 channelCount = std::min<UInt32>(channelWeightCount, UInt32(channels.size()));
    for (UInt32 c = 0; c < channelCount; ++c)
    {
        const float weight = channelWeights[c];
        // The negated comparison skips a NaN weight too.
        if (!(weight > kMinimumWeight))
            continue;
        const MeshBlendShapeChannel& channel = channels[c];
        // A channel whose frames lie outside the frame lists is skipped whole.
        if (channel.frameIndex < 0 || channel.frameCount < 1 ||
            SInt64(channel.frameIndex) + channel.frameCount > SInt64(shapes.size()) ||
            SInt64(channel.frameIndex) + channel.frameCount > SInt64(fullWeights.size()))
            continue;
        const UInt32 first = UInt32(channel.frameIndex);
        const UInt32 count = UInt32(channel.frameCount);
        const float* full = fullWeights.data() + first;
        // Here the first frame fades in from the undeformed mesh: a full weight of 50 and a weight
        // of 25 apply it at 0.5.
        if (weight < full[0] || count == 1)
        {
            ApplyFrame(first, weight / full[0], out, vertexCount, stride, normalOffset, tangentOffset, hasNormals,
                       hasTangents);
            continue;
        }
        // Looks from the second frame on for one whose full weight reaches the weight, stopping at
        // the last. With full weights 50 and 100, weight 75 gives t = 0.5 and both frames at half.
        // Weight 120 gives t = 1.4: the lower frame gets -0.4 and is dropped, the upper is clamped
        // to 1.
        UInt32 k = 1;
        while (k < count - 1 && full[k] < weight)
            ++k;
        const float t = (weight - full[k - 1]) / (full[k] - full[k - 1]);
        ApplyFrame(first + k - 1, 1.0F - t, out, vertexCount, stride, normalOffset, tangentOffset, hasNormals,
                   hasTangents);
        ApplyFrame(first + k, t, out, vertexCount, stride, normalOffset, tangentOffset, hasNormals, hasTangents);
    }
}

// --- Stored form ---------------------------------------------------------------------------------

template<typename TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertex, "vertex");
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    transfer.Transfer(index, "index");
}

template<typename TransferFunction>
void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    // The two flags end the record at 10 bytes; aligning pads it to the 12 its SerializeTraits
    // states.
    transfer.Align();
}

template<typename TransferFunction>
void MeshBlendShapeChannel::Transfer(TransferFunction& transfer)
{
    // Starts as the current name, so that data without the field keeps it.
    CoreString text(name.c_str());
    transfer.Transfer(text, "name");
    if constexpr (TransferFunction::IsReading())
        name.Create(text.c_str(), kMemString);
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

template<typename TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
}

// The template bodies are in this file, so callers elsewhere can link only against the backends
// listed here; a new backend needs its own line.
template void BlendShapeData::Transfer(BinaryWriteTransfer&);
template void BlendShapeData::Transfer(BinaryReadTransfer&);
template void BlendShapeData::Transfer(SwappedBinaryReadTransfer&);
template void BlendShapeData::Transfer(ConvertingReadTransfer&);
template void BlendShapeData::Transfer(TypeTreeBuilder&);
template void BlendShapeData::Transfer(ObjectRefRemapTransfer&);
