/*
 * Checks the vertex formats from layout to draw: one format per layout, where each channel of a
 * declaration comes from, how declarations are cached, and the agreement between declared stream
 * numbers and the streams appended to a draw. The layout tests call BuildVertexDeclarationLayout
 * directly with an explicit default mask, while the caching and stream tests set the mask in the
 * graphics caps, which the code under test reads itself. The last test runs the whole path through
 * immediate drawing on a recording device.
 */
#include "Runtime/GfxDevice/ImmediateGeometry.h"
#include "Runtime/Meshes/ChannelLayout.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Testing/MeshesTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace MeshVertexFormatTestsDetail
{
const UInt32 kNormal = 1U << kShaderChannelNormal;
const UInt32 kColor = 1U << kShaderChannelColor;
const UInt32 kTexCoord0 = 1U << kShaderChannelTexCoord0;
const UInt32 kTexCoord1 = 1U << kShaderChannelTexCoord1;
const UInt32 kTangent = 1U << kShaderChannelTangent;
// What the OpenGL ES device has default data for: normal, colour and tangent.
const UInt32 kDeviceDefaults = kNormal | kColor | kTangent;

// Builds the same layout GetVertexFormat derives from a mask, so tests can look a format up by
// layout or construct one without a manager.
VertexChannelsLayout DefaultLayout(UInt32 mask)
{
    VertexChannelsLayout layout = {};
    BuildDefaultChannelLayout(mask, kDefaultChannelFormats, layout);
    return layout;
}

// Compares field by field, so a failure means that stream, offset, format or dimension differs.
bool SameChannel(const ChannelInfo& a, const ChannelInfo& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
}
}

TEST(MeshVertexFormatManager, OneFormatPerLayoutWithIdsInCreationOrder)
{
    using namespace MeshVertexFormatTestsDetail;
    MeshVertexFormatManager manager;
    // Mask 0x0B is 1 + 2 + 8: position, normal and first texture coordinate. Position and normal
    // take 12 bytes each, hence the offsets 12 and 24 below.
    MeshVertexFormat* format = manager.GetVertexFormat(0x0B);
    EXPECT_EQ(0x0BU, format->GetChannelMask());
    EXPECT_EQ(12, format->GetLayout().channels[kShaderChannelNormal].offset);
    EXPECT_EQ(24, format->GetLayout().channels[kShaderChannelTexCoord0].offset);
    EXPECT_EQ(format, manager.GetFormatForLayout(DefaultLayout(0x0B)));

    // Only the stream of one channel changes while the mask stays 0x0B, which shows that formats
    // are told apart by the whole layout and not by their channels.
    VertexChannelsLayout oneByteOff = DefaultLayout(0x0B);
    oneByteOff.channels[kShaderChannelTexCoord0].stream = 1;
    MeshVertexFormat* other = manager.GetFormatForLayout(oneByteOff);
    EXPECT_NE(format, other);
    EXPECT_EQ(format->GetID() + 1, other->GetID());
    // The highest stream number is now 1, so the count is 2.
    EXPECT_EQ(2, other->GetStreamCount());
    EXPECT_EQ(2U, manager.GetFormatCount());
}

