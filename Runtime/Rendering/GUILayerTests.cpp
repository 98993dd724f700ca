/*
 * Tests hit testing, draw order, queued registration and the layer's part in camera rendering,
 * using a fake element that logs its game object's name when drawn. The fixture registers the fake
 * class, attaches a layer to a camera on a 200 by 100 screen and takes the elements down again
 * afterwards. The element registry and the draw log outlive a single test, so the destructor
 * removes what AddElement registered, and a test that queues bare IDs has to remove them itself.
 */
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/GUILayer.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ObjectDefines.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GUILayerTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Names in draw order, shared by the tests; the fixture's constructor clears it.
std::vector<std::string> s_Drawn;

// An element covering a fixed screen rectangle, recording its draws.
class TestGUIElement : public Behaviour, public GUIElement
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(TestGUIElement, Behaviour, 1092)

public:
    explicit TestGUIElement(MemoryLabel label) : Behaviour(label) {}
    static Object* Create(MemoryLabel label, ObjectCreationMode) { return ORVEX_NEW(TestGUIElement, label)(label); }

    void RenderGUIElement(const Rectf&) override { s_Drawn.push_back(GetGameObject().GetName()); }
    Rectf GetScreenRect(const Rectf&) override { return rect; }

    Rectf rect;
};

class GUILayerTest : public ::testing::Test
{
protected:
    GUILayerTest()
    {
        GetClassRegistry().RegisterClassType(TestGUIElement::kClassID, ClassID(Behaviour), "TestGUIElement",
                                             int(sizeof(TestGUIElement)), &TestGUIElement::Create, false);
        // The matrix is rebuilt after the class list changes, here and again in the destructor,
        // and before an element of the new class is produced.
        GetClassRegistry().BuildDerivationMatrix();
        Camera& camera = cameras.Add("camera");
        layer = static_cast<GUILayer*>(Object::Produce(ClassID(GUILayer), 0, kMemBaseObject, kCreateObjectDefault));
        layer->InitializeDefaults();
        camera.GetGameObject().AddComponentInternal(*layer);
        s_Drawn.clear();
    }
    ~GUILayerTest() override
    {
        // Removal is queued while the elements still exist, because their instance IDs are read
        // from them. The objects go next, and the class is unregistered only once its instances
        // are gone.
        for (TestGUIElement* element : m_Elements)
            GUIElement::QueueRegistryChange(false, element->GetInstanceID());
        GUILayer::ApplyPendingElements();
        for (Orvex::GameObject* gameObject : m_GameObjects)
            DestroyTestHierarchy(gameObject);
        GetClassRegistry().UnregisterClassType(TestGUIElement::kClassID);
        GetClassRegistry().BuildDerivationMatrix();
    }

    // The element is only queued for the registry: call ApplyPendingElements before a HitTest,
    // whereas Render applies the queue itself. The layer parameter hides the fixture's member of
    // the same name.
    TestGUIElement& AddElement(const char* name, const Rectf& rect, float z, UInt32 layer = 0)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        m_GameObjects.push_back(gameObject);
        gameObject->SetLayer(layer);
        gameObject->QueryTransform()->SetLocalPosition(Vector3f(0, 0, z));
        TestGUIElement* element = static_cast<TestGUIElement*>(
            Object::Produce(TestGUIElement::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        element->rect = rect;
        gameObject->AddComponentInternal(*element);
        GUIElement::QueueRegistryChange(true, element->GetInstanceID());
        m_Elements.push_back(element);
        return *element;
    }

    // Members are constructed in declaration order and destroyed in reverse, so the screen exists
    // for the whole life of the cameras.
    TestScreen screen{200, 100};
    TestCameras cameras;
    GUILayer* layer = nullptr;

private:
    std::vector<Orvex::GameObject*> m_GameObjects;
    std::vector<TestGUIElement*> m_Elements;
};
} // namespace GUILayerTestsDetail
using GUILayerTestsDetail::GUILayerTest;

