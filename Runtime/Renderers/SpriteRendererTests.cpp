/*
 * Checks sprite drawing on a recording device, whose vertex and index bytes the tests read back.
 * The colour and channel tests call free functions directly; the others use a fixture that makes
 * its own device current, creates sprites and renderers and places batch instances one unit apart.
 * Where batches are drawn, the tests look at the number of draws and at the reference count of the
 * sprite data, which has to return to 1. Small scope classes switch linear colour or the job
 * system on and undo that when they end.
 */
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Renderers/Testing/SpriteTestSupport.h"
#include "Runtime/Rendering/RenderNodeQueue.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace SpriteRendererTestsDetail
{
// Held in a namespace-scope constant so that registration happens during static initialization,
// before the tests run.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// The inverse of the copy in SpriteColorToBytes: it goes through memory as well, so the comparison
// does not depend on byte order.
ColorRGBA32 Bytes(UInt32 word)
{
    UInt8 bytes[4];
    std::memcpy(bytes, &word, 4);
    return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// Both readers are needed for the scope: one reports the capability, the other the project's
// choice. The destructor sets them to null and does not bring back earlier ones, so the scope
// suits tests that start with none.
class ScopedLinearColorSpace
{
public:
    ScopedLinearColorSpace()
    {
        SetGraphicsColorSpaceCapabilityReader([] { return true; });
        SetPlayerSettingsColorSpaceReader([](SInt32* space) {
            *space = kLinearColorSpace;
            return true;
        });
    }
    ~ScopedLinearColorSpace()
    {
        SetPlayerSettingsColorSpaceReader(nullptr);
        SetGraphicsColorSpaceCapabilityReader(nullptr);
    }
};

// Counts the geometry jobs of each dynamic-VBO schedule.
class JobCountingDevice : public BatchRecordingDevice
{
public:
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc* job, const GeometryJobRecord* records, int count,
                                        GfxPrimitiveType topology, DynamicVBOChunkHandle* outChunk) override
    {
        // Recorded before forwarding, one entry per schedule call. A sprite drawn alone schedules
        // nothing and leaves no entry.
        jobCounts.push_back(count);
        BatchRecordingDevice::ScheduleDynamicVBOGeometryJobs(job, records, count, topology, outChunk);
    }
    NullDynamicVBO& VBO() { return static_cast<NullDynamicVBO&>(GetDynamicVBO()); }

    std::vector<int> jobCounts;
};

class SpriteRendererTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so pending updates are processed while the
    // sprites and the device still exist.
    void TearDown() override { Renderer::ProcessPendingSceneUpdates(true); }

    // Keeps the order of the renderers, so the translation in x tells from the written vertices
    // which instance they belong to.
    std::vector<BatchInstance> Instances(const std::vector<SpriteRenderer*>& renderers)
    {
        std::vector<BatchInstance> instances(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            instances[i].worldMatrix = Matrix4x4f::identity;
            instances[i].worldMatrix.Get(0, 3) = float(i); // each sprite one unit further along x
            instances[i].renderer = renderers[i];
        }
        return instances;
    }

    // The order of these members matters. The device must exist before it is made current, and the
    // sprites, declared last, are destroyed first, while the device is still current.
    JobCountingDevice device;
    ScopedCurrentGfxDevice current{&device};
    TestSprites sprites;
};

// Tests declare it as a local, so the job system is gone again before TearDown runs.
class JobSystemScope
{
public:
    JobSystemScope() { CreateJobSystem(); }
    ~JobSystemScope() { DestroyJobSystem(); }
};

// Copies the bytes, because a float cannot be read through a byte pointer by a plain cast without
// breaking the aliasing rules.
float ReadFloat(const UInt8* bytes)
{
    float value;
    std::memcpy(&value, bytes, 4);
    return value;
}
} // namespace SpriteRendererTestsDetail
using SpriteRendererTestsDetail::SpriteRendererTest;

