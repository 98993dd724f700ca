/*
 * Checks that the script-side HitTest of a GUI layer returns the wrapper of the engine element
 * under a screen point. The fixture registers a test element class, puts a layer on a camera's
 * game object and lets tests add elements with a fixed rectangle and depth. Elements reach the
 * layer in two steps: AddElement queues them, and ApplyPendingElements must run before a hit test
 * can find them.
 */
#include "Scripts/Engine/Rendering/Rendering.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ObjectDefines.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Rendering/GUILayer.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace GUILayerFaceTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

// An element covering a fixed screen rectangle.
class FaceTestGUIElement : public Behaviour, public GUIElement
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(FaceTestGUIElement, Behaviour, 1093)

public:
    explicit FaceTestGUIElement(MemoryLabel label) : Behaviour(label) {}
    static Object* Create(MemoryLabel label, ObjectCreationMode) { return ORVEX_NEW(FaceTestGUIElement, label)(label); }

    // Drawing does nothing because only hit testing is exercised, and GetScreenRect ignores its
    // argument so that the rectangle is exactly the one the test chose.
    void RenderGUIElement(const Rectf&) override {}
    Rectf GetScreenRect(const Rectf&) override { return rect; }

    Rectf rect;
};

// A message may be empty: the class name, colon and space still come back, which tells a raised
// exception from none.
std::string Raised(const std::function<void()>& call)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(call);
    if (raised == nullptr)
        return "";
    return std::string(ScriptingClassGetName(raised->GetClass())) + ": " + raised->GetMessageUTF8();
}

class GUILayerFace : public ::testing::Test
{
protected:
    GUILayerFace()
    {
        // The class has to be registered before Produce can create elements by its ID, and the
        // derivation matrix is rebuilt after each change to the registered classes.
        GetClassRegistry().RegisterClassType(FaceTestGUIElement::kClassID, ClassID(Behaviour), "FaceTestGUIElement",
                                             int(sizeof(FaceTestGUIElement)), &FaceTestGUIElement::Create, false);
        GetClassRegistry().BuildDerivationMatrix();
        Camera& camera = m_Cameras.Add("camera");
        m_Layer = static_cast<GUILayer*>(Object::Produce(ClassID(GUILayer), 0, kMemBaseObject, kCreateObjectDefault));
        m_Layer->InitializeDefaults();
        camera.GetGameObject().AddComponentInternal(*m_Layer);
    }
    ~GUILayerFace() override
    {
        // The order matters: removals are queued while the elements still exist to give their IDs,
        // then applied, then the game objects go. The class is unregistered last, once no instance
        // of it should remain.
        for (FaceTestGUIElement* element : m_Elements)
            GUIElement::QueueRegistryChange(false, element->GetInstanceID());
        GUILayer::ApplyPendingElements();
        for (Orvex::GameObject* gameObject : m_GameObjects)
            DestroyTestHierarchy(gameObject);
        GetClassRegistry().UnregisterClassType(FaceTestGUIElement::kClassID);
        GetClassRegistry().BuildDerivationMatrix();
    }

    FaceTestGUIElement& AddElement(const char* name, const Rectf& rect, float z)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        m_GameObjects.push_back(gameObject);
        gameObject->QueryTransform()->SetLocalPosition(Vector3f(0, 0, z));
        FaceTestGUIElement* element = static_cast<FaceTestGUIElement*>(
            Object::Produce(FaceTestGUIElement::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The rectangle, the depth and the game object are all in place before the element is
        // queued, so the layer doesn't meet a half-built one.
        element->rect = rect;
        gameObject->AddComponentInternal(*element);
        GUIElement::QueueRegistryChange(true, element->GetInstanceID());
        m_Elements.push_back(element);
        return *element;
    }

    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
    TestScreen m_Screen{200, 100};
    TestCameras m_Cameras;
    GUILayer* m_Layer = nullptr;

private:
    std::vector<Orvex::GameObject*> m_GameObjects;
    std::vector<FaceTestGUIElement*> m_Elements;
};
} // namespace GUILayerFaceTests
using GUILayerFaceTests::GUILayerFace;

TEST_F(GUILayerFace, HitTestGivesTheElementsWrapperUnderThePointAndIgnoresZ)
{
    using namespace GUILayerFaceTests;
    // The lower element spans 0 to 50 on both axes and the upper one 20 to 70, so they overlap
    // from 20 to 50. The point (25, 25) is in both, (5, 5) only in the lower and (60, 60) only in
    // the upper.
    FaceTestGUIElement& lower = AddElement("lower", Rectf(0, 0, 50, 50), 1);
    FaceTestGUIElement& upper = AddElement("upper", Rectf(20, 20, 50, 50), 2);
    GUILayer::ApplyPendingElements();
    OrvexEngine::GUILayer* script = static_cast<OrvexEngine::GUILayer*>(GetScriptingWrapper(m_Layer));
    ASSERT_NE(nullptr, script);

    const struct
    {
        OrvexEngine::Vector3 point;
        Object* hit;
    } cases[] = {
        {{5, 5, 0}, &lower},
        // Where both lie, the one nearer the front (larger z) wins; z of the point plays no part.
        {{25, 25, 0}, &upper},
        {{25, 25, -1000}, &upper},
        {{60, 60, 0}, &upper},
        // Over no element, and outside the screen.
        {{150, 80, 0}, nullptr},
        {{-5, 5, 0}, nullptr},
        {{500, 500, 0}, nullptr},
    };
    for (const auto& c : cases)
    {
        // Wrappers are compared by pointer, so the hit must be the very wrapper the engine object
        // already has, not an equal copy.
        OrvexEngine::Behaviour* found = script->HitTest(c.point);
        EXPECT_EQ(c.hit != nullptr ? GetScriptingWrapper(c.hit) : nullptr, found)
            << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }

    // The internal call is used directly because it takes the layer as a plain argument, which can
    // be null. It takes the point by reference, hence the named variable.
    EXPECT_EQ("NullReferenceException: ", Raised([&] {
                  OrvexEngine::Vector3 point{5, 5, 0};
                  OrvexEngine::GUILayer::INTERNAL_CALL_HitTest(nullptr, point);
              }));
}
