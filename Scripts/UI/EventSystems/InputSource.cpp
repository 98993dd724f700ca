#include "Scripts/UI/EventSystems/InputSource.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace EventSystems
{
InputSource* InputSource::s_Current = nullptr;
InputSource* InputSource::s_Engine = nullptr;

InputSource* InputSource::get_current()
{
    if (s_Current != nullptr)
        return s_Current;
    if (s_Engine == nullptr)
        s_Engine = static_cast<InputSource*>(Kestro::Object::New(Kestro::ClassOf<EngineInputSource*>()));
    return s_Engine;
}

void InputSource::set_current(InputSource* source)
{
    s_Current = source;
}

namespace
{
Kestro::InternalCall<void(Vector3*)> s_InputMousePosition(EngineInputSource::kMousePosition);
Kestro::InternalCall<void(Vector2*)> s_InputMouseScrollDelta(EngineInputSource::kMouseScrollDelta);
Kestro::InternalCall<bool(std::int32_t)> s_InputMouseButtonDown(EngineInputSource::kMouseButtonDown);
Kestro::InternalCall<bool(std::int32_t)> s_InputMouseButtonUp(EngineInputSource::kMouseButtonUp);
Kestro::InternalCall<bool(std::int32_t)> s_InputMouseButton(EngineInputSource::kMouseButton);
Kestro::InternalCall<bool()> s_InputMousePresent(EngineInputSource::kMousePresent);
Kestro::InternalCall<std::int32_t()> s_InputTouchCount(EngineInputSource::kTouchCount);
Kestro::InternalCall<TouchRecord(std::int32_t)> s_InputTouch(EngineInputSource::kTouch);
Kestro::InternalCall<float(Kestro::String*)> s_InputAxisRaw(EngineInputSource::kAxisRaw);
Kestro::InternalCall<bool(Kestro::String*)> s_InputButtonDown(EngineInputSource::kButtonDown);
} // namespace

Vector2 EngineInputSource::get_mousePosition()
{
    Vector3 position{};
    s_InputMousePosition(&position);
    return Vector2{position.x, position.y};
}

Vector2 EngineInputSource::get_mouseScrollDelta()
{
    Vector2 delta{};
    s_InputMouseScrollDelta(&delta);
    return delta;
}

bool EngineInputSource::GetMouseButtonDown(std::int32_t button)
{
    return s_InputMouseButtonDown(button);
}

bool EngineInputSource::GetMouseButtonUp(std::int32_t button)
{
    return s_InputMouseButtonUp(button);
}

bool EngineInputSource::GetMouseButton(std::int32_t button)
{
    return s_InputMouseButton(button);
}

bool EngineInputSource::get_mousePresent()
{
    return s_InputMousePresent();
}

std::int32_t EngineInputSource::get_touchCount()
{
    return s_InputTouchCount();
}

TouchRecord EngineInputSource::GetTouch(std::int32_t index)
{
    return s_InputTouch(index);
}

float EngineInputSource::GetAxisRaw(Kestro::String* axisName)
{
    return s_InputAxisRaw(axisName);
}

bool EngineInputSource::GetButtonDown(Kestro::String* buttonName)
{
    return s_InputButtonDown(buttonName);
}
} // namespace EventSystems
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::EventSystems::TouchRecord, void, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::EventSystems::kEventSystemsNamespace, "TouchRecord")
{
    using OrvexEngine::EventSystems::TouchRecord;
    c.Field("m_FingerId", &TouchRecord::m_FingerId);
    c.Field("m_Position", &TouchRecord::m_Position);
    c.Field("m_Phase", &TouchRecord::m_Phase);
    c.Field("m_Type", &TouchRecord::m_Type);
}

KESTRO_CLASS(OrvexEngine::EventSystems::InputSource, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::EventSystems::kEventSystemsNamespace, "InputSource")
{
    using OrvexEngine::EventSystems::InputSource;
    c.StaticField("s_Current", &InputSource::s_Current, Kestro::kFieldPrivate);
    c.StaticField("s_Engine", &InputSource::s_Engine, Kestro::kFieldPrivate);
    c.Method<&InputSource::get_current>("get_current");
    c.Method<&InputSource::set_current>("set_current");
}

KESTRO_CLASS(OrvexEngine::EventSystems::EngineInputSource, OrvexEngine::EventSystems::InputSource,
             OrvexEngine::EventSystems::kUIImage, OrvexEngine::EventSystems::kEventSystemsNamespace,
             "EngineInputSource")
{
}