// Rounding in numbers: 0.002 * 255 + 0.5 is 1.01 and gives 1, while 0.04045 gives 10.8 and so 10.
// In linear space 0.04045 is first divided by 12.92, which leaves 0.8 + 0.5 and so 1.
TEST(SpriteColor, ChannelsBecomeRoundedBytesInTheActiveColorSpace)
{
    using SpriteRendererTestsDetail::Bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        ColorRGBA color;
        ColorRGBA32 gamma;
        ColorRGBA32 linear;
    } cases[] = {
        {{1, 0.5F, 0, 1}, {255, 128, 0, 255}, {255, 55, 0, 255}},
        {{nan, -1, 2, 0.5F}, {0, 0, 255, 128}, {0, 0, 255, 128}}, // alpha is never converted
        {{0.002F, 0.04045F, 1, 0}, {1, 10, 255, 0}, {0, 1, 255, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.gamma, Bytes(SpriteColorToBytes(c.color))) << c.color.r;
    // Declared after the first loop, so the gamma column is checked before the switch and the
    // linear column after it.
    SpriteRendererTestsDetail::ScopedLinearColorSpace linear;
    for (const auto& c : cases)
        EXPECT_EQ(c.linear, Bytes(SpriteColorToBytes(c.color))) << c.color.r;
}

TEST(SpriteChannels, PassesGetPositionColourUVAndNormalsOrTangentsOnlyWhenAsked)
{
    EXPECT_EQ(0x0DU, SpriteChannelMaskForPass(0));
    EXPECT_EQ(0x0FU, SpriteChannelMaskForPass(0x02));
    EXPECT_EQ(0x8FU, SpriteChannelMaskForPass(0xFF));
    EXPECT_EQ(0x0DU, SpriteChannelMaskForPass(0x80)); // tangents without normals: the plain layout
}

// The quad of 200 by 100 pixels is 2 by 1 units, with extents 1 and 0.5. A scale of -2 in x
// doubles the first to 2, and the flip leaves the centre at 10 because the quad is symmetric.
TEST_F(SpriteRendererTest, RendererDefaultsBoundsAndTransformTypeSuitSprites)
{
    Sprite* sprite = sprites.NewQuad("Sprite", Rectf(0, 0, 200, 100));
    SpriteRenderer& renderer = sprites.AddRenderer("Sprite", sprite);
    EXPECT_EQ(0, renderer.GetCastShadows());
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(0, renderer.GetLightProbeUsage());
    EXPECT_EQ(0, renderer.GetReflectionProbeUsage());
    // Reset before graphics start: one slot, no material.
    renderer.Reset();
    ASSERT_EQ(1, renderer.GetMaterialCount());
    EXPECT_EQ(0, renderer.GetMaterial(0).GetInstanceID());

    Transform& transform = *renderer.GetGameObject().QueryTransform();
    transform.SetPosition(Vector3f(10, 0, 0));
    transform.SetLocalScale(Vector3f(-2, 1, 1));
    renderer.SetFlipX(true);
    const AABB& world = renderer.GetWorldAABB();
    EXPECT_FLOAT_EQ(10, world.m_Center.x);
    EXPECT_FLOAT_EQ(2, world.m_Extent.x);
    EXPECT_FLOAT_EQ(0.5F, world.m_Extent.y);
    // Mirrored by its scale, a sprite still draws as a plain non-uniformly scaled object.
    EXPECT_EQ(int(kTransformNonUniformScale), renderer.GetTransformInfo().transformType & 7);
}

TEST_F(SpriteRendererTest, SpriteTexturesReachTheRenderersOwnPropertiesAndKeyword)
{
    Sprite* sprite = sprites.NewQuad("Sprite", Rectf(0, 0, 16, 8));
    Texture2D* texture = Texture2D::CreateFromCode(16, 8, kTexFormatRGBA32, false, true, 0);
    Texture2D* alpha = Texture2D::CreateFromCode(16, 8, kTexFormatRGBA32, false, true, 0);
    sprites.Track(texture);
    sprites.Track(alpha);
    sprite->RenderDataRef().texture = texture;
    sprite->RenderDataRef().alphaTexture = alpha;
    Orvex::Material* material =
        static_cast<Orvex::Material*>(Object::Produce(ClassID(Material), 0, kMemBaseObject, kCreateObjectDefault));
    sprites.Track(material);
    // Created without a sprite, so that the material is in its slot before SetSprite runs. The
    // keyword only reaches materials assigned at that moment.
    SpriteRenderer& renderer = sprites.AddRenderer("Sprite", nullptr);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    renderer.SetSprite(sprite);

    const ShaderPropertySheet* sheet = renderer.GetCustomProperties();
    ASSERT_NE(nullptr, sheet);
    const int texel = sheet->FindPropertyIndex(FastPropertyName::AssignID("_MainTex_TexelSize"), kPropertyGroupVector);
    ASSERT_GE(texel, 0);
    EXPECT_EQ(Vector4f(1 / 16.0F, 1 / 8.0F, 16, 8), sheet->GetVector(texel));
    EXPECT_GE(sheet->FindPropertyIndex(FastPropertyName::AssignID("_AlphaTex"), kPropertyGroupTexture), 0);
    EXPECT_NE(0U, sheet->GetHash());
    EXPECT_STREQ("ETC1_EXTERNAL_ALPHA", material->GetShaderKeywords().c_str());

    // The sprite object stays the same, so SetSprite would return early; the update is called
    // directly to switch the keyword off.
    sprite->RenderDataRef().alphaTexture = PPtr<Texture2D>();
    renderer.UpdateExternalAlphaKeyword();
    EXPECT_STREQ("", material->GetShaderKeywords().c_str());
}

TEST_F(SpriteRendererTest, RenderSubsetWritesTheMirroredSpriteAndWarnsForExtraMaterials)
{
    Sprite* sprite = sprites.NewQuad("Sprite", Rectf(0, 0, 200, 100));
    SpriteRenderer& renderer = sprites.AddRenderer("Marker", sprite);
    renderer.SetColor(ColorRGBA(1, 0.5F, 0, 1));
    renderer.SetFlipX(true);
    VertexInputBindings bindings;
    bindings.Reset();
    renderer.RenderSubset(0, &bindings);
    NullDynamicVBO& vbo = device.VBO();
    EXPECT_EQ(1, vbo.GetDrawCount());
    ASSERT_EQ(4U, vbo.GetReleasedVertexCount());
    ASSERT_EQ(6U, vbo.GetReleasedIndexCount());
    // 24 bytes a vertex: position, colour, uv. The first corner (-1, -0.5) mirrored in x.
    const UInt8* first = vbo.GetVertexData();
    EXPECT_FLOAT_EQ(1.0F, SpriteRendererTestsDetail::ReadFloat(first));
    EXPECT_FLOAT_EQ(-0.5F, SpriteRendererTestsDetail::ReadFloat(first + 4));
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255),
              SpriteRendererTestsDetail::Bytes(*reinterpret_cast<const UInt32*>(first + 12)));
    // The sixth index is the quad's last one. For a sprite drawn by itself the base vertex is 0,
    // so it is written unchanged.
    EXPECT_EQ(3, vbo.GetIndexData()[5]);

    LogCapture log;
    // Subset 1 must log and return before anything is written, which is why the draw count stays
    // at 1.
    renderer.RenderSubset(1, &bindings);
    EXPECT_EQ(1, vbo.GetDrawCount());
    ASSERT_EQ(1U, log.Entries().size());
    EXPECT_EQ("Marker has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the "
              "SpriteRenderer's material list.",
              log.Entries()[0].message);
}

