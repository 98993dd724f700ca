#include "Scripts/UI/EventSystems/InputSource.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <cstring>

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

namespace
{
// The engine's touch value belongs to the input face, which this library does not link: its
// GetTouch is reached through the script class by name and the fields read by name, once resolved.
struct EngineTouchAccess
{
    const Kestro::Method* getTouch = nullptr;
    std::int32_t fingerId = 0;
    std::int32_t position = 0;
    std::int32_t phase = 0;
    std::int32_t type = 0;
    std::uint32_t size = 0;
};

constexpr std::uint32_t kTouchBufferSize = 256;

bool ResolveEngineTouch(EngineTouchAccess& access)
{
    Kestro::Image* engine = Kestro::OpenAssembly("OrvexEngine.dll");
    Kestro::Class* input = engine != nullptr ? engine->FindClass("OrvexEngine", "Input") : nullptr;
    Kestro::Class* touch = engine != nullptr ? engine->FindClass("OrvexEngine", "Touch") : nullptr;
    const Kestro::Method* getTouch = input != nullptr ? input->FindMethod("GetTouch", 1) : nullptr;
    if (getTouch == nullptr || touch == nullptr || getTouch->GetReturnType() != touch->GetType())
        return false;
    const Kestro::Field* fields[] = {touch->GetField("m_FingerId"), touch->GetField("m_Position"),
                                     touch->GetField("m_Phase"), touch->GetField("m_Type")};
    for (const Kestro::Field* field : fields)
        if (field == nullptr)
            return false;
    // Value-type field offsets count the boxed form's header.
    const auto header = static_cast<std::int32_t>(Kestro::kObjectHeaderSize);
    access.fingerId = fields[0]->GetOffset() - header;
    access.position = fields[1]->GetOffset() - header;
    access.phase = fields[2]->GetOffset() - header;
    access.type = fields[3]->GetOffset() - header;
    access.size = touch->GetInstanceSize() - Kestro::kObjectHeaderSize;
    if (access.size > kTouchBufferSize)
        return false;
    access.getTouch = getTouch;
    return true;
}
} // namespace

TouchRecord EngineInputSource::GetTouch(std::int32_t index)
{
    static EngineTouchAccess s_Access;
    if (s_Access.getTouch == nullptr && !ResolveEngineTouch(s_Access))
        Kestro::Raise<Kestro::MissingMethodException>(kTouch);
    alignas(8) unsigned char value[kTouchBufferSize] = {};
    void* arguments[] = {&index};
    Kestro::Exception* exception = nullptr;
    Kestro::InvokeForValue(s_Access.getTouch, nullptr, arguments, value, &exception);
    if (exception != nullptr)
        Kestro::Raise(exception);
    TouchRecord touch{};
    std::memcpy(&touch.m_FingerId, value + s_Access.fingerId, sizeof(touch.m_FingerId));
    std::memcpy(&touch.m_Position, value + s_Access.position, sizeof(touch.m_Position));
    std::memcpy(&touch.m_Phase, value + s_Access.phase, sizeof(touch.m_Phase));
    std::memcpy(&touch.m_Type, value + s_Access.type, sizeof(touch.m_Type));
    return touch;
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
