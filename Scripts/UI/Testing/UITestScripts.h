#pragma once
// Script classes of the UI's tests: receivers that write each event into the test log (one class
// per kind, and one of every kind), a raycaster that reports the hits it is given, an input module
// whose answers the test sets, and a host for tweens that keeps every value it is handed.

#include "Scripts/UI/EventSystems/EventInfos.h"
#include "Scripts/UI/EventSystems/InputModules.h"
#include "Scripts/UI/EventSystems/Raycasters.h"
#include "Scripts/UI/EventSystems/Transitions.h"
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

namespace UITestScripts
{
using OrvexEngine::EventSystems::MoveEventInfo;
using OrvexEngine::EventSystems::PointerEventInfo;
using OrvexEngine::EventSystems::SystemEventInfo;

struct RecorderBase : OrvexEngine::EventSystems::UIElementBehaviour
{
    bool m_MarkUsed;
    bool m_Raise;
    // Set for a PointerDown receiver: the drag begins at the first movement.
    bool m_NoDragThreshold;

    // "object:Kind" into the log; then marks the payload used or raises when asked to.
    void Record(const char* kind, SystemEventInfo* info);
};

#define UI_TEST_RECORDER(id, kind, receiver, method, payload) \
    struct kind##Recorder : RecorderBase                      \
    {                                                         \
        void method(payload* info) { Record(#kind, info); }   \
    };
ORVEX_UI_EVENT_KINDS(UI_TEST_RECORDER)
#undef UI_TEST_RECORDER

// Every kind.
struct Recorder : RecorderBase
{
#define UI_TEST_RECORDER_METHOD(id, kind, receiver, method, payload) \
    void method(payload* info)                                       \
    {                                                                \
        Record(#kind, info);                                         \
    }
    ORVEX_UI_EVENT_KINDS(UI_TEST_RECORDER_METHOD)
#undef UI_TEST_RECORDER_METHOD
};

// Appends its hits (with itself as their raycaster and their append index).
struct ListedRaycaster : OrvexEngine::EventSystems::RaycasterBase
{
    Kestro::ListRef<OrvexEngine::EventSystems::UIRaycastHit> m_Hits;
    OrvexEngine::Camera* m_Camera;
    std::int32_t m_SortOrder;
    std::int32_t m_RenderOrder;

    void Ctor();
    void Raycast(PointerEventInfo* pointer, Kestro::ListRef<OrvexEngine::EventSystems::UIRaycastHit> hits) override;
    OrvexEngine::Camera* get_eventCamera() override { return m_Camera; }
    std::int32_t get_sortOrderPriority() override { return m_SortOrder; }
    std::int32_t get_renderOrderPriority() override { return m_RenderOrder; }
    // A hit on the object at the distance.
    void AddHit(OrvexEngine::GameObject* hitObject, float distance);
};

// Answers IsSupported and WantsActivation as set; logs "object:Activate", ":Deactivate",
// ":Process" (Tick is counted).
struct TestModule : OrvexEngine::EventSystems::InputModuleBase
{
    bool m_Supported;
    bool m_Wants;
    std::int32_t m_Ticks;

    void Ctor();
    bool IsSupported() override { return m_Supported; }
    bool WantsActivation() override { return m_Wants; }
    void Activate() override;
    void Deactivate() override;
    void Process() override;
    void Tick() override { ++m_Ticks; }
};

struct TweenHost : OrvexEngine::MonoBehaviour
{
    Kestro::ListRef<OrvexEngine::Color> m_Colors;
    Kestro::ListRef<float> m_Values;
    OrvexEngine::UI::ColorTransitionRunner* m_ColorRunner;
    OrvexEngine::UI::FloatTransitionRunner* m_FloatRunner;

    void Ctor();
    void OnColor(OrvexEngine::Color color) { m_Colors.Add(color); }
    void OnValue(float value) { m_Values.Add(value); }
};
// A plain script class whose Equals compares keys: two objects of one key are equal.
struct Keyed : Kestro::Object
{
    std::int32_t m_Key;

    static Keyed* New(std::int32_t key);
    bool Equals(Kestro::Object* other);
};
} // namespace UITestScripts
