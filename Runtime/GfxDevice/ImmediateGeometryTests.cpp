/*
 * Checks the immediate-mode stream through the device calls that feed it. Most tests use a
 * recording device that writes to the stream's own buffer, and compare the recorded draws, vertex
 * bytes and indices with counts worked out by hand. The shape test runs on the null device's
 * dynamic VBO instead, and the last test covers channel names and bindings without a device.
 */
#include "Runtime/GfxDevice/ImmediateGeometry.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace ImmediateGeometryTestsDetail
{
// Immediate mode on the device's own buffer (the path back ends without a dynamic VBO take).
struct OwnBufferDevice
{
    // The capability is switched off before the device is made, so the device starts out with the
    // changed value.
    OwnBufferDevice()
    {
        GetGraphicsCaps().immediateUsesDynamicVBO = false;
        device = std::make_unique<RecordingGfxDevice>();
    }

    // Members are destroyed in reverse order, so declaring caps first lets it outlive the device.
    ScopedGraphicsCaps caps;
    std::unique_ptr<RecordingGfxDevice> device;
};

// The position comes first in a vertex, so its x is at the start of each 88-byte step. Copying the
// bytes avoids reading a float through a byte pointer.
float VertexX(const std::vector<UInt8>& bytes, int vertex)
{
    float x;
    std::memcpy(&x, bytes.data() + vertex * ImmediateGeometry::kVertexStride, sizeof(x));
    return x;
}
}

TEST(ImmediateGeometry, AFullTriangleListDrawsWhenTheLastVertexArrives)
{
    ImmediateGeometryTestsDetail::OwnBufferDevice setup;
    RecordingGfxDevice& device = *setup.device;
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    for (int i = 0; i < 768; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0.0F, 0.0F);
    // The draw is recorded before End, because vertex 768 fills the buffer and Vertex flushes it.
    // This is an ASSERT since the next lines index draws[0].
    ASSERT_EQ(1U, device.draws.size());
    EXPECT_EQ(768U, device.draws[0].range.vertexCount);
    EXPECT_EQ(256, GetPrimitiveCount(static_cast<GfxPrimitiveType>(device.draws[0].range.topology), 768));
    EXPECT_EQ(nullptr, device.draws[0].indexBuffer);
    device.ImmediateEnd();
    // End closes the buffer that was reopened after the flush; it is empty, so the count stays at
    // 1.
    EXPECT_EQ(1U, device.draws.size());

    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    // One vertex more than a buffer holds: 768 are drawn at once and the last one lands in a new
    // buffer. The total of 2 is one draw from each half of the test.
    for (int i = 0; i < 769; ++i)
        device.ImmediateVertex(0.0F, 0.0F, 0.0F);
    device.ImmediateEnd(); // one vertex left: no primitive, no draw
    EXPECT_EQ(2U, device.draws.size());
}

TEST(ImmediateGeometry, ALongStripContinuesFromItsLastTwoVertices)
{
    ImmediateGeometryTestsDetail::OwnBufferDevice setup;
    RecordingGfxDevice& device = *setup.device;
    device.ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
    // Each x is the vertex's own number from 0, so the recorded bytes show which vertices were
    // repeated.
    for (int i = 0; i < 1000; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0.0F, 0.0F);
    device.ImmediateEnd();
    ASSERT_EQ(2U, device.draws.size());
    EXPECT_EQ(768U, device.draws[0].range.vertexCount);
    // The second draw starts with vertices 767 and 768 (counting from 1) and holds the rest.
    EXPECT_EQ(2U + (1000 - 768), device.draws[1].range.vertexCount);
    EXPECT_EQ(766.0F, ImmediateGeometryTestsDetail::VertexX(device.draws[1].vertices, 0));
    EXPECT_EQ(767.0F, ImmediateGeometryTestsDetail::VertexX(device.draws[1].vertices, 1));
    // The first vertex not in the earlier draw follows directly after the two repeated ones.
    EXPECT_EQ(768.0F, ImmediateGeometryTestsDetail::VertexX(device.draws[1].vertices, 2));
}

TEST(ImmediateGeometry, QuadsDrawAsTrianglesThroughTheSharedIndexBuffer)
{
    ImmediateGeometryTestsDetail::OwnBufferDevice setup;
    RecordingGfxDevice& device = *setup.device;
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 768; ++i) // 192 quads fill the index buffer exactly
        device.ImmediateVertex(0.0F, 0.0F, 0.0F);
    device.ImmediateEnd();
    ASSERT_EQ(1U, device.draws.size());
    const RecordingGfxDevice::Draw& draw = device.draws[0];
    // The stream turns quads into triangles only when the capabilities report no native quads, so
    // this test relies on that setting.
    EXPECT_EQ(kPrimitiveTriangles, draw.range.topology);
    EXPECT_EQ(1152U, draw.range.indexCount);
    ASSERT_NE(nullptr, draw.indexBuffer);
    const dynamic_array<UInt8>& bytes = device.BufferBytes(draw.indexBuffer);
    // 1152 indices of two bytes each.
    ASSERT_EQ(2304U, bytes.size());
    const UInt16* indices = reinterpret_cast<const UInt16*>(bytes.data());
    const UInt16 firstQuad[6] = {1, 2, 0, 2, 3, 0};
    // The last quad is number 191, so b = 4 * 191 = 764.
    const UInt16 lastQuad[6] = {765, 766, 764, 766, 767, 764};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(firstQuad[i], indices[i]);
        // The last quad's indices start at 191 * 6 = 1146.
        EXPECT_EQ(lastQuad[i], indices[1146 + i]);
    }
}

