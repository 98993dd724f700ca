// The reflection-probe component: its record in the registry while enabled and active, the
// renderers anchored on it, and its stored form.
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ReflectionProbeTests
{
// Exercises a reflection probe through the real object model, with a fixture that attaches one
// probe to a game object and tears it down again. The tests drive the probe's setters and its
// object's transform, then read the outcome from the registry returned by GetReflectionProbes.
// That registry is shared state, so the fixture's destructor checks that it ends empty, and a test
// that adds a second probe destroys it itself. The environment is added while statics are
// initialised, before a fixture creates its first object.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

class AnchoredRenderer : public TestBoxRenderer
{
public:
    // Usage and anchor are set before UpdateTransformInfo, so that the refresh runs with them in
    // place. A null anchor is allowed and gives the unanchored renderer of the last case below.
    AnchoredRenderer(const Vector3f& at, Transform* anchor) : TestBoxRenderer(at)
    {
        m_ReflectionProbeUsage = 1;
        m_ProbeAnchor = PPtr<Transform>(anchor);
        UpdateTransformInfo();
    }
};

// The probe joins the object before PostLoad runs, so that call already finds its game object.
// Destroying the object's hierarchy is what removes the probe; callers don't delete the returned
// pointer.
ReflectionProbe* NewProbe(Orvex::GameObject& gameObject)
{
    ReflectionProbe* probe = static_cast<ReflectionProbe*>(
        Object::Produce(ClassID(ReflectionProbe), 0, kMemBaseObject, kCreateObjectDefault));
    probe->InitializeDefaults();
    gameObject.AddComponentInternal(*probe);
    probe->PostLoad(kPostLoadCreatedFromCode);
    return probe;
}

class ReflectionProbeTest : public ::testing::Test
{
protected:
    // The probe's initialiser dereferences gameObject, which works because members are initialised
    // in declaration order: gameObject must stay declared above probe.
    ReflectionProbeTest() : gameObject(NewTestGameObject("Probe")), probe(NewProbe(*gameObject)) {}
    ~ReflectionProbeTest() override
    {
        DestroyTestHierarchy(gameObject);
        // Catches a destroyed probe that is still listed. It has to be an EXPECT, as gtest's fatal
        // assertions can't be used in a destructor.
        EXPECT_TRUE(GetReflectionProbes().GetProbes().empty());
    }

    Orvex::GameObject* gameObject;
    ReflectionProbe* probe;
};

TEST_F(ReflectionProbeTest, TheClassIsRegistered)
{
    EXPECT_EQ(215, ClassID(ReflectionProbe));
    EXPECT_STREQ("ReflectionProbe", probe->GetClassName());
    EXPECT_TRUE(IsDerivedFromClassID(probe->GetClassID(), ClassID(Behaviour)));
}

TEST_F(ReflectionProbeTest, EnabledAndActiveProbesAreListedWithTheirPlace)
{
    ReflectionProbes& registry = GetReflectionProbes();
    ASSERT_TRUE(probe->IsListed());
    gameObject->QueryTransform()->SetPosition(Vector3f(4, 5, 6));
    // With the object at (4, 5, 6), the offset (1, 0, 0) moves the centre to (5, 5, 6). The size
    // (-2, 4, 6) loses its sign and is halved to extents (1, 2, 3).
    probe->SetBox(Vector3f(-2, 4, 6), Vector3f(1, 0, 0));
    probe->SetImportance(3);
    ASSERT_EQ(1U, registry.GetCubeRenderData().size());
    EXPECT_EQ(0, probe->GetData().renderDataIndex);
    EXPECT_EQ(Vector3f(4, 5, 6), registry.GetCubeRenderData()[0].position);
    EXPECT_EQ(3, registry.GetCubeRenderData()[0].importance);
    // The box: centre at position plus offset, extents half the (positive) size.
    EXPECT_EQ(Vector3f(5, 5, 6), registry.GetCubeBoxes()[0].m_Center);
    EXPECT_EQ(Vector3f(1, 2, 3), registry.GetCubeBoxes()[0].m_Extent);

    probe->SetEnabled(false);
    EXPECT_FALSE(probe->IsListed());
    EXPECT_TRUE(registry.GetCubeRenderData().empty());
    // A probe outside the list has index -1, which code that indexes the render data must test
    // for.
    EXPECT_EQ(-1, probe->GetData().renderDataIndex);
    probe->SetEnabled(true);
    EXPECT_TRUE(probe->IsListed());
    // The component is still enabled here, so this checks that an inactive object alone is enough
    // to unlist it.
    gameObject->Deactivate(kDeactivateNormal);
    EXPECT_FALSE(probe->IsListed());
}

// A probe that leaves the list takes its waiting update requests with it: the queues never hold a
// probe that may be destroyed.
TEST_F(ReflectionProbeTest, LeavingDropsTheProbesRequests)
{
    ReflectionProbes& registry = GetReflectionProbes();
    // The two kinds land in different queues: single steps in the time-sliced one, the complete
    // render in the immediate one. Leaving the list has to clear both.
    registry.QueueRequest(kProbeRequestRenderFaces, probe->GetData(), 1);
    registry.QueueRequest(kProbeRequestEverything, probe->GetData(), 63);
    ASSERT_FALSE(registry.GetTimeSlicedRequests().empty() && registry.GetImmediateRequests().empty());
    probe->SetEnabled(false);
    EXPECT_TRUE(registry.GetTimeSlicedRequests().empty());
    EXPECT_TRUE(registry.GetImmediateRequests().empty());
}

// A renderer anchored on a cube probe's object takes that probe alone, whole (factor 1), even far
// from its box and beside a more important probe that overlaps it; a card probe or an object
// without a probe only moves the test box.
TEST_F(ReflectionProbeTest, AnAnchorOnAProbeNamesTheRenderersProbe)
{
    Orvex::GameObject* otherObject = NewTestGameObject("Other probe");
    // The second probe sits where the renderers are placed and is the more important one, so it
    // would win wherever the anchor had no effect.
    otherObject->QueryTransform()->SetPosition(Vector3f(100, 0, 0));
    ReflectionProbe* other = NewProbe(*otherObject);
    other->SetImportance(5);
    gameObject->QueryTransform()->SetPosition(Vector3f(-50, 0, 0));

    const ReflectionProbes& registry = GetReflectionProbes();
    struct Case
    {
        const char* name;
        int anchorType;
        float expectedX;
        float expectedFactor;
    };
    for (const Case& c : {Case{"cube anchor", kReflectionProbeCube, -50.0F, 1.0F},
                          Case{"card anchor", kReflectionProbeCard, 100.0F, 1.0F}})
    {
        probe->SetType(c.anchorType);
        // The renderer is 150 units from the anchored probe at x = -50, so a result of -50 can
        // come from the anchor but not from overlap.
        AnchoredRenderer renderer(Vector3f(100, 0, 0), gameObject->QueryTransform());
        ReflectionProbeBlendData out;
        out.Reset();
        // The card anchor moves the test box onto itself, far from the other probe: the default.
        GetRendererReflectionProbes(renderer, renderer.GetWorldAABB(), registry.GetDefaultBlendData(), out);
        if (c.anchorType == kReflectionProbeCube)
        {
            EXPECT_EQ(c.expectedX, out.probes[0].position.x) << c.name;
            EXPECT_EQ(c.expectedFactor, out.blendFactor) << c.name;
        }
        else
        {
            // Factor 0 and position 0 are the values of the default blend data, which show that
            // neither probe was chosen.
            EXPECT_EQ(0.0F, out.blendFactor) << c.name;
            EXPECT_EQ(0.0F, out.probes[0].position.x) << c.name;
        }
    }
    // Without an anchor the overlapping probe lights it.
    probe->SetType(kReflectionProbeCube);
    AnchoredRenderer free(Vector3f(100, 0, 0), nullptr);
    ReflectionProbeBlendData out;
    out.Reset();
    GetRendererReflectionProbes(free, free.GetWorldAABB(), registry.GetDefaultBlendData(), out);
    EXPECT_EQ(100.0F, out.probes[0].position.x);
    // The fixture destroys just its own object, and its destructor expects an empty registry, so
    // the second probe has to go here.
    DestroyTestHierarchy(otherObject);
}

TEST_F(ReflectionProbeTest, StoredFormRoundTrips)
{
    probe->SetType(kReflectionProbeCard);
    probe->SetMode(kReflectionProbeRealtime);
    probe->SetRefreshMode(1);
    probe->SetTimeSlicingMode(2);
    probe->SetResolution(100);
    probe->SetImportance(7);
    probe->SetBox(Vector3f(2, 3, 4), Vector3f(0.5F, 0, -1));
    probe->SetIntensity(1.5F);
    probe->SetBoxProjection(true);
    const std::vector<UInt8> bytes = WriteObjectBytes(*probe, kIgnoreObjectLinks);
    TypeTree tree;
    BuildObjectTypeTree(*probe, tree, kIgnoreObjectLinks);
    // Pass 0 reads the bytes directly and pass 1 reads them through the type tree, so both loading
    // paths must give the same values.
    for (int reader = 0; reader < 2; ++reader)
    {
        ReflectionProbe* copy = static_cast<ReflectionProbe*>(
            Object::Produce(ClassID(ReflectionProbe), 0, kMemBaseObject, kCreateObjectDefault));
        copy->InitializeDefaults();
        // The returned count must equal the whole buffer, which catches a reader that stops short
        // of what the writer stored.
        if (reader == 0)
            EXPECT_EQ(bytes.size(), ReadObjectBytes(*copy, bytes, kIgnoreObjectLinks));
        else
            ReadObjectConverted(*copy, tree, bytes, kIgnoreObjectLinks);
        copy->UpdateData();
        const ReflectionProbeData& data = copy->GetData();
        EXPECT_EQ(kReflectionProbeCard, data.type) << reader;
        EXPECT_EQ(kReflectionProbeRealtime, data.mode);
        EXPECT_EQ(1, data.refreshMode);
        EXPECT_EQ(2, data.timeSlicingMode);
        // Resolutions are powers of two.
        EXPECT_EQ(128, data.resolution);
        EXPECT_EQ(7, data.importance);
        EXPECT_EQ(Vector3f(2, 3, 4), data.boxSize);
        EXPECT_EQ(Vector3f(0.5F, 0, -1), data.boxOffset);
        EXPECT_EQ(1.5F, data.intensity);
        EXPECT_TRUE(data.boxProjection);
        // The copy was never added to a game object, so loading it must not list it. For the same
        // reason it is destroyed on its own below.
        EXPECT_FALSE(copy->IsListed());
        DestroySingleObject(copy);
    }
}
} // namespace ReflectionProbeTests