TEST_F(GUILayerTest, HitTestIncludesLeftAndBottomEdgesExcludesRightAndTopAndLayerTwo)
{
    using namespace GUILayerTestsDetail;
    TestGUIElement& element = AddElement("element", Rectf(10, 20, 30, 40), 0);
    // Covers the whole screen at a greater z, so it would win at each point on the screen if layer
    // 2 were not skipped.
    AddElement("ignored", Rectf(0, 0, 200, 100), 5, 2);
    GUILayer::ApplyPendingElements();
    struct Case
    {
        Vector3f point;
        bool hit;
    };
    // The element spans x from 10 to 40 and y from 20 to 60, so 39.9 and 59.9 are inside while 40
    // and 60 are already out.
    const Case cases[] = {
        {Vector3f(10, 20, 0), true},
        {Vector3f(39.9F, 59.9F, 0), true},
        {Vector3f(40, 30, 0), false},
        {Vector3f(20, 60, 0), false},
        {Vector3f(9.9F, 30, 0), false},
        // Outside the camera's viewport.
        {Vector3f(-5, 30, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hit ? static_cast<GUIElement*>(&element) : nullptr, layer->HitTest(c.point))
            << c.point.x << ", " << c.point.y;
}

TEST_F(GUILayerTest, TheNearestElementWinsAndEqualDepthsKeepTheLowerInstanceID)
{
    using namespace GUILayerTestsDetail;
    TestGUIElement& first = AddElement("first", Rectf(0, 0, 50, 50), 1);
    TestGUIElement& second = AddElement("second", Rectf(0, 0, 50, 50), 1);
    TestGUIElement& nearer = AddElement("nearer", Rectf(20, 20, 50, 50), 3);
    GUILayer::ApplyPendingElements();
    // Which of the two gets the lower ID is not assumed, so the expected winner is worked out
    // here.
    TestGUIElement& lower = first.GetInstanceID() < second.GetInstanceID() ? first : second;
    EXPECT_EQ(static_cast<GUIElement*>(&lower), layer->HitTest(Vector3f(5, 5, 0)));
    // All three rectangles hold (25, 25), so depth decides: z 3 beats z 1. The point (5, 5) above
    // lies outside the nearer one, which starts at 20.
    EXPECT_EQ(static_cast<GUIElement*>(&nearer), layer->HitTest(Vector3f(25, 25, 0)));

    // Drawn from the lowest z up; layer 2 is still drawn.
    AddElement("back", Rectf(), -4, 2);
    // No explicit flush is needed for the element just added, and its default rectangle does not
    // matter, since Render never asks for one.
    layer->Render();
    ASSERT_EQ(4U, s_Drawn.size());
    // Only the ends are checked, because the two elements at z 1 may be drawn in either order.
    EXPECT_EQ("back", s_Drawn.front());
    EXPECT_EQ("nearer", s_Drawn.back());
}

TEST_F(GUILayerTest, PendingChangesApplyInOrderAndNothingRegisteredDrawsNothing)
{
    layer->Render();
    EXPECT_EQ(nullptr, layer->HitTest(Vector3f(5, 5, 0)));
    // Adding and then removing 5 leaves nothing, and adding 7 twice leaves one entry. The IDs need
    // not belong to real objects, since listing the registry does not resolve them.
    GUIElement::QueueRegistryChange(true, 5);
    GUIElement::QueueRegistryChange(false, 5);
    GUIElement::QueueRegistryChange(true, 7);
    GUIElement::QueueRegistryChange(true, 7);
    GUILayer::ApplyPendingElements();
    dynamic_array<SInt32> ids(kMemTempAlloc);
    GUILayer::GetRegisteredElements(ids);
    ASSERT_EQ(1U, ids.size());
    EXPECT_EQ(7, ids[0]);
    // The destructor removes only elements made by AddElement, so 7 is taken out by hand.
    GUIElement::QueueRegistryChange(false, 7);
    GUILayer::ApplyPendingElements();
}

TEST_F(GUILayerTest, ACameraDrawsItsEnabledGUILayerAfterItsRenderUnlessRenderingWithAReplacement)
{
    using namespace GUILayerTestsDetail;
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    ForwardCameraRenderSteps steps;
    AddElement("element", Rectf(0, 0, 10, 10), 0);
    Camera& camera = *static_cast<Camera*>(layer->GetGameObject().QueryComponentExact(ClassID(Camera)));
    camera.SetClearFlags(kCameraClearNothing);
    struct Case
    {
        const char* what;
        bool enabled;
        int flags;
        // The expected number of element draws; with a single element registered it is 1 when the
        // layer renders and 0 when it is left out.
        size_t draws;
    } cases[] = {
        {"an enabled layer", true, kRenderFlagSetupTarget, 1},
        {"a replacement render", true, kRenderFlagSetupTarget | kRenderFlagNoMessages, 0},
        {"a disabled layer", false, kRenderFlagSetupTarget, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The element stays registered through all three cases, so the log is emptied for each
        // count to cover one render only.
        s_Drawn.clear();
        layer->SetEnabled(c.enabled);
        CullResults results;
        camera.Cull(results);
        ASSERT_TRUE(results.isValid);
        camera.Render(results, GetShaderPassContext(), c.flags);
        EXPECT_EQ(c.draws, s_Drawn.size());
    }
}
