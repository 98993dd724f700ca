/*
 * Exercises the device side of Mesh against a recording device, which keeps the bytes, flags,
 * names and deletions of each buffer for the checks. The tests build small meshes, upload them
 * directly, through a draw request or through PostLoad, and then compare the recorded buffers with
 * the mesh's rendering data. They cover the appended triangle lists, partial uploads, the stream
 * order of a draw, buffers held by a second owner, and the release and conversion of data on load.
 * Expected sizes and counts follow from the quad geometry: four vertices with positions and one
 * set of texture coordinates, and six indices.
 */
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace MeshDeviceTestsDetail
{
const UInt32 kDevicePosition = 1U << kShaderChannelVertex;
const UInt32 kDeviceNormal = 1U << kShaderChannelNormal;
const UInt32 kDeviceColor = 1U << kShaderChannelColor;
const UInt32 kDeviceUV0 = 1U << kShaderChannelTexCoord0;
const UInt32 kDeviceTangent = 1U << kShaderChannelTangent;

// A mesh of ten vertices on a line (positions only).
MeshPtr NewLineMesh(const char* name)
{
    MeshPtr mesh = NewTestMesh(name);
    std::vector<Vector3f> positions(10);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = Vector3f(float(i), 0, 0);
    // Ten vertices make every index from 0 to 9 valid, which the index lists of the strip test
    // rely on.
    mesh->SetVertices(positions.data(), 10);
    return mesh;
}
} // namespace MeshDeviceTestsDetail

TEST(MeshUpload, StripAndQuadSubMeshesAlsoUploadTheirTriangleLists)
{
    using namespace MeshDeviceTestsDetail;
    struct Case
    {
        const char* label;
        MeshTopology topology;
        std::vector<UInt32> indices;
        // The list expected behind the mesh's own indices; empty where the sub-mesh has no
        // complete triangle.
        std::vector<UInt16> triangles;
    };
    const Case cases[] = {
        {"strip with a repeated index", kPrimitiveTriangleStrip, {0, 1, 2, 2, 3}, {0, 1, 2}},
        {"strip of four", kPrimitiveTriangleStrip, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"quad and a half", kPrimitiveQuads, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 0, 2, 3}},
        {"strip of two", kPrimitiveTriangleStrip, {0, 1}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A fresh device for each case, so the last recorded update is the index upload of this
        // case.
        ScopedMeshDevice gfx;
        MeshPtr mesh = NewLineMesh("strips");
        // Sub-mesh 0 holds plain triangles, so the tested sub-mesh does not start at byte 0 and a
        // list offset that ignored the indices before it would show.
        mesh->ResizeSubMeshes(2, false);
        const UInt32 first[3] = {7, 8, 9};
        mesh->SetTriangles(first, 3, 0);
        ASSERT_TRUE(mesh->SetTriangles(c.indices.data(), UInt32(c.indices.size()), 1, c.topology));
        mesh->UploadMeshData();

        // The mesh's own indices, then the triangle lists (flags 0: a temporary copy).
        const GfxBuffer* indexBuffer = mesh->GetRenderingData().indexBuffer;
        std::vector<UInt16> expected = {7, 8, 9};
        expected.insert(expected.end(), c.indices.begin(), c.indices.end());
        // The appended list starts after this many indices. In the quad case that is 3 + 6 = 9, so
        // the drawn range must begin at byte 18.
        const size_t ownCount = expected.size();
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(expected, BufferRecordingDevice::Indices(indexBuffer));
        EXPECT_EQ(0u, gfx.device.updates.back().flags);
        const SubMesh drawn = mesh->GetSubMeshForDraw(1, false);
        if (c.topology == kPrimitiveQuads)
        {
            EXPECT_EQ(kPrimitiveTriangles, drawn.topology);
            EXPECT_EQ(ownCount * 2, drawn.firstByte);
            EXPECT_EQ(c.triangles.size(), drawn.indexCount);
        }
        else
        {
            // A strip is still drawn as a strip without tessellation, so its list can only be seen
            // by asking with tessellation on. The strip of two must then report 0 indices.
            EXPECT_EQ(kPrimitiveTriangleStrip, drawn.topology);
            EXPECT_EQ(c.triangles.size(), mesh->GetSubMeshForDraw(1, true).indexCount);
        }
    }
}

