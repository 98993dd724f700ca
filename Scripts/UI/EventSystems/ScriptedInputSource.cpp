/*
 * Holds a mouse, touches, named axes and buttons whose state is set by code, and answers the
 * InputSource queries from it. Setters such as PressMouseButton and SetAxis write into flags and
 * lists, and the queries read them back. EndFrame drops the one-frame state, so a replay sets a
 * frame's input, lets the UI read it, and calls EndFrame before setting the next. The block at the
 * end registers the class with the Kestro runtime.
 */
#include "Scripts/UI/EventSystems/ScriptedInputSource.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/String.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace EventSystems
{
namespace
{
bool ValidMouseButton(std::int32_t button)
{
    return button >= 0 && button < ScriptedInputSource::kMouseButtons;
}

// Compares by content, since two String objects with the same text may be different pointers. Null
// matches nothing, not even another null.
bool SameText(Kestro::String* a, Kestro::String* b)
{
    return a != nullptr && b != nullptr && a->ToUTF8() == b->ToUTF8();
}
} // namespace

void ScriptedInputSource::Ctor()
{
    m_MousePresent = true;
    m_TouchSupported = true;
    m_Touches = Kestro::ListRef<TouchRecord>::New();
    m_AxisNames = Kestro::ListRef<Kestro::String*>::New();
    m_AxisValues = Kestro::ListRef<float>::New();
    m_ButtonsDown = Kestro::ListRef<Kestro::String*>::New();
}

ScriptedInputSource* ScriptedInputSource::New()
{
    auto* source = static_cast<ScriptedInputSource*>(Kestro::Object::New(Kestro::ClassOf<ScriptedInputSource*>()));
    source->Ctor();
    return source;
}

// A press followed by a release in the same frame leaves both the down and the up flag set and the
// button not held. Both methods raise on an index outside 0 to 2.
void ScriptedInputSource::PressMouseButton(std::int32_t button)
{
    if (!ValidMouseButton(button))
        Kestro::Raise<Kestro::ArgumentException>("Invalid mouse button index.");
    m_ButtonDown[button] = true;
    m_ButtonHeld[button] = true;
}

void ScriptedInputSource::ReleaseMouseButton(std::int32_t button)
{
    if (!ValidMouseButton(button))
        Kestro::Raise<Kestro::ArgumentException>("Invalid mouse button index.");
    m_ButtonUp[button] = true;
    m_ButtonHeld[button] = false;
}

// Names and values are two lists matched by index, so an entry is added to both together. Setting
// an axis to 1 and then to 0.5 leaves one entry with 0.5.
void ScriptedInputSource::SetAxis(Kestro::String* axisName, float value)
{
    for (std::int32_t i = 0; i < m_AxisNames.Count(); ++i)
        if (SameText(m_AxisNames.GetAt(i), axisName))
        {
            m_AxisValues.SetAt(i, value);
            return;
        }
    m_AxisNames.Add(axisName);
    m_AxisValues.Add(value);
}

void ScriptedInputSource::EndFrame()
{
    for (std::int32_t i = 0; i < kMouseButtons; ++i)
        m_ButtonDown[i] = m_ButtonUp[i] = false;
    m_MouseScrollDelta = Vector2{0.0F, 0.0F};
    m_ButtonsDown.Clear();
    // Walks from the end because RemoveAt shifts later touches down: with Began, Ended, Began, a
    // forward walk would remove index 1 and then skip the touch that moved into it.
    for (std::int32_t i = m_Touches.Count() - 1; i >= 0; --i)
    {
        TouchRecord touch = m_Touches.GetAt(i);
        if (touch.m_Phase == kPhaseEnded || touch.m_Phase == kPhaseCanceled)
            m_Touches.RemoveAt(i);
        else if (touch.m_Phase == kPhaseBegan)
        {
            touch.m_Phase = 2;
            // The touch is a copy, so the new phase has to be written back into the list.
            m_Touches.SetAt(i, touch);
        }
    }
}

// The range check comes first and keeps the array read in bounds. An unknown button reads as not
// down, whereas pressing one raises.
bool ScriptedInputSource::GetMouseButtonDown(std::int32_t button)
{
    return ValidMouseButton(button) && m_ButtonDown[button];
}

bool ScriptedInputSource::GetMouseButtonUp(std::int32_t button)
{
    return ValidMouseButton(button) && m_ButtonUp[button];
}

bool ScriptedInputSource::GetMouseButton(std::int32_t button)
{
    return ValidMouseButton(button) && m_ButtonHeld[button];
}

TouchRecord ScriptedInputSource::GetTouch(std::int32_t index)
{
    if (index < 0 || index >= m_Touches.Count())
        Kestro::Raise<Kestro::ArgumentException>("Index out of bounds.");
    return m_Touches.GetAt(index);
}

float ScriptedInputSource::GetAxisRaw(Kestro::String* axisName)
{
    for (std::int32_t i = 0; i < m_AxisNames.Count(); ++i)
        if (SameText(m_AxisNames.GetAt(i), axisName))
            return m_AxisValues.GetAt(i);
    return 0.0F;
}

// SetAxis does not make an axis name count as pressed. Code that asks for both, as
// StandaloneInputModule::RawMoveVector does, sees a press only after PressButton with the same
// name.
bool ScriptedInputSource::GetButtonDown(Kestro::String* buttonName)
{
    for (Kestro::String* name : m_ButtonsDown)
        if (SameText(name, buttonName))
            return true;
    return false;
}
} // namespace EventSystems
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::EventSystems::ScriptedInputSource, OrvexEngine::EventSystems::InputSource,
             OrvexEngine::EventSystems::kUIImage, OrvexEngine::EventSystems::kEventSystemsNamespace,
             "ScriptedInputSource")
{
    using OrvexEngine::EventSystems::ScriptedInputSource;
    c.Field("m_MousePosition", &ScriptedInputSource::m_MousePosition);
    c.Field("m_MouseScrollDelta", &ScriptedInputSource::m_MouseScrollDelta);
    c.Field("m_MousePresent", &ScriptedInputSource::m_MousePresent);
    c.Field("m_TouchSupported", &ScriptedInputSource::m_TouchSupported);
    c.Field("m_Touches", &ScriptedInputSource::m_Touches, Kestro::kFieldPrivate);
    c.Field("m_AxisNames", &ScriptedInputSource::m_AxisNames, Kestro::kFieldPrivate);
    c.Field("m_AxisValues", &ScriptedInputSource::m_AxisValues, Kestro::kFieldPrivate);
    c.Field("m_ButtonsDown", &ScriptedInputSource::m_ButtonsDown, Kestro::kFieldPrivate);
    c.Constructor<&ScriptedInputSource::Ctor>();
    c.Method<&ScriptedInputSource::PressMouseButton>("PressMouseButton");
    c.Method<&ScriptedInputSource::ReleaseMouseButton>("ReleaseMouseButton");
    c.Method<&ScriptedInputSource::AddTouch>("AddTouch");
    c.Method<&ScriptedInputSource::SetAxis>("SetAxis");
    c.Method<&ScriptedInputSource::PressButton>("PressButton");
    c.Method<&ScriptedInputSource::EndFrame>("EndFrame");
}