TEST(ImmediateGeometry, AttributesStayForFollowingVerticesAndResetAtBegin)
{
    ImmediateGeometryTestsDetail::OwnBufferDevice setup;
    RecordingGfxDevice& device = *setup.device;
    device.ImmediateBegin(kPrimitivePoints, nullptr);
    device.ImmediateColor(0.5F, 0.25F, 0.0F, 1.0F);
    device.ImmediateTexCoord(2, 7.0F, 8.0F, 9.0F);
    device.ImmediateTexCoord(4, 1.0F, 1.0F, 1.0F); // no unit 4: ignored
    device.ImmediateVertex(1.0F, 2.0F, 3.0F);
    device.ImmediateVertex(4.0F, 5.0F, 6.0F);
    device.ImmediateEnd();
    ASSERT_EQ(1U, device.draws.size());
    ImmediateVertexData second;
    // Skips one vertex of 88 bytes to reach the second, which was appended without setting any
    // attribute again.
    std::memcpy(&second, device.draws[0].vertices.data() + 88, sizeof(second));
    EXPECT_EQ(4.0F, second.position[0]);
    EXPECT_EQ(0.25F, second.color[1]);
    EXPECT_EQ(8.0F, second.texCoords[2][1]);
    EXPECT_EQ(0.0F, second.texCoords[3][0]);

    device.ImmediateBegin(kPrimitivePoints, nullptr);
    device.ImmediateVertex(0.0F, 0.0F, 0.0F);
    device.ImmediateEnd();
    ImmediateVertexData fresh;
    std::memcpy(&fresh, device.draws[1].vertices.data(), sizeof(fresh));
    // Back to the default white and to zero texture coordinates, although the first primitive had
    // set both.
    EXPECT_EQ(1.0F, fresh.color[1]);
    EXPECT_EQ(0.0F, fresh.texCoords[2][1]);
}

TEST(ImmediateGeometry, ShapesAppendTheirVerticesOnTheDynamicVBO)
{
    LogCapture log;
    GfxDeviceNull device; // the default: chunks of the dynamic VBO
    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    device.ImmediateShape(0.0F, 0.0F, 0.0F, 1.0F, 0);
    EXPECT_EQ(24U, vbo.GetReleasedVertexCount());
    EXPECT_EQ(1, vbo.GetDrawCount());
    // Twelve pentagons of three triangles make 108 vertices. The released count is that of the
    // latest chunk, not a sum with the cube's 24.
    device.ImmediateShape(0.0F, 0.0F, 0.0F, 2.0F, 1);
    EXPECT_EQ(108U, vbo.GetReleasedVertexCount());
    // Every sphere vertex lies on the dodecahedron's circumsphere.
    for (int i = 0; i < 108; ++i)
    {
        float p[3];
        std::memcpy(p, vbo.GetVertexData() + i * 88, sizeof(p));
        // The tolerance covers the vertex table, whose radii and heights are rounded to three
        // decimals.
        EXPECT_NEAR(2.0F * 1.258408F, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 0.01F);
    }
    // The expectation is set before the call that logs the message.
    log.ExpectError("Unknown ImmediateShape");
    device.ImmediateShape(0.0F, 0.0F, 0.0F, 1.0F, 2);
    // The unknown shape returns without a draw, so the count stays at the two earlier ones.
    EXPECT_EQ(2, vbo.GetDrawCount());
}

TEST(ImmediateGeometry, ChannelNamesAndBindings)
{
    EXPECT_EQ(kShaderChannelVertex, GetShaderChannelFromName("VERTEX"));
    EXPECT_EQ(kShaderChannelTexCoord3, GetShaderChannelFromName("TEXCOORD3"));
    EXPECT_EQ(kShaderChannelTangent, GetShaderChannelFromName("TANGENT"));
    // There are only four texture coordinate channels, 0 to 3, and the line after this shows that
    // names are case-sensitive.
    EXPECT_EQ(kShaderChannelNone, GetShaderChannelFromName("TEXCOORD4"));
    EXPECT_EQ(kShaderChannelNone, GetShaderChannelFromName("vertex"));

    VertexInputBindings bindings;
    bindings.Reset();
    bindings.Bind(kShaderChannelNormal, 2);
    // Input -1 marks the channel as used without taking an input: its bit appears in channelMask
    // but adds nothing to inputMask.
    bindings.Bind(kShaderChannelColor, -1);
    EXPECT_EQ(1U << 2, bindings.inputMask);
    EXPECT_EQ((1U << kShaderChannelNormal) | (1U << kShaderChannelColor), bindings.channelMask);
    EXPECT_EQ(kShaderChannelNormal, bindings.inputChannel[2]);
    // An input that nothing was bound to holds -1 after Reset.
    EXPECT_EQ(-1, bindings.inputChannel[0]);
}