// Goes through the sources of a channel one at a time. Both base formats keep their data in stream
// 0, so the first stream added after it is number 1.
TEST(MeshVertexFormat, DeclarationsBorrowTextureCoordinatesAndTakeTheDevicesDefaults)
{
    using namespace MeshVertexFormatTestsDetail;
    MeshVertexFormatManager manager;
    const MeshVertexFormat& positionOnly = *manager.GetVertexFormat(1);
    const MeshVertexFormat& withTexCoord0 = *manager.GetVertexFormat(1 | kTexCoord0);

    // A program reading the second texture coordinate gets the first one's data.
    VertexChannelsLayout d = BuildVertexDeclarationLayout(withTexCoord0, 1 | kTexCoord1, nullptr, kDeviceDefaults);
    EXPECT_TRUE(
        SameChannel(withTexCoord0.GetLayout().channels[kShaderChannelTexCoord0], d.channels[kShaderChannelTexCoord1]));
    EXPECT_FALSE(d.channels[kShaderChannelTexCoord0].IsValid()); // not asked for

    // Normal and colour from the device: each default stream after the data's, colour x 4.
    d = BuildVertexDeclarationLayout(positionOnly, 1 | kNormal | kColor, nullptr, kDeviceDefaults);
    EXPECT_TRUE(SameChannel(ChannelInfo{1, 0, kChannelFormatColor, 4}, d.channels[kShaderChannelNormal]));
    EXPECT_TRUE(SameChannel(ChannelInfo{2, 0, kChannelFormatColor, 4}, d.channels[kShaderChannelColor]));

    // Normal and tangent share their default stream; a channel without defaults stays unfed.
    d = BuildVertexDeclarationLayout(positionOnly, 1 | kTangent | kNormal | kTexCoord0, nullptr, kDeviceDefaults);
    EXPECT_TRUE(SameChannel(ChannelInfo{1, 0, kChannelFormatColor, 4}, d.channels[kShaderChannelNormal]));
    EXPECT_TRUE(SameChannel(ChannelInfo{1, 4, kChannelFormatColor, 4}, d.channels[kShaderChannelTangent]));
    // No earlier texture coordinate exists to borrow from and the default mask leaves this one
    // out, so its entry stays zeroed.
    EXPECT_FALSE(d.channels[kShaderChannelTexCoord0].IsValid());

    // An additional format's streams follow the format's; its channels replace and add.
    VertexChannelsLayout extraLayout = {};
    // The colour sits in stream 0 of its own format and must come out as stream 1, behind the
    // single stream of the base format. That moves the default normal on to stream 2.
    extraLayout.channels[kShaderChannelColor] = ChannelInfo{0, 0, kChannelFormatColor, 4};
    const MeshVertexFormat& extra = *manager.GetFormatForLayout(extraLayout);
    d = BuildVertexDeclarationLayout(withTexCoord0, 1 | kColor | kNormal, &extra, kDeviceDefaults);
    EXPECT_TRUE(SameChannel(ChannelInfo{1, 0, kChannelFormatColor, 4}, d.channels[kShaderChannelColor]));
    EXPECT_TRUE(SameChannel(ChannelInfo{2, 0, kChannelFormatColor, 4}, d.channels[kShaderChannelNormal]));
}

TEST(MeshVertexFormat, DeclarationsAreCachedPerRequestAndBelongToTheirDevice)
{
    using namespace MeshVertexFormatTestsDetail;
    ScopedGraphicsCaps caps;
    GetGraphicsCaps().substituteChannelMask = kDeviceDefaults;
    // Constructed directly, so the cache starts empty and the counts below depend on this test
    // alone.
    MeshVertexFormat format(DefaultLayout(1 | kTexCoord0), 1, kMemGeometry);

    auto device = std::make_unique<GfxDeviceNull>();
    VertexDeclaration* declaration = format.GetVertexDeclaration(device.get(), 1 | kTexCoord0);
    ASSERT_NE(nullptr, declaration);
    // Channels the format lacks and the device has no defaults for change nothing.
    EXPECT_EQ(declaration, format.GetVertexDeclaration(device.get(), 1 | kTexCoord0 | (1U << 8)));
    // The extra bit is masked off before the lookup, so both requests have the same key and share
    // one entry.
    EXPECT_EQ(1U, format.GetCachedDeclarationCount());
    VertexDeclaration* withNormal = format.GetVertexDeclaration(device.get(), 1 | kNormal);
    EXPECT_NE(declaration, withNormal);
    EXPECT_EQ(1, static_cast<NullVertexDeclaration*>(withNormal)->layout.channels[kShaderChannelNormal].stream);
    // A null device returns before the serial is looked at, so the cached declarations are left as
    // they were.
    EXPECT_EQ(nullptr, format.GetVertexDeclaration(nullptr, 1));

    // The first device's declarations went with it: the next device makes its own.
    device = std::make_unique<GfxDeviceNull>();
    // The earlier pointers belonged to the destroyed device, so the new one is checked only for
    // being non-null and for its layout.
    VertexDeclaration* next = format.GetVertexDeclaration(device.get(), 1 | kNormal);
    ASSERT_NE(nullptr, next);
    // Two declarations were cached for the first device. A count of 1 shows that they were dropped
    // before the new one was added.
    EXPECT_EQ(1U, format.GetCachedDeclarationCount());
    EXPECT_EQ(1, static_cast<NullVertexDeclaration*>(next)->layout.channels[kShaderChannelNormal].stream);
}

