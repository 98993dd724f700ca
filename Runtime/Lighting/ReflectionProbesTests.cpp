// Which reflection probes light a renderer, with what blend factor and box-projection volumes, and
// the renderers' light-probe queries.
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ReflectionProbesTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A box renderer whose two probe usages are fixed at construction, so that a test can pick the
// branch of the per-renderer queries it wants. The light-probe usage stays 0 unless given, which
// makes the light-probe query answer false.
class ProbeUser : public TestBoxRenderer
{
public:
    explicit ProbeUser(int reflectionUsage, int lightProbeUsage = 0)
    {
        m_ReflectionProbeUsage = reflectionUsage;
        m_LightProbeUsage = lightProbeUsage;
    }
};

// Compares raw bytes, so both sides must have been filled over memory that Reset cleared;
// otherwise any padding could differ between equal results.
bool SameBytes(const ReflectionProbeBlendData& a, const ReflectionProbeBlendData& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// A cube probe whose box is the one given (no offset), of that importance.
ReflectionProbeData CubeProbe(const Vector3f& center, const Vector3f& size, int importance = 1,
                              bool boxProjection = false)
{
    // The box size is the full size while the registry works with extents: size 4 at centre 0
    // covers -2 to 2 on each axis.
    ReflectionProbeData probe;
    probe.localToWorld.SetTranslate(center);
    probe.boxSize = size;
    probe.importance = importance;
    probe.boxProjection = boxProjection;
    return probe;
}

// A registry of its own for the test, empty afterwards.
class ReflectionProbesTest : public ::testing::Test
{
protected:
    ~ReflectionProbesTest() override
    {
        // The registry keeps pointers to the elements of the vector, and members are destroyed in
        // reverse order, the vector before the registry. The probes therefore have to leave the
        // list here, while they still exist.
        for (ReflectionProbeData& probe : probes)
            registry.RemoveProbe(probe);
    }
    void Add(std::initializer_list<ReflectionProbeData> list)
    {
        // The vector gets its final size before the first probe is listed. Growing it afterwards
        // would move the elements and leave the registry with dangling pointers.
        probes.assign(list.begin(), list.end());
        for (ReflectionProbeData& probe : probes)
            registry.AddProbe(probe);
    }
    ReflectionProbeBlendData Select(const AABB& box, int usage)
    {
        ReflectionProbeBlendData out;
        out.Reset();
        // The -1 means that no explicit probe is named, so the choice rests on the listed probes
        // alone.
        registry.SelectAndBlend(box, -1, 1, usage, registry.GetDefaultBlendData(), out);
        return out;
    }

    ReflectionProbes registry;
    std::vector<ReflectionProbeData> probes;
};

TEST_F(ReflectionProbesTest, WithoutProbesEveryRendererTakesTheDefault)
{
    // The per-renderer query is checked against the global registry's default data, not the
    // fixture's registry.
    ReflectionProbes& global = GetReflectionProbes();
    EXPECT_EQ(0.0F, global.GetDefaultBlendData().blendFactor);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), global.GetDefaultBlendData().probes[1].box.m_Extent.y);
    for (int usage : {0, 1, 2, 3})
    {
        ProbeUser renderer(usage);
        ReflectionProbeBlendData out;
        out.Reset();
        // A stale value that the query has to overwrite, even for usage 0; an output left
        // untouched would fail the comparison.
        out.blendFactor = 7.0F;
        GetRendererReflectionProbes(renderer, renderer.GetWorldAABB(), global.GetDefaultBlendData(), out);
        EXPECT_TRUE(SameBytes(global.GetDefaultBlendData(), out)) << usage;
    }
}

