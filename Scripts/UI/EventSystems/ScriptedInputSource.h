#pragma once
// An input source whose device state is set by code: a tool that replays input, or a test. The
// state holds until changed; EndFrame clears what lasts one frame (buttons that went down or up,
// the scroll, touches that ended).
//   ScriptedInputSource* input = ScriptedInputSource::New();
//   InputSource::set_current(input);
//   input->m_MousePosition = Vector2{10, 20};
//   input->PressMouseButton(0);            // down this frame, held until released
//   input->SetAxis(horizontal, 1.0F);
//   input->AddTouch(TouchRecord{7, Vector2{5, 5}, InputSource::kPhaseBegan, 0});

#include "Scripts/UI/EventSystems/InputSource.h"

namespace OrvexEngine
{
namespace EventSystems
{
struct ScriptedInputSource : InputSource
{
    static constexpr std::int32_t kMouseButtons = 3;

    Vector2 m_MousePosition;
    Vector2 m_MouseScrollDelta;
    bool m_ButtonDown[kMouseButtons];
    bool m_ButtonUp[kMouseButtons];
    bool m_ButtonHeld[kMouseButtons];
    bool m_MousePresent;
    bool m_TouchSupported;
    Kestro::ListRef<TouchRecord> m_Touches;
    Kestro::ListRef<Kestro::String*> m_AxisNames;
    Kestro::ListRef<float> m_AxisValues;
    Kestro::ListRef<Kestro::String*> m_ButtonsDown;

    void Ctor();
    static ScriptedInputSource* New();

    // Down this frame and held; up this frame and no longer held.
    void PressMouseButton(std::int32_t button);
    void ReleaseMouseButton(std::int32_t button);
    void AddTouch(TouchRecord touch) { m_Touches.Add(touch); }
    void SetTouches(Kestro::ListRef<TouchRecord> touches) { m_Touches = touches; }
    // The raw value of the named axis until set again.
    void SetAxis(Kestro::String* axisName, float value);
    // The named button went down this frame.
    void PressButton(Kestro::String* buttonName) { m_ButtonsDown.Add(buttonName); }
    // Forgets the frame's button changes, the scroll and the touches that ended or were cancelled;
    // the touches that began move on to Stationary.
    void EndFrame();

    Vector2 get_mousePosition() override { return m_MousePosition; }
    Vector2 get_mouseScrollDelta() override { return m_MouseScrollDelta; }
    bool GetMouseButtonDown(std::int32_t button) override;
    bool GetMouseButtonUp(std::int32_t button) override;
    bool GetMouseButton(std::int32_t button) override;
    bool get_mousePresent() override { return m_MousePresent; }
    bool get_touchSupported() override { return m_TouchSupported; }
    std::int32_t get_touchCount() override { return m_Touches.Count(); }
    TouchRecord GetTouch(std::int32_t index) override;
    float GetAxisRaw(Kestro::String* axisName) override;
    bool GetButtonDown(Kestro::String* buttonName) override;
};
} // namespace EventSystems
} // namespace OrvexEngine
