#pragma once
// Where the input modules read the device: the mouse, the frame's touches and the named axes and
// buttons of the input manager. The current source is, by default, one that asks the engine's input
// through its internal calls; a test or a tool installs a source of its own (a scripted one) with
// set_current, and null puts the engine's back.
//
//   InputSource* input = InputSource::get_current();
//   if (input->GetMouseButtonDown(0)) ... input->get_mousePosition() ...

#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdint>

namespace OrvexEngine
{
namespace EventSystems
{
// What the modules read of one touch: the finger, its position in screen pixels, its phase (Began
// 0, Moved 1, Stationary 2, Ended 3, Canceled 4) and its type (1 is an indirect touch).
struct TouchRecord
{
    std::int32_t m_FingerId;
    Vector2 m_Position;
    std::int32_t m_Phase;
    std::int32_t m_Type;
};

struct InputSource : Kestro::Object
{
    static constexpr std::int32_t kPhaseBegan = 0;
    static constexpr std::int32_t kPhaseEnded = 3;
    static constexpr std::int32_t kPhaseCanceled = 4;
    static constexpr std::int32_t kTypeIndirect = 1;

    // The base reads nothing: no mouse, no touches, every axis 0.
    // Screen pixels, origin bottom left.
    virtual Vector2 get_mousePosition() { return {}; }
    virtual Vector2 get_mouseScrollDelta() { return {}; }
    // Buttons 0 (left), 1 (right) and 2 (middle): went down or up this frame, or is held.
    virtual bool GetMouseButtonDown(std::int32_t /*button*/) { return {}; }
    virtual bool GetMouseButtonUp(std::int32_t /*button*/) { return {}; }
    virtual bool GetMouseButton(std::int32_t /*button*/) { return {}; }
    virtual bool get_mousePresent() { return {}; }
    virtual bool get_touchSupported() { return {}; }
    virtual std::int32_t get_touchCount() { return {}; }
    virtual TouchRecord GetTouch(std::int32_t /*index*/) { return {}; }
    virtual float GetAxisRaw(Kestro::String* /*axisName*/) { return {}; }
    virtual bool GetButtonDown(Kestro::String* /*buttonName*/) { return {}; }

    static InputSource* get_current();
    static void set_current(InputSource* source);

    static InputSource* s_Current;
    static InputSource* s_Engine;
};

// The engine's input, by the internal-call names of OrvexEngine.Input (the input face registers
// them in the programs that link it); the touches through the face's Input.GetTouch, found by name.
// Touch support is always reported, as the device does.
struct EngineInputSource : InputSource
{
    Vector2 get_mousePosition() override;
    Vector2 get_mouseScrollDelta() override;
    bool GetMouseButtonDown(std::int32_t button) override;
    bool GetMouseButtonUp(std::int32_t button) override;
    bool GetMouseButton(std::int32_t button) override;
    bool get_mousePresent() override;
    bool get_touchSupported() override { return true; }
    std::int32_t get_touchCount() override;
    TouchRecord GetTouch(std::int32_t index) override;
    float GetAxisRaw(Kestro::String* axisName) override;
    bool GetButtonDown(Kestro::String* buttonName) override;

    // The signature texts, for whoever registers stand-ins.
    static constexpr const char kMousePosition[] =
        "OrvexEngine.Input::INTERNAL_get_mousePosition(OrvexEngine.Vector3&)";
    static constexpr const char kMouseScrollDelta[] =
        "OrvexEngine.Input::INTERNAL_get_mouseScrollDelta(OrvexEngine.Vector2&)";
    static constexpr const char kMouseButtonDown[] = "OrvexEngine.Input::GetMouseButtonDown(System.Int32)";
    static constexpr const char kMouseButtonUp[] = "OrvexEngine.Input::GetMouseButtonUp(System.Int32)";
    static constexpr const char kMouseButton[] = "OrvexEngine.Input::GetMouseButton(System.Int32)";
    static constexpr const char kMousePresent[] = "OrvexEngine.Input::get_mousePresent()";
    static constexpr const char kTouchCount[] = "OrvexEngine.Input::get_touchCount()";
    static constexpr const char kTouch[] = "OrvexEngine.Input::GetTouch(System.Int32)";
    static constexpr const char kAxisRaw[] = "OrvexEngine.Input::GetAxisRaw(System.String)";
    static constexpr const char kButtonDown[] = "OrvexEngine.Input::GetButtonDown(System.String)";
};
} // namespace EventSystems
} // namespace OrvexEngine