TEST(MeshUpload, EachStreamGetsABufferAndOnlyDirtyPartsAreUploaded)
{
    using namespace MeshDeviceTestsDetail;
    ScopedMeshDevice gfx;
    MeshPtr mesh = NewTestMesh("tile");
    SetQuadGeometry(*mesh);
    // Bone weights put positions, normals and tangents in one stream and the rest in another.
    const BoneWeights4 weights[4] = {};
    mesh->SetBoneWeights(weights, 4);
    // The streams are laid out anew when the vertices are resized, so the weights have to be set
    // before this call for the split to take place.
    mesh->ResizeVertices(4, mesh->GetChannelMask() | kDeviceColor);
    mesh->SetUpdateHint(true);
    mesh->UploadMeshData();
    EXPECT_FALSE(mesh->IsVerticesDirty());
    EXPECT_FALSE(mesh->IsIndicesDirty());

    const SharedMeshRenderingData& rendering = mesh->GetRenderingData();
    ASSERT_NE(nullptr, rendering.vertexStreams[0].buffer);
    ASSERT_NE(nullptr, rendering.vertexStreams[1].buffer);
    EXPECT_EQ(nullptr, rendering.vertexStreams[2].buffer);
    // Stream 0 holds positions, 3 floats or 12 bytes. Stream 1 holds texture coordinates and a
    // packed colour, 8 + 4 = 12 bytes.
    EXPECT_EQ(12u, rendering.vertexStreams[0].stride);
    EXPECT_EQ(12u, rendering.vertexStreams[1].stride);
    // Two vertex streams and the index buffer.
    ASSERT_EQ(3u, gfx.device.updates.size());
    for (const BufferRecordingDevice::Update& update : gfx.device.updates)
    {
        EXPECT_EQ(1, update.updateMode);
        EXPECT_EQ(1u, update.flags);
        EXPECT_EQ("tile", gfx.device.names[update.buffer]);
    }
    // Four vertices of 12 bytes make 48, and six 16-bit indices make 12. The index buffer comes
    // last because the vertices are uploaded first.
    EXPECT_EQ(48u, gfx.device.updates[0].size);
    EXPECT_EQ(12u, gfx.device.updates[2].size);
    EXPECT_EQ(rendering.vertexFormat,
              GetMeshVertexFormatManager().GetFormatForLayout(mesh->GetVertexData().GetChannels()));

    // New indices alone upload the index buffer alone.
    const UInt32 indices[3] = {3, 2, 1};
    mesh->SetTriangles(indices, 3, 0);
    mesh->UploadMeshData();
    // One more update than before. No one else holds the rendering data, so the same record and
    // buffers are used again and the reference taken above stays valid.
    ASSERT_EQ(4u, gfx.device.updates.size());
    EXPECT_EQ(rendering.indexBuffer, gfx.device.updates.back().buffer);
    EXPECT_EQ((std::vector<UInt16>{3, 2, 1}), BufferRecordingDevice::Indices(rendering.indexBuffer));
}