// Each case lists its own probes, selects for the same test box and checks the blend factor and
// which probe comes first. A probe's weight is the volume its box shares with the test box.
TEST_F(ReflectionProbesTest, SelectionAndBlendFactors)
{
    // Extents of 1 span -1 to 1 on each axis, so the volume V in the cases is 2 * 2 * 2 = 8.
    const AABB unit(Vector3f::zero, Vector3f(1, 1, 1));
    const struct
    {
        const char* what;
        std::vector<ReflectionProbeData> probes;
        int usage;
        // Worked weights: a box from -2 to 0 in x shares 1 * 2 * 2 = 4 with the test box, and one
        // from 0.5 to 2.5 shares 0.5 * 2 * 2 = 2, which gives 4 / 6. In the importance case the
        // first probe's box lies inside the large one, so its 2 is divided by V: 2 / 8. The single
        // probe of usage 2 covers 0 to 2 in x and shares 4 of 8, hence 0.5, where usage 1 gives 1.
        float factor;
        // The position of the probe expected in record 0; it tells the candidates apart because
        // their centres differ within each case.
        Vector3f first;
    } cases[] = {
        {"the first box inside the second: w1 / V",
         {CubeProbe(Vector3f(0, 0, 0), Vector3f(4, 4, 4)), CubeProbe(Vector3f(0.5F, 0, 0), Vector3f(20, 20, 20))},
         1,
         1.0F,
         Vector3f(0, 0, 0)},
        {"neither inside the other: w1 / (w1 + w2)",
         {CubeProbe(Vector3f(-1, 0, 0), Vector3f(2, 2, 2)), CubeProbe(Vector3f(1.5F, 0, 0), Vector3f(2, 2, 2))},
         1,
         4.0F / 6.0F,
         Vector3f(-1, 0, 0)},
        {"weights 2.0 and 2.001 are equal: the nearer centre comes first",
         {CubeProbe(Vector3f(1.5F, 0, 0), Vector3f(2.0005F, 2, 2)), CubeProbe(Vector3f(-1, 0, 0), Vector3f(1, 2, 2))},
         1,
         2.0F / 4.001F,
         Vector3f(-1, 0, 0)},
        {"higher importance first, whatever the weight",
         {CubeProbe(Vector3f(0, 0, 0), Vector3f(20, 20, 20)), CubeProbe(Vector3f(1.5F, 0, 0), Vector3f(2, 2, 2), 3)},
         1,
         2.0F / 8.0F,
         Vector3f(1.5F, 0, 0)},
        {"usage 2 with one probe over half the renderer",
         {CubeProbe(Vector3f(1, 0, 0), Vector3f(2, 4, 4))},
         2,
         0.5F,
         Vector3f(1, 0, 0)},
        {"usage 1 with one probe", {CubeProbe(Vector3f(1, 0, 0), Vector3f(2, 4, 4))}, 1, 1.0F, Vector3f(1, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The table is const and AddProbe takes a mutable record, so the case's probes are copied
        // into the fixture first.
        probes.assign(c.probes.begin(), c.probes.end());
        for (ReflectionProbeData& probe : probes)
            registry.AddProbe(probe);
        const ReflectionProbeBlendData out = Select(unit, c.usage);
        // The tolerance still notices a swapped order in the near-equal case: 2 / 4.001 and 2.001
        // / 4.001 differ by about 2.5e-4.
        EXPECT_NEAR(c.factor, out.blendFactor, 1e-4F);
        EXPECT_EQ(c.first, out.probes[0].position);
        // Unlisting has to come before the clear, which destroys the records the registry points
        // to. It also keeps one case's probes out of the next.
        for (ReflectionProbeData& probe : probes)
            registry.RemoveProbe(probe);
        probes.clear();
    }
}

TEST_F(ReflectionProbesTest, NoOverlapGivesTheDefaultAndBoxProjectionGrowsTheBox)
{
    Add({CubeProbe(Vector3f(10, 0, 0), Vector3f(2, 2, 2)),
         CubeProbe(Vector3f(0.5F, 0, 0), Vector3f(1, 1, 1), 1, true)});
    // This box spans -21 to -19 in x, while the probes span 9 to 11 and 0 to 1, so there is no
    // candidate.
    const ReflectionProbeBlendData away = Select(AABB(Vector3f(-20, 0, 0), Vector3f(1, 1, 1)), 1);
    EXPECT_TRUE(SameBytes(registry.GetDefaultBlendData(), away));

    const AABB box(Vector3f::zero, Vector3f(1, 1, 1));
    const ReflectionProbeBlendData out = Select(box, 1);
    // One candidate: the second record is the default's.
    EXPECT_EQ(1.0F, out.probes[0].boxProjection);
    // The probe's box, 0 to 1 in x and -0.5 to 0.5 in y and z, lies within the test box, so the
    // grown box equals the test box.
    EXPECT_EQ(box, out.probes[0].box);
    EXPECT_EQ(registry.GetDefaultBlendData().probes[1].textureID, out.probes[1].textureID);
    EXPECT_EQ(1.0F, out.blendFactor);
    // Without box projection the probe keeps its box.
    probes[1].boxProjection = false;
    // The registry selects from its own render records, so a changed probe field has no effect
    // until they are rebuilt.
    registry.RebuildRenderData();
    EXPECT_EQ(AABB(Vector3f(0.5F, 0, 0), Vector3f(0.5F, 0.5F, 0.5F)), Select(box, 1).probes[0].box);
}

TEST_F(ReflectionProbesTest, ProbeTexturesByMode)
{
    // The record is never listed: the texture choice depends on its own fields only. Three
    // different IDs show which one was picked.
    ReflectionProbeData probe;
    probe.bakedTexture = 11;
    probe.customTexture = 12;
    probe.realtimeTexture = 13;
    EXPECT_EQ(11, probe.GetTexture());
    probe.mode = kReflectionProbeCustom;
    EXPECT_EQ(12, probe.GetTexture());
    probe.mode = kReflectionProbeRealtime;
    // Without this flag the realtime mode would give the black cube instead of the probe's own
    // texture.
    probe.realtimeTextureValid = true;
    EXPECT_EQ(13, probe.GetTexture());
    probe.mode = 5;
    LogCapture log;
    log.ExpectError("Unknown probe mode: 5");
    EXPECT_EQ(0, probe.GetTexture());
}

TEST(RendererLightProbes, TheDefaultUnlessProbesAnswer)
{
    SphericalHarmonicsL2 defaults;
    defaults.SetZero();
    // A nonzero marker, so that the defaults can be told from all-zero coefficients.
    defaults.m_Coefficients[0] = 0.25F;
    SphericalHarmonicsL2 sh;
    ProbeUser interpolated(0, 1);
    // Usage 1 would interpolate, but the false flag alone decides for the defaults.
    GetRendererLightProbeCoefficientsOrDefault(interpolated, Vector3f::zero, defaults, false, sh);
    EXPECT_EQ(0.25F, sh.m_Coefficients[0]);
    ProbeUser none(0, 0);
    // Here the flag allows the query, and usage 0 makes it answer false, which leads to the
    // defaults by the other route.
    GetRendererLightProbeCoefficientsOrDefault(none, Vector3f::zero, defaults, true, sh);
    EXPECT_EQ(0.25F, sh.m_Coefficients[0]);
}
} // namespace ReflectionProbesTests
