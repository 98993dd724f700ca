/*
 * Sets up and copies the CPU arrays of a mesh and deletes the device buffers of its rendering
 * side. Copying treats the vertex data apart from the arrays, because it can have a layout without
 * a block. Deletion goes through whichever device is current at that moment, both for an explicit
 * DeleteBuffers and for the destructor.
 */
#include "Runtime/Meshes/SharedMeshData.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"

SharedMeshData::SharedMeshData(MemoryLabel label)
    : indexBuffer(kMemVertexData), subMeshes(kMemGeometry), bindPoses(label), skin(label), skin2Cache(label),
      skin1Cache(label)
{
}

// The base is constructed anew, not copied, so the copy does not take over the source's reference
// count.
SharedMeshData::SharedMeshData(const SharedMeshData& source)
    : ThreadSharedObject(), indexBuffer(source.indexBuffer), subMeshes(source.subMeshes), bindPoses(source.bindPoses),
      skin(source.skin), skin2Cache(source.skin2Cache), skin1Cache(source.skin1Cache)
{
    const VertexData& from = source.vertexData;
    if (from.GetDataPtr() != nullptr)
    {
        vertexData.CopyWithChannels(from, from.GetChannelMask());
        return;
    }
    // A mesh whose CPU vertices were released keeps its description without a block.
    UInt32 streamMasks[kMaxVertexStreams];
    ChannelFormat formats[kShaderChannelCount];
    from.GetStreamChannelMasks(streamMasks);
    from.GetChannelFormats(formats);
    vertexData.ComputeLayout(from.GetVertexCount(), from.GetChannelMask(), 0, streamMasks, formats);
}

SharedMeshRenderingData::SharedMeshRenderingData() : indexBuffer(nullptr), vertexStreams(), vertexFormat(nullptr) {}

SharedMeshRenderingData::~SharedMeshRenderingData()
{
    DeleteBuffers();
}

void SharedMeshRenderingData::DeleteBuffers()
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
    {
        if (indexBuffer != nullptr)
            device->DeleteBuffer(indexBuffer);
        for (VertexStreamSource& stream : vertexStreams)
        {
            if (stream.buffer != nullptr)
                device->DeleteBuffer(stream.buffer);
        }
    }
    // Cleared with or without a device, so the destructor finds nothing to delete twice after an
    // explicit DeleteBuffers.
    indexBuffer = nullptr;
    for (VertexStreamSource& stream : vertexStreams)
        stream = VertexStreamSource{nullptr, 0};
    vertexFormat = nullptr;
}