TEST_F(SpriteRendererTest, SixtyFiveSpritesMakeTwoJobsAndOneDraw)
{
    SpriteRendererTestsDetail::JobSystemScope jobs;
    Sprite* sprite = sprites.NewQuad("Sprite", Rectf(0, 0, 200, 100));
    std::vector<SpriteRenderer*> renderers;
    // 64 sprites fill the first job and the 65th opens a second one. Both belong to the same
    // schedule call, hence the single entry of 2 below.
    for (int i = 0; i < 65; ++i)
        renderers.push_back(&sprites.AddRenderer("Sprite", sprite));
    // Only the sprite in the second job is flipped, which shows that the flip is kept per sprite
    // and not per batch.
    renderers[64]->SetFlipY(true);
    const std::vector<BatchInstance> instances = Instances(renderers);
    renderers[0]->RenderBatch(instances.data(), int(instances.size()), nullptr);

    ASSERT_EQ(std::vector<int>{2}, device.jobCounts);
    NullDynamicVBO& vbo = device.VBO();
    EXPECT_EQ(1, vbo.GetDrawCount());
    ASSERT_EQ(65U * 4, vbo.GetReleasedVertexCount());
    ASSERT_EQ(65U * 6, vbo.GetReleasedIndexCount());
    // Vertices are in world space; indices count from the batch's first vertex.
    const UInt8* last = vbo.GetVertexData() + 64 * 4 * 24;
    EXPECT_FLOAT_EQ(64 - 1.0F, SpriteRendererTestsDetail::ReadFloat(last));
    EXPECT_FLOAT_EQ(0.5F, SpriteRendererTestsDetail::ReadFloat(last + 4)); // flipped in y
    // Index 389 of the buffer belongs to the second job, whose base vertex is 256, so the quad's
    // index 3 reads 259.
    EXPECT_EQ(64 * 4 + 3, vbo.GetIndexData()[64 * 6 + 5]);
    // Every job released the sprite data it held.
    EXPECT_EQ(1, sprite->GetSharedRenderData()->GetRefCount());
}