TEST(MeshUpload, DrawBuffersCarryTheStreamsASecondMeshAndTheDefaultStreams)
{
    using namespace MeshDeviceTestsDetail;
    ScopedGraphicsCaps caps;
    // Allows normals, colours and tangents to be filled from default streams. The first draw below
    // does not ask for normals, so only the other two are added.
    GetGraphicsCaps().substituteChannelMask = kDeviceNormal | kDeviceColor | kDeviceTangent;
    ScopedMeshDevice gfx;
    MeshBuffers buffers;
    MeshPtr empty = NewTestMesh("empty");
    // With no vertices the call fails and clears the record, which had not been initialised
    // before.
    EXPECT_FALSE(empty->GetMeshBuffers(buffers, kDevicePosition));
    EXPECT_EQ(nullptr, buffers.vertexDeclaration);
    EXPECT_EQ(0, buffers.streamCount);

    MeshPtr mesh = NewTestMesh("tile");
    SetQuadGeometry(*mesh);
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kDevicePosition | kDeviceUV0 | kDeviceColor | kDeviceTangent));
    EXPECT_FALSE(mesh->IsVerticesDirty());
    EXPECT_EQ(mesh->GetRenderingData().indexBuffer, buffers.indexBuffer);
    // The mesh's one stream, then the defaults for colour and for tangents.
    ASSERT_EQ(3, buffers.streamCount);
    EXPECT_EQ(mesh->GetRenderingData().vertexStreams[0].buffer, buffers.streams[0].buffer);
    // Positions and texture coordinates interleaved: 12 + 8 bytes.
    EXPECT_EQ(20u, buffers.streams[0].stride);
    EXPECT_EQ(8u, buffers.streams[1].stride);
    EXPECT_EQ(8u, buffers.streams[2].stride);
    EXPECT_NE(nullptr, buffers.vertexDeclaration);

    // The most a draw can need: four streams of each mesh (a layout only stored data has) and both
    // default streams.
    MeshPtr split = NewTestMesh("split");
    SetQuadGeometry(*split);
    UInt32 streamMasks[kMaxVertexStreams] = {kDevicePosition, kDeviceUV0, 1U << kShaderChannelTexCoord1,
                                             1U << kShaderChannelTexCoord2};
    const Vector2f uvs[4] = {};
    split->SetUVs(1, uvs, 4);
    split->SetUVs(2, uvs, 4);
    // Writes the layout straight into the vertex data, because ResizeVertices would choose the
    // streams itself. MarkChanged then has to report the edit, or the draw would not upload it.
    split->GetWritableVertexData().Resize(4, 0, 0, streamMasks, kDefaultChannelFormats);
    split->MarkChanged(kDevicePosition, false);
    MeshPtr second = NewTestMesh("second");
    SetQuadGeometry(*second);
    second->SetUVs(1, uvs, 4);
    second->SetUVs(2, uvs, 4);
    second->SetUVs(3, uvs, 4);
    UInt32 secondMasks[kMaxVertexStreams] = {kDevicePosition, kDeviceUV0, 1U << kShaderChannelTexCoord1,
                                             (1U << kShaderChannelTexCoord2) | (1U << kShaderChannelTexCoord3)};
    second->GetWritableVertexData().Resize(4, 0, 0, secondMasks, kDefaultChannelFormats);
    second->MarkChanged(kDevicePosition, false);
    // GetMeshBuffers refreshes only the mesh it is called on, so the second mesh has to be
    // uploaded by hand.
    second->UploadMeshData();
    ASSERT_TRUE(split->GetMeshBuffers(buffers, 0xFF, second.get()));
    // 4 + 4 + 2 streams fill the record completely. The second mesh starts at entry 4, so its
    // stream 3 is entry 7, and the defaults follow from entry 8.
    EXPECT_EQ(10, buffers.streamCount);
    EXPECT_EQ(second->GetRenderingData().vertexStreams[3].buffer, buffers.streams[7].buffer);
    EXPECT_EQ(8u, buffers.streams[8].stride);
}

TEST(MeshUpload, ANewUploadLeavesBuffersThatARenderNodeStillHoldsToIt)
{
    ScopedMeshDevice gfx;
    MeshPtr mesh = NewTestMesh("tile");
    SetQuadGeometry(*mesh);
    mesh->UploadMeshData();
    // This extra reference is what makes the next upload move the mesh to a new record.
    SharedMeshRenderingData* node = mesh->AcquireSharedRenderingData();
    GfxBuffer* const heldVertices = node->vertexStreams[0].buffer;
    const std::vector<UInt8> heldBytes = BufferRecordingDevice::Bytes(heldVertices);

    // Only the indices change, yet the mesh's new buffers are filled whole.
    const size_t updatesBefore = gfx.device.updates.size();
    const UInt32 indices[3] = {0, 1, 2};
    mesh->SetTriangles(indices, 3, 0);
    mesh->UploadMeshData();
    const SharedMeshRenderingData& own = mesh->GetRenderingData();
    EXPECT_NE(node, &own);
    EXPECT_NE(heldVertices, own.vertexStreams[0].buffer);
    // One update for the single vertex stream and one for the indices, although only the indices
    // were dirty.
    EXPECT_EQ(updatesBefore + 2, gfx.device.updates.size());
    EXPECT_EQ(heldBytes, BufferRecordingDevice::Bytes(own.vertexStreams[0].buffer));
    EXPECT_EQ(0, gfx.device.deletedCount);
    // The node draws from its buffers until it lets go; then they go.
    EXPECT_EQ(heldBytes, BufferRecordingDevice::Bytes(heldVertices));
    // The last reference to the old record goes here, and its vertex and index buffers with it.
    ThreadSharedObject::Release(node, kMemVertexData);
    EXPECT_EQ(2, gfx.device.deletedCount);

    // Destroying the mesh deletes its buffers even while a node holds them.
    SharedMeshRenderingData* late = mesh->AcquireSharedRenderingData();
    mesh.reset();
    // The record outlives the mesh, but its buffer pointers are cleared, so a late holder finds
    // null and not a deleted buffer. Two more deletions bring the total to four.
    EXPECT_EQ(nullptr, late->indexBuffer);
    EXPECT_EQ(nullptr, late->vertexStreams[0].buffer);
    EXPECT_EQ(4, gfx.device.deletedCount);
    ThreadSharedObject::Release(late, kMemVertexData);
}

