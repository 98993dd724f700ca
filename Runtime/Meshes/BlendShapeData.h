#pragma once
// Blend shapes of a mesh: per-vertex offsets grouped into frames ("shapes"), frames grouped into
// channels. A channel's weight (supplied per renderer, on the scale of its frames' full weights)
// selects the frame, or the two neighbouring frames, it mixes in.
//
//   vertices     offsets of position, normal and tangent for one mesh vertex ("index")
//   shapes       one per frame: its run of vertices and whether they carry normals and tangents
//   channels     a name, its hash, and its consecutive frames [frameIndex, frameIndex + frameCount)
//   fullWeights  per frame: the channel weight at which the frame applies fully
//
//   int channel = mesh.GetBlendShapes().FindChannel("smile");
//   shapes.Apply(source, count, stride, 12, 24, true, false, weights, channelCount, destination);
//
// The data comes from files, so every index is checked where it is used: frames outside the
// channel list, vertex runs outside the offsets and vertices beyond the mesh are skipped.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    UInt32 index;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MeshBlendShape
{
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MeshBlendShapeChannel
{
    ConstantString name;
    UInt32 nameHash = 0;
    SInt32 frameIndex = 0;
    SInt32 frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class BlendShapeData
{
public:
    explicit BlendShapeData(MemoryLabel label = kMemDynamicArray);

    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    dynamic_array<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;

    bool HasShapes() const { return !channels.empty(); }
    // Empties all four arrays (the channel names last channel first).
    void Clear();
    // The first channel whose name equals the text byte for byte; -1 when there is none.
    int FindChannel(const char* name) const;

    // Copies vertexCount x stride bytes from source to destination, then adds the weighted offsets
    // of every channel whose weight is above 0.0001. normalOffset and tangentOffset are the byte
    // offsets of the normal and tangent inside a vertex (position at 0); the tangent's w is left.
    void Apply(const void* source, UInt32 vertexCount, UInt32 stride, UInt32 normalOffset, UInt32 tangentOffset,
               bool hasNormals, bool hasTangents, const float* channelWeights, UInt32 channelWeightCount,
               void* destination) const;

    static const char* GetTypeString() { return "BlendShapeData"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ApplyFrame(UInt32 frame, float weight, UInt8* destination, UInt32 vertexCount, UInt32 stride,
                    UInt32 normalOffset, UInt32 tangentOffset, bool hasNormals, bool hasTangents) const;
};

// Fixed-size records: the readers check stored counts against them.
template<>
struct SerializeTraits<BlendShapeVertex> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 40; }
    static const char* GetTypeString() { return BlendShapeVertex::GetTypeString(); }
    template<typename TransferFunction>
    static void Transfer(BlendShapeVertex& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template<>
struct SerializeTraits<MeshBlendShape> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 12; }
    static const char* GetTypeString() { return MeshBlendShape::GetTypeString(); }
    template<typename TransferFunction>
    static void Transfer(MeshBlendShape& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template<>
struct SerializeTraits<MeshBlendShapeChannel> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 16; }
    static const char* GetTypeString() { return MeshBlendShapeChannel::GetTypeString(); }
    template<typename TransferFunction>
    static void Transfer(MeshBlendShapeChannel& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template<>
struct SerializeTraits<BlendShapeData> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 16; }
    static const char* GetTypeString() { return BlendShapeData::GetTypeString(); }
    template<typename TransferFunction>
    static void Transfer(BlendShapeData& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