// With 100, 40000 and 100 vertices, the first round stops at the large sprite and draws 100, the
// second draws the large one without a job, and the third draws the last 100. That makes three
// draws but two schedules of one job.
TEST_F(SpriteRendererTest, BatchesStayBelowSixteenBitIndicesAndDrawOversizedSpritesAlone)
{
    const struct
    {
        std::vector<UInt32> vertexCounts;
        std::vector<int> jobCounts;
        int draws;
    } cases[] = {
        {{20000, 20000}, {1, 1}, 2},
        // A sprite that no batch can hold is drawn on its own in its place: the batch before it is
        // drawn first and the next one begins after it.
        {{100, 40000, 100}, {1, 1}, 3},
        {{40000}, {}, 1},
        {{65536, 70000}, {}, 2},
    };
    for (const auto& c : cases)
    {
        // The device serves all the cases, so the job list is cleared and draws are counted as a
        // difference.
        device.jobCounts.clear();
        NullDynamicVBO& vbo = device.VBO();
        const int drawsBefore = vbo.GetDrawCount();
        std::vector<SpriteRenderer*> renderers;
        std::vector<Sprite*> strips;
        for (UInt32 count : c.vertexCounts)
        {
            strips.push_back(sprites.NewStrip("Strip", count));
            renderers.push_back(&sprites.AddRenderer("Strip", strips.back()));
        }
        renderers.back()->SetFlipX(true);
        const std::vector<BatchInstance> instances = Instances(renderers);
        renderers[0]->RenderBatch(instances.data(), int(instances.size()), nullptr);
        EXPECT_EQ(c.jobCounts, device.jobCounts) << c.vertexCounts.size();
        EXPECT_EQ(c.draws, vbo.GetDrawCount() - drawsBefore) << c.vertexCounts.size();
        for (Sprite* strip : strips)
            EXPECT_EQ(1, strip->GetSharedRenderData()->GetRefCount());
        // Only a last sprite drawn alone has its vertices at the start of the buffer, which the
        // reads below depend on.
        if (c.vertexCounts.back() >= SpriteRenderer::kMaxBatchVertices)
        {
            // The last sprite alone, in world space and mirrored: its vertex 1 at x = -1 + its offset.
            ASSERT_EQ(c.vertexCounts.back(), vbo.GetReleasedVertexCount());
            // One vertex is 24 bytes, so this is the x of vertex 1. Mirrored it is -1, plus the
            // instance's offset: 0 for the second of two sprites.
            EXPECT_FLOAT_EQ(float(c.vertexCounts.size() - 1) - 1.0F,
                            SpriteRendererTestsDetail::ReadFloat(vbo.GetVertexData() + 24));
        }
    }
}

// Broken numbers may spoil positions and bounds, but must not change the number of draws or leave
// a reference behind.
TEST_F(SpriteRendererTest, ExtremeNumbersInTheSpriteAndTintStillDrawOnce)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0F, -0.0F, -3.0F, 1e-30F, 1e30F, 2147483648.0F, std::nanf(""), inf, -inf};
    SpriteRendererTestsDetail::JobSystemScope jobs;
    for (float v : values)
    {
        Sprite* sprite = sprites.NewQuad("Sprite", Rectf(v, v, v, 100));
        sprite->SetPixelsToUnits(v);
        sprite->SetOffset(Vector2f(v, 0));
        // Changes the shared vertices directly, so infinities and NaN also reach the vertex
        // transform and not just the bounds.
        for (SpriteVertex& vertex : sprite->GetSharedRenderData()->vertices)
            vertex.pos.x *= v;
        SpriteRenderer& renderer = sprites.AddRenderer("Sprite", sprite);
        renderer.SetColor(ColorRGBA(v, v, v, v));
        renderer.UpdateTransformInfo();
        NullDynamicVBO& vbo = device.VBO();
        const int drawsBefore = vbo.GetDrawCount();
        renderer.RenderSubset(0, nullptr);
        // The same renderer twice takes two references on one set of data, and both have to be
        // released. The two quads fit one batch, so RenderSubset and RenderBatch add one draw
        // each.
        const std::vector<BatchInstance> instances = Instances({&renderer, &renderer});
        renderer.RenderBatch(instances.data(), int(instances.size()), nullptr);
        EXPECT_EQ(2, vbo.GetDrawCount() - drawsBefore) << v;
        EXPECT_EQ(1, sprite->GetSharedRenderData()->GetRefCount()) << v;
    }
}