TEST(MeshUpload, AMeshNoOneReadsLetsGoOfItsCPUCopyAfterLoadingButStillDraws)
{
    using namespace MeshDeviceTestsDetail;
    ScopedMeshDevice gfx;
    struct Case
    {
        const char* label;
        bool readable, keepVertices, keepIndices, skinned;
        // What must still be in CPU memory after loading. Each keep flag saves only its own half,
        // while a readable or skinned mesh keeps both.
        bool vertexBlockStays, indicesStay;
    };
    const Case cases[] = {
        {"not readable", false, false, false, false, false, false},
        {"readable", true, false, false, false, true, true},
        {"keeps vertices", false, true, false, false, true, false},
        {"keeps indices", false, false, true, false, false, true},
        {"skinned", false, false, false, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        MeshPtr mesh = NewTestMesh("loaded");
        SetQuadGeometry(*mesh);
        if (c.skinned)
        {
            const BoneWeights4 weights[4] = {};
            mesh->SetBoneWeights(weights, 4);
        }
        mesh->SetIsReadable(c.readable);
        mesh->SetKeepVertices(c.keepVertices);
        mesh->SetKeepIndices(c.keepIndices);
        // Loading uploads the geometry first and then frees the CPU copies, so everything checked
        // after this point has to work without them.
        mesh->PostLoad(kPostLoadFromFile);
        EXPECT_EQ(c.vertexBlockStays, mesh->GetVertexData().GetDataPtr() != nullptr);
        EXPECT_EQ(c.indicesStay, !mesh->GetIndexBuffer().empty());
        // The counts outlive the data, since drawing still needs them.
        EXPECT_EQ(4u, mesh->GetVertexCount());
        EXPECT_EQ(1u, mesh->CountSubMeshes());
        MeshBuffers buffers;
        // For the meshes that are neither readable nor keep their vertices, this draw can only use
        // the buffers made while loading.
        EXPECT_TRUE(mesh->GetMeshBuffers(buffers, kDevicePosition | kDeviceUV0));
        EXPECT_EQ(6u, BufferRecordingDevice::Indices(buffers.indexBuffer).size());
    }
}

TEST(MeshUpload, LoadingConvertsHalfFloatChannelsTheDeviceCannotRead)
{
    using namespace MeshDeviceTestsDetail;
    ScopedGraphicsCaps caps;
    ScopedMeshDevice gfx;
    for (bool halfSupported : {false, true})
    {
        SCOPED_TRACE(halfSupported ? "half floats supported" : "no half floats");
        // Has to be set before PostLoad, where the stored formats are compared with what the
        // device can read.
        GetGraphicsCaps().hasHalfVertexFormat = halfSupported;
        MeshPtr mesh = NewTestMesh();
        SetQuadGeometry(*mesh);
        // Stored data may hold half floats: texture coordinate (1, 1) on vertex 2.
        ChannelFormat formats[kShaderChannelCount];
        std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
        formats[kShaderChannelNormal] = ChannelFormat{kChannelFormatFloat16, 4};
        formats[kShaderChannelTexCoord0] = ChannelFormat{kChannelFormatFloat16, 2};
        // Reduces the mesh to positions first, because added channels take their format from the
        // array passed in. The next call then adds normals and texture coordinates as half floats.
        mesh->ResizeVertices(4, kDevicePosition);
        mesh->ResizeVertices(4, kDevicePosition | kDeviceNormal | kDeviceUV0, 0, formats);
        const VertexData::Cursor uv = mesh->GetWritableVertexData().ChannelCursor(kShaderChannelTexCoord0, 2);
        // 0x3C00 is 1.0 as a half float: sign 0, exponent 15 with a bias of 15, and no fraction
        // bits.
        const UInt16 halfOnes[2] = {0x3C00, 0x3C00};
        std::memcpy(uv.pointer, halfOnes, sizeof(halfOnes));
        mesh->PostLoad(kPostLoadFromFile);
        const VertexData& data = mesh->GetVertexData();
        EXPECT_EQ(halfSupported ? kChannelFormatFloat16 : kChannelFormatFloat,
                  data.GetChannel(kShaderChannelTexCoord0).format);
        // Half-float normals are stored with four components, and conversion brings them back to
        // three floats.
        EXPECT_EQ(halfSupported ? 4 : 3, data.GetChannel(kShaderChannelNormal).dimension);
        Vector2f uvs[4];
        // GetUVs converts from whichever format is stored, so vertex 2 must read (1, 1) whether or
        // not the channel was converted on load.
        mesh->GetUVs(0, 2, &uvs[0].x);
        EXPECT_EQ(Vector2f(1, 1), uvs[2]);
    }
}