// Runs AddDefaultStreams and BuildVertexDeclarationLayout on the same request and compares their
// numbering, which a draw depends on to read the right buffers.
TEST(MeshVertexFormat, DefaultStreamsFollowTheDataInTheDeclarationsOrder)
{
    using namespace MeshVertexFormatTestsDetail;
    ScopedGraphicsCaps caps;
    GetGraphicsCaps().substituteChannelMask = kDeviceDefaults;
    // A texture coordinate the data lacks borrows an earlier one even where the device has defaults.
    GetGraphicsCaps().substituteChannelMask = kDeviceDefaults | kTexCoord1;
    GfxDeviceNull device;
    // One entry for the data and two spare ones, the most that AddDefaultStreams can add.
    VertexStreamSource streams[3] = {{nullptr, 12}};
    // The normal first needs the normal/tangent stream, the colour then the general one; the
    // tangent shares the first.
    const UInt32 requested = 1 | kNormal | kColor | kTexCoord1 | kTangent;
    const int count = AddDefaultStreams(device, streams, 1, 5, requested, 1 | kTexCoord0);
    // The data stream plus two default streams. The second texture coordinate adds none, because
    // it borrows the first.
    ASSERT_EQ(3, count);
    const dynamic_array<UInt8>& normalTangent = GenericVBOTestDevice::Bytes(streams[1].buffer);
    const dynamic_array<UInt8>& general = GenericVBOTestDevice::Bytes(streams[2].buffer);
    EXPECT_EQ(8U, streams[1].stride);
    EXPECT_EQ(64U, normalTangent.size()); // 5 vertices round up to 8
    // The normal (0, 0, 1) and the tangent (1, 0, 0, 0) as four bytes each, with 255 standing for
    // 1.
    const UInt8 normalTangentVertex[8] = {0, 0, 255, 0, 255, 0, 0, 0};
    const UInt8 generalVertex[8] = {255, 255, 255, 255, 0, 0, 0, 0};
    // Byte 8 starts the second vertex. Byte 56 below starts the eighth, beyond the 5 requested, so
    // the rounded-up part is shown to be filled as well.
    EXPECT_EQ(0, std::memcmp(normalTangentVertex, normalTangent.data() + 8, 8));
    EXPECT_EQ(0, std::memcmp(generalVertex, general.data() + 56, 8));
    // The declaration numbers them the same way.
    MeshVertexFormat format(DefaultLayout(1 | kTexCoord0), 1, kMemGeometry);
    const VertexChannelsLayout d =
        BuildVertexDeclarationLayout(format, requested, nullptr, GetGraphicsCaps().substituteChannelMask);
    EXPECT_EQ(1, d.channels[kShaderChannelNormal].stream);
    EXPECT_EQ(2, d.channels[kShaderChannelColor].stream);
    // Stream 0 is the data's own stream, which confirms that borrowing won over the device
    // default.
    EXPECT_EQ(0, d.channels[kShaderChannelTexCoord1].stream);
    // With all requested channels provided, the plan is empty and the count comes back unchanged.
    EXPECT_EQ(1, AddDefaultStreams(device, streams, 1, 5, 1 | kTexCoord0, 1 | kTexCoord0));
}

// Covers the joint use of declaration and default streams in a real draw call, where the requested
// channels come from the program's bindings.
TEST(MeshVertexFormat, TheImmediateStreamDrawsThroughItsVertexFormat)
{
    using namespace MeshVertexFormatTestsDetail;
    ScopedGraphicsCaps caps;
    GetGraphicsCaps().substituteChannelMask = kDeviceDefaults;
    GenericVBOTestDevice device(GenericDynamicVBO::kSharedBuffers, 1 << 20, 1 << 16);
    ASSERT_NE(nullptr, device.GetImmediateGeometry()->GetVertexFormat());

    // A program reading position, colour and tangent: the stream has no tangent.
    VertexInputBindings bindings;
    bindings.Reset();
    bindings.Bind(kShaderChannelVertex, 0);
    bindings.Bind(kShaderChannelColor, 1);
    bindings.Bind(kShaderChannelTangent, 3);
    device.ImmediateBegin(kPrimitiveTriangles, &bindings);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0.0F, 0.0F);
    device.ImmediateEnd();

    ASSERT_EQ(1U, device.draws.size());
    const GenericVBOTestDevice::Draw& draw = device.draws[0];
    // The immediate data and one default stream, added for the tangent alone.
    ASSERT_EQ(2U, draw.streams.size());
    EXPECT_EQ(88U, draw.streams[0].stride);
    EXPECT_TRUE(
        SameChannel(ChannelInfo{0, 24, kChannelFormatFloat, 4}, draw.declaration.channels[kShaderChannelColor]));
    // The tangent keeps offset 4 even though no normal is read, because the default stream has the
    // same vertex layout whichever channels use it.
    EXPECT_TRUE(
        SameChannel(ChannelInfo{1, 4, kChannelFormatColor, 4}, draw.declaration.channels[kShaderChannelTangent]));
    // The program does not bind the normal, so it is left out of the declaration.
    EXPECT_FALSE(draw.declaration.channels[kShaderChannelNormal].IsValid());
    EXPECT_EQ(3U, draw.ranges[0].vertexCount);
    EXPECT_EQ(nullptr, draw.indexBuffer);
}
