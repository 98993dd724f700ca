#include "Scripts/UI/EventSystems/InputSource.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

namespace InputSourceTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using OrvexEngine::EventSystems::EngineInputSource;
using OrvexEngine::EventSystems::TouchRecord;

// What the engine's input face looks like to the engine source: an OrvexEngine.Input class with
// GetTouch and a Touch value with the fields it reads (here in another order, among others).
struct FaceTouch
{
    float m_Pressure;
    std::int32_t m_Type;
    Vector2 m_RawPosition;
    std::int32_t m_Phase;
    Vector2 m_Position;
    std::int32_t m_FingerId;
};
struct FaceInput : Kestro::Object
{
    static FaceTouch GetTouch(std::int32_t index)
    {
        return FaceTouch{0.5F, 1, Vector2{-1, -1}, 3, Vector2{float(index) * 10.0F, 20.0F}, index + 100};
    }
};
KESTRO_CLASS(FaceTouch, void, "OrvexEngine.dll", "OrvexEngine", "Touch")
{
    c.Field("m_Pressure", &FaceTouch::m_Pressure);
    c.Field("m_Type", &FaceTouch::m_Type);
    c.Field("m_RawPosition", &FaceTouch::m_RawPosition);
    c.Field("m_Phase", &FaceTouch::m_Phase);
    c.Field("m_Position", &FaceTouch::m_Position);
    c.Field("m_FingerId", &FaceTouch::m_FingerId);
}
KESTRO_CLASS(FaceInput, Kestro::Object, "OrvexEngine.dll", "OrvexEngine", "Input")
{
    c.Method<&FaceInput::GetTouch>("GetTouch");
}

void FaceMousePosition(Vector3* position)
{
    *position = Vector3{3, 4, 0};
}
bool FaceButtonDown(std::int32_t button)
{
    return button == 1;
}

class EngineInput : public UIFrameTest
{};

TEST_F(EngineInput, TheEngineSourceReadsTheInputFaceByName)
{
    UITestSupport::StandIn(EngineInputSource::kMousePosition, &FaceMousePosition);
    UITestSupport::StandIn(EngineInputSource::kMouseButtonDown, &FaceButtonDown);
    auto* source = static_cast<EngineInputSource*>(Kestro::Object::New(Kestro::ClassOf<EngineInputSource*>()));
    EXPECT_EQ(3.0F, source->get_mousePosition().x);
    EXPECT_EQ(4.0F, source->get_mousePosition().y);
    EXPECT_TRUE(source->GetMouseButtonDown(1));
    EXPECT_FALSE(source->GetMouseButtonDown(0));
    EXPECT_TRUE(source->get_touchSupported());

    const TouchRecord touch = source->GetTouch(2);
    EXPECT_EQ(102, touch.m_FingerId);
    EXPECT_EQ(20.0F, touch.m_Position.x);
    EXPECT_EQ(20.0F, touch.m_Position.y);
    EXPECT_EQ(3, touch.m_Phase);
    EXPECT_EQ(1, touch.m_Type);

    // A call the program offers no function for raises, as any internal call's wrapper does.
    Kestro::Exception* missing = Kestro::CatchExceptions([&] { source->get_touchCount(); });
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(Kestro::ClassOf<Kestro::MissingMethodException*>(), missing->GetClass());
}
} // namespace InputSourceTests
